/*
 * Walks the application through its screens and returns the list of pictures written. A walk
 * brings the window to a quiet state, opens something, lets the message loop run until it stands,
 * takes the shot through Shooter and closes it again. The order matters, as a panel, menu or hint
 * left open would show in the next picture. Panels and icons that are not there are passed over
 * without a picture. Waiting means running the loop, so all of it belongs on the message thread.
 */
#include "ScreenWalks.h"

#include <iostream>

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "app/MainWindow.h"
#include "app/MidiDevicePanel.h"
#include "app/ShellWiring.h"
#include "app/StandaloneFilterWindow.h"
#include "device/Operations.h"
#include "catalogue/ModelerConfig.h"
#include "link/KivMessageManager.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "panels/drumloop/KivDrumLoopPanel.h"
#include "panels/editing/KivSidePanelShared.h"
#include "panels/presets/PresetPanels.h"
#include "panels/settings/KivDeviceSettingPanel.h"
#include "panels/settings/KivSettingPanelOstraFamily.h"

namespace screenwalks
{
namespace
{
// Waiting runs the loop instead of sleeping, so timers, repaints and posted messages are handled
// meanwhile. That also means objects can be deleted during the call.
void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs the loop until the device link has sent everything queued and it stayed so a while. */
void settleQueue (int limitMs)
{
    // No link at all counts as an empty queue, and asking this way does not create one. The
    // outcome of the wait is not looked at: the walk goes on after the limit too.
    editing::settleUntil ([]
    {
        auto* midi = KivMidi::getInstanceWithoutCreating();
        return midi == nullptr || midi->getMidiIO()->getNumPendingMessages() == 0;
    }, limitMs);
    settle (100);
}

/** A hint card takes itself down 2000 ms after it was shown: the next screen waits for that. */
void waitForHintToGo()
{
    editing::settleUntil ([] { return CommonCode::GetInstancePtr()->getHintPanel() == nullptr; }, 5000);
    settle (40);
}

/** Waits until a hint card stands in the window with its text, so its shot shows it whole. */
void waitForHintShown()
{
    editing::settleUntil ([]
    {
        auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
        return hint != nullptr && hint->isShowing() && hint->getTextLabel().getText().isNotEmpty();
    }, 5000);
    settle (60);
}

// Names the pictures and gathers the files written: prefix `a` and screen `cutNews` with no suffix
// give a_cutNews.png.
struct Shooter
{
    juce::Component& window;
    juce::File folder;
    juce::String prefix;
    juce::String suffix = {};
    juce::Array<juce::File> written = {};

