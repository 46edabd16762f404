/*
 * Walks the settings screens through the toolbar buttons and the panels' own links, taking a
 * snapshot of the window at each. The class of the panel that the settings button opens decides
 * the route: KivDeviceSettingPanel leads to the MIDI chart and footswitch panel,
 * KivSettingPanelOstraFamily to the boot picture, MIDI map and pedal ranges, and another class or
 * none ends the walk with no files. Toolbar panels are fetched from the window and popups from
 * CommonCode, each by a dynamic_cast, so a screen that did not open is skipped. The message loop
 * runs between steps, since posted clicks and device answers take effect only there.
 */
#include "tools/LumenfoldSim/walks/SettingsWalk.h"
#include "panels/settings/KivBootPicturePanelOstraFamily.h"
#include "panels/settings/KivDeviceSettingPanel.h"
#include "panels/settings/KivFootPedalPanel.h"
#include "panels/settings/KivMidiChartPanel.h"
#include "panels/settings/KivMidiSettingPanelOstraFamily.h"
#include "panels/settings/KivPedalSettingPanelOstraFamily.h"
#include "panels/settings/KivSettingPanelOstraFamily.h"

#include "app/CommonCode.h"
#include "app/StandaloneFilterWindow.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "link/KivMidi.h"

namespace settingspanels
{
namespace
{
void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

juce::Image walkPicture()
{
    juce::Image im (juce::Image::ARGB, 1000, 600, true);
    juce::Graphics g (im);
    // The gradient runs from the top left to the bottom right corner, so a crop taken further
    // along it differs in colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d3b53), 0.0f, 0.0f, juce::Colour (0xff81ecc0), 1000.0f, 600.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (90.0f, juce::Font::bold));
    g.drawText ("Lumenfold", im.getBounds(), juce::Justification::centred);
    return im;
}

void pressAt (juce::Component& target, juce::Point<int> at)
{
    editing::clickAt (target, at);
}
} // namespace

juce::Array<juce::File> walkSettingsPanels (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                            std::function<void()> slowUploadMidway)
{
    juce::Array<juce::File> written;
    folder.createDirectory();
    auto shot = [&] (const juce::String& screen)
    {
        settle (80);
        const auto file = folder.getChildFile (prefix + "_" + screen + ".png");
        // A juce::FileOutputStream opens an existing file at its end, so without the deletion a
        // second walk would append its PNG behind the old one.
        file.deleteFile();
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true);
        juce::FileOutputStream out (file);
        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
            written.add (file);
    };
    const auto toolbar = window.getToolbar();
    auto* common = CommonCode::GetInstancePtr();

    // Earlier steps may have started a read of the current preset, whose end empties the popup
    // slot: let the device's traffic end first.
    const auto start = juce::Time::getMillisecondCounter();
    // Ends after five checks in a row, about 100 ms apart, that find no message pending; one busy
    // check sets the count back to 0. Two quiet checks, a busy one and five quiet ones thus end it
    // at the eighth. With no KivMidi instance a check counts as quiet, and after 20 seconds the
    // walk goes on regardless.
    for (int quiet = 0; quiet < 5 && juce::Time::getMillisecondCounter() - start < 20000;)
    {
        settle (100);
        auto* midi = KivMidi::getInstanceWithoutCreating();
        quiet = midi == nullptr || midi->getMidiIO()->getNumPendingMessages() == 0 ? quiet + 1 : 0;
    }

    // Closes the settings panel and opens the pedal panel.
    auto toPedalPanel = [&]
    {
        window.closePanel();
        settle (50);
        window.buttonClicked (toolbar.expPedal);
        settle (100);
    };

    window.buttonClicked (toolbar.settings);
    settle (50);
    if (auto* device = dynamic_cast<KivDeviceSettingPanel*> (window.getToolbarPanel (shell::ToolbarPanel::settings)))
    {
        // Cindra, BorelPlus, Elvar and Borel: settings, MIDI chart, pedal panel.
        shot ("settings");
        if (auto* midi = device->button (SettingsControl::midiButton))
        {
            // triggerClick only posts the click, so the popup cannot be looked up until the loop
            // has run.
            midi->triggerClick();
            settle (50);
            if (auto* chart = dynamic_cast<KivMidiChartPanel*> (common->getCurrentPopupPanel()))
            {
                shot ("midiChart");
                // The rows' full height lies past the last scroll position, and the viewport
                // limits it to the end: 900 pixels of rows in a 400 pixel view would stop at 500.
                chart->viewport.setViewPosition (0, chart->rows.getHeight());
                shot ("midiChartEnd");
                common->closePopupPanel();
            }
        }
        toPedalPanel();
        if (auto* foot = dynamic_cast<KivFootPedalPanel*> (window.getToolbarPanel (shell::ToolbarPanel::pedal)))
        {
            shot ("pedal");
            // The function menu of the first footswitch (or of the expression pedal), open.
            foot->openMenu (0);
            settle (300);
            editing::writeShotWithMenus (window, folder.getChildFile (prefix + "_pedalMenu.png"), written);
            juce::PopupMenu::dismissAllActiveMenus();
            settle (200);
            window.closePanel();
            settle (50);
        }
        return written;
    }
    auto* settings = dynamic_cast<KivSettingPanelOstraFamily*> (window.getToolbarPanel (shell::ToolbarPanel::settings));
    if (settings == nullptr)
        return written;
    shot ("settings");

