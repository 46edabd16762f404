// A preset chosen on the device crosses what the program sends: a knob turned in the program, or
// a preset chosen in the program, reaches the device right after its own user chose another
// preset. Whether the device then acts on the preset it just chose or drops the change while it
// loads that preset, the program ends on the device's preset with the device's values; and a
// knob turned while the program reads the device back is kept on both.

#include "BorelConnection.h"
#include "Protocol2Support.h"
#include "SimConnection.h"
#include "support/LinkSettle.h"
#include "tests/sim/FramingBResponder.h"

using namespace lumen::test;
namespace sim = lumen::sim;

namespace
{
/** What the program sends across the device's choice. */
enum class Crossing
{
    knob,               ///< a parameter edit of the current preset
    programsChoice,     ///< a preset chosen in the program
    knobDuringReadBack, ///< a knob edit, then another one while the program reads the device back
    knobRightAfter      ///< no crossing: a knob edit right after the program followed the choice
};

const char* nameOf (Crossing c)
{
    switch (c)
    {
        case Crossing::knob:               return "knob";
        case Crossing::programsChoice:     return "programsChoice";
        case Crossing::knobDuringReadBack: return "knobDuringReadBack";
        case Crossing::knobRightAfter:     return "knobRightAfter";
    }
    return "?";
}

/** A group as the device takes values: a byte with a flag nibble (bit 7 set) counts by its low
    four bits, as a control change sets them. */
std::vector<uint8_t> asValues (std::vector<uint8_t> group)
{
    for (auto& b : group)
        if (b & 0x80)
            b &= 0x0F;
    return group;
}

/** Slots for the test: the device's current one, the one its user chooses, and another. */
struct Slots
{
    int current, devicesChoice, programsChoice;
    explicit Slots (int now) : current (now), devicesChoice (now == 3 ? 4 : 3), programsChoice (now == 5 ? 6 : 5) {}
};

const auto models = framingAModels();

const sim::SimLateControl lateControls[] = { sim::SimLateControl::applied, sim::SimLateControl::dropped };
const Crossing crossings[] = { Crossing::knob, Crossing::programsChoice, Crossing::knobDuringReadBack, Crossing::knobRightAfter };

/** A value for `cc` that changes the edit buffer of `slot` once the device selected it. */
template <typename Select, typename Apply>
uint8_t valueThatChanges (sim::SimDeviceState s, int slot, Select select, Apply apply)
{
    select (s, slot);
    const auto before = s.editBuffer;
    for (uint8_t v = 1; v < 8; ++v)
    {
        auto changed = s;
        apply (changed, v);
        if (changed.editBuffer != before)
            return v;
    }
    return 0;
}

using Case = std::tuple<FramingAModel, sim::SimLateControl, Crossing>;

struct DeviceChoiceCrossing : ::testing::TestWithParam<Case>
{
    const FramingAModel& model = std::get<0> (GetParam());
    const sim::SimLateControl late = std::get<1> (GetParam());
    const Crossing crossing = std::get<2> (GetParam());
    sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
};
} // namespace

TEST_P (DeviceChoiceCrossing, TheProgramEndsOnTheDevicesPresetWithTheDevicesValues)
{
    auto behaviour = device.getBehaviour();
    behaviour.whileLoading = late;
    device.setBehaviour (behaviour);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 10000));

    const Slots slots (c.mirror.getCurrentPresetSlot());
    const auto cc = (uint8_t) c.mirror.getCCOfEntry (model.traits.cc.areas[0].firstEntry);
    const auto& simTraits = model.sim();
    auto select = [&] (sim::SimDeviceState& s, int slot) { sim::selectPreset (s, simTraits, slot); };
    auto valueFor = [&] (int slot, int offset) {
        return (uint8_t) (valueThatChanges (device.getState(), slot, select, [&] (sim::SimDeviceState& s, uint8_t v) {
                              sim::applyControlChange (s, simTraits, cc, v);
                          }) + offset);
    };
    // A knob turned in the program, as a panel turns it.
    auto turn = [&] (uint8_t value) {
        c.mirror.setCurrentPresetMidiCCValue (cc, value);
        c.io->addControllerEvent (cc, value, 5);
    };
    const uint8_t first = valueFor (slots.devicesChoice, 0);
    ASSERT_NE (first, 0) << "no value of the edited control changes the chosen preset";

    if (crossing == Crossing::knobDuringReadBack)
        // The device keeps its state answer until the program's next message, the second knob
        // turn below, sent while the program's read-back is still under way, after the device
        // finished loading.
        device.setFault (sim::SimRequest::deviceStateRead, sim::SimFault::afterNext());

    // The device's user chooses a preset; before the program has applied that choice, the
    // program sends its own change, which reaches the device after the choice.
    device.choosePreset (slots.devicesChoice);
    if (crossing == Crossing::programsChoice)
    {
        ASSERT_TRUE (c.mirror.changeCurrentPreset (slots.programsChoice));
        c.io->addProgramChange (slots.programsChoice);
    }
    else if (crossing != Crossing::knobRightAfter)
        turn (first);

    if (crossing == Crossing::knobDuringReadBack || crossing == Crossing::knobRightAfter)
    {
        ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentPresetSlot() == slots.devicesChoice; }, 5000)) << device.dumpLog();
        if (crossing == Crossing::knobDuringReadBack)
            pumpFor (deviceMs (sim::SimBehaviour::loadingMs + juce::KIV_MIDI_IO::controlCrossingMs) + 10);
        turn ((uint8_t) (first + 1));
    }

    // The program's look at what it sent while the device may still be loading its choice
    // comes that long after the choice (on a timer of its own: wait for the agreement, then for
    // the link to be quiet).
    ASSERT_TRUE (settleLink (*c.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs));
    pumpUntil ([&] {
        const auto d = device.getState();
        return c.mirror.getCurrentPresetSlot() == d.currentPreset() && asValues (c.mirror.getEditBuffer()) == asValues (d.editBuffer);
    }, 5000);
    ASSERT_TRUE (settleLink (*c.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs));
    ASSERT_TRUE (drainMessageThread());

    const auto s = device.getState();
    if (late == sim::SimLateControl::applied && crossing == Crossing::programsChoice)
        ASSERT_EQ (s.currentPreset(), slots.programsChoice) << "the program's choice went over the device's" << device.dumpLog();
    if (late == sim::SimLateControl::applied && crossing == Crossing::knob)
        ASSERT_NE (s.editBuffer, s.presets[(size_t) slots.devicesChoice]) << "the edit landed on the chosen preset" << device.dumpLog();
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), s.currentPreset()) << device.dumpLog();
    if (model.traits.sceneStateByte >= 0)
        EXPECT_EQ (c.mirror.getCurrentSceneIndex(), s.currentSceneIndex());
    EXPECT_EQ (asValues (c.mirror.getEditBuffer()), asValues (s.editBuffer)) << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Options, DeviceChoiceCrossing,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (lateControls),
                                              ::testing::ValuesIn (crossings)),
                          [] (const ::testing::TestParamInfo<Case>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + sim::describe (std::get<1> (info.param))
                                     + "_" + nameOf (std::get<2> (info.param));
                          });

