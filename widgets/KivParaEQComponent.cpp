/*
 * Edits three equaliser bands on a spectrum: a point's x is the band's frequency, its y the gain,
 * and a bracket of two sides around it the Q. All three are kept as 0..100 values in bandCC, and
 * positions are derived from them. Mouse edits and preset updates meet in applyBand, which also
 * sends and stores when asked and then redraws the curve. One bracket serves all bands;
 * bracketBand says whose it is, -1 meaning none. The bracket is placed from the point's position,
 * so a point must be moved before its bracket.
 */
#include "widgets/KivParaEQComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

namespace
{
/** The Q bracket: a side stands between 10 (Q 2.0) and 33 (Q 0.2) pixels from the point's
    centre. */
constexpr float qSideNearest = 10.0f, qSideFarthest = 33.0f;
const juce::NormalisableRange<float> qRange (0.2f, 2.0f);
} // namespace

// A negative firstEntry forces the device id to -1; eqMirror then returns null, and the component
// draws and reacts without reading or sending anything.
KivParaEQComponent::KivParaEQComponent (int mirrorDeviceId, int firstEntry)
    : deviceId (firstEntry >= 0 ? mirrorDeviceId : -1), firstTableEntry (firstEntry)
{
    // Added first so that the curve lies behind the bracket and the points.
    addAndMakeVisible (spectrumAnalyzer);
    const std::array<juce::Rectangle<int>, 3> pointBounds { juce::Rectangle<int> (112, 136, 10, 10), { 264, 128, 10, 10 }, { 448, 144, 10, 10 } };
    leftQSide.setBounds (56, 15, 3, 261);
    qArea.setBounds (88, 15, 20, 261);
    rightQSide.setBounds (152, 15, 3, 261);
    for (auto* c : { &leftQSide, &qArea, &rightQSide })
        addAndMakeVisible (c);
    for (size_t b = 0; b < 3; ++b)
    {
        points[b] = std::make_unique<juce::ImageComponent>();
        addAndMakeVisible (*points[b]);
        points[b]->setBounds (pointBounds[b]);
    }
    // Calls resized, which moves the points, so they must exist by now.
    setSize (580, 300);

    for (size_t b = 0; b < 3; ++b)
    {
        qSideImages[b] = widgetServices::image (WidgetArtwork::eqQSide[b]);
        qAreaImages[b] = widgetServices::image (WidgetArtwork::eqQArea[b]);
        pointNormalImages[b] = widgetServices::image (WidgetArtwork::eqPointNormal[b]);
        pointOverImages[b] = widgetServices::image (WidgetArtwork::eqPointOver[b]);
        points[b]->setImage (pointNormalImages[b]);
    }
    // The area's width changes with the Q, and its picture has to fill it.
    qArea.setImagePlacement (juce::RectanglePlacement::stretchToFit);

    // With the children transparent to clicks, the handlers here receive each event in this
    // component's coordinates and can test it against child bounds.
    for (auto* child : getChildren())
        child->setInterceptsMouseClicks (false, false);

    spectrumAnalyzer.setVisibleBackground (false);
    spectrumAnalyzer.setVisibleBorder (false);
    spectrumAnalyzer.setMinDB (-25.0f);
    spectrumAnalyzer.setMaxDB (25.0f);
    spectrumAnalyzer.setDBTextColour (juce::Colour (0xff4aa5c5));
    spectrumAnalyzer.setHzTextColour (juce::Colour (0xff4aa5c5));
    spectrumAnalyzer.setGridLineColour (juce::Colour (0xff4c4c4c));

    // Until the preset is read every band sits flat in the middle of its span, its point on the
    // flat curve.
    for (int b = 0; b < 3; ++b)
    {
        // The false keeps these placeholder values from being sent to the device.
        applyBand (b, { 50, 50, 50 }, false);
        placePoint (b);
    }
}

KivParaEQComponent::~KivParaEQComponent() = default;

float KivParaEQComponent::getBandQ (int band) const { return qForCC (bandCC[(size_t) band][Q]); }

// The sides mirror each other. With the centre at 100, the left side runs from 67 (Q 0.2) to 90 (Q
// 2.0) and the right from 110 (Q 2.0) to 133 (Q 0.2), so moving either side inwards raises the Q.
// Positions beyond these limits count as the limit.
float KivParaEQComponent::qForSide (float x, float c, bool leftSide)
{
    const float lo = leftSide ? c - qSideFarthest : c + qSideNearest;
    const float hi = leftSide ? c - qSideNearest : c + qSideFarthest;
    const float p = juce::jlimit (0.0f, 1.0f, (juce::jlimit (lo, hi, x) - lo) / (hi - lo));
    return leftSide ? qRange.convertFrom0to1 (p) : qRange.end - qRange.convertFrom0to1 (p) + qRange.start;
}

// Inverse of qForSide for the left side: with the centre at 100, Q 1.1 is halfway through the
// range and gives 100 - (33 - 11.5) = 78.5.
float KivParaEQComponent::leftSideForQ (float q, float c)
{
    const float p = qRange.convertTo0to1 (q);
    return c - (qSideFarthest - (qSideFarthest - qSideNearest) * p);
}

