#include "tests/presets/PresetPanelsTestSupport.h"
#include "panels/presets/PresetPanels.h"
#include "app/KivPresetProgressPanel.h"
#include "app/ShellWiring.h"
#include "panels/PanelFamilies.h"
#include "panels/editing/KivEditingPanel.h"
#include "panels/ir/KivCustomCabinetCollectionPanel.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "device/PresetLibraryFramingA.h"
#include "protocol/framingA/PresetFiles.h"
#include "device/ModelDevice.h"
#include "device/FramingAInstances.h"
#include "link/ConfigLoader.h"
#include "tests/sim/SimulatedDevice.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "link/VirtualInputDelay.h"
#include <cstring>
#include <limits>

using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpFor;
using lumen::test::pumpUntil;
using namespace presetpanels;

namespace
{
struct ModelCase : lumen::test::CatalogueModel
{
    UserDataFramingA* mirror() const { return device::framingAMirror (deviceId); }
};

void PrintTo (const ModelCase& c, std::ostream* os) { *os << c.name; }

/** Every framing-A model of the catalogue. */
std::vector<ModelCase> presetModels()
{
    std::vector<ModelCase> all;
    for (const auto& m : lumen::test::framingACatalogueModels())
        all.push_back ({ m });
    return all;
}

/** The program's bytes sent to the device since the log was cleared, as cmd << 8 | op for
    system-exclusive messages and 0xC000 | program for program changes. */
std::vector<int> sentKinds (lumen::sim::SimulatedDevice& device)
{
    std::vector<int> kinds;
    for (auto& e : device.getLog())
    {
        if (e.fromDevice || e.bytes.empty())
            continue;
        if (e.bytes[0] == 0xF0 && e.bytes.size() > 5)
            kinds.push_back (e.bytes[4] << 8 | e.bytes[5]);
        else if ((e.bytes[0] & 0xF0) == 0xC0 && e.bytes.size() == 2)
            kinds.push_back (0xC000 | e.bytes[1]);
    }
    return kinds;
}

/** Whether the program may have taken the device's answer to one of the save's writes (the
    save-as copy, a part) only after the link's wait for it, a loaded machine's doing: the device
    answered the write at once, and the time from the write to that answer, plus the longest the
    program took to take a message from the port since `handOverMs` was counted, reaches most of
    the wait. The link then gives the write, sent once, up for unanswered, and the save ends
    there unconfirmed, however the device answered. */
bool aSaveAnswerMayHaveOutrunTheWait (const std::vector<lumen::sim::SimulatedDevice::LogEntry>& log, double handOverMs)
{
    const double outranAfterMs = 0.9 * lumen::test::deviceMs (1000);
    for (size_t i = 0; i + 1 < log.size(); ++i)
        if (! log[i].fromDevice && (log[i].kind == SimRequest::saveAs || log[i].kind == SimRequest::presetWrite)
            && log[i + 1].fromDevice && log[i + 1].timeMs - log[i].timeMs + handOverMs >= outranAfterMs)
            return true;
    return false;
}

/** The whole program connected to a simulated device of the model, with its preset overlays. */
class PresetPanels : public presettest::PresetShell, public ::testing::WithParamInterface<ModelCase>
{
protected:
    void SetUp() override
    {
        PresetShell::SetUp();
        plugInQuiet (GetParam().makeDevice(), GetParam().deviceId);
    }

    /** The preset writes of one stored preset: one per scene, or one in all. */
    std::vector<int> presetWrites() { return std::vector<int> ((size_t) (mirror().traits.presetPartByte ? mirror().traits.sceneCount : 1), 0x0B01); }
    /** A preset written in parts, whose answers name no part, is read back before the save
        counts; so is a save as (`copied`), whose copy's answer names nothing, with the target's
        IR: its record, samples and, where the model reads it, curve. */
    std::vector<int> verifyReads (bool copied = false)
    {
        const auto& t = mirror().traits;
        // Every save reads its slot back: no answer to a save names what it stored.
        auto reads = std::vector<int> ((size_t) (t.presetPartByte ? t.sceneCount.get() : 1), 0x0B00);
        if (copied)
        {
            reads.push_back (0x0900);
            reads.insert (reads.end(), (size_t) (irSampleCount / 32), 0x1000);
            if (t.presetIRReadsCurve)
                reads.insert (reads.end(), (size_t) ((t.irCurvePointCount + 63) / 64), 0x1100);
        }
        return reads;
    }
    /** After a save the program reads the device's state and current preset back. */
    std::vector<int> readBack()
    {
        std::vector<int> reads { 0x1500 };
        const auto& t = mirror().traits;
        reads.insert (reads.end(), (size_t) (t.presetPartByte ? t.sceneCount : 1), 0x0C00);
        return reads;
    }
    device::PresetLibrary& library() { return *device::PresetLibrary::forDevice (GetParam().deviceId); }
    /** An all-presets file in `dir` of the first four stored presets; its other records name no
        slot of the model, so the import passes over them. */
    juce::File fourPresetAllFile (const juce::File& dir)
    {
        const auto& t = mirror().traits;
        std::vector<uint8_t> all (presetfile::allFileSizeOf (t), 0);
        for (int i = 0; i < 4; ++i)
        {
            const auto r = library().presetFileBytes (i);
            std::memcpy (all.data() + r.getSize() * (size_t) i, r.getData(), r.getSize());
        }
        for (int i = 4; i < t.patchFiles.recordsPerAllFile; ++i)
            all[presetfile::recordSizeOf (t) * (size_t) i] = 200;
        const auto file = dir.getChildFile ("all" + presetfile::extension (t));
        return file.replaceWithData (all.data(), all.size()) ? file : juce::File();
    }
    UserDataFramingA& mirror() { return *GetParam().mirror(); }
    int id() const { return GetParam().deviceId; }

    std::vector<uint8_t> storedGroup (int slot) { return mirror().getStoredPreset (slot); }


