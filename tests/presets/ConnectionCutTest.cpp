#include "tests/presets/PresetPanelsTestSupport.h"
#include "tests/shell/ShellFixture.h"
#include "ShellWiring.h"
#include "panels/presets/PresetPanels.h"
#include "device/BootPictureDevice.h"
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/PresetFiles.h"
#include "link/ConfigLoader.h"
#include "tests/sim/SimulatedDevice.h"
#include "support/LinkSettle.h"

// An operation cut by the cable being pulled: once the device is back and the program has read
// it again, the user hears what the operation left, from what the device then holds, and a mode
// the operation opened on the device is closed.

using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpUntil;

// A namespace of its own: the test program compiles its files in batches.
namespace connectioncut
{
enum class Op { save, allPresetsImport, bootPicture, presetIR };

struct Cell
{
    const char* name;
    int deviceId;
    std::function<std::unique_ptr<lumen::sim::SimulatedDevice>()> makeDevice;
    Op op;
};

void PrintTo (const Cell& c, std::ostream* os) { *os << c.name; }

template <typename Sim>
std::function<std::unique_ptr<lumen::sim::SimulatedDevice>()> make()
{
    return [] { return std::make_unique<Sim>(); };
}

// One cell per kind of operation; the all-presets import, which leaves the device's bulk mode
// on, on every model that has it.
const Cell cells[] = {
    { "ElvarSave", DEVICE_ID_ELVAR, make<lumen::sim::SimulatedElvar>(), Op::save },
    { "BorelSave", DEVICE_ID_BOREL, make<lumen::sim::SimulatedBorel>(), Op::save },
    { "OstraAllPresetsImport", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::allPresetsImport },
    { "OstraPlusAllPresetsImport", DEVICE_ID_OSTRAPLUS, make<lumen::sim::SimulatedOstraPlus>(), Op::allPresetsImport },
    { "CindraAllPresetsImport", DEVICE_ID_CINDRA, make<lumen::sim::SimulatedCindra>(), Op::allPresetsImport },
    { "BorelPlusAllPresetsImport", DEVICE_ID_BORELPLUS, make<lumen::sim::SimulatedBorelPlus>(), Op::allPresetsImport },
    { "ElvarAllPresetsImport", DEVICE_ID_ELVAR, make<lumen::sim::SimulatedElvar>(), Op::allPresetsImport },
    { "OstraBootPicture", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::bootPicture },
    { "OstraPresetIR", DEVICE_ID_OSTRA, make<lumen::sim::SimulatedOstra>(), Op::presetIR },
};

class ConnectionCut : public ShellFixture, public ::testing::WithParamInterface<Cell>
{
protected:
    lumen::test::TempFolder appData, files;
    std::unique_ptr<lumen::sim::SimulatedDevice> device;

    void SetUp() override
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        ShellFixture::SetUp();
        presetpanels::registerPresetPanels();
        device = GetParam().makeDevice();
        device->plugInto (backend);
        ASSERT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << device->dumpLog();
        ASSERT_TRUE (settled()) << device->dumpLog();
    }

    void TearDown() override
    {
        device->unplug();
        ShellFixture::TearDown();
    }

