#include "support/BorelProbe.h"
#include "device/Operations.h"
#include "tests/presets/PresetPanelsTestSupport.h"
#include "panels/presets/PresetPanels.h"
#include "device/PresetLibraryBorel.h"
#include "device/ModelDevice.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "link/ConfigLoader.h"
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimulatedDevice.h"
#include "support/LinkSettle.h"

#include <set>

using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpFor;
using lumen::test::pumpUntil;
using namespace presetpanels;

namespace
{
/** Borel's messages from the program since the log was cleared, in short: "0E 06" (a preset
    write into slot 6), "29 01 06" (save from slot 1 into 6), "59 05" (IR read of slot 5),
    "CC 60 09" (control change 60, value 9); other framing-B commands by their byte alone. */
std::vector<std::string> sentMessages (lumen::sim::SimulatedDevice& device)
{
    std::vector<std::string> out;
    auto hex = [] (int b) { return juce::String::toHexString (b).paddedLeft ('0', 2).toUpperCase().toStdString(); };
    for (auto& e : device.getLog())
    {
        const auto& m = e.bytes;
        if (e.fromDevice || m.empty())
            continue;
        if ((m[0] & 0xF0) == 0xB0 && m.size() == 3)
            out.push_back ("CC " + std::to_string (m[1]) + " " + std::to_string (m[2]));
        else if (m[0] == 0xF0 && m.size() > 9 && m[6] == 0x70)
        {
            const int cmd = m[7];
            if (cmd == 0x0E)
                out.push_back ("0E " + hex (m[8]));
            else if (cmd == 0x29)
                out.push_back ("29 " + hex (m[8]) + " " + hex (m[9]));
            else if (cmd == 0x59)
                out.push_back ("59 " + hex (m[11]));
            else
                out.push_back (hex (cmd));
        }
    }
    return out;
}

/** The whole program connected to a simulated Borel, with its preset overlays. */
class BorelPresetPanels : public presettest::PresetShell
{
protected:
    void SetUp() override
    {
        PresetShell::SetUp();
        plugInQuiet (std::make_unique<lumen::sim::SimulatedBorel>(), DEVICE_ID_BOREL);
    }

    /** The simulated Borel, for what only it does. */
    lumen::sim::SimulatedBorel& borel() const { return static_cast<lumen::sim::SimulatedBorel&> (*sim); }
    static KivMidiTransmissionBorel& proto() { return *KivMidiTransmissionBorel::GetInstancePtr(); }
    static UserDataBorel& mirror() { return proto().mirror; }
    static device::PresetLibrary& library() { return *device::PresetLibrary::forDevice (DEVICE_ID_BOREL); }
    std::vector<uint8_t> onDevice (int slot) { return sim->getState().presets[(size_t) slot]; }
    std::vector<uint8_t> irOnDevice (int slot) { return lumen::sim::borel::irBytes (sim->getState().presetIrs[(size_t) slot].samples); }


    /** Exports `slots` through the export panel and waits for the files. */
    juce::Array<juce::File> exportSlots (std::initializer_list<int> slots, const juce::File& folder, bool all = false)
    {
        auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
        if (panel == nullptr)
            return {};
        if (all)
            panel->getSelectAll().triggerClick();
        for (int slot : slots)
            editing::clickAt (*panel, rowBounds (panel->getLayout(), slot).getCentre());
        lumen::test::drainMessageThread();
        auto files = std::make_shared<std::optional<juce::Array<juce::File>>>();
        if (! panel->startExport (folder, [files] (juce::Array<juce::File> f) { *files = f; }))
            return {};
        pumpUntil ([files] { return files->has_value(); }, 30000);
        window->closePanel();
        return files->value_or (juce::Array<juce::File>());
    }