    /** Exports `slot` alone, then every slot into the all-presets file: neither is written, and
        the user is told that the slot's preset was not read. */
    void expectNoBackupNaming (int slot)
    {
        lumen::test::TempFolder out;
        const auto text = juce::translate ("Preset PRESET was not read from the device: nothing was exported.")
                              .replace ("PRESET", library().indexName (slot));
        for (bool everything : { false, true })
        {
            SCOPED_TRACE (everything ? "all presets" : "one preset");
            auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
            ASSERT_NE (panel, nullptr);
            for (int i = 0; i < (everything ? library().allPresetsFileSlots() : 0); ++i)
                panel->toggleRow (i);
            if (! everything)
                panel->toggleRow (slot);
            EXPECT_TRUE (panel->exportTo (out.dir).isEmpty());
            EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            EXPECT_EQ (hintText(), text);
            EXPECT_EQ (CommonCode::GetInstancePtr()->getCurrentPopupPanel(), nullptr);
            window->closePanel();
            ASSERT_TRUE (lumen::test::drainDeferred());
        }
    }
};

//==============================================================================
TEST_P (PresetPanels, SaveAsCopiesTheCurrentPresetWithItsIRThenWritesAndSelectsTheTarget)
{
    // Into the current slot first (the device copies the slot onto itself; its IR and cache stay
    // as they are), then into another user slot, which takes the current slot's IR.
    // Both typed names hold U+0141, stored as its low byte, "A"; the first ends in a Latin-1
    // letter, which goes, the second is cut to sixteen characters.
    struct Case { const char* label; bool intoCurrent; const char* typed; const char* stored; };
    const Case cases[] = { { "into the current slot", true, "\xc5\x81uz \xc3\xa9", "Auz " },
                           { "into another slot", false, "Crunch \xc5\x81" "ead Extra Long", "Crunch Aead Extr" } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int current = mirror().getCurrentPresetSlot();
        const int target = c.intoCurrent ? current : current + 5;
        ASSERT_TRUE (library().isUserSlot (target));

        // The current slot carries an IR; the target has an older one of its own. The device
        // holds them, and the program reads them.
        auto ownIR = [this] (int slot, const char* name, float sample)
        {
            sim->withState ([&] (lumen::sim::SimDeviceState& s) {
                auto& ir = s.presetIrs[(size_t) slot];
                std::fill (ir.record.begin(), ir.record.end(), 0);
                ir.record[0] = 1;
                std::copy (name, name + std::strlen (name), ir.record.begin() + 4);
                std::fill (ir.samples.begin(), ir.samples.end(), 0.0f);
                ir.samples[0] = sample;
            });
            device::framingAProtocol (id())->rereadIR (false, slot);
        };
        ownIR (current, "Cab IR 01", 0.25f);
        if (! c.intoCurrent)
            ownIR (target, "Older IR", -0.5f);
        ASSERT_TRUE (settled());
        ASSERT_NE (mirror().loadLocalIRData ((uint8_t) current).irValid, 0u);
        sim->clearLog();
        const auto sourceRecord = mirror().getPresetIRRecord (current);
        sim->clearLog();

        auto* dialog = openSaveDialog (target);
        ASSERT_NE (dialog, nullptr);
        EXPECT_NE (window->getToolbarPanel (shell::ToolbarPanel::saveAs), nullptr);   // the grid stays beneath
        // The field opens with a stored name: the target's or the current preset's, by model.
        const bool namesTarget = dialogLayout (id()).saveDialogOpensWith == SaveDialogName::targetSlot;
        EXPECT_EQ (dialog->getNameField().getText(), library().presetName (namesTarget ? target : current));

        // The models that clean every edit show at once what will be stored, the others on OK.
        const juce::String typed (juce::CharPointer_UTF8 (c.typed));
        dialog->getNameField().setText (typed, juce::sendNotificationSync);
        const bool cleansEachEdit = dialogLayout (id()).saveNameRule == SaveNameRule::onEachEdit;
        EXPECT_EQ (dialog->getNameField().getText(), cleansEachEdit ? juce::String (c.stored) : typed);
        dialog->getOkButton().triggerClick();

        // Nothing counts before the device answered.
        ASSERT_TRUE (pumpUntil ([&] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 10000)) << sim->dumpLog();
        ASSERT_TRUE (settled());

        std::vector<int> expected { 0x0701 };
        for (int w : presetWrites())
            expected.push_back (w);
        // The copy's answer names nothing: the target and its IR are read back.
        for (int r : verifyReads (true))
            expected.push_back (r);
        expected.push_back (0xC000 | target);
        for (int r : readBack())
            expected.push_back (r);
        EXPECT_EQ (sentKinds (*sim), expected) << sim->dumpLog();
        for (auto& e : sim->getLog())
            if (! e.fromDevice && e.bytes.size() > 5 && e.bytes[4] == 0x07)
                EXPECT_EQ (e.bytes, (std::vector<uint8_t> { 0xF0, 0x43, 0x58, 0x70, 0x07, 0x01, (uint8_t) current, (uint8_t) target,
                                                             0, 0, 0, 0, 0, 0, 0xF7 }));

        auto state = sim->getState();
        EXPECT_EQ (state.currentPreset(), target);
        EXPECT_EQ (mirror().getCurrentPresetSlot(), target);
        EXPECT_EQ (storedGroup (target), state.presets[(size_t) target]);
        EXPECT_EQ (library().presetName (target), c.stored);
        EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
        EXPECT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) == nullptr; }, 500));

        // The target holds the current slot's IR on the device, in its record and in its cache.
        EXPECT_EQ (state.presetIrs[(size_t) target].record, state.presetIrs[(size_t) current].record);
        EXPECT_EQ (state.presetIrs[(size_t) target].samples, state.presetIrs[(size_t) current].samples);
        EXPECT_EQ (mirror().getPresetIRRecord (target), sourceRecord);
        EXPECT_EQ (mirror().getPresetIRRecord (current), sourceRecord);
        for (int slot : { current, target })
        {
            const auto record = mirror().loadLocalIRData ((uint8_t) slot);
            EXPECT_EQ (record.irIndex, slot);
            EXPECT_NE (record.irValid, 0u);
            EXPECT_EQ (record.irData[0], 0.25f);
        }
    }
}

TEST_P (PresetPanels, AFactoryPresetSavedIntoAUserSlotMakesTheUserBankCurrent)
{
    // The models with a factory bank recall a factory preset; the Ostra models, whose slots are
    // all the user's, have the device show its factory presets (the USER/FACTORY flag).
    const int target = 3;
    const bool factoryBank = library().userPresetCount() < library().presetCount();
    const int userFactoryByte = mirror().traits.userFactoryStateByte;
    if (factoryBank)
    {
        ASSERT_TRUE (library().recall (library().userPresetCount() + 2, PresetRecallOrigin::toolbarList));
        ASSERT_TRUE (settled());
        EXPECT_EQ (mirror().getBankFlag(), 2);
        // The Save button of a factory preset opens the save-as grid at once.
        window->buttonClicked (window->getToolbar().save);
        ASSERT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr; }, 2000));
        EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveSelect), nullptr);
    }
    else
    {
        ASSERT_GE (userFactoryByte, 0);
        mirror().setDeviceStateByte (userFactoryByte, 1);
    }

    auto* dialog = openSaveDialog (target);
    ASSERT_NE (dialog, nullptr);
    dialog->getNameField().setText ("From Factory", juce::sendNotificationSync);
    dialog->getOkButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 10000)) << sim->dumpLog();
    ASSERT_TRUE (settled());

    EXPECT_EQ (mirror().getCurrentPresetSlot(), target);
    EXPECT_EQ (mirror().getBankFlag(), 1);
    if (userFactoryByte >= 0)
    {
        EXPECT_EQ (mirror().getDeviceStateByte (userFactoryByte), 0);
    }
    // The toolbar's name is the user preset's again, and editable.
    EXPECT_EQ (window->getToolbar().presetName->getText(), "From Factory");
    EXPECT_TRUE (window->getToolbar().presetName->isEditableOnSingleClick());
}

// What an emptied name stores is the model's rule: the Ostra models bring the last accepted name
// back on each edit, so only a preset whose own name was empty is saved nameless; Cindra,
// BorelPlus and Elvar keep what was typed and store what is left of it on OK, nothing included.
TEST_P (PresetPanels, AnEmptiedNameIsSavedByTheModelsRule)
{
    const int current = mirror().getCurrentPresetSlot(), target = current + 4;
    const bool cleansEachEdit = dialogLayout (id()).saveNameRule == SaveNameRule::onEachEdit;
    // U+4E00 and U+6587: their low bytes (0x00, 0x87) are no character a name can hold.
    const juce::String cjk (juce::CharPointer_UTF8 ("\xe4\xb8\x80\xe6\x96\x87"));
    const auto& t = mirror().traits;
    auto nameBytesOnDevice = [&]
    {
        const auto stored = sim->getState().presets[(size_t) target];
        std::vector<uint8_t> names;
        for (int scene = 0; scene < t.sceneCount; ++scene)
            for (int i = 0; i < t.presetNameLength; ++i)
                names.push_back (stored[(size_t) (scene * t.scene.size + t.scene.name + i)]);
        return names;
    };
    const std::vector<uint8_t> nameless ((size_t) (t.sceneCount * t.presetNameLength), 0);
    auto saveAndCheck = [&] (PresetSaveDialog* dialog, const juce::String& expectedName)
    {
        EXPECT_TRUE (dialog->getOkButton().isEnabled());
        dialog->getOkButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 10000)) << sim->dumpLog();
        ASSERT_TRUE (settled());
        EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
        EXPECT_EQ (library().presetName (target), expectedName);
        EXPECT_EQ (storedGroup (target), sim->getState().presets[(size_t) target]);
        if (expectedName.isEmpty())
            EXPECT_EQ (nameBytesOnDevice(), nameless);
    };

    auto* dialog = openSaveDialog (target);
    ASSERT_NE (dialog, nullptr);
    const auto opening = dialog->getNameField().getText();
    ASSERT_TRUE (opening.isNotEmpty());
    for (const auto& typed : { juce::String(), cjk })
    {
        dialog->getNameField().setText (typed, juce::sendNotificationSync);
        EXPECT_EQ (dialog->getNameField().getText(), cleansEachEdit ? opening : typed);
    }
    saveAndCheck (dialog, cleansEachEdit ? opening : juce::String());

    // A preset whose own name is empty opens the field empty; an edit that leaves nothing keeps
    // it empty, and OK saves the preset nameless.
    if (cleansEachEdit)
    {
        for (int slot : { mirror().getCurrentPresetSlot(), target })
            ASSERT_TRUE (mirror().setStoredPresetName (slot, nullptr, 0));
        ASSERT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) == nullptr; }, 500));
        if (auto* hint = CommonCode::GetInstancePtr()->getHintPanel())
            hint->getTextLabel().setText ({}, juce::dontSendNotification);
        dialog = openSaveDialog (target);
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->getNameField().getText().isEmpty());
        dialog->getNameField().setText (cjk, juce::sendNotificationSync);
        EXPECT_TRUE (dialog->getNameField().getText().isEmpty());
        saveAndCheck (dialog, {});
    }
}

