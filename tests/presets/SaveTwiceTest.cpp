// After every event that changes what a slot stores or what the device plays (each kind of the
// program's own operations, the device's own store, a preset chosen on the device, a reconnect,
// one after the device's user chose another preset while the cable was out),
// under each way the device can take a written preset (it keeps its edit buffer or reloads the
// slot, storing what it is sent as sent or in a form of its own), the toolbar's plain Save,
// twice, each after an edit.
//
// One judgement, from the simulated device's stores before and after each Save: where the device
// stands on the preset the window edits (its current user slot holds the preset its edit buffer
// plays, known by the preset's name), the Save writes the edit there and opens no Save As, and
// where the device then plays the slot as stored the window does not mark it edited; where it
// does not stand there, the Save As grid opens and nothing is written; either way every preset
// stored before is on some slot after.

#include "tests/shell/SimShellFixture.h"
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
#include "panels/presets/PresetPanels.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"
#include "tests/sim/SimulatedDevice.h"

#include <map>
#include <set>

namespace savetwice
{
using lumen::sim::SimBehaviour;
using lumen::sim::SimReload;
using lumen::test::CatalogueModel;
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;
using Bytes = std::vector<uint8_t>;

/** The events besides the program's operations: the device's own store and choice, a reconnect,
    and a reconnect after the device's user chose another preset while the cable was out. */
enum class Other { none, deviceStore, deviceChoice, reconnect, choiceWhileAway };

struct Event
{
    Kind kind = Kind::save;
    Other other = Other::none;
};

std::string nameOf (const Event& e)
{
    switch (e.other)
    {
        case Other::deviceStore:  return "deviceStore";
        case Other::deviceChoice: return "deviceChoice";
        case Other::reconnect:    return "reconnect";
        case Other::choiceWhileAway: return "choiceWhileAway";
        case Other::none:         break;
    }
    return device::Operations::nameOf (e.kind);
}

/** Every kind of the program's operations, then the device's own events. */
std::vector<Event> events()
{
    std::vector<Event> all;
    for (auto kind : device::Operations::kinds)
        all.push_back ({ kind, Other::none });
    for (auto other : { Other::deviceStore, Other::deviceChoice, Other::reconnect, Other::choiceWhileAway })
        all.push_back ({ Kind::save, other });
    return all;
}

/** How the device takes a written preset: it keeps its edit buffer or reloads the slot, and
    stores what it is sent as sent or in its own form. */
struct Taking
{
    SimReload afterWrite = SimReload::none;
    bool ownForm = false;
};

std::string nameOf (const Taking& t)
{
    return std::string (t.afterWrite == SimReload::none ? "keepsBuffer" : "reloads") + (t.ownForm ? "OwnForm" : "");
}

using Cell = std::tuple<CatalogueModel, Taking, Event>;

constexpr int home = 3, other = 5;

class SaveTwice : public SimShellFixture, public ::testing::WithParamInterface<Cell>
{
protected:
    const CatalogueModel& model() const { return std::get<0> (GetParam()); }
    int id() const { return model().deviceId; }
    const lumen::sim::SimModelTraits& simTraits() const { return *model().sim; }
    device::ModelDevice& facets() const { return *device::forId (id()); }
    device::PresetLibrary& library() const { return facets().presets(); }
    device::IRDevice* irs() const { return facets().irs(); }
    bool borel() const { return simTraits().framing == lumen::sim::SimFraming::b; }

    void SetUp() override
    {
        SimShellFixture::SetUp();
        presetpanels::registerPresetPanels();
        auto made = simulatedDevice (model().name);
        ASSERT_NE (made, nullptr);
        SimBehaviour behaviour;
        behaviour.afterWrite = std::get<1> (GetParam()).afterWrite;
        behaviour.storesOwnFlag = std::get<1> (GetParam()).ownForm;
        made->setBehaviour (behaviour);
        plugIn (std::move (made), id());
        auto& side = facets().sideList();
        ASSERT_TRUE (side.select (home) || side.currentSlot() == home);
        settle();
    }

    /** The preset a stored group or the edit buffer holds, known by its name field. */
    Bytes nameOf (const Bytes& group) const
    {
        const auto at = (size_t) simTraits().nameOffset, n = (size_t) simTraits().nameLength;
        return group.size() >= at + n ? Bytes (group.begin() + (std::ptrdiff_t) at, group.begin() + (std::ptrdiff_t) (at + n)) : Bytes();
    }

