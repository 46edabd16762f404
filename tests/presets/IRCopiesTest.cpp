// The program's copies of the device's IRs after a cut or a doubtful answer, and the IR a preset
// import carries, judged against the simulated device's own state. Every case puts an IR on the
// device under the name it already holds there, so that no name tells the two apart.

#include "tests/shell/SimShellFixture.h"
#include "tests/presets/IRCaseSupport.h"
#include "ShellWiring.h"
#include "app/KivPresetProgressPanel.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "link/ConfigLoader.h"
#include "protocol/codec/FramingB.h"
#include "protocol/framingA/PresetFiles.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

namespace ircopies
{
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;
using Holds = device::Operations::Holds;

enum class Op
{
    allImportCutInIR,    ///< an all-presets import cut inside the first IR it carries
    allImportIRLost,     ///< an all-presets import whose IR sample messages are lost, each answered by the one before
    importIRLostOnce,    ///< a single import whose IR loses one sample message, answered by the one before
    importIRLostTwice,   ///< the same with every later sample message lost, on both writings
    applySameNameCut,    ///< an IR library slot applied over the preset's IR of the same name, cut after the device took it
    pasteSameNameCut,    ///< a preset's IR pasted over another of the same name, cut after the device took it
    restoreSameName,     ///< a factory restore puts a preset's factory IR back under the name of the one it replaces
    borelUploadCutAtLast ///< a Borel IR upload cut as the device takes its final packet, before it confirms
};

const char* nameOf (Op op)
{
    switch (op)
    {
        case Op::allImportCutInIR:     return "AllImportCutInIR";
        case Op::allImportIRLost:      return "AllImportIRLost";
        case Op::importIRLostOnce:     return "ImportIRLostOnce";
        case Op::importIRLostTwice:    return "ImportIRLostTwice";
        case Op::applySameNameCut:     return "ApplySameNameCut";
        case Op::pasteSameNameCut:     return "PasteSameNameCut";
        case Op::restoreSameName:      return "RestoreSameName";
        case Op::borelUploadCutAtLast: return "BorelUploadCutAtLast";
    }
    return "";
}

struct Case
{
    lumen::test::CatalogueModel model;
    Op op;
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.model.name << nameOf (c.op); }

/** Every model with each of the operations it has. */
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& m : lumen::test::catalogueModels())
    {
        if (m.row == nullptr)
        {
            // The other framing: its IR upload is confirmed by the device after the final packet.
            all.push_back ({ m, Op::borelUploadCutAtLast });
            continue;
        }
        for (auto op : { Op::allImportCutInIR, Op::allImportIRLost, Op::importIRLostOnce, Op::importIRLostTwice, Op::pasteSameNameCut,
                         Op::restoreSameName })
            all.push_back ({ m, op });
        if (m.row->collectionIRCount > 0)
            all.push_back ({ m, Op::applySameNameCut });
    }
    return all;
}

/** The IR `ir` with other samples under the same record (name and crc). */
lumen::sim::SimIr otherSamples (lumen::sim::SimIr ir)
{
    for (auto& s : ir.samples)
        s = s * 0.5f + 0.001f;
    return ir;
}

struct IRCopies : SimShellFixture, ::testing::WithParamInterface<Case>
{
    int source = -1, target = -1;   ///< the slots an Apply or a paste reads from and writes to

    void SetUp() override
    {
        SimShellFixture::SetUp();
        auto made = GetParam().model.makeDevice();
        // Two IRs under one name where the operation writes one over the other.
        made->withState ([this] (lumen::sim::SimDeviceState& s) {
            int withIR = -1;
            for (int i = 0; i < (int) s.presetIrs.size() && withIR < 0; ++i)
                if (s.presetIrs[(size_t) i].crc() != 0)
                    withIR = i;
            if (withIR < 0)
                return;
            if (GetParam().op == Op::applySameNameCut)
            {
                target = s.currentPreset();
                source = 0;
                s.presetIrs[(size_t) target] = s.presetIrs[(size_t) withIR];
                s.libraryIrs[(size_t) source] = otherSamples (s.presetIrs[(size_t) target]);
            }
            if (GetParam().op == Op::pasteSameNameCut)
            {
                source = withIR;
                target = withIR == 0 ? 1 : 0;
                s.presetIrs[(size_t) target] = otherSamples (s.presetIrs[(size_t) source]);
            }
            if (GetParam().op == Op::restoreSameName)
            {
                // The user's own IR under the factory IR's name: the restore puts the factory's back.
                target = withIR;
                s.presetIrs[(size_t) target] = otherSamples (s.presetIrs[(size_t) target]);
            }
        });
        plugIn (std::move (made), GetParam().model.deviceId);
    }

    device::ModelDevice& model() const { return *device::forId (GetParam().model.deviceId); }
    UserDataFramingA& mirror() const { return *device::framingAMirror (GetParam().model.deviceId); }

