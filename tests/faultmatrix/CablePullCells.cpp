// The cable pulled under every device-changing operation, on every model of the catalogue: the
// cells come from the program's own list of operations (Operations::kinds), so an operation
// added later has a cell here, and the cell fails until it has a recipe. Every cell: nothing is
// told under the connect screen, once the device is back the user gets one message that stays
// (the news of the cut) saying what the device holds, and the program's copy is the device's.

#include "tests/shell/ShellFixture.h"
#include "ShellWiring.h"
#include "catalogue/ModelCatalogueData.h"
#include "device/BootPictureDevice.h"
#include "device/CaptureSlotAccess.h"
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "device/SettingsDevice.h"
#include "device/SideListSource.h"
#include "link/ConfigLoader.h"
#include "protocol/ProtocolHost.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "protocol/framingA/PresetFiles.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

#include <map>

namespace cablepull
{
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;
using Holds = device::Operations::Holds;

/** One cell: a model of the catalogue, one kind of operation, and how the device behaves. */
struct Cell
{
    std::string model;   ///< the catalogue's model, by its simulated device's name
    int deviceId = DEVICE_ID_NONE;
    Kind kind = Kind::save;
    bool storesOwnForm = false;
};

void PrintTo (const Cell& c, std::ostream* os) { *os << c.model << "_" << device::Operations::nameOf (c.kind); }

struct CablePullFaultMatrix;

/** What a cell does for one kind of operation: whether the model has it (from the program's
    facets), how the cable is pulled under it, and what the user must then be told. */
struct Recipe
{
    std::function<bool (CablePullFaultMatrix&)> has;
    /** Arms the device's fault and starts the operation; false when it did not start. */
    std::function<bool (CablePullFaultMatrix&)> run;
    /** The finding the news must tell (it may read what the operation started with). */
    std::function<device::Operations::CutNews (CablePullFaultMatrix&)> told;
    /** Further checks once the news was told. */
    std::function<void (CablePullFaultMatrix&)> after;
};

const std::map<Kind, Recipe>& recipes();

struct CablePullFaultMatrix : ShellFixture, ::testing::WithParamInterface<Cell>
{
    lumen::test::TempFolder appData, files;
    std::unique_ptr<lumen::sim::SimulatedDevice> sim;
    int total = 0;     ///< what a recipe expects the news to count
    int slot = -1;     ///< the slot a recipe's operation writes
    juce::String name; ///< the name it writes there
    std::vector<std::vector<uint8_t>> filePresets;   ///< the presets an all-presets file carries, by slot

    void SetUp() override
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        ShellFixture::SetUp();
        const auto* traits = lumen::sim::findSimModel (GetParam().model);
        ASSERT_NE (traits, nullptr) << "no simulated device for " << GetParam().model;
        if (traits->framing == lumen::sim::SimFraming::b)
            sim = std::make_unique<lumen::sim::SimulatedBorel>();
        else
            sim = std::make_unique<lumen::sim::SimulatedDevice> (*traits);
        if (GetParam().storesOwnForm)
        {
            auto behaviour = sim->getBehaviour();
            behaviour.storesOwnFlag = true;
            sim->setBehaviour (behaviour);
        }
        sim->plugInto (backend);
        ASSERT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();
        ASSERT_TRUE (settled()) << sim->dumpLog();
    }

    void TearDown() override
    {
        if (sim != nullptr)
            sim->unplug();
        ShellFixture::TearDown();
    }

