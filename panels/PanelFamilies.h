#pragma once

/** Registers every panel family with the shell's registries: the editing panels, side lists,
    toolbar panels and cabinet sub-panels, the capture panels and the drum & loop panels. The
    program's entry passes it to the application object, which runs it once on the message
    thread before the window exists. */
void registerPanelFamilies();
