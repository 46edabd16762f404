#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ServiceBridges.h"
#include "widgets/WidgetServices.h"

/** The interface language: 1 English, 2 Simplified Chinese, 3 Traditional Chinese, 4 French,
    5 German, 6 Italian, 7 Korean, 8 Spanish, 9 Thai, 10 Russian. */
using LanguageType = int;

/** Keeps the current interface language, installs its translation as the framework's current
    translation and re-applies it to every registered label and language-dependent widget.

    Created on first use (the application's start-up, before any component exists); deleted at
    teardown after every panel. Message thread only; juce::translate may be called from any
    thread (the framework swaps translations under its own lock). */
class LanguageManager : public Singleton<LanguageManager>,
                        public LanguageWidgetRegistry
{
public:
    LanguageManager();
    ~LanguageManager() override;

    /** Makes `type` the current language and installs its translation. The caller then calls
        updateCurrentLanguage(). A value outside 1..10 (a corrupt stored byte) is refused and
        changes nothing; returns whether the type was accepted. */
    bool setType (LanguageType type);
    LanguageType getType() const { return type; }

    /** Re-applies the current language: pictures, toggles and buttons reload their pictures
        with the current suffix, then every label shows the translation of its name in the
        language's font at its present height. */
    void updateCurrentLanguage();

    /** Registers the direct children of `parent` that are labels with a non-empty name (each
        once), then calls updateCurrentLanguage(). */
    void addChildLabel (juce::Component* parent);

    /** Unregisters the labels among the direct children of `parent`. Nothing is re-applied. */
    void removeChildLabel (juce::Component* parent);

    /** The picture suffix of a language ("_CN"); empty for English and values outside 1..10. */
    static juce::String getSuffix (LanguageType type);

    /** The label font of a language, plain or styled (bold, italic or underlined), height 14. */
    static juce::Font getLabelFont (LanguageType type, bool styled);

    /** The embedded translation file's resource name of a language, or null outside 1..10. */
    static const char* getTranslationResourceName (LanguageType type);

    /** Builds the translation of a translation file's text (case-sensitive keys); an entry line
        without both of its quoted texts is left out. */
    static std::unique_ptr<juce::LocalisedStrings> parseTranslation (const juce::String& fileText);

    int getNumLabels() const { return labels.size(); }
    bool hasLabel (juce::Label* label) const { return labels.contains (label); }

    // LanguageWidgetRegistry: the widgets register themselves in their constructors and leave
    // in their destructors (the first entry that points to them).
    void addWidget (KivImageLanguage*) override;
    void removeWidget (KivImageLanguage*) override;
    void addWidget (KivToggleLanguage*) override;
    void removeWidget (KivToggleLanguage*) override;
    void addWidget (KivButtonLanguage*) override;
    void removeWidget (KivButtonLanguage*) override;

private:
    void applyToLabel (juce::Label& label) const;
    void applyToWidgets (const juce::String& suffix);

    LanguageType type = 1;
    juce::Array<juce::Label*> labels;
    juce::Array<KivImageLanguage*> pictures;
    juce::Array<KivToggleLanguage*> toggles;
    juce::Array<KivButtonLanguage*> buttons;

    JUCE_DECLARE_NON_COPYABLE (LanguageManager)
};
