// A second source file with its own copies of the shared fonts.
#include "catalogue/SharedFonts.h"

float otherFileFontPlainHeight() { return fontPlain.getHeight(); }
