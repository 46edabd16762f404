#pragma once

#include "tests/shell/ShellFixture.h"
#include "panels/presets/PresetPanels.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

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

/** The text of the hint on show, or empty. */
inline juce::String hintText()
{
    auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
    return hint != nullptr ? hint->getTextLabel().getText() : juce::String();
}
} // namespace presettest
