#pragma once

#include "widgets/KivImage.h"

/** A KivImage whose picture follows the interface language ("<base><suffix>", suffix like
    "_German_png"). Registers itself with the language registry for its lifetime. */
class KivImageLanguage : public KivImage
{
public:
    explicit KivImageLanguage (const juce::String& name = {});
    ~KivImageLanguage() override;

    void setImage (const juce::String& baseName, const juce::String& suffix);
    /** Reloads the picture for a new language (called by the language service). */
    void applyLanguage (const juce::String& suffix);

    juce::String imageName, imageSuffix;
};