TEST_P (PresetPanels, AKnobTurnedWhileASaveRunsKeepsItsValueInTheProgramAndOnTheDevice)
{
    // The first parameter of the first block: its CC from the device's table and its scene byte.
    const auto& area = mirror().traits.cc.areas[0];
    const auto cc = (uint8_t) mirror().getCCOfEntry (area.firstEntry);
    const size_t byte = (size_t) area.firstSceneByte;
    auto sceneByte = [this, byte] (const std::vector<uint8_t>& group)
    {
        return group[(size_t) mirror().getCurrentSceneIndex() * (size_t) mirror().traits.scene.size + byte];
    };

    struct Case { const char* label; bool asNew; };
    const Case cases[] = { { "save in place", false }, { "save as", true } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The device holds its answer to the first write until the knob has turned, so the
        // save is surely still running then.
        sim->clearFaults();
        // The answer is held while the test works the window; the link's full wait keeps it in
        // time on a loaded machine.
        const lumen::test::ScopedFullDeviceTime fullWait;
        sim->setFault (SimRequest::presetWrite, SimFault::held());
        const int current = mirror().getCurrentPresetSlot(), target = c.asNew ? current + 3 : current;
        const auto atClick = sceneByte (mirror().getEditBuffer());
        const auto turned = (uint8_t) ((atClick & 0x0F) == 7 ? 3 : 7);

        PresetSaveDialog* dialog = nullptr;
        if (c.asNew)
        {
            dialog = openSaveDialog (target);
            ASSERT_NE (dialog, nullptr);
            dialog->getOkButton().triggerClick();
            ASSERT_TRUE (pumpUntil ([this] { return library().isSaving(); }, 2000));
        }
        else
        {
            ASSERT_TRUE (presettest::saveFromDropDown (*window));
        }
        ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 2000)) << sim->dumpLog();
        ASSERT_TRUE (library().isSaving());
        // The knob, as the editing panel turns it: into the edit buffer, then to the device.
        mirror().setCurrentPresetMidiCCValue (cc, turned);
        KivMidi::GetInstancePtr()->getMidiIO()->addControllerEvent (cc, turned, 5);
        sim->releaseHeldAnswers();

        ASSERT_TRUE (pumpUntil ([this] { return ! library().isSaving(); }, 10000)) << sim->dumpLog();
        ASSERT_TRUE (settled());
        ASSERT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
        ASSERT_EQ (mirror().getCurrentPresetSlot(), target);

        // The slot holds the preset as it was at the click; the edit buffer, in the program and
        // on the device, the turned knob.
        EXPECT_EQ (sceneByte (storedGroup (target)) & 0x0F, atClick & 0x0F);
        EXPECT_EQ (sceneByte (sim->getState().presets[(size_t) target]) & 0x0F, atClick & 0x0F);
        EXPECT_EQ (sceneByte (mirror().getEditBuffer()) & 0x0F, turned);
        EXPECT_EQ (sceneByte (sim->getState().editBuffer) & 0x0F, turned) << sim->dumpLog();
        window->closePanel();
        ASSERT_TRUE (settled());
    }
}

TEST_P (PresetPanels, ARefusedOrUnansweredSaveShowsAnErrorAndKeepsTheMirrorAsTheDeviceHasIt)
{
    // Refused, the save ends there; unanswered, the device may yet have taken the write. Either
    // way the target is read back, and it holds the save-as copy the device made before the
    // write: the device holds something of the change, so neither ends as "not done". A write
    // whose answer the program took only after the link's wait (a loaded machine) ends the save
    // unconfirmed at that write, as an unanswered one does.
    struct Case { const char* label; SimFault fault; const char* hint; int target; };
    const Case cases[] = {
        { "refused", SimFault::refuse(), "Operation Uncertain", 7 },
        { "unanswered", SimFault::silence(), "Operation Uncertain", 8 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int target = c.target;
        const auto before = storedGroup (target);
        const int current = mirror().getCurrentPresetSlot();
        sim->clearLog();
        sim->setFault (SimRequest::presetWrite, c.fault);

        auto* dialog = openSaveDialog (target);
        ASSERT_NE (dialog, nullptr);
        dialog->getNameField().setText ("Never Stored", juce::sendNotificationSync);
        juce::takeLongestVirtualInputDelayMs();   // the hand-over of the save's answers counts from here
        dialog->getOkButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return CommonCode::GetInstancePtr()->getCurrentPopupPanel() == nullptr; }, 10000));
        ASSERT_TRUE (settled());
        const bool outran = aSaveAnswerMayHaveOutrunTheWait (sim->getLog(), juce::takeLongestVirtualInputDelayMs());
        const bool unconfirmed = hintText() == juce::translate ("Operation Uncertain");

        if (! (outran && unconfirmed))
            EXPECT_EQ (hintText(), juce::translate (c.hint));
        // The save-as copy went in before the refused or unanswered write: the target holds it
        // on the device, and in the program.
        EXPECT_NE (sim->getState().presets[(size_t) target], before);
        EXPECT_EQ (storedGroup (target), sim->getState().presets[(size_t) target]);
        EXPECT_EQ (mirror().getPresetIRRecord (target).toBytes(),
                   _IRCrcAndName::fromBytes (sim->getState().presetIrs[(size_t) target].record.data()).toBytes());
        EXPECT_EQ (mirror().getCurrentPresetSlot(), current);
        EXPECT_NE (library().presetName (target), "Never Stored");
        // The transfer ended at the first write, sent once: no later part and no Program
        // Change went out; what was read is the target.
        for (int kind : sentKinds (*sim))
        {
            EXPECT_NE (kind & 0xF000, 0xC000);
            if ((kind >> 8) == 0x0B)
                EXPECT_TRUE (kind == 0x0B01 || kind == 0x0B00) << std::hex << kind;
        }
        std::vector<int> partsSent;
        for (auto& e : sim->getLog())
            if (! e.fromDevice && e.bytes.size() > 7 && e.bytes[4] == 0x0B && e.bytes[5] == 0x01)
                partsSent.push_back (e.bytes[7]);
        // A save-as copy given up for unanswered ends the save before its first part.
        const bool endedAtTheCopy = outran && unconfirmed && partsSent.empty();
        if (! endedAtTheCopy && mirror().traits.presetPartByte)
            EXPECT_EQ (partsSent, std::vector<int> { 0 });
        else if (! endedAtTheCopy)
            EXPECT_EQ (partsSent.size(), 1u);
        // The grid stays open for another try.
        EXPECT_NE (window->getToolbarPanel (shell::ToolbarPanel::saveAs), nullptr);
        sim->clearFaults();
        window->closePanel();
        ASSERT_TRUE (settled());
    }
}

