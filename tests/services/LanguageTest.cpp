/*
 * Checks how translation text is parsed, how the ten language types map to suffixes and resources,
 * and how labels, widgets and panels follow a language change. The first tests call
 * LanguageManager's static functions directly on text from the translation files or on a literal.
 * The fixture tests work on shared languages and services objects: useLanguage or setType puts a
 * language in place, labels take it when they are registered, and those already registered follow
 * at updateCurrentLanguage. Panels that a test registers are unregistered before the test ends,
 * because they are locals.
 */
#include "ServicesFixture.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivImageLanguage.h"
#include "widgets/KivToggleLanguage.h"

using namespace services_test;

namespace
{
struct Panel : public juce::Component
{
    Panel()
    {
        for (auto* l : { &boldLabel, &plainLabel, &unknown, &unnamed })
            addAndMakeVisible (l);
        // The heights differ from each other and are set before registration, so a later check of
        // 18 or 13 shows that the label's own height was kept when the face changed.
        boldLabel.setFont (juce::Font (18.0f, juce::Font::bold));
        plainLabel.setFont (juce::Font (13.0f));
        unnamed.setText ("as it was", juce::dontSendNotification);
    }

    // The strings are component names, not texts: a juce::Label takes its name first and its text
    // stays empty. The name is the translation key, so whatever text boldLabel, plainLabel and
    // unknown show later was put there by the language manager.
    juce::Label boldLabel { "Settings" }, plainLabel { "Settings" }, unknown { "No Such Key" }, unnamed;
    juce::Component notALabel;
};
} // namespace

TEST (Translations, ParseTheShippedFiles)
{
    auto english = LanguageManager::parseTranslation (translationFile ("lang_en.txt"));
    // English is not an identity mapping: this key and the next one come back as different words,
    // so the English file has to be loaded like the others.
    EXPECT_EQ (english->translate ("Finished"), "Finished!");
    EXPECT_EQ (english->translate ("Export To Device"), "Export to Computer");
    EXPECT_EQ (english->translate ("Parallel Note").containsChar ('\n'), true);   // \n escapes become line breaks
    // juce::String takes a plain char pointer as ASCII, so the expected text is wrapped in
    // CharPointer_UTF8.
    EXPECT_EQ (english->translate ("chs"), juce::CharPointer_UTF8 ("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87"));

    auto chinese = LanguageManager::parseTranslation (translationFile ("lang_chs.txt"));
    EXPECT_EQ (chinese->translate ("Settings"), juce::CharPointer_UTF8 ("\xe8\xae\xbe\xe7\xbd\xae"));
    EXPECT_EQ (chinese->translate ("settings"), "settings");   // keys are case-sensitive
}

// The MIDI chart's two-line footer is translated in every language, its line break kept.
TEST (Translations, TheMidiChartFooterHasEveryLanguagesText)
{
    // The key itself holds a line break, so the lookup can succeed only if escapes are turned into
    // breaks in keys as well as in values.
    const juce::String key ("Presets use Program Change: PC C0 00~06\nFor example, Preset 1= PC C0 00");
    for (const char* file : { "lang_chs.txt", "lang_cht.txt", "lang_french.txt", "lang_german.txt", "lang_italian.txt",
                              "lang_korean.txt", "lang_spanish.txt", "lang_thai.txt", "lang_russian.txt" })
    {
        const auto text = LanguageManager::parseTranslation (translationFile (file))->translate (key);
        // A missing entry makes translate return its key, so getting the key back here means that
        // the file lacks the footer.
        EXPECT_NE (text, key) << file;
        EXPECT_TRUE (text.containsChar ('\n') && text.contains ("PC C0 00~06")) << file;
    }
    EXPECT_EQ (LanguageManager::parseTranslation (translationFile ("lang_en.txt"))->translate (key), key);
}

// An entry line whose key quote is never closed (a file cut short, an edit gone wrong) is left
// out; the framework's parser would read past the line's end. The other entries still count.
TEST (Translations, EntryLinesMissingTheirQuotesAreLeftOut)
{
    // Five lines: a good entry, a key that is never closed, a good entry with blanks around the
    // equals sign, a value that is never closed, and a key whose only further quote is escaped and
    // so does not close it.
    const auto strings = LanguageManager::parseTranslation ("\"Settings\"=\"Einstellungen\"\n\"Pre\n\"OK\" = \"Gut\"\n"
                                                           "\"Cut\"=\"Half\n\"Esc\\\"aped\n");
    ASSERT_NE (strings, nullptr);
    EXPECT_EQ (strings->translate ("Settings"), "Einstellungen");
    EXPECT_EQ (strings->translate ("OK"), "Gut");
    // A key that was left out translates to itself, which is how the two dropped entries are
    // recognised.
    EXPECT_EQ (strings->translate ("Pre"), "Pre");
    EXPECT_EQ (strings->translate ("Cut"), "Cut");
}