    /** Runs the import panel for `file` into `slot` and waits until the device is idle again. */
    void importInto (const juce::File& file, int slot)
    {
        auto* panel = new PresetImportPanel (DEVICE_ID_BOREL, file);   // owns itself, as the window leaves it
        window->getMagnifier()->addAndMakeVisible (panel);
        juce::Component::SafePointer<juce::Component> alive (panel);
        editing::clickAt (*panel, rowBounds (panel->getLayout(), slot).getCentre());
        ASSERT_EQ (panel->getTarget(), slot);
        panel->getImportButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }, 2000));
        ASSERT_TRUE (settledAfterLoad()) << sim->dumpLog();
    }

    static std::vector<uint8_t> payloadOf (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        const int n = juce::ConfigLoader::loadConfigFromFile (borelfile::containerKey, nullptr, 0, path);
        std::vector<uint8_t> payload ((size_t) juce::jmax (0, n));
        if (n > 0)
            juce::ConfigLoader::loadConfigFromFile (borelfile::containerKey, payload.data(), n, path);
        return payload;
    }
};

//==============================================================================
TEST_F (BorelPresetPanels, SaveAsWritesTheNamedPresetThenHasTheDeviceSaveFromTheCurrentSlot)
{
    // Characters without a device code go, a character above U+00FF stands for its low byte
    // (U+0141 for "A"), and the name is cut to eighteen.
    struct Case { const char* label; int target; std::vector<std::string> sent; const char* typed; const char* stored; };
    const Case cases[] = {
        // From slot 1, which carries an IR of its own, into slot 6: the device's save carries it.
        // Then the program reads back the current slot, the target, the IRs of the target and
        // of the slot the device's save copied from, and the edit buffer.
        { "another slot", 6, { "0E 06", "29 01 06", "19", "07", "59 06", "59 01", "13" }, "Riff #1_ok: Lead Extra Long", "Riff 1ok: Lead Ext" },
        // Into the current slot: the write alone, then the read-back.
        { "the current slot", 6, { "0E 06", "19", "07", "13" }, "\xc5\x81uz \xc3\xa9", "Auz " },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        sim->clearLog();
        auto* dialog = openSaveDialog (c.target);
        ASSERT_NE (dialog, nullptr);
        // The field opens with the stored name of the slot about to be overwritten.
        EXPECT_EQ (dialog->getNameField().getText(), library().presetName (c.target));
        dialog->getNameField().setText (juce::String (juce::CharPointer_UTF8 (c.typed)), juce::sendNotificationSync);
        EXPECT_EQ (dialog->getNameField().getText(), c.stored);
        dialog->getOkButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 10000)) << sim->dumpLog();
        ASSERT_TRUE (settled());

        EXPECT_EQ (sentMessages (*sim), c.sent) << sim->dumpLog();
        EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
        EXPECT_EQ (mirror().getCurrentPresetSlot(), c.target);
        EXPECT_EQ (sim->getState().currentPreset(), c.target);
        EXPECT_EQ (programStored (c.target), onDevice (c.target));
        EXPECT_EQ (library().presetName (c.target), c.stored);
        EXPECT_EQ (mirror().getCurrentPresetName(), c.stored);
        EXPECT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) == nullptr; }, 500));
    }
}

// An edit that leaves nothing Borel can store brings the last accepted name back; a target whose
// own name is empty keeps the field empty, and OK saves the preset with no name (count 0).
TEST_F (BorelPresetPanels, AnEmptiedNameBringsTheLastOneBackAndAnEmptyTargetIsSavedNameless)
{
    const int target = 6;
    auto* dialog = openSaveDialog (target);
    ASSERT_NE (dialog, nullptr);
    const auto opening = dialog->getNameField().getText();
    ASSERT_TRUE (opening.isNotEmpty());
    for (const char* typed : { "", "#/_" })
    {
        dialog->getNameField().setText (typed, juce::sendNotificationSync);
        EXPECT_EQ (dialog->getNameField().getText(), opening) << typed;
    }
    dialog->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 5000));

    const auto blank = framingB::encodePresetName ("");
    auto preset = *mirror().getStoredPreset (target);
    std::copy (blank.begin(), blank.end(), preset.begin() + framingB::preset::nameLength);
    mirror().setStoredPreset (target, preset);
    dialog = openSaveDialog (target);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getNameField().getText().isEmpty());
    dialog->getNameField().setText ("#/_", juce::sendNotificationSync);
    EXPECT_TRUE (dialog->getNameField().getText().isEmpty());
    ASSERT_TRUE (dialog->getOkButton().isEnabled());
    dialog->getOkButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 10000)) << sim->dumpLog();
    ASSERT_TRUE (settled());
    EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
    EXPECT_EQ (onDevice (target)[(size_t) framingB::preset::nameLength], 0) << "no characters";
    EXPECT_EQ (programStored (target), onDevice (target));
    EXPECT_TRUE (library().presetName (target).isEmpty());
}

