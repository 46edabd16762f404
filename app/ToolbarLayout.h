#pragma once

#include <juce_graphics/juce_graphics.h>

/** The toolbar window's layout and zoom steps as pure arithmetic, so that they are tested
    without a window. Sizes are window pixels; the toolbar row is y 1, height 33. */
namespace shell
{
/** nearest(v): the integer nearest to v, ties to even. */
int nearest (double v);

struct ZoomStep
{
    int id;
    float factor;
    const char* label;
    int heightCorrection;
};

/** The eight zoom steps, id 1 (80 %) to 8 (150 %); id 3 is 100 %. */
const std::array<ZoomStep, 8>& zoomSteps();
/** The step with this id, or null. */
const ZoomStep* zoomStep (int id);
/** Window size at a zoom step: trunc(980 x f) by trunc(768 x f + correction). */
juce::Point<int> windowSizeForZoom (const ZoomStep& step);

struct ToolbarLayoutInput
{
    int width = 980, height = 768;  ///< window size
    int zoomId = 3;
    float zoomFactor = 1.0f;
    bool captureVisible = true;
    juce::Point<int> connectPictureSize { 582, 90 };
    juce::Point<int> titleSize { 80, 33 }, zoomLabelSize { 50, 33 }, midiIconSize { 20, 19 };
};

struct ToolbarLayout
{
    juce::Rectangle<int> nameBox, presetName, presetButton, tempo, bpm, volume, capture, drumLoop,
        expPedal, exportButton, importButton, save, settings, minimise, close, title, zoom, midiIcon,
        backdrop, notice, versionError, connectPicture;
};

/** The proportional pass, then the fixed pass (close and minimise at the left, the buttons
    right-aligned to the MIDI device icon, the 80 % corrections). */
ToolbarLayout computeToolbarLayout (const ToolbarLayoutInput& in);

/** Where a picture of this size is centred over the content: (nearest(W x 0.5), nearest(H x 0.45)). */
juce::Rectangle<int> centredConnectPicture (int windowWidth, int windowHeight, juce::Point<int> size);
} // namespace shell