TEST_P (PresetPanels, SaveInPlaceStoresTheEditBufferAsItIsWithEachScenesOwnName)
{
    const int current = mirror().getCurrentPresetSlot();
    {
        // An edit the stored preset does not have yet, and a name of its own in every scene,
        // one of them with a gap a name cut would close.
        auto edited = mirror().getEditBuffer();
        edited[0] ^= 0x01;
        const auto& t = mirror().traits;
        for (int scene = 0; scene < t.sceneCount; ++scene)
        {
            const juce::String name = "Scene " + juce::String (scene + 1);
            auto* at = edited.data() + scene * t.scene.size + t.scene.name;
            std::fill_n (at, (size_t) mirror().traits.presetNameLength, (uint8_t) 0);
            std::copy_n (name.toRawUTF8(), name.length(), at);
            at[name.length() + 1] = 'x';
        }
        ASSERT_TRUE (mirror().setEditBuffer (edited));
    }
    const auto edited = mirror().getEditBuffer();
    auto* dropDown = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
    ASSERT_NE (dropDown, nullptr);
    editing::clickAt (*dropDown, dropDown->getSaveLabel().getBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([this] { return hintText().isNotEmpty(); }, 10000));
    ASSERT_TRUE (settled());

    auto expected = presetWrites();
    for (int r : verifyReads())
        expected.push_back (r);
    for (int r : readBack())
        expected.push_back (r);
    EXPECT_EQ (sentKinds (*sim), expected);
    EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
    EXPECT_EQ (storedGroup (current), edited);
    EXPECT_EQ (sim->getState().presets[(size_t) current], edited);
    EXPECT_EQ (mirror().getEditBuffer(), edited);
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::saveSelect), nullptr);
}

TEST_P (PresetPanels, ASecondSaveWhileOneRunsIsBusyNotFailed)
{
    struct Case { const char* label; bool fromDialog; };
    const Case cases[] = { { "Save in the drop-down", false }, { "the save dialog", true } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The device holds its answer to the first write until the second click is done, so
        // that click comes while the save runs.
        sim->clearFaults();
        // The answer is held while the test works the window; the link's full wait keeps it in
        // time on a loaded machine.
        const lumen::test::ScopedFullDeviceTime fullWait;
        sim->setFault (SimRequest::presetWrite, SimFault::held());
        auto* first = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
        ASSERT_NE (first, nullptr);
        first->saveInPlace();
        ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 2000)) << sim->dumpLog();
        ASSERT_TRUE (library().isSaving());
        ASSERT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveSelect) == nullptr; }, 1000));

        if (c.fromDialog)
        {
            // The dialog does not open while the device has a save.
            EXPECT_EQ (openSaveDialog (mirror().getCurrentPresetSlot() + 1), nullptr);
            EXPECT_EQ (CommonCode::GetInstancePtr()->getCurrentPopupPanel(), nullptr);
        }
        else
        {
            auto* second = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
            ASSERT_NE (second, nullptr);
            editing::clickAt (*second, second->getSaveLabel().getBounds().getCentre());
        }
        EXPECT_EQ (hintText(), juce::translate ("Transfer Busy"));

        // The first save ends as it would have alone.
        sim->releaseHeldAnswers();
        ASSERT_TRUE (pumpUntil ([this] { return ! library().isSaving(); }, 10000)) << sim->dumpLog();
        EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
        window->closePanel();
        ASSERT_TRUE (settled());
    }
}

TEST_P (PresetPanels, APresetRefusedAsBusyWhileASaveRunsIsNeverSent)
{
    // A row clicked as soon as a save has started, and again while its first write waits for
    // the device, is refused; no program change for it goes out then, when the save ends, or
    // with the next selection. Only a save as selects, and only its target.
    // The first write's answer is held until the second click has come, so the save runs
    // through both clicks however slow the machine; the link's whole wait leaves a loaded machine
    // the time to make them before the answer counts as late.
    const lumen::test::ScopedFullDeviceTime fullWait;
    struct Case { const char* label; bool asNew; };
    for (const auto c : { Case { "save", false }, Case { "save as", true } })
    {
        SCOPED_TRACE (c.label);
        const int current = mirror().getCurrentPresetSlot();
        const int refused = current + 10, target = current + 7, chosenAfter = current + 5;
        sim->clearFaults();
        sim->setFault (SimRequest::presetWrite, SimFault::held());
        sim->clearLog();
        if (c.asNew)
        {
            auto* dialog = openSaveDialog (target);
            ASSERT_NE (dialog, nullptr);
            dialog->getNameField().setText ("Busy Click", juce::sendNotificationSync);
            dialog->getOkButton().triggerClick();
        }
        else
        {
            ASSERT_TRUE (presettest::saveFromDropDown (*window));
        }
        // The dialog's OK is a click delivered by the message loop.
        ASSERT_TRUE (pumpUntil ([this] { return library().isSaving(); }, 2000));
        EXPECT_FALSE (library().recall (refused, PresetRecallOrigin::toolbarList));
        EXPECT_EQ (hintText(), juce::translate ("Transfer Busy"));

        ASSERT_TRUE (pumpUntil ([this] { return sim->heldAnswerCount() > 0; }, 10000)) << sim->dumpLog();
        window->closePanel();
        CommonCode::GetInstancePtr()->closePopupPanel();
        auto* list = openToolbarPanel<PresetListPanel> (shell::ToolbarPanel::presetList);
        ASSERT_NE (list, nullptr);
        editing::clickAt (*list, rowBounds (list->getLayout(), refused).getCentre());
        EXPECT_TRUE (library().isSaving()) << "the click came while the save ran";
        sim->releaseHeldAnswers();

        ASSERT_TRUE (pumpUntil ([this] { return ! library().isSaving(); }, 20000)) << sim->dumpLog();
        window->closePanel();
        CommonCode::GetInstancePtr()->closePopupPanel();
        ASSERT_TRUE (settled());
        const int selected = c.asNew ? target : current;
        EXPECT_EQ (mirror().getCurrentPresetSlot(), selected);
        EXPECT_EQ (sim->getState().currentPreset(), selected);

        ASSERT_TRUE (library().recall (chosenAfter, PresetRecallOrigin::toolbarList));
        ASSERT_TRUE (settled());
        std::vector<int> programChanges;
        for (int kind : sentKinds (*sim))
            if ((kind & 0xFF00) == 0xC000)
                programChanges.push_back (kind & 0xFF);
        EXPECT_EQ (programChanges, (c.asNew ? std::vector<int> { target, chosenAfter } : std::vector<int> { chosenAfter }));
        ASSERT_TRUE (library().recall (current, PresetRecallOrigin::toolbarList));
        ASSERT_TRUE (settled());
    }
}

TEST_P (PresetPanels, ASaveDialogWaitingForTheDeviceStaysUntilTheSaveEndsThenClosesWithTheGrid)
{
    // The answer is held while the test works the dialog; the link's full wait leaves a loaded
    // machine the time to do that before the answer counts as late.
    const lumen::test::ScopedFullDeviceTime fullWait;
    sim->setFault (SimRequest::presetWrite, SimFault::held());
    auto* dialog = openSaveDialog (mirror().getCurrentPresetSlot() + 2);
    ASSERT_NE (dialog, nullptr);
    juce::Component::SafePointer<juce::Component> alive (dialog);
    dialog->getOkButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dialog->isWaitingForDevice() && sim->heldAnswerCount() > 0; }, 2000));

    // Escape and a click on the veil leave it where it is.
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    editing::clickAt (*dialog, { 5, 5 });
    lumen::test::drainMessageThread();
    EXPECT_EQ (CommonCode::GetInstancePtr()->getCurrentPopupPanel(), dialog);

    sim->releaseHeldAnswers();
    ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }, 10000)) << sim->dumpLog();
    EXPECT_EQ (hintText(), juce::translate ("Saved Preset Successfully"));
    EXPECT_TRUE (pumpUntil ([this] { return window->getToolbarPanel (shell::ToolbarPanel::saveAs) == nullptr; }, 500));
}

