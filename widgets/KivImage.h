#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that shows one picture with a placement. Drawn at half opacity while it or a
    parent is disabled. Message thread only. */
class KivImage : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit KivImage (const juce::String& name = {});
    ~KivImage() override;

    /** Stores the picture and placement and repaints, unless both are unchanged. */
    void setImage (const juce::Image& newImage,
                   juce::RectanglePlacement newPlacement = juce::RectanglePlacement::centred);
    const juce::Image& getImage() const noexcept { return image; }
    juce::RectanglePlacement getPlacement() const noexcept { return placement; }

    void paint (juce::Graphics&) override;

    float imageAlpha = 1.0f;                                    // opacity while enabled
    juce::Colour backgroundColour { 0x00000000 };               // filled under the picture

protected:
    juce::Image image;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };
};
