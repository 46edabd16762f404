#include "tools/LumenfoldSim/walks/SwapWalk.h"

#include "app/MainWindow.h"
#include "app/StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "device/Operations.h"
#include "link/KivMidi.h"
#include "panels/editing/KivSidePanelShared.h"
#include "panels/presets/PresetPanels.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

namespace swapwalk
{
juce::Array<juce::File> walkSwapCurrent (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                         int from, int to, const std::function<void()>& duringDrag)
{
    juce::Array<juce::File> written;
    const int deviceId = ModelerConfig::GetInstancePtr()->getDeviceID();
    auto* side = dynamic_cast<KivSidePanelShared*> (window.getMainWindow()->getSidePanel());
    if (side == nullptr || side->cellRoot == nullptr || ! juce::isPositiveAndBelow (from, side->cellRoot->rows.size())
        || ! juce::isPositiveAndBelow (to, side->cellRoot->rows.size()))
        return written;
    folder.createDirectory();
    auto& root = *side->cellRoot;

    const auto quiet = [deviceId] {
        auto* midi = KivMidi::getInstanceWithoutCreating();
        return ! device::operationsFor (deviceId).busy() && (midi == nullptr || midi->getMidiIO()->getNumPendingMessages() == 0);
    };
    const auto settle = [&quiet] {
        editing::settleUntil (quiet, 20000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    };
    const auto shot = [&] (const juce::String& state) { editing::writeShot (window, folder.getChildFile (prefix + "_swapCurrent_" + state + ".png"), written); };
    const auto event = [&root] (juce::Point<int> at) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, at.toFloat(), juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, &root, &root,
                                 juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
    };
    const auto centre = [&root] (int row) { return root.rows[row]->getBounds().getCentre(); };

    // A click on the row makes it current; the press of the drag then holds the current row.
    root.mouseDown (event (centre (from)));
    root.mouseUp (event (centre (from)));
    settle();
    shot ("chosen");

    root.mouseDown (event (centre (from)));
    for (int k = 1; k <= 8; ++k)
    {
        root.mouseDrag (event (centre (from) + (centre (to) - centre (from)) * k / 8));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (k == 4 && duringDrag)
        {
            duringDrag();
            settle();
            shot ("deviceChose");
        }
    }
    shot ("dragging");
    root.mouseUp (event (centre (to)));
    settle();
    shot ("swapped");

    auto toolbar = window.getToolbar();
    window.buttonClicked (toolbar.save);
    shot ("saveDropDown");
    if (auto* dropDown = dynamic_cast<presetpanels::PresetSaveDropDown*> (window.getToolbarPanel (shell::ToolbarPanel::saveSelect)))
        dropDown->saveInPlace();
    settle();
    shot ("saved");
    return written;
}
} // namespace swapwalk