TEST_F (BorelPresetPanels, SaveInPlaceWritesTheEditBufferIntoTheCurrentSlotOnly)
{
    const int current = mirror().getCurrentPresetSlot();
    // An edit the stored preset does not have yet, in a block that is in use.
    mirror().setEditBufferByte (20, (uint8_t) (mirror().getEditBufferByte (20) ^ 0x01));
    const auto edited = mirror().storedFormOfEditBuffer();
    auto* dropDown = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
    ASSERT_NE (dropDown, nullptr);
    editing::clickAt (*dropDown, dropDown->getSaveLabel().getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([] { return hintText().isNotEmpty(); }, 10000));
    ASSERT_TRUE (settled());

    EXPECT_EQ (sentMessages (*sim), (std::vector<std::string> { "0E 0" + std::to_string (current), "19", "07", "13" }));
    EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
    EXPECT_EQ (programStored (current), std::vector<uint8_t> (edited.begin(), edited.end()));
    EXPECT_EQ (onDevice (current), programStored (current));
}

// The amp turned on the device brings a cabinet and a microphone into a preset whose cabinet
// and microphone were empty: the amp notice switches both on, and a Save in place stores them
// as the device plays them.
TEST_F (BorelPresetPanels, ACabinetAndMicrophoneBroughtByTheAmpNoticeAreSaved)
{
    const int current = mirror().getCurrentPresetSlot();
    borel().turnKnob (9, 0);
    borel().turnKnob (10, 0);
    ASSERT_TRUE (settled());
    ASSERT_EQ (mirror().getBlockState (9), 0);
    ASSERT_EQ (mirror().getBlockState (10), 0);

    const auto amp = (uint8_t) juce::jmax (1, (int) sim->getState().editBuffer[3]);
    borel().changeAmp (amp, 5, 2, { 10, 20, 30, 40, 50, 60, 70 }, 1);
    ASSERT_TRUE (settled());
    const auto plays = sim->getState().editBuffer;
    ASSERT_EQ (mirror().getEditBufferByte (9), 5);

    auto* dropDown = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
    ASSERT_NE (dropDown, nullptr);
    editing::clickAt (*dropDown, dropDown->getSaveLabel().getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([] { return hintText().isNotEmpty(); }, 10000));
    ASSERT_TRUE (settled());

    EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
    const auto saved = onDevice (current);
    ASSERT_EQ (saved.size(), plays.size());
    EXPECT_EQ (saved[9], 5);
    EXPECT_EQ (saved[10], 2);
    EXPECT_EQ (saved[67], 1);
    EXPECT_TRUE (std::equal (saved.begin() + 25, saved.begin() + 32, plays.begin() + 25));
    EXPECT_EQ (programStored (current), saved);
}

// Borel's device chooses a preset with control change 60, not a program change; the three roads
// still post one recall.
TEST_F (BorelPresetPanels, EveryRoadOfARecallPostsTheSameNoticesAndTheClickedListStaysPut)
{
    presettest::expectOneRecall (*window, DEVICE_ID_BOREL, [] { return mirror().getCurrentPresetSlot(); },
                                 [this] (int slot) { borel().choosePresetByControl (slot); }, [] { return settled(); });
}

TEST_F (BorelPresetPanels, TheSaveButtonOfAFactoryPresetOpensTheSaveAsGrid)
{
    ASSERT_TRUE (library().recall (40, PresetRecallOrigin::toolbarList));   // factory "2A"
    window->buttonClicked (toolbar().save);
    ASSERT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr; }, 2000));
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveSelect), nullptr);
    EXPECT_EQ (dynamic_cast<PresetSaveAsPanel*> (window->getToolbarPanel (shell::ToolbarPanel::saveAs))->getNumRows(), 36);

    // A user preset gets the drop-down.
    window->closePanel();
    ASSERT_TRUE (library().recall (3, PresetRecallOrigin::toolbarList));
    window->buttonClicked (toolbar().save);
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_NE (window->getToolbarPanel (shell::ToolbarPanel::saveSelect), nullptr);
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveAs), nullptr);
}

