// Borel's editing panel, its model chooser and its IR popup against the simulated Borel over the
// virtual MIDI service, with the program's own display documents and artwork; and the panel's
// pure rules.

#include "panels/Borel/KivCabinetPopupMenu.h"
#include "panels/editing/ArrangedChain.h"
#include "panels/editing/CabinetView.h"
#include "panels/editing/KivEditingPanelEditions.h"
#include "panels/PanelFamilies.h"
#include "panels/common/PanelServices.h"

#include "app/KivHintPanel.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/TextFit.h"
#include "app/ShellFileChooser.h"
#include "catalogue/ModelerConfig.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "link/ConfigLoader.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "protocol/BusPost.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/UserDataBorel.h"
#include "support/LinkSettle.h"
#include "support/TestSupport.h"
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimulatedDevice.h"
#include "tests/support/PilotLampProbe.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>

using namespace lumen::test;
using namespace editing::arranged;
using Bytes = lumen::sim::Bytes;
using K = lumen::sim::SimRequest;

//==============================================================================
// Pure rules.

TEST (BorelPanelLogic, ArrangementsFollowRoutingAndIconCentres)
{
    struct Case { int mod, dly, current, expected; };
    const Case routing[] = { { 1, 1, 3, 1 }, { 0, 1, 1, 2 }, { 1, 0, 1, 3 }, { 0, 0, 1, 4 }, { 2, 0, 3, 3 }, { 1, 7, 2, 2 } };
    for (auto& c : routing)
        EXPECT_EQ (layoutFromRouting (c.mod, c.dly, c.current), c.expected) << c.mod << "," << c.dly;

    // A centre exactly on the amp's counts as after it.
    EXPECT_EQ (layoutFromCentres (100, 300, 100), 1);
    EXPECT_EQ (layoutFromCentres (99, 300, 100), 2);
    EXPECT_EQ (layoutFromCentres (300, 99, 100), 3);
    EXPECT_EQ (layoutFromCentres (50, 60, 100), 4);

    EXPECT_EQ (chainOrder (3), (std::array<int, 10> { wah, cmp, efx, dly, amp, eq, nr, mod, rvb, patchLevel }));
    EXPECT_EQ (chainOrder (4), (std::array<int, 10> { wah, cmp, efx, mod, dly, amp, eq, nr, rvb, patchLevel }));

    EXPECT_EQ (routingFlags (1), (std::pair { 1, 1 }));
    EXPECT_EQ (routingFlags (2), (std::pair { 0, 1 }));
    EXPECT_EQ (routingFlags (3), (std::pair { 1, 0 }));
    EXPECT_EQ (routingFlags (4), (std::pair { 0, 0 }));
    EXPECT_FALSE (routingFlags (0).has_value());
}

TEST (BorelPanelLogic, ChainRowEndsAtTheRightMarginAlsoWhenTooWide)
{
    const std::array<int, 10> narrow { 49, 42, 42, 126, 42, 42, 96, 42, 54, 64 };
    const auto xs = chainXs (narrow, 734);
    EXPECT_EQ (xs[0], 29);
    EXPECT_EQ (xs[9] + narrow[9], 705);
    const int gap = (705 - 29 - 599) / 9;
    EXPECT_EQ (xs[1], 29 + 49 + gap);

    std::array<int, 10> wide {};
    wide.fill (90);   // 900 pixels in a 676-pixel row: the gap is negative
    const auto ws = chainXs (wide, 734);
    EXPECT_EQ (ws[9] + 90, 705);
    EXPECT_LT (ws[1], ws[0] + 90);
}

TEST (MicrophoneDrag, StepsAreMeasuredFromTheLastStep)
{
    using editing::micDragStep;
    const int step = editing::micStepWidth (734);
    EXPECT_EQ (step, 30);
    struct Case { int position, d, expected; bool restart; };
    const Case cases[] = { { 1, 30, 1, false }, { 1, 31, 2, true }, { 2, 80, 2, false }, { 1, -30, 1, false },
                           { 1, -31, 0, true }, { 0, -200, 0, false } };
    for (auto& c : cases)
    {
        const auto s = micDragStep (c.position, c.d, step);
        EXPECT_EQ (s.position, c.expected) << c.position << " by " << c.d;
        EXPECT_EQ (s.restart, c.restart) << c.position << " by " << c.d;
    }
}

TEST (BorelPanelLogic, ChooserShowsFilledEntriesOnlyAndTheUserCabinetBelowSlot40)
{
    juce::StringArray list;
    for (int k = 0; k <= 100; ++k)
        list.add (k <= 25 || (k >= 60 && k <= 63) ? "M" + juce::String (k) : juce::String());
    const auto shown = chooserEntries (list, false, 0);
    ASSERT_EQ (shown.size(), 30);
    EXPECT_EQ (shown[26], 60);
    EXPECT_EQ (chooserValue (false, shown[26]), 60);

    juce::StringArray cabinets;
    for (int k = 0; k <= 100; ++k)
        cabinets.add (k <= 30 || k == 100 ? "C" + juce::String (k) : juce::String());
    EXPECT_EQ (chooserEntries (cabinets, true, 39).getLast(), 100);
    EXPECT_EQ (chooserEntries (cabinets, true, 40).getLast(), 30);
    EXPECT_EQ (chooserEntries (cabinets, false, 40).getLast(), 100);

    EXPECT_EQ (chooserValue (true, 0), 1);
    EXPECT_EQ (chooserCurrent (true, 3), 2);
    EXPECT_EQ (chooserLeft (934, 984), 859);   // 50 pixels from the edge: 75 further left
    EXPECT_EQ (chooserLeft (100, 984), 100);
}

TEST (BorelPanelLogic, IRNamesAreFilteredAndCut)
{
    struct Case { const char* typed; const char* previous; const char* expected; };
    const Case cases[] = { { "cab one", "OLD", "CAB ONE" }, { "a_b!c-d.e:f", "OLD", "ABC-D.E:F" },
                           { "Twelve Chars", "OLD", "TWELVE CHA" }, { "__!!", "OLD", "OLD" }, { "", "PREV", "PREV" } };
    for (auto& c : cases)
        EXPECT_EQ (filterIRName (c.typed, c.previous, 10), c.expected) << c.typed;

    EXPECT_EQ (importedIRName ("Big Hall Reverb.wav"), "Big Hall Reverb");
    EXPECT_EQ (importedIRName ("room.ir.wav"), "room.ir");
    EXPECT_EQ (importedIRName (".wav"), "");
    EXPECT_EQ (importedIRName ("noextension"), "");
}

//==============================================================================
// Against the simulated Borel.

