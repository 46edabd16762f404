#pragma once

/** Registers each model's editing panel with its side preset list, and its cabinet sub-panels
    (stock cabinet, preset IR, IR library), with the shell's panel factory. Message thread. */
void registerEditingPanels();

/** Points the widgets' data-mirror seam at the models' devices: a widget of a model reads and
    stores through that model's widget mirror. Message thread. */
void connectWidgetMirrors();