    static bool settled() { return lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, 300); }
    int id() const { return GetParam().deviceId; }
    bool borel() const { return id() == DEVICE_ID_BOREL; }
    device::ModelDevice& model() const { return *device::forId (id()); }
    device::PresetLibrary& library() const { return model().presets(); }
    device::Operations& operations() const { return device::operationsFor (id()); }
    UserDataFramingA& mirror() const { return *device::framingAMirror (id()); }

    /** The program's stored copy of a slot, laid out as the device stores it. */
    std::vector<uint8_t> programStored (int slot) const
    {
        if (borel())
        {
            const auto p = KivMidiTransmissionBorel::GetInstancePtr()->mirror.getStoredPreset (slot);
            return p ? std::vector<uint8_t> (p->begin(), p->end()) : std::vector<uint8_t>();
        }
        return mirror().getStoredPreset (slot);
    }

    /** The device goes with the operation under way, the operation ends, and the device comes
        back: true once the program is connected again. Nothing is told while it is away. */
    bool cutAndReplug()
    {
        if (! pumpUntil ([this] { return ! window->isConnected(); }, 30000))
            return false;
        if (! pumpUntil ([this] { return ! operations().busy(); }, 30000))
            return false;
        EXPECT_EQ (news(), nullptr) << "nothing told under the connect screen";
        device->clearFaults();
        device->replug();
        return pumpUntil ([this] { return window->isConnected(); }, 30000);
    }

    static KivCutNewsPanel* news() { return CommonCode::GetInstancePtr()->getCutNewsPanel(); }

    /** The news shown since the reconnect says that `kind` was cut and the device holds `holds`. */
    bool toldAfterReconnect (device::Operations::Kind kind, device::Operations::Holds holds, int held = 0, int total = 0,
                             std::vector<std::string> slots = {})
    {
        device::Operations::CutNews expected;
        expected.kind = kind;
        expected.holds = holds;
        expected.held = held;
        expected.total = total;
        expected.slots = std::move (slots);
        const auto text = shell::cutNewsText (expected);
        const bool told = pumpUntil ([&] { return news() != nullptr && news()->getTextLabel().getText() == text; }, 10000);
        if (! told)
            ADD_FAILURE() << "told: " << (news() != nullptr ? news()->getTextLabel().getText() : juce::String ("nothing")) << "\nexpected: " << text;
        if (news() != nullptr)
            CommonCode::GetInstancePtr()->closeCutNews();
        return told && settled();
    }

    /** An edit made on the device's current preset, which the program follows. */
    void editOnDevice()
    {
        if (borel())
        {
            auto& borelDevice = static_cast<lumen::sim::SimulatedBorel&> (*device);
            const auto before = KivMidiTransmissionBorel::GetInstancePtr()->mirror.getEditBuffer()[13];
            const uint8_t value = (uint8_t) ((before + 17) % 100);
            borelDevice.turnKnob (12, value);
            ASSERT_TRUE (pumpUntil ([value] { return KivMidiTransmissionBorel::GetInstancePtr()->mirror.getEditBuffer()[13] == value; }, 3000));
            return;
        }
        const int cc = mirror().getCurrentPresetMidiCC (MODULE_AMP, 0);
        const auto table = device->getState().ccTable;
        const auto entry = std::find (table.begin(), table.end(), cc);
        ASSERT_NE (entry, table.end());
        const auto value = (uint8_t) ((mirror().getCurrentPresetMidiCCValue ((uint8_t) cc, true) + 17) % 100);
        device->turnControl ((int) (entry - table.begin()), value);
        ASSERT_TRUE (pumpUntil ([this] { return model().editing()->presetEdited(); }, 3000));
    }

    /** An all-presets file whose every preset differs from the one the device holds: records
        without IRs, the records after the last slot the file carries zero. */
    juce::File allPresetsFile()
    {
        const auto& t = mirror().traits;
        std::vector<uint8_t> all (presetfile::allFileSizeOf (t), 0);
        for (int slot = 0; slot < library().allPresetsFileSlots(); ++slot)
        {
            auto group = mirror().getStoredPreset (slot);
            for (size_t i = 0; i < 8 && i < group.size(); ++i)
                group[i] = (uint8_t) ('F' + (slot + (int) i) % 20);   // the name's first bytes
            const auto record = presetfile::recordBytes (t, slot, group, LocalIRRecord {});
            std::copy (record.begin(), record.end(), all.begin() + (std::ptrdiff_t) (record.size() * (size_t) slot));
        }
        const auto file = files.dir.getChildFile ("all" + presetfile::extension (t));
        return file.replaceWithData (all.data(), all.size()) ? file : juce::File();
    }

    /** A short decaying tone as a 48 kHz mono WAV file. */
    juce::File wavFile() { return lumen::test::writeToneWav (files.dir.getChildFile ("cab.wav")); }
};

