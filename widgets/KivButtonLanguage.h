#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An image button whose normal, over and pressed pictures follow the interface language.
    Registers itself with the language registry for its lifetime. */
class KivButtonLanguage : public juce::ImageButton
{
public:
    explicit KivButtonLanguage (const juce::String& name = {});
    ~KivButtonLanguage() override;

    void setImages (const juce::String& normalName, const juce::String& overName,
                    const juce::String& downName, const juce::String& suffix);
    /** Reloads the three pictures for a new language (called by the language service). */
    void applyLanguage (const juce::String& suffix);

    juce::String normalImageName, overImageName, downImageName, imageSuffix;
};
