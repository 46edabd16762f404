/*
 * Places the amp, head and cabinet pictures on an editing panel and works out the microphone's
 * stand position and drag steps. Records give the places as fractions of the panel, and pictures
 * are shown at half their pixel size or a scale of that. Call placeCabinet first:
 * placeAmpBesideCabinet puts a head relative to the cabinet's current bounds, and micStageX
 * centres the stand on them.
 */
#include "CabinetView.h"
#include "ChainLogic.h"
#include "PageBuilder.h"
#include "panels/common/PanelServices.h"

namespace editing
{
namespace
{
/** A record's full picture, shown at half size times its scale with its bottom centre at (x, y). */
void placeScaled (KivImage& view, const juce::Image& full, const AmpCabinetDisplayConfig& r, juce::Rectangle<int> panelSize)
{
    // The halving is an integer division made before scaling, and the result is cut, not rounded:
    // 301 pixels at scale 0.5 give 150, then 75.
    const int w = (int) ((float) (full.getWidth() / 2) * r.scale), h = (int) ((float) (full.getHeight() / 2) * r.scale);
    view.setImage (full, juce::RectanglePlacement::stretchToFit);
    view.setBounds (nearest ((float) panelSize.getWidth() * r.x) - w / 2, nearest ((float) panelSize.getHeight() * r.y) - h, w, h);
    view.setVisible (true);
}
} // namespace

void showMicTip (juce::Component& mic, const MicRow& row, int position)
{
    auto& services = getPanelServices();
    // The range test must come before the key array is indexed, and the service callback may be
    // unset.
    if (position >= 0 && position <= 2 && services.showTipText)
        services.showTipText (&mic, juce::translate (row.tipKeys[(size_t) position]), row.tipPlacement);
}

int micStageX (const juce::Component& cabinet, int offsetsRow, int micWidth, int fallbackX, int panelWidth, int centredPlace)
{
    if (! cabinet.isVisible() || cabinet.getWidth() <= 0)
        return fallbackX;
    // A width of zero or less counts as a microphone 60 pixels wide.
    const int halfMic = micWidth > 0 ? micWidth / 2 : 30;
    // With the cabinet's centre at 600, row 0, place 1 and a microphone 60 wide, the stand starts
    // at 600 - 122 - 30 = 448. The microphone's left edge is then 570 and its middle 600.
    const int x = cabinet.getBounds().getCentreX() - micStandOffsets[juce::jlimit (0, 1, offsetsRow)][juce::jlimit (0, 2, centredPlace)] - halfMic;
    // The inner jmax keeps the upper limit from falling below 0 on a panel narrower than the
    // stand.
    return juce::jlimit (0, juce::jmax (0, panelWidth - micStageWidth), x);
}

MicStep micDragStep (int position, int d, int step)
{
    // The drag must exceed a full step: with a step of 40, -40 stays and -41 moves. One event
    // moves one position at most, however far the mouse went; at position 0 the start x stays put.
    if (d < 0 && step < -d)
        return position > 0 ? MicStep { position - 1, true } : MicStep { position, false };
    if (d > 0 && d > step && position <= 1)
        return { position + 1, true };
    return { position, false };
}

int micStepWidth (int W)
{
    return nearest (0.55f * (float) W) - nearest (0.51f * (float) W);
}

void hideCabinetView (const CabinetViewParts& parts)
{
    for (auto* c : { &parts.ampHead, &parts.amp, &parts.cabinetHead, &parts.cabinet })
        c->setVisible (false);
}

void placeCabinet (const CabinetViewParts& parts, const AmpCabinetDisplayConfig& r, juce::Rectangle<int> panelSize)
{
    if (const auto full = panelPicture (r.image); full.isValid())
        placeScaled (parts.cabinet, full, r, panelSize);
    if (const auto head = panelPicture (r.imageHead); head.isValid())
    {
        parts.cabinetHead.setImage (head, juce::RectanglePlacement::stretchToFit);
        // xHead and yHead are pixels from the cabinet's top left corner, so the cabinet must have
        // its bounds by now. The record's scale does not apply to the head.
        parts.cabinetHead.setBounds ((int) ((float) parts.cabinet.getX() + r.xHead), (int) ((float) parts.cabinet.getY() + r.yHead),
                                     head.getWidth() / 2, head.getHeight() / 2);
        parts.cabinetHead.setVisible (true);
    }
}

void placeAmpBesideCabinet (const CabinetViewParts& parts, const AmpCabinetDisplayConfig* ampRecord, const AmpCabinetDisplayConfig* cabinet,
                            bool cabinetBypassed, juce::Rectangle<int> panelSize)
{
    // This also hides a head that placeCabinet has just shown, so the amp's record decides which
    // head stays.
    parts.cabinetHead.setVisible (false);
    parts.ampHead.setVisible (false);
    parts.amp.setVisible (false);
    if (ampRecord == nullptr)
        return;
    const auto& amp = *ampRecord;

    const auto head = panelPicture (amp.imageHead);
    if (! head.isValid())
    {
        if (cabinetBypassed)
            return;
        if (const auto full = panelPicture (amp.image); full.isValid())
            placeScaled (parts.amp, full, amp, panelSize);
        return;
    }
    if (cabinet == nullptr)
        return;

    const int w = head.getWidth() / 2, h = head.getHeight() / 2;
    const auto& c = *cabinet;
    if (c.yHead != 0.0f)
    {
        parts.cabinetHead.setImage (head, juce::RectanglePlacement::stretchToFit);
        if (c.smallHead != 0.0f)
        {
            // smallHead multiplies the full picture, so 0.5 equals the normal size. For a 400 x
            // 200 head at 0.4, w1 is 160 and h1 is 80; the offsets of 20 right and 20 down keep
            // its middle and its bottom edge where the normal head has them.
            const int w1 = (int) (c.smallHead * (float) head.getWidth()), h1 = (int) (c.smallHead * (float) head.getHeight());
            parts.cabinetHead.setBounds ((int) ((float) parts.cabinet.getX() + c.xHead + (float) (w - w1) * 0.5f),
                                         (int) ((float) parts.cabinet.getY() + c.yHead + (float) (h - h1)), w1, h1);
        }
        else
        {
            parts.cabinetHead.setBounds ((int) ((float) parts.cabinet.getX() + c.xHead), (int) ((float) parts.cabinet.getY() + c.yHead), w, h);
        }
        parts.cabinetHead.setVisible (true);
    }
    else
    {
        parts.ampHead.setImage (head, juce::RectanglePlacement::stretchToFit);
        parts.ampHead.setBounds (nearest ((float) panelSize.getWidth() * amp.xHeadBack) - w / 2,
                                 nearest ((float) panelSize.getHeight() * amp.yHeadBack) - h, w, h);
        parts.ampHead.setVisible (true);
    }
}
} // namespace editing