namespace
{
std::shared_ptr<juce::VirtualMidiPortBackend> backend()
{
    static auto b = [] {
        auto made = std::make_shared<juce::VirtualMidiPortBackend>();
        juce::MidiPortBackend::setDefault (made);
        return made;
    }();
    return b;
}

UserDataBorel& mirror() { return *UserDataBorel::GetInstancePtr(); }

/** The device's number of the patch level block (the panel's block 10). */
constexpr int devicePatchLevel = 20;

/** The chain entry of a block: the wah switch, or the block's icon. */
juce::Component* chainOf (KivEditingPanel& p, int block)
{
    return block == wah ? static_cast<juce::Component*> (p.wahSwitch.get()) : p.iconOfBlock (block);
}

/** Borel's IR popup, the panel's preset-IR sub-panel: null until first opened. */
KivCabinetPopupMenu* cabinetPopup (KivEditingPanel& p) { return dynamic_cast<KivCabinetPopupMenu*> (p.customIRPanel.get()); }
KivMidiTransmissionBorel& proto() { return *KivMidiTransmissionBorel::GetInstancePtr(); }

/** A 48 kHz mono WAV file of a decaying tone, or of silence. */
juce::File writeTone (const juce::File& file, bool silent)
{
    return lumen::test::writeToneWav (file, 4000, silent ? 0.0 : 0.5, 400.0, 0.37);
}

/** The program's side of a connected Borel: real port object, protocol object and mirror
    connected to the simulated device, the catalogue set up for it, the real display documents and
    pictures, recorded tips and hints, and a zoom holder that holds the panel and its popups. */
struct BorelPanelTest : ::testing::Test
{
    BorelPanelTest()
    {
        juce::ConfigLoader::setApplicationDataRoot (appData.dir.getChildFile ("KIV"));
        device.plugInto (backend());
        auto* midi = KivMidi::GetInstancePtr();
        midi->removeAllListeners();
        io = midi->getMidiIO();
        EXPECT_TRUE (io->setMidiInput (device.getPortName(), midi));
        EXPECT_TRUE (io->setMidiOutput (device.getPortName()));
        proto().registerListener();
        ModelerConfig::GetInstancePtr()->initConfig (device.getPortName());

        proto().prepareConnect();
        std::atomic<bool> connected { false }; // set on the MIDI input thread
        proto().queueConnectRequests ([&connected] (int type, void*, unsigned long) { if (type == 2) connected = true; });
        EXPECT_TRUE (pumpUntil ([&] { return connected && io->getNumPendingMessages() == 0; }, 20000)) << device.dumpLog();
        EXPECT_TRUE (lumen::test::settleLink (*io));

        // The panels and the cabinet sub-panels (Borel's IR popup among them), as the program
        // registers them.
        registerPanelFamilies();
        auto& s = getPanelServices();
        s.reset();
        s.showTipText = [this] (juce::Component* c, const juce::String& text, int placement) { tips.push_back ({ c, text, placement, -1 }); };
        // The value bubble shows what the mirror holds for the control change at that moment.
        s.showTipCC = [this] (juce::Component* c, int cc, int placement)
        {
            auto* knob = dynamic_cast<KivKnob*> (c);
            tips.push_back ({ c, {}, placement, cc, mirror().getCurrentPresetMidiCCValue ((uint8_t) cc),
                              knob != nullptr ? (int) knob->getValue() : -1 });
        };
        s.clearTips = [] {};
        s.languageType = [] { return 1; };
        s.magnifier = [this] { return &holder; };
        s.showHint = [this] (int h) { hints.push_back (h); };
        s.showError = [this] (int e) { errors.push_back (e); };
        holder.setSize (980, 768);
    }

    ~BorelPanelTest() override
    {
        panel.reset();
        endDeviceLink (*io, [this] { device.unplug(); });
        getPanelServices().reset();
        juce::ConfigLoader::setApplicationDataRoot ({});
    }

    /** Builds the panel into the holder and shows the current preset, as the first refresh after
        the connection does. */
    KivInstrumentPanelBorel& loaded()
    {
        panel = std::make_unique<KivInstrumentPanelBorel>();
        holder.addAndMakeVisible (panel.get());
        panel->setTopLeftPosition (246, 33);
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        device.clearLog();
        return *panel;
    }

    /** Everything the device received since the last clearLog, after the queue emptied (a
        message the link repeated after its wait counted once). */
    std::vector<Bytes> received()
    {
        EXPECT_TRUE (lumen::test::settleLink (*io, 20000));
        std::vector<Bytes> r;
        for (auto& e : lumen::sim::SimulatedDevice::withoutLinkRepeats (device.getLog()))
            if (! e.fromDevice)
                r.push_back (e.bytes);
        return r;
    }

    static Bytes cc (int number, int value) { return { 0xB0, (uint8_t) number, (uint8_t) value }; }

    /** Edit buffer byte `i` as the device holds it. */
    uint8_t deviceByte (int i) const { return device.getState().editBuffer[(size_t) i]; }

    void click (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, at.toFloat(), mods, 0, 0, 0, 0, 0, &c, &c, juce::Time::getCurrentTime(), at.toFloat(),
                                  juce::Time::getCurrentTime(), 1, false);
        c.mouseDown (e);
        c.mouseUp (e);
    }

    void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to, int steps = 6)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto mods = juce::ModifierKeys::leftButtonModifier;
        auto event = [&] (juce::Point<int> at)
        {
            return juce::MouseEvent (source, at.toFloat(), mods, 0, 0, 0, 0, 0, &c, &c, juce::Time::getCurrentTime(), from.toFloat(),
                                     juce::Time::getCurrentTime(), 1, false);
        };
        c.mouseDown (event (from));
        for (int k = 1; k <= steps; ++k)
            c.mouseDrag (event (from + (to - from) * k / steps));
        c.mouseUp (event (to));
    }

    template <typename T>
    T* control (const juce::OwnedArray<juce::Component>& list, int number)
    {
        for (auto* c : list)
            if (auto* t = dynamic_cast<T*> (c); t != nullptr && t->getComponentID().getIntValue() == number)
                return t;
        return nullptr;
    }

    /** Sets edit buffer bytes in the mirror and on the device, then refreshes the panel. */
    void setPresetBytes (std::initializer_list<std::pair<int, int>> bytes)
    {
        for (auto [i, v] : bytes)
        {
            mirror().setEditBufferByte (i, (uint8_t) v);
            if (i <= 10)
                mirror().setBlockState (i, v == 0 ? 0 : 2);
        }
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        device.clearLog();
    }

    /** A press on `root` at `at`, the drag events towards `to` in `steps`, and no release. */
    void pressAndDrag (juce::Component& root, juce::Point<int> at, juce::Point<int> to, int steps)
    {
        root.mouseDown (sideEvent (root, at));
        for (int k = 1; k <= steps; ++k)
            root.mouseDrag (sideEvent (root, at + (to - at) * k / steps));
    }

    static juce::MouseEvent sideEvent (juce::Component& root, juce::Point<int> at)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, at.toFloat(), juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, &root, &root,
                                 juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
    }

    /** Waits until the running operation (a swap, a save) and what it queued are over. */
    void settleOperation()
    {
        ASSERT_TRUE (pumpUntil ([] { return ! device::operationsFor (DEVICE_ID_BOREL).busy(); }, 30000)) << device.dumpLog();
        ASSERT_TRUE (lumen::test::settleLink (*io, 30000, juce::KIV_MIDI_IO::controlCrossingMs)) << device.dumpLog();
    }

    /** The program stands where the device stands: the same current slot, edit buffer and
        stored presets. */
    void expectProgramWhereTheDeviceIs (const char* when)
    {
        SCOPED_TRACE (when);
        const auto s = device.getState();
        EXPECT_EQ (mirror().getCurrentPresetSlot(), s.currentPreset()) << device.dumpLog (30);
        const auto e = mirror().getEditBuffer();
        EXPECT_EQ (Bytes (e.begin(), e.end()), s.editBuffer);
        std::vector<int> differing;
        for (int slot = 0; slot < traits::borel.totalPresetCount; ++slot)
            if (const auto p = mirror().getStoredPreset (slot); ! p || Bytes (p->begin(), p->end()) != s.presets[(size_t) slot])
                differing.push_back (slot);
        EXPECT_TRUE (differing.empty()) << "stored presets differ in " << differing.size() << " slots, the first " << differing.front();
    }

    /** An edit of the current preset (an amp parameter, control change 23), as a panel's
        control makes it through the device's widget mirror. */
    void editTheCurrentPreset()
    {
        auto& widgets = device::forId (DEVICE_ID_BOREL)->widgetMirror();
        const int value = widgets.getCurrentPresetMidiCCValue (23) == 17 ? 18 : 17;
        widgets.setCurrentPresetMidiCCValue (23, (uint8_t) value);
        widgets.sendControlChange (23, value, 20);
    }

    /** `value`: what the mirror held for the control change when the tip showed; `controlValue`:
        the knob's own value then. */
    struct Tip { juce::Component* target; juce::String text; int placement; int cc; int value = -1; int controlValue = -1; };

    TempFolder appData, files;
    lumen::sim::SimulatedBorel device;
    juce::KIV_MIDI_IO* io = nullptr;
    juce::Component holder;
    std::unique_ptr<KivInstrumentPanelBorel> panel;
    std::vector<Tip> tips;
    std::vector<int> hints, errors;
};
} // namespace

