// The drum machine and looper panel: its rules (tempo, tap tempo, styles, looper display) and
// the panel of every model against the simulated devices.
#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "catalogue/BinaryData.h"
#include "panels/drumloop/DrumLoopLogic.h"
#include "panels/drumloop/DrumLoopWiring.h"
#include "panels/drumloop/KivDrumLoopPanel.h"
#include "app/LanguageManager.h"
#include "app/ShellPanels.h"
#include "catalogue/DeviceId.h"

#include <climits>
#include <set>

using namespace lumen::test;
using lumen::sim::Bytes;
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using drumloop::Picture;
namespace editions = drumloop::editions;

//==============================================================================
// Rules.

TEST (DrumLoopRules, TempoIsStoredAsTwoSevenBitHalvesAndClampedPerEdition)
{
    // The tempo travels as bpm = high * 128 + low, so 300 gives 2 and 44 (256 + 44). The encoding
    // does not clamp: 20 and 481 make the round trip unchanged. The last two columns hold the
    // clamped tempo, with limits of 30 to 480 for ostra and 40 to 240 for cindra.
    struct Case { int bpm; uint8_t high, low; int ostra, cindra; };
    const Case cases[] = {
        { 120, 0, 120, 120, 120 }, { 200, 1, 72, 200, 200 }, { 240, 1, 112, 240, 240 },
        { 300, 2, 44, 300, 240 }, { 480, 3, 96, 480, 240 },
        { 20, 0, 20, 30, 40 }, { 481, 3, 97, 480, 240 },
    };
    // The bpm is streamed into the message because a failing row of a table test is otherwise hard
    // to tell from its neighbours.
    for (auto& c : cases)
    {
        const auto [high, low] = drumloop::encodeTempo (c.bpm);
        EXPECT_EQ (high, c.high) << c.bpm;
        EXPECT_EQ (low, c.low) << c.bpm;
        EXPECT_EQ (drumloop::decodeTempo (high, low), c.bpm);
        EXPECT_EQ (drumloop::clampTempo (editions::ostra, c.bpm), c.ostra) << c.bpm;
        EXPECT_EQ (drumloop::clampTempo (editions::cindra, c.bpm), c.cindra) << c.bpm;
    }
}

// The parse takes an optional sign and the digits after any leading blanks and ignores the rest.
// Text without a number gives 0, and a number too large for an int stops at INT_MAX or INT_MIN
// instead of wrapping. A 0 is still a tempo to the panel, which clamps it to the edition's
// minimum.
TEST (DrumLoopRules, LeadingIntegerOfATypedTempo)
{
    const std::pair<const char*, int> cases[] = {
        { "120", 120 }, { " 95bpm", 95 }, { "abc", 0 }, { "", 0 }, { "-5", -5 }, { "+7x", 7 },
        { "12 34", 12 }, { "99999999999", INT_MAX }, { "-99999999999", INT_MIN }, { "119.048", 119 },
    };
    for (auto& [text, value] : cases)
        EXPECT_EQ (drumloop::leadingInt (text), value) << text;
}

TEST (DrumLoopRules, TapTempoMeasuresOnlyBetweenFreshTaps)
{
    // Each row: tap times (monotonic ms) and the tempo each tap yields (-1 none).
    struct Case { const char* what; std::vector<juce::int64> taps; std::vector<int> tempos; };
    // The tempo is 60000 divided by the gap in ms, without the fraction: 499 ms is 120.24 and
    // yields 120. A gap of 2000 ms or more, of zero or below zero yields nothing, and that tap
    // becomes the new starting point. So 5000, 4000, 4500 gives 120 from the last 500 ms. The
    // result is not limited to an edition's range here, as the 600 shows.
    const Case cases[] = {
        { "first tap only starts", { 5000000 }, { -1 } },
        { "500 ms", { 1000, 1500 }, { -1, 120 } },
        { "400 ms", { 1000, 1400, 1800 }, { -1, 150, 150 } },
        { "499 ms rounds down", { 1000, 1499 }, { -1, 120 } },
        { "100 ms", { 1000, 1100 }, { -1, 600 } },
        { "a pause of 2 s restarts", { 1000, 3000, 3500 }, { -1, -1, 120 } },
        { "just under 2 s still counts", { 1000, 2999 }, { -1, 30 } },
        { "clock stepped back restarts", { 5000, 4000, 4500 }, { -1, -1, 120 } },
        { "same millisecond restarts", { 1000, 1000, 1600 }, { -1, -1, 100 } },
    };
    for (auto& c : cases)
    {
        // A fresh object for each row, since the time of the last tap is carried from call to
        // call.
        drumloop::TapTempo tap;
        for (size_t i = 0; i < c.taps.size(); ++i)
            EXPECT_EQ (tap.tap (c.taps[i]).value_or (-1), c.tempos[i]) << c.what << ", tap " << i;
    }
}

