// What the framing-A editing panels take from each model's own row: the microphone position tips,
// the patch-level block's chooser list, the empty chain place; and the rule that a row names
// every field. Also where the microphone stands before each model's cabinets.

#include "PanelFixture.h"
#include "support/CatalogueModels.h"
#include "app/ShellPanels.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/PanelFamilies.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivWahComponent.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivKnob.h"
#include "widgets/KivSideKnob.h"
#include "widgets/WidgetServices.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace lumen::test;
using lumen::sim::Bytes;

namespace
{
juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }

/** What a model's editing panel shows that a test cannot take from its rows, by model name. */
struct Shown
{
    const char* name;
    const char* micTips[3];         ///< positions 0, 1, 2
    juce::StringArray ModelerConfig::* block10List;
    int wahPedalEntry;              ///< CC-table entry an unbound wah pedal sends on, -1: none
    int routingEntry;               ///< CC-table entry of the send/return routing switch, -1: none
    /** The tip after the user moves a knob, a fader, a side knob: 'n' the translated name and
        value outside English (else by the controller), '#' the same but else the bare number,
        'k' by the controller in every language. */
    const char* changeTips;
};

const Shown shownByModel[] = {
    { "Ostra", { "MIC CENTER", "MIC MIDDLE", "MIC EDGE" }, &ModelerConfig::srNameList, 79, 74, "nn#" },
    { "OstraPlus", { "MIC CENTER", "MIC MIDDLE", "MIC EDGE" }, &ModelerConfig::srNameList, 79, 74, "nn#" },
    { "Cindra", { "MIC EDGE", "MIC MIDDLE", "MIC CENTER" }, &ModelerConfig::volNameList, -1, -1, "kkk" },
    { "BorelPlus", { "MIC EDGE", "MIC MIDDLE", "MIC CENTER" }, &ModelerConfig::volNameList, -1, -1, "nkk" },
    { "Elvar", { "MIC EDGE", "MIC MIDDLE", "MIC CENTER" }, &ModelerConfig::volNameList, -1, -1, "nkk" },
};

struct PanelModel : Shown
{
    const EditingPanelTraits& traits;
    CatalogueModel model;

    std::unique_ptr<lumen::sim::SimulatedDevice> makeDevice() const { return model.makeDevice(); }

    /** The model's editing panel, as the main window makes it. */
    std::unique_ptr<KivEditingPanel> makePanel() const
    {
        registerPanelFamilies();
        return madeAs<KivEditingPanel> (shell::PanelFactory::createEditingPanel (model.deviceId), name, "editing panel");
    }
};

std::ostream& operator<< (std::ostream& os, const PanelModel& m) { return os << m.name; }

/** The framing-A models of the catalogue that `keep` takes, each with what its panel shows; a
    model without its expected values stops the program. */
template <typename Keep>
std::vector<PanelModel> panelModelsWhere (Keep keep)
{
    std::vector<PanelModel> all;
    for (const auto& m : framingACatalogueModelsWhere (keep))
    {
        const auto shown = std::find_if (std::begin (shownByModel), std::end (shownByModel),
                                         [&] (const Shown& s) { return std::strcmp (s.name, m.name) == 0; });
        if (shown == std::end (shownByModel))
            stopForMissingRow (m.name, "expected panel values (shownByModel)");
        all.push_back ({ *shown, requiredRow (panelTraits::forDevice (m.deviceId), m, "editing panel row"), m });
    }
    return all;
}

std::vector<PanelModel> panelModels() { return panelModelsWhere ([] (const CatalogueModel&) { return true; }); }

class ModelRowPanel : public ::testing::TestWithParam<PanelModel>
{
protected:
    void SetUp() override
    {
        // Each test registers them: a test before it may have emptied the factory.
        registerPanelFamilies();
    }

    std::unique_ptr<KivEditingPanel> loadedPanel()
    {
        auto panel = env.loaded (GetParam().makePanel());
        env.magnifier.addAndMakeVisible (panel.get());
        return panel;
    }

    std::unique_ptr<lumen::sim::SimulatedDevice> device { GetParam().makeDevice() };
    PanelEnvironment env { *device, GetParam().traits };
    UserDataFramingA& m = mirrorOf (GetParam().traits);
};
} // namespace

