/*
 * Turns a window size and a zoom step into pixel rectangles, keeping no state beyond one constant
 * table. The layout is built in two passes over the same result: proportions of the window give
 * first positions and widths, then fixed offsets overwrite many of the x values. The later
 * assignments therefore decide, and several read rectangles placed just before them, so their
 * order matters.
 */
#include "ToolbarLayout.h"
#include <cmath>

namespace shell
{
int nearest (double v) { return (int) std::nearbyint (v); }

const std::array<ZoomStep, 8>& zoomSteps()
{
    static const std::array<ZoomStep, 8> steps {{
        { 1, 0.8f, "80%", 9 },   { 2, 0.9f, "90%", 5 },   { 3, 1.0f, "100%", 0 },  { 4, 1.1f, "110%", 0 },
        { 5, 1.2f, "120%", -4 }, { 6, 1.3f, "130%", -9 }, { 7, 1.4f, "140%", -13 }, { 8, 1.5f, "150%", -17 },
    }};
    return steps;
}

const ZoomStep* zoomStep (int id)
{
    // The result points into the static table, so it stays valid and is not the caller's to
    // delete.
    for (auto& s : zoomSteps())
        if (s.id == id)
            return &s;
    return nullptr;
}

juce::Point<int> windowSizeForZoom (const ZoomStep& step)
{
    // The casts drop the fraction: at 80% the height is 614.4 + 9 = 623.4, hence 623, and the
    // width 784.
    return { (int) (980.0f * step.factor), (int) (768.0f * step.factor + (float) step.heightCorrection) };
}

juce::Rectangle<int> centredConnectPicture (int windowWidth, int windowHeight, juce::Point<int> size)
{
    return juce::Rectangle<int> (size.x, size.y).withCentre ({ nearest (windowWidth * 0.5), nearest (windowHeight * 0.45) });
}

ToolbarLayout computeToolbarLayout (const ToolbarLayoutInput& in)
{
    const double W = in.width, H = in.height;
    auto row = [] (int x, int w) { return juce::Rectangle<int> (x, 1, w, 33); };

    ToolbarLayout l;
    l.nameBox = row (nearest (W * 0.25), nearest (W * 0.2041));
    l.presetName = row (nearest (W * 0.2531), nearest (W * 0.1786));
    l.presetButton = row (nearest (W * 0.4214), 36);
    l.tempo = row (nearest (W * 0.4684), 37);
    l.bpm = row (nearest (W * 0.5), 37);
    l.volume = row (nearest (W * 0.5418), 84);
    l.capture = row (nearest (W * 0.6439), 36);
    l.drumLoop = row (nearest (W * 0.6837), 36);
    l.expPedal = row (nearest (W * 0.7235), 36);
    l.exportButton = row (nearest (W * 0.7633), 36);
    l.importButton = row (nearest (W * 0.802), 37);
    l.save = row (nearest (W * 0.8429), 36);
    l.settings = row (nearest (W * 0.8827), 36);
    l.minimise = row (nearest (W * 0.9265), 36);
    l.close = row (nearest (W * 0.9643), 36);

    l.backdrop = { 0, 33, nearest (W), nearest (H * 1.0014) };
    const int nw = nearest (W * 0.7), nh = nearest (H * 0.1347);
    l.notice = { nearest (W * 0.5) - nw / 2, nearest (H * 0.9) - nh / 2, nw, nh };
    l.versionError = { nearest (W * 0.4995) - 29, nearest (H * 0.8) - 27, 59, 54 };
    const auto pw = in.connectPictureSize.x, ph = in.connectPictureSize.y;
    l.connectPicture = { nearest (W * 0.5) - pw / 2, nearest (H * 0.4503) - ph / 2, pw, ph };

    // Fixed pass.
    l.close = { 15, 11, 12, 12 };
    l.minimise = { 35, 11, 12, 12 };
    l.title = { 60, 1, in.titleSize.x, in.titleSize.y };
    l.zoom = { l.title.getRight() + 5, 1, in.zoomLabelSize.x, in.zoomLabelSize.y };

    // The right edge follows the zoom factor, not in.width. At 100% with a 20-pixel icon, x is 980
    // - 20 - 5 = 955.
    const float S = 980.0f * in.zoomFactor;
    l.midiIcon = { (int) (S - (float) in.midiIconSize.x - 5.0f), 8, in.midiIconSize.x, in.midiIconSize.y };
    const int X = l.midiIcon.getX();
    // Only x changes; widths and row stay from the first pass. With X at 955, settings spans 914
    // to 950.
    l.settings.setX (X - 41);
    l.save.setX (X - 77);
    l.importButton.setX (X - 113);
    l.exportButton.setX (X - 149);
    l.expPedal.setX (X - 185);
    l.drumLoop.setX (X - 221);
    l.capture.setX (X - 257);

    // Volume, bpm and tempo chain leftwards, each needing its right neighbour placed first. A
    // hidden capture button gives up its place: volume then ends at drumLoop.
    l.volume.setX ((in.captureVisible ? l.capture.getX() : l.drumLoop.getX()) - l.volume.getWidth());
    l.bpm.setX (l.volume.getX() - l.bpm.getWidth());
    l.tempo.setX (l.bpm.getX() - l.tempo.getWidth());

    if (in.zoomId == 1)
    {
        l.title.setX (50);
        // Reads the title's right edge, so the title must move first.
        l.zoom.setX (l.title.getRight() - 10);
        l.nameBox.setX (nearest (W * 0.21));
        l.presetName.setX (nearest (W * 0.2131));
        l.presetButton.setX (nearest (W * 0.3814));
    }
    return l;
}
} // namespace shell
