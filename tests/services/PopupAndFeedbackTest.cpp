/*
 * Exercises the popup slot, the hint card, the tip bubble and the transfer progress panel, all
 * reached through one services object. Popups and hints become children of the fixture window's
 * magnifier, while a tip is added to the component tree of its target. A closed or replaced popup
 * leaves the slot and the magnifier at once but is deleted later from the message loop, so tests
 * pump that loop before they check for deletion. Hints, tips and the end of a transfer also run on
 * timers, which is why many checks wait with a time limit.
 */
#include "ServicesFixture.h"
#include "catalogue/SharedFonts.h"
#include "widgets/TextFit.h"

using namespace services_test;
using lumen::test::pumpFor;
using lumen::test::pumpUntil;
using lumen::test::drainMessageThread;

namespace
{
/** A popup that closes itself from its own click handler and then touches its own members. */
struct SelfClosingPanel : public juce::Component
{
    // The position is not the origin and the size is not the window's, so a test can see which of
    // the two openPopupPanel keeps.
    SelfClosingPanel() { setBounds (12, 34, 100, 100); }
    // Reports the deletion through a flag that belongs to the test, since the panel itself cannot
    // be asked once it is gone. The flag has to outlive the panel.
    ~SelfClosingPanel() override { if (deleted != nullptr) *deleted = true; }

    void mouseUp (const juce::MouseEvent&) override
    {
        Singleton<CommonCode>::GetInstancePtr()->closePopupPanel();
        touchedAfterClose = getName() + "ok";   // would be a use-after-free without deferral
    }

    // Not owned. Null when a test does not watch for the deletion.
    bool* deleted = nullptr;
    // Gets its value only after the close call has returned. The panel has no name, so the
    // expected result is just "ok".
    juce::String touchedAfterClose;
};

// Makes a single click on c for passing straight to a handler. Nothing goes through the message
// queue, so the caller can check the state right after the handler returns, before any deferred
// work has run.
juce::MouseEvent clickOn (juce::Component& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST_F (ServicesTest, PopupTakesMagnifierSizeAtItsOwnPositionAndIsTopmost)
{
    juce::Component other;
    // A sibling that is already there gives the topmost check below something to be above.
    window.magnifier.addAndMakeVisible (other);

    services->openPopupPanel (std::make_unique<SelfClosingPanel>(), false);
    auto* panel = services->getCurrentPopupPanel();
    ASSERT_NE (panel, nullptr);
    // The position (12, 34) is the panel's own; the 100 by 100 size has been replaced by the
    // magnifier's 980 by 768.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (12, 34, 980, 768));
    EXPECT_EQ (window.magnifier.getChildren().getLast(), panel);
    EXPECT_TRUE (panel->isVisible());
    // The second argument of openPopupPanel decides whether the strip is shown; here it was false.
    EXPECT_FALSE (window.strip.isVisible());
}

TEST_F (ServicesTest, PanelClosingItselfFromItsHandlerIsDeletedOnlyAfterwards)
{
    bool deleted = false;
    auto owned = std::make_unique<SelfClosingPanel>();
    owned->deleted = &deleted;
    // Ownership moves to the services on the next line. This pointer stays usable until the
    // message loop runs the deletion, which is not before pumpUntil at the end.
    auto* panel = owned.get();
    services->openPopupPanel (std::move (owned), true);
    EXPECT_TRUE (window.strip.isVisible());

    // A direct call, so no message is handled between the handler and the checks that follow. They
    // see the state in which the panel is closed but still alive.
    panel->mouseUp (clickOn (*panel));

    EXPECT_EQ (panel->touchedAfterClose, "ok");
    EXPECT_FALSE (deleted);
    EXPECT_EQ (services->getCurrentPopupPanel(), nullptr);
    // Off the screen and out of the slot already, although the object still exists.
    EXPECT_FALSE (window.magnifier.getChildren().contains (panel));
    EXPECT_FALSE (window.strip.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return deleted; }, 1000));
}