TEST_F (BorelPanelTest, ShowsTheCurrentPresetWithItsChainAndAmpPage)
{
    auto& p = loaded();
    const auto& e = mirror().getEditBuffer();
    auto* c = ModelerConfig::GetInstancePtr();

    EXPECT_EQ ((*p.presetNameLabel).getText(), mirror().getUserPresetIndexName (mirror().getCurrentPresetSlot()) + " " + mirror().getCurrentPresetName());
    EXPECT_EQ (chainOf (p, amp)->getName(), c->ampNameList[e[3]]);
    EXPECT_FALSE (p.ampPage().isEmpty());
    for (auto* control : p.ampPage())
        if (auto* k = dynamic_cast<KivKnob*> (control))
            EXPECT_EQ ((int) k->getValue(), mirror().getCurrentPresetMidiCCValue ((uint8_t) k->getComponentID().getIntValue())) << k->getName();

    // The arrangement follows the routing parameters; the patch level always ends at the margin.
    const int modCC = 40 + (e[46] & 0x0F), dlyCC = 46 + (e[53] & 0x0F);
    EXPECT_EQ (p.arrangement(), layoutFromRouting (mirror().getCurrentPresetMidiCCValue ((uint8_t) modCC),
                                                    mirror().getCurrentPresetMidiCCValue ((uint8_t) dlyCC), 1));
    EXPECT_EQ (chainOf (p, patchLevel)->getRight(), 705);
    const auto order = chainOrder (p.arrangement());
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT (chainOf (p, order[i - 1])->getX(), chainOf (p, order[i])->getX()) << i;

    // A factory preset's name line turns grey.
    mirror().changeCurrentPreset (40);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    EXPECT_EQ ((*p.presetNameLabel).findColour (juce::Label::textColourId), juce::Colour (0xFF9E9E9E));
    EXPECT_TRUE ((*p.presetNameLabel).getText().startsWith (mirror().getUserPresetIndexName (40)));

    // The rendering shows the chain and the stage, not an empty panel.
    const auto image = holder.createComponentSnapshot (holder.getLocalBounds());
    keepSnapshot (image, "borel_panel_loaded.png");
    int coloured = 0;
    for (int x = 246 + 40; x < 246 + 700; x += 7)
        if (image.getPixelAt (x, 33 + 150) != image.getPixelAt (246 + 2, 33 + 200))
            ++coloured;
    EXPECT_GT (coloured, 20);
}

// Before the first preset reaches it (a connection read slowly), the panel shows its chain with
// the placeholder pictures: every entry beside the next one on the chain, above the caption row,
// and no caption read as one phrase with its neighbour.
TEST_F (BorelPanelTest, BeforeTheFirstPresetTheChainStandsApartAboveItsCaptions)
{
    panel = std::make_unique<KivInstrumentPanelBorel>();
    holder.addAndMakeVisible (panel.get());
    auto& p = *panel;
    const auto order = chainOrder (p.arrangement());
    for (size_t i = 0; i < order.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto* entry = chainOf (p, order[i]);
        EXPECT_GT (entry->getWidth(), 0);
        EXPECT_LE (entry->getBottom(), p.labelOfBlock (order[i])->getY() + 4);
        if (i > 0)
            EXPECT_LE (chainOf (p, order[i - 1])->getRight(), entry->getX());
    }
    textfit::takeRecords();
    keepSnapshot (p.createComponentSnapshot (p.getLocalBounds()), "borel_panel_before_first_preset.png");
    for (auto& record : textfit::takeRecords())
        ADD_FAILURE() << record.describe();
}

TEST_F (BorelPanelTest, ControlEditsReachTheDeviceAndUnboundControlsSendNothing)
{
    auto& p = loaded();
    auto* knob = [&]() -> KivKnob* {
        for (auto* c : p.ampPage())
            if (auto* k = dynamic_cast<KivKnob*> (c); k != nullptr && k->getComponentID().getIntValue() >= 23)
                return k;
        return nullptr;
    }();
    ASSERT_NE (knob, nullptr);
    const int number = knob->getComponentID().getIntValue();
    const int value = (int) knob->getValue() == 17 ? 18 : 17;
    knob->setValue ((float) value, true);
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (number, value) }));
    EXPECT_EQ (mirror().getCurrentPresetMidiCCValue ((uint8_t) number), value);
    EXPECT_EQ (deviceByte (number + 3), value);   // CC 23..28 are bytes 26..31
    ASSERT_FALSE (tips.empty());
    EXPECT_EQ (tips.back().cc, number);

    // A control without a number (id "0" or "-1") sends nothing.
    device.clearLog();
    for (const char* id : { "0", "-1" })
    {
        knob->setComponentID (id);
        knob->setValue ((float) (value + 1), true);
    }
    EXPECT_TRUE (received().empty());
}

TEST_F (BorelPanelTest, AKnobsTipShowsTheValueSentWhileDraggedAndWheeled)
{
    auto& p = loaded();
    KivKnob* knob = nullptr;
    for (auto* c : p.ampPage())
        if (auto* k = dynamic_cast<KivKnob*> (c); k != nullptr && k->getComponentID().getIntValue() >= 23 && k->isVisible())
            knob = k;
    ASSERT_NE (knob, nullptr);
    const int number = knob->getComponentID().getIntValue();
    knob->setValue (50.0f, true);

    // Every step's tip shows the value that step stored and queued (the knob's own value then),
    // and the last tip the value the device got last.
    auto check = [&] (const char* how, auto&& move)
    {
        SCOPED_TRACE (how);
        ASSERT_TRUE (lumen::test::settleLink (*io));
        device.clearLog();
        tips.clear();
        move();
        std::vector<int> tipValues;
        for (const auto& t : tips)
            if (t.cc == number)
            {
                tipValues.push_back (t.value);
                EXPECT_EQ (t.value, t.controlValue);
            }
        ASSERT_GE (tipValues.size(), 2u);
        int lastSent = -1;
        for (const auto& m : received())
            if (m.size() == 3 && m[1] == number)
                lastSent = m[2];
        EXPECT_EQ (tipValues.back(), lastSent);
        EXPECT_EQ (tipValues.back(), (int) knob->getValue());
    };

    const auto centre = knob->getLocalBounds().getCentre();
    check ("drag", [&] { drag (*knob, centre, centre + juce::Point<int> (30, -30), 8); });
    check ("wheel", [&]
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, centre.toFloat(), {}, 0, 0, 0, 0, 0, knob, knob, juce::Time::getCurrentTime(),
                                  centre.toFloat(), juce::Time::getCurrentTime(), 0, false);
        juce::MouseWheelDetails down {};
        down.deltaY = -1.0f;
        knob->mouseWheelMove (e, down);
        knob->mouseWheelMove (e, down);
    });
}

TEST_F (BorelPanelTest, AModelChosenForAnEmptyBlockShowsOnceTheDeviceReportsIt)
{
    auto& p = loaded();
    setPresetBytes ({ { cmp, 0 } });
    device.withState ([] (lumen::sim::SimDeviceState& s) { s.editBuffer[cmp] = 0; });
    ASSERT_TRUE (chainOf (p, cmp)->getName().isEmpty() || chainOf (p, cmp)->getName() == "BYPASS");

    click (p, chainOf (p, cmp)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_NE (p.modelChooser.get(), nullptr);
    click (*p.modelChooser.get(), p.modelChooser.get()->itemLabels[1]->getBounds().getCentre());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, cmp), cc (cmp, 1) }));

    // The device answers the choice with the block's bytes; the chain and the page follow.
    const auto name = ModelerConfig::GetInstancePtr()->cmpNameList[1];
    ASSERT_TRUE (pumpUntil ([&] { return chainOf (p, cmp)->getName() == name && (*p.blockPageImage).isVisible(); }, 5000))
        << device.dumpLog (6);
    EXPECT_FALSE (p.blockPage().isEmpty());
    EXPECT_EQ (mirror().getEditBuffer()[cmp], 1);
}

TEST_F (BorelPanelTest, BlockSwitchSendsTheSwitchedBlocksModelNotTheSelectedOnes)
{
    auto& p = loaded();
    auto* sw = control<KivToggle> (p.ampPage(), amp);
    ASSERT_NE (sw, nullptr);
    const int ampModel = mirror().getEditBuffer()[amp];
    ASSERT_NE (ampModel, 0);
    ASSERT_EQ (mirror().getBlockState (amp), 2);
    // Another block is selected, with another model.
    mirror().setGlobalParameter (framingB::global::selectedBlock, rvb);
    mirror().setEditBufferByte (rvb, (uint8_t) (ampModel == 5 ? 6 : 5));
    auto press = [&]
    {
        sw->setToggleState (! sw->getToggleState(), juce::dontSendNotification);
        p.buttonClicked (sw);
    };

    press();
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (amp, 0) }));
    EXPECT_EQ (mirror().getBlockState (amp), 1);
    EXPECT_FLOAT_EQ (p.iconOfBlock (amp)->imageAlpha, 0.3f);

    device.clearLog();
    press();
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (amp, ampModel) }));
    EXPECT_EQ (mirror().getBlockState (amp), 2);
    EXPECT_FLOAT_EQ (p.iconOfBlock (amp)->imageAlpha, 1.0f);
}

