/*
 * Supplies the program's entry point, which hands control to LumenApplication.
 */
#include "LumenApplication.h"

START_JUCE_APPLICATION (LumenApplication)