TEST_F (ServicesTest, NextPopupReplacesThePreviousAndKeepsTheStrip)
{
    bool firstDeleted = false;
    auto first = std::make_unique<SelfClosingPanel>();
    first->deleted = &firstDeleted;
    services->openPopupPanel (std::move (first), true);

    services->showPresetProgressPanel (10, KivPresetProgressPanel::importToDevice);

    EXPECT_NE (dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel()), nullptr);
    // The first panel has left the magnifier by now, even though its deletion is awaited only
    // further down.
    EXPECT_EQ (window.magnifier.getNumChildComponents(), 1);
    EXPECT_TRUE (window.strip.isVisible());   // only closePopupPanel hides it
    EXPECT_TRUE (pumpUntil ([&] { return firstDeleted; }, 1000));

    services->closePopupPanel();
    EXPECT_FALSE (window.strip.isVisible());
}

TEST_F (ServicesTest, FactoriesWithoutAMatchingModelOnlyEmptyTheSlot)
{
    // No model recognised: every settings factory finds no row.
    bool deleted = false;
    auto panel = std::make_unique<SelfClosingPanel>();
    panel->deleted = &deleted;
    services->openPopupPanel (std::move (panel), false);

    int created = 0;
    // Registered for number 5 while no model is recognised, so the function must not be called;
    // created would count it.
    services->registerPopupPanel (CommonCode::PopupKind::midiList, 5, [&] { ++created; return std::make_unique<juce::Component>(); });
    // Each of these calls clears the slot even though it finds nothing to put there, so the panel
    // opened above is closed and its strip stays hidden.
    services->showMidiListPanel();
    services->showBootUpPicturePanel();
    services->showMidiSettingPanel();

    EXPECT_EQ (created, 0);
    EXPECT_EQ (services->getCurrentPopupPanel(), nullptr);
    EXPECT_FALSE (window.strip.isVisible());
    EXPECT_TRUE (pumpUntil ([&] { return deleted; }, 1000));
}

TEST_F (ServicesTest, LockFlagAndFolderAccessors)
{
    EXPECT_FALSE (services->getLockApp());
    EXPECT_EQ (services->getLastFileChooserDirectory(), "");
    services->setLockApp (true);
    services->setLockApp (false);
    EXPECT_FALSE (services->getLockApp());
    services->setLastFileChooserDirectory ("/home/user/presets");
    EXPECT_EQ (services->getLastFileChooserDirectory(), "/home/user/presets");
}

TEST_F (ServicesTest, UnknownImageNamesGiveNullImages)
{
    // A failed lookup is an ordinary result: the caller gets an image for which isNull() is true.
    EXPECT_TRUE (services->getImageFromMemory ("").isNull());
    EXPECT_TRUE (services->getImageFromMemory ("No_Such_Picture_png").isNull());
}

//==============================================================================
TEST_F (ServicesTest, HintCardGeometryAt980By768)
{
    services->showHints (HINT_SAVED_PRESET);
    auto* hint = services->getHintPanel();
    ASSERT_NE (hint, nullptr);

    EXPECT_EQ (hint->getBounds(), juce::Rectangle<int> (0, 0, 980, 768));
    // The card is centred across the window: (980 - 350) / 2 = 315.
    EXPECT_EQ (hint->getCardBounds(), juce::Rectangle<int> (315, 217, 350, 180));
    // The component that draws the card has to agree with the rectangle the hint reports, since
    // other code places things by the latter.
    EXPECT_EQ (hint->getCardArea().getBounds(), juce::Rectangle<int> (315, 217, 350, 180));
    // The text box takes the card's room above the icon (around the band 340, 244, 300, 50), so
    // that four lines of a message, with the gap between them, keep the hint's size.
    EXPECT_EQ (hint->getTextLabel().getBounds(), juce::Rectangle<int> (340, 223, 300, 91));
    // Centred as well: (980 - 62) / 2 = 459. The text box ends at 223 + 91 = 314, one pixel above
    // the icon's top at 315.
    EXPECT_EQ (hint->getIcon().getBounds(), juce::Rectangle<int> (459, 315, 62, 45));
    EXPECT_LT (hint->getIcon().getBottom(), hint->getCardBounds().getBottom());
    EXPECT_LT (hint->getTextLabel().getBottom(), hint->getIcon().getY());
    EXPECT_EQ (window.magnifier.getChildren().getLast(), hint);
    EXPECT_EQ (hint->getTextLabel().getText(), "Preset Saved Successfully!");
    EXPECT_FLOAT_EQ (hint->getTextLabel().getFont().getHeight(), 20.0f);
}

