// The parts of the interface services that need the language-dependent widgets' definitions:
// the language manager's reload of their pictures and the set-up of a language toggle.
#include "LanguageManager.h"
#include "CommonCode.h"

#include "widgets/KivButtonLanguage.h"
#include "widgets/KivImageLanguage.h"
#include "widgets/KivToggleLanguage.h"

void LanguageManager::applyToWidgets (const juce::String& suffix)
{
    for (auto* picture : juce::Array<KivImageLanguage*> (pictures))
        picture->applyLanguage (suffix);

    for (auto* toggle : juce::Array<KivToggleLanguage*> (toggles))
        toggle->applyLanguage (suffix);

    for (auto* button : juce::Array<KivButtonLanguage*> (buttons))
        button->applyLanguage (suffix);
}

void CommonCode::initToggleLanguage (KivToggleLanguage* toggle, juce::String offName, juce::String onName,
                                     juce::String suffix, juce::Button::Listener* listener)
{
    if (toggle != nullptr)
        toggle->initLanguageImages (offName, onName, suffix, listener);
}