TEST_P (PresetPanels, WhatIsTypedIntoTheSaveDialogIsVisibleWhileItIsTyped)
{
    auto* dialog = openSaveDialog (mirror().getCurrentPresetSlot() + 1);
    ASSERT_NE (dialog, nullptr);
    dialog->getNameField().showEditor();
    auto* editor = dialog->getNameField().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({});
    editor->insertTextAtCaret ("Typed");

    // Text and caret stand out from the box they are typed in.
    const auto background = editor->findColour (juce::TextEditor::backgroundColourId);
    for (auto id : { (int) juce::TextEditor::textColourId, (int) juce::CaretComponent::caretColourId })
    {
        const auto colour = editor->findColour (id);
        EXPECT_GT (std::abs (colour.getPerceivedBrightness() - background.getPerceivedBrightness()), 0.4f)
            << std::hex << id << " " << colour.toDisplayString (true) << " on " << background.toDisplayString (true);
        EXPECT_TRUE (colour.isOpaque());
    }
    EXPECT_TRUE (background.isOpaque());

    // And the typed letters are drawn: pixels of the text colour stand in the box.
    const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
    const auto text = editor->findColour (juce::TextEditor::textColourId);
    int inked = 0;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (std::abs (shot.getPixelAt (x, y).getPerceivedBrightness() - text.getPerceivedBrightness()) < 0.15f)
                ++inked;
    EXPECT_GT (inked, 20);
    dialog->getNameField().hideEditor (true);
}

TEST_P (PresetPanels, AClickInTheListRecallsThatPresetAndClosesTheList)
{
    const int slot = 9;
    auto* list = openToolbarPanel<PresetListPanel> (shell::ToolbarPanel::presetList);
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumRows(), library().presetCount());
    EXPECT_EQ (list->getRow (slot)->getText(), library().indexName (slot) + " " + library().presetName (slot));

    // A release on the card beside the rows does nothing; one on a row recalls it.
    const auto row = rowBounds (list->getLayout(), slot);
    editing::clickAt (*list, { row.getRight(), row.getY() });
    EXPECT_EQ (mirror().getCurrentPresetSlot(), 0);
    editing::clickAt (*list, row.getCentre());
    ASSERT_TRUE (settled());
    EXPECT_EQ (sentKinds (*sim), (std::vector<int> { 0xC000 | slot }));
    EXPECT_EQ (mirror().getCurrentPresetSlot(), slot);
    EXPECT_EQ (sim->getState().currentPreset(), slot);
    EXPECT_EQ (window->getToolbarPanel (shell::ToolbarPanel::presetList), nullptr);
}

// The toolbar's list, the side list and the device's own program change are three roads to one
// recall (presettest::expectOneRecall).
TEST_P (PresetPanels, EveryRoadOfARecallPostsTheSameNoticesAndTheClickedListStaysPut)
{
    presettest::expectOneRecall (*window, id(), [this] { return mirror().getCurrentPresetSlot(); },
                                 [this] (int slot) { sim->choosePreset (slot); }, [] { return settled(); });
}

TEST_P (PresetPanels, ExportedPresetsImportBackIntoTheDevice)
{
    lumen::test::TempFolder out;
    auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->getExportButton().isEnabled());
    for (int slot : { 2, 3 })
        editing::clickAt (*panel, rowBounds (panel->getLayout(), slot).getCentre());
    EXPECT_TRUE (panel->getExportButton().isEnabled());

    const auto files = panel->exportTo (out.dir);
    ASSERT_EQ (files.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const int slot = 2 + i;
        EXPECT_EQ (files[i].getFileName(), library().presetFileName (slot));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (files[i].loadFileAsData (bytes));
        EXPECT_EQ (bytes, library().presetFileBytes (slot));
    }

    // Slot 3's file into slot 8, through the import panel.
    auto* importPanel = new PresetImportPanel (id(), files[1]);   // owns itself, as the window's import road leaves it
    window->getMagnifier()->addAndMakeVisible (importPanel);
    juce::Component::SafePointer<juce::Component> alive (importPanel);
    editing::clickAt (*importPanel, rowBounds (importPanel->getLayout(), 8).getCentre());
    EXPECT_EQ (importPanel->getTarget(), 8);
    importPanel->getImportButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }, 2000));
    ASSERT_TRUE (settledAfterLoad()) << sim->dumpLog();
    // The file carries slot 3 as the device holds it, and the device now holds that preset in
    // slot 8 too: a file this program wrote comes back unchanged.
    juce::MemoryBlock fileBytes;
    ASSERT_TRUE (files[1].loadFileAsData (fileBytes));
    const auto records = presetfile::readRecords (mirror().traits, (const uint8_t*) fileBytes.getData(), fileBytes.getSize());
    ASSERT_TRUE (records.has_value());
    EXPECT_EQ (records->front().slot, 3);
    const auto expected = sim->getState().presets[3];
    EXPECT_EQ (records->front().group, expected);
    EXPECT_EQ (records->front().ir.nameText(), sim->getState().presetIrs[3].name());
    EXPECT_EQ (sim->getState().presets[8], expected);
    EXPECT_EQ (storedGroup (8), expected);
}

