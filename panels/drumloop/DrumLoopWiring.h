#pragma once

/** Registers the drum machine and looper panel of every model that has one with the shell's
    panel factory. Called once at start-up (message thread). */
void registerDrumLoopPanels();
