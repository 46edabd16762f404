// What the user is told the device holds after an operation cut part-way, judged against the
// simulated device's own state: before the operation, what it was sent, and what it holds now.
// Each case cuts where one region of the operation has landed and the next has not.

#include "tests/shell/SimShellFixture.h"
#include "tests/presets/IRCaseSupport.h"
#include "ShellWiring.h"
#include "device/BootPictureDevice.h"
#include "device/CaptureSlotAccess.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "link/ConfigLoader.h"
#include "protocol/ProtocolHost.h"
#include "support/LinkSettle.h"
#include "support/OperationsProbe.h"
#include "tests/sim/SimulatedDevice.h"

#include <cstring>
#include <optional>

namespace cutjudgement
{
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;
using Holds = device::Operations::Holds;

enum class Op
{
    saveAsAfterCopy,       ///< a save as cut after the device took its copy, before any part
    importAfterIR,         ///< a single import cut after the file's IR, before the preset
    emptyPresetIRChunks,   ///< an IR upload into a preset without IR, cut after 20 sample chunks
    emptyLibraryChunks,    ///< the same into an empty IR library slot
    filledPresetIRChunks,  ///< an IR upload over a preset's IR, cut after 20 sample chunks
    beforeCurve,           ///< an IR upload cut after its record, before its curve
    captureSameName,       ///< a capture re-uploaded under the name its slot holds, cut mid-filters
    saveAsPartLostTwice,   ///< a save as whose last part is lost on both writings (no cut)
    bootPictureChunks      ///< a boot picture upload cut after a few chunks: it writes no slot
};

struct Case
{
    const char* name;
    int deviceId;
    std::function<std::unique_ptr<lumen::sim::SimulatedDevice>()> make;
    Op op;
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

template <typename Sim>
std::function<std::unique_ptr<lumen::sim::SimulatedDevice>()> make()
{
    return [] { return std::make_unique<Sim>(); };
}

const Case cases[] = {
    { "OstraSaveAsAfterCopy", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::saveAsAfterCopy },
    { "OstraPlusSaveAsAfterCopy", DEVICE_ID_OSTRAPLUS, make<lumen::sim::SimulatedOstraPlus>(), Op::saveAsAfterCopy },
    { "CindraSaveAsAfterCopy", DEVICE_ID_CINDRA, make<lumen::sim::SimulatedCindra>(), Op::saveAsAfterCopy },
    { "BorelPlusSaveAsAfterCopy", DEVICE_ID_BORELPLUS, make<lumen::sim::SimulatedBorelPlus>(), Op::saveAsAfterCopy },
    { "ElvarSaveAsAfterCopy", DEVICE_ID_ELVAR, make<lumen::sim::SimulatedElvar>(), Op::saveAsAfterCopy },
    { "OstraImportAfterIR", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::importAfterIR },
    { "CindraImportAfterIR", DEVICE_ID_CINDRA, make<lumen::sim::SimulatedCindra>(), Op::importAfterIR },
    { "ElvarImportAfterIR", DEVICE_ID_ELVAR, make<lumen::sim::SimulatedElvar>(), Op::importAfterIR },
    { "CindraEmptyPresetIRChunks", DEVICE_ID_CINDRA, make<lumen::sim::SimulatedCindra>(), Op::emptyPresetIRChunks },
    { "ElvarEmptyLibraryChunks", DEVICE_ID_ELVAR, make<lumen::sim::SimulatedElvar>(), Op::emptyLibraryChunks },
    { "OstraFilledPresetIRChunks", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::filledPresetIRChunks },
    { "OstraBeforeCurve", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::beforeCurve },
    { "CindraBeforeCurve", DEVICE_ID_CINDRA, make<lumen::sim::SimulatedCindra>(), Op::beforeCurve },
    { "OstraPlusCaptureSameName", DEVICE_ID_OSTRAPLUS, make<lumen::sim::SimulatedOstraPlus>(), Op::captureSameName },
    { "ElvarCaptureSameName", DEVICE_ID_ELVAR, make<lumen::sim::SimulatedElvar>(), Op::captureSameName },
    { "OstraSaveAsPartLostTwice", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::saveAsPartLostTwice },
    { "OstraPlusSaveAsPartLostTwice", DEVICE_ID_OSTRAPLUS, make<lumen::sim::SimulatedOstraPlus>(), Op::saveAsPartLostTwice },
    { "OstraBootPictureChunks", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::bootPictureChunks },
};

struct CutJudgement : SimShellFixture, ::testing::WithParamInterface<Case>
{
    void SetUp() override
    {
        SimShellFixture::SetUp();
        plugIn (GetParam().make(), GetParam().deviceId);
    }

