/*
 * Turns drags, wheel steps and double clicks into a whole-step value, shows it as a filmstrip
 * frame or a rotated pointer, and tells the listeners. Straight drags, the wheel and double clicks
 * go through setValue; a round drag works out an angle first and stores the value itself. Both
 * paths share the range in dragState. Set the range before the default and the value, because both
 * are limited to it when they are stored.
 */
#include "widgets/KivKnob.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The pivot is in the parent's coordinates, since a component's transform applies after its
// position. Halves are whole pixels: a width of 31 gives 15.
void rotateAboutCentre (juce::Component& c, float radians)
{
    const auto b = c.getBounds();
    c.setTransform (juce::AffineTransform::rotation (radians, (float) (b.getX() + b.getWidth() / 2),
                                                     (float) (b.getY() + b.getHeight() / 2)));
}
} // namespace

KivKnob::KivKnob()
{
    bodyImage = std::make_unique<KivImage>();
    pointerImage = std::make_unique<KivImage>();
    for (auto* child : { bodyImage.get(), pointerImage.get() })
    {
        addAndMakeVisible (child);
        child->setInterceptsMouseClicks (false, false);
    }
}

KivKnob::~KivKnob() = default;

double KivKnob::snapToRange (const juce::NormalisableRange<double>& r, double v)
{
    // Adding 0.5 before floor sends negative halves up too: in -12..12, -0.5 gives -12 +
    // floor(12.0) = 0.
    const double snapped = r.start + std::floor (v - r.start + 0.5);
    if (r.start >= r.end)
        return r.start;
    return juce::jlimit (r.start, r.end, snapped);
}

// With angles 30 and 330 and proportion 0.5, first is 10 and span is 100, so the frame is 60, the
// knob at 180 degrees. A fraction of a frame rounds up.
int KivKnob::frameForProportion (float startDegrees, float endDegrees, double proportion)
{
    const int first = (int) std::ceil (startDegrees / 3.0f);
    const float span = (endDegrees - startDegrees) / 3.0f;
    const int frame = first + (int) std::ceil ((double) span * proportion);
    return frame == filmstripFrames ? 0 : frame;
}

double KivKnob::rotaryDragAngle (double angle, double lastAngle, float startRadians, float endRadians,
                                 bool stopAtEnd, bool draggedSincePress)
{
    if (stopAtEnd && draggedSincePress)
    {
        // A jump of more than half a turn means the mouse crossed straight up, so the angle is
        // unwrapped: after 6.2, a reading of 0.1 becomes 6.38 and the drag goes on clockwise.
        if (std::abs (angle - lastAngle) > juce::MathConstants<double>::pi)
            angle += angle >= lastAngle ? -twoPi : twoPi;

        // Only the end being moved towards limits the angle, so the knob stops there instead of
        // jumping across the gap to the other end.
        if (angle >= lastAngle)
            return juce::jmin (angle, (double) juce::jmax (startRadians, endRadians));
        return juce::jmax (angle, (double) juce::jmin (startRadians, endRadians));
    }

    while (angle < startRadians)
        angle += twoPi;

    // The angle lies in the gap between the ends, so the nearer end wins. With ends at 210 and 510
    // degrees, 200 becomes 560, which is 10 from the start and 50 from the end, giving the start.
    if (angle > endRadians)
    {
        auto distance = [] (double a, double b)
        { return juce::jmin (std::abs (a - b), std::abs (a + twoPi - b), std::abs (b + twoPi - a)); };
        angle = distance (startRadians, angle) <= distance (endRadians, angle) ? startRadians : endRadians;
    }
    return angle;
}

void KivKnob::setValue (float newValue, bool notify)
{
    const double snapped = snapToRange (dragState.range, (double) newValue);
    value = (float) snapped;
    if (value > (float) dragState.range.end)
        value = (float) dragState.range.end;
    if (value < (float) dragState.range.start)
        value = (float) dragState.range.start;

    showValue (dragState.range.convertTo0to1 ((double) value));

    // Listeners hear of a call even when the value stayed the same. This stays last because a
    // listener may delete the knob.
    if (notify)
        listeners.call (this, [this] (Listener& l) { l.kivKnobValueChanged (this); });
}

void KivKnob::showValue (double proportion)
{
    // Painting happens later and derives its frame from the stored value; the proportion passed in
    // steers only the pointer.
    if (knobType == KNOB_TYPE_FILMSTRIP)
        repaint();
    else if (knobType == KNOB_TYPE_POINTER)
        rotateAboutCentre (*pointerImage, startAngleRadians + (endAngleRadians - startAngleRadians) * (float) proportion);
}

void KivKnob::setKnobType (int type)
{
    knobType = type;
    bodyImage->setVisible (type == KNOB_TYPE_POINTER);
    pointerImage->setVisible (type == KNOB_TYPE_POINTER);
    repaint();
}