TEST_P (ModelRowPanel, TheMicrophoneTipNamesThePositionInTheModelsOrder)
{
    auto panel = loadedPanel();
    env.setSceneByte (MODULE_IR, 1);   // a cabinet with a microphone
    const int positionByte = 76 + 1;    // CC-table entry 67 addresses scene byte 77 on every model
    for (int position = 0; position < 3; ++position)
    {
        env.setSceneByte (positionByte, (uint8_t) position);
        env.announcePresetLoaded();
        ASSERT_TRUE (panel->micImage->isVisible());
        env.tips.clear();
        panel->updateMicPoint (true);
        ASSERT_EQ (env.tips.size(), 1u) << "position " << position;
        EXPECT_EQ (env.tips[0].text, juce::translate (GetParam().micTips[position])) << "position " << position;

        // Hovering the microphone shows the same tip.
        env.tips.clear();
        panel->mouseMove (Mouse::event (*panel, centreOf (*panel->micImage), centreOf (*panel->micImage)));
        ASSERT_FALSE (env.tips.empty()) << "position " << position;
        EXPECT_EQ (env.tips.back().text, juce::translate (GetParam().micTips[position])) << "hover, position " << position;
    }
}

TEST_P (ModelRowPanel, AControlMovedByTheUserShowsTheModelsTip)
{
    // The amp page: a knob, a fader and a side knob with language keys, and a knob without one.
    const auto amp = ModelerConfig::GetInstancePtr()->ampNameList[5];
    auto element = [] (int type, int x, const char* picture, const char* key, int parameter)
    {
        return R"({ "elementType": )" + juce::String (type) + R"(, "elementX": )" + juce::String (x)
               + R"(, "elementY": 40, "elementWidth": 40, "elementHeight": 100, "elementImage1": ")" + picture
               + R"(", "languageKey": ")" + key + R"(", "parameter1": 0, "parameter2": 100, "parameter3": -1, "midiCC": )"
               + juce::String (parameter) + " }";
    };
    const auto doc = "{ " + juce::JSON::toString (amp) + R"(: { "image": "Test_600x460", "icon": "Test_100x160", "x": 0.5, "y": 0.278, "array": [ )"
                     + element (2, 20, "Test_120x120", "GAIN", 0) + ", " + element (3, 80, "Test_20x20", "LEVEL", 1) + ", "
                     + element (9, 140, "Test_40x400", "TONE", 2) + ", " + element (2, 200, "Test_120x120", "", 3) + " ] } }";
    const auto text = doc.toStdString();
    DisplayDocuments::parseModuleDocument (text.data(), text.size(), env.modules);
    env.setSceneByte (MODULE_AMP, 5);
    auto panel = loadedPanel();
    ASSERT_EQ (panel->ampPage().size(), 4);
    auto* gain = dynamic_cast<KivKnob*> (panel->ampPage()[0]);
    auto* level = dynamic_cast<KivFaderComponent*> (panel->ampPage()[1]);
    auto* tone = dynamic_cast<KivSideKnob*> (panel->ampPage()[2]);
    auto* plain = dynamic_cast<KivKnob*> (panel->ampPage()[3]);
    ASSERT_TRUE (gain != nullptr && level != nullptr && tone != nullptr && plain != nullptr);

    const char* rules = GetParam().changeTips;
    struct Move { juce::Component* control; char rule; int parameter; const char* key; std::function<void()> move; };
    const Move moves[] = {
        { gain, rules[0], 0, "GAIN", [&] { gain->setValue (63.0f, true); } },
        { level, rules[1], 1, "LEVEL", [&] { level->setValue (63.0f, false); panel->kivFaderValueChanged (level); } },
        { tone, rules[2], 2, "TONE", [&] { tone->setMidiValue (63, false); panel->kivSideKnobValueChanged (tone); } },
        { plain, rules[0], 3, "", [&] { plain->setValue (63.0f, true); } },
    };
    for (int language : { 1, 2 })
    {
        env.language = language;
        for (const auto& mv : moves)
        {
            const auto where = "language " + std::to_string (language) + ", " + mv.control->getComponentID().toStdString();
            env.tips.clear();
            mv.move();
            ASSERT_EQ (env.tips.size(), 1u) << where;
            const auto& tip = env.tips[0];
            EXPECT_EQ (tip.target, mv.control) << where;
            const bool named = mv.rule != 'k' && language != 1 && juce::String (mv.key).isNotEmpty();
            if (named)
                EXPECT_EQ (tip.text, juce::translate (mv.key) + ":63") << where;
            else if (mv.rule == '#')
                EXPECT_EQ (tip.text, "63") << where;
            else
                EXPECT_EQ (tip.cc, m.getCurrentPresetMidiCC (MODULE_AMP, mv.parameter)) << where;
        }
    }
}

