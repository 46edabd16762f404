/*
 * Joins a base name and a language suffix into a picture name and loads it; the registry entry
 * lasts from constructor to destructor.
 */
#include "widgets/KivImageLanguage.h"
#include "widgets/WidgetServices.h"

KivImageLanguage::KivImageLanguage (const juce::String& name) : KivImage (name)
{
    if (auto* registry = getWidgetServices().languageRegistry)
        registry->addWidget (this);
}

KivImageLanguage::~KivImageLanguage()
{
    if (auto* registry = getWidgetServices().languageRegistry)
        registry->removeWidget (this);
}

void KivImageLanguage::setImage (const juce::String& baseName, const juce::String& suffix)
{
    imageName = baseName;
    applyLanguage (suffix);
}

void KivImageLanguage::applyLanguage (const juce::String& suffix)
{
    imageSuffix = suffix;
    // The qualified call is needed because this class's own setImage hides the inherited one.
    KivImage::setImage (widgetServices::image (imageName + imageSuffix), placement);
}