void KivKnob::setRotaryAngles (float startDegrees, float endDegrees)
{
    startAngleDegrees = juce::jlimit (0.0f, 360.0f, startDegrees);
    endAngleDegrees = juce::jlimit (0.0f, 360.0f, endDegrees);
    const float pi = juce::MathConstants<float>::pi;
    // Adding half a turn changes the zero direction from straight down to straight up, as the drag
    // angle uses: 30 degrees becomes 210.
    startAngleRadians = (startAngleDegrees * (1.0f / 180.0f) + 1.0f) * pi;
    endAngleRadians = (endAngleDegrees * (1.0f / 180.0f) + 1.0f) * pi;
}

void KivKnob::setRange (double minimum, double maximum)
{
    // The current value is left alone even if it lies outside the new range; the next setValue
    // limits it.
    dragState.range = juce::NormalisableRange<double> (minimum, maximum, 1.0);
}

void KivKnob::setDefaultValue (double newDefault)
{
    defaultValue = juce::jlimit ((double) (float) dragState.range.start, (double) (float) dragState.range.end, newDefault);
}

void KivKnob::setKnobImage (const juce::Image& filmstrip)
{
    knobImage = filmstrip;
    repaint();
}

int KivKnob::getCurrentFrame() const
{
    return frameForProportion (startAngleDegrees, endAngleDegrees, dragState.range.convertTo0to1 ((double) value));
}

void KivKnob::mouseEnter (const juce::MouseEvent&)
{
    listeners.call (this, [this] (Listener& l) { l.kivKnobMouseEnter (this); });
}

void KivKnob::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        dragState.press (e.position, value);
}

void KivKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || dragState.skipsStep())
        return;
    if (knobMode == KNOB_MODE_ROUND)
        rotaryDrag (e);
    else
        setValue ((float) dragState.straightValue (e.position), true);
}

void KivKnob::rotaryDrag (const juce::MouseEvent& e)
{
    const int dx = e.x - getWidth() / 2;
    const int dy = e.y - getHeight() / 2;
    // Within five pixels of the centre a tiny movement would swing the angle widely, so such steps
    // are dropped.
    if (dx * dx + dy * dy <= 25)
        return;

    // Swapping the arguments measures clockwise from straight up: a point directly right of the
    // centre gives a quarter turn.
    double angle = std::atan2 ((double) dx, (double) -dy);
    while (angle < 0.0)
        angle += twoPi;

    angle = rotaryDragAngle (angle, lastAngle, startAngleRadians, endAngleRadians, stopAtEnd,
                             e.mouseWasDraggedSinceMouseDown());

    double p = (angle - startAngleRadians) / (endAngleRadians - startAngleRadians);
    // Equal start and end angles give 0 / 0, and jlimit would let the NaN through.
    if (std::isnan (p))
        p = 0.0;
    p = juce::jlimit (0.0, 1.0, p);
    const double newValue = snapToRange (dragState.range, dragState.range.convertFrom0to1 (p));
    // The unsnapped angle is kept, so the next step is compared with where the mouse was and not
    // with the rounded value.
    lastAngle = angle;

    showValue (dragState.range.convertTo0to1 (newValue));
    value = (float) newValue;
    listeners.call (this, [this] (Listener& l) { l.kivKnobValueChanged (this); });
}

void KivKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // A control that looks disabled changes nothing.
    if (isEnabled())
        setValue ((float) defaultValue, true);
}

void KivKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (isEnabled())
        setValue (dragState.wheelValue (value, wheel.deltaY), true);
}

void KivKnob::paint (juce::Graphics& g)
{
    if (knobType != KNOB_TYPE_FILMSTRIP || ! knobImage.isValid())
        return;
    const int frame = getCurrentFrame();
    const int cell = knobImage.getWidth() / columns;
    if (cell <= 0)
        return;
    // Frames run left to right, then down: with 12 columns of 100 pixels, frame 62 is at x 200, y
    // 500.
    const int sx = (frame % columns) * cell;
    const int sy = (frame / columns) * cell;
    // A strip too short for the frame draws nothing rather than a cut-off cell.
    if (sy + cell > knobImage.getHeight() || frame < 0)
        return;
    g.drawImage (knobImage, 0, 0, getWidth(), getHeight(), sx, sy, cell, cell);
}

void KivKnob::resized()
{
    if (knobType != KNOB_TYPE_POINTER)
        return;
    for (auto* child : { bodyImage.get(), pointerImage.get() })
    {
        if (child->getWidth() > 0 && child->getHeight() > 0)
        {
            child->setTransform ({});
            child->setTopLeftPosition (getWidth() / 2 - child->getWidth() / 2, getHeight() / 2 - child->getHeight() / 2);
        }
    }
    rotateAboutCentre (*pointerImage, (float) lastAngle);
}