TEST_P (ModelRowPanel, TheBlockTenChooserListsTheModelsOwnList)
{
    auto panel = loadedPanel();
    const auto& expected = ModelerConfig::GetInstancePtr()->*(GetParam().block10List);
    ASSERT_EQ (expected.size(), 2);
    Mouse::click (*panel, centreOf (*panel->block10Icon), juce::ModifierKeys::rightButtonModifier);
    ASSERT_NE (panel->modelChooser, nullptr);
    auto& chooser = *panel->modelChooser;
    ASSERT_TRUE (chooser.isVisible());
    juce::StringArray shown;
    for (auto* row : chooser.itemLabels)
        if (row->isVisible())
            shown.add (row->getText());
    EXPECT_EQ (shown, expected);
}

TEST_P (ModelRowPanel, TheWahPedalAndTheSendReturnSwitchFollowTheModelsEntries)
{
    auto panel = loadedPanel();
    const int wahEntry = GetParam().wahPedalEntry, routingEntry = GetParam().routingEntry;
    auto controlChangesOn = [] (const std::vector<Bytes>& log, int cc)
    {
        return (int) std::count_if (log.begin(), log.end(), [cc] (const Bytes& b) { return b.size() == 3 && b[0] == 0xB0 && b[1] == cc; });
    };

    // A wah pedal not bound to a block parameter: the Ostra family's pedal controller; on the
    // other models nothing, and above all not entry 79 (Elvar's scene controller, the pedal
    // assignment on Cindra and BorelPlus).
    KivWahComponent wah;
    wah.setMidiValue (64, false);
    panel->kivWahValueChanged (&wah);
    const auto sent = env.received();
    if (wahEntry >= 0)
        EXPECT_NE (std::find (sent.begin(), sent.end(), PanelEnvironment::controlChange (env.cc (wahEntry), 64)), sent.end());
    EXPECT_EQ (controlChangesOn (sent, env.cc (79)), wahEntry == 79 ? 1 : 0);

    if (routingEntry < 0)
        return;   // no send/return page with a routing switch
    Mouse::click (*panel, centreOf (*panel->block10Icon));
    KivSendReturnComponent* sr = nullptr;
    for (auto* c : panel->blockPage())
        if (auto* s = dynamic_cast<KivSendReturnComponent*> (c))
            sr = s;
    ASSERT_NE (sr, nullptr);
    ASSERT_NE (sr->getRoutingSwitch(), nullptr);
    const bool before = sr->getRoutingSwitch()->getToggleState();

    // The device moving the switch's controller moves the switch, both ways.
    for (const bool state : { ! before, before })
    {
        env.device.sendControlChange ((uint8_t) env.cc (routingEntry), state ? 1 : 0);
        EXPECT_TRUE (pumpUntil ([&] { return sr->getRoutingSwitch()->getToggleState() == state; }, 2000)) << state;
    }

    // The page gives the editor its model's entries: a fader and the switch moved in the
    // program go out, through the model's device, on the controllers of the row's send level
    // and routing entries.
    EXPECT_TRUE (env.settleLink());
    env.device.clearLog();
    sr->updateSendValue (30);
    sr->changeCurrentSend();
    sr->getRoutingSwitch()->setToggleState (! before, juce::sendNotificationSync);
    const std::vector<lumen::sim::Bytes> expected { PanelEnvironment::controlChange (env.cc (m.traits.cc.sendLevelEntry), 30),
                                                    PanelEnvironment::controlChange (env.cc (routingEntry), before ? 0 : 1) };
    EXPECT_EQ (env.received(), expected);
}

