// The reads of a framing-A mirror (settings, MIDI map, drum, looper, the current preset, the
// device state) cross what happens while they are out: a value the user changes in the program
// (set in the mirror, then written or sent behind the read, as the panels do), a value the
// device's user turns on the device, and a preset the device's user chooses. Each cell forces its
// crossing order with the simulated device (the read's answer held while the change or the
// choice goes) and ends, once the link is quiet, with every byte of the program's mirror equal to
// the device's own state, the program on the preset the device plays, and no message sent to the
// device that the change did not call for.

#include "Protocol2Support.h"
#include "SimConnection.h"
#include "support/LinkSettle.h"

#include "protocol/codec/FramingARequests.h"

#include <map>

using namespace lumen::test;
namespace sim = lumen::sim;

// Named apart: the test program compiles its files together.
namespace blockreads
{
namespace
{
/** A block's read and one live change of a value its answer carries. */
enum class Row
{
    settingsByUser,   ///< a settings byte edited, then the block written
    midiMapByUser,    ///< an entry of the MIDI map set, then the table written
    drumByUser,       ///< the drum style set in the panel, then the drum block written
    drumOnDevice,     ///< the device's user turns the drum style
    looperByUser,     ///< the looper level set in the panel, then the looper block written
    looperOnDevice,   ///< the device's user turns the looper level
    presetByUser,     ///< a parameter of the current preset turned in the program (stored, then sent)
    presetOnDevice,   ///< the device's user turns a parameter of the current preset
    deviceState       ///< the device-state read; the value it carries moves by the device's choice
};

/** When the device's user chooses another preset (the program follows it before the cell goes
    on); at the same moment as the change, the choice comes first. */
enum class Choice
{
    none,
    beforeAsked,
    whileOut,
    afterAnswered
};

enum class Moment
{
    beforeAsked,
    whileOut,
    afterAnswered
};

const char* nameOf (Row r)
{
    switch (r)
    {
        case Row::settingsByUser: return "settingsByUser";
        case Row::midiMapByUser:  return "midiMapByUser";
        case Row::drumByUser:     return "drumByUser";
        case Row::drumOnDevice:   return "drumOnDevice";
        case Row::looperByUser:   return "looperByUser";
        case Row::looperOnDevice: return "looperOnDevice";
        case Row::presetByUser:   return "presetByUser";
        case Row::presetOnDevice: return "presetOnDevice";
        case Row::deviceState:    return "deviceState";
    }
    return "?";
}

const char* nameOf (Choice c)
{
    switch (c)
    {
        case Choice::none:          return "noChoice";
        case Choice::beforeAsked:   return "choiceBeforeAsked";
        case Choice::whileOut:      return "choiceWhileOut";
        case Choice::afterAnswered: return "choiceAfterAnswered";
    }
    return "?";
}

const char* nameOf (Moment m)
{
    switch (m)
    {
        case Moment::beforeAsked:   return "beforeAsked";
        case Moment::whileOut:      return "whileOut";
        case Moment::afterAnswered: return "afterAnswered";
    }
    return "?";
}

bool byDevice (Row r) { return r == Row::drumOnDevice || r == Row::looperOnDevice || r == Row::presetOnDevice || r == Row::deviceState; }

/** A byte of the edit buffer as a value: a byte with a flag nibble (bit 7 set) counts by its low
    four bits, as a control change sets it. */
int valueOf (uint8_t byte) { return (byte & 0x80) != 0 ? (byte & 0x0F) : byte; }

/** A group as values (valueOf): the program keeps a parameter's flag nibble where a control
    change sets it, which the tables leave open for the device. */
std::vector<int> asValues (const std::vector<uint8_t>& group)
{
    std::vector<int> values;
    for (auto b : group)
        values.push_back (valueOf (b));
    return values;
}

/** The device's read and write of the block a row changes. */
sim::SimRequest readOf (Row r)
{
    switch (r)
    {
        case Row::settingsByUser: return sim::SimRequest::systemSettingsRead;
        case Row::midiMapByUser:  return sim::SimRequest::ccTableRead;
        case Row::drumByUser:
        case Row::drumOnDevice:   return sim::SimRequest::drumRead;
        case Row::looperByUser:
        case Row::looperOnDevice: return sim::SimRequest::loopRead;
        case Row::presetByUser:
        case Row::presetOnDevice: return sim::SimRequest::currentPresetRead;
        case Row::deviceState:    return sim::SimRequest::deviceStateRead;
    }
    return sim::SimRequest::unknown;
}

sim::SimRequest writeOf (Row r)
{
    switch (r)
    {
        case Row::settingsByUser: return sim::SimRequest::systemSettingsWrite;
        case Row::midiMapByUser:  return sim::SimRequest::ccTableWrite;
        case Row::drumByUser:
        case Row::drumOnDevice:   return sim::SimRequest::drumWrite;
        case Row::looperByUser:
        case Row::looperOnDevice: return sim::SimRequest::loopWrite;
        case Row::presetByUser:
        case Row::presetOnDevice:
        case Row::deviceState:    return sim::SimRequest::unknown;   // a control change, or nothing
    }
    return sim::SimRequest::unknown;
}

const auto models = framingAModels();
const Row rows[] = { Row::settingsByUser, Row::midiMapByUser, Row::drumByUser, Row::drumOnDevice, Row::looperByUser,
                     Row::looperOnDevice, Row::presetByUser, Row::presetOnDevice, Row::deviceState };
const Moment moments[] = { Moment::beforeAsked, Moment::whileOut, Moment::afterAnswered };
const Choice choices[] = { Choice::none, Choice::beforeAsked, Choice::whileOut, Choice::afterAnswered };
const sim::SimAnswerForm forms[] = { sim::SimAnswerForm::standard, sim::SimAnswerForm::minimal, sim::SimAnswerForm::longest };

/** The messages the program sent the device after the connection: each write by kind, and the
    control and program changes. */
struct Sent
{
    std::map<sim::SimRequest, int> writes;
    int choicesAndControls = 0;
};

Sent sentBy (const sim::SimulatedDevice& device)
{
    Sent sent;
    for (const auto& e : sim::SimulatedDevice::withoutLinkRepeats (device.getLog()))
    {
        if (e.fromDevice)
            continue;
        if (e.kind == sim::SimRequest::controlChange || e.kind == sim::SimRequest::programChange)
            ++sent.choicesAndControls;
        else if (sim::isWrite (e.kind))
            ++sent.writes[e.kind];
    }
    return sent;
}

using Case = std::tuple<FramingAModel, Row, Moment, Choice, sim::SimAnswerForm>;

struct FramingABlockReadCrossing : ::testing::TestWithParam<Case>
{
    FramingABlockReadCrossing() { device.setAnswerForm (std::get<4> (GetParam())); }

