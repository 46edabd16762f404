/*
 * Builds an image button's three picture names from base names plus a language suffix, and reloads
 * them when the suffix changes. The registry is optional: without one the button still works but
 * must be given new languages directly.
 */
#include "widgets/KivButtonLanguage.h"
#include "widgets/WidgetServices.h"

KivButtonLanguage::KivButtonLanguage (const juce::String& name) : juce::ImageButton (name)
{
    if (auto* registry = getWidgetServices().languageRegistry)
        registry->addWidget (this);
}

KivButtonLanguage::~KivButtonLanguage()
{
    if (auto* registry = getWidgetServices().languageRegistry)
        registry->removeWidget (this);
}

void KivButtonLanguage::setImages (const juce::String& normalName, const juce::String& overName,
                                   const juce::String& downName, const juce::String& suffix)
{
    normalImageName = normalName;
    overImageName = overName;
    downImageName = downName;
    // The base names must be stored first, because applyLanguage builds the picture names from
    // them.
    applyLanguage (suffix);
}

void KivButtonLanguage::applyLanguage (const juce::String& suffix)
{
    imageSuffix = suffix;
    setKivImageButtonImages (*this, widgetServices::image (normalImageName + imageSuffix),
                             widgetServices::image (overImageName + imageSuffix),
                             widgetServices::image (downImageName + imageSuffix));
}