TEST (Translations, ResourceNamesAndSuffixesByType)
{
    // Types count from 1 and the array from 0, hence type - 1 below: type 3 is checked against
    // suffixes[2], "_FT".
    const char* suffixes[] = { "", "_CN", "_FT", "_French", "_German", "_Italian", "_Korean", "_Spanish", "_Thai", "_Russian" };
    for (int type = 1; type <= 10; ++type)
    {
        EXPECT_EQ (LanguageManager::getSuffix (type), suffixes[type - 1]);
        EXPECT_NE (LanguageManager::getTranslationResourceName (type), nullptr);
    }
    // 0 and 11 lie just outside the valid range of 1 to 10. A null resource name is what marks a
    // type as having no translation.
    for (int type : { 0, 11, 0xff, -1 })
    {
        EXPECT_EQ (LanguageManager::getSuffix (type), "");
        EXPECT_EQ (LanguageManager::getTranslationResourceName (type), nullptr);
    }
}

TEST_F (ServicesTest, LabelsTakeTranslationAndLanguageFontAtTheirHeight)
{
    Panel panel;
    useLanguage (*languages, 2, "lang_chs.txt");
    // Registration translates at once: the checks below hold without a call to
    // updateCurrentLanguage.
    languages->addChildLabel (&panel);

    auto& fonts = services::sharedFonts();
    EXPECT_EQ (panel.boldLabel.getText(), juce::CharPointer_UTF8 ("\xe8\xae\xbe\xe7\xbd\xae"));
    EXPECT_TRUE (sameFace (panel.boldLabel.getFont(), fonts.boldSY));
    EXPECT_FLOAT_EQ (panel.boldLabel.getFont().getHeight(), 18.0f);
    EXPECT_TRUE (sameFace (panel.plainLabel.getFont(), fonts.plainSY));
    EXPECT_FLOAT_EQ (panel.plainLabel.getFont().getHeight(), 13.0f);
    // The key has no entry, so the label shows its own name.
    EXPECT_EQ (panel.unknown.getText(), "No Such Key");
    EXPECT_EQ (panel.unnamed.getText(), "as it was");
    // A label without a name has no key. It is not registered and keeps the text it was given.
    EXPECT_FALSE (languages->hasLabel (&panel.unnamed));

    // Korean and Thai keep the roles' weights too, through switches from one to the other.
    for (auto [type, file, plain, bold] : { std::tuple { 7, "lang_korean.txt", fonts.plainSYKorean, fonts.plainSYKoreanBold },
                                            std::tuple { 9, "lang_thai.txt", fonts.plainSYThai, fonts.plainSYThaiBold } })
    {
        useLanguage (*languages, type, file);
        // The labels are already registered, so this call is what brings them the new language.
        // Each switch starts from the font the previous language left, so a weight lost once would
        // show up in the next round.
        languages->updateCurrentLanguage();
        EXPECT_TRUE (sameFace (panel.boldLabel.getFont(), bold)) << file;
        EXPECT_TRUE (sameFace (panel.plainLabel.getFont(), plain)) << file;
        EXPECT_FLOAT_EQ (panel.boldLabel.getFont().getHeight(), 18.0f) << file;
    }

    // Back to English: the Latin fonts, heights kept.
    useLanguage (*languages, 1, "lang_en.txt");
    languages->updateCurrentLanguage();
    EXPECT_EQ (panel.boldLabel.getText(), "Settings");
    EXPECT_TRUE (sameFace (panel.boldLabel.getFont(), fonts.bold));
    EXPECT_TRUE (sameFace (panel.plainLabel.getFont(), fonts.plain));
    EXPECT_FLOAT_EQ (panel.boldLabel.getFont().getHeight(), 18.0f);

    languages->removeChildLabel (&panel);
    EXPECT_EQ (languages->getNumLabels(), 0);
}

TEST_F (ServicesTest, SetTypeInstallsTheEmbeddedTranslation)
{
    int size = 0;
    // The embedded copy is optional in a build; without it setType would have nothing to install,
    // so the test is skipped and not failed.
    if (services::getNamedResource ("lang_korean_txt", size) == nullptr)
        GTEST_SKIP() << "translation files are not embedded in this build";

    ASSERT_TRUE (languages->setType (7));
    // juce::translate reads the process-wide mappings, so this shows that setType installed its
    // strings there and did not just keep them for the manager.
    EXPECT_EQ (juce::translate ("Settings"), juce::LocalisedStrings::getCurrentMappings()->translate ("Settings"));
    EXPECT_EQ (juce::translate ("Settings"), LanguageManager::parseTranslation (translationFile ("lang_korean.txt"))->translate ("Settings"));
    // Guards the comparison above, which would also hold if both sides had merely returned the
    // key.
    EXPECT_NE (juce::translate ("Settings"), "Settings");

    ASSERT_TRUE (languages->setType (1));
    EXPECT_EQ (juce::translate ("Finished"), "Finished!");
}

