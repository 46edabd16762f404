#include "tools/LumenfoldSim/walks/SwapWalk.h"

#include "app/CommonCode.h"
#include "app/KivCutNewsPanel.h"
#include "app/KivHintPanel.h"
#include "app/MainWindow.h"
#include "app/StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "link/KivMidi.h"
#include "panels/editing/KivSidePanelShared.h"
#include "panels/presets/PresetPanels.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "widgets/WidgetDataMirror.h"

namespace swapwalk
{
juce::Array<juce::File> walkSwapCurrent (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                         int from, int to, const std::function<void()>& duringDrag)
{
    Extras extras;
    extras.duringDrag = duringDrag;
    return walkSwapCurrent (window, folder, prefix, from, to, extras);
}

juce::Array<juce::File> walkSwapCurrent (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix,
                                         int from, int to, const Extras& extras)
{
    const auto& duringDrag = extras.duringDrag;
    const auto report = [&extras] (const juce::String& line) { if (extras.report) extras.report (line); };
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

    // The list shows the row first, as a user's pointer finds it (the list may stand scrolled
    // to the device's current row); a click on the row makes it current; the press of the drag
    // then holds the current row.
    if (root.viewport != nullptr)
    {
        const auto row = root.rows[from]->getBounds();
        const int top = root.viewport->getViewPositionY(), height = root.viewport->getViewHeight();
        if (row.getY() < top || row.getBottom() > top + height)
            root.viewport->setViewPosition (root.viewport->getViewPositionX(), juce::jmax (0, row.getY() - row.getHeight()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    root.mouseDown (event (centre (from)));
    root.mouseUp (event (centre (from)));
    settle();
    shot ("chosen");

    if (extras.editFirst)
    {
        // The amp's first control, turned as its knob turns it: stored, then sent.
        int value = 0;
        if (const int cc = editing::turnAmpControl (deviceId, &value); cc > 0)
            report ("turned the amp's control " + juce::String (cc) + " to " + juce::String (value));
        settle();
        shot ("edited");
    }

    // Where the cable goes under the swap, the drag comes as a user's does, long after the
    // connect: the link no longer looks at the ports on its own, and only the USB watcher's
    // report of the pull tells the program that the device went.
    if (extras.replug)
        editing::settleUntil ([] {
            auto* midi = KivMidi::getInstanceWithoutCreating();
            return midi == nullptr || ! midi->getMidiIO()->isPolling();
        }, 30000);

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
    if (extras.replug)
    {
        // The cable goes under the swap; the device is plugged back in and the reconnect tells
        // what the swap left, on a card the user closes.
        auto* common = CommonCode::GetInstancePtr();
        editing::settleUntil ([&window] { return ! window.isConnected(); }, 30000);
        shot ("pulled");
        editing::settleUntil ([deviceId] { return ! device::operationsFor (deviceId).busy(); }, 30000);
        extras.replug();
        editing::settleUntil ([&window] { return window.isConnected(); }, 60000);
        editing::settleUntil ([common] { return common->getCutNewsPanel() != nullptr && common->getCutNewsPanel()->isVisible(); }, 30000);
        settle();
        shot ("news");
        if (auto* news = common->getCutNewsPanel())
        {
            report ("the card: " + news->getTextLabel().getText().replace ("\n", " / "));
            news->getOkButton().triggerClick();
        }
        else
            report ("no card was shown");
        settle();
        shot ("newsClosed");
    }
    else
    {
        settle();
        shot ("swapped");
    }

    auto toolbar = window.getToolbar();
    window.buttonClicked (toolbar.save);
    shot ("saveDropDown");
    if (auto* dropDown = dynamic_cast<presetpanels::PresetSaveDropDown*> (window.getToolbarPanel (shell::ToolbarPanel::saveSelect)))
        dropDown->saveInPlace();
    settle();
    shot ("saved");
    auto* saveAs = window.getToolbarPanel (shell::ToolbarPanel::saveAs);
    auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
    report (saveAs != nullptr && saveAs->isShowing() ? juce::String ("the Save opened Save As")
                                                     : "the Save: " + (hint != nullptr && hint->isVisible() ? hint->getTextLabel().getText() : juce::String ("no hint")));
    return written;
}
} // namespace swapwalk
