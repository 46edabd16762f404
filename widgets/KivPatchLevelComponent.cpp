/*
 * Turns drags of a single thumb into a level of 0..100 and draws a green bar up to that thumb. The
 * mouse handlers hand positions to the thumb track, which moves the thumb; a drag then reads the
 * level back from where the thumb stands, stores it and tells the listeners. A value set from code
 * goes the other way, from number to thumb place.
 */
#include "widgets/KivPatchLevelComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

KivPatchLevelComponent::KivPatchLevelComponent()
{
    addAndMakeVisible (thumb);
    thumb.setBounds (47, 122, 58, 63);
    track.addThumb (thumb);

    label = std::make_unique<juce::Label> ("VOL_LEVEL", juce::translate ("LEVEL"));
    addAndMakeVisible (*label);
    label->setEditable (false, false);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    // The label must exist by now: setSize() calls resized(), which positions it through the
    // pointer.
    setSize (484, 280);
    const auto picture = widgetServices::image (WidgetArtwork::patchSingleThumb);
    track.setPictures (picture, picture, picture);
    backgroundImage = widgetServices::image (WidgetArtwork::patchSingleBackground);
    thumb.setInterceptsMouseClicks (false, false);
    label->setFont (widgetServices::plainFontForLanguage (23.0f));
    getWidgetServices().addChildLabel (this);
}

KivPatchLevelComponent::~KivPatchLevelComponent()
{
    getWidgetServices().removeChildLabel (this);
}

bool KivPatchLevelComponent::notifyListeners()
{
    // On a false result both callers return at once and touch no member afterwards.
    return listeners.call (this, [this] (Listener& l) { l.kivPatchLevelChanged (this); });
}

void KivPatchLevelComponent::setValue (float newValue, bool notify)
{
    value = newValue;
    track.place (0, ThumbTrack::clamp01 (newValue / 100.0f));
    if (notify && ! notifyListeners())
        return;
    repaint();
}

void KivPatchLevelComponent::mouseMove (const juce::MouseEvent& e) { track.hover (e.getPosition()); }

void KivPatchLevelComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        track.press (e.getPosition());
}

void KivPatchLevelComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || track.drag (e.getPosition()) < 0)
        return;
    // The nearest whole level: the thumb stands on whole pixels, so a press and a drag in place
    // reads back the level it shows.
    const auto v = (float) juce::roundToInt (100.0f * ThumbTrack::clamp01 (track.proportionOf (0)));
    // Listeners hear only of a new whole level, so small moves within one level stay silent.
    if ((int) v != (int) value)
    {
        value = v;
        if (! notifyListeners())
            return;
    }
    repaint();
}

void KivPatchLevelComponent::mouseUp (const juce::MouseEvent& e) { track.release (e.getPosition()); }

void KivPatchLevelComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        setValue (50.0f, true);
}

void KivPatchLevelComponent::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colour (0xff52e174));
    // The length follows the thumb: at x 47 and 58 wide it is 47 - 29 = 18, so the bar ends at 81,
    // just past the thumb's centre at 76.
    g.fillRoundedRectangle (63.0f, 145.0f, (float) (thumb.getX() - thumb.getWidth() / 2), 8.0f, 4.5f);
}

void KivPatchLevelComponent::resized()
{
    label->setBounds (juce::roundToInt (getWidth() * 0.5) - 50, 210, 100, 30);
}