    /** A group as the device plays and stores its values: its own flag and flag nibbles aside. */
    Bytes values (Bytes group) const
    {
        const int flag = lumen::sim::ownFlagByte (simTraits());
        for (int s = 0; s < simTraits().scenesPerPreset; ++s)
            if ((size_t) (s * simTraits().sceneSize + flag) < group.size())
                group[(size_t) (s * simTraits().sceneSize + flag)] &= (uint8_t) ~0x40;
        if (! borel())
            for (auto& b : group)
                if (b & 0x80)
                    b &= 0x0F;
        return group;
    }

    /** Starts the event; false where the model has no such event. The cell waits for its end. */
    bool has (const Event& e) const
    {
        switch (e.kind)
        {
            case Kind::irUpload: case Kind::irDelete:   return irs() != nullptr;
            case Kind::irApply:       return irs() != nullptr && irs()->librarySlotCount() > 0;
            case Kind::irPaste:       return irs() != nullptr && ! borel();
            case Kind::captureUpload:
            case Kind::captureDelete: return facets().captures() != nullptr && facets().captures()->slotCount() > 0;
            case Kind::sceneCopy:
            {
                auto* m = device::framingAMirror (id());
                return m != nullptr && m->traits.sceneCount >= 2 && m->traits.sceneStateByte >= 0;
            }
            case Kind::bootPicture:   return facets().bootPicture() != nullptr && simTraits().bootPictureBytes > 0;
            case Kind::settingsWrite: return facets().settings() != nullptr;
            case Kind::midiMapApply:  return facets().settings() != nullptr && ! facets().settings()->midiMap().empty();
            case Kind::factoryRestore: return ! borel();
            default: return true;
        }
    }

