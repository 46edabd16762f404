/*
 * Checks the toolbar geometry pixel for pixel: a default input, the same bar with the capture
 * button hidden, the window size of each zoom step, and the layouts at the smallest and largest
 * step. The inputs are plain values and the results plain rectangles, so no window is opened. The
 * expected numbers are written out by hand, so a change of spacing has to be made here as well.
 */
#include <gtest/gtest.h>
#include "ToolbarLayout.h"

using namespace shell;
using R = juce::Rectangle<int>;

TEST (ToolbarLayout, BaseSizeAtOneHundredPercent)
{
    const auto l = computeToolbarLayout ({});
    EXPECT_EQ (l.midiIcon, R (955, 8, 20, 19));
    EXPECT_EQ (l.settings.getX(), 914);
    EXPECT_EQ (l.save.getX(), 878);
    EXPECT_EQ (l.importButton.getX(), 842);
    EXPECT_EQ (l.exportButton.getX(), 806);
    EXPECT_EQ (l.expPedal.getX(), 770);
    EXPECT_EQ (l.drumLoop.getX(), 734);
    EXPECT_EQ (l.capture.getX(), 698);
    EXPECT_EQ (l.volume, R (614, 1, 84, 33));
    EXPECT_EQ (l.bpm.getX(), 577);
    EXPECT_EQ (l.tempo.getX(), 540);
    EXPECT_EQ (l.title, R (60, 1, 80, 33));
    EXPECT_EQ (l.zoom, R (145, 1, 50, 33));
    EXPECT_EQ (l.nameBox, R (245, 1, 200, 33));
    EXPECT_EQ (l.presetName, R (248, 1, 175, 33));
    EXPECT_EQ (l.presetButton.getX(), 413);
    EXPECT_EQ (l.close, R (15, 11, 12, 12));
    EXPECT_EQ (l.minimise, R (35, 11, 12, 12));
    EXPECT_EQ (l.backdrop, R (0, 33, 980, 769));
    EXPECT_EQ (l.connectPicture, R (199, 301, 582, 90));
    EXPECT_EQ (l.versionError, R (461, 587, 59, 54));

    // Hiding the capture button closes its 36 pixel gap, so the volume, bpm and tempo items each
    // move right by 36: 614 becomes 650.
    ToolbarLayoutInput noCapture;
    noCapture.captureVisible = false;
    const auto hidden = computeToolbarLayout (noCapture);
    EXPECT_EQ (hidden.volume.getX(), 650);
    EXPECT_EQ (hidden.bpm.getX(), 613);
    EXPECT_EQ (hidden.tempo.getX(), 576);
}

TEST (ToolbarLayout, ZoomStepsSizeTheWindowAndEightyPercentMovesTheTitle)
{
    const std::pair<int, juce::Point<int>> sizes[] = {
        { 1, { 784, 623 } },  { 2, { 882, 696 } },  { 3, { 980, 768 } },   { 4, { 1078, 844 } },
        { 5, { 1176, 917 } }, { 6, { 1274, 989 } }, { 7, { 1372, 1062 } }, { 8, { 1470, 1135 } },
    };
    for (auto& [id, size] : sizes)
        EXPECT_EQ (windowSizeForZoom (*zoomStep (id)), size) << id;
    // An id outside the table gives null, so callers have to test the pointer before using it.
    EXPECT_EQ (zoomStep (0), nullptr);

    ToolbarLayoutInput eighty;
    eighty.width = 784;
    eighty.height = 623;
    eighty.zoomId = 1;
    eighty.zoomFactor = 0.8f;
    const auto l = computeToolbarLayout (eighty);
    EXPECT_EQ (l.title.getX(), 50);
    EXPECT_EQ (l.zoom.getX(), 120);                 // overlaps the title by 10
    EXPECT_EQ (l.nameBox.getX(), nearest (784 * 0.21));
    EXPECT_EQ (l.presetName.getX(), nearest (784 * 0.2131));
    EXPECT_EQ (l.presetButton.getX(), nearest (784 * 0.3814));
    EXPECT_EQ (l.midiIcon.getX(), 759);             // trunc(784 - 20 - 5)
    // The gap between the settings button and the MIDI icon stays 41 pixels, as in 955 - 914 at
    // the base size: the icon row does not scale with the zoom.
    EXPECT_EQ (l.settings.getX(), 718);

    ToolbarLayoutInput onefifty;
    onefifty.width = 1470;
    onefifty.height = 1135;
    onefifty.zoomId = 8;
    onefifty.zoomFactor = 1.5f;
    const auto big = computeToolbarLayout (onefifty);
    EXPECT_EQ (big.title.getX(), 60);
    EXPECT_EQ (big.midiIcon.getX(), 1445);
    // The same fraction gives the base position, 980 * 0.25 = 245; only the 80 percent step uses
    // 0.21.
    EXPECT_EQ (big.nameBox.getX(), nearest (1470 * 0.25));
}