// The hint takes the clicks beneath it, but a panel opened while it shows goes above it and
// takes its own clicks; a hint shown over that panel is on top again.
TEST_F (ServicesTest, APanelOpenedAfterTheHintGoesAboveItAndTakesItsClicks)
{
    // getComponentAt finds only visible components within their bounds, so the magnifier needs a
    // size and has to be visible for the clicks to be tested.
    window.magnifier.setBounds (0, 0, 980, 768);
    window.magnifier.setVisible (true);
    services->showHints (HINT_SAVED_PRESET);
    auto* hint = services->getHintPanel();
    ASSERT_NE (hint, nullptr);
    const juce::Point<int> cardCentre = hint->getCardBounds().getCentre();
    // The centre, (490, 307), lies inside the text box, so the hit may be a child of the hint.
    // Either answer means that the hint takes the click.
    EXPECT_TRUE (window.magnifier.getComponentAt (cardCentre) == hint || hint->isParentOf (window.magnifier.getComponentAt (cardCentre)));

    // The panel grows to 980 by 768 from (12, 34) and therefore covers the card's centre.
    services->openPopupPanel (std::make_unique<SelfClosingPanel>(), false);
    auto* panel = services->getCurrentPopupPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (window.magnifier.getChildren().getLast(), panel);
    EXPECT_EQ (window.magnifier.getComponentAt (cardCentre), panel);

    services->showHints (HINT_LOAD_PRESET);
    // The hint is fetched again because showHints has replaced the earlier one; the old pointer
    // must not be used.
    EXPECT_EQ (window.magnifier.getChildren().getLast(), services->getHintPanel());
}