// An export's "Finished!" panel, left open, goes when the next file operation starts or a panel
// opens: a refused import's hint does not stand over it, and it does not come back afterwards as
// that import's result. The news of a cut operation left open goes when the next operation
// starts, so that it does not cover its result, and stays while panels are only opened: a user
// opens the preset list to look at the slots it names.
TEST_P (PresetPanels, AFinishedPanelAndCutNewsGoWhenTheNextOperationStarts)
{
    lumen::test::TempFolder out;
    auto* common = CommonCode::GetInstancePtr();
    const auto hostile = out.dir.getChildFile ("hostile" + presetfile::extension (mirror().traits));
    ASSERT_TRUE (hostile.replaceWithData ("\xff\xfe hostile", 9));

    struct Case
    {
        const char* what;
        bool newsGoes;
        std::function<void (const juce::File& exported)> next;
    };
    const Case cases[] = {
        { "an imported preset the device refuses", true, [&] (const juce::File& exported)
          {
              sim->setFault (SimRequest::presetWrite, SimFault::refuse());
              chooser->answer = exported;
              window->buttonClicked (toolbar().importButton);
              ASSERT_TRUE (pumpUntil ([this] { return window->getImportPanel() != nullptr; }, 2000));
              auto* importPanel = static_cast<PresetImportPanel*> (window->getImportPanel());
              editing::clickAt (*importPanel, rowBounds (importPanel->getLayout(), 8).getCentre());
              importPanel->getImportButton().triggerClick();
              ASSERT_TRUE (pumpUntil ([] { return hintText().isNotEmpty(); }, 10000)) << sim->dumpLog();
              ASSERT_TRUE (settledAfterLoad()) << sim->dumpLog();
              EXPECT_NE (hintText(), juce::translate ("Load Preset Successfully"));
              sim->clearFaults();
          } },
        { "a hostile file, of no preset file's size", true, [&] (const juce::File&)
          {
              chooser->answer = hostile;
              window->buttonClicked (toolbar().importButton);
              ASSERT_TRUE (pumpUntil ([] { return hintText() == juce::translate ("Not A Preset File"); }, 2000));
          } },
        { "the export panel opened again", false, [&] (const juce::File&)
          {
              ASSERT_NE (openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel), nullptr);
              window->closePanel();
          } },
        { "the Save drop-down opened", false, [&] (const juce::File&)
          {
              window->buttonClicked (toolbar().save);
              ASSERT_NE (window->getToolbarPanel (shell::ToolbarPanel::saveSelect), nullptr);
              window->closePanel();
          } },
        { "the preset list opened", false, [&] (const juce::File&)
          {
              window->buttonClicked (toolbar().preset);
              ASSERT_NE (window->getToolbarPanel (shell::ToolbarPanel::presetList), nullptr);
          } },
        { "the settings opened", false, [&] (const juce::File&)
          {
              window->buttonClicked (toolbar().settings);
              ASSERT_NE (window->getToolbarPanel (shell::ToolbarPanel::settings), nullptr);
          } },
        { "a Save from the drop-down", true, [&] (const juce::File&)
          {
              auto* dropDown = openToolbarPanel<PresetSaveDropDown> (shell::ToolbarPanel::saveSelect);
              ASSERT_NE (dropDown, nullptr);
              editing::clickAt (*dropDown, dropDown->getSaveLabel().getBounds().getCentre());
              ASSERT_TRUE (pumpUntil ([] { return hintText().isNotEmpty(); }, 10000)) << sim->dumpLog();
              ASSERT_TRUE (settled()) << sim->dumpLog();
          } },
        { "an export", true, [&] (const juce::File&)
          {
              auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
              ASSERT_NE (panel, nullptr);
              panel->toggleRow (4);
              ASSERT_EQ (panel->exportTo (out.dir).size(), 1);
              window->closePanel();
              ASSERT_TRUE (pumpUntil ([&] {
                  auto* progress = dynamic_cast<KivPresetProgressPanel*> (common->getCurrentPopupPanel());
                  return progress != nullptr && progress->isFinished();
              }, 3000));
              common->closePopupPanel();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
        ASSERT_NE (panel, nullptr);
        panel->toggleRow (3);
        const auto files = panel->exportTo (out.dir);
        ASSERT_EQ (files.size(), 1);
        window->closePanel();
        ASSERT_TRUE (pumpUntil ([&] {
            auto* progress = dynamic_cast<KivPresetProgressPanel*> (common->getCurrentPopupPanel());
            return progress != nullptr && progress->isFinished();
        }, 3000));
        juce::Component::SafePointer<juce::Component> finished (common->getCurrentPopupPanel());
        device::Operations::CutNews cut;
        cut.kind = device::Operations::Kind::irUpload;
        cut.holds = device::Operations::Holds::untouched;
        common->showCutNews (shell::cutNewsText (cut));
        juce::Component::SafePointer<juce::Component> news (common->getCutNewsPanel());
        ASSERT_NE (news, nullptr);

        c.next (files[0]);
        window->closePanel();
        EXPECT_EQ (common->getCurrentPopupPanel(), nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return finished == nullptr; }, 1000));   // deleted on the next turn of the loop
        if (c.newsGoes)
        {
            EXPECT_EQ (common->getCutNewsPanel(), nullptr);
            EXPECT_TRUE (pumpUntil ([&] { return news == nullptr; }, 1000));
        }
        else
        {
            EXPECT_EQ (common->getCutNewsPanel(), news.getComponent()) << "the news stays";
            ASSERT_NE (news, nullptr);
            EXPECT_TRUE (news->isVisible());
            common->closeCutNews();
        }
    }
}

// A WAV chooser the IR library opened closes with its panel: a device pulled while the chooser
// is open takes the panel with it, and a file chosen after that would go nowhere, unsaid.
TEST_P (PresetPanels, AWavChooserClosesWithItsIRLibraryPanel)
{
    // The model's own editing panel in place of the stand-in, as the program builds it.
    registerPanelFamilies();
    window->getMainWindow()->loadPanel();
    auto* editing = dynamic_cast<KivEditingPanel*> (window->getMainWindow()->getEditingPanel());
    ASSERT_NE (editing, nullptr);
    mirror().setCurrentSceneByte (MODULE_IR, (uint8_t) mirror().traits.libraryIRCabinetIndex);
    editing->showCabinetSubPanel();
    juce::Component::SafePointer<KivCustomCabinetCollectionPanel> library (
        dynamic_cast<KivCustomCabinetCollectionPanel*> (editing->irLibraryPanel.get()));
    if (library == nullptr)
        GTEST_SKIP() << "the model has no IR library";
    chooser->holdOpen = true;
    library->importButtons.front()->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return chooser->held != nullptr; }, 2000));

    sim->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return ! window->isConnected(); }, 10000));
    sim->plugInto (backend);
    ASSERT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();
    ASSERT_TRUE (settled()) << sim->dumpLog();
    EXPECT_EQ (library.getComponent(), nullptr) << "the panel went with the device";
    EXPECT_EQ (chooser->held, nullptr) << "the chooser is still asking";
    EXPECT_EQ (chooser->closed, 1);
}

TEST_P (PresetPanels, NoBackupIsWrittenThatTheImportWouldRefuse)
{
    // A slot the device did not deliver at connect holds zeros (tempo 0): neither its own file
    // nor the all-presets file is written, and the user learns which preset it is.
    const int unread = 2;
    ASSERT_TRUE (mirror().setStoredPreset (unread, std::vector<uint8_t> ((size_t) mirror().traits.groupSize(), 0)));
    expectNoBackupNaming (unread);
}

TEST_P (PresetPanels, NoBackupCarriesAnIRTheImportWouldRefuse)
{
    // The IR a file carries is checked as the import checks it. A slot whose IR the device holds
    // and whose cache file holds a sample that is not a number (a file another program or a
    // broken disk left) is named, and neither its own file nor the all-presets file is written.
    const auto state = sim->getState();
    int slot = -1;
    for (int i = 0; i < library().userPresetCount() && slot < 0; ++i)
        if (state.presetIrs[(size_t) i].crc() != 0 && mirror().hasPresetIR (i))
            slot = i;
    ASSERT_GE (slot, 0);
    auto cache = mirror().loadLocalIRData ((uint8_t) slot);
    ASSERT_NE (cache.irValid, 0u);
    cache.irData[100] = std::numeric_limits<float>::quiet_NaN();
    mirror().saveLocalIRData (cache);
    expectNoBackupNaming (slot);

    // Such samples read back from the device do not enter the cache either: the export reads
    // the IR back, finds it still missing, and writes nothing.
    sim->withState ([slot] (lumen::sim::SimDeviceState& s) { s.presetIrs[(size_t) slot].samples[7] = std::numeric_limits<float>::infinity(); });
    mirror().removeLocalIRData ((uint8_t) slot);
    lumen::test::TempFolder out;
    auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (panel, nullptr);
    panel->toggleRow (slot);
    juce::Array<juce::File> files { juce::File() };
    ASSERT_TRUE (panel->startExport (out.dir, [&] (juce::Array<juce::File> written) { files = written; }));
    ASSERT_TRUE (pumpUntil ([&] { return files.isEmpty() || files[0] != juce::File(); }, 60000)) << sim->dumpLog();
    EXPECT_TRUE (files.isEmpty());
    EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (mirror().loadLocalIRData ((uint8_t) slot).irValid, 0u);
}

TEST_P (PresetPanels, ExportAllWritesTheAllPresetsFile)
{
    lumen::test::TempFolder out;
    auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (panel, nullptr);
    panel->getSelectAll().triggerClick();
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (panel->getSelection().size(), library().userPresetCount());   // the user presets only
    panel->getSelectAll().triggerClick();   // off again: nothing selected
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_TRUE (panel->getSelection().isEmpty());
    for (int slot = 0; slot < library().allPresetsFileSlots(); ++slot)
        panel->toggleRow (slot);
    const auto files = panel->exportTo (out.dir);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), library().allPresetsFileName());
    EXPECT_EQ (files[0].getSize(), (juce::int64) presetfile::allFileSizeOf (mirror().traits));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (files[0].loadFileAsData (bytes));
    EXPECT_EQ (bytes, library().allPresetsFileBytes());
    // The progress counted the presets the file carries, not the one file.
    auto* progress = dynamic_cast<KivPresetProgressPanel*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel());
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getTotal(), library().allPresetsFileSlots());
    EXPECT_EQ (progress->getCount(), progress->getTotal());
    // Record i carries slot i as the device holds it; the records after the last slot the file
    // carries are zero, slot field included.
    const auto records = presetfile::readRecords (mirror().traits, (const uint8_t*) bytes.getData(), bytes.getSize());
    ASSERT_TRUE (records.has_value());
    const auto state = sim->getState();
    for (int i = 0; i < (int) records->size(); ++i)
    {
        const auto& r = (*records)[(size_t) i];
        if (i < library().allPresetsFileSlots())
        {
            EXPECT_EQ (r.slot, i);
            EXPECT_EQ (r.group, state.presets[(size_t) i]) << i;
            EXPECT_EQ (r.hasIR(), state.presetIrs[(size_t) i].crc() != 0) << i;
        }
        else
        {
            EXPECT_EQ (r.slot, 0);
            EXPECT_TRUE (std::all_of (r.group.begin(), r.group.end(), [] (uint8_t b) { return b == 0; })) << i;
            EXPECT_FALSE (r.hasIR()) << i;
        }
    }
    // The selection is cleared once the files are written.
    EXPECT_TRUE (panel->getSelection().isEmpty());
}

