#include "app/LumenApplication.h"
#include "panels/PanelFamilies.h"

/** The program: the shell with every panel family wired in. */
class LumenfoldProgram final : public LumenApplication
{
public:
    LumenfoldProgram() : LumenApplication (registerPanelFamilies) {}
};

START_JUCE_APPLICATION (LumenfoldProgram)
