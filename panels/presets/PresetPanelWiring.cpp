#include "PresetPanels.h"
#include "app/ShellModels.h"
#include "app/StandaloneFilterWindow.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"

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
    for (int id : { (int) DEVICE_ID_OSTRA, (int) DEVICE_ID_OSTRAPLUS, (int) DEVICE_ID_CINDRA, (int) DEVICE_ID_BORELPLUS, (int) DEVICE_ID_ELVAR })
        registerOverlays (id, true);

    // Borel announces no factory restore, so it has no restore message; its all-presets file
    // goes to its protocol object's bulk import.
    registerOverlays (DEVICE_ID_BOREL, false);
    shell::PanelFactory::registerAllPresetsImport (DEVICE_ID_BOREL, [] (juce::File file, std::function<void (bool)> done)
    {
        KivMidiTransmissionBorel::GetInstancePtr()->importAllPresetList (file, std::move (done));
    });
}
} // namespace presetpanels