    bool run (const Event& e)
    {
        auto& d = *sim;
        switch (e.other)
        {
            case Other::deviceStore:
                if (auto* b = dynamic_cast<lumen::sim::SimulatedBorel*> (&d))
                    b->storePresetHere (other);
                else
                    d.storePreset (other);
                return true;
            case Other::deviceChoice:
                if (auto* b = dynamic_cast<lumen::sim::SimulatedBorel*> (&d))
                    b->choosePresetByControl (other);
                else
                    d.choosePreset (other);
                return pumpUntil ([this] { return facets().sideList().currentSlot() == other; }, 30000);
            case Other::reconnect:
            case Other::choiceWhileAway:
                d.unplug();
                if (! pumpUntil ([this] { return ! window->isConnected(); }, 30000))
                    return false;
                if (e.other == Other::choiceWhileAway)
                {
                    d.choosePreset (other);   // its message goes nowhere: the program learns it as it connects
                    if (d.getState().currentPreset() != other)
                        return false;
                }
                d.replug();
                return pumpUntil ([this] { return window->isConnected(); }, 30000);
            case Other::none:
                break;
        }

        bool finished = false;
        const auto doneFlag = [&finished] (auto) { finished = true; };
        switch (e.kind)
        {
            case Kind::save:
                return library().save (home, false, {}, doneFlag) && pumpUntil ([&] { return finished; }, 30000);
            case Kind::saveAs:
                return library().save (other, true, "SAVED AS", doneFlag) && pumpUntil ([&] { return finished; }, 30000);
            case Kind::presetImport:
            {
                // A slot whose file needs no IR read first.
                int from = 9;
                while (from < library().presetCount() && library().presetFileBytes (from).getSize() == 0)
                    ++from;
                const auto bytes = library().presetFileBytes (from);
                const auto file = files.dir.getChildFile ("one" + library().filePattern().fromFirstOccurrenceOf ("*", false, false));
                return bytes.getSize() > 0 && file.replaceWithData (bytes.getData(), bytes.getSize()) && library().importPresetFile (other, file);
            }
            case Kind::allPresetsImport:
            {
                juce::Array<int> slots;
                for (int s = 0; s < library().allPresetsFileSlots(); ++s)
                    slots.add (s);
                bool ready = false, gathered = true;
                if (library().prepareExport (slots, [&] (bool okay) { ready = true; gathered = okay; }))
                    if (! pumpUntil ([&] { return ready; }, 60000) || ! gathered)
                        return false;
                settle();
                const auto bytes = library().allPresetsFileBytes();
                const auto file = files.dir.getChildFile (library().allPresetsFileName());
                return bytes.getSize() > 0 && file.replaceWithData (bytes.getData(), bytes.getSize()) && library().importAllPresets (file);
            }
            case Kind::irUpload:
            {
                if (irs() == nullptr)
                    return false;
                const auto file = lumen::test::writeToneWav (files.dir.getChildFile ("cab.wav"));
                return irs()->importToPreset (file, "NEWIR", [] (bool, int) {}) == device::IRDevice::Start::started;
            }
            case Kind::irApply:
                if (irs() == nullptr || irs()->librarySlotCount() == 0)
                    return false;
                for (int s = 0; s < irs()->librarySlotCount(); ++s)
                    if (irs()->libraryRecords()[(size_t) s].crc != 0)
                        return irs()->apply (s);
                return false;
            case Kind::irDelete:
                return irs() != nullptr && irs()->deletePresetIR (irs()->currentPreset());
            case Kind::irPaste:
                if (irs() == nullptr)
                    return false;
                for (int s = 0; s < irs()->presetSlotCount (false); ++s)
                    if (s != home && irs()->presetIRRecord (s).crc != 0 && ! (irs()->presetIRRecord (s) == irs()->presetIRRecord (home)))
                        return irs()->paste (s, home);
                return false;
            case Kind::captureUpload:
            {
                auto* captures = facets().captures();
                if (captures == nullptr || captures->slotCount() == 0)
                    return false;
                std::array<uint8_t, 128> record {};
                const char* title = "TWICE";
                std::copy (title, title + 5, record.begin());
                std::vector<float> g1 (1024, 0.001f), g2 (1024, 0.002f);
                return captures->upload (0, 0, record.data(), g1.data(), g2.data(), doneFlag) && pumpUntil ([&] { return finished; }, 60000);
            }
            case Kind::captureDelete:
                return facets().captures() != nullptr && facets().captures()->slotCount() > 0 && facets().captures()->deleteCapture (0);
            case Kind::presetSwap:
                facets().sideList().swap (home, other);
                return true;
            case Kind::sceneCopy:
            {
                auto* m = device::framingAMirror (id());
                if (m == nullptr || m->traits.sceneCount < 2 || m->traits.sceneStateByte < 0)
                    return false;
                return facets().editing()->copyCurrentSceneTo ((m->getCurrentSceneIndex() + 1) % m->traits.sceneCount);
            }
            case Kind::bootPicture:
                if (facets().bootPicture() == nullptr || simTraits().bootPictureBytes <= 0)
                    return false;
                return facets().bootPicture()->upload (Bytes ((size_t) simTraits().bootPictureBytes, 0x5a)) == device::BootPictureDevice::Start::started;
            case Kind::settingsWrite:
            {
                auto* settings = facets().settings();
                if (settings == nullptr)
                    return false;
                if (borel())
                {
                    settings->storeUsb ((uint8_t) (1 - juce::jlimit (0, 1, settings->usb (device::SettingsDevice::Usb::routing))), 7, 9);
                    return true;
                }
                constexpr int byte = 5;
                if (! settings->editBlock ({ { byte, (uint8_t) (settings->blockByte (byte) == 0 ? 1 : 0), 0xFF } }))
                    return false;
                settings->writeBlock();
                return true;
            }
            case Kind::midiMapApply:
            {
                auto* settings = facets().settings();
                if (settings == nullptr || settings->midiMap().empty())
                    return false;
                auto table = settings->midiMap();
                std::swap (table[0], table[1]);
                return settings->applyMidiMap (table);
            }
            case Kind::factoryRestore:
                if (borel())
                    return false;
                d.startFactoryRestore();
                if (! pumpUntil ([this] { return device::operationsFor (id()).running() == Kind::factoryRestore; }, 15000))
                    return false;
                d.finishFactoryRestore();
                // The restore's message asks for the device to be restarted, and takes every
                // click until it disconnects: the user restarts it.
                if (! backend->waitUntilInputIdle (5000) || ! lumen::test::drainDeferred (1))
                    return false;
                d.unplug();
                if (! pumpUntil ([this] { return ! window->isConnected(); }, 30000))
                    return false;
                d.replug();
                return pumpUntil ([this] { return window->isConnected(); }, 30000);
        }
        return false;
    }

