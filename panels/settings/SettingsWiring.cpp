#include "KivBootPicturePanelOstraFamily.h"
#include "KivDeviceSettingPanel.h"
#include "KivMidiChartPanel.h"
#include "KivFootPedalPanel.h"
#include "KivMidiSettingPanelOstraFamily.h"
#include "KivPedalSettingPanelOstraFamily.h"
#include "KivSettingPanelOstraFamily.h"

#include "app/CommonCode.h"
#include "app/ShellPanels.h"
#include "catalogue/DeviceId.h"
#include "panels/settings/SettingsWiring.h"

namespace
{
template <typename Settings, typename Pedal, typename BootPicture, typename MidiMap>
void registerModel (const OstraSettingsRow& t)
{
    using shell::ToolbarPanel;
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, t.deviceId, [] { return std::make_unique<Settings>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::pedal, t.deviceId, [] { return std::make_unique<Pedal>(); });
    auto* common = CommonCode::GetInstancePtr();
    common->registerPopupPanel (CommonCode::PopupKind::bootUpPicture, t.deviceId, [] { return std::make_unique<BootPicture>(); });
    common->registerPopupPanel (CommonCode::PopupKind::midiSetting, t.deviceId, [] { return std::make_unique<MidiMap>(); });
}
} // namespace

void registerSettingsPanels()
{
    registerModel<KivSettingPanelOstra, KivPedalSettingPanelOstra, KivCustomBootUpPicturePanelOstra, KivMidiSettingPanelOstra> (ostraSettingsRows::ostra);
    registerModel<KivSettingPanelOstraPlus, KivPedalSettingPanelOstraPlus, KivCustomBootUpPicturePanelOstraPlus, KivMidiSettingPanelOstraPlus> (
        ostraSettingsRows::ostraPlus);

    using shell::ToolbarPanel;
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, DEVICE_ID_CINDRA, [] { return std::make_unique<KivSettingPanelCindra>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, DEVICE_ID_BORELPLUS, [] { return std::make_unique<KivSettingPanelBorelPlus>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, DEVICE_ID_ELVAR, [] { return std::make_unique<KivSettingPanelElvar>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, DEVICE_ID_BOREL, [] { return std::make_unique<KivSettingPanel>(); });

    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::pedal, DEVICE_ID_CINDRA, [] { return std::make_unique<KivPedalSettingPanelCindra>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::pedal, DEVICE_ID_BORELPLUS, [] { return std::make_unique<KivPedalSettingPanelBorelPlus>(); });
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::pedal, DEVICE_ID_ELVAR, [] { return std::make_unique<KivPedalSettingPanelElvar>(); });

    auto* common = CommonCode::GetInstancePtr();
    using Kind = CommonCode::PopupKind;
    common->registerPopupPanel (Kind::midiList, DEVICE_ID_CINDRA, [] { return std::make_unique<KivMidiSettingPanelCindra>(); });
    common->registerPopupPanel (Kind::midiList, DEVICE_ID_BORELPLUS, [] { return std::make_unique<KivMidiSettingPanelBorelPlus>(); });
    common->registerPopupPanel (Kind::midiList, DEVICE_ID_ELVAR, [] { return std::make_unique<KivMidiSettingPanelElvar>(); });
}
