/*
 * Reloads a toggle's two pictures by name plus language suffix. The widget is in the language
 * registry from construction to destruction, and the stored names let applyLanguage find the
 * pictures again.
 */
#include "widgets/KivToggleLanguage.h"
#include "widgets/WidgetServices.h"

KivToggleLanguage::KivToggleLanguage (const juce::String& name) : KivToggle (name)
{
    if (auto* registry = getWidgetServices().languageRegistry)
        registry->addWidget (this);
}

KivToggleLanguage::~KivToggleLanguage()
{
    if (auto* registry = getWidgetServices().languageRegistry)
        registry->removeWidget (this);
}

void KivToggleLanguage::initLanguageImages (const juce::String& offName, const juce::String& onName,
                                            const juce::String& suffix, juce::Button::Listener* listener)
{
    setDrawType (DRAW_TYPE_IMAGE);
    offImageName = offName;
    onImageName = onName;
    imageSuffix = suffix;
    const auto off = widgetServices::image (offName + suffix);
    setImages (off, widgetServices::image (onName + suffix));
    // Replaces the size setImages chose from the current state. An off picture of 120 x 40 gives
    // 60 x 20, and scale 2 makes applyLanguage divide by the same factor later.
    setSize (off.getWidth() / 2, off.getHeight() / 2);
    setScale (2.0f);
    if (listener != nullptr)
        addListener (listener);
}

void KivToggleLanguage::applyLanguage (const juce::String& suffix)
{
    imageSuffix = suffix;
    const auto off = widgetServices::image (offImageName + imageSuffix);
    setImages (off, widgetServices::image (onImageName + imageSuffix));
    setSize ((int) ((float) off.getWidth() / scale), (int) ((float) off.getHeight() / scale));
}