    /** Every copy the program keeps of what the device stores is the device's: each stored
        preset (the side list and the save-as grid show its name), each IR record and each
        cached IR's samples, preset and library, the capture names, the settings block and the
        controller table. */
    void expectCopiesAreTheDevices() const
    {
        const auto now = sim->getState();
        for (size_t s = 0; s < now.presets.size(); ++s)
            EXPECT_EQ (programStored ((int) s), now.presets[s]) << "the program's copy of slot " << s;
        if (auto* ir = irs(); ir != nullptr && ! borel())
        {
            const auto holds = [] (const LocalIRRecord& cache, const lumen::sim::SimIr& device) {
                return cache.irValid == 0 || std::equal (device.samples.begin(), device.samples.end(), cache.irData.begin());
            };
            for (size_t s = 0; s < now.presetIrs.size(); ++s)
            {
                const auto record = ir->presetIRRecord ((int) s).toBytes();
                EXPECT_EQ (Bytes (record.begin(), record.end()), now.presetIrs[s].record) << "the program's IR record of preset " << s;
                EXPECT_TRUE (holds (ir->presetIRCache ((int) s), now.presetIrs[s])) << "the program's cached IR of preset " << s << " holds other samples";
            }
            const auto records = ir->libraryRecords();
            for (size_t s = 0; s < now.libraryIrs.size() && s < records.size(); ++s)
            {
                const auto record = records[s].toBytes();
                EXPECT_EQ (Bytes (record.begin(), record.end()), now.libraryIrs[s].record) << "the program's IR record of library slot " << s;
                EXPECT_TRUE (holds (ir->libraryCache ((int) s), now.libraryIrs[s])) << "the program's cached IR of library slot " << s << " holds other samples";
            }
        }
        if (auto* captures = facets().captures())
        {
            const auto names = captures->names();
            for (int s = 0; s < names.size() && s < (int) now.captures.size(); ++s)
                EXPECT_EQ (names[s].trim().toStdString(), now.captures[(size_t) s].name()) << "the program's name of capture " << s;
        }
        if (auto* m = device::framingAMirror (id()))
        {
            EXPECT_EQ (m->getSystemSettings(), now.systemSettings) << "the program's settings block";
            EXPECT_EQ (m->getCCTable(), now.ccTable) << "the program's controller table";
        }
    }

    /** The toolbar's Save; true where it opened the Save As grid (which is closed again). */
    bool pressSave()
    {
        window->buttonClicked (window->getToolbar().save);
        auto* dropDown = dynamic_cast<presetpanels::PresetSaveDropDown*> (window->getToolbarPanel (shell::ToolbarPanel::saveSelect));
        if (dropDown == nullptr)
        {
            ADD_FAILURE() << "no save drop-down";
            return false;
        }
        dropDown->saveInPlace();
        settle();
        lumen::test::drainDeferred (1);
        const bool saveAs = window->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr;
        if (saveAs)
        {
            window->closePanel();
            settle();
        }
        return saveAs;
    }
};

TEST_P (SaveTwice, ASaveWritesInPlaceWhereTheDeviceStandsOnTheEditedPresetAndOpensSaveAsOnlyElsewhere)
{
    const auto& event = std::get<2> (GetParam());
    if (event.other == Other::none && ! has (event))
        GTEST_SKIP() << model().name << " has no " << savetwice::nameOf (event);
    editAmpParameter();
    ASSERT_TRUE (run (event)) << sim->dumpLog (30);
    settle();
    {
        SCOPED_TRACE ("after the event");
        expectCopiesAreTheDevices();
    }

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("Save " + std::to_string (round + 1));
        editAmpParameter();
        const auto before = sim->getState();
        const int current = before.currentPreset();
        const bool standing = library().isUserSlot (current) && nameOf (before.presets[(size_t) current]) == nameOf (before.editBuffer);

        const bool openedSaveAs = pressSave();
        const auto after = sim->getState();
        if (standing)
        {
            EXPECT_FALSE (openedSaveAs) << "the device stands on the preset the window edits, in slot " << current;
            EXPECT_EQ (values (after.presets[(size_t) current]), values (before.editBuffer)) << "the edit is stored where it stands" << sim->dumpLog (30);
            if (auto* editing = facets().editing(); editing != nullptr && values (after.presets[(size_t) current]) == values (after.editBuffer))
                EXPECT_FALSE (editing->presetEdited()) << "the window marks the preset edited, though the device plays it as stored";
        }
        else
        {
            EXPECT_TRUE (openedSaveAs) << "the device stands on slot " << current << ", which holds another preset than the window edits";
            EXPECT_EQ (after.presets, before.presets) << "nothing is written";
        }
        std::multiset<Bytes> names;
        for (const auto& p : after.presets)
            names.insert (nameOf (p));
        for (size_t s = 0; s < before.presets.size(); ++s)
            EXPECT_TRUE (names.count (nameOf (before.presets[s])) > 0) << "the preset of slot " << s << " is on no slot";
        expectCopiesAreTheDevices();
    }
}

std::vector<Taking> takings()
{
    std::vector<Taking> all;
    for (auto reload : { SimReload::none, SimReload::firstScene })
        for (bool own : { false, true })
            all.push_back ({ reload, own });
    return all;
}

INSTANTIATE_TEST_SUITE_P (Cells, SaveTwice,
                          ::testing::Combine (::testing::ValuesIn (lumen::test::catalogueModels()), ::testing::ValuesIn (takings()),
                                              ::testing::ValuesIn (events())),
                          [] (const ::testing::TestParamInfo<Cell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + nameOf (std::get<1> (info.param)) + "_"
                                     + nameOf (std::get<2> (info.param));
                          });
} // namespace savetwice