float KivParaEQComponent::pointCentre (int band) const
{
    const auto& p = *points[(size_t) band];
    return (float) p.getX() + (float) p.getWidth() * 0.5f;
}

void KivParaEQComponent::resized()
{
    spectrumAnalyzer.setBounds (getLocalBounds());
    for (int b = 0; b < 3; ++b)
        placePoint (b);
}

void KivParaEQComponent::applyBand (int band, std::array<int, 3> newValues, bool send)
{
    auto& current = bandCC[(size_t) band];
    if (send)
    {
        if (auto* mirror = eqMirror())
        {
            std::array<int, 3> ccs {};
            // Each band owns three consecutive table entries in the order of its values: band 2,
            // value 1 is firstTableEntry + 7.
            for (int i = 0; i < 3; ++i)
                ccs[(size_t) i] = mirror->getCCTableEntry (firstTableEntry + 3 * band + i);
            // Only changed values go out, so a horizontal drag does not resend gain and Q.
            for (size_t i = 0; i < 3; ++i)
                if (newValues[i] != current[i])
                    widgetServices::sendController (*mirror, ccs[i], newValues[i]);
            for (size_t i = 0; i < 3; ++i)
                if (newValues[i] != current[i])
                    mirror->setCurrentPresetMidiCCValue ((juce::uint8) ccs[i], (juce::uint8) newValues[i]);
        }
    }
    // Both loops above compare with the old values, so they may be replaced only now.
    current = newValues;

    const auto& span = spanOf (band);
    const float x = span.convertFrom0to1 ((float) current[FREQUENCY] / 100.0f);
    // The frequency is read off the analyzer at the point's own x, which keeps the curve and the
    // point aligned.
    frequencies[(size_t) band] = spectrumAnalyzer.frequencyDrawer.frequencyAtPixel (x);
    spectrumAnalyzer.showSpectrum ((EQ_DBData) band, { frequencies[(size_t) band], (float) current[GAIN], getBandQ (band) });
}

juce::Point<float> KivParaEQComponent::exactPointPosition (int band) const
{
    const auto& span = spanOf (band);
    // Screen y grows downwards, so the gain is inverted: 100 lies at yRange.start and 0 at
    // yRange.end.
    return { span.convertFrom0to1 ((float) bandCC[(size_t) band][FREQUENCY] / 100.0f),
             yRange.convertFrom0to1 (1.0f - (float) bandCC[(size_t) band][GAIN] / 100.0f) };
}

void KivParaEQComponent::placePoint (int band)
{
    const auto p = exactPointPosition (band);
    points[(size_t) band]->setTopLeftPosition ((int) p.x, (int) p.y);
}

void KivParaEQComponent::updateQPosition (int band)
{
    const float c = pointCentre (band);
    const float left = leftSideForQ (getBandQ (band), c);
    leftQSide.setTopLeftPosition ((int) left, leftQSide.getY());
    qArea.setTopLeftPosition ((int) (left + (float) leftQSide.getWidth()), qArea.getY());
    // The right side's outer edge mirrors the left side's: centre 100 and left 78.5 put it at
    // 121.5, so the 3-pixel side starts at 118 after truncation.
    rightQSide.setTopLeftPosition ((int) (2.0f * c - left - (float) rightQSide.getWidth()), rightQSide.getY());
    // Needs both sides in place. In that example the width is 118 - 78 = 40, so the area runs from
    // 81 to 121, reaching beneath the right side.
    qArea.setSize (rightQSide.getX() - leftQSide.getX(), qArea.getHeight());
}

void KivParaEQComponent::showBracket (int band)
{
    bracketBand = band;
    leftQSide.setImage (qSideImages[(size_t) band]);
    rightQSide.setImage (qSideImages[(size_t) band]);
    qArea.setImage (qAreaImages[(size_t) band]);
    updateQPosition (band);
}

void KivParaEQComponent::hideBracket()
{
    // Only the pictures are cleared; the sides keep their bounds, so hit tests must check
    // bracketBand first.
    bracketBand = -1;
    for (auto* c : { &leftQSide, &qArea, &rightQSide })
        c->setImage ({});
}

void KivParaEQComponent::updateAllMidiCCValue()
{
    if (auto* mirror = eqMirror())
        for (int b = 0; b < 3; ++b)
            updateMidiCCValue ((unsigned char) mirror->getCCTableEntry (firstTableEntry + 3 * b));
    // Each update above brings up its band's bracket, so it is hidden once they are done.
    hideBracket();
}

