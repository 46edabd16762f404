/*
 * Goes through the model catalogue and registers panel makers under each model's device id.
 * Settings and pedal makers go to the shell's PanelFactory as toolbar panels, while the boot
 * picture and the two MIDI makers go to CommonCode as popups. When editionFor yields an empty
 * maker for an id, that registration is skipped and the model gets no entry for the panel.
 */
#include "KivBootPicturePanelOstraFamily.h"
#include "KivDeviceSettingPanel.h"
#include "KivMidiChartPanel.h"
#include "KivFootPedalPanel.h"
#include "KivMidiSettingPanelOstraFamily.h"
#include "KivPedalSettingPanelOstraFamily.h"
#include "KivSettingPanelOstraFamily.h"

#include "app/CommonCode.h"
#include "app/ShellPanels.h"
#include "catalogue/ModelCatalogueData.h"
#include "panels/common/PanelEdition.h"
#include "panels/settings/SettingsWiring.h"

void registerSettingsPanels()
{
    using panelfamily::editionFor;
    using shell::ToolbarPanel;
    using Kind = CommonCode::PopupKind;
    auto* common = CommonCode::GetInstancePtr();
    for (auto& model : lumen::catalogue::models())
    {
        const int id = model.deviceId;
        if (auto maker = editionFor<KivSettingPanelOstra, KivSettingPanelOstraPlus, KivSettingPanelCindra,
                                    KivSettingPanelBorelPlus, KivSettingPanelElvar, KivSettingPanel> (id))
            shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, id, std::move (maker));
        if (auto maker = editionFor<KivPedalSettingPanelOstra, KivPedalSettingPanelOstraPlus, KivPedalSettingPanelCindra,
                                    KivPedalSettingPanelBorelPlus, KivPedalSettingPanelElvar> (id))
            shell::PanelFactory::registerToolbarPanel (ToolbarPanel::pedal, id, std::move (maker));
        if (auto maker = editionFor<KivCustomBootUpPicturePanelOstra, KivCustomBootUpPicturePanelOstraPlus> (id))
            common->registerPopupPanel (Kind::bootUpPicture, id, std::move (maker));
        if (auto maker = editionFor<KivMidiSettingPanelOstra, KivMidiSettingPanelOstraPlus> (id))
            common->registerPopupPanel (Kind::midiSetting, id, std::move (maker));
        // This list names no Ostra class and the one above names only those. They are registered
        // under different popup kinds, so a caller has to ask for midiList or midiSetting
        // according to the model.
        if (auto maker = editionFor<KivMidiSettingPanelCindra, KivMidiSettingPanelBorelPlus, KivMidiSettingPanelElvar> (id))
            common->registerPopupPanel (Kind::midiList, id, std::move (maker));
    }
}
