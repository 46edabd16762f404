/*
 * Converts between a thumb position and a volume, in both directions. A drag or double-click sets
 * the volume and calls updateCurrentVolume, which shows the tip, writes the mirror and sends the
 * controller; setVolume alone just moves the thumb, so a value coming from the device is not sent
 * back. The pixel limits come from the constructor and the volume range from setModel.
 */
#include "widgets/KivVolumeComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

KivVolumeComponent::KivVolumeComponent()
{
    thumb.setBounds (0, 8, 15, 16);
    addAndMakeVisible (thumb);
    // Clicks pass through the thumb to this component, whose handlers test thumbArea in their own
    // coordinates.
    thumb.setInterceptsMouseClicks (false, false);

    trackImage = widgetServices::image (WidgetArtwork::volumeTrack);
    thumbImage = widgetServices::image (WidgetArtwork::volumeThumb);
    thumbOverImage = widgetServices::image (WidgetArtwork::volumeThumbOver);
    thumbDownImage = widgetServices::image (WidgetArtwork::volumeThumbDown);
    thumb.setImage (thumbImage);

    setSize (84, 33);
    thumbX = (float) thumb.getX();
    thumbY = (float) thumb.getY();
    minThumbX = 0;
    // Needs the size set above: 84 - 15 leaves 69 pixels of travel.
    maxThumbX = (float) (getWidth() - thumb.getWidth());
}

KivVolumeComponent::~KivVolumeComponent() = default;

void KivVolumeComponent::setModel (std::optional<Model> m)
{
    model = m;
    if (model)
    {
        minVolume = 0.0f;
        maxVolume = (float) model->maxVolume;
    }
}

int KivVolumeComponent::volumeForThumbX (float x, float travel, float minV, float maxV)
{
    // With 69 pixels of travel and a range of 0..100, x = 23 gives 33.3, rounded to 33.
    return juce::roundToInt ((maxV - minV) * (x / travel));
}

juce::String KivVolumeComponent::decibelText (int volume)
{
    const juce::NormalisableRange<double> volumeRange (0.0, 100.0), decibelRange (-12.0, 12.0);
    // Volume 50 is 0.00dB and 75 is 6.00dB.
    const double db = decibelRange.convertFrom0to1 (volumeRange.convertTo0to1 ((double) volume));
    return juce::String::formatted ("%.2fdB", db);
}

void KivVolumeComponent::setVolume (float value)
{
    currentVolume = juce::roundToInt (value);
    // Volume 50 of 0..100 gives 34.5: thumbX keeps the fraction while the thumb is placed at pixel
    // 34. The range must not be empty, as it is the divisor.
    thumbX = value / (maxVolume - minVolume) * (maxThumbX - minThumbX);
    thumb.setBounds ((int) thumbX, thumb.getY(), thumb.getWidth(), thumb.getHeight());
    repaint();
}

void KivVolumeComponent::updateCurrentVolume()
{
    const auto value = (juce::uint8) juce::jlimit (0, 255, currentVolume);
    widgetServices::showTips (this, decibelText (value), 2);

    // The tip above appears even when no model is set; storing and sending need a mirror.
    auto* mirror = model ? widgetServices::mirrorFor (model->deviceId) : nullptr;
    if (mirror == nullptr)
        return;

    mirror->setCurrentPresetMasterVolume (value);
    const int cc = model->ccTableEntry >= 0 ? mirror->getCCTableEntry (model->ccTableEntry) : model->fixedCC;
    widgetServices::sendController (*mirror, cc, value);
}

juce::Rectangle<int> KivVolumeComponent::thumbArea() const
{
    return { (int) thumbX, (int) thumbY, thumb.getWidth(), thumb.getHeight() };
}

void KivVolumeComponent::showHover (juce::Point<int> position)
{
    const auto& picture = thumbArea().contains (position) ? thumbOverImage : thumbImage;
    if (thumb.getImage() != picture)
        thumb.setImage (picture);
}

void KivVolumeComponent::mouseEnter (const juce::MouseEvent&)
{
    // Hovering only shows the value; nothing is stored or sent.
    widgetServices::showTips (this, decibelText (currentVolume), 2);
}

void KivVolumeComponent::mouseMove (const juce::MouseEvent& e) { showHover (e.getPosition()); }

void KivVolumeComponent::mouseUp (const juce::MouseEvent& e) { showHover (e.getPosition()); }

void KivVolumeComponent::mouseDown (const juce::MouseEvent& e)
{
    // Decided anew at each press: one that misses the thumb, or comes while disabled, leaves the
    // following drag without effect.
    isDragging = isEnabled() && thumbArea().contains (e.getPosition());
    if (isDragging && thumb.getImage() != thumbDownImage)
        thumb.setImage (thumbDownImage);
}

void KivVolumeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isDragging || ! isEnabled())
        return;
    // Centres the thumb under the pointer: 15 / 2 is 7, so a pointer at 40 puts the left edge at
    // 33. The limits then keep the thumb inside the bar.
    float x = (float) (e.x - thumb.getWidth() / 2);
    if (x < minThumbX)
        x = minThumbX;
    else if (x > maxThumbX)
        x = maxThumbX;
    thumbX = x;
    thumb.setBounds ((int) x, thumb.getY(), thumb.getWidth(), thumb.getHeight());
    currentVolume = volumeForThumbX (thumbX, maxThumbX - minThumbX, minVolume, maxVolume);
    updateCurrentVolume();
    repaint();
}

void KivVolumeComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;
    // The middle of 0..100 is 50, which the tip shows as 0.00dB; unlike a device value, it is then
    // stored and sent.
    setVolume ((float) juce::NormalisableRange<double> (0.0, 100.0).convertFrom0to1 (0.5));
    updateCurrentVolume();
}

void KivVolumeComponent::paint (juce::Graphics& g)
{
    if (trackImage.isValid())
        g.drawImage (trackImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc8f5b1), 0.0f, 8.0f,
                                             juce::Colour (0xff52e6cb), 0.0f, 20.0f, false));
    // The fill starts at 3 and is as wide as the thumb's x, so it ends 3 pixels past the thumb's
    // left edge, where the child thumb, painted afterwards, covers it.
    g.fillRoundedRectangle (3.0f, 13.0f, (float) thumb.getX(), 5.0f, 4.5f);
}
