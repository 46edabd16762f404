/*
 * Keeps a number and the position of a thumb picture in step. setValue moves the thumb to match a
 * number; a drag goes the other way, from pointer to thumb to number, while the wheel and
 * double-click go through setValue. resetDisplay sets the pictures and the travel but puts the
 * thumb at the top without touching the value, so setValue has to follow it.
 */
#include "widgets/KivFaderComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

#include <cmath>

KivFaderComponent::KivFaderComponent()
{
    thumb.setBounds (0, 0, 35, 16);
    addAndMakeVisible (thumb);
    thumb.setInterceptsMouseClicks (false, false);
    thumb.setImage (widgetServices::image (WidgetArtwork::faderThumb));
    setSize (35, 120);
    thumbX = (float) thumb.getX();
    thumbY = (float) thumb.getY();
    minThumbY = 0;
    maxThumbY = 120 - 16;
}

KivFaderComponent::~KivFaderComponent() = default;

float KivFaderComponent::thumbYForValue (const juce::NormalisableRange<float>& r, float v, float travel)
{
    // With the range 0..99 and a travel of 104, the value 99 gives 0, 0 gives 104, and 25 gives 74
    // / 99 * 104, about 77.7.
    const float p = juce::jlimit (0.0f, 1.0f, ((r.end - v) - r.start) / (r.end - r.start));
    return travel * p;
}

float KivFaderComponent::valueForThumbY (const juce::NormalisableRange<float>& r, float y, float travel)
{
    const float p = juce::jlimit (0.0f, 1.0f, y / travel);
    return r.end - (r.start + p * (r.end - r.start));
}

void KivFaderComponent::showThumbForState()
{
    const auto& picture = isEnabled() && ! dimmed ? thumbImage : thumbDisabledImage;
    if (thumb.getImage() != picture)
        thumb.setImage (picture);
    // Pictures are shown at half their pixel size. The travel is not updated here, so both
    // pictures need the same height.
    thumb.setSize (picture.isValid() ? picture.getWidth() / 2 : 0, picture.isValid() ? picture.getHeight() / 2 : 0);
}

void KivFaderComponent::resetDisplay (int width, int height, juce::Image normal, juce::Image disabled)
{
    thumbImage = normal;
    thumbDisabledImage = disabled;
    setSize (width, height);
    showThumbForState();
    thumb.setTopLeftPosition (0, 0);
    thumbX = thumbY = 0;
    minThumbY = 0;
    // Needs the thumb size that showThumbForState has just set.
    maxThumbY = (float) (height - thumb.getHeight());
}

void KivFaderComponent::setDimmed (bool shouldBeDimmed)
{
    dimmed = shouldBeDimmed;
    showThumbForState();
}

void KivFaderComponent::enablementChanged()
{
    showThumbForState();
}

void KivFaderComponent::setValue (float newValue, bool notify)
{
    value = newValue;
    thumbY = thumbYForValue (range, newValue, maxThumbY - minThumbY);
    thumb.setTopLeftPosition (thumb.getX(), (int) thumbY);
    if (notify)
        listeners.call (this, [this] (Listener& l) { l.kivFaderValueChanged (this); });
}

void KivFaderComponent::setDefaultValue (double newDefault)
{
    // Limited against the range of this moment, so setRange belongs before it.
    defaultValue = juce::jlimit ((double) range.start, (double) range.end, newDefault);
}

void KivFaderComponent::mouseEnter (const juce::MouseEvent&)
{
    listeners.call (this, [this] (Listener& l) { l.kivFaderMouseEnter (this); });
}

void KivFaderComponent::mouseDown (const juce::MouseEvent& e)
{
    const juce::Rectangle<int> thumbArea ((int) thumbX, (int) thumbY, thumb.getWidth(), thumb.getHeight());
    isDragging = isEnabled() && thumbArea.contains (e.getPosition());
}

void KivFaderComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A control that looks disabled changes nothing.
    if (! isDragging || ! isEnabled())
        return;
    // Centres the thumb on the pointer: with a 16-pixel thumb and a travel of 104, a pointer at 60
    // gives 52, the value 49.5 on 0..99.
    const float y = (float) (e.y - thumb.getHeight() / 2);
    thumbY = juce::jlimit (minThumbY, maxThumbY, y);
    thumb.setTopLeftPosition (thumb.getX(), (int) thumbY);
    value = valueForThumbY (range, thumbY, maxThumbY - minThumbY);
    listeners.call (this, [this] (Listener& l) { l.kivFaderValueChanged (this); });
}

void KivFaderComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        setValue ((float) defaultValue, true);
}

void KivFaderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || e.x < 0 || e.x >= thumb.getWidth() || e.y < 0 || e.y >= getHeight())
        return;
    // Rounds away from zero so that a small movement still counts as a full step: 0.1 becomes 1.
    // The old value is cut to a whole number, so 49.5 goes up to 50 and down to 48.
    const float step = wheel.deltaY > 0 ? std::ceil (wheel.deltaY) : std::floor (wheel.deltaY);
    float v = (float) (int) value + step;
    v = juce::jmin (v, range.end);
    v = juce::jmax (v, range.start);
    setValue (v, true);
}
