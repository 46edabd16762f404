#pragma once

/** Registers the parts of later subsystems that plug into the shell (editing panels and side
    lists, their data-mirror wiring) with the shell's registries. Compiled into each program
    target (the application and the harness), not into the shell library, because those
    subsystems themselves build on the shell. Message thread, once, before the window exists. */
void registerProgramParts();
