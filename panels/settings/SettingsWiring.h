#pragma once

/** Registers the device-settings panels (system settings, pedals, boot picture, custom MIDI
    map) of the models with the shell. Called once at start-up (message thread), by
    registerPanelFamilies. */
void registerSettingsPanels();
