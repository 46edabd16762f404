#pragma once

// What Borel's crossing cells share: the moments a change or a device's choice takes against a
// read, and the fixture that connects the simulated device, settles a cell and asks the oracle.

#include "BorelConnection.h"
#include "Protocol2Support.h"
#include "SimConnection.h"
#include "support/LinkSettle.h"
#include "tests/sim/FramingBResponder.h"

#include <atomic>
#include <vector>

namespace lumen::test::borelcells
{
namespace sim = lumen::sim;

/** When something happens against a read. */
enum class Moment
{
    beforeAsked,
    whileOut,
    afterAnswered
};

inline const char* nameOf (Moment m)
{
    switch (m)
    {
        case Moment::beforeAsked:   return "beforeAsked";
        case Moment::whileOut:      return "whileOut";
        case Moment::afterAnswered: return "afterAnswered";
    }
    return "?";
}

inline const Moment moments[] = { Moment::beforeAsked, Moment::whileOut, Moment::afterAnswered };

/** The control changes the program sent the device, in order. */
inline std::vector<sim::Bytes> controlChangesSent (const sim::SimulatedDevice& device)
{
    std::vector<sim::Bytes> sent;
    for (const auto& e : device.getLog())
        if (! e.fromDevice && e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0)
            sent.push_back (e.bytes);
    return sent;
}

/** A cell's fixture: the device connected, its log cleared. */
struct BorelCell
{
    explicit BorelCell (sim::SimAnswerForm form) { device.setAnswerForm (form); }

    bool connect()
    {
        if (! link.connect() || ! settleLink (*link.io, 10000))
            return false;
        device.clearLog();
        return true;
    }

    /** Settles the link and the device's and the program's steps after a cell. */
    bool settle()
    {
        if (! settleLink (*link.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs))
            return false;
        pumpUntil ([this] {
            const auto d = device.getState();
            const auto e = link.proto.mirror.storedFormOfEditBuffer();
            return link.proto.mirror.getCurrentPresetSlot() == d.currentPreset() && sim::Bytes (e.begin(), e.end()) == d.editBuffer;
        }, 5000);
        return settleLink (*link.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs) && drainMessageThread();
    }

    /** The oracle: every byte of the mirror is the device's, the slot shown is the one played.
        The edit buffer counts as the device plays it: a block switched off in the editor keeps
        its model there, and is empty on the device. */
    void expectAgreement()
    {
        const auto s = device.getState();
        auto& m = link.proto.mirror;
        EXPECT_EQ (m.getCurrentPresetSlot(), s.currentPreset()) << device.dumpLog (20);
        const auto globals = m.getGlobalParameters();
        EXPECT_EQ (sim::Bytes (globals.begin(), globals.end()), s.systemSettings);
        const auto table = m.getPresetTable();
        ASSERT_EQ (table.size(), s.presets.size());
        for (size_t i = 0; i < s.presets.size(); ++i)
            EXPECT_EQ (sim::Bytes (table[i].begin(), table[i].end()), s.presets[i]) << "slot " << i;
        const auto played = m.storedFormOfEditBuffer();
        EXPECT_EQ (sim::Bytes (played.begin(), played.end()), s.editBuffer) << device.dumpLog (20);
    }

    sim::SimulatedBorel device;
    BorelLink link { device };
    std::atomic<int> answered { 0 };
};
} // namespace lumen::test::borelcells