TEST_F (BorelPanelTest, ABlockSwitchedOffIsOffAfterSaveAsAndRecall)
{
    auto& p = loaded();
    auto& effects = ModelerConfig::GetInstancePtr()->efxNameList;
    int effect = 1;
    while (effect < effects.size() && getPanelServices().getDisplayConfig (effects[effect]) == nullptr)
        ++effect;
    ASSERT_LT (effect, effects.size());
    setPresetBytes ({ { efx, effect } });
    const int ampModel = mirror().getEditBuffer()[amp];
    ASSERT_NE (ampModel, 0);

    click (p, chainOf (p, efx)->getBounds().getCentre());
    auto* sw = control<KivToggle> (p.blockPage(), efx);
    ASSERT_NE (sw, nullptr);
    sw->setToggleState (false, juce::dontSendNotification);
    p.buttonClicked (sw);
    ASSERT_EQ (mirror().getBlockState (efx), 1);

    // Save As into another slot, go to a third preset and come back.
    const int current = mirror().getCurrentPresetSlot();
    const int target = current == 6 ? 7 : 6, away = current == 2 ? 3 : 2;
    std::optional<bool> saved;
    ASSERT_TRUE (proto().savePreset (mirror().storedFormOfEditBuffer(), target, true, [&] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
    ASSERT_TRUE (pumpUntil ([&] { return saved.has_value(); }, 5000)) << device.dumpLog();
    ASSERT_TRUE (*saved);
    // The device may follow the write with its own selection; let the program follow it first.
    ASSERT_TRUE (lumen::test::settleLink (*io));
    for (int slot : { away, target })
    {
        ASSERT_TRUE (proto().selectPreset (slot));
        received();
    }
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);

    // The device and the program hold the block as empty (off); the other blocks keep their models.
    EXPECT_EQ (device.getState().presets[(size_t) target][efx], 0);
    EXPECT_EQ (device.getState().presets[(size_t) target][amp], ampModel);
    EXPECT_EQ (mirror().getEditBuffer()[efx], 0);
    EXPECT_EQ (mirror().getEditBuffer()[amp], ampModel);
    EXPECT_EQ (mirror().getBlockState (efx), 0);
    // The chain shows the block empty, not its former model switched on.
    EXPECT_NE (chainOf (p, efx)->getName(), effects[effect]);
}

TEST_F (BorelPanelTest, BlockClicksOpenPagesAndTheCoverClosesThem)
{
    auto& p = loaded();
    auto& reverbs = ModelerConfig::GetInstancePtr()->rvbNameList;
    int reverb = 1;
    while (reverb < reverbs.size() && getPanelServices().getDisplayConfig (reverbs[reverb]) == nullptr)
        ++reverb;
    ASSERT_LT (reverb, reverbs.size());
    setPresetBytes ({ { rvb, reverb } });

    click (p, chainOf (p, rvb)->getBounds().getCentre());
    EXPECT_TRUE ((*p.pageShade).isVisible());
    EXPECT_FALSE (p.blockPage().isEmpty());
    for (auto* c : p.ampPage())
        EXPECT_FALSE (c->isEnabled());
    EXPECT_EQ (mirror().getGlobalParameters()[3], rvb);
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, rvb) }));
    device.clearLog();

    click (p, { 20, 700 });
    EXPECT_FALSE ((*p.pageShade).isVisible());
    EXPECT_TRUE (p.blockPage().isEmpty());
    for (auto* c : p.ampPage())
        EXPECT_TRUE (c->isEnabled());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, amp) }));
    EXPECT_EQ (device.getState().systemSettings[3], amp);

    // A block holding "BYPASS" is selected but shows no page; the patch level shows its slider.
    setPresetBytes ({ { cmp, 0 } });
    click (p, chainOf (p, cmp)->getBounds().getCentre());
    EXPECT_FALSE ((*p.pageShade).isVisible());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, cmp) }));
    device.clearLog();
    click (p, chainOf (p, patchLevel)->getBounds().getCentre());
    auto* level = control<KivPatchLevelComponent> (p.blockPage(), 74);
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->getPosition(), juce::Point<int> (130, 295));
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, devicePatchLevel) }));
    EXPECT_EQ (mirror().getGlobalParameters()[3], devicePatchLevel);

    // A refresh finds the patch level selected under the device's number and keeps its page.
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    EXPECT_TRUE ((*p.pageShade).isVisible());
    EXPECT_NE (control<KivPatchLevelComponent> (p.blockPage(), 74), nullptr);
}

TEST_F (BorelPanelTest, DeviceChangesReachThePanel)
{
    auto& p = loaded();
    KivKnob* knob = nullptr;
    for (auto* c : p.ampPage())
        if (auto* k = dynamic_cast<KivKnob*> (c); k != nullptr && k->getComponentID().getIntValue() >= 23)
            knob = k;
    ASSERT_NE (knob, nullptr);
    const int number = knob->getComponentID().getIntValue();
    device.turnKnob ((uint8_t) number, 42);
    ASSERT_TRUE (pumpUntil ([&] { return (int) knob->getValue() == 42; })) << device.dumpLog();

    // The wah switch and a new amp model from the device.
    device.turnKnob (62, 1);
    ASSERT_TRUE (pumpUntil ([&] { return (*p.wahSwitch).getToggleState(); }));
    auto* c = ModelerConfig::GetInstancePtr();
    int other = 1;
    while (other < c->ampNameList.size()
           && (getPanelServices().getDisplayConfig (c->ampNameList[other]) == nullptr || other == mirror().getEditBuffer()[amp]))
        ++other;
    ASSERT_LT (other, c->ampNameList.size());
    device.turnKnob (amp, (uint8_t) other);
    ASSERT_TRUE (pumpUntil ([&] { return chainOf (p, amp)->getName() == c->ampNameList[other]; }));

    // The device routes the delay before the amp: the chain follows.
    const int dlyCC = 46 + (mirror().getEditBuffer()[53] & 0x0F), modCC = 40 + (mirror().getEditBuffer()[46] & 0x0F);
    device.turnKnob ((uint8_t) modCC, 1);
    device.turnKnob ((uint8_t) dlyCC, 0);
    ASSERT_TRUE (pumpUntil ([&] { return p.arrangement() == 3; }));
    EXPECT_LT (chainOf (p, dly)->getX(), chainOf (p, amp)->getX());
}

TEST_F (BorelPanelTest, TheHarmonyKeyFollowsTheDevice)
{
    auto& p = loaded();
    // A modulation page holding the key display on control change 42, as Borel's documents
    // place it.
    ImageDisplayConfig page;
    page.name = "KEY PAGE";
    page.pointType = 1;
    page.x = 0.5f;
    page.y = 0.65f;
    auto e = std::make_unique<ElementDisplayConfig>();
    e->elementType = ELEMENT_TYPE_HARMONY_LED;
    e->elementX = 115;
    e->elementY = 47;
    e->midiCC = 42;
    page.elements.push_back (std::move (e));
    auto& services = getPanelServices();
    const auto documents = services.getDisplayConfig;
    services.getDisplayConfig = [&] (const juce::String& name) { return name == page.name ? &page : documents (name); };
    p.showElement (mod, page.name);
    services.getDisplayConfig = documents;

    KivHarmonyLEDComponent* led = nullptr;
    for (auto* c : p.blockPage())
        if (auto* l = dynamic_cast<KivHarmonyLEDComponent*> (c))
            led = l;
    ASSERT_NE (led, nullptr);
    EXPECT_EQ (led->ccNumber, 42);
    device.turnKnob (42, 5);
    EXPECT_TRUE (pumpUntil ([&] { return led->getCurrentIndex() == 5; })) << device.dumpLog();
}