TEST_P (ConnectionCut, WhatTheOperationLeftIsToldAfterTheReconnect)
{
    using Kind = device::Operations::Kind;
    using Holds = device::Operations::Holds;
    switch (GetParam().op)
    {
        case Op::save:
        {
            // An edit saved in place; the cable goes with the save's first message, before the
            // device took it, or with its last, between the device taking it and its answer.
            if (! library().isUserSlot (library().currentSlot()))
            {
                ASSERT_TRUE (library().recall (3, PresetRecallOrigin::toolbarList));
                ASSERT_TRUE (settled());
            }
            const int target = library().currentSlot();
            const int last = borel() || ! mirror().traits.presetPartByte ? 0 : mirror().traits.sceneCount - 1;
            struct Case { const char* label; SimFault fault; bool stored; Holds told; };
            const Case cases[] = {
                { "before the device took it", SimFault::unplugAfter (0), false, Holds::untouched },
                { "after the device took it", SimFault::unplugAfterTaking (last), true, Holds::done },
            };
            for (auto& c : cases)
            {
                SCOPED_TRACE (c.label);
                editOnDevice();
                ASSERT_TRUE (settled());
                const auto before = programStored (target);
                device->setFault (SimRequest::presetWrite, c.fault);
                int result = -1;
                ASSERT_TRUE (library().save (target, false, {}, [&] (bool ok) { result = ok ? 1 : 0; }));
                ASSERT_TRUE (cutAndReplug()) << device->dumpLog();
                EXPECT_EQ (result, 0);

                EXPECT_TRUE (toldAfterReconnect (Kind::save, c.told)) << device->dumpLog();
                // The program holds what the device holds, and an edit the device did not
                // store is still shown as not saved.
                EXPECT_EQ (programStored (target) != before, c.stored);
                if (! borel())
                {
                    EXPECT_EQ (device->getState().presets[(size_t) target], programStored (target));
                    EXPECT_EQ (model().editing()->presetEdited(), ! c.stored);
                }
            }
            break;
        }
        case Op::allPresetsImport:
        {
            // The cable goes with the first write of the sixteenth preset.
            const auto& t = mirror().traits;
            const int parts = t.presetPartByte ? t.sceneCount : 1;
            const auto file = allPresetsFile();
            ASSERT_TRUE (file.existsAsFile());
            device->setFault (SimRequest::presetWrite, SimFault::unplugAfter (15 * parts));
            ASSERT_TRUE (library().importAllPresets (file));
            ASSERT_TRUE (cutAndReplug()) << device->dumpLog();
            EXPECT_EQ (device->requestCount (SimRequest::presetWrite), 15 * parts + 1) << "cut where it was meant to be";

            EXPECT_TRUE (toldAfterReconnect (Kind::allPresetsImport, Holds::count, 15, library().allPresetsFileSlots())) << device->dumpLog();
            EXPECT_EQ (device->getState().bulkMode, 0) << "bulk mode ends at the reconnect";
            const auto state = device->getState();
            for (int slot = 0; slot < library().allPresetsFileSlots(); ++slot)
                EXPECT_EQ (programStored (slot), state.presets[(size_t) slot]) << slot;
            break;
        }
        case Op::bootPicture:
        {
            const int bytes = device->traits().bootPictureBytes;
            ASSERT_GT (bytes, 0);
            std::vector<uint8_t> picture ((size_t) bytes);
            for (size_t i = 0; i < picture.size(); ++i)
                picture[i] = (uint8_t) (i * 7);
            device->setFault (SimRequest::bootPicture, SimFault::unplugAfter (2946));
            ASSERT_EQ (model().bootPicture()->upload (std::move (picture)), device::BootPictureDevice::Start::started);
            ASSERT_TRUE (cutAndReplug()) << device->dumpLog();
            EXPECT_EQ (device->requestCount (SimRequest::bootPicture), 2947) << "cut where it was meant to be";
            EXPECT_TRUE (toldAfterReconnect (Kind::bootPicture, Holds::unknown));
            break;
        }
        case Op::presetIR:
        {
            // The cable goes with the 21st of the upload's messages.
            const auto wav = wavFile();
            ASSERT_TRUE (wav.existsAsFile());
            const int slot = library().currentSlot();
            const auto before = device->getState().presetIrs[(size_t) slot];
            device->setFault (SimRequest::irSamplesWrite, SimFault::unplugAfter (20));
            ASSERT_EQ (model().irs()->importToPreset (wav, "cut", {}), device::IRDevice::Start::started);
            ASSERT_TRUE (cutAndReplug()) << device->dumpLog();
            EXPECT_EQ (device->requestCount (SimRequest::irSamplesWrite), 21) << "cut where it was meant to be";
            // Told from what the device holds in the slot: what it held, or part of the new IR
            // under the old record, naming the slot. Samples changed behind a record that names
            // no IR are a change all the same.
            const auto after = device->getState().presetIrs[(size_t) slot];
            const bool untouched = after.record == before.record && after.samples == before.samples;
            EXPECT_TRUE (toldAfterReconnect (Kind::irUpload, untouched ? Holds::untouched : Holds::part, 0, 0,
                                             { mirror().getUserPresetIndexName (slot).toStdString() })) << device->dumpLog();
            EXPECT_NE (mirror().getIRName ((uint8_t) slot), "cut");
            break;
        }
    }
    EXPECT_FALSE (operations().cutPending()) << "told once";
}

INSTANTIATE_TEST_SUITE_P (Cells, ConnectionCut, ::testing::ValuesIn (cells), [] (const auto& info) { return std::string (info.param.name); });
} // namespace connectioncut
