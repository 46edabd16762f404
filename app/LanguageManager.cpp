#include "LanguageManager.h"
#include "CommonCode.h"

namespace
{
struct LanguageRow
{
    const char* suffix;
    const char* translationResource;
};

// Rows by LanguageType 1..10.
constexpr LanguageRow languageRows[] = {
    { "", "lang_en_txt" },
    { "_CN", "lang_chs_txt" },
    { "_FT", "lang_cht_txt" },
    { "_French", "lang_french_txt" },
    { "_German", "lang_german_txt" },
    { "_Italian", "lang_italian_txt" },
    { "_Korean", "lang_korean_txt" },
    { "_Spanish", "lang_spanish_txt" },
    { "_Thai", "lang_thai_txt" },
    { "_Russian", "lang_russian_txt" },
};

bool isValidType (LanguageType t) { return t >= 1 && t <= 10; }

bool isStyled (const juce::Font& font)
{
    return font.isBold() || font.isItalic() || font.isUnderlined();
}

// A label's style is judged once, from the font its panel gave it: the styled fonts of some
// languages are a medium weight that does not read as bold, so judging the applied font again
// would turn every title plain after the second update.
const juce::Identifier styledProperty ("lumenLabelStyled");

bool labelIsStyled (juce::Label& label)
{
    auto& properties = label.getProperties();
    if (! properties.contains (styledProperty))
        properties.set (styledProperty, isStyled (label.getFont()));
    return (bool) properties[styledProperty];
}

template <typename T>
void removeFirst (juce::Array<T*>& list, T* item)
{
    auto index = list.indexOf (item);
    if (index >= 0)
        list.remove (index);
}
} // namespace

LanguageManager::LanguageManager() = default;

LanguageManager::~LanguageManager()
{
    // Language widgets made after teardown must not reach a deleted registry.
    auto& widgetServices = getWidgetServices();
    if (widgetServices.languageRegistry == this)
        widgetServices.languageRegistry = nullptr;
}

juce::String LanguageManager::getSuffix (LanguageType t)
{
    return isValidType (t) ? juce::String (languageRows[t - 1].suffix) : juce::String();
}

const char* LanguageManager::getTranslationResourceName (LanguageType t)
{
    return isValidType (t) ? languageRows[t - 1].translationResource : nullptr;
}

juce::Font LanguageManager::getLabelFont (LanguageType t, bool styled)
{
    auto& fonts = services::sharedFonts();

    switch (t)
    {
        case 1:  return styled ? fonts.bold : fonts.plain;
        case 7:  return styled ? fonts.plainSYKoreanBold : fonts.plainSYKorean;
        case 9:  return styled ? fonts.plainSYThaiBold : fonts.plainSYThai;
        default: return styled ? fonts.boldSY : fonts.plainSY;
    }
}

std::unique_ptr<juce::LocalisedStrings> LanguageManager::parseTranslation (const juce::String& fileText)
{
    // The framework's parser reads past the end of an entry line whose key quote is never
    // closed, so an entry line is kept only when it holds both quoted texts (four quotes that
    // no backslash escapes).
    juce::StringArray lines;
    lines.addLines (fileText);
    juce::String kept;
    for (const auto& line : lines)
    {
        const auto t = line.trim();
        if (t.startsWithChar ('"'))
        {
            int quotes = 0;
            juce::juce_wchar last = 0;
            for (auto p = t.getCharPointer(); ! p.isEmpty(); )
            {
                const auto c = p.getAndAdvance();
                if (c == '"' && last != '\\')
                    ++quotes;
                last = c;
            }
            if (quotes < 4)
                continue;
        }
        kept << line << "\n";
    }
    return std::make_unique<juce::LocalisedStrings> (kept, false);
}

bool LanguageManager::setType (LanguageType newType)
{
    if (! isValidType (newType))
        return false;

    type = newType;

    int size = 0;
    auto* data = services::getNamedResource (getTranslationResourceName (newType), size);
    auto text = data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();

    // An absent file still replaces the old translation, so keys show themselves rather than
    // the previous language's texts.
    juce::LocalisedStrings::setCurrentMappings (parseTranslation (text).release());
    return true;
}

void LanguageManager::updateCurrentLanguage()
{
    applyToWidgets (Singleton<CommonCode>::GetInstancePtr()->getCurrentLanguageSuffix());

    for (auto* label : juce::Array<juce::Label*> (labels))
        if (label != nullptr)
            applyToLabel (*label);
}

void LanguageManager::applyToLabel (juce::Label& label) const
{
    auto key = label.getName();
    if (key.isEmpty())
        return;

    auto text = juce::translate (key, key);
    if (text.isEmpty())
        return;

    auto current = label.getFont();
    label.setFont (getLabelFont (type, labelIsStyled (label)).withHeight (juce::jlimit (0.1f, 10000.0f, current.getHeight())));
    label.setText (text, juce::dontSendNotification);
}

void LanguageManager::addChildLabel (juce::Component* parent)
{
    if (parent != nullptr)
        for (auto* child : parent->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->getName().isNotEmpty() && ! labels.contains (label))
                    labels.add (label);

    updateCurrentLanguage();
}

void LanguageManager::removeChildLabel (juce::Component* parent)
{
    if (parent == nullptr)
        return;

    for (auto* child : parent->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getName().isNotEmpty())
                removeFirst (labels, label);
}

void LanguageManager::addWidget (KivImageLanguage* w)     { pictures.add (w); }
void LanguageManager::removeWidget (KivImageLanguage* w)  { removeFirst (pictures, w); }
void LanguageManager::addWidget (KivToggleLanguage* w)    { toggles.add (w); }
void LanguageManager::removeWidget (KivToggleLanguage* w) { removeFirst (toggles, w); }
void LanguageManager::addWidget (KivButtonLanguage* w)    { buttons.add (w); }
void LanguageManager::removeWidget (KivButtonLanguage* w) { removeFirst (buttons, w); }