TEST_P (ModelRowPanel, TheIRNameReadsTheSameOnEveryRefresh)
{
    auto panel = loadedPanel();
    env.setSceneByte (MODULE_IR, (uint8_t) m.traits.customIRCabinetIndex);
    const struct { const char* bytes; juce::String shown; } cases[] = {
        { "Caf\xC3\xA9 IR", juce::String::fromUTF8 ("Caf\xC3\xA9 IR") },      // as the editor writes names
        { "Caf\xE9 IR", juce::String::fromUTF8 ("Caf\xC3\xA9 IR") },           // not UTF-8: one character per byte
    };
    for (const auto& c : cases)
    {
        {
            _IRCrcAndName record;
            record.crc = 1;
            std::memcpy (record.name.data(), c.bytes, std::strlen (c.bytes));
            ASSERT_TRUE (m.setPresetIRRecord (device::currentSlot (m), record));
        }
        env.announcePresetLoaded();
        ASSERT_TRUE (panel->irNameLabel->isVisible());
        EXPECT_EQ (panel->irNameLabel->getText(), c.shown) << "full refresh";
        panel->irNameLabel->setText ({}, juce::dontSendNotification);
        juce::KivMessageManager::postNotification (NOTIFY_IR_NAME_CHANGED, nullptr, 0);
        EXPECT_EQ (panel->irNameLabel->getText(), c.shown) << "IR name notice";
    }
}

INSTANTIATE_TEST_SUITE_P (Models, ModelRowPanel, ::testing::ValuesIn (panelModels()), ByModelName());

// With the program's own documents and pictures, every cabinet that takes a microphone has it in
// front of its middle (at the middle place) and over its front, and the stand stays whole inside
// the panel, whose lower edge is the window's.
TEST (MicrophoneStand, StandsBeforeEveryMikedCabinetInsideThePanel)
{
    for (const auto& model : panelModels())
    {
        auto device = model.makeDevice();
        PanelEnvironment env (*device, model.traits, true);
        ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
        auto panel = env.loaded (model.makePanel());
        env.magnifier.addAndMakeVisible (panel.get());
        const int positionByte = 76 + 1;   // CC-table entry 67
        for (int cabinet = 1; cabinet < mirrorOf (model.traits).traits.micCabinetLimit; ++cabinet)
        {
            const int position = cabinet % 3;   // each place on a third of the cabinets
            env.setSceneByte (MODULE_IR, (uint8_t) cabinet);
            env.setSceneByte (positionByte, (uint8_t) position);
            env.announcePresetLoaded();
            const auto box = panel->cabinetImage->getBounds(), mic = panel->micImage->getBounds();
            const auto where = std::string (model.name) + ", cabinet " + std::to_string (cabinet) + ", position " + std::to_string (position);
            ASSERT_TRUE (panel->cabinetImage->isVisible() && panel->micImage->isVisible()) << where;
            EXPECT_LE (std::abs (mic.getCentreX() - box.getCentreX()), position == 1 ? 1 : box.getWidth() / 4) << where;
            EXPECT_GT (mic.getY(), box.getY()) << where;
            EXPECT_LT (mic.getY(), box.getBottom()) << where;
            EXPECT_TRUE (panel->getLocalBounds().contains (panel->micStage->getBounds())) << where;
        }
    }
}

// A combo amp (no head picture) with the cabinet off: Cindra draws the amp alone where it
// stands; the other models leave the view empty. With a cabinet both draw the cabinet.
TEST (CabinetView, AComboAmpWithTheCabinetOffStandsAloneOnlyWhereTheModelDrawsIt)
{
    for (const auto& model : panelModels())
    {
        auto device = model.makeDevice();
        PanelEnvironment env (*device, model.traits, true);
        ModelerConfig::GetInstancePtr()->setDeviceID (env.traits.deviceId);
        auto panel = env.loaded (model.makePanel());
        env.magnifier.addAndMakeVisible (panel.get());

        // The first amp of the model's list drawn whole.
        int combo = -1;
        const auto& amps = ModelerConfig::GetInstancePtr()->ampNameList;
        for (int a = 1; a < amps.size() && combo < 0; ++a)
            if (auto* r = getPanelServices().getAmpCabinetDisplayConfig (amps[a]))
                if (r->imageHead.isEmpty() && r->image.isNotEmpty())
                    combo = a;
        ASSERT_GT (combo, 0) << model.name;

        for (bool on : { true, false })
        {
            const bool shown = std::string (model.name) == "Cindra";
            env.setSceneByte (MODULE_AMP, (uint8_t) (on ? combo : combo | 0x40));
            env.setSceneByte (MODULE_IR, 0);
            env.announcePresetLoaded();
            const auto where = std::string (model.name) + (on ? ", amp on" : ", amp off");
            EXPECT_EQ (panel->ampImage->isVisible(), shown) << where;
            EXPECT_FALSE (panel->cabinetImage->isVisible()) << where;
            EXPECT_FALSE (panel->cabinetViewOverlay->isVisible()) << where;
            if (shown)
            {
                // Bottom centre at the amp record's point of the panel.
                auto* r = getPanelServices().getAmpCabinetDisplayConfig (amps[combo]);
                const auto box = panel->ampImage->getBounds();
                EXPECT_NEAR (box.getCentreX(), panel->getWidth() * r->x, 1.0) << where;
                EXPECT_NEAR (box.getBottom(), panel->getHeight() * r->y, 1.0) << where;
                EXPECT_GT (box.getWidth(), 0) << where;
            }
        }
        env.setSceneByte (MODULE_IR, 1);
        env.announcePresetLoaded();
        EXPECT_TRUE (panel->cabinetImage->isVisible()) << model.name;
    }
}

