/*
 * Runs the registration step of each panel family in turn, then connects the widgets' data-mirror
 * lookup, all from one call.
 */
#include "panels/PanelFamilies.h"
#include "panels/capture/CapturePanelWiring.h"
#include "panels/PanelWiring.h"
#include "panels/drumloop/DrumLoopWiring.h"
#include "panels/presets/PresetPanels.h"
#include "panels/settings/SettingsWiring.h"

void registerPanelFamilies()
{
    registerEditingPanels();
    presetpanels::registerPresetPanels();
    registerSettingsPanels();
    registerCapturePanels();
    registerDrumLoopPanels();
    connectWidgetMirrors();
}
