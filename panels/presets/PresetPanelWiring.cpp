#include "PresetPanels.h"
#include "PresetLibraryBorel.h"
#include "PresetLibraryFramingA.h"
#include "app/ShellModels.h"
#include "app/StandaloneFilterWindow.h"
#include "device/ModelDevice.h"

#include <map>

namespace presetpanels
{
namespace
{
/** The library of a framing-A model over its current singletons; rebuilt when the program made
    new ones (each window makes its own). */
PresetLibrary* framingALibrary (int deviceId)
{
    struct Built
    {
        std::unique_ptr<PresetLibraryFramingA> library;
        const void* mirror = nullptr;
        const void* protocol = nullptr;
    };
    static std::map<int, Built> built;
    auto* mirror = device::framingAMirror (deviceId);
    auto* protocol = device::framingAProtocol (deviceId);
    if (mirror == nullptr || protocol == nullptr)
        return nullptr;
    auto& b = built[deviceId];
    if (b.library == nullptr || b.mirror != mirror || b.protocol != protocol)
    {
        // The slots the panels treat as the user's are the ones an all-patch file carries.
        b.library = std::make_unique<PresetLibraryFramingA> (*mirror, *protocol, mirror->traits.patchSlots());
        b.mirror = mirror;
        b.protocol = protocol;
    }
    return b.library.get();
}

/** Borel's library over its current singletons, rebuilt as the framing-A ones are. */
PresetLibrary* borelLibrary()
{
    static std::unique_ptr<PresetLibraryBorel> built;
    static const void* builtFor = nullptr;
    auto* protocol = KivMidiTransmissionBorel::GetInstancePtr();
    if (built == nullptr || builtFor != protocol)
    {
        built = std::make_unique<PresetLibraryBorel> (protocol->mirror, *protocol);
        builtFor = protocol;
    }
    return built.get();
}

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
    {
        PresetLibrary::registerLibrary (id, [id] { return framingALibrary (id); });
        registerOverlays (id, true);
    }

    // Borel announces no factory restore, so it has no restore message; its all-presets file
    // goes to its protocol object's bulk import.
    PresetLibrary::registerLibrary (DEVICE_ID_BOREL, [] { return borelLibrary(); });
    registerOverlays (DEVICE_ID_BOREL, false);
    shell::PanelFactory::registerAllPresetsImport (DEVICE_ID_BOREL, [] (juce::File file, std::function<void (bool)> done)
    {
        KivMidiTransmissionBorel::GetInstancePtr()->importAllPresetList (file, std::move (done));
    });
}
} // namespace presetpanels
