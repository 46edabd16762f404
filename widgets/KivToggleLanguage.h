#pragma once

#include "widgets/KivToggle.h"

/** A KivToggle whose off and on pictures follow the interface language. Its size is the off
    picture's pixel size divided by `scale`. Registers itself with the language registry. */
class KivToggleLanguage : public KivToggle
{
public:
    explicit KivToggleLanguage (const juce::String& name = {});
    ~KivToggleLanguage() override;

    virtual float getScale() const { return scale; }
    virtual void setScale (float newScale) { scale = newScale; }

    /** The set-up the interface services do: image mode, names, pictures, half size, scale 2,
        and the button listener. */
    void initLanguageImages (const juce::String& offName, const juce::String& onName,
                             const juce::String& suffix, juce::Button::Listener* listener);
    /** Reloads both pictures for a new language and resizes (called by the language service). */
    void applyLanguage (const juce::String& suffix);

    juce::String offImageName, onImageName, imageSuffix;

private:
    float scale = 1.0f;
};