TEST (DrumLoopRules, StyleListsAndGroupsOfBothLayouts)
{
    for (auto* e : { &editions::ostra, &editions::ostraPlus, &editions::cindra, &editions::borelPlus, &editions::elvar })
    {
        // Every style lies in exactly one group, the groups in ascending runs.
        int next = 0;
        // The running total next is where the following group has to begin. A gap or an overlap
        // between two groups shows up as a wrong first, and groups that stop short of the list or
        // run past it as a wrong total after the loop.
        for (int g = 0; g < e->groupCount; ++g)
        {
            EXPECT_EQ (e->groups[g].first, next) << e->modelName;
            next += e->groups[g].count;
        }
        EXPECT_EQ (next, e->styleCount) << e->modelName;
        for (int s = 0; s < e->styleCount; ++s)
            EXPECT_TRUE (drumloop::styleName (*e, s).isNotEmpty()) << e->modelName << " " << s;
        // Numbers from the device beyond the list name nothing.
        for (int s : { -1, e->styleCount.get(), 127, 255 })
            EXPECT_TRUE (drumloop::styleName (*e, s).isEmpty()) << e->modelName << " " << s;
    }
    EXPECT_EQ (editions::ostra.styleCount, 75);
    EXPECT_EQ (editions::ostra.groupCount, 11);
    EXPECT_EQ (editions::elvar.styleCount, 68);
    EXPECT_EQ (editions::elvar.groupCount, 10);

    // The short list: rock to funk, then the metronome, then ballad on; no jazz.
    const std::pair<int, int> mapping[] = { { 0, 8 }, { 33, 41 }, { 34, 0 }, { 41, 7 }, { 42, 49 }, { 67, 74 } };
    // Only the ends of the three runs are checked. Short 0 to 33 is long 8 to 41 (offset 8), short
    // 34 to 41 is long 0 to 7, and short 42 to 67 is long 49 to 74 (offset 7). That makes 34 + 8 +
    // 26 = 68 styles, the 75 of the long list less the seven from 42 to 48.
    for (auto [k, m] : mapping)
        EXPECT_EQ (drumloop::styleName (editions::cindra, k), drumloop::styleName (editions::ostra, m)) << k;
    // The short list is gathered by name, because its indices differ from the long list's. Looking
    // for the seven left-out styles this way relies on no two styles sharing a name, which the
    // last check of this test makes sure of.
    std::set<juce::String> shortNames;
    for (int k = 0; k < 68; ++k)
        shortNames.insert (drumloop::styleName (editions::elvar, k));
    for (int m = 42; m <= 48; ++m)
        EXPECT_EQ (shortNames.count (drumloop::styleName (editions::ostra, m)), 0u) << m;
    EXPECT_EQ (juce::String (editions::cindra.groups[5].label), "MET");
    EXPECT_EQ (drumloop::groupOfStyle (editions::ostra, 30), 4);   // METAL

    const auto& names = drumloop::catalogueStyleNames();
    // A set drops duplicates, so equal sizes mean that no name occurs twice. Names also serve as
    // translation keys, where two styles with one name could not be translated differently.
    EXPECT_EQ (std::set<juce::String> (names.begin(), names.end()).size(), names.size()) << "style names repeat";
}

TEST (DrumLoopRules, StyleNamesAndGroupsAreInEveryTranslationFile)
{
    // The English names and group labels are themselves the keys looked up in the translation
    // files. A style added to the catalogue or a group added to ostra is therefore covered here
    // without a change to the test.
    std::vector<const char*> keys (drumloop::catalogueStyleNames().begin(), drumloop::catalogueStyleNames().end());
    for (int g = 0; g < editions::ostra.groupCount; ++g)
        keys.push_back (editions::ostra.groups[g].label);
    for (int language = 1; language <= 10; ++language)
    {
        const char* resource = LanguageManager::getTranslationResourceName (language);
        // ASSERT rather than EXPECT, because the pointer is used on the next lines. It ends the
        // whole test, so the languages after a missing resource are not looked at in that run.
        ASSERT_NE (resource, nullptr) << language;
        int size = 0;
        const char* data = BinaryData::getNamedResource (resource, size);
        ASSERT_NE (data, nullptr) << resource;
        const auto strings = LanguageManager::parseTranslation (juce::String::fromUTF8 (data, size));
        // The mappings are asked directly. Translating the text would hide a gap, since JUCE hands
        // back the original text when a key is missing.
        for (auto* key : keys)
            EXPECT_TRUE (strings->getMappings().containsKey (key)) << resource << ": " << key;
    }
}