    /** The operation ran to its end without a cut, and the link is idle. */
    void ranToItsEnd()
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 60000)) << sim->dumpLog();
        ASSERT_TRUE (settled()) << sim->dumpLog();
        ASSERT_TRUE (lumen::test::drainMessageThread());
    }

    /** The program's IR cache of preset `slot` is the device's. */
    void cacheIsTheDevices (int slot) const
    {
        ircases::expectCacheIsTheDevices (model().irs()->presetIRCache (slot), sim->getState().presetIrs[(size_t) slot], slot);
    }

    /** A file of all presets: every slot's, each IR with other samples under its name. */
    juce::File allFile() const
    {
        const auto& t = mirror().traits;
        juce::MemoryBlock all (presetfile::allFileSizeOf (t), true);
        for (int slot = 0; slot < model().presets().allPresetsFileSlots(); ++slot)
        {
            auto ir = mirror().loadLocalIRData ((uint8_t) slot);
            for (auto& s : ir.irData)
                s = s * 0.5f + 0.001f;
            const auto record = presetfile::recordBytes (t, slot, mirror().getStoredPreset (slot), ir);
            all.copyFrom (record.data(), (int) (record.size() * (size_t) slot), record.size());
        }
        const auto file = files.dir.getChildFile ("all" + model().presets().filePattern().fromFirstOccurrenceOf ("*", false, false));
        EXPECT_TRUE (file.replaceWithData (all.getData(), all.getSize()));
        return file;
    }

    /** The first slot whose IR the all-presets file carries. */
    int firstSlotWithIR() const
    {
        for (int slot = 0; slot < model().presets().allPresetsFileSlots(); ++slot)
            if (mirror().loadLocalIRData ((uint8_t) slot).irValid != 0)
                return slot;
        return -1;
    }
};

