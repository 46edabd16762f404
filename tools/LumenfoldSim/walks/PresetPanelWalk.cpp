#include "tools/LumenfoldSim/walks/PresetPanelWalk.h"
#include "panels/presets/PresetPanels.h"
#include "app/StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "link/KivMidi.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

namespace presetpanels
{
juce::Array<juce::File> walkPresetPanels (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix)
{
    juce::Array<juce::File> written;
    const int deviceId = ModelerConfig::GetInstancePtr()->getDeviceID();
    if (device::PresetLibrary::forDevice (deviceId) == nullptr)
        return written;
    folder.createDirectory();
    const juce::Component::SafePointer<StandaloneFilterWindow> alive (&window);

    auto settle = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };
    auto shot = [&] (const juce::String& state)
    {
        if (alive != nullptr)
            editing::writeShot (window, folder.getChildFile (prefix + "_" + state + ".png"), written);
    };
    // The editing walk before this one leaves re-reads of the current preset behind, whose end
    // closes any popup panel: let them finish first.
    for (int waited = 0; waited < 5000 && KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() > 0; waited += 100)
        settle (100);
    settle (300);

    auto toolbar = window.getToolbar();
    auto* common = CommonCode::GetInstancePtr();

    window.buttonClicked (toolbar.preset);
    shot ("presetList");
    window.closePanel();

    window.buttonClicked (toolbar.save);
    shot ("saveDropDown");
    window.closePanel();

    // Save As into another user slot, through to the device's answer; the list then shows the
    // target as the current preset.
    auto* library = device::PresetLibrary::forDevice (deviceId);
    const int target = library->currentSlot() == 1 ? 2 : 1;
    window.showPresetSaveAsPanel();
    shot ("saveAs");
    PresetSaveDialog::show (deviceId, target);
    shot ("saveDialog");
    if (auto* dialog = dynamic_cast<PresetSaveDialog*> (common->getCurrentPopupPanel()))
    {
        dialog->getNameField().setText ("Walk Save As", juce::sendNotificationSync);
        dialog->getOkButton().triggerClick();
        for (int waited = 0; waited < 10000 && alive != nullptr && common->getCurrentPopupPanel() != nullptr; waited += 50)
            settle (50);
        settle (100);
        if (alive != nullptr)
        {
            window.buttonClicked (toolbar.preset);
            shot ("saveAsDone");
            // The success hint goes by itself; the screens after this one are shot without it.
            editing::settleUntil ([common] { return common->getHintPanel() == nullptr; }, 5000);
        }
    }
    common->closePopupPanel();
    window.closePanel();

    window.buttonClicked (toolbar.exportButton);
    if (auto* exportPanel = dynamic_cast<PresetExportPanel*> (window.getToolbarPanel (shell::ToolbarPanel::exportPanel)))
        for (int slot : { 0, 2, 5 })
            exportPanel->toggleRow (slot);
    shot ("exportPresets");
    window.closePanel();

    // The import panel for a file that the walk never reads.
    if (auto panel = shell::PanelFactory::createImportPanel (deviceId, folder.getChildFile ("walk.preset")))
    {
        if (auto* magnifier = window.getMagnifier())
        {
            magnifier->addAndMakeVisible (panel.get());
            panel->setBounds (magnifier->getLocalBounds());
            if (auto* grid = dynamic_cast<PresetGridPanel*> (panel.get()))
                editing::clickAt (*grid, rowBounds (grid->getLayout(), 3).getCentre());
            shot ("importPreset");
        }
    }

    common->showRestorePanel();
    if (auto* restore = dynamic_cast<RestoreMessagePanel*> (common->getCurrentPopupPanel()))
    {
        restore->timerCallback();
        restore->timerCallback();
        shot ("restore");
        restore->restoreEnd();
        shot ("restoreFinished");
    }
    common->closePopupPanel();
    settle (50);
    return written;
}
} // namespace presetpanels