TEST_F (BorelPanelTest, DraggingModulationBeforeTheAmpWritesBothRoutingFlags)
{
    auto& p = loaded();
    const auto e = mirror().getEditBuffer();
    const int modCC = 40 + (e[46] & 0x0F), dlyCC = 46 + (e[53] & 0x0F);
    device.turnKnob ((uint8_t) modCC, 1);
    device.turnKnob ((uint8_t) dlyCC, 1);
    ASSERT_TRUE (pumpUntil ([&] {
        return mirror().getCurrentPresetMidiCCValue ((uint8_t) modCC) == 1 && mirror().getCurrentPresetMidiCCValue ((uint8_t) dlyCC) == 1;
    }));
    ASSERT_TRUE (lumen::test::settleLink (*io));
    ASSERT_EQ (p.arrangement(), 1);
    device.clearLog();

    const auto from = chainOf (p, mod)->getBounds().getCentre();
    drag (p, from, { chainOf (p, cmp)->getX() + 5, from.y });
    EXPECT_EQ (p.arrangement(), 2);
    EXPECT_TRUE (p.labelOfBlock (mod)->isVisible());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (modCC, 0), cc (dlyCC, 1) }));
    EXPECT_EQ (mirror().getCurrentPresetMidiCCValue ((uint8_t) modCC), 0);
    EXPECT_EQ (deviceByte (modCC + 6), 0);

    // Released where it started: both flags again. A first drag event alone moves nothing.
    device.clearLog();
    const auto at = chainOf (p, mod)->getBounds().getCentre();
    drag (p, at, at, 2);
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (modCC, 0), cc (dlyCC, 1) }));
    device.clearLog();
    const int x = chainOf (p, mod)->getX();
    drag (p, chainOf (p, mod)->getBounds().getCentre(), chainOf (p, mod)->getBounds().getCentre() + juce::Point<int> (200, 0), 1);
    EXPECT_EQ (chainOf (p, mod)->getX(), x);
}

TEST_F (BorelPanelTest, ModelChooserListsTheBlocksModelsAndSendsTheChoice)
{
    auto& p = loaded();
    auto* c = ModelerConfig::GetInstancePtr();
    click (p, chainOf (p, dly)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    ASSERT_NE (p.modelChooser.get(), nullptr);
    auto& chooser = *p.modelChooser.get();
    ASSERT_TRUE (chooser.isVisible());
    const auto entries = chooserEntries (c->dlyNameList, false, 0);
    int visible = 0;
    for (auto* row : chooser.itemLabels)
        visible += row->isVisible() ? 1 : 0;
    EXPECT_EQ (visible, entries.size());
    const int current = mirror().getEditBuffer()[dly];
    for (int s = 0; s < entries.size(); ++s)
        EXPECT_EQ (chooser.itemLabels[s]->getFont().isBold(), entries[s] == current) << s;

    // Row 2 of the delay list: the block is selected, then its model sent; nothing is refreshed.
    const int chosen = entries[2];
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);   // closes it
    click (p, chainOf (p, dly)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    click (chooser, chooser.itemLabels[2]->getBounds().getCentre());
    EXPECT_FALSE (chooser.isVisible());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, dly), cc (dly, chosen) }));
    EXPECT_EQ (mirror().getEditBuffer()[dly], chosen);
    EXPECT_EQ (mirror().getBlockState (dly), 2);

    // "BYPASS" of the amp list takes the cabinet with it; the microphone list counts from 1.
    device.clearLog();
    click (p, chainOf (p, amp)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    click (chooser, chooser.itemLabels[0]->getBounds().getCentre());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (66, amp), cc (amp, 0) }));
    EXPECT_EQ (mirror().getEditBuffer()[9], 0);
    EXPECT_EQ (mirror().getBlockState (amp), 0);
    EXPECT_FALSE ((*p.ampPageImage).isVisible());

    // A right click on the wah pedal only hides the chooser.
    click (p, chainOf (p, rvb)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (chooser.isVisible());
    click (p, (*p.wahSwitch).getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (chooser.isVisible());
}

TEST_F (BorelPanelTest, CabinetAndMicrophoneFollowThePreset)
{
    auto& p = loaded();
    // A speaker cabinet takes the microphone; the user IR cabinet shows the IR's name instead.
    setPresetBytes ({ { amp, 3 }, { 9, 3 }, { 10, 1 }, { 67, 0 } });
    EXPECT_TRUE ((*p.micStage).isVisible());
    EXPECT_TRUE ((*p.micImage).isVisible());
    EXPECT_FALSE ((*p.irNameLabel).isVisible());
    EXPECT_TRUE ((*p.cabinetViewOverlay).isVisible());
    const int edgeX = (*p.micImage).getX();

    // Dragging the microphone: 30 pixels is no step, 31 is one, stored and sent.
    const auto at = (*p.micImage).getBounds().getCentre();
    drag (p, at, at + juce::Point<int> (30, 0), 2);
    EXPECT_TRUE (received().empty());
    drag (p, at, at + juce::Point<int> (31, 0), 2);
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (59, 1) }));
    EXPECT_EQ ((*p.micImage).getX(), edgeX + 29);
    EXPECT_EQ (deviceByte (67), 1);

    proto().setIRName ("ROOM", mirror().getCurrentPresetSlot(), false);
    setPresetBytes ({ { 9, 100 } });
    EXPECT_FALSE ((*p.micStage).isVisible());
    EXPECT_TRUE ((*p.irNameLabel).isVisible());
    EXPECT_EQ ((*p.irNameLabel).getText(), "ROOM");

    // Bypassed amp and cabinet: nothing stands on the stage.
    setPresetBytes ({ { amp, 0 }, { 9, 0 } });
    for (auto* v : { &(*p.ampImage), &(*p.ampHeadImage), &(*p.cabinetImage), &(*p.cabinetHeadImage), &(*p.cabinetViewOverlay) })
        EXPECT_FALSE (v->isVisible());
}

TEST_F (BorelPanelTest, TheMicrophonesCentrePlaceStandsOverEveryCabinetsConeWithItsStandInsideThePanel)
{
    auto& p = loaded();
    for (int cabinet = 1; cabinet < traits::borel.cabinetModelCount; ++cabinet)
        for (int position = 0; position < 3; ++position)
        {
            setPresetBytes ({ { amp, 3 }, { 9, cabinet }, { 10, 1 }, { 67, position } });
            const auto box = (*p.cabinetImage).getBounds(), mic = (*p.micImage).getBounds();
            const auto where = "cabinet " + std::to_string (cabinet) + ", position " + std::to_string (position);
            ASSERT_TRUE ((*p.cabinetImage).isVisible() && (*p.micImage).isVisible()) << where;
            // The centre place over the cone (the cabinet's middle), the middle and edge places
            // towards its rim, all in front of the cabinet.
            EXPECT_LE (std::abs (mic.getCentreX() - box.getCentreX()), position == 2 ? 1 : box.getWidth() / 2) << where;
            EXPECT_EQ (mic.getCentreX() < box.getCentreX() - 1, position < 2) << where;
            EXPECT_GT (mic.getY(), box.getY()) << where;
            EXPECT_LT (mic.getY(), box.getBottom()) << where;
            EXPECT_TRUE (p.getLocalBounds().contains ((*p.micStage).getBounds())) << where;
        }
}

TEST_F (BorelPanelTest, IRNameEditIsFilteredAndSentForTheCurrentSlot)
{
    auto& p = loaded();
    setPresetBytes ({ { 9, 100 } });
    (*p.irNameLabel).setText ("deep_room!12", juce::sendNotificationSync);
    EXPECT_EQ ((*p.irNameLabel).getText(), "DEEPROOM12");
    ASSERT_TRUE (pumpUntil ([&] { return lumen::sim::borel::irName (device.getState().editBuffer) == "DEEPROOM12"; })) << device.dumpLog();
    EXPECT_EQ (mirror().getCurrentPresetIRName(), "DEEPROOM12");
}