//==============================================================================
// Borel: its user chooses a preset with the preset control (60), which the program also sends
// to choose one.
struct BorelChoiceCrossing : ::testing::TestWithParam<std::tuple<sim::SimLateControl, Crossing>>
{
    const sim::SimLateControl late = std::get<0> (GetParam());
    const Crossing crossing = std::get<1> (GetParam());
    sim::SimulatedBorel device;
    BorelLink link { device };
};

TEST_P (BorelChoiceCrossing, TheProgramEndsOnTheDevicesPresetWithTheDevicesValues)
{
    auto behaviour = device.getBehaviour();
    behaviour.whileLoading = late;
    device.setBehaviour (behaviour);
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    ASSERT_TRUE (settleLink (*link.io, 10000));
    auto& mirror = link.proto.mirror;

    const Slots slots (mirror.getCurrentPresetSlot());
    // Block 1's first parameter (control change 11).
    constexpr uint8_t cc = 11;
    auto select = [] (sim::SimDeviceState& s, int slot) { sim::borel::selectPreset (s, slot); };
    const uint8_t first = valueThatChanges (device.getState(), slots.devicesChoice, select,
                                            [] (sim::SimDeviceState& s, uint8_t v) { sim::borel::applyControlChange (s, cc, v); });
    ASSERT_NE (first, 0);
    auto turn = [&] (uint8_t value) {
        mirror.setCurrentPresetMidiCCValue (cc, value);
        link.io->addControllerEvent (cc, value, 5);
    };

    if (crossing == Crossing::knobDuringReadBack)
        device.setFault (sim::SimRequest::currentPresetRead, sim::SimFault::afterNext());

    device.choosePresetByControl (slots.devicesChoice);
    if (crossing == Crossing::programsChoice)
    {
        ASSERT_TRUE (mirror.changeCurrentPreset (slots.programsChoice));
        link.io->addControllerEvent (60, slots.programsChoice, 20);
    }
    else if (crossing != Crossing::knobRightAfter)
        turn (first);

    if (crossing == Crossing::knobDuringReadBack || crossing == Crossing::knobRightAfter)
    {
        ASSERT_TRUE (pumpUntil ([&] { return mirror.getCurrentPresetSlot() == slots.devicesChoice; }, 5000)) << device.dumpLog();
        if (crossing == Crossing::knobDuringReadBack)
            pumpFor (deviceMs (sim::SimBehaviour::loadingMs + juce::KIV_MIDI_IO::controlCrossingMs) + 10);
        turn ((uint8_t) (first + 1));
    }

    ASSERT_TRUE (link.drained());
    ASSERT_TRUE (settleLink (*link.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs));
    pumpUntil ([&] {
        const auto d = device.getState();
        const auto e = mirror.getEditBuffer();
        return mirror.getCurrentPresetSlot() == d.currentPreset() && sim::Bytes (e.begin(), e.end()) == d.editBuffer;
    }, 5000);
    ASSERT_TRUE (settleLink (*link.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs));
    ASSERT_TRUE (drainMessageThread());

    const auto s = device.getState();
    if (late == sim::SimLateControl::applied && crossing == Crossing::programsChoice)
        ASSERT_EQ (s.currentPreset(), slots.programsChoice) << device.dumpLog();
    if (late == sim::SimLateControl::applied && crossing == Crossing::knob)
        ASSERT_NE (s.editBuffer, s.presets[(size_t) slots.devicesChoice]) << device.dumpLog();
    EXPECT_EQ (mirror.getCurrentPresetSlot(), s.currentPreset()) << device.dumpLog();
    const auto edit = mirror.getEditBuffer();
    EXPECT_EQ (sim::Bytes (edit.begin(), edit.end()), s.editBuffer) << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Options, BorelChoiceCrossing,
                          ::testing::Combine (::testing::ValuesIn (lateControls), ::testing::ValuesIn (crossings)),
                          [] (const ::testing::TestParamInfo<std::tuple<sim::SimLateControl, Crossing>>& info) {
                              return sim::describe (std::get<0> (info.param)) + "_" + nameOf (std::get<1> (info.param));
                          });
