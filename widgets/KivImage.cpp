/*
 * Keeps a picture with its placement and draws it over a filled background.
 */
#include "widgets/KivImage.h"

KivImage::KivImage (const juce::String& name) : juce::Component (name) {}

KivImage::~KivImage() = default;

void KivImage::setImage (const juce::Image& newImage, juce::RectanglePlacement newPlacement)
{
    // Image equality compares the shared pixel data, not the pixels, so redrawing into the same
    // image does not count.
    if (newImage == image && newPlacement == placement)
        return;
    image = newImage;
    placement = newPlacement;
    repaint();
}

void KivImage::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    if (! image.isValid())
        return;
    g.setOpacity (isEnabled() ? imageAlpha : 0.5f);
    g.drawImage (image, getLocalBounds().toFloat(), placement);
}