    const FramingAModel& model = std::get<0> (GetParam());
    const Row row = std::get<1> (GetParam());
    const Moment moment = std::get<2> (GetParam());
    const Choice choice = std::get<3> (GetParam());
    sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
};
} // namespace

TEST_P (FramingABlockReadCrossing, TheMirrorEndsWithEveryByteTheDeviceHolds)
{
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 10000));
    device.clearLog();

    const auto& cc = model.traits.cc;
    const auto s = device.getState();
    const auto other = [] (int was) { return (uint8_t) (was == 4 ? 5 : 4); };
    // The preset the device's user chooses: another slot, holding another preset.
    int chosen = -1;
    for (int slot = 0; slot < (int) s.presets.size() && chosen < 0; ++slot)
        if (slot != s.currentPreset() && s.presets[(size_t) slot] != s.editBuffer)
            chosen = slot;
    ASSERT_GE (chosen, 0);
    // A block parameter of the current preset: its CC-table entry and its scene byte.
    const int entry = cc.areas[0].firstEntry;
    const int sceneByte = cc.areas[0].firstSceneByte;
    const auto sceneSize = (size_t) model.traits.scene.size;

    // The block byte the change sets, the value it sets, and how the device holds it.
    int index = 0;
    uint8_t value = 0;
    std::function<int (const sim::SimDeviceState&)> held;
    switch (row)
    {
        case Row::settingsByUser:
            index = 1;
            held = [&] (const sim::SimDeviceState& d) { return (int) d.systemSettings[(size_t) index]; };
            break;
        case Row::midiMapByUser:
        {
            index = cc.areas[0].firstEntry;
            held = [&] (const sim::SimDeviceState& d) { return (int) d.ccTable[(size_t) index]; };
            // A controller no entry carries yet.
            for (int v = 100; v < 120 && value == 0; ++v)
                if (std::find (s.ccTable.begin(), s.ccTable.end(), (uint8_t) v) == s.ccTable.end())
                    value = (uint8_t) v;
            ASSERT_NE (value, 0);
            break;
        }
        case Row::drumByUser:
        case Row::drumOnDevice:
            index = 1;
            held = [&] (const sim::SimDeviceState& d) { return (int) d.drum[(size_t) index]; };
            break;
        case Row::looperByUser:
        case Row::looperOnDevice:
            index = 0;
            held = [&] (const sim::SimDeviceState& d) { return (int) d.loop[(size_t) index]; };
            break;
        case Row::presetByUser:
        case Row::presetOnDevice:
            held = [&] (const sim::SimDeviceState& d) {
                return valueOf (d.editBuffer[(size_t) d.currentSceneIndex() * sceneSize + (size_t) sceneByte]);
            };
            break;
        case Row::deviceState:
            held = [] (const sim::SimDeviceState& d) { return d.currentPreset(); };
            break;
    }
    if (value == 0)
        value = other (held (s));

    // What the program holds of the changed byte.
    const auto shown = [&] {
        switch (row)
        {
            case Row::settingsByUser: return c.mirror.getSystemSettingsByte (index);
            case Row::midiMapByUser:  return c.mirror.getCCOfEntry (index);
            case Row::drumByUser:
            case Row::drumOnDevice:   return c.mirror.getDrumByte (index);
            case Row::looperByUser:
            case Row::looperOnDevice: return c.mirror.getLoopByte (index);
            case Row::presetByUser:
            case Row::presetOnDevice: return valueOf (c.mirror.getCurrentSceneByte (sceneByte));
            case Row::deviceState:    return c.mirror.getCurrentPresetSlot();
        }
        return -1;
    };

    // The change, as the panels make it (the value set in the mirror, then written or sent), or
    // as the device's user makes it. A parameter takes a value its preset does not hold yet,
    // on the preset current when it is turned.
    const auto doChange = [&] {
        if (row == Row::presetByUser || row == Row::presetOnDevice)
            value = other (held (device.getState()));
        switch (row)
        {
            case Row::settingsByUser:
                c.mirror.editSystemSettings ({ { index, value, 0x7F } });
                c.proto.setSystemSet (c.mirror.takeSystemSettingsToSend());
                break;
            case Row::midiMapByUser:
            {
                c.mirror.setCCOfEntry (index, value);
                const auto table = c.mirror.getCCTable();
                const auto message = framingA::request::setMidiPara (table.data(), table.size());
                c.io->addOutputMessageFromData (message.data(), (int) message.size(), nullptr, [] (int, void*, unsigned long) {}, 50);
                break;
            }
            case Row::drumByUser:
                c.mirror.setDrumByte (index, value);
                c.proto.setDrum();
                break;
            case Row::looperByUser:
                c.mirror.setLoopByte (index, value);
                c.proto.setLoop();
                break;
            case Row::presetByUser:
            {
                const auto control = (uint8_t) c.mirror.getCCOfEntry (entry);
                c.mirror.setCurrentPresetMidiCCValue (control, value);
                c.io->addControllerEvent (control, value, 5);
                break;
            }
            case Row::drumOnDevice:
                device.turnControl (cc.drumStyleEntry, value);
                break;
            case Row::looperOnDevice:
                device.turnControl (cc.loopLevelEntry, value);
                break;
            case Row::presetOnDevice:
                device.turnControl (entry, value);
                break;
            case Row::deviceState:
                break;   // the value it carries moves by the device's choice
        }
    };

    const auto read = [&] {
        switch (row)
        {
            case Row::settingsByUser: c.proto.getSystemSet(); break;
            case Row::midiMapByUser:  c.proto.getMidiPara(); break;
            case Row::drumByUser:
            case Row::drumOnDevice:   c.proto.getDrum(); break;
            case Row::looperByUser:
            case Row::looperOnDevice: c.proto.getLoop(); break;
            case Row::presetByUser:
            case Row::presetOnDevice: c.proto.getCurrentPreset(); break;
            case Row::deviceState:    c.proto.getDeviceState(); break;
        }
    };

    // The device's user chooses the preset; the program follows it before the cell goes on.
    const auto choose = [&] {
        device.choosePreset (chosen);
        return pumpUntil ([&] { return c.mirror.getCurrentPresetSlot() == chosen; }, 10000);
    };
    // The change and the choice due at `at`, the choice first.
    const auto atMoment = [&] (Moment at) {
        if (choice != Choice::none && (int) choice - 1 == (int) at && ! choose())
            return false;
        if (moment == at)
        {
            doChange();
            // The device's own change reaches the program before the answer it holds.
            if (at == Moment::whileOut && byDevice (row) && row != Row::deviceState)
                return pumpUntil ([&] { return shown() == value; }, 10000);
        }
        return true;
    };

    ASSERT_TRUE (atMoment (Moment::beforeAsked)) << device.dumpLog();
    const bool holds = moment == Moment::whileOut || (choice == Choice::whileOut);
    if (holds)
        device.setFault (readOf (row), sim::SimFault::held());
    const int readsBefore = device.requestCount (readOf (row));
    read();
    if (holds)
    {
        ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 10000)) << device.dumpLog();
        ASSERT_TRUE (atMoment (Moment::whileOut)) << device.dumpLog();
        device.releaseHeldAnswers();
    }
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (readOf (row)) > readsBefore; }, 10000));
    ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 0 && ! device.hasLateAnswersPending(); }, 10000));
    if (moment == Moment::afterAnswered || choice == Choice::afterAnswered)
    {
        ASSERT_TRUE (settleLink (*c.io, 20000));
        ASSERT_TRUE (atMoment (Moment::afterAnswered)) << device.dumpLog();
    }
    ASSERT_TRUE (settleLink (*c.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs)) << device.dumpLog();
    pumpUntil ([&] {
        const auto d = device.getState();
        return shown() == held (d) && c.mirror.getCurrentPresetSlot() == d.currentPreset()
               && asValues (c.mirror.getEditBuffer()) == asValues (d.editBuffer);
    }, 5000);
    ASSERT_TRUE (settleLink (*c.io, 20000, juce::KIV_MIDI_IO::controlCrossingMs)) << device.dumpLog();
    ASSERT_TRUE (drainMessageThread());

    auto d = device.getState();
    // A choice after a parameter was turned loads the chosen preset as stored.
    const bool choiceLoadedSince = (int) choice - 1 > (int) moment;
    if (row != Row::deviceState && ! ((row == Row::presetByUser || row == Row::presetOnDevice) && choiceLoadedSince))
        EXPECT_EQ (held (d), value) << "the change holds on the device";
    EXPECT_EQ (shown(), held (d)) << device.dumpLog (20);
    // The program shows the preset the device plays, as the device holds it.
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), d.currentPreset()) << device.dumpLog();
    EXPECT_EQ (asValues (c.mirror.getEditBuffer()), asValues (d.editBuffer)) << device.dumpLog();
    d.editBuffer = c.mirror.getEditBuffer();   // compared as values
    expectMirrorEquals (c, d);
    // Nothing went to the device but the user's own write or control.
    const auto sent = sentBy (device);
    EXPECT_EQ (sent.choicesAndControls, row == Row::presetByUser ? 1 : 0) << device.dumpLog();
    std::map<sim::SimRequest, int> expected;
    if (! byDevice (row) && row != Row::presetByUser)
        expected[writeOf (row)] = 1;
    EXPECT_EQ (sent.writes, expected) << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Cells, FramingABlockReadCrossing,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (rows), ::testing::ValuesIn (moments),
                                              ::testing::ValuesIn (choices), ::testing::ValuesIn (forms)),
                          [] (const ::testing::TestParamInfo<Case>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + nameOf (std::get<1> (info.param)) + "_"
                                     + nameOf (std::get<2> (info.param)) + "_" + nameOf (std::get<3> (info.param)) + "_"
                                     + sim::describe (std::get<4> (info.param));
                          });
} // namespace blockreads