void KivParaEQComponent::updateMidiCCValue (unsigned char cc, bool)
{
    auto* mirror = eqMirror();
    if (mirror == nullptr)
        return;

    for (int band = 0; band < 3; ++band)
    {
        bool matches = false;
        std::array<int, 3> ccs {};
        for (int i = 0; i < 3; ++i)
        {
            ccs[(size_t) i] = mirror->getCCTableEntry (firstTableEntry + 3 * band + i);
            matches = matches || ccs[(size_t) i] == (int) cc;
        }
        if (! matches)
            continue;

        std::array<int, 3> values {};
        // Controller values can reach 127, while the bands use 0..100; 127 becomes 100.
        for (size_t i = 0; i < 3; ++i)
            values[i] = juce::jlimit (0, 100, mirror->getCurrentPresetMidiCCValue ((juce::uint8) ccs[i]));
        // These values came from the preset, so they are not sent back.
        applyBand (band, values, false);
        placePoint (band);
        showBracket (band);
        return;
    }
}

void KivParaEQComponent::dragQSide (float x, juce::ImageComponent* side)
{
    if (bracketBand < 0 || (side != &leftQSide && side != &rightQSide))
        return;
    const int band = bracketBand;
    const float q = qForSide (x, pointCentre (band), side == &leftQSide);
    auto values = bandCC[(size_t) band];
    // Only the Q changes. The bracket is then placed from the stored value, so it shows what was
    // kept rather than the raw mouse position.
    values[Q] = ccForProportion (qRange.convertTo0to1 (q));
    applyBand (band, values, true);
    updateQPosition (band);
}

void KivParaEQComponent::showHover (juce::Point<int> position)
{
    for (size_t b = 0; b < 3; ++b)
    {
        const auto& picture = points[b]->getBounds().contains (position) ? pointOverImages[b] : pointNormalImages[b];
        // Setting a picture only when it differs spares a repaint on each mouse move.
        if (points[b]->getImage() != picture)
            points[b]->setImage (picture);
    }
}

void KivParaEQComponent::mouseMove (const juce::MouseEvent& e)
{
    if (draggedComponent != nullptr)
        return;
    showHover (e.getPosition());
    const bool onSide = bracketBand >= 0 && (leftQSide.getBounds().contains (e.getPosition()) || rightQSide.getBounds().contains (e.getPosition()));
    setMouseCursor (onSide ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void KivParaEQComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    const auto pos = e.getPosition();
    // The sides are tested before the points, so a side lying over another band's point gets the
    // press.
    if (bracketBand >= 0)
        for (auto* side : { &leftQSide, &rightQSide })
            if (side->getBounds().contains (pos))
            {
                draggedComponent = side;
                return;
            }

    for (int b = 0; b < 3; ++b)
        if (points[(size_t) b]->getBounds().contains (pos))
        {
            draggedComponent = points[(size_t) b].get();
            // Measured from the exact position, not the truncated one, so the point does not jump
            // on the first drag: exact 112.6 pressed at 115 gives an offset of 2.4, and an unmoved
            // mouse leads back to 112.6.
            dragOffset = e.position - exactPointPosition (b);
            points[(size_t) b]->setImage (pointOverImages[(size_t) b]);
            showBracket (b);
            return;
        }
    // A press on empty space dismisses the bracket.
    hideBracket();
}

void KivParaEQComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedComponent == nullptr || ! isEnabled())
        return;
    if (draggedComponent == &leftQSide || draggedComponent == &rightQSide)
    {
        // Half the side's width is taken off so that the side stays centred under the mouse.
        dragQSide ((float) (e.x - draggedComponent->getWidth() / 2), static_cast<juce::ImageComponent*> (draggedComponent));
        return;
    }
    for (int b = 0; b < 3; ++b)
    {
        auto& point = *points[(size_t) b];
        if (&point != draggedComponent)
            continue;
        const auto& span = spanOf (b);
        const auto at = e.position - dragOffset;
        const float x = juce::jlimit (span.start, span.end, at.x);
        const float y = juce::jlimit (yRange.start, yRange.end, at.y);
        auto values = bandCC[(size_t) b];
        values[FREQUENCY] = ccForProportion (span.convertTo0to1 (x));
        values[GAIN] = ccForProportion (1.0f - yRange.convertTo0to1 (y));
        applyBand (b, values, true);
        // The point follows the limited mouse position, not the rounded values; the next
        // placePoint moves it to where the stored values put it.
        point.setTopLeftPosition ((int) x, (int) y);
        updateQPosition (b);
    }
}

void KivParaEQComponent::mouseUp (const juce::MouseEvent& e)
{
    // A drag past the limits can end with the mouse off the point, which then returns to its
    // normal picture.
    showHover (e.getPosition());
    draggedComponent = nullptr;
}

void KivParaEQComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (bracketBand < 0 || ! isEnabled())
        return;
    // A zero delta changes nothing; a step moves the side from its exact position, not from
    // its whole-pixel one, so the Q does not drift.
    const float r = wheel.deltaY > 0 ? std::ceil (wheel.deltaY) : std::floor (wheel.deltaY);
    if (r != 0.0f)
        dragQSide (leftSideForQ (getBandQ (bracketBand), pointCentre (bracketBand)) + r, &leftQSide);
}

WidgetDataMirror* KivParaEQComponent::eqMirror() const
{
    return deviceId >= 0 ? widgetServices::mirrorFor (deviceId) : nullptr;
}
