/*
 * Checks the picture-based toggles, buttons and images: how a state, a hint or a language suffix
 * decides the size, the tip and the picture they take. Pictures are registered by name in
 * FakeServices, and the language widgets build the name they ask for from a base and a suffix.
 * Those widgets also enter themselves in a registry when built and leave it when destroyed, so the
 * registry has to outlive them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WidgetFakes.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivImageButton.h"
#include "widgets/KivImageLanguage.h"
#include "widgets/KivToggleLanguage.h"

using namespace widgettest;

namespace
{
/** Records the calls a toggle makes to its mouse-entry listeners; may delete the toggle. */
struct EntryListener : public KivToggle::KivListener
{
    // The log is held by reference so that several listeners can write into one vector, which
    // shows their order across listeners; it has to outlive them.
    EntryListener (std::vector<int>& l, int i) : log (l), id (i) {}
    void kivToggleMouseEnter (KivToggle* toggle) override
    {
        // Logged before the toggle goes, so the record shows that this listener was reached even
        // when it ends the notification.
        log.push_back (id);
        if (deletes)
            delete toggle;
    }
    std::vector<int>& log;
    int id;
    bool deletes = false;
};

/** The language manager's three widget lists, as plain registrations. */
struct FakeLanguageRegistry : public LanguageWidgetRegistry
{
    // The three kinds share one list of untyped pointers. That works because add and remove take
    // the same static type, so the address converted to void* is the same both times.
    void addWidget (KivImageLanguage* w) override { live.push_back (w); }
    void removeWidget (KivImageLanguage* w) override { erase (w); }
    void addWidget (KivToggleLanguage* w) override { live.push_back (w); }
    void removeWidget (KivToggleLanguage* w) override { erase (w); }
    void addWidget (KivButtonLanguage* w) override { live.push_back (w); }
    void removeWidget (KivButtonLanguage* w) override { erase (w); }
    // The widget must be registered: vector::erase may not be given end(), which is what find
    // returns for an unknown pointer.
    void erase (void* w) { live.erase (std::find (live.begin(), live.end(), w)); }
    std::vector<void*> live;
};
} // namespace

// setImages takes its size from the picture of the state the toggle is in at that moment and keeps
// the position. With the toggle off, 40 x 20 is used; with it on, 30 x 50.
TEST (KivToggle, SizeFollowsTheStateAtSetImagesOnly)
{
    FakeServices services;
    const auto off = services.addImage ("off", 40, 20), on = services.addImage ("on", 30, 50);
    for (bool state : { false, true })
    {
        KivToggle toggle;
        toggle.setTopLeftPosition (7, 9);
        toggle.setToggleState (state, juce::dontSendNotification);
        toggle.setImages (off, on);
        const auto expected = state ? juce::Rectangle<int> (7, 9, 30, 50) : juce::Rectangle<int> (7, 9, 40, 20);
        EXPECT_EQ (toggle.getBounds(), expected);
        toggle.setToggleState (! state, juce::dontSendNotification);   // a flip keeps the size
        EXPECT_EQ (toggle.getBounds(), expected);
    }
    KivToggle missing;
    // The toggle is off, so the missing off picture decides and the bounds stay empty; the valid
    // on picture does not step in.
    missing.setImages ({}, on);
    EXPECT_EQ (missing.getBounds(), juce::Rectangle<int>());
}

TEST (KivToggle, EntryListenersLastAddedFirstAndStopWhenDeleted)
{
    std::vector<int> log;
    EntryListener a (log, 1), b (log, 2), c (log, 3);
    // Made with new because a listener deletes it further down; no unique_ptr may own it as well.
    auto* toggle = new KivToggle();
    toggle->addKivListener (&a);
    toggle->addKivListener (nullptr);
    toggle->addKivListener (&b);
    toggle->addKivListener (&a);   // already present: stays first-added
    toggle->addKivListener (&c);
    toggle->mouseEnter (mouseAt (*toggle, 1, 1));
    // The calls run from the last added to the first. The null pointer is ignored, and adding the
    // first listener again neither calls it twice nor moves it forward.
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));

    log.clear();
    b.deletes = true;
    // The toggle must notice its own deletion in the middle of the round and touch neither its
    // list nor its members afterwards. The pointer is dead once this call returns.
    toggle->mouseEnter (mouseAt (*toggle, 1, 1));   // b deletes the toggle: a is not called
    EXPECT_EQ (log, (std::vector<int> { 3, 2 }));
}