TEST_F (BorelPresetPanels, AnUnconfirmedSaveShowsAnErrorAndKeepsTheMirrorAsTheDeviceHasIt)
{
    // Borel's acknowledgement carries no status, so a device cannot refuse a write; what fails
    // is an answer that never comes and a port that goes. Unanswered, the write (sent once)
    // may still be answered: the user is told last that the device may hold it.
    struct Case { const char* label; SimFault fault; bool unplugs; const char* hint; };
    const Case cases[] = {
        { "unanswered", SimFault::silence(), false, "Operation Uncertain" },
        // A lost connection blames nothing: what the save left is told once the device is back.
        { "device unplugged under the write", SimFault::unplugAfter (0), true, nullptr },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int target = 7;
        const auto before = programStored (target);
        const int current = mirror().getCurrentPresetSlot();
        sim->clearLog();
        sim->setFault (SimRequest::presetWrite, c.fault);
        const int writesBefore = sim->requestCount (SimRequest::presetWrite);

        auto* dialog = openSaveDialog (target);
        ASSERT_NE (dialog, nullptr);
        dialog->getNameField().setText ("Never Stored", juce::sendNotificationSync);
        dialog->getOkButton().triggerClick();
        if (c.hint != nullptr)
            ASSERT_TRUE (pumpUntil ([&] { return hintText() == juce::translate (c.hint); },
                                    KivMidiTransmissionBorel::saveLimitMs + 2000)) << sim->dumpLog();
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return ! window->isConnected() && ! device::operationsFor (DEVICE_ID_BOREL).busy(); },
                                    KivMidiTransmissionBorel::saveLimitMs + 2000)) << sim->dumpLog();
            ASSERT_TRUE (lumen::test::drainMessageThread());
            EXPECT_NE (hintText(), juce::translate ("Preset Save Failed"));
        }
        EXPECT_EQ (sim->requestCount (SimRequest::presetWrite), writesBefore + 1) << "sent once";

        EXPECT_EQ (programStored (target), before);
        EXPECT_EQ (mirror().getCurrentPresetSlot(), current);
        EXPECT_NE (library().presetName (target), "Never Stored");
        // No save message follows a write that was not confirmed.
        for (auto& m : sentMessages (*sim))
            EXPECT_EQ (m.rfind ("29", 0), std::string::npos) << m;
        sim->clearFaults();
        if (c.unplugs)
            return;
        EXPECT_NE (window->getToolbarPanel (shell::ToolbarPanel::saveAs), nullptr);   // the grid stays for another try
        window->closePanel();
        CommonCode::GetInstancePtr()->closePopupPanel();
        ASSERT_TRUE (settled());
    }
}

TEST_F (BorelPresetPanels, AClickInTheListSelectsThePresetByControlChange60)
{
    auto* list = openToolbarPanel<PresetListPanel> (shell::ToolbarPanel::presetList);
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumRows(), 72);
    EXPECT_EQ (list->getRow (40)->getText(), "2A " + library().presetName (40));
    editing::clickAt (*list, rowBounds (list->getLayout(), 40).getCentre());
    ASSERT_TRUE (settled());
    EXPECT_EQ (sentMessages (*sim), (std::vector<std::string> { "CC 60 40" }));
    EXPECT_EQ (mirror().getCurrentPresetSlot(), 40);
    EXPECT_EQ (sim->getState().currentPreset(), 40);
    EXPECT_EQ (mirror().getBankFlag(), 2);
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::presetList), nullptr);
}

