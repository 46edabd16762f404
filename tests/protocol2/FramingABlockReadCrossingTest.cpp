// The reads of the blocks a framing-A mirror takes whole (settings, MIDI map, drum, looper) cross
// what happens while they are out: a value the user changes in the program (set in the mirror,
// then written behind the read, as the panels do) and a value the device's user turns on the
// device. Each cell forces its crossing order with the simulated device (the read's answer held
// while the change goes) and ends, once the link is quiet, with every byte of the program's
// mirror equal to the device's own state and no message sent to the device that the change did
// not call for.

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
    looperOnDevice    ///< the device's user turns the looper level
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

bool byDevice (Row r) { return r == Row::drumOnDevice || r == Row::looperOnDevice; }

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
    }
    return sim::SimRequest::unknown;
}

const auto models = framingAModels();
const Row rows[] = { Row::settingsByUser, Row::midiMapByUser, Row::drumByUser, Row::drumOnDevice, Row::looperByUser, Row::looperOnDevice };
const Moment moments[] = { Moment::beforeAsked, Moment::whileOut, Moment::afterAnswered };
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

using Case = std::tuple<FramingAModel, Row, Moment, sim::SimAnswerForm>;

struct FramingABlockReadCrossing : ::testing::TestWithParam<Case>
{
    FramingABlockReadCrossing() { device.setAnswerForm (std::get<3> (GetParam())); }

    const FramingAModel& model = std::get<0> (GetParam());
    const Row row = std::get<1> (GetParam());
    const Moment moment = std::get<2> (GetParam());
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
        }
        return -1;
    };

    // The change, as the panels make it (the value set in the mirror, then written), or as the
    // device's user makes it.
    const auto doChange = [&] {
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
            case Row::drumOnDevice:
                device.turnControl (cc.drumStyleEntry, value);
                break;
            case Row::looperOnDevice:
                device.turnControl (cc.loopLevelEntry, value);
                break;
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
        }
    };

    if (moment == Moment::beforeAsked)
        doChange();
    if (moment == Moment::whileOut)
        device.setFault (readOf (row), sim::SimFault::held());
    const int readsBefore = device.requestCount (readOf (row));
    read();
    if (moment == Moment::whileOut)
    {
        ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 10000)) << device.dumpLog();
        doChange();
        // The device's own change reaches the program before the answer it held.
        if (byDevice (row))
            ASSERT_TRUE (pumpUntil ([&] { return shown() == value; }, 10000)) << device.dumpLog();
        device.releaseHeldAnswers();
    }
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (readOf (row)) > readsBefore; }, 10000));
    if (moment == Moment::afterAnswered)
    {
        ASSERT_TRUE (settleLink (*c.io, 20000));
        doChange();
    }
    ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 0 && ! device.hasLateAnswersPending(); }, 10000));
    ASSERT_TRUE (settleLink (*c.io, 20000)) << device.dumpLog();
    pumpUntil ([&] { return shown() == held (device.getState()); }, 5000);

    EXPECT_EQ (held (device.getState()), value) << "the change holds on the device";
    EXPECT_EQ (shown(), value) << device.dumpLog (20);
    expectMirrorEqualsDevice (c);
    // Nothing went to the device but the user's own write.
    const auto sent = sentBy (device);
    EXPECT_EQ (sent.choicesAndControls, 0) << device.dumpLog();
    std::map<sim::SimRequest, int> expected;
    if (! byDevice (row))
        expected[writeOf (row)] = 1;
    EXPECT_EQ (sent.writes, expected) << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Cells, FramingABlockReadCrossing,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (rows), ::testing::ValuesIn (moments),
                                              ::testing::ValuesIn (forms)),
                          [] (const ::testing::TestParamInfo<Case>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + nameOf (std::get<1> (info.param)) + "_"
                                     + nameOf (std::get<2> (info.param)) + "_" + sim::describe (std::get<3> (info.param));
                          });
} // namespace blockreads
