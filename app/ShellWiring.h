#pragma once

/** Connects the neighbours that reach the shell through a seam: the widgets' services (device
    id, images, tips, language, fonts, controller sends, the bus) and the protocol objects'
    host (editor lock, block-change time, panel closing). Called once at start-up. */
namespace shell
{
void installServices();
/** Restores the defaults of the seams installServices wired (teardown, before the language
    manager goes); the data-mirror hook of the program parts stays. */
void uninstallServices();
}
