/*
 * Handles the mouse, the value mapping and the painting for the concrete bar faders. A drag turns
 * the pointer position into a thumb position and then a whole value; placeValue moves the thumb to
 * where that value belongs, and notifyValueChanged informs the derived class. placeValue itself
 * notifies nobody. The bar is painted from the thumb's current position, so thumb and bar move
 * together.
 */
#include "widgets/KivBarFader.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

KivBarFader::KivBarFader (const Traits& t)
    : traits (t), range (0.0f, t.rangeEnd, 1.0f)
{
    trackImage = widgetServices::image (WidgetArtwork::barFaderTrack);
    thumbImage = widgetServices::image (WidgetArtwork::barFaderThumb);
    thumbOverImage = widgetServices::image (WidgetArtwork::barFaderThumbOver);
    thumbDownImage = widgetServices::image (WidgetArtwork::barFaderThumbDown);

    thumb.setBounds (0, 0, traits.thumbWidth, 18);
    thumb.setImage (thumbImage);
    addAndMakeVisible (thumb);
    // Mouse events over the thumb must reach the fader itself, whose handlers test positions in
    // its own coordinates.
    thumb.setInterceptsMouseClicks (false, false);
    setSize (280, 18);
    thumbX = (float) thumb.getX();
    thumbY = (float) thumb.getY();
    minThumbX = 0;
    maxThumbX = (float) (280 - traits.thumbWidth);
}

KivBarFader::~KivBarFader() = default;

void KivBarFader::resized()
{
    // The thumb travels over the fader's own width (280 unless its owner sizes it otherwise).
    maxThumbX = (float) juce::jmax (0, getWidth() - traits.thumbWidth);
    // A new width changes the travel, so the thumb is placed again for the unchanged value.
    placeValue (value);
}

// Over a range of 0 to 100 and a travel of 240, value 50 gives 120. Values outside the range stop
// at the ends.
int KivBarFader::thumbXForValue (const juce::NormalisableRange<float>& r, float v, float travel)
{
    const float q = juce::jlimit (0.0f, 1.0f, (v - r.start) / (r.end - r.start));
    return (int) (travel * q);
}

int KivBarFader::valueForThumbX (const juce::NormalisableRange<float>& r, float x, float travel)
{
    const float p = juce::jlimit (0.0f, 1.0f, x / travel);
    return (int) (r.start + p * (r.end - r.start));
}

bool KivBarFader::reactsToMouse() const
{
    // A control that looks disabled changes nothing.
    return (! traits.hasActiveState || active) && isEnabled();
}

void KivBarFader::placeValue (int newValue)
{
    value = newValue;
    thumbX = (float) thumbXForValue (range, (float) value, maxThumbX - minThumbX);
    thumb.setTopLeftPosition ((int) thumbX, thumb.getY());
    repaint();
}

void KivBarFader::showHover (juce::Point<int> position)
{
    const auto& picture = thumb.getBounds().contains (position) ? thumbOverImage : thumbImage;
    if (thumb.getImage() != picture)
        thumb.setImage (picture);
}

void KivBarFader::mouseMove (const juce::MouseEvent& e)
{
    if (reactsToMouse())
        showHover (e.getPosition());
}

void KivBarFader::mouseUp (const juce::MouseEvent& e)
{
    if (reactsToMouse())
        showHover (e.getPosition());
}

void KivBarFader::mouseExit (const juce::MouseEvent&)
{
    if (reactsToMouse() && thumb.getImage() != thumbImage)
        thumb.setImage (thumbImage);
}

void KivBarFader::mouseDown (const juce::MouseEvent& e)
{
    // Only a press on the thumb starts a drag; one on the bare track moves nothing.
    isDragging = thumb.getBounds().contains (e.getPosition());
    if (isDragging && reactsToMouse())
        thumb.setImage (thumbDownImage);
}

void KivBarFader::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragging || ! reactsToMouse())
        return;
    // Centres the thumb under the pointer and keeps it within the travel.
    const float x = juce::jlimit (minThumbX, maxThumbX, (float) (e.x - thumb.getWidth() / 2));
    // The thumb snaps to whole values: with a range of 0 to 100 and a travel of 240, x = 119 gives
    // 49, which puts the thumb at 117.
    placeValue (valueForThumbX (range, x, maxThumbX - minThumbX));
    notifyValueChanged();
}

bool KivBarFader::getBar (float& x, float& width) const
{
    x = traits.barStartX;
    width = (float) thumb.getX();
    return true;
}

void KivBarFader::paint (juce::Graphics& g)
{
    if (trackImage.isValid())
        g.drawImage (trackImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    float x = 0, width = 0;
    // A derived class can return false to show the track without a bar.
    if (! getBar (x, width))
        return;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4cc10), traits.gradientStart,
                                             juce::Colour (0xffffe04f), traits.gradientEnd, false));
    g.fillRoundedRectangle (x, 4.0f, width, 8.0f, 4.5f);
}