TEST_F (BorelPanelTest, CabinetPopupImportsLevelsAndDeletesTheCurrentPresetsIR)
{
    auto& p = loaded();
    const int slot = mirror().getCurrentPresetSlot();
    setPresetBytes ({ { 9, 100 } });
    click (p, (*p.cabinetImage).getBounds().getCentre());
    ASSERT_NE (cabinetPopup (p), nullptr);
    auto& popup = *cabinetPopup (p);
    ASSERT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getParentComponent(), &holder);

    // A silent file is refused: no non-finite sample is uploaded.
    EXPECT_FALSE (popup.importFile (writeTone (files.dir.getChildFile ("Quiet.wav"), true)));
    EXPECT_EQ (errors, (std::vector<int> { LUMENFOLD_IR_SILENT_FILE }));
    EXPECT_TRUE (received().empty());

    ASSERT_TRUE (popup.importFile (writeTone (files.dir.getChildFile ("Big Hall Reverb.wav"), false)));
    EXPECT_EQ (popup.getImportedIRName(), "Big Hall Reverb");
    ASSERT_TRUE (pumpUntil ([&] { return ! hints.empty(); }, 20000)) << device.dumpLog();
    EXPECT_EQ (hints, (std::vector<int> { HINT_IR_UPDATE }));
    EXPECT_EQ (device.requestCountOnce (K::irSamplesWrite), 87);
    received();
    EXPECT_EQ (lumen::sim::borel::irName (device.getState().presets[(size_t) slot]), "BIG HALL R");
    EXPECT_EQ (deviceByte (9), 100);
    EXPECT_EQ (deviceByte (98), 20);
    EXPECT_TRUE (popup.getDeleteButton().isEnabled());
    // The stored copy of the slot is the device's: the cabinet and level went to the current
    // preset only, the name to both.
    const auto storedCopy = [&] (size_t byte) { return (int) mirror().getStoredPreset (slot).value_or (framingB::Preset {})[byte]; };
    const auto deviceStored = [&] (size_t byte) { return (int) device.getState().presets[(size_t) slot][byte]; };
    for (size_t byte : { (size_t) 9, (size_t) 98 })
        EXPECT_EQ (storedCopy (byte), deviceStored (byte)) << "byte " << byte;
    const auto state = device.getState(); // a copy: the loop must not walk a destroyed temporary
    for (float s : state.presetIrs[(size_t) slot].samples)
        ASSERT_TRUE (std::isfinite (s));

    // The level fader: stored, sent, shown.
    device.clearLog();
    popup.getLevelFader().setValue (0);
    popup.irFaderValueChanged (&popup.getLevelFader());
    EXPECT_EQ (popup.getLevelText(), "-20dB");
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (71, 0) }));
    EXPECT_EQ (mirror().getEditBuffer()[98], 0);
    device.turnKnob (71, 30);
    ASSERT_TRUE (pumpUntil ([&] { return popup.getLevelFader().getValue() == 30; }));
    EXPECT_EQ (popup.getLevelText(), "10dB");

    // Delete clears the current preset's IR and hides the name; the stored copy keeps its IR
    // until a save.
    device.clearLog();
    popup.buttonClicked (&popup.getDeleteButton());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (70, 0) }));
    EXPECT_FALSE (popup.getDeleteButton().isEnabled());
    EXPECT_FALSE (popup.getLevelFader().isEnabled());
    EXPECT_EQ (popup.getLevelText(), "0dB");
    EXPECT_FALSE ((*p.irNameLabel).isVisible());
    EXPECT_EQ (mirror().getUserPresetIRName (slot), "BIG HALL R");
    EXPECT_EQ (mirror().getEditBuffer()[87], 20);
    for (size_t byte : { (size_t) 87, (size_t) 98 })
        EXPECT_EQ (storedCopy (byte), deviceStored (byte)) << "byte " << byte;

    // A click on the dark area hides the popup; one on the box does not.
    click (popup, popup.getBoxBounds().getCentre());
    EXPECT_TRUE (popup.isVisible());
    click (popup, { 10, 10 });
    EXPECT_FALSE (popup.isVisible());
}

TEST_F (BorelPanelTest, UploadConfirmedAfterAPresetChangeNamesTheUploadedSlotOnly)
{
    auto& p = loaded();
    const int slot = mirror().getCurrentPresetSlot();
    const int other = slot == 3 ? 4 : 3;
    setPresetBytes ({ { 9, 100 } });
    click (p, (*p.cabinetImage).getBounds().getCentre());
    ASSERT_NE (cabinetPopup (p), nullptr);
    auto& popup = *cabinetPopup (p);

    ASSERT_TRUE (popup.importFile (writeTone (files.dir.getChildFile ("Plate.wav"), false)));
    // Before the device confirms, another preset becomes current.
    const auto otherIRName = mirror().getUserPresetIRName (other);
    mirror().changeCurrentPreset (other);
    ASSERT_TRUE (pumpUntil ([&] { return ! hints.empty(); }, 20000)) << device.dumpLog();
    const auto sent = received();

    EXPECT_EQ (mirror().getUserPresetIRName (slot), "PLATE");
    EXPECT_EQ (mirror().getUserPresetIRName (other), otherIRName);
    EXPECT_EQ (mirror().getCurrentPresetIRName(), otherIRName);
    EXPECT_EQ (lumen::sim::borel::irName (device.getState().presets[(size_t) slot]), "PLATE");
    for (auto& m : sent)
        EXPECT_FALSE (m.size() == 3 && m[0] == 0xB0 && (m[1] == 71 || m[1] == 66 || m[1] == 9)) << (int) m[1];
}

TEST_F (BorelPanelTest, SideListPicksFactoryPresetsAndSwapsUserPresetsOnTheDevicesEcho)
{
    // A device whose current preset moves with the swap: the dragged preset stays current, on
    // the target slot.
    auto behaviour = device.getBehaviour();
    behaviour.onSwapCurrent = lumen::sim::SimSwapCurrent::followsPreset;
    device.setBehaviour (behaviour);
    auto& p = loaded();
    KivSidePanelBorel side;
    auto& root = *side.cellRoot;
    ASSERT_EQ (root.rows.size(), 36);
    ASSERT_NE (side.factoryTab, nullptr);
    mirror().changeCurrentPreset (0);
    device.clearLog();

    // The FACTORY tab lists slots 36..71 beside the same labels; a click on row 4 makes slot 40 current.
    side.buttonClicked (side.factoryTab.get());
    EXPECT_EQ (side.presetType, 2);
    EXPECT_EQ (root.rows[4]->nameLabel.getText(), mirror().getUserPresetName (40));
    EXPECT_EQ (root.rows[4]->nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF9E9E9E));
    click (root, root.rows[4]->getBounds().getCentre());
    EXPECT_EQ (mirror().getCurrentPresetSlot(), 40);
    EXPECT_TRUE (root.rows[4]->selected);
    EXPECT_TRUE (root.dragRow == nullptr || ! root.dragRow->isVisible());
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (60, 40) }));
    juce::KivMessageManager::postNotification (NOTIFY_SIDE_LIST_SCROLL, nullptr, 0);
    EXPECT_EQ (side.viewport.getViewPositionY(), 4 * 28);

    // The same row again sends nothing; a preset list change with a user preset current brings USER back.
    device.clearLog();
    click (root, root.rows[4]->getBounds().getCentre());
    mirror().changeCurrentPreset (2);
    juce::KivMessageManager::postNotification (NOTIFY_PRESET_LIST_CHANGED, nullptr, 0);
    EXPECT_EQ (side.presetType, 1);
    EXPECT_EQ (root.rows[4]->nameLabel.getText(), mirror().getUserPresetName (4));
    EXPECT_TRUE (received().empty());

    // Drag row 3 onto row 7: the pressed row previews slot 7; the device swaps, then the mirror.
    const auto three = *mirror().getStoredPreset (3), seven = *mirror().getStoredPreset (7);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto event = [&] (juce::Point<int> at)
    {
        return juce::MouseEvent (source, at.toFloat(), juce::ModifierKeys::leftButtonModifier, 0, 0, 0, 0, 0, &root, &root,
                                 juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false);
    };
    const auto from = root.rows[3]->getBounds().getCentre(), to = root.rows[7]->getBounds().getCentre();
    root.mouseDown (event (from));
    for (int k = 1; k <= 4; ++k)
        root.mouseDrag (event (from + (to - from) * k / 4));
    EXPECT_EQ (root.rows[3]->nameLabel.getText(), mirror().getUserPresetName (7));
    EXPECT_EQ (root.dragRow->presetIndex, 3);
    root.mouseUp (event (to));
    // The echo names no slot: the program reads both slots back, then where the device stands
    // and what it plays.
    EXPECT_EQ (received(), (std::vector<Bytes> { cc (60, 3), { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, 0x2C, 3, 7, 0xF7 },
                                                 { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, 0x07, 3, 0xF7 },
                                                 { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, 0x07, 7, 0xF7 },
                                                 { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, 0x19, 0x00, 0xF7 },
                                                 { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, 0x13, 0x00, 0xF7 } }));
    ASSERT_TRUE (pumpUntil ([&] { return mirror().getCurrentPresetSlot() == 7; }));
    EXPECT_EQ (*mirror().getStoredPreset (7), three);
    EXPECT_EQ (*mirror().getStoredPreset (3), seven);
    EXPECT_EQ (Bytes (three.begin(), three.end()), device.getState().presets[7]);
    ASSERT_TRUE (drainDeferred());
    EXPECT_EQ (root.rows[7]->nameLabel.getText(), mirror().getUserPresetName (7));
    EXPECT_TRUE (root.rows[7]->selected);
    // The editing panel's header names the slot the next save writes.
    EXPECT_EQ ((*p.presetNameLabel).getText(), mirror().getUserPresetIndexName (7) + " " + mirror().getCurrentPresetName());
}