TEST (DrumLoopRules, LooperStateTable)
{
    using P = Picture;
    // Expected look of one button: the picture at rest, the picture while held down, and whether
    // it accepts clicks.
    struct Button { P normal, pressed; bool enabled; };
    // One looper state with the look of its four buttons and the locks that go with it. blinkOn is
    // the phase the next blink step draws, so false means that a lit button goes dim first. tap
    // stands for three locks at once: tap button, tempo field and toggles.
    struct Row
    {
        int state;
        Button main; const char* mainCaption;
        Button stop, clear, undo; const char* undoCaption;
        bool blinks, blinkOn;
        bool tap, drumButton;
    };
    // Off looks show the dim picture both at rest and pressed. On looks are lit at rest and dim
    // while pressed. clearHeld is the exception: it is enabled but keeps the lit picture when
    // pressed, as the rows for 3, 18 and 34 expect.
    const Button stopOff { P::stopDim, P::stopDim, false }, stopOn { P::stopLit, P::stopDim, true };
    const Button clearOff { P::clearDim, P::clearDim, false }, clearOn { P::clearLit, P::clearDim, true }, clearHeld { P::clearLit, P::clearLit, true };
    const Button undoOff { P::undoDim, P::undoDim, false }, undoOn { P::undoLit, P::undoDim, true }, redoOn { P::redoLit, P::redoDim, true };
    const Button rec { P::recordLit, P::recordDim, true }, play { P::playLit, P::playDim, true };
    // Only state 0 leaves tempo and toggles open. The drum button is locked in states 1 and 9 and
    // free in the others. Undo can be used in states 18 and 34 alone, and which of the two means
    // undo and which redo depends on the edition.
    const Row ostra[] = {
        { 0, rec, "REC", stopOff, clearOff, undoOff, "UNDO", false, false, true, true },
        { 1, rec, "REC", stopOff, clearOn, undoOff, "UNDO", true, false, false, false },
        { 2, play, "PLAY", stopOn, clearOn, undoOff, "UNDO", true, false, false, true },
        { 3, { P::overdubLit, P::overdubDim, true }, "DUB", stopOn, clearHeld, undoOff, "UNDO", true, false, false, true },
        { 9, { P::wait, P::wait, true }, "WAIT REC", stopOff, clearOn, undoOff, "UNDO", true, false, false, false },
        { 18, play, "PLAY", stopOn, clearHeld, redoOn, "REDO", true, false, false, true },
        { 34, play, "PLAY", stopOn, clearHeld, undoOn, "UNDO", true, true, false, true },
    };
    // A lambda returning void, as ASSERT_TRUE needs. A failed assert leaves just this call, so the
    // remaining rows and editions are still checked.
    auto check = [] (const drumloop::Edition& e, const Row& r)
    {
        const auto look = drumloop::loopLook (e, r.state);
        ASSERT_TRUE (look.has_value()) << e.modelName << " " << r.state;
        auto same = [&] (const drumloop::ButtonLook& got, const Button& want, const char* which)
        {
            EXPECT_EQ (got.normal, want.normal) << e.modelName << " state " << r.state << " " << which;
            EXPECT_EQ (got.pressed, want.pressed) << e.modelName << " state " << r.state << " " << which;
            EXPECT_EQ (got.enabled, want.enabled) << e.modelName << " state " << r.state << " " << which;
        };
        same (look->main, r.main, "main");
        same (look->stop, r.stop, "stop");
        same (look->clear, r.clear, "clear");
        same (look->undo, r.undo, "undo");
        EXPECT_STREQ (look->mainCaption, r.mainCaption) << r.state;
        EXPECT_STREQ (look->undoCaption, r.undoCaption) << e.modelName << " " << r.state;
        EXPECT_EQ (look->blinks, r.blinks) << r.state;
        // The starting phase has no meaning for a state that does not blink, so it is compared
        // only for blinking ones.
        if (r.blinks)
            EXPECT_EQ (look->blinkOn, r.blinkOn) << r.state;
        // The locks depend on the state number alone, not on the edition, and are available for
        // unlisted states too, where there is no look.
        const auto locks = drumloop::loopLocks (r.state);
        EXPECT_EQ (locks.tapEnabled, r.tap) << r.state;
        EXPECT_EQ (locks.tempoEditable, r.tap) << r.state;
        EXPECT_EQ (locks.togglesEnabled, r.tap) << r.state;
        EXPECT_EQ (locks.drumButtonEnabled, r.drumButton) << r.state;
    };
    for (auto* e : { &editions::ostra, &editions::ostraPlus })
        for (auto& r : ostra)
            check (*e, r);
    // The other three offer undo in state 18 and redo in state 34.
    for (auto* e : { &editions::cindra, &editions::borelPlus, &editions::elvar })
        for (auto r : ostra)
        {
            // The loop variable is a copy, so swapping undo and redo here leaves the shared table
            // as it is for the next edition. The rest of both rows, such as the play picture and
            // the clear button, is the same for the two kinds of edition.
            if (r.state == 18) { r.undo = undoOn; r.undoCaption = "UNDO"; }
            if (r.state == 34) { r.undo = redoOn; r.undoCaption = "REDO"; }
            check (*e, r);
        }

    // An unlisted number has no look, so the caller must test the optional before using it. The
    // locks still have an answer: tempo, tap and toggles are closed and the drum button stays
    // open, the same as while playing in state 2.
    for (int unlisted : { 4, 5, 8, 17, 40, 255 })
    {
        EXPECT_FALSE (drumloop::loopLook (editions::ostra, unlisted).has_value()) << unlisted;
        const auto locks = drumloop::loopLocks (unlisted);
        EXPECT_FALSE (locks.tapEnabled || locks.togglesEnabled || locks.tempoEditable) << unlisted;
        EXPECT_TRUE (locks.drumButtonEnabled) << unlisted;
    }

    // Blinking: the lit and dim faces of the state's own picture; the wait picture stays.
    EXPECT_EQ (drumloop::blinkPictures (1, false), std::make_pair (P::recordDim, P::recordDim));
    // The pair holds the pictures at rest and pressed. In the lit phase pressing still shows a
    // change, in the dim phase both are dim.
    EXPECT_EQ (drumloop::blinkPictures (1, true), std::make_pair (P::recordLit, P::recordDim));
    EXPECT_EQ (drumloop::blinkPictures (34, false), std::make_pair (P::playDim, P::playDim));
    EXPECT_EQ (drumloop::blinkPictures (3, true), std::make_pair (P::overdubLit, P::overdubDim));
    // Two different reasons for an empty result: state 9 counts as blinking but has a single
    // picture, while state 0 does not blink at all.
    EXPECT_FALSE (drumloop::blinkPictures (9, true).has_value());
    EXPECT_FALSE (drumloop::blinkPictures (0, true).has_value());
}

TEST (DrumLoopRules, EveryPictureTheDisplayUsesIsEmbeddedAtItsSize)
{
    // A resource that is missing or cannot be decoded ends as a null image of 0 by 0, so it fails
    // the size comparison instead of crashing the test.
    auto decodeSize = [] (const juce::String& name)
    {
        int size = 0;
        auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        const auto image = data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
        return std::make_pair (image.getWidth(), image.getHeight());
    };
    // The loop runs over the enum values as numbers, which requires the pictures to be numbered
    // from 0 without gaps up to pictureCount.
    for (int p = 0; p < drumloop::pictureCount; ++p)
        EXPECT_EQ (decodeSize (drumloop::pictureName ((Picture) p)), std::make_pair (104, 104)) << p;
    for (bool on : { false, true })
        for (bool pressed : { false, true })
            EXPECT_EQ (decodeSize (drumloop::drumButtonPicture (on, pressed)), std::make_pair (60, 60));
    EXPECT_EQ (decodeSize (drumloop::knobStrip), std::make_pair (1272, 1060));
}

