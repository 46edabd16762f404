#pragma once

#include "ProgramEnd.h"

#include <gtest/gtest.h>

namespace lumen::sim::test
{
/** A device of one model plugged into a fresh virtual backend, with the program's end open. */
class SimFixture : public ::testing::TestWithParam<const SimModelTraits*>
{
protected:
    const SimModelTraits& t = *GetParam();
    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    SimulatedDevice device { t, 7 };
    std::unique_ptr<ProgramEnd> program;

    void SetUp() override
    {
        device.plugInto (backend);
        program = std::make_unique<ProgramEnd> (backend, device.getPortName());
        ASSERT_TRUE (program->isOpen());
    }

    /** Sends a request that must get exactly one answer, and returns it. */
    Bytes ask (const Bytes& request)
    {
        auto replies = program->exchange (request);
        EXPECT_EQ (replies.size(), 1u) << toHex (request, 16) << "\n" << device.dumpLog (8);
        return replies.empty() ? Bytes() : replies.front();
    }

    /** Sends a request the device must not answer. */
    void tell (const Bytes& request)
    {
        const auto replies = program->exchange (request);
        EXPECT_TRUE (replies.empty()) << toHex (request, 16) << "\n" << device.dumpLog (8);
    }

    SimDeviceState state() { return device.getState(); }
};

inline std::string modelName (const ::testing::TestParamInfo<const SimModelTraits*>& info)
{
    return info.param->modelName;
}

#define LUMEN_SIM_MODELS ::testing::Values (&ostraTraits(), &ostraPlusTraits()), modelName
} // namespace lumen::sim::test