TEST_F (BorelPanelTest, ASwapOfTheCurrentRowLeavesProgramAndDeviceOnOneSlot)
{
    // Where the device stands after a swap that moves its current preset is its own: the
    // program ends with it on one slot, so that a click or an edit afterwards reaches the preset
    // it shows.
    loaded();
    KivSidePanelBorel side;
    auto& root = *side.cellRoot;
    const auto row = [&root] (int slot) { return root.rows[slot]->getBounds().getCentre(); };
    using lumen::sim::SimSwapCurrent;
    for (auto how : { SimSwapCurrent::keepsSlot, SimSwapCurrent::followsPreset, SimSwapCurrent::reloadsSlot })
    {
        SCOPED_TRACE (lumen::sim::describe (how));
        auto behaviour = device.getBehaviour();
        behaviour.onSwapCurrent = how;
        device.setBehaviour (behaviour);
        click (root, row (3));
        settleOperation();
        ASSERT_EQ (mirror().getCurrentPresetSlot(), 3);

        pressAndDrag (root, row (3), row (7), 4);
        root.mouseUp (sideEvent (root, row (7)));
        settleOperation();
        expectProgramWhereTheDeviceIs ("after the swap");

        editTheCurrentPreset();
        settleOperation();
        expectProgramWhereTheDeviceIs ("after an edit");

        for (int slot : { 3, 7 })
        {
            click (root, row (slot));
            settleOperation();
            expectProgramWhereTheDeviceIs ("after a click");
        }
    }
}

