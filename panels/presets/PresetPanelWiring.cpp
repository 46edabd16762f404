#include "PresetPanels.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/presets/PresetPanelLayout.h"

namespace presetpanels
{
namespace
{
void registerOverlays (int deviceId, bool hasRestoreMessage)
{
    using Kind = shell::ToolbarPanel;
    shell::PanelFactory::registerToolbarPanel (Kind::presetList, deviceId, [deviceId] { return std::make_unique<PresetListPanel> (deviceId); });
    shell::PanelFactory::registerToolbarPanel (Kind::saveAs, deviceId, [deviceId] { return std::make_unique<PresetSaveAsPanel> (deviceId); });
    shell::PanelFactory::registerToolbarPanel (Kind::exportPanel, deviceId, [deviceId] { return std::make_unique<PresetExportPanel> (deviceId); });
    // The Save button offers the drop-down for a user preset; a factory preset opens the
    // save-as grid instead.
    shell::PanelFactory::registerToolbarPanel (Kind::saveSelect, deviceId, [deviceId]() -> std::unique_ptr<juce::Component>
    {
        if (PresetSaveDropDown::opensSaveAsGridInstead (deviceId))
            return nullptr;
        return std::make_unique<PresetSaveDropDown> (deviceId);
    });
    shell::PanelFactory::registerImportPanel (deviceId, [deviceId] (juce::File file) { return std::make_unique<PresetImportPanel> (deviceId, file); });
    if (hasRestoreMessage)
        CommonCode::registerDefaultPopupPanel (CommonCode::PopupKind::factoryRestore, deviceId,
                                               [deviceId] { return std::make_unique<RestoreMessagePanel> (deviceId); });
}
} // namespace

void registerPresetPanels()
{
    // A model that announces no factory restore (Borel) has no restore message.
    for (auto& model : lumen::catalogue::models())
        registerOverlays (model.deviceId, dialogLayout (model.deviceId).hasRestoreMessage);
}
} // namespace presetpanels