//==============================================================================
// The panel against the simulated devices.

namespace
{
// One test parameter. Edition and editing row are held as pointers, so the tables they point into
// have to outlive the test run.
struct DrumModel
{
    const char* name;
    const drumloop::Edition* edition;
    CatalogueModel model;
    const EditingPanelTraits* row;
};

/** The models whose toolbar has the drum & loop panel, each with its edition and editing row. */
std::vector<DrumModel> drumModels()
{
    std::vector<DrumModel> all;
    // The list comes from the catalogue's toolbar facts, so a framing A model joins these tests as
    // soon as its facts offer the panel. It then also needs an edition and an editing row, which
    // are both looked up here.
    for (const auto& m : framingACatalogueModelsWhere ([] (const CatalogueModel& m) { return lumen::catalogue::toolbarFactsFor (m.deviceId)->hasDrumLoopPanel; }))
        all.push_back ({ m.name, &requiredRow (editions::forDevice (m.deviceId), m, "drum & loop edition"), m,
                         &requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row") });
    return all;
}

bool isDrumWrite (const Bytes& b) { return b.size() == 15 && b[4] == 0x19 && b[5] == 0x01; }
bool isLoopWrite (const Bytes& b) { return b.size() == 15 && b[4] == 0x18 && b[5] == 0x01; }
// Cuts the data out of a block message. A write has 15 bytes: F0 43 58 70, two bytes for block and
// operation, eight data bytes and F7. The data thus starts at index 6, and the message must hold
// at least 6 + n bytes, which is not checked here.
Bytes blockOf (const Bytes& b, int n) { return Bytes (b.begin() + 6, b.begin() + 6 + n); }
} // namespace

// Sets up one simulated device per test and gives device and mirror the same drum and loop blocks,
// so that a panel opened afterwards shows known values. Tests act on the panel or on the device
// and then compare the log of received messages, the labels and the recorded tips.
class DrumLoopPanel : public ::testing::TestWithParam<DrumModel>
{
protected:
    DrumLoopPanel() : model (GetParam()), device (model.model.makeDevice()), env (*device, *model.row)
    {
        // The blocks as the connect burst reads them.
        device->withState ([] (lumen::sim::SimDeviceState& s)
        {
            // Drum block by index: 0 on/off, 1 style, 2 level, 3 bass, 5 treble, 6 and 7 the tempo
            // halves. The values differ from each other so that a mixed-up field shows in the
            // expected messages.
            s.drum = { 0, 3, 70, 40, 50, 60, 0, 120 };
            // Loop block by index: 0 level, 1 looper state, 2 record mode, 3 mono/stereo.
            s.loop = { 60, 0, 0, 0 };
            return 0;
        });
        // The panel fills itself from the mirror and not from the device. The mirror is therefore
        // loaded from the device's own state, or the first whole-block write would carry values
        // the device never had.
        const auto s = device->getState();
        EXPECT_TRUE (mirror().setDrumBlock ({ s.drum.begin(), s.drum.end() }));
        EXPECT_TRUE (mirror().setLoopBlock ({ s.loop.begin(), s.loop.end() }));
    }

    UserDataFramingA& mirror() const { return mirrorOf (env.traits); }
    const CCTableLayout& cc() const { return mirror().traits.cc; }
    // Tests name an entry of the control change layout and not a controller number, so one
    // expectation fits models with different tables.
    int ccNumber (int entry) const { return env.cc (entry); }

    /** The model's panel, as the toolbar opens it. */
    std::unique_ptr<KivDrumLoopPanel> open()
    {
        // The registration has to come before the factory is asked. It runs again with each
        // open(), so it must stand being repeated.
        registerDrumLoopPanels();
        auto p = madeAs<KivDrumLoopPanel> (shell::PanelFactory::createToolbarPanel (shell::ToolbarPanel::drumLoop, model.model.deviceId),
                                           model.name, "drum & loop panel");
        // Log and tips are emptied after the panel is built, so the expected lists in the tests
        // start with the test's first action.
        env.device.clearLog();
        env.tips.clear();
        return p;
    }

    /** Messages the device received, once the queue has gone out. */
    std::vector<Bytes> sent() { return env.received(); }

    void setLoopState (uint8_t state)
    {
        // The mirror is written first because the notification carries no data and the panel takes
        // the state from the mirror. The device is bypassed and keeps its own state, so nothing is
        // sent. Some tests look at the panel right after this call, which needs the notification
        // to be handled before it returns.
        mirror().setLoopByte (1, state);
        juce::KivMessageManager::postNotification (NOTIFY_DRUM_LOOP_STATE, nullptr, 0);
    }

    void key (int code) { juce::KivMessageManager::postNotification (NOTIFY_KEY_PRESSED, &code, (int) sizeof (code)); }

    // The order of these three members matters: the device is made from the model, and the
    // environment is built on the device and the model's row. Destruction runs the other way
    // round, so the environment goes while the device still exists.
    const DrumModel model;
    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    PanelEnvironment env;
};

TEST_P (DrumLoopPanel, OpensFilledFromTheMirrorWithoutAskingTheDevice)
{
    auto panel = open();
    EXPECT_EQ (panel->getStyleLabel().getText(), juce::translate (drumloop::styleName (*model.edition, 3)));
    EXPECT_EQ (panel->getTempoLabel().getText(), "120");
    EXPECT_EQ (panel->getLevelKnob().getValue(), 70.0f);
    EXPECT_EQ (panel->getBassKnob().getValue(), 40.0f);
    EXPECT_EQ (panel->getTrebleKnob().getValue(), 60.0f);
    EXPECT_EQ (panel->getLoopLevelFader().getValue(), 60);
    EXPECT_FALSE (panel->getLoopRecordModeToggle().getToggleState());
    EXPECT_EQ (panel->getLoopMainLabel().getText(), juce::translate ("REC"));
    EXPECT_FALSE (panel->getLoopStopButton().isEnabled());
    EXPECT_FALSE (panel->isBlinking());
    EXPECT_EQ (panel->getLevelKnob().getKnobType(), KivKnob::KNOB_TYPE_FILMSTRIP);
    EXPECT_EQ (panel->getLevelKnob().getDefaultValue(), 50.0);
    EXPECT_EQ (panel->getStyleNames().size(), model.edition->styleCount);
    EXPECT_TRUE (sent().empty());

    // The named labels follow the language; the ones the panel writes do not.
    for (auto* l : { &panel->getStyleLabel(), &panel->getTempoLabel(), &panel->getLoopMainLabel(), &panel->getLoopUndoLabel() })
        EXPECT_TRUE (l->getName().isEmpty());
    EXPECT_EQ (panel->getLoopTitleLabel().getName(), "LOOP");

    // Layout: the body and the section titles of the two designs.
    const bool wide = model.edition->wideBody;
    // Both bodies end at x = 958 (600 + 358 and 608 + 350); the wide one just starts 8 further
    // left.
    EXPECT_EQ (panel->getPanelFrame().getBounds(), wide ? juce::Rectangle<int> (600, 0, 358, 345) : juce::Rectangle<int> (608, 0, 350, 345));
    EXPECT_EQ (panel->getDrumTitleLabel().getBounds(), juce::Rectangle<int> (616, 8, 86, 26));
    EXPECT_EQ (panel->getLoopTitleLabel().getBounds(), wide ? juce::Rectangle<int> (586, 170, 100, 26) : juce::Rectangle<int> (616, 170, 70, 26));
    if (wide)
    {
        // On a resize the two titles move right by 20 while the body keeps its x, so titles and
        // body must not be placed by the same rule.
        panel->setSize (1000, 768);
        EXPECT_EQ (panel->getDrumTitleLabel().getX(), 636);
        EXPECT_EQ (panel->getLoopTitleLabel().getX(), 606);
        EXPECT_EQ (panel->getPanelFrame().getX(), 600);
    }
}

TEST_P (DrumLoopPanel, DrumControlsSendTheirFieldOrTheWholeBlock)
{
    auto panel = open();
    const int last = model.edition->styleCount;

    // Style: the menu lists every style under its group, the current one ticked; a choice
    // sends one control change and the label follows.
    panel->buildStyleMenu();
    // Menu ids are the style index plus one, because JUCE reports 0 for a menu closed without a
    // choice. The current style 3 is thus ticked as id 4, and choosing id 9 below selects style 8.
    int items = 0, ticked = -1;
    // The iterator descends into the submenus and also returns the group entries that hold them.
    // Those are skipped, so that only styles are counted.
    for (juce::PopupMenu::MenuItemIterator it (panel->getStyleMenu(), true); it.next();)
        if (it.getItem().subMenu == nullptr)
        {
            ++items;
            if (it.getItem().isTicked)
                ticked = it.getItem().itemID;
        }
    EXPECT_EQ (items, last);
    EXPECT_EQ (ticked, 4);
    panel->chooseStyle (0);   // dismissed
    panel->chooseStyle (9);
    panel->clickButton (panel->getDrumOnOffButton());
    panel->moveKnob (panel->getLevelKnob(), 100.0f);
    // Bass has no control change here and goes out as the whole block. That block already holds 1,
    // 8 and 100 from the steps before, so the single control changes must have updated the mirror
    // as well.
    panel->moveKnob (panel->getBassKnob(), 64.0f);
    panel->typeTempo ("300");
    // Text without a number is not ignored: it parses as 0, and the clamp turns it into the
    // edition's lowest tempo, 30 or 40 for example, which is sent and shown.
    panel->typeTempo ("letters");
    const int top = model.edition->tempoMax, bottom = model.edition->tempoMin;
    // The typed 300 stays 2 and 44 where the edition allows it. With a maximum of 240 it becomes 1
    // and 112.
    const auto [topHigh, topLow] = drumloop::encodeTempo (juce::jmin (300, top));
    const auto [lowHigh, lowLow] = drumloop::encodeTempo (bottom);
    const std::vector<Bytes> expected {
        PanelEnvironment::controlChange (ccNumber (cc().drumStyleEntry), 8),
        PanelEnvironment::controlChange (ccNumber (cc().drumOnEntry), 1),
        PanelEnvironment::controlChange (ccNumber (cc().drumLevelEntry), 100),
        { 0xF0, 0x43, 0x58, 0x70, 0x19, 0x01, 1, 8, 100, 64, 50, 60, 0, 120, 0xF7 },
        { 0xF0, 0x43, 0x58, 0x70, 0x19, 0x01, 1, 8, 100, 64, 50, 60, topHigh, topLow, 0xF7 },
        { 0xF0, 0x43, 0x58, 0x70, 0x19, 0x01, 1, 8, 100, 64, 50, 60, lowHigh, lowLow, 0xF7 },
    };
    EXPECT_EQ (sent(), expected) << device->dumpLog();
    EXPECT_EQ (panel->getStyleLabel().getText(), juce::translate (drumloop::styleName (*model.edition, 8)));
    EXPECT_EQ (panel->getTempoLabel().getText(), juce::String (bottom));
    // The device took every field.
    const auto state = device->getState();
    EXPECT_EQ (Bytes (state.drum.begin(), state.drum.end()), (Bytes { 1, 8, 100, 64, 50, 60, lowHigh, lowLow }));
    // The last tip belongs to the bass knob, as typing a tempo shows none. The size is asserted
    // first because back() on an empty list is undefined.
    ASSERT_FALSE (env.tips.empty());
    EXPECT_EQ (env.tips.back().text, "64");
    EXPECT_EQ (env.tips.back().placement, 4);
}

TEST_P (DrumLoopPanel, TapTempoStartsMeasuringOnTheFirstTap)
{
    auto panel = open();
    juce::int64 now = 7000000;
    // The test's own clock replaces the real one, so the gaps are exact however slowly the test
    // runs.
    panel->setTapClock ([&now] { return now; });
    panel->clickButton (panel->getTapButton());
    EXPECT_TRUE (sent().empty()) << "the first tap only starts the measuring";
    now += 400;
    panel->clickButton (panel->getTapButton());
    now += 2500;
    panel->clickButton (panel->getTapButton());   // after a pause: starts again
    now += 100;
    panel->clickButton (panel->getTapButton());
    // The last two taps are 100 ms apart, which is 600 bpm and above the range. The panel clamps
    // before sending: 480 goes out as 3 and 96, 240 as 1 and 112.
    const auto [high, low] = drumloop::encodeTempo (juce::jmin (600, model.edition->tempoMax.get()));
    const auto writes = sent();
    // Four taps give two writes, since the first tap and the one after the 2500 ms pause send
    // nothing.
    ASSERT_EQ (writes.size(), 2u) << device->dumpLog();
    EXPECT_EQ (blockOf (writes[0], 8), (Bytes { 0, 3, 70, 40, 50, 60, 1, 22 }));   // 150
    EXPECT_EQ (blockOf (writes[1], 8), (Bytes { 0, 3, 70, 40, 50, 60, high, low }));
}

TEST_P (DrumLoopPanel, KeysStepTheTempoOnlyWithArrowsWhileTheLooperIsIdle)
{
    auto panel = open();
    key (juce::KeyPress::upKey);
    key ('a');                  // no tempo change, nothing sent
    key (juce::KeyPress::returnKey);
    // Only the mirror and the panel take this state; the simulated device still stands at 0. The
    // checks below therefore look at the message sent and the label, not at a state reached by the
    // device.
    setLoopState (2);
    key (juce::KeyPress::downKey);   // the looper plays: no tempo change
    key (juce::KeyPress::spaceKey);  // clicks the main button
    pumpFor (50);
    const std::vector<Bytes> expected {
        { 0xF0, 0x43, 0x58, 0x70, 0x19, 0x01, 0, 3, 70, 40, 50, 60, 0, 121, 0xF7 },
        PanelEnvironment::controlChange (ccNumber (cc().loopStateEntry), 1),
    };
    const auto got = sent();
    EXPECT_EQ (got, expected) << device->dumpLog();
    EXPECT_EQ (panel->getTempoLabel().getText(), "121");
}

TEST_P (DrumLoopPanel, LooperButtonsDriveTheDeviceAndTheDisplayFollowsIt)
{
    auto panel = open();
    const int transport = ccNumber (cc().loopStateEntry);
    auto looper = [this] { return mirror().getLoopByte (1); };
    // The wait is on the mirror, so it passes only when the click has reached the device and its
    // new state has come back. The short pump afterwards gives the panel time to show it before
    // the checks.
    auto click = [&] (juce::Button& b, int expectState)
    {
        panel->clickButton (b);
        EXPECT_TRUE (pumpUntil ([&] { return looper() == expectState; }, 3000)) << "state " << expectState << "\n" << device->dumpLog();
        pumpFor (20);
    };
    // After overdubbing, the main button leads back to playing with undo on offer. That is state
    // 34 on some editions and 18 on the others, and pressing undo moves to the other of the two.
    const int undoState = model.edition->undoOfferedState, redoState = undoState == 34 ? 18 : 34;
    click (panel->getLoopMainButton(), 1);
    EXPECT_FALSE (panel->getDrumOnOffButton().isEnabled());
    EXPECT_FALSE (panel->getTapButton().isEnabled());
    EXPECT_FALSE (panel->getTempoLabel().isEditableOnSingleClick());
    EXPECT_TRUE (panel->isBlinking());
    click (panel->getLoopMainButton(), 2);
    EXPECT_EQ (panel->getLoopMainLabel().getText(), juce::translate ("PLAY"));
    click (panel->getLoopMainButton(), 3);
    EXPECT_EQ (panel->getLoopMainLabel().getText(), juce::translate ("DUB"));
    click (panel->getLoopMainButton(), undoState);
    EXPECT_EQ (panel->getLoopUndoLabel().getText(), juce::translate ("UNDO"));
    EXPECT_EQ (panel->shownPictures (panel->getLoopUndoButton()).first, Picture::undoLit);
    click (panel->getLoopUndoButton(), redoState);
    EXPECT_EQ (panel->getLoopUndoLabel().getText(), juce::translate ("REDO"));
    click (panel->getLoopClearButton(), 0);
    EXPECT_TRUE (panel->getTapButton().isEnabled());
    EXPECT_FALSE (panel->isBlinking());

    // Automatic recording: the toggle writes the loop block, the main button then waits.
    panel->getLoopRecordModeToggle().setToggleState (true, juce::dontSendNotification);
    // The toggle is switched by hand first, without a notification, and the click then makes the
    // panel write the loop block with 1 at index 2. With that set, the main button leads from 0 to
    // 9 instead of 1.
    panel->clickButton (panel->getLoopRecordModeToggle());
    click (panel->getLoopMainButton(), 9);
    EXPECT_EQ (panel->getLoopMainLabel().getText(), juce::translate ("WAIT REC"));
    click (panel->getLoopStopButton(), 0);

    std::vector<Bytes> expected;
    // The transport uses one controller with a value per button: 1 main, 2 stop, 4 clear, 8 undo
    // and redo. The list is four presses of main, then undo, then clear.
    for (int v : { 1, 1, 1, 1, 8, 4 })
        expected.push_back (PanelEnvironment::controlChange (transport, v));
    expected.push_back ({ 0xF0, 0x43, 0x58, 0x70, 0x18, 0x01, 60, 0, 1, 0, 0, 0, 0, 0, 0xF7 });
    expected.push_back (PanelEnvironment::controlChange (transport, 1));
    expected.push_back (PanelEnvironment::controlChange (transport, 2));
    EXPECT_EQ (sent(), expected) << device->dumpLog();
}

TEST_P (DrumLoopPanel, LoopLevelAndMonoStereo)
{
    auto panel = open();
    panel->moveLoopLevel (73);
    panel->getLoopMonoStereoToggle().setToggleState (true, juce::dontSendNotification);
    panel->clickButton (panel->getLoopMonoStereoToggle());
    // The level goes out as a control change, the toggle as the whole block. The 73 at the start
    // of the block shows that the level had reached the mirror, otherwise the write would put back
    // 60.
    const std::vector<Bytes> expected {
        PanelEnvironment::controlChange (ccNumber (cc().loopLevelEntry), 73),
        { 0xF0, 0x43, 0x58, 0x70, 0x18, 0x01, 73, 0, 0, 1, 0, 0, 0, 0, 0xF7 },
    };
    EXPECT_EQ (sent(), expected) << device->dumpLog();
    ASSERT_EQ (env.tips.size(), 1u);
    EXPECT_EQ (env.tips[0].text, "73");
    EXPECT_EQ (env.tips[0].placement, 8);
    EXPECT_EQ (device->getState().loop[3], 1);
}

TEST_P (DrumLoopPanel, FollowsTheDevicesControlsAndNotices)
{
    auto panel = open();
    auto& d = *device;
    // These changes are made on the device's side. The panel has to learn of them from the
    // messages it receives, hence the waits instead of direct checks.
    d.turnControl (cc().loopLevelEntry, 64);
    d.turnControl (cc().drumLevelEntry, 33);
    d.turnControl (cc().drumOnEntry, 1);
    EXPECT_TRUE (pumpUntil ([&] { return panel->getLevelKnob().getValue() == 33.0f && panel->getLoopLevelFader().getValue() == 64; }, 3000));
    // A style number beyond the list shows no name (and reads nothing outside it).
    d.turnControl (cc().drumStyleEntry, 120);
    EXPECT_TRUE (pumpUntil ([&] { return panel->getStyleLabel().getText().isEmpty(); }, 3000));
    d.reportLooperState (34);
    EXPECT_TRUE (pumpUntil ([&] { return panel->getLoopMainLabel().getText() == juce::translate ("PLAY"); }, 3000));
    EXPECT_TRUE (panel->getBlinkOn());

    // Tone and tempo notices arrive while a drum block write still waits for its
    // acknowledgement: the notice is applied, not taken for the acknowledgement. The device
    // leaves the write unanswered until the notice has been seen, however long that takes.
    d.setFault (SimRequest::drumWrite, SimFault::silence());
    panel->moveKnob (panel->getTrebleKnob(), 10.0f);
    ASSERT_TRUE (pumpUntil ([&] { return d.requestCount (SimRequest::drumWrite) >= 1; }, 3000));   // the write waits for its answer
    // Changes the device's own block and reports it: bass 90 and tempo 1 * 128 + 72 = 200. Both
    // differ from what the panel shows, so seeing them proves that the notice was applied.
    d.withState ([] (lumen::sim::SimDeviceState& s) { s.drum[3] = 90; s.drum[6] = 1; s.drum[7] = 72; return 0; });
    d.sendDrumState();
    EXPECT_TRUE (pumpUntil ([&] { return panel->getTempoLabel().getText() == "200"; }, 3000)) << d.dumpLog();
    EXPECT_EQ (panel->getBassKnob().getValue(), 90.0f);
    EXPECT_EQ (env.io->getNumPendingMessages(), 1) << "the write still waits for its own acknowledgement";
    d.clearFaults();
    EXPECT_TRUE (pumpUntil ([&] { return env.io->getNumPendingMessages() == 0; }, 5000));

    // Other tips, such as the one for the treble knob, may lie in between, so the list is searched
    // by target, text and placement and not by position.
    bool sawLoopTip = false, sawLevelTip = false;
    for (auto& t : env.tips)
    {
        sawLoopTip = sawLoopTip || (t.target == &panel->getLoopLevelFader() && t.text == "64" && t.placement == 8);
        sawLevelTip = sawLevelTip || (t.target == &panel->getLevelKnob() && t.text == "33" && t.placement == 4);
    }
    EXPECT_TRUE (sawLoopTip);
    EXPECT_TRUE (sawLevelTip);
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::playLit);
}

TEST_P (DrumLoopPanel, BlinkingAndUnlistedStates)
{
    auto panel = open();
    setLoopState (1);
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::recordLit);
    panel->blinkStep();
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::recordDim);
    panel->blinkStep();
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::recordLit);

    // The phase comes from the new state and is not carried over. After the two steps in state 1
    // the next one would be dim, yet state 34 starts with the lit phase.
    setLoopState (34);
    panel->blinkStep();   // starts lit: the first step keeps it lit
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::playLit);
    panel->blinkStep();
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::playDim);

    setLoopState (9);
    panel->blinkStep();
    EXPECT_EQ (panel->shownPictures (panel->getLoopMainButton()).first, Picture::wait);

    // An unknown state locks the drum section but keeps the transport as it was.
    setLoopState (40);
    EXPECT_FALSE (panel->isBlinking());
    EXPECT_EQ (panel->getLoopMainLabel().getText(), juce::translate ("WAIT REC"));
    EXPECT_FALSE (panel->getTapButton().isEnabled());
    EXPECT_TRUE (panel->getDrumOnOffButton().isEnabled());
}