TEST_F (BorelPresetPanels, APresetRefusedAsBusyWhileASaveRunsIsNeverSent)
{
    // A row clicked in the very turn a save starts, and again while its write waits for the
    // device, is refused: no control change 60 for it goes out then, when the save ends, or
    // with the next selection.
    const int current = mirror().getCurrentPresetSlot();
    const int refused = current + 10, chosenAfter = current + 5;
    sim->setFault (SimRequest::presetWrite, SimFault::silence (2));
    auto* dropDown = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
    ASSERT_NE (dropDown, nullptr);
    editing::clickAt (*dropDown, dropDown->getSaveLabel().getBounds().getCentre());
    ASSERT_TRUE (library().isSaving());
    EXPECT_FALSE (library().recall (refused, PresetRecallOrigin::toolbarList));
    EXPECT_EQ (hintText(), juce::translate ("Transfer Busy"));

    ASSERT_TRUE (pumpUntil ([this] { return sim->requestCount (SimRequest::presetWrite) > 0; }, 10000));
    window->closePanel();
    auto* list = openToolbarPanel<PresetListPanel> (shell::ToolbarPanel::presetList);
    ASSERT_NE (list, nullptr);
    editing::clickAt (*list, rowBounds (list->getLayout(), refused).getCentre());
    EXPECT_TRUE (library().isSaving()) << "the click came while the save ran";

    ASSERT_TRUE (pumpUntil ([] { return ! library().isSaving(); }, KivMidiTransmissionBorel::saveLimitMs + 5000)) << sim->dumpLog();
    window->closePanel();
    ASSERT_TRUE (settled());
    EXPECT_EQ (mirror().getCurrentPresetSlot(), current);
    EXPECT_EQ (sim->getState().currentPreset(), current);

    ASSERT_TRUE (library().recall (chosenAfter, PresetRecallOrigin::toolbarList));
    ASSERT_TRUE (settled());
    std::vector<std::string> selections;
    for (auto& m : sentMessages (*sim))
        if (m.rfind ("CC 60 ", 0) == 0)
            selections.push_back (m);
    EXPECT_EQ (selections, std::vector<std::string> { "CC 60 " + std::to_string (chosenAfter) });
}

TEST_F (BorelPresetPanels, ExportedPresetsCarryTheirIRsAndImportBackIntoTheDevice)
{
    lumen::test::TempFolder out;
    // Slot 5 carries an IR of its own, slot 6 none.
    const auto files = exportSlots ({ 5, 6 }, out.dir);
    ASSERT_EQ (files.size(), 2) << sim->dumpLog();
    for (int i = 0; i < 2; ++i)
    {
        const int slot = 5 + i;
        SCOPED_TRACE (slot);
        EXPECT_EQ (files[i].getFileName(), library().presetFileName (slot));
        EXPECT_TRUE (files[i].getFileName().startsWith (library().indexName (slot) + " "));
        const auto& preset = onDevice (slot);
        framingB::Preset p {};
        std::copy (preset.begin(), preset.end(), p.begin());
        const auto ir = irOnDevice (slot);
        EXPECT_EQ (payloadOf (files[i]), borelfile::buildRecord (slot, p, slot == 5 ? ir.data() : nullptr));
    }
    // The IR was read from the device for the preset that has one, and only for it.
    EXPECT_EQ (sim->requestCount (SimRequest::irSamplesRead), 1);

    // Slot 5's file into slot 10: the device holds the preset and the IR the file carries.
    const auto original = onDevice (5);
    const auto originalIR = irOnDevice (5);
    importInto (files[0], 10);
    EXPECT_EQ (onDevice (10), original);
    EXPECT_EQ (irOnDevice (10), originalIR);
    EXPECT_EQ (programStored (10), original);
    EXPECT_EQ (hintText(), juce::translate ("Load Preset Successfully"));
}

