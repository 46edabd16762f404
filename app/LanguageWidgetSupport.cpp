// The parts of the interface services that need the language-dependent widgets' definitions:
// the language manager's reload of their pictures and the set-up of a language toggle.
#include "LanguageManager.h"
#include "CommonCode.h"

#if __has_include("widgets/KivImageLanguage.h") && __has_include("widgets/KivToggleLanguage.h") && __has_include("widgets/KivButtonLanguage.h")
 #include "widgets/KivButtonLanguage.h"
 #include "widgets/KivImageLanguage.h"
 #include "widgets/KivToggleLanguage.h"
 #define LUMEN_HAVE_LANGUAGE_WIDGETS 1
#else
 #define LUMEN_HAVE_LANGUAGE_WIDGETS 0
#endif

void LanguageManager::applyToWidgets (const juce::String& suffix)
{
   #if LUMEN_HAVE_LANGUAGE_WIDGETS
    auto* services = Singleton<CommonCode>::GetInstancePtr();

    for (auto* picture : juce::Array<KivImageLanguage*> (pictures))
        picture->setImage (picture->imageName, suffix);

    for (auto* toggle : juce::Array<KivToggleLanguage*> (toggles))
    {
        toggle->imageSuffix = suffix;
        auto off = services->getImageFromMemory (toggle->offImageName + suffix);
        toggle->setImages (off, services->getImageFromMemory (toggle->onImageName + suffix));
        auto scale = toggle->getScale();
        toggle->setSize (off.isValid() && scale > 0.0f ? (int) ((float) off.getWidth() / scale) : 0,
                         off.isValid() && scale > 0.0f ? (int) ((float) off.getHeight() / scale) : 0);
    }

    for (auto* button : juce::Array<KivButtonLanguage*> (buttons))
        button->setImages (button->normalImageName, button->overImageName, button->downImageName, suffix);
   #else
    juce::ignoreUnused (suffix);
   #endif
}

void CommonCode::initToggleLanguage (KivToggleLanguage* toggle, juce::String offName, juce::String onName,
                                     juce::String suffix, juce::Button::Listener* listener)
{
   #if LUMEN_HAVE_LANGUAGE_WIDGETS
    if (toggle == nullptr)
        return;

    auto off = getImageFromMemory (offName + suffix);
    toggle->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    toggle->offImageName = offName;
    toggle->onImageName = onName;
    toggle->imageSuffix = suffix;
    toggle->setImages (off, getImageFromMemory (onName + suffix));
    toggle->setSize ((int) ((float) off.getWidth() * 0.5f), (int) ((float) off.getHeight() * 0.5f));
    toggle->setScale (2.0f);
    toggle->addListener (listener);
   #else
    juce::ignoreUnused (toggle, offName, onName, suffix, listener);
   #endif
}