TEST_P (IRCopies, TheProgramKeepsTheDevicesIR)
{
    auto* irs = model().irs();
    ASSERT_NE (irs, nullptr);
    switch (GetParam().op)
    {
        case Op::allImportCutInIR:
        {
            // The cable goes inside the first IR the file carries: the device holds part of it
            // under the name it had.
            const auto file = allFile();
            const int slot = firstSlotWithIR();
            ASSERT_GE (slot, 0) << "a slot with an IR";
            // What the file carries, slot by slot: the preset and the IR samples under its name.
            std::vector<std::pair<std::vector<uint8_t>, LocalIRRecord>> carried;
            for (int s = 0; s < model().presets().allPresetsFileSlots(); ++s)
            {
                auto ir = mirror().loadLocalIRData ((uint8_t) s);
                for (auto& x : ir.irData)
                    x = x * 0.5f + 0.001f;
                carried.emplace_back (mirror().getStoredPreset (s), ir);
            }
            sim->setFault (SimRequest::irSamplesWrite, SimFault::unplugAfter (20));
            ASSERT_TRUE (model().presets().importAllPresets (file));
            const auto told = cutAndTell();
            // A slot holds the file's preset when the device holds its preset and the IR it carries.
            const auto now = sim->getState();
            device::Operations::CutNews expected;
            expected.kind = Kind::allPresetsImport;
            expected.holds = Holds::count;
            expected.total = (int) carried.size();
            for (size_t s = 0; s < carried.size(); ++s)
            {
                const auto& [preset, ir] = carried[s];
                const auto& held = now.presetIrs[s];
                const bool irHeld = ir.irValid == 0
                                 || (held.name() == ir.nameText() && std::equal (held.samples.begin(), held.samples.end(), ir.irData.begin()));
                expected.held += now.presets[s] == preset && irHeld ? 1 : 0;
            }
            ASSERT_LT (expected.held, expected.total) << "the first IR did not land whole";
            EXPECT_EQ (told, shell::cutNewsText (expected));
            for (int s = 0; s < mirror().traits.presetCount; ++s)
                cacheIsTheDevices (s);
            break;
        }
        case Op::allImportIRLost:
        {
            // From the eleventh on, each sample message is lost and answered by the answer to the
            // one before, on every writing: the first IR never lands whole.
            const auto file = allFile();
            const int slot = firstSlotWithIR();
            ASSERT_GE (slot, 0) << "a slot with an IR";
            const auto sent = mirror().loadLocalIRData ((uint8_t) slot);
            sim->setFault (SimRequest::irSamplesWrite, SimFault::stale (-1, 10));
            ASSERT_TRUE (model().presets().importAllPresets (file));
            ranToItsEnd();
            const auto now = sim->getState();
            ASSERT_FALSE (std::equal (now.presetIrs[(size_t) slot].samples.begin(), now.presetIrs[(size_t) slot].samples.end(),
                                      sent.irData.begin(), [] (float held, float old) { return held == old * 0.5f + 0.001f; }))
                << "the device lacks the file's IR";
            auto* progress = dynamic_cast<KivPresetProgressPanel*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel());
            EXPECT_FALSE (progress != nullptr && progress->isFinished()) << "not told finished";
            EXPECT_EQ (hintShown(), juce::translate ("Preset Import Stopped"));
            for (int s = 0; s < mirror().traits.presetCount; ++s)
                cacheIsTheDevices (s);
            break;
        }
        case Op::importIRLostOnce:
        case Op::importIRLostTwice:
        {
            // A file of a slot with an IR, into a slot holding another IR and preset.
            const bool twice = GetParam().op == Op::importIRLostTwice;
            const auto state = sim->getState();
            const auto [from, into] = ircases::importSlots (state, *irs, mirror().traits.userPresetCount);
            ASSERT_GE (from, 0) << "a slot with a cached IR";
            ASSERT_GE (into, 0);
            const auto file = ircases::singlePresetFile (model().presets(), from, files.dir);
            sim->setFault (SimRequest::irSamplesWrite, SimFault::stale (twice ? -1 : 1, 10));
            ASSERT_TRUE (model().presets().importPresetFile (into, file));
            ranToItsEnd();
            const auto now = sim->getState();
            const bool holdsFile = now.presetIrs[(size_t) into].samples == state.presetIrs[(size_t) from].samples
                                && now.presetIrs[(size_t) into].name() == state.presetIrs[(size_t) from].name();
            if (twice)
            {
                ASSERT_FALSE (holdsFile) << "the device lacks the file's IR";
                // The device answered every write: the user is told the IR was not kept and the
                // preset not imported, not that the device may not have answered.
                EXPECT_EQ (hintShown(), juce::translate ("Import IR Not Kept"));
                EXPECT_EQ (now.presets[(size_t) into], state.presets[(size_t) into]) << "the preset did not follow an IR that did not land";
            }
            else
            {
                EXPECT_TRUE (holdsFile) << "the lost message is sent again";
                EXPECT_EQ (hintShown(), juce::translate ("Load Preset Successfully"));
            }
            EXPECT_EQ (mirror().getStoredPreset (into), now.presets[(size_t) into]) << "the program's preset is the device's";
            cacheIsTheDevices (into);
            break;
        }
        case Op::applySameNameCut:
        case Op::pasteSameNameCut:
        {
            const bool apply = GetParam().op == Op::applySameNameCut;
            ASSERT_GE (target, 0) << "an IR to write over";
            ASSERT_EQ (irs->presetIRName (target), juce::String (sim->getState().presetIrs[(size_t) target].name()));
            const auto before = sim->getState().presetIrs[(size_t) target];
            sim->setFault (apply ? SimRequest::libraryIrApply : SimRequest::irPaste, SimFault::unplugAfterTaking (0));
            ASSERT_TRUE (apply ? irs->apply (source) : irs->paste (source, target));
            cutAndTell();
            const auto now = sim->getState().presetIrs[(size_t) target];
            ASSERT_EQ (now.record, before.record) << "one name";
            ASSERT_NE (now.samples, before.samples) << "the device took the other samples";
            for (int s = 0; s < mirror().traits.presetCount; ++s)
                cacheIsTheDevices (s);
            break;
        }
        case Op::restoreSameName:
        {
            ASSERT_GE (target, 0) << "a preset with an IR";
            const auto before = sim->getState().presetIrs[(size_t) target];
            cacheIsTheDevices (target);
            sim->startFactoryRestore();
            ASSERT_TRUE (pumpUntil ([this] { return operations().running() == Kind::factoryRestore; }, 15000));
            sim->finishFactoryRestore();
            // The restore asks for the device to be restarted: the user restarts it.
            ASSERT_TRUE (backend->waitUntilInputIdle (5000));
            ASSERT_TRUE (lumen::test::drainDeferred (1));
            sim->unplug();
            ASSERT_TRUE (pumpUntil ([this] { return ! window->isConnected(); }, 30000));
            sim->replug();
            ASSERT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();
            ranToItsEnd();
            const auto now = sim->getState().presetIrs[(size_t) target];
            ASSERT_EQ (now.record, before.record) << "one name";
            ASSERT_NE (now.samples, before.samples) << "the factory's samples";
            for (int s = 0; s < mirror().traits.presetCount; ++s)
                cacheIsTheDevices (s);
            break;
        }
        case Op::borelUploadCutAtLast:
        {
            const int slot = irs->currentPreset();
            ASSERT_GE (slot, 0);
            const auto before = sim->getState().presetIrs[(size_t) slot];
            const auto wav = lumen::test::writeToneWav (files.dir.getChildFile ("cab.wav"));
            sim->setFault (SimRequest::irSamplesWrite, SimFault::unplugAfterTaking (framingB::irTrainPackets - 1));
            ASSERT_EQ (irs->importToPreset (wav, "CUTIR", {}), device::IRDevice::Start::started);
            const auto told = cutAndTell();
            ASSERT_NE (sim->getState().presetIrs[(size_t) slot].samples, before.samples) << "the device took the IR whole";
            device::Operations::CutNews expected;
            expected.kind = Kind::irUpload;
            expected.holds = Holds::done;
            expected.unsent = device::Operations::Unsent::irNameAndCabinet;
            EXPECT_EQ (told, shell::cutNewsText (expected));
            break;
        }
    }
}

std::string caseName (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.model.name) + nameOf (info.param.op); }

INSTANTIATE_TEST_SUITE_P (Operations, IRCopies, ::testing::ValuesIn (cases()), caseName);
} // namespace ircopies
