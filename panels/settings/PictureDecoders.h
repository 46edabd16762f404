#pragma once

#include <juce_graphics/juce_graphics.h>

namespace settingslogic
{
/** Decodes a picture file the user chose for the boot picture (PNG, JPEG or GIF bytes). PNG and
    JPEG are read with the image libraries' errors caught, so a damaged file gives an invalid
    image; a picture larger than maxPictureSide on either side is refused (invalid) before its
    pixels are read. Any thread. */
juce::Image loadPicture (const void* data, size_t size);
constexpr int maxPictureSide = 8192;
} // namespace settingslogic