TEST (KivImageButton, HintOnEntryTranslatedOrNone)
{
    FakeServices services;
    // setCurrentMappings takes ownership of the object. A text without an entry comes back
    // unchanged, which is why the plain words appear as they are.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: German\n\"HINT_SAVE\" = \"Speichern\"", false));
    const std::pair<const char*, const char*> cases[] = { { "HINT_SAVE", "Speichern" }, { "Plain words", "Plain words" }, { "", nullptr } };
    for (auto [hint, shown] : cases)
    {
        services.tips.clear();
        KivImageButton button (hint);
        button.mouseEnter (mouseAt (button, 1, 1));
        if (shown == nullptr)
            EXPECT_TRUE (services.tips.isEmpty());
        else
            EXPECT_EQ (services.tips, juce::StringArray (shown));
    }
    // The mappings are global to the process, so they are taken down again to keep German texts
    // out of later tests.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST (LanguageWidgets, PicturesOfTheSuffixAndRegistration)
{
    FakeServices services;
    FakeLanguageRegistry registry;
    getWidgetServices().languageRegistry = &registry;

    for (auto part : { "N", "O", "D" })
        services.addImage (juce::String ("UI_Button_Cancel_") + part + "_German_png", 80, 40);
    services.addImage ("Title_German_png", 60, 20);
    services.addImage ("Toggle_Pre_png", 120, 48);
    services.addImage ("Toggle_Post_png", 100, 90);
    services.addImage ("Toggle_Pre_German_png", 140, 48);
    services.addImage ("Toggle_Post_German_png", 100, 90);

    {
        // The inner scope destroys the four widgets while the registry is still alive, so that
        // their removal can be checked after it.
        KivButtonLanguage button;
        KivImageLanguage title, unnamed;
        KivToggleLanguage toggle;
        EXPECT_EQ (registry.live.size(), 4u);

        button.setImages ("UI_Button_Cancel_N", "UI_Button_Cancel_O", "UI_Button_Cancel_D", "_German_png");
        // Base name and suffix are simply joined: "UI_Button_Cancel_N" and "_German_png" give the
        // registered name.
        EXPECT_EQ (button.getNormalImage(), services.images["UI_Button_Cancel_N_German_png"]);
        EXPECT_EQ (button.getOverImage(), services.images["UI_Button_Cancel_O_German_png"]);
        EXPECT_EQ (button.getDownImage(), services.images["UI_Button_Cancel_D_German_png"]);

        title.setImage ("Title", "_German_png");
        title.applyLanguage ("_png");   // English lacks this picture: the title shows none
        unnamed.applyLanguage ("_png");
        EXPECT_FALSE (title.getImage().isValid());
        EXPECT_FALSE (unnamed.getImage().isValid());

        // Half the off picture after set-up and after every language change, whatever the state.
        toggle.initLanguageImages ("Toggle_Pre", "Toggle_Post", "_png", nullptr);
        EXPECT_EQ (toggle.getDrawType(), KivToggle::DRAW_TYPE_IMAGE);
        EXPECT_EQ (toggle.getBounds().getWidth(), 60);
        EXPECT_EQ (toggle.getBounds().getHeight(), 24);
        toggle.setToggleState (true, juce::dontSendNotification);
        // The toggle is on here, yet its size still comes from the off picture: 140 x 48 gives 70
        // x 24, where the on picture would have given 50 x 45.
        toggle.applyLanguage ("_German_png");
        EXPECT_EQ (toggle.getWidth(), 70);
        EXPECT_EQ (toggle.getHeight(), 24);
        // The size has to collapse to 0 x 0 and not keep the German one, or an area without a
        // picture would still take clicks.
        toggle.applyLanguage ("_Korean_png");   // no such pictures
        EXPECT_EQ (toggle.getBounds().getWidth(), 0);
        EXPECT_EQ (toggle.getBounds().getHeight(), 0);
    }
    EXPECT_TRUE (registry.live.empty());
}
