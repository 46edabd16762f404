/*
 * Drives the window through two rounds of editing and saving one side-list row, with a picture
 * after each step. Clicks and knob turns go in through the same panels a user would use, and each
 * is followed by a settle so that the picture shows the state they led to. The optional pull and
 * plug-back come between choosing the row and the first edit, so both Saves then meet a device
 * that has been away.
 */
#include "tools/LumenfoldSim/walks/SaveTwiceWalk.h"

#include "app/MainWindow.h"
#include "app/StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "device/ModelDevice.h"
#include "panels/editing/KivSidePanelShared.h"
#include "panels/presets/PresetPanels.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

namespace savetwicewalk
{
juce::Array<juce::File> walkSaveTwice (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix, int row,
                                       const std::function<void()>& pull, const std::function<void()>& plugBack)
{
    juce::Array<juce::File> written;
    const int deviceId = ModelerConfig::GetInstancePtr()->getDeviceID();
    auto* side = dynamic_cast<KivSidePanelShared*> (window.getMainWindow()->getSidePanel());
    auto* model = device::forId (deviceId);
    // A row outside the list, or a missing panel or model, gives an empty result before the folder
    // is created.
    if (side == nullptr || side->cellRoot == nullptr || model == nullptr || ! juce::isPositiveAndBelow (row, side->cellRoot->rows.size()))
        return written;
    folder.createDirectory();
    auto& root = *side->cellRoot;

    const auto settle = [deviceId] { editing::settleOperations (deviceId); };
    const auto shot = [&] (const juce::String& state) { editing::writeShot (window, folder.getChildFile (prefix + "_saveTwice_" + state + ".png"), written); };

    editing::clickAt (root, root.rows[row]->getBounds().getCentre());
    settle();
    shot ("chosen");

    // Both callbacks have to be set; with just one, the whole cable part is skipped, pictures
    // included.
    if (pull && plugBack)
    {
        pull();
        // The window's own connection state is awaited because `pull` may return before the window
        // has noticed the loss.
        editing::settleUntil ([&window] { return ! window.isConnected(); }, 30000);
        settle();
        shot ("pulled");
        plugBack();
        editing::settleUntil ([&window] { return window.isConnected(); }, 60000);
        settle();
        shot ("back");
    }

    for (int round = 1; round <= 2; ++round)
    {
        const juce::String n (round);
        editing::turnAmpControl (deviceId);
        settle();
        shot ("edited" + n);

        window.buttonClicked (window.getToolbar().save);
        if (auto* dropDown = dynamic_cast<presetpanels::PresetSaveDropDown*> (window.getToolbarPanel (shell::ToolbarPanel::saveSelect)))
            dropDown->saveInPlace();
        settle();
        // The panel is looked up after settling, so round 1 gives either "save1OpenedSaveAs" or
        // "saved1". An open grid is closed here so that it does not cover the next round.
        if (window.getToolbarPanel (shell::ToolbarPanel::saveAs) != nullptr)
        {
            shot ("save" + n + "OpenedSaveAs");
            window.closePanel();
            settle();
        }
        else
            shot ("saved" + n);
    }
    return written;
}
} // namespace savetwicewalk