// A hint that comes while a transfer's progress shows (the close button refused during an import)
// stands clear of the progress card, above it, or below it where there is no room above; its
// words and icon move with it.
TEST_F (ServicesTest, AHintStandsClearOfTheProgressBeneathIt)
{
    window.magnifier.setBounds (0, 0, 980, 768);
    services->showPresetProgressPanel (5, KivPresetProgressPanel::importToDevice);
    auto* progress = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
    ASSERT_NE (progress, nullptr);
    services->showHints (LUMENFOLD_TRANSFER_BUSY);
    auto* hint = services->getHintPanel();
    ASSERT_NE (hint, nullptr);

    // The services place it clear of the progress; given an area with no room above, it goes below.
    struct Case { const char* what; juce::Rectangle<int> kept; bool placedByTheServices, above; };
    // The progress card starts at y = 284, so a hint 180 high fits above it. The second area
    // starts at y = 40, which is too little, but it ends at 340, and 340 + 180 = 520 is still
    // within the 768.
    const Case cases[] = {
        { "the progress card", progress->getCardBounds(), true, true },
        { "a card with no room above it", { 300, 40, 380, 300 }, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The first row checks where showHints put the card by itself. The second row moves the
        // same hint by hand, so the order of the rows matters.
        if (! c.placedByTheServices)
            hint->standClearOf (c.kept);
        const auto card = hint->getCardBounds();
        EXPECT_FALSE (card.intersects (c.kept)) << card.toString();
        // True when the card ends at or before the top of the kept area. Together with the check
        // for no overlap, it tells above from not above.
        EXPECT_EQ (card.getBottom() <= c.kept.getY(), c.above) << card.toString();
        EXPECT_TRUE (hint->getLocalBounds().contains (card)) << card.toString();
        // The parts have to move with the reported card; the next two checks do the same for the
        // words and the icon.
        EXPECT_EQ (hint->getCardArea().getBounds(), card);
        EXPECT_TRUE (card.contains (hint->getTextLabel().getBounds()));
        EXPECT_TRUE (card.contains (hint->getIcon().getBounds()));
    }
}

TEST_F (ServicesTest, HintTextsFollowTheirTables)
{
    const std::pair<HintType, const char*> successes[] = {
        { HINT_SAVED_PRESET, "Preset Saved Successfully!" }, { HINT_LOAD_PRESET, "Preset Loaded Successfully!" },
        { HINT_IR_UPDATE, "IR Updated Successfully!" }, { HINT_PASTE_IR, "IR Pasted Successfully!" },
        { HINT_PICTURE, "Picture Saved Successfully!" } };
    for (auto& [kind, key] : successes)
    {
        services->showHints (kind);
        EXPECT_EQ (services->getHintPanel()->getTextLabel().getText(), key);
    }

    // Errors go through the overload of showHints that takes a LumenfoldCode, with a table of
    // texts separate from that of the success hints.
    const std::pair<LumenfoldCode, const char*> errors[] = {
        { LUMENFOLD_PRESET_ERROR_PRODUCT, "This Preset Does Not Belong To The Product!" },
        { LUMENFOLD_PRESET_ERROR_VERSION, "Preset Version Error!" },
        { LUMENFOLD_BOOT_UP_PICTURE_ERROR, "Please import a picture larger than 800*480 in PNG/JPEG format." } };
    for (auto& [code, key] : errors)
    {
        services->showHints (code);
        EXPECT_EQ (services->getHintPanel()->getTextLabel().getText(), key);
    }

    EXPECT_EQ (window.magnifier.getNumChildComponents(), 1);   // each replaced the one before
}

// Every hint, success or error, in every language: drawn in a face that has its letters, and set
// into the card's text box at the hint's size without being cut (a text that needs more lines
// than the box holds does not fit).
TEST_F (ServicesTest, EveryHintHasItsLettersAndFitsItsCardInEveryLanguage)
{
    const char* files[] = { "lang_en.txt", "lang_chs.txt", "lang_cht.txt", "lang_french.txt", "lang_german.txt",
                            "lang_italian.txt", "lang_korean.txt", "lang_spanish.txt", "lang_thai.txt", "lang_russian.txt" };
    std::vector<std::function<void()>> hints;
    // Walks the enum from its first to its last success hint, so the values between them have to
    // be consecutive. A kind added after HINT_PICTURE is not covered until this limit is moved.
    for (int kind = HINT_SAVED_PRESET; kind <= HINT_PICTURE; ++kind)
        hints.push_back ([this, kind] { services->showHints ((HintType) kind); });
    // The range ends at the first code without a key, so a new code that follows directly is
    // picked up by itself. A gap in the codes would end the loop early and leave the later ones
    // unchecked.
    for (int code = LUMENFOLD_IR_SAMPLING_RATE_ERROR; hintKey ((LumenfoldCode) code) != nullptr; ++code)
        hints.push_back ([this, code] { services->showHints ((LumenfoldCode) code); });

    for (int type = 1; type <= 10; ++type)
    {
        // The language is put in place before the hints are shown, so each one is built with that
        // language's text and font.
        useLanguage (*languages, type, files[type - 1]);
        for (auto& show : hints)
        {
            show();
            auto& label = services->getHintPanel()->getTextLabel();
            const auto font = label.getFont();
            // Checked ahead of the fit, so that a text cannot pass by having been given a smaller
            // font.
            EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
            auto face = lumen::fonts::typefaceForFont (font);
            ASSERT_NE (face, nullptr) << font.getTypefaceName();
            const auto text = label.getText();
            // Steps through whole characters, not bytes. Blanks are passed over because they need
            // no drawn shape.
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
                if (const auto c = p.getAndAdvance(); c != ' ')
                    EXPECT_TRUE (lumen::test::hasGlyph (*face, c)) << files[type - 1] << ": " << text << " U+" << juce::String::toHexString ((int) c);
            // Having the letters is not enough: a longer translation may wrap into more lines than
            // the box can hold.
            EXPECT_TRUE (textfit::fitLabel (label).fits) << files[type - 1] << ": \"" << text << "\" does not fit "
                                                         << label.getBounds().toString();
        }
    }
}

TEST_F (ServicesTest, AReplacedHintGoesWhenTheFirstRemovalRuns)
{
    services->showHints (HINT_SAVED_PRESET);
    // Turns null when the hint is deleted, so the check below holds whether the first hint has
    // only been taken off or is gone altogether.
    juce::Component::SafePointer<KivHintPanel> first (services->getHintPanel());
    // Lets part of the first hint's time pass, so that the second one arrives while the first
    // one's removal is still pending.
    pumpFor (300);
    services->showHints (LUMENFOLD_PRESET_ERROR_VERSION);

    EXPECT_FALSE (window.magnifier.getChildren().contains (first.getComponent()));
    EXPECT_NE (services->getHintPanel(), nullptr);
    // The second hint has to go by itself as well, leaving the magnifier empty.
    EXPECT_TRUE (pumpUntil ([&] { return services->getHintPanel() == nullptr; }, 2500));
    EXPECT_EQ (window.magnifier.getNumChildComponents(), 0);
}

TEST_F (ServicesTest, QuittingWhileAHintIsShownIsSafe)
{
    services->showHints (HINT_PICTURE);
    // Destroys the services with the hint still up. The hint has to leave the magnifier with them,
    // since the window lives on.
    Singleton<CommonCode>::DestroyInstance();
    EXPECT_EQ (window.magnifier.getNumChildComponents(), 0);
    pumpFor (2100);   // the pending removal must find no services object and do nothing
    // The fixture's pointer still refers to the destroyed object, so it is set again before
    // anything else uses it.
    services = Singleton<CommonCode>::GetInstancePtr();
}

//==============================================================================
TEST_F (ServicesTest, TipBubbleIsReusedForOneTargetAndReplacedForAnother)
{
    juce::Component top, knobA, knobB;
    top.setSize (400, 300);
    knobA.setBounds (100, 100, 40, 40);
    knobB.setBounds (200, 100, 40, 40);
    top.addAndMakeVisible (knobA);
    top.addAndMakeVisible (knobB);

    services->showGlobalTips (&knobA, juce::String ("42"), 2);
    auto* tips = services->getTipsComponent();
    ASSERT_NE (tips, nullptr);
    // The bubble is added beside its target in top, not to the magnifier where popups and hints
    // go.
    EXPECT_EQ (tips->getParentComponent(), &top);
    EXPECT_EQ (tips->getText(), "42");

    services->showGlobalTips (&knobA, juce::String ("43"), 4);
    // The same object with a new text: for an unchanged target the bubble is kept, even when the
    // placement argument differs.
    EXPECT_EQ (services->getTipsComponent(), tips);
    EXPECT_EQ (tips->getText(), "43");

    // Neither text is worth a tip. The call is ignored as a whole, so knobA's bubble stays
    // although knobB is the target asked for.
    for (auto* ignored : { "", "nan" })
    {
        services->showGlobalTips (&knobB, juce::String (ignored), 2);
        EXPECT_EQ (services->getTipsComponent(), tips);
    }

    services->showGlobalTips (&knobB, juce::String ("7"), 2);
    EXPECT_NE (services->getTipsComponent(), nullptr);
    EXPECT_EQ (services->getTipsComponent()->getTarget(), &knobB);
    // The old bubble may be deleted by now; tips serves only as an address to compare.
    EXPECT_FALSE (top.getChildren().contains (tips));

    // Placement 2: below the target.
    auto* bubble = services->getTipsComponent();
    EXPECT_GT (bubble->getBounds().getCentreY(), knobB.getBottom());

    // Nothing asks for the removal here: the bubble has to go when its own time is up.
    EXPECT_TRUE (pumpUntil ([&] { return services->getTipsComponent() == nullptr; }, 2000));
    pumpFor (5);
}

TEST_F (ServicesTest, ATipGoesWithItsControlItsPageAndItsPanel)
{
    // window > panel > page > knob, and a second page beside the first.
    struct Tree
    {
        juce::Component window, panel, page, otherPage;
        // Held by pointer so that one case can delete the control while its parents stay.
        std::unique_ptr<juce::Component> knob = std::make_unique<juce::Component>();
        Tree()
        {
            window.setSize (400, 300);
            panel.setBounds (0, 0, 400, 300);
            page.setBounds (0, 0, 200, 300);
            otherPage.setBounds (200, 0, 200, 300);
            knob->setBounds (50, 50, 40, 40);
            window.addAndMakeVisible (panel);
            panel.addAndMakeVisible (page);
            panel.addAndMakeVisible (otherPage);
            page.addAndMakeVisible (*knob);
        }
    };
    // A case is one change to the tree and whether the tip survives it. The last row is the
    // counter-check: hiding a page that does not contain the control must leave the tip alone.
    struct Case { const char* what; std::function<void (Tree&)> act; bool tipStays; };
    const Case cases[] = {
        { "the page is hidden for another", [] (Tree& t) { t.page.setVisible (false); }, false },
        { "the panel is hidden", [] (Tree& t) { t.panel.setVisible (false); }, false },
        { "the control is hidden", [] (Tree& t) { t.knob->setVisible (false); }, false },
        { "the control is deleted", [] (Tree& t) { t.knob.reset(); }, false },
        { "the page is taken off the panel", [] (Tree& t) { t.panel.removeChildComponent (&t.page); }, false },
        { "the panel is taken out of the window", [] (Tree& t) { t.window.removeChildComponent (&t.panel); }, false },
        { "another page is hidden", [] (Tree& t) { t.otherPage.setVisible (false); }, true },
    };
    for (auto& k : cases)
    {
        // A fresh tree for each case, because the action hides, detaches or deletes parts of it.
        Tree tree;
        services->showGlobalTips (tree.knob.get(), juce::String ("30"), 2);
        // The action may lead to the tip's deletion, so a raw pointer could not be tested
        // afterwards.
        juce::Component::SafePointer<KivTipsComponent> tip (services->getTipsComponent());
        ASSERT_NE (tip, nullptr) << k.what;

        k.act (tree);
        // Gone from the screen at once, not only after its countdown.
        EXPECT_EQ (tip != nullptr && tip->isVisible(), k.tipStays) << k.what;
        // The services have to forget the tip as well, not merely hide it.
        EXPECT_EQ (services->getTipsComponent() != nullptr, k.tipStays) << k.what;
        // Needed for the case in which the tip stays. The drain after it lets a queued deletion
        // run, so in every case the object itself must be gone.
        services->removeGlobalTips();
        drainMessageThread();
        EXPECT_EQ (tip, nullptr) << k.what;
    }
}

TEST_F (ServicesTest, TipContentSize)
{
    juce::Component top, knob;
    top.setSize (300, 200);
    knob.setBounds (100, 100, 40, 40);
    top.addAndMakeVisible (knob);

    services->showGlobalTips (&knob, juce::String ("-15.00dB"), 2);
    auto* tips = services->getTipsComponent();
    int w = 0, h = 0;
    tips->getContentSize (w, h);
    EXPECT_EQ (h, 25);
    // The width is the text's width rounded up plus 18: a text 60.2 wide would give 61 + 18 = 79.
    // The height is fixed at 25 for this one line.
    EXPECT_EQ (w, (int) std::ceil (tips->getFont().getStringWidthFloat ("-15.00dB")) + 18);
    EXPECT_FLOAT_EQ (tips->getFont().getHeight(), 16.0f);
}

TEST_F (ServicesTest, ControlTipsStaySilentAfterABlockChangeOrWithAnOverlayOpen)
{
    juce::Component top, knob;
    top.setSize (300, 200);
    knob.setBounds (10, 10, 40, 40);
    top.addAndMakeVisible (knob);
    // The source answers 33 for control change 20 and nothing for any other.
    services->setValueTipSource ([] (unsigned char cc) { return cc == 20 ? juce::String ("33") : juce::String(); });

    // Marks a block change as having happened just now, which is the first reason to stay silent.
    services->lastBlockChangeTime = juce::Time::currentTimeMillis();
    // The cast picks the overload that takes a control number and asks the value source for the
    // text, instead of the one that is handed the text.
    services->showGlobalTips (&knob, (unsigned char) 20, 2);
    EXPECT_EQ (services->getTipsComponent(), nullptr);

    // Puts the last block change far in the past, so that the open panel alone can hold the tip
    // back.
    services->lastBlockChangeTime = 0;
    window.panelOpen = true;
    services->showGlobalTips (&knob, (unsigned char) 20, 2);
    EXPECT_EQ (services->getTipsComponent(), nullptr);

    window.panelOpen = false;
    // The third reason: a popup in the slot, with the window's own panel closed again.
    services->showPresetProgressPanel (3, KivPresetProgressPanel::exportToFiles);
    services->showGlobalTips (&knob, (unsigned char) 20, 2);
    EXPECT_EQ (services->getTipsComponent(), nullptr);

    services->closePopupPanel();
    services->showGlobalTips (&knob, (unsigned char) 21, 2);   // no text: no tip
    EXPECT_EQ (services->getTipsComponent(), nullptr);
    // With all three reasons gone the same call shows its tip, which proves that the earlier
    // silence did not come from the source or the target.
    services->showGlobalTips (&knob, (unsigned char) 20, 2);
    ASSERT_NE (services->getTipsComponent(), nullptr);
    EXPECT_EQ (services->getTipsComponent()->getText(), "33");
    // Takes the test's function out of the services again.
    services->setValueTipSource (nullptr);
}

//==============================================================================
TEST_F (ServicesTest, ProgressPanelGeometryAt980By768)
{
    services->showPresetProgressPanel (128, KivPresetProgressPanel::importToDevice);
    auto* p = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (0, 0, 980, 768));
    // Centred both ways: (980 - 330) / 2 = 325 and (768 - 200) / 2 = 284.
    EXPECT_EQ (p->getCardBounds(), juce::Rectangle<int> (325, 284, 330, 200));
    EXPECT_EQ (p->getBarBounds().getPosition(), juce::Point<int> (362, 371));
    // The full width is 256. With 0 of 128 done the share would be 0, so the minimum applies.
    EXPECT_EQ (p->getBarBounds().getWidth(), 10);   // the bar is never shorter than 10
    EXPECT_EQ (p->getImportTitle().getBounds(), juce::Rectangle<int> (360, 308, 260, 30));
    EXPECT_EQ (p->getCountLabel().getBounds(), juce::Rectangle<int> (435, 331, 110, 30));
    EXPECT_EQ (p->getPercentageLabel().getBounds(), juce::Rectangle<int> (435, 369, 110, 30));
    EXPECT_EQ (p->getFinishedMark().getBounds(), juce::Rectangle<int> (432, 372, 25, 25));
    EXPECT_EQ (p->getFinishedLabel().getBounds(), juce::Rectangle<int> (464, 369, 110, 30));
    EXPECT_EQ (p->getOkButton().getBounds(), juce::Rectangle<int> (428, 430, 124, 33));

    // Both titles exist in the panel, and the direction of the transfer decides which one is seen.
    // The OK button and the finished label wait for the end.
    EXPECT_TRUE (p->getImportTitle().isVisible());
    EXPECT_FALSE (p->getExportTitle().isVisible());
    EXPECT_FALSE (p->getOkButton().isVisible());
    EXPECT_FALSE (p->getFinishedLabel().isVisible());
    EXPECT_EQ (p->getCountLabel().getText(), "0/128");

    services->addPresetProgress();
    // 1 / 128 is 0.78125 percent, shown with two decimals.
    EXPECT_EQ (p->getPercentageLabel().getText(), "0.78%");
    EXPECT_EQ (p->getCountLabel().getText(), "1/128");
    // 63 more after the first make 64 of 128, so the bar is 256 * 64 / 128 = 128 wide.
    for (int i = 0; i < 63; ++i)
        services->addPresetProgress();
    EXPECT_EQ (p->getBarBounds().getWidth(), 128);
    EXPECT_EQ (p->getPercentageLabel().getText(), "50.00%");
}

