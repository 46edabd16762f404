// Boot pictures: any picture file decoded as the boot picture panel does, then classified and,
// when large enough, turned into the device's picture data.
#include "FuzzSupport.h"
#include "panels/settings/SettingsLogic.h"

#include <juce_graphics/juce_graphics.h>

using namespace settingslogic;

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto picture = loadPicture (data, size);
    const int w = picture.isValid() ? picture.getWidth() : 0, h = picture.isValid() ? picture.getHeight() : 0;
    if (classifyPicture (w, h) != PictureFit::refused)
        (void) bootPictureData (picture, (w - bootWidth) / 2, (h - bootHeight) / 2);
    return 0;
}
