#pragma once

/** Registers the capture-slot panel of every model that has capture slots with the shell's
    panel factory. Called once at start-up (message thread). */
void registerCapturePanels();