    pressAt (*settings, settings->bootPictureLink->getBounds().getCentre());
    settle (50);
    if (auto* boot = dynamic_cast<KivCustomBootUpPicturePanelOstraFamily*> (common->getCurrentPopupPanel()))
    {
        // The nested loops below can let the panel be deleted while the walk waits. The
        // SafePointer then turns null, which is why each wait tests it before reading a field.
        const juce::Component::SafePointer<KivCustomBootUpPicturePanelOstraFamily> alive (boot);
        shot ("bootPicture");
        boot->takePicture (walkPicture());
        shot ("bootPictureCrop");

        if (slowUploadMidway)
            slowUploadMidway();
        // JUCE puts a newly added child last by default, so the editor is looked for there. With
        // no children the index is -1, which gives null and skips the crop.
        if (auto* editor = dynamic_cast<KivCustomBootUpPictureEditorPanelOstraFamily*> (boot->getChildComponent (boot->getNumChildComponents() - 1)))
        {
            editor->cropViewport->setViewPosition (100, 60);
            editor->cropOkButton->triggerClick();
        }
        // The upload under way: shown once its progress has reached the middle chunk, whose
        // answer the device holds back (without the hold the upload may end before the shot).
        editing::settleUntil ([&alive] { return alive == nullptr || alive->uploading; }, 5000);
        // This wait also ends when nothing is uploading, so the one above has to see the start
        // first. Doubling the count avoids rounding: of 7 chunks, 3 give 6 and wait on, 4 give 8
        // and pass. A total of 0 is excluded because 0 >= 0 would pass at once.
        editing::settleUntil ([&alive] { return alive == nullptr || ! alive->uploading
                                                || (alive->uploadTotal > 0 && alive->uploadAcked * 2 >= alive->uploadTotal); }, 20000);
        shot ("bootPictureUpload");
        const auto uploadStart = juce::Time::getMillisecondCounter();
        // Waits up to 90 seconds for the end. The unsigned subtraction stays right even if the
        // millisecond counter wraps meanwhile.
        while (alive != nullptr && alive->uploading && juce::Time::getMillisecondCounter() - uploadStart < 90000)
            settle (50);
        shot ("bootPictureDone");
        common->closePopupPanel();
        // The upload's success hint goes before the next screen.
        editing::settleUntil ([common] { return common->getHintPanel() == nullptr; }, 5000);
        settle (50);
    }

    // The settings panel may have been closed or replaced during the upload, so the old pointer is
    // compared with the window's current panel before it is used again.
    if (window.getToolbarPanel (shell::ToolbarPanel::settings) == settings)
    {
        pressAt (*settings, settings->customMidiLink->getBounds().getCentre());
        settle (50);
        if (auto* map = dynamic_cast<KivMidiSettingPanelOstraFamily*> (common->getCurrentPopupPanel()))
        {
            shot ("midiMap");
            map->openPicker (3);
            shot ("midiMapPicker");
            common->closePopupPanel();
            settle (50);
        }
    }
    toPedalPanel();
    if (auto* pedal = dynamic_cast<KivPedalSettingPanelOstraFamily*> (window.getToolbarPanel (shell::ToolbarPanel::pedal)))
    {
        shot ("pedal");
        pressAt (*pedal, pedal->clickCells[4]->getBounds().getCentre());
        shot ("pedalMenu");
        // The menu is dropped before the right click so that the range picture is taken without
        // it.
        pedal->dropMenu();
        editing::clickAt (*pedal, pedal->clickCells[1]->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
        shot ("pedalRange");
        window.closePanel();
        settle (50);
    }
    return written;
}
} // namespace settingspanels