    static bool settled() { return lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, 300); }
    int id() const { return GetParam().deviceId; }
    bool borel() const { return id() == DEVICE_ID_BOREL; }
    device::ModelDevice& model() const { return *device::forId (id()); }
    device::PresetLibrary& library() const { return model().presets(); }
    device::Operations& operations() const { return device::operationsFor (id()); }
    UserDataFramingA* mirror() const { return device::framingAMirror (id()); }
    static KivCutNewsPanel* news() { return CommonCode::GetInstancePtr()->getCutNewsPanel(); }

    /** Each of `kinds` pulls the cable at its `skip`th message (the device does not take it). */
    void pullAt (std::initializer_list<SimRequest> kinds, int skip = 0)
    {
        for (auto k : kinds)
            sim->setFault (k, SimFault::unplugAfter (skip));
    }

    /** The program's stored copy of a slot, laid out as the device stores it. */
    std::vector<uint8_t> programStored (int s) const
    {
        if (borel())
        {
            const auto p = KivMidiTransmissionBorel::GetInstancePtr()->mirror.getStoredPreset (s);
            return p ? std::vector<uint8_t> (p->begin(), p->end()) : std::vector<uint8_t>();
        }
        return mirror()->getStoredPreset (s);
    }

    /** A user slot whose stored preset differs from `other`'s. */
    int userSlotUnlike (int other) const
    {
        for (int s = 0; s < library().presetCount(); ++s)
            if (s != other && library().isUserSlot (s) && programStored (s) != programStored (other))
                return s;
        return -1;
    }

    /** An edit of the current preset made on the device, which the program follows. */
    void editOnDevice()
    {
        if (borel())
        {
            auto& mirror = KivMidiTransmissionBorel::GetInstancePtr()->mirror;
            const uint8_t value = (uint8_t) ((mirror.getEditBuffer()[13] + 17) % 100);
            static_cast<lumen::sim::SimulatedBorel&> (*sim).turnKnob (12, value);
            ASSERT_TRUE (pumpUntil ([&] { return mirror.getEditBuffer()[13] == value; }, 3000));
            return;
        }
        const int cc = mirror()->getCurrentPresetMidiCC (MODULE_AMP, 0);
        const auto table = sim->getState().ccTable;
        const auto entry = std::find (table.begin(), table.end(), cc);
        ASSERT_NE (entry, table.end());
        const auto value = (uint8_t) ((mirror()->getCurrentPresetMidiCCValue ((uint8_t) cc, true) + 17) % 100);
        sim->turnControl ((int) (entry - table.begin()), value);
        ASSERT_TRUE (pumpUntil ([this] { return model().editing()->presetEdited(); }, 3000));
    }

    /** An all-presets file whose every preset is another slot's (so each differs from what its
        slot holds), for the model's own file format. */
    juce::File allPresetsFile()
    {
        const int slots = library().allPresetsFileSlots();
        total = slots;
        if (borel())
        {
            std::vector<borelfile::Record> records;
            auto& m = KivMidiTransmissionBorel::GetInstancePtr()->mirror;
            for (int s = 0; s < borelfile::userSlots; ++s)
            {
                const auto other = m.getStoredPreset ((s + 1) % slots);
                records.push_back (borelfile::buildRecord (s, other ? *other : framingB::Preset {}, nullptr));
            }
            const auto payload = borelfile::allPayload (records);
            const juce::String key (borelfile::containerKey);
            juce::MemoryOutputStream out;
            out.writeInt (12 + (int) key.getNumBytesAsUTF8() + (int) payload.size());
            out.writeInt ((int) key.getNumBytesAsUTF8());
            out.write (key.toRawUTF8(), key.getNumBytesAsUTF8());
            out.writeInt ((int) payload.size());
            out.write (payload.data(), payload.size());
            const auto file = files.dir.getChildFile (borelfile::allPresetFileName);
            return file.replaceWithData (out.getData(), out.getDataSize()) ? file : juce::File();
        }
        const auto& t = mirror()->traits;
        std::vector<uint8_t> all (presetfile::allFileSizeOf (t), 0);
        for (int s = 0; s < slots; ++s)
        {
            filePresets.push_back (mirror()->getStoredPreset ((s + 1) % slots));
            const auto record = presetfile::recordBytes (t, s, filePresets.back(), LocalIRRecord {});
            std::copy (record.begin(), record.end(), all.begin() + (std::ptrdiff_t) (record.size() * (size_t) s));
        }
        const auto file = files.dir.getChildFile ("all" + presetfile::extension (t));
        return file.replaceWithData (all.data(), all.size()) ? file : juce::File();
    }

    /** The operation, the cable pulled under it, the device gone and back: true once the
        program is connected again. Nothing is told while the device is away, and nothing
        blames the device. */
    bool cutAndReplug()
    {
        if (! pumpUntil ([this] { return ! window->isConnected(); }, 30000))
            return false;
        if (! pumpUntil ([this] { return ! operations().busy(); }, 30000))
            return false;
        EXPECT_TRUE (lumen::test::drainMessageThread());
        EXPECT_EQ (news(), nullptr) << "told under the connect screen";
        if (auto* hint = CommonCode::GetInstancePtr()->getHintPanel(); hint != nullptr && hint->isVisible())
            for (auto* blame : { "Preset Import Stopped", "Preset Save Failed", "IR Upload Incomplete", "Transfer Refused", "Picture Upload Failed" })
                EXPECT_NE (hint->getTextLabel().getText(), juce::translate (blame)) << "a hint under the connect screen";
        sim->clearFaults();
        sim->replug();
        return pumpUntil ([this] { return window->isConnected(); }, 30000);
    }
};