TEST_P (PresetPanels, AnExportRightAfterTheConnectHoldsEveryIR)
{
    // A first connection: the local cache holds no IR, so the connect queues the read-back of
    // every preset IR, and the window says "connected" while they are still on their way.
    sim->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return ! window->isConnected(); }, 10000));
    for (int slot = 0; slot < mirror().traits.presetCount; ++slot)
        mirror().removeLocalIRData ((uint8_t) slot);
    sim->plugInto (backend);
    ASSERT_TRUE (pumpUntil ([this] { return window->isConnected(); }, 30000)) << sim->dumpLog();

    const auto state = sim->getState();
    std::vector<int> withIR;
    for (int slot = 0; slot < library().userPresetCount(); ++slot)
        if (state.presetIrs[(size_t) slot].crc() != 0)
            withIR.push_back (slot);
    ASSERT_FALSE (withIR.empty());
    // However fast the read-backs were, the export finds none of these IRs in the cache.
    for (int slot : withIR)
        mirror().removeLocalIRData ((uint8_t) slot);

    lumen::test::TempFolder out;
    auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (panel, nullptr);
    for (int slot : withIR)
        panel->toggleRow (slot);
    juce::Array<juce::File> files;
    bool ended = false;
    ASSERT_TRUE (panel->startExport (out.dir, [&] (juce::Array<juce::File> written) { files = written; ended = true; }));
    ASSERT_TRUE (pumpUntil ([&] { return ended; }, 60000)) << sim->dumpLog();
    ASSERT_EQ (files.size(), (int) withIR.size());
    for (size_t i = 0; i < withIR.size(); ++i)
    {
        const int slot = withIR[i];
        juce::MemoryBlock bytes;
        ASSERT_TRUE (files[(int) i].loadFileAsData (bytes));
        const auto records = presetfile::readRecords (mirror().traits, (const uint8_t*) bytes.getData(), bytes.getSize());
        ASSERT_TRUE (records.has_value());
        const auto& ir = records->front().ir;
        const auto& deviceIr = state.presetIrs[(size_t) slot];
        EXPECT_TRUE (records->front().hasIR()) << slot;
        EXPECT_EQ (ir.nameText(), deviceIr.name()) << slot;
        EXPECT_TRUE (std::equal (deviceIr.samples.begin(), deviceIr.samples.end(), ir.irData.begin())) << slot;
    }
}

TEST_P (PresetPanels, HostileNamesStayInsideTheFolderAndDoNotOverwriteEachOther)
{
    lumen::test::TempFolder out;
    const char* names[] = { "../../evil", "a/b\\c:d*e?", "..", "", "dots..." };
    for (int slot = 0; slot < 5; ++slot)
        ASSERT_TRUE (mirror().setStoredPresetName (slot, reinterpret_cast<const uint8_t*> (names[slot]), strlen (names[slot])));
    auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
    ASSERT_NE (panel, nullptr);
    for (int slot = 0; slot < 5; ++slot)
        panel->toggleRow (slot);
    const auto files = panel->exportTo (out.dir);
    ASSERT_EQ (files.size(), 5);
    std::set<juce::String> distinct;
    for (auto& f : files)
    {
        EXPECT_EQ (f.getParentDirectory(), out.dir) << f.getFullPathName();
        EXPECT_TRUE (f.existsAsFile());
        EXPECT_FALSE (f.getFileName().startsWithChar ('.'));
        distinct.insert (f.getFileName());
    }
    EXPECT_EQ (distinct.size(), 5u);
    EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFiles), 5);
}

TEST_P (PresetPanels, AnExportThatCannotBeWrittenReportsTheFailureAndLosesNothing)
{
    // Two ways a folder refuses the file: it is read-only (not for the super-user, who may
    // write anyway), or a folder of the file's name stands in the way.
    for (const bool readOnly : { true, false })
    {
        SCOPED_TRACE (readOnly ? "read-only folder" : "name taken by a folder");
        lumen::test::TempFolder out;
        const auto target = out.dir.getChildFile (library().presetFileName (1));
        const auto older = readOnly ? target : target.getChildFile ("older export");
        ASSERT_TRUE (older.getParentDirectory().createDirectory());
        ASSERT_TRUE (older.replaceWithText ("older export"));
        if (readOnly)
        {
            ASSERT_TRUE (out.dir.setReadOnly (true));
            if (out.dir.getChildFile ("probe").create())
            {
                out.dir.setReadOnly (false);
                continue;
            }
        }

        auto* panel = openToolbarPanel<PresetExportPanel> (shell::ToolbarPanel::exportPanel);
        ASSERT_NE (panel, nullptr);
        panel->toggleRow (1);
        EXPECT_TRUE (panel->exportTo (out.dir).isEmpty());
        out.dir.setReadOnly (false);
        EXPECT_EQ (older.loadFileAsString(), "older export");
        EXPECT_EQ (out.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);   // no temporary file left
        EXPECT_EQ (hintText(), juce::translate ("File Write Failed"));
        EXPECT_EQ (panel->getSelection(), juce::Array<int> { 1 });   // the selection stays for another try
        window->closePanel();
    }
}

TEST_P (PresetPanels, AnUnreadableImportFileSendsNothingAndSaysSo)
{
    lumen::test::TempFolder in;
    const auto bad = in.dir.getChildFile ("bad" + library().filePattern().fromFirstOccurrenceOf ("*", false, false));
    ASSERT_TRUE (bad.replaceWithData ("short", 5));
    auto* panel = new PresetImportPanel (id(), bad);   // owns itself, as the window's import road leaves it
    window->getMagnifier()->addAndMakeVisible (panel);
    juce::Component::SafePointer<juce::Component> alive (panel);
    editing::clickAt (*panel, rowBounds (panel->getLayout(), 4).getCentre());
    panel->getImportButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }, 2000));
    ASSERT_TRUE (settled());
    EXPECT_TRUE (sentKinds (*sim).empty());
    EXPECT_EQ (hintText(), juce::translate ("Preset File Unreadable"));
}