TEST_F (BorelPresetPanels, ASingleImportLeavesProgramAndDeviceOnTheSameCurrentPreset)
{
    lumen::test::TempFolder out;
    const auto files = exportSlots ({ 9 }, out.dir);
    ASSERT_EQ (files.size(), 1) << sim->dumpLog();
    const auto imported = onDevice (9);

    struct Case { const char* label; bool intoCurrent; };
    for (const Case c : { Case { "into another slot", false }, Case { "into the current slot", true } })
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (library().recall (c.intoCurrent ? 4 : 2, PresetRecallOrigin::toolbarList));
        ASSERT_TRUE (settled());
        const int current = mirror().getCurrentPresetSlot();
        const int target = c.intoCurrent ? current : 11;
        // An edit made on the device and not saved.
        borel().turnKnob (12, 33);
        ASSERT_TRUE (pumpUntil ([] { return mirror().getEditBuffer()[13] == 33; }, 2000));

        importInto (files[0], target);
        ASSERT_TRUE (settled());
        EXPECT_EQ (programStored (target), imported);
        EXPECT_EQ (onDevice (target), imported);
        // Whatever the device made current, the program shows that slot with that preset.
        const auto state = sim->getState();
        EXPECT_EQ (mirror().getCurrentPresetSlot(), state.currentPreset());
        const auto edit = mirror().getEditBuffer();
        EXPECT_EQ (std::vector<uint8_t> (edit.begin(), edit.end()), state.editBuffer);
        EXPECT_EQ (toolbar().presetName->getText(), mirror().getCurrentPresetName());

        // A save in place then writes the current slot with what the device plays, nothing else.
        const int saveSlot = mirror().getCurrentPresetSlot();
        auto* dropDown = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
        ASSERT_NE (dropDown, nullptr);
        editing::clickAt (*dropDown, dropDown->getSaveLabel().getBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([] { return hintText() == juce::translate ("Saved Preset Successfully"); }, 10000));
        ASSERT_TRUE (settled());
        EXPECT_EQ (onDevice (saveSlot), state.editBuffer);
        if (saveSlot != target)
            EXPECT_EQ (onDevice (target), imported);
        CommonCode::GetInstancePtr()->closePopupPanel();
    }
}

TEST_F (BorelPresetPanels, ExportAllWritesTheAllPresetsFileWhichImportsBack)
{
    lumen::test::TempFolder out;
    const auto originals = sim->getState();
    const auto files = exportSlots ({}, out.dir, true);
    ASSERT_EQ (files.size(), 1) << sim->dumpLog();
    EXPECT_EQ (files[0].getFileName(), "BorelAllPreset.kivpreset");
    EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const auto payload = payloadOf (files[0]);
    ASSERT_EQ (payload.size(), borelfile::allFileSize);
    const auto all = borelfile::readAll (payload.data(), payload.size());
    ASSERT_TRUE (all.has_value());
    for (int slot = 0; slot < 36; ++slot)
    {
        const auto f = borelfile::fields (all->records[(size_t) slot].data());
        EXPECT_EQ (std::vector<uint8_t> (f.preset.begin(), f.preset.end()), originals.presets[(size_t) slot]) << slot;
        EXPECT_EQ (f.hasIR, slot % 4 == 1) << slot;
        if (f.hasIR)
            EXPECT_EQ (std::vector<uint8_t> (f.ir, f.ir + framingB::irBytes),
                       lumen::sim::borel::irBytes (originals.presetIrs[(size_t) slot].samples)) << slot;
    }

    // Every user preset changed on the device, then the file imported through the window's road.
    sim->withState ([] (lumen::sim::SimDeviceState& s) {
        for (int slot = 0; slot < 36; ++slot)
            s.presets[(size_t) slot] = lumen::sim::borel::factoryPreset (99, slot);
        return 0;
    });
    ASSERT_TRUE (device::forId (DEVICE_ID_BOREL)->presets().importAllPresets (files[0]));
    ASSERT_TRUE (pumpUntil ([this] { return sim->requestCount (SimRequest::presetWrite) >= 36 && idle(); }, 60000)) << sim->dumpLog();
    ASSERT_TRUE (settledAfterLoad());
    const auto now = sim->getState();
    for (int slot = 0; slot < 36; ++slot)
    {
        EXPECT_EQ (now.presets[(size_t) slot], originals.presets[(size_t) slot]) << slot;
        EXPECT_EQ (now.presetIrs[(size_t) slot].samples, originals.presetIrs[(size_t) slot].samples) << slot;
    }
}