// The count goes by label, not by key: boldLabel and plainLabel share "Settings" and still count
// as two, and unknown makes three.
TEST_F (ServicesTest, LabelRegistrationIsOncePerLabel)
{
    Panel panel, other;
    languages->addChildLabel (&panel);
    languages->addChildLabel (&panel);
    EXPECT_EQ (languages->getNumLabels(), 3);   // the three named labels

    languages->removeChildLabel (&other);   // never registered: nothing changes
    EXPECT_EQ (languages->getNumLabels(), 3);

    languages->removeChildLabel (&panel);
    EXPECT_EQ (languages->getNumLabels(), 0);
}

// A refused type must leave nothing half changed: type, picture suffix, label text and label font
// all stay German. The update inside the loop would bring out any part that had been altered.
TEST_F (ServicesTest, StoredLanguageOutsideOneToTenIsRefusedWhole)
{
    Panel panel;
    useLanguage (*languages, 5, "lang_german.txt");
    languages->addChildLabel (&panel);
    auto germanText = panel.boldLabel.getText();
    auto germanFont = panel.boldLabel.getFont();

    for (int stored : { 0, 11, 0xff, -1, 127 })
    {
        SCOPED_TRACE (stored);
        EXPECT_FALSE (languages->setType (stored));
        EXPECT_EQ (languages->getType(), 5);
        EXPECT_EQ (services->getCurrentLanguageSuffix(), "_German_png");
        languages->updateCurrentLanguage();
        EXPECT_EQ (panel.boldLabel.getText(), germanText);
        EXPECT_TRUE (sameFace (panel.boldLabel.getFont(), germanFont));
    }

    languages->removeChildLabel (&panel);
}

TEST_F (ServicesTest, LanguageSuffixForPictures)
{
    // The picture suffix is the language suffix followed by "_png": type 9 gives "_Thai" and so
    // "_Thai_png".
    const std::pair<int, const char*> cases[] = { { 1, "_png" }, { 9, "_Thai_png" }, { 2, "_CN_png" }, { 7, "_Korean_png" } };
    for (auto& [type, suffix] : cases)
    {
        languages->setType (type);
        EXPECT_EQ (services->getCurrentLanguageSuffix(), suffix);
    }
}

TEST_F (ServicesTest, ProgressPanelLabelsAreTranslated)
{
    useLanguage (*languages, 1, "lang_en.txt");
    services->showPresetProgressPanel (4, KivPresetProgressPanel::importToDevice);
    auto* p = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getImportTitle().getText(), "Import to Device");
    // Both titles are translated, although an import shows just one of them.
    EXPECT_EQ (p->getExportTitle().getText(), "Export to Computer");
    EXPECT_EQ (p->getFinishedLabel().getText(), "Finished!");
    auto* importTitle = &p->getImportTitle();
    EXPECT_TRUE (languages->hasLabel (importTitle));

    // The panel is gone after the close: only the label's address is compared from here on.
    services->closePopupPanel();
    // Closing only queues the panel's deletion, so the queue has to run before the label list is
    // checked.
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_FALSE (languages->hasLabel (importTitle));
    EXPECT_EQ (languages->getNumLabels(), 0);
}

TEST_F (ServicesTest, LanguageWidgetsFollowALanguageChangeWhileTheyExist)
{
    struct Listener : juce::Button::Listener { void buttonClicked (juce::Button*) override {} } listener;

    KivImageLanguage picture;
    KivButtonLanguage button;
    // On the heap, so that it can be destroyed halfway through while the other two widgets live
    // on.
    auto toggle = std::make_unique<KivToggleLanguage>();
    picture.setImage ("UI_MIDI_Image_Title", services->getCurrentLanguageSuffix());
    button.setImages ("UI_Button_Apply_N", "UI_Button_Apply_O", "UI_Button_Apply_D", services->getCurrentLanguageSuffix());
    services->initToggleLanguage (toggle.get(), "UI_Loop_Toggle_Mono", "UI_Loop_Toggle_Stereo",
                                  services->getCurrentLanguageSuffix(), &listener);
    EXPECT_EQ (toggle->offImageName, "UI_Loop_Toggle_Mono");
    EXPECT_FLOAT_EQ (toggle->getScale(), 2.0f);

    languages->setType (5);
    // The test registers none of the three widgets with the manager itself, yet this one call has
    // to reach them all.
    languages->updateCurrentLanguage();
    EXPECT_EQ (picture.imageSuffix, "_German_png");
    EXPECT_EQ (button.imageSuffix, "_German_png");
    EXPECT_EQ (toggle->imageSuffix, "_German_png");

    toggle.reset();   // leaves the manager's list; the next update must not reach it
    languages->setType (1);
    languages->updateCurrentLanguage();
    EXPECT_EQ (picture.imageSuffix, "_png");
    EXPECT_EQ (button.imageSuffix, "_png");
}