TEST_F (BorelPanelTest, APresetChosenOnTheDeviceAcrossASwapLosesNoPreset)
{
    // Row 3 is current and dragged onto row 7 while the device's user chooses preset 10: during
    // the drag, or once the swap went out and before its echo. The program ends on the device's
    // choice, and a Save then writes the edit into the slot it was made on, so every preset the
    // device held before is still on one of its slots.
    loaded();
    KivSidePanelBorel side;
    auto& root = *side.cellRoot;
    const auto row = [&root] (int slot) { return root.rows[slot]->getBounds().getCentre(); };
    auto& library = *device::PresetLibrary::forDevice (DEVICE_ID_BOREL);
    constexpr int chosen = 10;
    for (bool duringTheDrag : { true, false })
    {
        SCOPED_TRACE (duringTheDrag ? "chosen during the drag" : "chosen before the swap's echo");
        click (root, row (3));
        settleOperation();
        ASSERT_EQ (mirror().getCurrentPresetSlot(), 3);
        const auto before = device.getState().presets;
        const auto choose = [this]
        {
            device.choosePresetByControl (chosen);
            ASSERT_TRUE (pumpUntil ([] { return mirror().getCurrentPresetSlot() == chosen; }, 5000)) << device.dumpLog();
        };

        pressAndDrag (root, row (3), row (5), 2);
        if (duringTheDrag)
            choose();
        for (int k = 1; k <= 2; ++k)
            root.mouseDrag (sideEvent (root, row (5) + (row (7) - row (5)) * k / 2));
        if (duringTheDrag)
            root.mouseUp (sideEvent (root, row (7)));
        else
        {
            // The device makes the swap and keeps its echo until its user has chosen.
            const ScopedFullDeviceTime fullWait;
            device.setFault (K::swap, lumen::sim::SimFault::held());
            root.mouseUp (sideEvent (root, row (7)));
            ASSERT_TRUE (pumpUntil ([this] { return device.heldAnswerCount() > 0; }, 5000)) << device.dumpLog();
            choose();
            device.clearFaults();
            device.releaseHeldAnswers();
            settleOperation();
        }
        settleOperation();
        expectProgramWhereTheDeviceIs ("after the release");
        // The release exchanged the pressed row's preset with the one it was let go on, or
        // nothing: no other slot.
        auto exchanged = before;
        std::swap (exchanged[3], exchanged[7]);
        EXPECT_TRUE (device.getState().presets == before || device.getState().presets == exchanged) << device.dumpLog (30);
        EXPECT_EQ (device.getState().currentPreset(), chosen);

        editTheCurrentPreset();
        settleOperation();
        std::optional<bool> saved;
        ASSERT_TRUE (library.save (library.currentSlot(), false, {}, [&saved] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
        ASSERT_TRUE (pumpUntil ([&saved] { return saved.has_value(); }, 20000)) << device.dumpLog();
        EXPECT_TRUE (*saved);
        settleOperation();
        expectProgramWhereTheDeviceIs ("after the save");

        // The save wrote the edited preset 10 over its own slot; every other preset is still held.
        const auto after = device.getState().presets;
        for (int slot = 0; slot < traits::borel.userPresetCount; ++slot)
            if (slot != chosen)
                EXPECT_NE (std::find (after.begin(), after.end(), before[(size_t) slot]), after.end()) << "the preset of slot " << slot << " is lost";
        EXPECT_EQ (after[(size_t) chosen], device.getState().editBuffer);
    }
}

TEST_F (BorelPanelTest, NotificationsFollowTheNameTheWahAndTheConnection)
{
    auto& p = loaded();
    auto post = [] (int id, uint8_t* data = nullptr, int size = 0) { juce::KivMessageManager::postNotification (id, data, size); };

    // The name line follows an edited name of a user preset only.
    const auto before = (*p.presetNameLabel).getText();
    mirror().setCurrentPresetSlot (traits::borel.userPresetCount);   // a factory slot: bank flag 2
    mirror().setEditBufferByte (framingB::preset::nameLength, 0);
    post (NOTIFY_PRESET_NAME_EDITED);
    EXPECT_EQ ((*p.presetNameLabel).getText(), before);
    mirror().setCurrentPresetSlot (0);
    ASSERT_EQ (mirror().getBankFlag(), 1);
    post (NOTIFY_PRESET_NAME_EDITED);
    EXPECT_EQ ((*p.presetNameLabel).getText(), mirror().getUserPresetIndexName (mirror().getCurrentPresetSlot()) + " ");

    mirror().setGlobalParameter (framingB::global::wahSwitch, 1);
    post (NOTIFY_TEMPO_VOLUME_CHANGED);
    EXPECT_TRUE ((*p.wahSwitch).getToggleState());

    // An IR name length above 10 hides the name.
    setPresetBytes ({ { 9, 100 }, { 87, 11 } });
    post (NOTIFY_IR_NAME_CHANGED);
    EXPECT_FALSE ((*p.irNameLabel).isVisible());

    // Payload 1 leaves the chooser and the popup open; 0 (the device went away) hides both.
    setPresetBytes ({ { 87, 4 } });
    click (p, chainOf (p, dly)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    p.showCabinetSubPanel();
    ASSERT_TRUE (p.modelChooser.get()->isVisible() && cabinetPopup (p)->isVisible());
    uint8_t state[1] = { 1 };
    post (NOTIFY_CONNECTION_STATE, state, 1);
    EXPECT_TRUE (p.modelChooser.get()->isVisible() && cabinetPopup (p)->isVisible());
    state[0] = 0;
    post (NOTIFY_CONNECTION_STATE, state, 1);
    EXPECT_FALSE (p.modelChooser.get()->isVisible());
    EXPECT_FALSE (cabinetPopup (p)->isVisible());
}

// The stage with records of its own: the cabinet of the amp's index stands in for a bypassed
// cabinet, a head amp stands behind a cabinet that carries no head or on one that does, and the
// pictures are placed bottom-centre at their record's point.
TEST_F (BorelPanelTest, StagePlacesAmpCabinetAndHeadFromTheirRecords)
{
    auto* c = ModelerConfig::GetInstancePtr();
    std::map<juce::String, AmpCabinetDisplayConfig> records;
    auto record = [&] (const juce::String& name, const char* image, float scale, float x, float y, const char* head, float yHead)
    {
        auto& r = records[name];
        r.image = image;
        r.scale = scale;
        r.x = x;
        r.y = y;
        r.imageHead = head;
        r.yHead = yHead;
        r.xHeadBack = 0.5f;
        r.yHeadBack = 0.855f;
    };
    record (c->cabinetNameList[5], "Test_560x510", 1.0f, 0.72f, 0.93f, "", 0.0f);
    record (c->cabinetNameList[7], "Test_560x510", 1.0f, 0.72f, 0.93f, "", 0.0f);
    record (c->cabinetNameList[8], "Test_560x510", 1.0f, 0.72f, 0.93f, "Test_100x40", -70.0f);
    record (c->ampNameList[5], "Test_560x510", 0.8f, 0.5f, 0.855f, "Test_200x100", 0.0f);
    record (c->ampNameList[9], "Test_560x510", 0.8f, 0.5f, 0.855f, "", 0.0f);
    auto& s = getPanelServices();
    s.getAmpCabinetDisplayConfig = [&records] (const juce::String& n) -> AmpCabinetDisplayConfig*
    {
        auto found = records.find (n);
        return found != records.end() ? &found->second : nullptr;
    };
    const auto realImage = s.getImage;
    s.getImage = [realImage] (const juce::String& n)
    {
        if (! n.startsWith ("Test_"))
            return realImage (n);
        const auto size = juce::StringArray::fromTokens (n.fromFirstOccurrenceOf ("_", false, false), "x", {});
        return juce::Image (juce::Image::ARGB, size[0].getIntValue(), size[1].getIntValue(), true);
    };

    auto& p = loaded();
    using R = juce::Rectangle<int>;
    struct Case { int ampIndex, cabinetIndex; bool amp, head, headOn, shading; };
    const Case cases[] = {
        { 5, 5, false, false, false, true },    // the pair belongs together: the cabinet only
        { 5, 0, false, false, false, false },   // bypassed cabinet: the amp's own cabinet, no shading
        { 5, 7, false, true, false, true },     // head amp behind a cabinet without a head
        { 5, 8, false, false, true, true },     // head amp on a cabinet that carries one
        { 9, 7, true, false, false, true },     // combo amp beside the cabinet
        { 0, 0, false, false, false, false },
    };
    for (auto& k : cases)
    {
        setPresetBytes ({ { amp, k.ampIndex }, { 9, k.cabinetIndex } });
        const auto where = juce::String (k.ampIndex) + "/" + juce::String (k.cabinetIndex);
        EXPECT_EQ ((*p.cabinetImage).isVisible(), k.ampIndex != 0) << where;
        if (k.ampIndex != 0)
            EXPECT_EQ ((*p.cabinetImage).getBounds(), R (388, 429, 280, 255)) << where;
        EXPECT_EQ ((*p.ampImage).isVisible(), k.amp) << where;
        if (k.amp)
            EXPECT_EQ ((*p.ampImage).getBounds(), R (255, 424, 224, 204)) << where;
        EXPECT_EQ ((*p.ampHeadImage).isVisible(), k.head) << where;
        if (k.head)
            EXPECT_EQ ((*p.ampHeadImage).getBounds(), R (317, 578, 100, 50)) << where;
        EXPECT_EQ ((*p.cabinetHeadImage).isVisible(), k.headOn) << where;
        if (k.headOn)
            EXPECT_EQ ((*p.cabinetHeadImage).getPosition(), juce::Point<int> (388, 429 - 70)) << where;
        EXPECT_EQ ((*p.cabinetViewOverlay).isVisible(), k.shading) << where;
    }
}

TEST_F (BorelPanelTest, ImportButtonUploadsTheChosenFileAndACancelChangesNothing)
{
    struct Chooser final : ShellFileChooser
    {
        juce::File answer;
        juce::String title;
        void chooseFileToOpen (const juce::String& t, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
        {
            title = t;
            done (answer);
        }
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
        {
            done ({});
        }
    };
    auto chooser = std::make_shared<Chooser>();
    ShellFileChooser::set (chooser);
    juce::String folder = "unchanged";
    getPanelServices().lastChooserFolder = [&folder] { return folder; };
    getPanelServices().setLastChooserFolder = [&folder] (juce::String f) { folder = f; };

    auto& p = loaded();
    setPresetBytes ({ { 9, 100 } });
    p.showCabinetSubPanel();
    ASSERT_NE (cabinetPopup (p), nullptr);
    auto& popup = *cabinetPopup (p);

    popup.buttonClicked (&popup.getImportButton());   // cancelled
    EXPECT_EQ (chooser->title, "Choose a wav file to load.");
    EXPECT_EQ (folder, "unchanged");
    EXPECT_TRUE (received().empty());

    chooser->answer = writeTone (files.dir.getChildFile ("room.ir.wav"), false);
    popup.buttonClicked (&popup.getImportButton());
    EXPECT_EQ (folder, files.dir.getFullPathName());
    EXPECT_EQ (popup.getImportedIRName(), "room.ir");
    ASSERT_TRUE (pumpUntil ([&] { return ! hints.empty(); }, 20000)) << device.dumpLog();
    received();
    EXPECT_EQ (device.requestCountOnce (K::irSamplesWrite), 87);
    EXPECT_EQ (lumen::sim::borel::irName (device.getState().editBuffer), "ROOM.IR");
    ShellFileChooser::set (nullptr);
}

// The pilot lamp of every pedal page of Borel, from the program's own documents and artwork: lit
// while the block is on, dark while it is off, following the device and the footswitch.
TEST_F (BorelPanelTest, EveryPedalPagesLampShowsItsBlocksStateAndFollowsTheDeviceAndTheFootswitch)
{
    auto& p = loaded();
    int pagesSeen = 0;
    for (int block : { cmp, efx, eq, nr, mod, dly, rvb })
    {
        std::vector<std::pair<int, juce::String>> pages;
        for (int v = 1; v < 64; ++v)
        {
            mirror().setEditBufferByte (block, (uint8_t) v);
            const auto name = p.modelNameOfBlock (block);
            if (getPanelServices().getDisplayConfig (name) == nullptr)
                continue;
            if (std::none_of (pages.begin(), pages.end(), [&] (auto& page) { return page.second == name; }))
                pages.push_back ({ v, name });
        }
        ASSERT_FALSE (pages.empty()) << "block " << block;

        for (size_t i = 0; i < pages.size(); ++i)
        {
            const auto [model, name] = pages[i];
            SCOPED_TRACE (name.toStdString());
            auto show = [&, model = model] (bool on)
            {
                mirror().setEditBufferByte (block, (uint8_t) model);
                mirror().setBlockState (block, on ? 2 : 1);
                juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
                click (p, chainOf (p, block)->getBounds().getCentre());   // selects the block
            };
            auto becomes = [&] (Lamp expected)
            {
                pumpUntil ([&] { return lampShown (p) == expected; }, 2000);
                return lampText (lampShown (p));
            };
            show (true);
            ASSERT_NE (pageFootswitch (p), nullptr);
            EXPECT_EQ (becomes (Lamp::lit), lampText (Lamp::lit));
            ++pagesSeen;

            if (i != 0 && i + 1 != pages.size())
            {
                show (false);
                EXPECT_EQ (becomes (Lamp::dark), lampText (Lamp::dark));
                continue;
            }
            // The first and the last page of the block are switched from the footswitch and
            // from the device. The device's block byte holds a model or 0, which empties the
            // block and closes its page: the device turns a block switched off here on again.
            auto clickFootswitch = [&] (bool on)
            {
                auto* footswitch = pageFootswitch (p);
                ASSERT_NE (footswitch, nullptr);
                footswitch->triggerClick();
                ASSERT_TRUE (pumpUntil ([&] { return mirror().getBlockState (block) == (on ? 2 : 1); }, 2000));
                EXPECT_EQ (becomes (on ? Lamp::lit : Lamp::dark), lampText (on ? Lamp::lit : Lamp::dark))
                    << "footswitch clicked " << (on ? "on" : "off");
            };
            clickFootswitch (false);
            device.turnKnob ((uint8_t) block, (uint8_t) model);
            EXPECT_EQ (becomes (Lamp::lit), lampText (Lamp::lit)) << "device switched the block on";
            // The program sends the device's model back behind its own switch-off, which may have
            // crossed it; the device's answer to it refreshes the page.
            ASSERT_TRUE (lumen::test::settleLink (*io, 20000));
            clickFootswitch (false);
            clickFootswitch (true);
            ASSERT_TRUE (lumen::test::settleLink (*io, 20000));
        }
    }
    EXPECT_GT (pagesSeen, 20);
}