TEST_F (BorelPresetPanels, HostileNamesStayInsideTheFolderAndDoNotOverwriteEachOther)
{
    lumen::test::TempFolder out;
    const char* names[] = { "..", "", "dots...", "Same", "Same", "a:b?c" };
    for (int slot = 0; slot < 6; ++slot)
    {
        const auto codes = framingB::encodePresetName (names[slot]);
        auto preset = *mirror().getStoredPreset (slot);
        std::copy (codes.begin(), codes.end(), preset.begin() + framingB::preset::nameLength);
        mirror().setStoredPreset (slot, preset);
    }
    const auto files = exportSlots ({ 0, 2, 3, 4, 6, 8 }, out.dir);   // presets without an IR ...
    ASSERT_FALSE (files.isEmpty());
    const auto more = exportSlots ({ 1, 5 }, out.dir);                 // ... and two with one, into the same folder
    ASSERT_EQ (more.size(), 2);
    std::set<juce::String> distinct;
    for (auto& f : files)
        distinct.insert (f.getFileName());
    for (auto& f : more)
        distinct.insert (f.getFileName());
    for (auto& name : distinct)
    {
        const auto f = out.dir.getChildFile (name);
        EXPECT_EQ (f.getParentDirectory(), out.dir) << name;
        EXPECT_TRUE (f.existsAsFile()) << name;
        EXPECT_FALSE (name.startsWithChar ('.')) << name;
        EXPECT_FALSE (name.containsAnyOf (":?/\\")) << name;
    }
    EXPECT_EQ (files.size(), 6);
    EXPECT_EQ (distinct.size(), 8u);
    EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFiles), 8);
}

TEST_F (BorelPresetPanels, AnIRReadThatFailsEndsTheExportWithAnErrorAndWritesNothing)
{
    // A silent device is waited out sooner. The damaged packet's read keeps the program's own
    // wait: the device's whole packet train must fit into it, also on a loaded machine, or a
    // second sending would bring the lost packet after all.
    struct Wait
    {
        int program = lumen::test::BorelProbe::irReadWaitMs (proto());
        ~Wait() { lumen::test::BorelProbe::setIRReadWaitMs (proto(), program); }
    } wait;
    struct Case { const char* label; SimFault fault; int waitMs; };
    const Case cases[] = {
        { "device silent", SimFault::silence(), 300 },
        { "a packet lost to its sum", SimFault::corrupt (30, 1), wait.program },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        lumen::test::BorelProbe::setIRReadWaitMs (proto(), c.waitMs);
        lumen::test::TempFolder out;
        sim->setFault (SimRequest::irSamplesRead, c.fault);
        EXPECT_TRUE (exportSlots ({ 1, 2 }, out.dir).isEmpty());
        EXPECT_EQ (hintText(), juce::translate ("IR Read Incomplete"));
        EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_FALSE (proto().isReadingIRs());
        sim->clearFaults();
        ASSERT_TRUE (settled());
    }
    // The next export runs normally.
    lumen::test::BorelProbe::setIRReadWaitMs (proto(), wait.program);
    lumen::test::TempFolder out;
    EXPECT_EQ (exportSlots ({ 1, 2 }, out.dir).size(), 2);
}

