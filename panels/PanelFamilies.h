#pragma once

/** Registers every panel family with the shell's registries: the editing panels with their
    side lists and cabinet sub-panels, the preset panels, the settings panels, the capture
    panels and the drum & loop panels, and points the widgets' data-mirror seam at the models'
    devices. The program's entry passes it to the application object, which runs it once on the
    message thread before the window exists; a test may run it again to register afresh. */
void registerPanelFamilies();