TEST_P (DrumLoopPanel, RendersEveryLooperStateWithItsPictures)
{
    auto panel = open();
    // Which of the fifteen pictures a button area shows: the one whose drawing over the panel
    // body differs least, pixel by pixel, from the area (a disabled button draws at 30 % opacity).
    std::vector<juce::Image> tiles[2];
    // The first index is the enabled flag. Each reference tile is painted on an opaque fill in the
    // body colour, so that transparent parts and the fainter disabled drawing compare like the
    // real screen.
    for (int enabled = 0; enabled < 2; ++enabled)
        for (int p = 0; p < drumloop::pictureCount; ++p)
        {
            juce::Image tile (juce::Image::ARGB, 52, 52, true);
            juce::Graphics g (tile);
            g.fillAll (juce::Colour (0xffebebeb));
            g.setOpacity (enabled ? 1.0f : 0.3f);
            g.drawImage (getPanelServices().getImage (drumloop::pictureName ((Picture) p)), tile.getBounds().toFloat());
            tiles[enabled].push_back (tile);
        }
    // The distance is the sum of the red, green and blue differences over 52 by 52 pixels. The
    // smallest sum wins instead of an exact match, which leaves room for slight differences in
    // scaling. On a tie the lower picture number is kept.
    auto nearest = [&] (const juce::Image& shot, juce::Rectangle<int> area, bool enabled)
    {
        int best = -1;
        double bestDistance = 1e18;
        for (int p = 0; p < drumloop::pictureCount; ++p)
        {
            double d = 0;
            for (int y = 0; y < 52; ++y)
                for (int x = 0; x < 52; ++x)
                {
                    const auto a = shot.getPixelAt (area.getX() + x, area.getY() + y), t = tiles[enabled ? 1 : 0][(size_t) p].getPixelAt (x, y);
                    d += std::abs (a.getRed() - t.getRed()) + std::abs (a.getGreen() - t.getGreen()) + std::abs (a.getBlue() - t.getBlue());
                }
            if (d < bestDistance)
                bestDistance = d, best = p;
        }
        return (Picture) best;
    };
    for (int state : { 0, 1, 2, 3, 9, 18, 34 })
    {
        setLoopState ((uint8_t) state);
        // The look is used without a test because the loop holds listed states only. Adding an
        // unlisted number to the loop would read an empty optional.
        const auto look = drumloop::loopLook (*model.edition, state);
        // Scale 1.0 makes snapshot pixels equal panel coordinates, so the button bounds can serve
        // as areas. The message loop is not run between setting the state and this line, so no
        // blink step can dim a picture first.
        const auto shot = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
        const std::pair<juce::Button*, Picture> buttons[] = {
            { &panel->getLoopMainButton(), look->main.normal }, { &panel->getLoopStopButton(), look->stop.normal },
            { &panel->getLoopClearButton(), look->clear.normal }, { &panel->getLoopUndoButton(), look->undo.normal } };
        for (auto [button, picture] : buttons)
        {
            EXPECT_EQ (nearest (shot, button->getBounds(), button->isEnabled()), picture) << "state " << state << " button at " << button->getX();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Models, DrumLoopPanel, ::testing::ValuesIn (drumModels()), ByModelName());

//==============================================================================
TEST (DrumLoopPanelFactory, EveryModelWhoseToolbarOffersItHasThePanelAndNoOtherModel)
{
    registerDrumLoopPanels();
    // Goes through the whole catalogue and not just the models of the tests above, so a panel
    // registered for a model without the toolbar entry is found as well.
    for (const auto& entry : lumen::catalogue::models())
    {
        auto panel = shell::PanelFactory::createToolbarPanel (shell::ToolbarPanel::drumLoop, entry.deviceId);
        if (! lumen::catalogue::toolbarFactsFor (entry.deviceId)->hasDrumLoopPanel)
        {
            EXPECT_EQ (panel, nullptr) << entry.portText;
            continue;
        }
        // The factory returns a general panel, so the cast checks that it is this panel type. The
        // edition is compared next, as a panel built with another model's edition would open
        // without complaint.
        auto* drum = dynamic_cast<KivDrumLoopPanel*> (panel.get());
        ASSERT_NE (drum, nullptr) << entry.portText;
        EXPECT_EQ (drum->edition.deviceId, entry.deviceId);
    }
    // Handles what the opened and destroyed panels left in the message queue, so that it does not
    // run into a later test.
    EXPECT_TRUE (drainMessageThread());
}
