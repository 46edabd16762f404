#pragma once

/** Connects the widget library's service seam to the interface services, the language manager,
    the catalogue, the shared fonts and the notification bus. The application calls it once at
    start-up, before any widget exists; tests that build widgets over real services call it too.
    The data mirrors and the port object are wired by their own subsystems. Message thread. */
void connectWidgetServices();