TEST_P (PresetPanels, ImportsGoThroughTheWindowsSlotAndQuittingWaitsForABulkImport)
{
    lumen::test::TempFolder in;
    const auto& t = mirror().traits;
    auto* proto = device::framingAProtocol (id());
    ASSERT_NE (proto, nullptr);

    // A single-preset file opens the import panel in the window's import slot; a second file
    // takes its place there.
    const auto single = in.dir.getChildFile ("one" + presetfile::extension (t));
    const auto record = library().presetFileBytes (3);
    ASSERT_TRUE (single.replaceWithData (record.getData(), record.getSize()));
    chooser->answer = single;
    window->buttonClicked (toolbar().importButton);
    ASSERT_TRUE (pumpUntil ([this] { return dynamic_cast<PresetImportPanel*> (window->getImportPanel()) != nullptr; }, 2000));
    juce::Component::SafePointer<juce::Component> first (window->getImportPanel());
    window->buttonClicked (toolbar().importButton);
    ASSERT_TRUE (pumpUntil ([&] { return first == nullptr && window->getImportPanel() != nullptr; }, 2000));
    static_cast<PresetImportPanel*> (window->getImportPanel())->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return window->getImportPanel() == nullptr; }, 2000));

    // An all-presets file of four presets starts the bulk import; closing the window meanwhile
    // does not quit and says why.
    const auto allFile = fourPresetAllFile (in.dir);
    ASSERT_TRUE (allFile.existsAsFile());
    chooser->answer = allFile;
    window->buttonClicked (toolbar().importButton);
    ASSERT_TRUE (pumpUntil ([&] { return proto->isBulkImportRunning(); }, 2000));
    window->closeButtonPressed();
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_EQ (hintText(), juce::translate ("Transfer Busy"));
    // The refusal stands beside the import's progress, which stays readable.
    {
        auto* common = CommonCode::GetInstancePtr();
        auto* progress = dynamic_cast<KivPresetProgressPanel*> (common->getCurrentPopupPanel());
        auto* hint = common->getHintPanel();
        ASSERT_NE (progress, nullptr);
        ASSERT_NE (hint, nullptr);
        const auto hintCard = hint->getCardBounds() + hint->getPosition();
        EXPECT_FALSE (hintCard.intersects (progress->getCardBounds() + progress->getPosition())) << hintCard.toString();
        EXPECT_TRUE (window->getMagnifier()->getLocalBounds().contains (hintCard)) << hintCard.toString();
    }
    ASSERT_TRUE (pumpUntil ([&] { return ! proto->isBulkImportRunning(); }, 30000)) << sim->dumpLog();
    ASSERT_TRUE (settledAfterLoad());
    EXPECT_FALSE (proto->isChangingDevice());
}

// The device starts restoring its factory presets while an all-presets import runs: the restore
// message takes the import's place, and the import that then stops closes only its own progress,
// so that the message stays until the device has finished and says so.
TEST_P (PresetPanels, AnImportThatStopsDuringAFactoryRestoreLeavesTheRestoreMessage)
{
    const lumen::test::ScopedFullDeviceTime fullWaits;   // the held write waits the link's whole second
    const auto& t = mirror().traits;
    lumen::test::TempFolder in;
    const auto allFile = fourPresetAllFile (in.dir);
    ASSERT_TRUE (allFile.existsAsFile());

    // The first preset write is taken, the second one's answer kept, and every later one refused.
    sim->addFault (SimRequest::presetWrite, SimFault::held (1, 1));
    sim->addFault (SimRequest::presetWrite, SimFault::refuse (-1, 2));
    auto* proto = device::framingAProtocol (id());
    ASSERT_NE (proto, nullptr);
    chooser->answer = allFile;
    window->buttonClicked (toolbar().importButton);
    ASSERT_TRUE (pumpUntil ([&] { return sim->heldAnswerCount() == 1; }, 5000)) << sim->dumpLog();

    auto* common = CommonCode::GetInstancePtr();
    sim->startFactoryRestore();
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<RestoreMessagePanel*> (common->getCurrentPopupPanel()) != nullptr; }, 3000));
    juce::Component::SafePointer<juce::Component> message (common->getCurrentPopupPanel());
    ASSERT_TRUE (pumpUntil ([&] { return ! proto->isBulkImportRunning(); }, 30000)) << sim->dumpLog();
    EXPECT_EQ (hintText(), juce::translate ("Preset Import Stopped"));
    ASSERT_NE (message.getComponent(), nullptr) << "the restore message cannot be dismissed";
    EXPECT_EQ (common->getCurrentPopupPanel(), message.getComponent());

    sim->clearFaults();
    sim->releaseHeldAnswers();
    sim->finishFactoryRestore();
    auto* restore = dynamic_cast<RestoreMessagePanel*> (message.getComponent());
    ASSERT_TRUE (pumpUntil ([&] { return restore->isFinished(); }, 3000));
    EXPECT_EQ (restore->getLabel().getText(), juce::translate ("Restore All Preset To Finised"));
}

// File choosers opened before the device began restoring its factory presets answer while the
// restore message shows, running or finished: the file starts nothing and the message stays.
TEST_P (PresetPanels, AFileChosenDuringAFactoryRestoreStartsNothingAndTheMessageStays)
{
    lumen::test::TempFolder in;
    const auto single = in.dir.getChildFile ("one" + presetfile::extension (mirror().traits));
    const auto record = library().presetFileBytes (3);
    ASSERT_TRUE (single.replaceWithData (record.getData(), record.getSize()));
    const auto allFile = fourPresetAllFile (in.dir);
    ASSERT_TRUE (allFile.existsAsFile());

    struct Case { const char* label; bool finished; juce::File file; std::function<void (juce::File)> answer; };
    Case cases[] = {
        { "restoring, one preset", false, single, {} },
        { "finished, one preset", true, single, {} },
        { "finished, all presets", true, allFile, {} },
    };
    chooser->holdOpen = true;
    for (auto& c : cases)
    {
        window->buttonClicked (toolbar().importButton);
        ASSERT_TRUE (chooser->held != nullptr);
        c.answer = std::exchange (chooser->held, nullptr);
    }

    auto* common = CommonCode::GetInstancePtr();
    sim->startFactoryRestore();
    ASSERT_TRUE (pumpUntil ([&] { return dynamic_cast<RestoreMessagePanel*> (common->getCurrentPopupPanel()) != nullptr; }, 3000));
    juce::Component::SafePointer<juce::Component> message (common->getCurrentPopupPanel());
    auto* restore = dynamic_cast<RestoreMessagePanel*> (message.getComponent());
    ASSERT_TRUE (settled());
    sim->clearLog();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        if (c.finished && ! restore->isFinished())
        {
            sim->finishFactoryRestore();
            ASSERT_TRUE (pumpUntil ([&] { return restore->isFinished(); }, 3000));
        }
        c.answer (c.file);
        ASSERT_TRUE (settledAfterLoad());
        ASSERT_NE (message.getComponent(), nullptr) << "the restore message cannot be dismissed";
        EXPECT_EQ (common->getCurrentPopupPanel(), message.getComponent());
        EXPECT_EQ (window->getImportPanel(), nullptr);
        EXPECT_FALSE (library().isImportingAll());
        EXPECT_TRUE (sentKinds (*sim).empty()) << sim->dumpLog();
    }
}

TEST_P (PresetPanels, TheImportPanelClosesWhenTheDeviceGoesAway)
{
    lumen::test::TempFolder in;
    auto* panel = new PresetImportPanel (id(), in.dir.getChildFile ("x.preset"));
    window->getMagnifier()->addAndMakeVisible (panel);
    juce::Component::SafePointer<juce::Component> alive (panel);
    sim->unplug();
    EXPECT_TRUE (pumpUntil ([&] { return alive == nullptr; }, 10000));
}

TEST_P (PresetPanels, AFactoryRestoreIsFollowedFromStartToEnd)
{
    sim->startFactoryRestore();
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<RestoreMessagePanel*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel()) != nullptr; }, 3000));
    auto* message = dynamic_cast<RestoreMessagePanel*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel());
    const auto base = juce::translate ("Restore All Preset To Factory");
    EXPECT_EQ (message->getLabel().getText(), base);
    for (auto dots : { ".", "..", "...", "." })
    {
        message->timerCallback();
        EXPECT_EQ (message->getLabel().getText(), base + dots);
    }
    sim->finishFactoryRestore();
    ASSERT_TRUE (pumpUntil ([&] { return message->isFinished(); }, 3000));
    EXPECT_EQ (message->getLabel().getText(), juce::translate ("Restore All Preset To Finised"));
    message->timerCallback();
    EXPECT_EQ (message->getLabel().getText(), juce::translate ("Restore All Preset To Finised"));
}

INSTANTIATE_TEST_SUITE_P (Models, PresetPanels, ::testing::ValuesIn (presetModels()), lumen::test::ByModelName());
} // namespace
