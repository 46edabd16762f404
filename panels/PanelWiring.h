#pragma once

/** Registers the editing panels and side preset lists of the panel subsystems with the shell's
    panel factory, and wires the widgets' data-mirror seam to the models' data mirrors.
    Called once at start-up (message thread), after the shell's services are installed. */
void registerEditingPanels();
