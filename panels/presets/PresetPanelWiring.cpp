#include "PresetPanels.h"
#include "PresetLibraryFramingA.h"
#include "app/ShellModels.h"
#include "protocol/KivMidiTransmissionOstra.h"
#include "protocol/KivMidiTransmissionOstraPlus.h"

namespace presetpanels
{
namespace
{
/** The library of a framing-A model over its current singletons; rebuilt when the program made
    new ones (each window makes its own). */
template <typename Mirror, typename Protocol>
PresetLibrary* framingALibrary (int deviceId, PresetLibraryFramingA::SaveStrategy strategy)
{
    static std::unique_ptr<PresetLibraryFramingA> library;
    static const void* builtFor[2] = { nullptr, nullptr };
    auto* mirror = Mirror::GetInstancePtr();
    auto* protocol = Protocol::GetInstancePtr();
    if (library == nullptr || builtFor[0] != mirror || builtFor[1] != protocol)
    {
        auto* row = shell::modelForDeviceId (deviceId);
        library = std::make_unique<PresetLibraryFramingA> (*mirror, *protocol, row != nullptr ? row->userPresets : mirror->presetCount,
                                                           strategy);
        builtFor[0] = mirror;
        builtFor[1] = protocol;
    }
    return library.get();
}

void registerOverlays (int deviceId)
{
    using Kind = shell::ToolbarPanel;
    shell::PanelFactory::registerToolbarPanel (Kind::presetList, deviceId, [deviceId] { return std::make_unique<PresetListPanel> (deviceId); });
    shell::PanelFactory::registerToolbarPanel (Kind::saveAs, deviceId, [deviceId] { return std::make_unique<PresetSaveAsPanel> (deviceId); });
    shell::PanelFactory::registerToolbarPanel (Kind::exportPanel, deviceId, [deviceId] { return std::make_unique<PresetExportPanel> (deviceId); });
    shell::PanelFactory::registerToolbarPanel (Kind::saveSelect, deviceId, [deviceId] { return std::make_unique<PresetSaveDropDown> (deviceId); });
    shell::PanelFactory::registerImportPanel (deviceId, [deviceId] (juce::File file) { return std::make_unique<PresetImportPanel> (deviceId, file); });
    CommonCode::registerDefaultPopupPanel (CommonCode::PopupKind::factoryRestore, deviceId,
                                           [deviceId] { return std::make_unique<RestoreMessagePanel> (deviceId); });
}
} // namespace

void registerPresetPanels()
{
    // Ostra and OstraPlus: the device copies the current preset (and its IR) into the target
    // before the edit buffer is written there.
    const PresetLibraryFramingA::SaveStrategy copyThenWrite { true, true };
    PresetLibrary::registerLibrary (DEVICE_ID_OSTRA, [copyThenWrite] {
        return framingALibrary<UserDataOstra, KivMidiTransmissionOstra> (DEVICE_ID_OSTRA, copyThenWrite);
    });
    PresetLibrary::registerLibrary (DEVICE_ID_OSTRAPLUS, [copyThenWrite] {
        return framingALibrary<UserDataOstraPlus, KivMidiTransmissionOstraPlus> (DEVICE_ID_OSTRAPLUS, copyThenWrite);
    });

    for (int id : { (int) DEVICE_ID_OSTRA, (int) DEVICE_ID_OSTRAPLUS })
        registerOverlays (id);
}
} // namespace presetpanels