    device::ModelDevice& model() const { return *device::forId (GetParam().deviceId); }
    UserDataFramingA& mirror() const { return *device::framingAMirror (GetParam().deviceId); }

    static device::Operations::CutNews newsOf (Kind kind, Holds holds, std::vector<std::string> slots = {})
    {
        device::Operations::CutNews n;
        n.kind = kind;
        n.holds = holds;
        n.slots = std::move (slots);
        return n;
    }

    std::string label (int slot) const { return mirror().getUserPresetIndexName (slot).toStdString(); }

    /** A user slot other than `other` whose stored preset differs from it. */
    int userSlotUnlike (int other) const
    {
        const auto s = sim->getState();
        for (int i = 0; i < mirror().traits.userPresetCount; ++i)
            if (i != other && s.presets[(size_t) i] != s.presets[(size_t) other])
                return i;
        return -1;
    }

    /** After the reconnect the program's IR cache of the slot is the device's. */
    void cacheIsTheDevices (bool library, int slot)
    {
        auto* irs = model().irs();
        const auto state = sim->getState();
        ircases::expectCacheIsTheDevices (library ? irs->libraryCache (slot) : irs->presetIRCache (slot),
                                          library ? state.libraryIrs[(size_t) slot] : state.presetIrs[(size_t) slot], slot);
    }
};

TEST_P (CutJudgement, TheNewsSaysWhatTheDeviceHolds)
{
    auto* irs = model().irs();
    const auto wav = lumen::test::writeToneWav (files.dir.getChildFile ("cab.wav"));
    switch (GetParam().op)
    {
        case Op::saveAsAfterCopy:
        {
            // The device takes its copy of the current preset into the target (07 01) and the
            // cable goes with the first part.
            const int source = model().presets().currentSlot();
            const int target = userSlotUnlike (source);
            ASSERT_GE (target, 0);
            const auto before = sim->getState();
            sim->setFault (SimRequest::presetWrite, SimFault::unplugAfter (0));
            ASSERT_TRUE (model().presets().save (target, true, "CUTNAME", {}));
            // The save lists what it writes, in order: the device's copy with the source's IR
            // (one message), then each part.
            const auto writes = lumen::test::OperationsProbe::writes (operations());
            ASSERT_NE (writes, nullptr);
            using Area = writecheck::Written::Area;
            const size_t parts = mirror().traits.presetPartByte ? (size_t) mirror().traits.sceneCount : 1;
            ASSERT_GT (writes->size(), 1 + parts);
            EXPECT_TRUE (writes->front().overwrittenLater) << "the copy";
            const size_t copied = writes->size() - parts;
            for (size_t i = 1; i < copied; ++i)
            {
                EXPECT_TRUE ((*writes)[i].withPrevious) << "the copy's IR goes with it";
                EXPECT_NE ((*writes)[i].area, Area::preset);
            }
            EXPECT_EQ ((*writes)[1].area, Area::presetIRRecord);
            for (size_t i = copied; i < writes->size(); ++i)
                EXPECT_EQ ((*writes)[i].offset, (i - copied) * (size_t) mirror().traits.groupSize() / parts);
            const auto told = cutAndTell();
            const auto now = sim->getState();
            ASSERT_NE (now.presets[(size_t) target], before.presets[(size_t) target]) << "the device took its copy";
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::saveAs, Holds::part, { label (target) })));
            EXPECT_EQ (mirror().getStoredPreset (target), now.presets[(size_t) target]) << "the program's copy is the device's";
            break;
        }
        case Op::importAfterIR:
        {
            // A file of a slot with an IR, into a slot holding another IR: the IR goes in whole,
            // the cable goes with the preset.
            const auto state = sim->getState();
            const auto [from, into] = ircases::importSlots (state, *irs, mirror().traits.userPresetCount);
            ASSERT_GE (from, 0) << "a slot with a cached IR";
            ASSERT_GE (into, 0);
            const auto file = ircases::singlePresetFile (model().presets(), from, files.dir);
            sim->setFault (SimRequest::presetWrite, SimFault::unplugAfter (0));
            ASSERT_TRUE (model().presets().importPresetFile (into, file));
            const auto told = cutAndTell();
            const auto now = sim->getState();
            ASSERT_EQ (now.presetIrs[(size_t) into].samples, state.presetIrs[(size_t) from].samples) << "the device took the file's IR";
            ASSERT_EQ (now.presets[(size_t) into], state.presets[(size_t) into]) << "not the preset";
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::presetImport, Holds::part, { label (into) })));
            cacheIsTheDevices (false, into);
            break;
        }
        case Op::emptyPresetIRChunks:
        case Op::filledPresetIRChunks:
        {
            const bool empty = GetParam().op == Op::emptyPresetIRChunks;
            const auto state = sim->getState();
            int slot = -1;
            for (int s = 0; s < mirror().traits.userPresetCount && slot < 0; ++s)
                if ((state.presetIrs[(size_t) s].crc() == 0) == empty)
                    slot = s;
            ASSERT_GE (slot, 0);
            if (irs->currentPreset() != slot)
            {
                ASSERT_TRUE (model().presets().recall (slot, PresetRecallOrigin::toolbarList));
                ASSERT_TRUE (settled());
            }
            ASSERT_EQ (irs->currentPreset(), slot);
            sim->setFault (SimRequest::irSamplesWrite, SimFault::unplugAfter (20));
            ASSERT_EQ (irs->importToPreset (wav, "CUTIR", {}), device::IRDevice::Start::started);
            const auto told = cutAndTell();
            EXPECT_NE (sim->getState().presetIrs[(size_t) slot].samples, state.presetIrs[(size_t) slot].samples) << "20 chunks landed";
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::irUpload, Holds::part, { label (slot) })));
            cacheIsTheDevices (false, slot);
            break;
        }
        case Op::emptyLibraryChunks:
        {
            const auto state = sim->getState();
            int slot = -1;
            for (int s = 0; s < irs->librarySlotCount() && slot < 0; ++s)
                if (state.libraryIrs[(size_t) s].crc() == 0)
                    slot = s;
            ASSERT_GE (slot, 0) << "an empty library slot";
            sim->setFault (SimRequest::librarySamplesWrite, SimFault::unplugAfter (20));
            const auto starts = irs->importToLibrary ({ { slot, wav, "CUTIR" } }, {});
            ASSERT_EQ (starts, std::vector<device::IRDevice::Start> { device::IRDevice::Start::started });
            const auto told = cutAndTell();
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::irUpload, Holds::part, { (TRANS ("IR library slot") + " " + juce::String (slot + 1)).toStdString() })));
            cacheIsTheDevices (true, slot);
            break;
        }
        case Op::beforeCurve:
        {
            // Samples and record taken, the curve not: the device's curve is the old one. Where the
            // model reads a preset's curve back that is part of the change; where it reads none,
            // what the curve holds cannot be read back.
            const int slot = irs->currentPreset();
            const auto state = sim->getState();
            sim->setFault (SimRequest::irCurveWrite, SimFault::unplugAfter (0));
            ASSERT_EQ (irs->importToPreset (wav, "CUTIR", {}), device::IRDevice::Start::started);
            const auto told = cutAndTell();
            const auto now = sim->getState();
            ASSERT_EQ (now.presetIrs[(size_t) slot].curve, state.presetIrs[(size_t) slot].curve) << "the curve did not land";
            ASSERT_NE (now.presetIrs[(size_t) slot].record, state.presetIrs[(size_t) slot].record) << "the record did";
            const auto holds = mirror().traits.presetIRReadsCurve ? Holds::part : Holds::unknown;
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::irUpload, holds, { label (slot) })));
            break;
        }
        case Op::captureSameName:
        {
            auto* captures = model().captures();
            ASSERT_NE (captures, nullptr);
            const auto state = sim->getState();
            int slot = -1;
            for (int s = 0; s < captures->slotCount() && slot < 0; ++s)
                if (! state.captures[(size_t) s].name().empty())
                    slot = s;
            ASSERT_GE (slot, 0) << "a capture slot with a name";
            std::array<uint8_t, 128> record {};
            std::copy (state.captures[(size_t) slot].info.begin(), state.captures[(size_t) slot].info.begin() + 128, record.begin());
            std::vector<float> g1 (1024, 0.001f), g2 (1024, 0.002f);
            sim->setFault (SimRequest::captureLoad, SimFault::unplugAfter (10));
            ASSERT_TRUE (captures->upload ((uint8_t) slot, 0, record.data(), g1.data(), g2.data(), {}));
            const auto told = cutAndTell();
            EXPECT_NE (sim->getState().captures[(size_t) slot].data, state.captures[(size_t) slot].data) << "some filters landed";
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::captureUpload, Holds::unknown,
                                                         { (TRANS ("Capture slot") + " " + juce::String (slot)).toStdString() })));   // as the capture list labels it
            break;
        }
        case Op::saveAsPartLostTwice:
        {
            // The device does not take the last part, and answers it with its answer to the part
            // before; the same again for every part of the second writing. The target keeps the
            // device's copy in its last part: the save is not told done.
            const int source = model().presets().currentSlot();
            const int target = userSlotUnlike (source);
            ASSERT_GE (target, 0);
            const int parts = mirror().traits.presetPartByte ? mirror().traits.sceneCount : 1;
            ASSERT_GE (parts, 2);
            sim->setFault (SimRequest::presetWrite, SimFault::stale (parts + 1, parts - 1));
            std::optional<bool> saved;
            ASSERT_TRUE (model().presets().save (target, true, "CUTNAME", [&saved] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
            ASSERT_TRUE (pumpUntil ([&saved] { return saved.has_value(); }, 30000)) << sim->dumpLog();
            ASSERT_TRUE (settled());
            EXPECT_FALSE (*saved) << "a part the device does not hold";
            EXPECT_EQ (mirror().getStoredPreset (target), sim->getState().presets[(size_t) target]) << "the program's copy is the device's";
            break;
        }
        case Op::bootPictureChunks:
        {
            // The picture is no slot's: however much of it landed, the news names no slot.
            auto* picture = model().bootPicture();
            ASSERT_NE (picture, nullptr);
            std::vector<uint8_t> data ((size_t) sim->traits().bootPictureBytes);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = (uint8_t) (i * 7);
            sim->setFault (SimRequest::bootPicture, SimFault::unplugAfter (3));
            ASSERT_EQ (picture->upload (std::move (data)), device::BootPictureDevice::Start::started);
            const auto told = cutAndTell();
            EXPECT_EQ (told, shell::cutNewsText (newsOf (Kind::bootPicture, Holds::unknown)));
            EXPECT_FALSE (told.contains (TRANS ("Slots concerned: SLOTS").upToFirstOccurrenceOf ("SLOTS", false, false))) << told;
            break;
        }
    }
}

std::string caseName (const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P (Cuts, CutJudgement, ::testing::ValuesIn (cases), caseName);
} // namespace cutjudgement
