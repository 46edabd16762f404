#pragma once

/** A model's edition of a shared panel: the panel made on the model's row. The per-model class
    names are aliases of it, e.g.
    `using KivSettingPanelCindra = PanelEdition<KivDeviceSettingPanel, settingsEditions::cindra>;` */
template <typename Panel, const auto& row>
class PanelEdition final : public Panel
{
public:
    PanelEdition() : Panel (row) {}
};