TEST_F (ServicesTest, ProgressFinishesAfterTheLastItemAndOkCloses)
{
    services->showPresetProgressPanel (1, KivPresetProgressPanel::exportToFiles);
    auto* p = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
    ASSERT_NE (p, nullptr);
    EXPECT_FALSE (p->getImportTitle().isVisible());
    EXPECT_TRUE (p->getExportTitle().isVisible());

    services->addPresetProgress();
    EXPECT_EQ (p->getCountLabel().getText(), "1/1");
    EXPECT_EQ (p->getPercentageLabel().getText(), "100.00%");
    // The last item fills the bar but does not finish the panel at once; the switch to the
    // finished view comes a little later from the message loop, so 100.00% is seen first.
    EXPECT_FALSE (p->isFinished());

    ASSERT_TRUE (pumpUntil ([&] { return p->isFinished(); }, 1000));
    EXPECT_TRUE (p->getOkButton().isVisible());
    EXPECT_TRUE (p->getFinishedMark().isVisible());
    EXPECT_TRUE (p->getFinishedLabel().isVisible());
    // The percentage and the count make way for the finished mark and label, which occupy the same
    // part of the card.
    EXPECT_FALSE (p->getPercentageLabel().isVisible());
    EXPECT_FALSE (p->getCountLabel().isVisible());

    // The click ends in the panel's deletion, so p must not be used after it; the safe pointer
    // reports when that has happened.
    juce::Component::SafePointer<juce::Component> safe (p);
    // triggerClick posts the click and does not run it here, so the loop has to be pumped before
    // the panel can close.
    p->getOkButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return safe == nullptr; }, 1000));
    EXPECT_EQ (services->getCurrentPopupPanel(), nullptr);
}

