#pragma once

#include "tests/shell/SimShellFixture.h"
#include "panels/presets/PresetPanels.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "panels/editing/KivSidePanelShared.h"
#include "device/ModelDevice.h"
#include "link/NotificationId.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

/** What the preset overlay tests of every model do through the window. */
namespace presettest
{
/** Opens a toolbar overlay as its toolbar button does (the save-as grid as the save road does). */
template <typename Panel>
Panel* openToolbarPanel (StandaloneFilterWindow& window, shell::ToolbarPanel kind)
{
    auto tb = window.getToolbar();
    if (kind == shell::ToolbarPanel::saveAs)
        window.showPresetSaveAsPanel();
    else
        window.buttonClicked (kind == shell::ToolbarPanel::presetList ? tb.preset
                              : kind == shell::ToolbarPanel::exportPanel ? tb.exportButton : tb.save);
    return dynamic_cast<Panel*> (window.getToolbarPanel (kind));
}

/** Opens the save dialog for `target` from the save-as grid, as a click on its row does. */
inline presetpanels::PresetSaveDialog* openSaveDialog (StandaloneFilterWindow& window, int target)
{
    auto* grid = openToolbarPanel<presetpanels::PresetSaveAsPanel> (window, shell::ToolbarPanel::saveAs);
    if (grid == nullptr)
        return nullptr;
    editing::clickAt (*grid, presetpanels::rowBounds (grid->getLayout(), target).getCentre());
    return dynamic_cast<presetpanels::PresetSaveDialog*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel());
}

/** The toolbar's Save, as its drop-down's "Save" runs it. False where no drop-down opened (a
    factory preset's Save opens the save-as grid instead). */
inline bool saveFromDropDown (StandaloneFilterWindow& window)
{
    auto* dropDown = openToolbarPanel<presetpanels::PresetSaveDropDown> (window, shell::ToolbarPanel::saveSelect);
    if (dropDown == nullptr)
        return false;
    dropDown->saveInPlace();
    return true;
}

/** The text of the hint on show, or empty. */
inline juce::String hintText()
{
    auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
    return hint != nullptr ? hint->getTextLabel().getText() : juce::String();
}
/** Recalls three presets of the connected model, one by each road: a click in the toolbar's list,
    a click in a side list, and the device's own choice (`chooseOnDevice`). Every road must post the
    same notices first (preset names, current preset loaded, preset list, side-list scroll) with the
    scroll naming its road, and only the list that was clicked keeps its place: the side list
    scrolls the current row to its top after the other two. Slots 7, 4 and 9 lie in the first bank and
    within the side list's scroll range on every model. */
inline void expectOneRecall (StandaloneFilterWindow& window, int deviceId, std::function<int()> currentSlot,
                             std::function<void (int)> chooseOnDevice, std::function<bool()> settled)
{
    KivSidePanelShared side (device::forId (deviceId)->sideList());
    auto& root = *side.cellRoot;
    const int rowHeight = root.rows[1]->getY() - root.rows[0]->getY();
    ASSERT_GT (rowHeight, 0);

    struct Heard final : juce::KivMessageManagerListener
    {
        Heard() { juce::KivMessageManager::getInstance()->addListener (this); }
        ~Heard() override { juce::KivMessageManager::getInstance()->removeListener (this); }
        void handleNotification (int id, void* data, int size) override
        {
            if (id == NOTIFY_SIDE_LIST_REFRESH)
                return;   // the side list's own follow-up of the preset list change
            ids.push_back (id);
            PresetRecallOrigin origin {};
            if (id == NOTIFY_SIDE_LIST_SCROLL)
                origins.push_back (readRecallOrigin (data, size, origin) ? (int) origin : -1);
        }
        using juce::KivMessageManagerListener::handleNotification;
        std::vector<int> ids, origins;
    };

    struct Road
    {
        const char* name;
        int slot;
        PresetRecallOrigin origin;
        std::function<void (int)> recall;
    };
    const Road roads[] = {
        { "the toolbar's list", 7, PresetRecallOrigin::toolbarList, [&window] (int slot) {
              if (auto* list = openToolbarPanel<presetpanels::PresetListPanel> (window, shell::ToolbarPanel::presetList))
                  editing::clickAt (*list, presetpanels::rowBounds (list->getLayout(), slot).getCentre());
          } },
        { "the side list", 4, PresetRecallOrigin::sideList, [&root] (int slot) { editing::clickAt (root, root.rows[slot]->getBounds().getCentre()); } },
        { "the device", 9, PresetRecallOrigin::device, chooseOnDevice },
    };

    const std::vector<int> recallNotices { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED,
                                           NOTIFY_SIDE_LIST_SCROLL };
    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.name);
        ASSERT_NE (currentSlot(), road.slot);
        side.viewport.setViewPosition (0, 0);
        Heard heard;
        road.recall (road.slot);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return currentSlot() == road.slot; }, 10000));
        ASSERT_TRUE (settled());

        // The recall's own notices come first; what the model does next (an edited mark, a read
        // of what the device now holds) may follow on any road.
        ASSERT_GE (heard.ids.size(), recallNotices.size());
        EXPECT_EQ (std::vector<int> (heard.ids.begin(), heard.ids.begin() + (long) recallNotices.size()), recallNotices);
        ASSERT_FALSE (heard.origins.empty());
        EXPECT_EQ (heard.origins.front(), (int) road.origin);
        EXPECT_TRUE (root.rows[road.slot]->selected);
        EXPECT_EQ (side.viewport.getViewPositionY(), road.origin == PresetRecallOrigin::sideList ? 0 : road.slot * rowHeight);
    }
}

/** The whole program with its preset overlays registered, connected (plugIn) to a simulated
    device, with the waits and window roads the preset overlay tests use. */
class PresetShell : public SimShellFixture
{
public:
    void SetUp() override
    {
        SimShellFixture::SetUp();
        presetpanels::registerPresetPanels();
    }

    /** Plugs `made` in as the device with id `id`, then empties its log. */
    void plugInQuiet (std::unique_ptr<lumen::sim::SimulatedDevice> made, int id)
    {
        plugIn (std::move (made), id);
        sim->clearLog();
    }

    static bool idle() { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }
    /** A loaded preset's follow-up step comes this long after the device's acknowledgement. */
    static constexpr int loadFollowUpMs = 300;
    /** The link is quiet: the queue empty, the answers delivered and the steps they started run. */
    static bool settled (int deferMs = 1)
    {
        return lumen::test::settleLink (*KivMidi::GetInstancePtr()->getMidiIO(), 30000, deferMs);
    }
    /** settled, with the follow-up steps of loaded presets. */
    static bool settledAfterLoad() { return settled (loadFollowUpMs); }

    template <typename Panel>
    Panel* openToolbarPanel (shell::ToolbarPanel kind) { return presettest::openToolbarPanel<Panel> (*window, kind); }
    presetpanels::PresetSaveDialog* openSaveDialog (int target) { return presettest::openSaveDialog (*window, target); }
    static juce::String hintText() { return presettest::hintText(); }
};
} // namespace presettest