TEST (EditingPanelRows, EveryRowNamesEveryFieldAndAMissingOneIsRefused)
{
    for (const auto* row : panelTraits::all())
        EXPECT_TRUE (row->unsetFields().empty()) << row->modelName.get();

    EditingPanelTraits incomplete;
    incomplete.modelName = "Elvar";
    incomplete.deviceId = DEVICE_ID_ELVAR;
    const auto unset = incomplete.unsetFields();
    EXPECT_NE (std::find (unset.begin(), unset.end(), "mic.tipKeys"), unset.end());
    EXPECT_NE (std::find (unset.begin(), unset.end(), "chooser.cabinetAnchorY"), unset.end());
    EXPECT_EQ (std::find (unset.begin(), unset.end(), "modelName"), unset.end());
    try
    {
        EditingPanelTraits::checked (incomplete);
        ADD_FAILURE() << "an incomplete row was taken";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE (std::string (e.what()).find ("Elvar"), std::string::npos) << e.what();
        EXPECT_NE (std::string (e.what()).find ("mic.tipKeys"), std::string::npos) << e.what();
    }
}

//==============================================================================
// The models whose chain order is free and has no wah or volume block: a chain place without a
// block.

namespace
{
class EmptyChainPlace : public ModelRowPanel {};
} // namespace

TEST_P (EmptyChainPlace, ShowsTheAmpPageAloneAndKeepsItsControlsEnabled)
{
    // Ten blocks in positions 0..9; the device names position 10, which holds none.
    const uint8_t order[12] = { 5, 1, 2, 3, 9, 4, 6, 7, 8, 10, 0, 0 };
    for (int k = 0; k < 12; ++k)
        env.setSceneByte (m.traits.scene.chainOrder + k, order[k]);
    env.setSceneByte (MODULE_AMP, 5);
    device::setDeviceStateByte (m, 1, 3);
    auto panel = loadedPanel();
    ASSERT_FALSE (panel->ampPage().isEmpty());

    // Places 10 and 11 hold no block; then place 9 holds the volume block these models lack,
    // a number past the blocks, the cabinet, and nothing.
    for (auto [position, held] : { std::pair<int, int> { 10, 0 }, { 11, 0 }, { 9, 11 }, { 9, 12 }, { 9, 0x7F }, { 9, 9 }, { 9, 0 } })
    {
        env.setSceneByte (m.traits.scene.chainOrder + 9, (uint8_t) (position == 9 ? held : 10));
        device::setDeviceStateByte (m, 1, position);
        env.announcePresetLoaded();
        EXPECT_FALSE (panel->pageShade->isVisible()) << position << " holding " << held;
        EXPECT_FALSE (panel->blockPageImage->isVisible()) << position << " holding " << held;
        EXPECT_TRUE (panel->blockPage().isEmpty()) << position << " holding " << held;
        ASSERT_FALSE (panel->ampPage().isEmpty()) << position << " holding " << held;
        for (auto* c : panel->ampPage())
            EXPECT_TRUE (c->isEnabled()) << position << " holding " << held;
    }
}

INSTANTIATE_TEST_SUITE_P (Models, EmptyChainPlace,
                          ::testing::ValuesIn (panelModelsWhere ([] (const CatalogueModel& m)
                                                                 { return ! m.row->hasWahAndVolume && ! m.row->fixedChainWithPatchLevel; })),
                          ByModelName());