    void operator() (const juce::String& screen)
    {
        settle (60);
        editing::writeShotWithMenus (window, folder.getChildFile (prefix + "_" + screen + suffix + ".png"), written);
    }
};

// `type` is cast to LanguageType, so the numbers have to match that enum. 0 is left free to mean
// an unknown tag.
struct LanguageTag
{
    const char* tag;
    int type;
};

// Language types in the language manager's order.
constexpr LanguageTag languageTags[] = { { "en", 1 }, { "zh-Hans", 2 }, { "zh-Hant", 3 }, { "fr", 4 }, { "de", 5 },
                                         { "it", 6 }, { "ko", 7 },      { "es", 8 },      { "th", 9 }, { "ru", 10 } };

// Looks in either of the two settings panels. Null comes back when another panel or none is open,
// as a dynamic_cast of null is null. The box belongs to the panel, so use it while that is open.
juce::ComboBox* languageBoxOf (StandaloneFilterWindow& window)
{
    auto* panel = window.getToolbarPanel (shell::ToolbarPanel::settings);
    if (auto* device = dynamic_cast<KivDeviceSettingPanel*> (panel))
        return device->languageBox();
    if (auto* settings = dynamic_cast<KivSettingPanelOstraFamily*> (panel))
        return settings->languageBox.get();
    return nullptr;
}

/** Switches the interface language as the settings panel does, without storing the choice. */
void switchLanguage (int type)
{
    auto* languages = LanguageManager::GetInstancePtr();
    if (! languages->setType ((LanguageType) type))
        return;
    // Texts are renewed before the notice goes out, so that whoever hears it finds the new
    // language; the wait lets the posted notice be delivered.
    languages->updateCurrentLanguage();
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    settle (150);
}
} // namespace

int languageForTag (const juce::String& tag)
{
    // The comparison minds case: zh-Hans gives 2, zh-hans gives 0.
    for (auto& row : languageTags)
        if (tag == row.tag)
            return row.type;
    return 0;
}

juce::String languageTagList()
{
    juce::StringArray tags;
    for (auto& row : languageTags)
        tags.add (row.tag);
    return tags.joinIntoString ("|");
}

juce::Array<juce::File> walkDisconnected (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                          const juce::String& suffix)
{
    folder.createDirectory();
    Shooter shot { window, folder, prefix, suffix };
    shot ("connectNotice");
    if (auto* icon = window.getToolbar().midiIcon)
    {
        // The click is made on the window, so the icon's centre is converted to the window's
        // coordinates.
        const auto at = window.getLocalPoint (icon, icon->getLocalBounds().getCentre());
        editing::clickAt (window, at);
        settle (150);
        if (window.getMidiDevicePanel() != nullptr)
        {
            shot ("midiDevicePanel");
            editing::clickAt (window, at);   // the icon again closes the panel
            settle (150);
            // Closes the panel directly if the second click did not, so that it is not left over
            // for a later picture.
            if (window.getMidiDevicePanel() != nullptr)
                window.closeMidiDevicePanelLater();
            settle (100);
        }
    }
    return shot.written;
}

juce::Array<juce::File> walkRefused (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix)
{
    folder.createDirectory();
    Shooter shot { window, folder, prefix };
    // Without the refusal on screen there is nothing to shoot and the list comes back empty.
    if (window.getToolbar().versionError->isVisible())
        shot ("versionRefused");
    return shot.written;
}

juce::Array<juce::File> walkHints (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix)
{
    folder.createDirectory();
    Shooter shot { window, folder, prefix };
    window.closePanel();
    settleQueue (5000);
    waitForHintToGo();
    auto* common = CommonCode::GetInstancePtr();
    const std::pair<HintType, const char*> hints[] = { { HINT_SAVED_PRESET, "hintSaved" }, { HINT_LOAD_PRESET, "hintLoaded" },
                                                       { HINT_IR_UPDATE, "hintIRUpdated" }, { HINT_PASTE_IR, "hintIRPasted" } };
    // Each hint must be gone before the next is shown, or waitForHintShown would be satisfied by
    // the old card. As a card stays for 2000 ms, a round takes about that long.
    auto shotOfHint = [&] (const std::function<void()>& show, const char* name)
    {
        show();
        waitForHintShown();
        shot (name);
        waitForHintToGo();
    };
    // `kind = kind` makes a copy for the lambda, as C++17 does not let a structured binding be
    // captured by name.
    for (auto& [kind, name] : hints)
        shotOfHint ([common, kind = kind] { common->showHints (kind); }, name);
    shotOfHint ([common] { common->showHints (LUMENFOLD_IR_SAMPLING_RATE_ERROR); }, "hintIRFileError");

    // The news of an operation cut by a lost connection, as shown once the device is back.
    device::Operations::CutNews cut;
    // Sample numbers for the text, 15 of 36; no import is run.
    cut.kind = device::Operations::Kind::allPresetsImport;
    cut.holds = device::Operations::Holds::count;
    cut.held = 15;
    cut.total = 36;
    common->showCutNews (shell::cutNewsText (cut));
    editing::settleUntil ([common] { return common->getCutNewsPanel() != nullptr && common->getCutNewsPanel()->isShowing(); }, 3000);
    settle (100);
    shot ("cutNews");
    common->closeCutNews();
    settle (100);
    return shot.written;
}

juce::Array<juce::File> walkMenus (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix)
{
    folder.createDirectory();
    Shooter shot { window, folder, prefix };
    auto* common = CommonCode::GetInstancePtr();
    const auto toolbar = window.getToolbar();
    settleQueue (5000);
    waitForHintToGo();

    // The settings panel with its language list open.
    window.closePanel();
    window.buttonClicked (toolbar.settings);
    settle (100);
    if (auto* box = languageBoxOf (window))
    {
        box->showPopup();
        settle (300);
        shot ("settingsLanguage");
        box->hidePopup();
        juce::PopupMenu::dismissAllActiveMenus();
        settle (200);
    }
    window.closePanel();
    settle (100);

    // The drum panel's style menu, then its tempo being typed.
    window.buttonClicked (toolbar.drumLoop);
    settle (200);
    if (auto* drum = dynamic_cast<KivDrumLoopPanel*> (window.getToolbarPanel (shell::ToolbarPanel::drumLoop)))
    {
        // settle runs the loop, which may delete the panel, so this is asked after the waits
        // before `drum` is used again.
        const juce::Component::SafePointer<KivDrumLoopPanel> alive (drum);
        drum->showStyleMenu();
        settle (300);
        shot ("drumStyleMenu");
        juce::PopupMenu::dismissAllActiveMenus();
        settle (200);
        if (alive != nullptr)
        {
            drum->getTempoLabel().showEditor();
            if (auto* editor = drum->getTempoLabel().getCurrentTextEditor())
                editor->setText ("96", false);
            shot ("tempoEditor");
            // Passing true throws the typed 96 away, so the tempo stays as it was.
            if (alive != nullptr)
                drum->getTempoLabel().hideEditor (true);
        }
    }
    window.closePanel();
    settle (100);

    // The side list's factory tab, on the models with a factory bank.
    if (auto* side = dynamic_cast<KivSidePanelShared*> (window.getMainWindow()->getSidePanel()))
        if (side->factoryTab != nullptr && side->userTab != nullptr)
        {
            // triggerClick posts the click rather than performing it, so the list changes during
            // the wait.
            side->factoryTab->triggerClick();
            settle (200);
            shot ("sideListFactory");
            side->userTab->triggerClick();
            settle (200);
        }

    // The progress panel of a real export of every preset of the model, into a scratch folder.
    window.buttonClicked (toolbar.exportButton);
    settle (100);
    if (auto* exportPanel = dynamic_cast<presetpanels::PresetExportPanel*> (window.getToolbarPanel (shell::ToolbarPanel::exportPanel)))
    {
        const auto scratch = folder.getChildFile ("walkExport");
        scratch.deleteRecursively();
        scratch.createDirectory();
        // Shared with the callback, so the flag is still there if the export ends after the 60 s
        // wait has given up.
        auto finished = std::make_shared<bool> (false);
        // Sent synchronously, so the selection has been handled before startExport is called.
        exportPanel->getSelectAll().setToggleState (true, juce::sendNotificationSync);
        if (exportPanel->startExport (scratch, [finished] (juce::Array<juce::File>) { *finished = true; }))
        {
            editing::settleUntil ([finished] { return *finished; }, 60000);
            settle (100);
            shot ("progressExport");
        }
        // Also done when the export did not start, as is the removal of the scratch folder.
        common->closePopupPanel();
        settle (100);
        scratch.deleteRecursively();
    }
    window.closePanel();
    settle (100);
    return shot.written;
}

void keepLanguage (const juce::String& tag)
{
    // A language stored for the model arrives with the connection, so the traffic has to be over
    // before the language in use is compared.
    settleQueue (5000);
    waitForHintToGo();
    // The program started in the language; a choice stored for the model takes over on connect,
    // as it would for the user, so the walk puts the asked language back the settings panel's way.
    const int wanted = languageForTag (tag);
    if (wanted != 0 && (int) LanguageManager::GetInstancePtr()->getType() != wanted)
    {
        std::cout << "LumenfoldSim: the model's stored language replaced " << tag << " on connect; switched back\n";
        switchLanguage (wanted);
        settle (100);
    }
}

juce::Array<juce::File> tagShots (const juce::Array<juce::File>& shots, const juce::String& tag)
{
    juce::Array<juce::File> tagged;
    for (auto& shot : shots)
    {
        const auto target = shot.getSiblingFile (shot.getFileNameWithoutExtension() + "_" + tag + shot.getFileExtension());
        // Makes way for the new file: a_cutNews.png with tag fr replaces an older
        // a_cutNews_fr.png. A shot that cannot be moved is left out of the result.
        target.deleteFile();
        if (shot.moveFileTo (target))
            tagged.add (target);
    }
    return tagged;
}
} // namespace screenwalks