device::Operations::CutNews newsOf (Kind kind, Holds holds, int held = 0, int total = 0)
{
    device::Operations::CutNews n;
    n.kind = kind;
    n.holds = holds;
    n.held = held;
    n.total = total;
    return n;
}

std::function<device::Operations::CutNews (CablePullFaultMatrix&)> tells (Kind kind, Holds holds)
{
    return [kind, holds] (CablePullFaultMatrix&) { return newsOf (kind, holds); };
}

bool always (CablePullFaultMatrix&) { return true; }
bool framingA (CablePullFaultMatrix& c) { return c.mirror() != nullptr; }
bool hasLibrary (CablePullFaultMatrix& c) { return c.model().irs() != nullptr && c.model().irs()->librarySlotCount() > 0; }

/** The first IR library slot whose record is not `unlike` and holds an IR. */
int librarySlotWithIR (CablePullFaultMatrix& c, const _IRCrcAndName& unlike)
{
    const auto records = c.model().irs()->libraryRecords();
    for (int s = 0; s < (int) records.size() && s < c.model().irs()->librarySlotCount(); ++s)
        if (records[(size_t) s].crc != 0 && ! (records[(size_t) s] == unlike))
            return s;
    return -1;
}

const std::map<Kind, Recipe>& recipes()
{
    static const std::map<Kind, Recipe> table {
        // An edit saved in place, the cable gone with the write before the device took it.
        { Kind::save, { always, [] (CablePullFaultMatrix& c) {
              if (! c.library().isUserSlot (c.library().currentSlot()))
              {
                  if (! c.library().recall (3, PresetRecallOrigin::toolbarList) || ! c.settled())
                      return false;
              }
              c.editOnDevice();
              if (! c.settled())
                  return false;
              c.slot = c.library().currentSlot();
              c.pullAt ({ SimRequest::presetWrite });
              return c.library().save (c.slot, false, {}, {});
          }, tells (Kind::save, Holds::untouched), {} } },
        { Kind::saveAs, { always, [] (CablePullFaultMatrix& c) {
              c.slot = c.userSlotUnlike (c.library().currentSlot());
              c.pullAt ({ SimRequest::presetWrite, SimRequest::saveAs });
              return c.slot >= 0 && c.library().save (c.slot, true, "CUTNAME", {});
          }, tells (Kind::saveAs, Holds::untouched), {} } },
        // One slot's file imported into another slot that holds another preset.
        { Kind::presetImport, { always, [] (CablePullFaultMatrix& c) {
              int from = 0;
              while (from < c.library().presetCount() && c.library().presetFileBytes (from).getSize() == 0)
                  ++from;   // a slot whose file needs no IR read first
              c.slot = c.userSlotUnlike (from);
              const auto bytes = c.library().presetFileBytes (from);
              const auto file = c.files.dir.getChildFile ("one" + c.library().filePattern().fromFirstOccurrenceOf ("*", false, false));
              if (c.slot < 0 || bytes.getSize() == 0 || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
                  return false;
              c.pullAt ({ SimRequest::presetWrite, SimRequest::irSamplesWrite, SimRequest::irRecordWrite });
              return c.library().importPresetFile (c.slot, file);
          }, tells (Kind::presetImport, Holds::untouched), {} } },
        // The cable goes with the first write of the sixteenth preset: the device holds fifteen.
        { Kind::allPresetsImport, { always, [] (CablePullFaultMatrix& c) {
              const auto file = c.allPresetsFile();
              const int parts = c.mirror() != nullptr && c.mirror()->traits.presetPartByte ? c.mirror()->traits.sceneCount : 1;
              c.pullAt ({ SimRequest::presetWrite }, 15 * parts);
              return file.existsAsFile() && c.library().importAllPresets (file);
          }, [] (CablePullFaultMatrix& c) { return newsOf (Kind::allPresetsImport, Holds::count, 15, c.total); },
          [] (CablePullFaultMatrix& c) {
              EXPECT_EQ (c.sim->getState().bulkMode, 0) << "bulk mode ends at the reconnect";
              const auto state = c.sim->getState();
              for (int s = 0; s < c.total; ++s)
                  EXPECT_EQ (c.programStored (s), state.presets[(size_t) s]) << s;
          } } },
        // With an IR library: a library import cut in the middle of its chunks, which leaves
        // part of the new IR in the slot under the old record. Borel: the cabinet chooser's
        // upload, the cable gone just after the device took its last message.
        { Kind::irUpload, { [] (CablePullFaultMatrix& c) { return c.model().irs() != nullptr; }, [] (CablePullFaultMatrix& c) {
              const auto wav = lumen::test::writeToneWav (c.files.dir.getChildFile ("cab.wav"));
              auto* irs = c.model().irs();
              if (c.borel())
              {
                  c.slot = irs->currentPreset();
                  c.name = "CUTIR";
                  c.sim->setFault (SimRequest::irSamplesWrite, SimFault::unplugAfterTaking (86));
                  return irs->importToPreset (wav, c.name, {}) == device::IRDevice::Start::started;
              }
              if (irs->librarySlotCount() <= 0)
                  return false;
              c.slot = 0;
              c.pullAt ({ SimRequest::librarySamplesWrite }, 20);
              const auto starts = irs->importToLibrary ({ { c.slot, wav, "CUTIR" } }, {});
              return starts.size() == 1 && starts[0] == device::IRDevice::Start::started;
          }, [] (CablePullFaultMatrix& c) {
              auto news = newsOf (Kind::irUpload, c.borel() ? Holds::done : Holds::part);
              if (! c.borel())
                  news.slots = { (TRANS ("IR library slot") + " " + juce::String (c.slot + 1)).toStdString() };
              return news;
          },
          [] (CablePullFaultMatrix& c) {
              const auto state = c.sim->getState();
              if (c.borel())
              {
                  // The confirmed upload's steps followed: the IR's name, its level and the
                  // cabinet that plays it are the device's now too.
                  const auto& e = state.editBuffer;
                  const auto mine = KivMidiTransmissionBorel::GetInstancePtr()->mirror.getEditBuffer();
                  EXPECT_TRUE (std::equal (e.begin() + framingB::preset::irNameLengthByte, e.begin() + framingB::preset::irNameLengthByte + 11,
                                           mine.begin() + framingB::preset::irNameLengthByte)) << "the name the device holds";
                  EXPECT_EQ (c.model().irs()->presetIRName (c.slot), c.name);
                  EXPECT_EQ (e[(size_t) framingB::preset::cabinet], traits::borel.customIRCabinetIndex) << "the cabinet plays the IR";
                  EXPECT_EQ (e[(size_t) framingB::preset::irLevel], traits::borel.irLevelDefault);
                  return;
              }
              // The library shows what the device holds: its record, and the samples read back.
              const auto& held = state.libraryIrs[(size_t) c.slot];
              EXPECT_EQ (c.model().irs()->libraryName (c.slot).toStdString(), held.name());
              const auto cache = c.model().irs()->libraryCache (c.slot);
              if (held.crc() != 0)
              {
                  ASSERT_NE (cache.irValid, 0u) << "the slot was read back";
                  EXPECT_TRUE (std::equal (held.samples.begin(), held.samples.end(), cache.irData.begin())) << "the samples read back";
              }
          } } },
        { Kind::irApply, { hasLibrary, [] (CablePullFaultMatrix& c) {
              auto* irs = c.model().irs();
              const int s = librarySlotWithIR (c, irs->presetIRRecord (irs->currentPreset()));
              c.pullAt ({ SimRequest::libraryIrApply });
              return s >= 0 && irs->apply (s);
          }, tells (Kind::irApply, Holds::untouched), {} } },
        { Kind::irDelete, { hasLibrary, [] (CablePullFaultMatrix& c) {
              const int s = librarySlotWithIR (c, {});
              c.pullAt ({ SimRequest::libraryIrDelete });
              return s >= 0 && c.model().irs()->deleteLibraryIR (s);
          }, tells (Kind::irDelete, Holds::untouched), {} } },
        { Kind::irPaste, { framingA, [] (CablePullFaultMatrix& c) {
              auto* irs = c.model().irs();
              int source = -1, target = -1;
              for (int s = 0; s < irs->presetSlotCount (false) && target < 0; ++s)
              {
                  if (source < 0 && irs->presetIRRecord (s).crc != 0)
                      source = s;
                  else if (source >= 0 && ! (irs->presetIRRecord (s) == irs->presetIRRecord (source)))
                      target = s;
              }
              c.pullAt ({ SimRequest::irPaste });
              return source >= 0 && target >= 0 && irs->paste (source, target);
          }, tells (Kind::irPaste, Holds::untouched), {} } },
        // The cable goes before the capture's info record, which is sent first.
        { Kind::captureUpload, { [] (CablePullFaultMatrix& c) { return c.model().captures() != nullptr && c.model().captures()->slotCount() > 0; },
          [] (CablePullFaultMatrix& c) {
              auto* captures = c.model().captures();
              std::array<uint8_t, 128> record {};
              const char* title = "CUTCAPTURE";
              std::copy (title, title + 10, record.begin());
              std::vector<float> g1 (1024, 0.001f), g2 (1024, 0.002f);
              c.pullAt ({ SimRequest::captureSetInfo, SimRequest::captureLoad });
              return captures->upload (0, 0, record.data(), g1.data(), g2.data(), {});
          }, tells (Kind::captureUpload, Holds::untouched), {} } },
        { Kind::captureDelete, { [] (CablePullFaultMatrix& c) { return c.model().captures() != nullptr && c.model().captures()->slotCount() > 0; },
          [] (CablePullFaultMatrix& c) {
              c.pullAt ({ SimRequest::captureDelete });
              return c.model().captures()->deleteCapture (0);
          }, [] (CablePullFaultMatrix& c) {
              // A slot that is empty already holds what a deletion leaves.
              return newsOf (Kind::captureDelete, c.sim->getState().captures[0].name().empty() ? Holds::done : Holds::untouched);
          }, {} } },
        { Kind::presetSwap, { always, [] (CablePullFaultMatrix& c) {
              const int a = c.userSlotUnlike (-1), b = c.userSlotUnlike (a);
              c.pullAt ({ SimRequest::swap });
              if (a < 0 || b < 0)
                  return false;
              c.model().sideList().swap (a, b);
              return c.operations().busy();
          }, tells (Kind::presetSwap, Holds::untouched), {} } },
        { Kind::sceneCopy, { [] (CablePullFaultMatrix& c) {
              return c.mirror() != nullptr && c.mirror()->traits.sceneCount >= 2 && c.mirror()->traits.sceneStateByte >= 0;
          }, [] (CablePullFaultMatrix& c) {
              const auto group = c.mirror()->getEditBuffer();
              const int size = c.mirror()->traits.scene.size, current = c.mirror()->getCurrentSceneIndex();
              int target = -1;
              for (int s = 0; s < c.mirror()->traits.sceneCount && target < 0; ++s)
                  if (s != current && ! std::equal (group.begin() + size * s, group.begin() + size * (s + 1), group.begin() + size * current))
                      target = s;
              c.pullAt ({ SimRequest::currentPresetWrite });
              return target >= 0 && c.model().editing()->copyCurrentSceneTo (target);
          }, tells (Kind::sceneCopy, Holds::untouched), {} } },
        // The device reports nothing of its picture.
        { Kind::bootPicture, { [] (CablePullFaultMatrix& c) { return c.model().bootPicture() != nullptr && c.sim->traits().bootPictureBytes > 0; },
          [] (CablePullFaultMatrix& c) {
              std::vector<uint8_t> picture ((size_t) c.sim->traits().bootPictureBytes, 0x5a);
              c.pullAt ({ SimRequest::bootPicture }, 5);
              return c.model().bootPicture()->upload (std::move (picture)) == device::BootPictureDevice::Start::started;
          }, tells (Kind::bootPicture, Holds::unknown), {} } },
        // Framing A writes the settings block; Borel sends its USB settings as controllers.
        { Kind::settingsWrite, { [] (CablePullFaultMatrix& c) { return c.model().settings() != nullptr; }, [] (CablePullFaultMatrix& c) {
              auto* settings = c.model().settings();
              if (c.borel())
              {
                  c.pullAt ({ SimRequest::controlChange });
                  settings->storeUsb (1 - juce::jlimit (0, 1, settings->usb (device::SettingsDevice::Usb::routing)), 7, 9);
                  return c.operations().busy();
              }
              const int byte = 5;
              if (! settings->editBlock ({ { byte, (uint8_t) (settings->blockByte (byte) == 0 ? 1 : 0), 0xFF } }))
                  return false;
              c.pullAt ({ SimRequest::systemSettingsWrite });
              settings->writeBlock();
              return pumpUntil ([&c] { return c.operations().busy(); }, 3000);
          }, tells (Kind::settingsWrite, Holds::shown), {} } },
        { Kind::midiMapApply, { [] (CablePullFaultMatrix& c) { return c.model().settings() != nullptr && ! c.model().settings()->midiMap().empty(); },
          [] (CablePullFaultMatrix& c) {
              auto table = c.model().settings()->midiMap();
              std::swap (table[0], table[1]);
              c.pullAt ({ SimRequest::ccTableWrite });
              return c.model().settings()->applyMidiMap (table) && c.operations().busy();
          }, tells (Kind::midiMapApply, Holds::shown), {} } },
        // The device restores on its own; the cable goes while it does.
        { Kind::factoryRestore, { framingA, [] (CablePullFaultMatrix& c) {
              ProtocolHost::get().showRestorePanel();
              if (c.operations().running() != Kind::factoryRestore)
                  return false;
              c.sim->unplug();
              return true;
          }, tells (Kind::factoryRestore, Holds::shown), {} } },
    };
    return table;
}

TEST_P (CablePullFaultMatrix, TheCutIsToldOnceTheDeviceIsBack)
{
    const auto found = recipes().find (GetParam().kind);
    ASSERT_NE (found, recipes().end()) << "no cable-pull recipe for " << device::Operations::nameOf (GetParam().kind);
    const auto& recipe = found->second;
    if (! recipe.has (*this))
        GTEST_SKIP() << GetParam().model << " has no such operation";

    ASSERT_TRUE (recipe.run (*this)) << "the operation did not start\n" << sim->dumpLog();
    ASSERT_TRUE (cutAndReplug()) << sim->dumpLog();

    // One message, in the user's language, that stays until closed.
    const auto expected = shell::cutNewsText (recipe.told (*this));
    ASSERT_TRUE (pumpUntil ([&] { return news() != nullptr && news()->isVisible(); }, 15000)) << "nothing told\n" << sim->dumpLog();
    EXPECT_EQ (news()->getTextLabel().getText(), expected) << sim->dumpLog();
    EXPECT_FALSE (operations().cutPending()) << "told once";
    ASSERT_TRUE (settled());
    if (recipe.after)
        recipe.after (*this);
    if (! borel())
        for (int s = 0; s < library().presetCount(); ++s)
            ASSERT_EQ (programStored (s), sim->getState().presets[(size_t) s]) << "the program's copy of slot " << s;
}

/** Every model of the catalogue with every kind of operation. */
std::vector<Cell> cells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
    {
        const auto* traits = lumen::sim::findSimModel (entry.portText);
        const std::string name = traits != nullptr ? traits->modelName : entry.portText;
        for (auto kind : device::Operations::kinds)
            all.push_back ({ name, entry.deviceId, kind, false });
    }
    return all;
}

