#include "PresetPanels.h"
#include "PresetLibraryBorel.h"
#include "PresetLibraryFramingA.h"
#include "app/ShellModels.h"
#include "app/StandaloneFilterWindow.h"
#include "protocol/FramingAModels.h"

#include <map>

namespace presetpanels
{
namespace
{
/** The library of a framing-A model over its current singletons; rebuilt when the program made
    new ones (each window makes its own). */
PresetLibrary* framingALibrary (int deviceId, PresetLibraryFramingA::SaveStrategy strategy)
{
    struct Built
    {
        std::unique_ptr<PresetLibraryFramingA> library;
        const void* mirror = nullptr;
        const void* protocol = nullptr;
    };
    static std::map<int, Built> built;
    auto* mirror = framingA::dataMirror (deviceId);
    auto* protocol = framingA::protocolObject (deviceId);
    if (mirror == nullptr || protocol == nullptr)
        return nullptr;
    auto& b = built[deviceId];
    if (b.library == nullptr || b.mirror != mirror || b.protocol != protocol)
    {
        auto* row = shell::modelForDeviceId (deviceId);
        b.library = std::make_unique<PresetLibraryFramingA> (*mirror, *protocol, row != nullptr ? row->userPresets : mirror->presetCount,
                                                             strategy);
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
    // The Save button offers the drop-down for a user preset; a factory preset can only be
    // saved into a user slot, so the button opens the save-as grid at once.
    shell::PanelFactory::registerToolbarPanel (Kind::saveSelect, deviceId, [deviceId]() -> std::unique_ptr<juce::Component>
    {
        if (auto* library = PresetLibrary::forDevice (deviceId); library != nullptr && ! library->isUserSlot (library->currentSlot()))
        {
            juce::MessageManager::callAsync ([]
            {
                if (auto* common = CommonCode::getInstanceWithoutCreating())
                    if (auto* w = common->getStandaloneFilterWindow())
                        w->showPresetSaveAsPanel();
            });
            return nullptr;
        }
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
    // Ostra and OstraPlus have the device copy the current preset (and its IR) into the target
    // before the edit buffer is written there; Cindra, BorelPlus and Elvar write the edit buffer
    // into the target only. Every model then selects the target, so later edits land in it.
    // The save dialog opens with the current preset's stored name, on Elvar with the target's.
    const PresetLibraryFramingA::SaveStrategy copyThenWrite { true, true, false }, writeOnly { false, true, false },
                                              writeOnlyNamingTarget { false, true, true };
    for (int id : { (int) DEVICE_ID_OSTRA, (int) DEVICE_ID_OSTRAPLUS, (int) DEVICE_ID_CINDRA, (int) DEVICE_ID_BORELPLUS, (int) DEVICE_ID_ELVAR })
    {
        const auto strategy = id == DEVICE_ID_OSTRA || id == DEVICE_ID_OSTRAPLUS ? copyThenWrite
                            : id == DEVICE_ID_ELVAR ? writeOnlyNamingTarget : writeOnly;
        PresetLibrary::registerLibrary (id, [id, strategy] { return framingALibrary (id, strategy); });
        registerOverlays (id, true);
    }

    // Borel announces no factory restore, so it has no restore message; its all-presets file
    // goes to its protocol object's bulk import.
    PresetLibrary::registerLibrary (DEVICE_ID_BOREL, [] { return borelLibrary(); });
    registerOverlays (DEVICE_ID_BOREL, false);
    shell::PanelFactory::registerAllPresetsImport (DEVICE_ID_BOREL, [] (juce::File file)
    {
        KivMidiTransmissionBorel::GetInstancePtr()->importAllPresetList (file);
    });
}
} // namespace presetpanels
