/*
 * Holds one value and draws it as a cell of a filmstrip picture. Drags and wheel moves get their
 * new value from the shared drag state; like a double click, they end in setMidiValue(), which
 * stores it, repaints and notifies.
 */
#include "widgets/KivSideKnob.h"

KivSideKnob::KivSideKnob()
{
    setSize (50, 75);
}

KivSideKnob::~KivSideKnob() = default;

void KivSideKnob::setMidiValue (int newValue, bool notify)
{
    value = newValue;
    repaint();
    if (notify)
        listeners.call (this, [this] (Listener& l) { l.kivSideKnobValueChanged (this); });
}

void KivSideKnob::setKnobImage (const juce::Image& filmstrip)
{
    knobImage = filmstrip;
    repaint();
}

void KivSideKnob::setDefaultValue (double newDefault)
{
    // Limited to the range in force at this call; a later range change does not adjust it.
    defaultValue = juce::jlimit (dragState.range.start, dragState.range.end, newDefault);
}

int KivSideKnob::getCurrentFrame() const
{
    const int frame = FilmstripDrag::frameFor (dragState.range, frameRange, value);
    // The picture has 10 x 5 = 50 cells, numbered 0 to 49, so frame 50 shares the last one.
    return frame == 50 ? 49 : frame;
}

void KivSideKnob::mouseEnter (const juce::MouseEvent&)
{
    listeners.call (this, [this] (Listener& l) { l.kivSideKnobMouseEnter (this); });
}

void KivSideKnob::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        dragState.press (e.position, value);
}

void KivSideKnob::mouseDrag (const juce::MouseEvent& e)
{
    int newValue = 0;
    if (isEnabled() && dragState.drag (e.position, newValue))
        setMidiValue (newValue, true);
}

void KivSideKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        setMidiValue ((int) defaultValue, true);
}

void KivSideKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (isEnabled())
        setMidiValue (dragState.wheel (value, wheel.deltaY), true);
}

void KivSideKnob::paint (juce::Graphics& g)
{
    if (! knobImage.isValid())
        return;
    const int cellW = knobImage.getWidth() / 10;
    const int cellH = knobImage.getHeight() / 5;
    const int frame = getCurrentFrame();
    // Cells run row by row: frame 37 is column 7 of row 3.
    g.drawImage (knobImage, 0, 0, getWidth(), getHeight(), (frame % 10) * cellW, (frame / 10) * cellH, cellW, cellH);
}
