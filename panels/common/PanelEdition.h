#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** A model's edition of a shared panel: the panel made on the model's row. The per-model class
    names are aliases of it, e.g.
    `using KivSettingPanelCindra = PanelEdition<KivDeviceSettingPanel, settingsEditions::cindra>;` */
template <typename Panel, const auto& row>
class PanelEdition final : public Panel
{
public:
    PanelEdition() : Panel (row) {}

    /** The model the edition serves: its row's. */
    static int modelId() { return row.deviceId; }
};

namespace panelfamily
{
using Creator = std::function<std::unique_ptr<juce::Component>()>;

/** What makes the edition among `Editions` (each telling its model by a static modelId()) that
    serves `deviceId`; empty where the family has no edition for the model. A family registers
    by looping over the catalogue's models and asking this for each. */
template <typename... Editions>
Creator editionFor (int deviceId)
{
    Creator maker;
    ((maker = (! maker && Editions::modelId() == deviceId)
                  ? Creator ([] { return std::unique_ptr<juce::Component> (std::make_unique<Editions>()); })
                  : std::move (maker)),
     ...);
    return maker;
}
} // namespace panelfamily