TEST_F (BorelPresetPanels, AnUnreadPresetIsNamedAndNoBackupIsWritten)
{
    // A slot the device did not deliver at connect keeps the mirror's zeros: neither its file nor
    // the all-presets file is written, and the user learns which preset it is.
    const int unread = 4;
    ASSERT_TRUE (mirror().setStoredPreset (unread, framingB::Preset {}));
    const auto text = juce::translate ("Preset PRESET was not read from the device: nothing was exported.")
                          .replace ("PRESET", library().indexName (unread));
    for (bool all : { false, true })
    {
        SCOPED_TRACE (all ? "all presets" : "one preset");
        lumen::test::TempFolder out;
        EXPECT_TRUE (exportSlots (all ? std::initializer_list<int> {} : std::initializer_list<int> { unread }, out.dir, all).isEmpty());
        EXPECT_EQ (hintText(), text);
        EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (BorelPresetPanels, AnExportThatCannotBeWrittenReportsTheFailureAndLosesNothing)
{
    // A folder of the file's name stands in the way (a read-only folder does not stop the
    // super-user the tests may run as). Slot 1 carries an IR: the file is refused after the read.
    lumen::test::TempFolder out;
    const auto older = out.dir.getChildFile (library().presetFileName (1)).getChildFile ("older export");
    ASSERT_TRUE (older.getParentDirectory().createDirectory());
    ASSERT_TRUE (older.replaceWithText ("older export"));
    EXPECT_TRUE (exportSlots ({ 1 }, out.dir).isEmpty());
    EXPECT_EQ (sim->requestCount (SimRequest::irSamplesRead), 1);
    EXPECT_EQ (hintText(), juce::translate ("File Write Failed"));
    EXPECT_EQ (older.loadFileAsString(), "older export");
    EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);   // no temporary file left
}

TEST_F (BorelPresetPanels, ASecondExportWhileOneReadsIRsIsRefused)
{
    lumen::test::TempFolder out;
    auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (panel, nullptr);
    panel->toggleRow (1);
    int calls = 0;
    ASSERT_TRUE (panel->startExport (out.dir, [&calls] (juce::Array<juce::File>) { ++calls; }));
    EXPECT_TRUE (panel->isExporting());
    EXPECT_FALSE (panel->getExportButton().isEnabled());
    EXPECT_FALSE (panel->startExport (out.dir, [&calls] (juce::Array<juce::File>) { ++calls; }));
    // An export from a panel opened anew meanwhile is busy, not failed.
    window->closePanel();
    auto* again = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (again, nullptr);
    again->toggleRow (2);
    EXPECT_FALSE (again->startExport (out.dir, [&calls] (juce::Array<juce::File>) { ++calls; }));
    EXPECT_EQ (hintText(), juce::translate ("Transfer Busy"));
    ASSERT_TRUE (pumpUntil ([&calls] { return calls > 0; }, 10000));
    pumpFor (100);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (sim->requestCount (SimRequest::irSamplesRead), 1);
    EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (BorelPresetPanels, AFileThatIsNoBorelPresetSendsNothingAndSaysWhy)
{
    lumen::test::TempFolder in;
    auto record = borelfile::buildRecord (3, *mirror().getStoredPreset (3), nullptr);
    auto withHead = [&record] (int32_t version, int32_t product) {
        auto r = record;
        std::memcpy (r.data(), &version, 4);
        std::memcpy (r.data() + 8, &product, 4);
        return r;
    };
    struct Case { const char* label; std::vector<uint8_t> payload; const char* hint; };
    const Case cases[] = {
        { "another product (and version)", withHead (2, 101), "Preset Error Product" },
        { "another version", withHead (2, 102), "Preset Error Version" },
        { "a record cut short", std::vector<uint8_t> (record.begin(), record.begin() + 8000), "Preset File Unreadable" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = in.dir.getChildFile (juce::String (c.label).removeCharacters (" ()") + ".kivpreset");
        ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, c.payload.data(), (int) c.payload.size(),
                                                           file.getFullPathName()));
        const auto before = programStored (12);
        sim->clearLog();
        importInto (file, 12);
        EXPECT_TRUE (sentMessages (*sim).empty());
        EXPECT_EQ (programStored (12), before);
        EXPECT_EQ (hintText(), juce::translate (c.hint));
    }
}

TEST_F (BorelPresetPanels, ADisconnectMidImportLeavesTheDeviceAndTheReconnectedMirrorAgreeing)
{
    lumen::test::TempFolder out;
    const auto files = exportSlots ({ 9 }, out.dir);   // a preset with an IR: an upload of many packets
    ASSERT_EQ (files.size(), 1);
    const auto original = onDevice (14);
    const auto originalIR = irOnDevice (14);
    sim->setFault (SimRequest::irSamplesWrite, SimFault::unplugAfter (20));

    auto* panel = new PresetImportPanel (DEVICE_ID_BOREL, files[0]);
    window->getMagnifier()->addAndMakeVisible (panel);
    editing::clickAt (*panel, rowBounds (panel->getLayout(), 14).getCentre());
    panel->getImportButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! window->isConnected(); }, 10000)) << sim->dumpLog();
    EXPECT_EQ (onDevice (14), original);
    EXPECT_EQ (irOnDevice (14), originalIR);

    // After the reconnect the mirror holds what the device has, not the half-imported preset.
    sim->clearFaults();
    sim->replug();
    ASSERT_TRUE (pumpUntil ([this] { return window->isConnected() && idle(); }, 30000)) << sim->dumpLog();
    ASSERT_TRUE (settled());
    EXPECT_EQ (programStored (14), original);
}
} // namespace