std::string cellName (const ::testing::TestParamInfo<Cell>& info)
{
    auto name = info.param.model + "_" + device::Operations::nameOf (info.param.kind) + (info.param.storesOwnForm ? "_ownForm" : "");
    for (auto& ch : name)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P (CutCells, CablePullFaultMatrix, ::testing::ValuesIn (cells()), cellName);

/** A device that stores what it is sent in a form of its own: a save it took is saved, and an
    import counts every preset it holds. */
struct OwnFormCablePullFaultMatrix : CablePullFaultMatrix {};

TEST_P (OwnFormCablePullFaultMatrix, WhatTheDeviceTookInItsOwnFormCounts)
{
    if (GetParam().kind == Kind::save)
    {
        if (! library().isUserSlot (library().currentSlot()))
        {
            ASSERT_TRUE (library().recall (3, PresetRecallOrigin::toolbarList));
            ASSERT_TRUE (settled());
        }
        editOnDevice();
        ASSERT_TRUE (settled());
        const int target = library().currentSlot();
        // The cable goes with the save's last message, after the device took it.
        const int last = mirror()->traits.presetPartByte ? mirror()->traits.sceneCount - 1 : 0;
        sim->setFault (SimRequest::presetWrite, SimFault::unplugAfterTaking (last));
        ASSERT_TRUE (library().save (target, false, {}, {}));
        ASSERT_TRUE (cutAndReplug()) << sim->dumpLog();
        ASSERT_TRUE (pumpUntil ([] { return news() != nullptr; }, 15000)) << sim->dumpLog();
        EXPECT_EQ (news()->getTextLabel().getText(), shell::cutNewsText (newsOf (Kind::save, Holds::done)));
        EXPECT_NE (programStored (target), std::vector<uint8_t>()) << "read from the device";
        return;
    }
    ASSERT_EQ (GetParam().kind, Kind::allPresetsImport);
    const auto& recipe = recipes().at (Kind::allPresetsImport);
    ASSERT_TRUE (recipe.run (*this));
    ASSERT_TRUE (cutAndReplug()) << sim->dumpLog();
    ASSERT_TRUE (pumpUntil ([] { return news() != nullptr; }, 15000)) << sim->dumpLog();
    // The count is of the presets the device holds, each with the device's own flag in every
    // scene: the flag's byte aside, what it stores is what the file carries.
    const auto flag = (size_t) lumen::sim::ownFlagByte (sim->traits());
    const auto scene = (size_t) sim->traits().sceneSize;
    const auto state = sim->getState();
    int held = 0;
    for (size_t s = 0; s < filePresets.size(); ++s)
    {
        auto stored = state.presets[s], sent = filePresets[s];
        for (size_t at = flag; at < stored.size() && at < sent.size(); at += scene)
            stored[at] = sent[at] = 0;
        held += stored == sent ? 1 : 0;
    }
    EXPECT_GT (held, 0) << sim->dumpLog();
    EXPECT_EQ (news()->getTextLabel().getText(), shell::cutNewsText (newsOf (Kind::allPresetsImport, Holds::count, held, total)));
}

std::vector<Cell> ownFormCells()
{
    std::vector<Cell> all;
    for (const auto& entry : lumen::catalogue::models())
        if (const auto* traits = lumen::sim::findSimModel (entry.portText); traits != nullptr && entry.deviceId != DEVICE_ID_BOREL)
            for (auto kind : { Kind::save, Kind::allPresetsImport })
                all.push_back ({ traits->modelName, entry.deviceId, kind, true });
    return all;
}

INSTANTIATE_TEST_SUITE_P (CutCells, OwnFormCablePullFaultMatrix, ::testing::ValuesIn (ownFormCells()), cellName);
} // namespace cablepull