TEST_F (ServicesTest, ProgressClosedBeforeItsCompletionRunsIsLeftAlone)
{
    services->showPresetProgressPanel (2, KivPresetProgressPanel::importToDevice);
    juce::Component::SafePointer<juce::Component> safe (services->getCurrentPopupPanel());
    services->addPresetProgress();
    // The second of two items starts the delayed completion, and the panel is closed on the next
    // line before that can run.
    services->addPresetProgress();
    services->closePopupPanel();
    ASSERT_TRUE (lumen::test::drainDeferred (100));   // the 100 ms completion finds the panel gone
    EXPECT_EQ (safe, nullptr);

    services->addPresetProgress();   // nothing in the slot: ignored
    EXPECT_EQ (services->getCurrentPopupPanel(), nullptr);
}

TEST_F (ServicesTest, ProgressWithNothingToTransferCanBeClosed)
{
    // With zero or a negative total no item will ever arrive to finish the transfer, so the panel
    // has to start out finished with its OK button showing, or the user could not close it.
    for (short total : { (short) 0, (short) -3 })
    {
        services->showPresetProgressPanel (total, KivPresetProgressPanel::importToDevice);
        auto* p = dynamic_cast<KivPresetProgressPanel*> (services->getCurrentPopupPanel());
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (p->isFinished());
        EXPECT_TRUE (p->getOkButton().isVisible());

        services->addPresetProgress();   // no division by zero
        EXPECT_EQ (p->getPercentageLabel().getText(), "100.00%");
        // The full width: a transfer of nothing counts as complete, not as 0 percent.
        EXPECT_EQ (p->getBarBounds().getWidth(), 256);
    }
}
