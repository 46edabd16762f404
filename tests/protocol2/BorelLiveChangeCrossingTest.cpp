// Every read Borel's program makes (the global block, the current preset, a stored preset) crossed
// by a live change of each kind of value the device's answers carry, made in the editor (stored,
// then sent) or by the device's own user, and by a preset chosen on the device: each before the
// read is asked, while it is out (its answer held by the simulated device) or after it is
// answered. After each cell settles, every byte of the program's mirror is the device's, the
// window shows the preset the device plays, and the device received no control change but the
// user's own.

#include "BorelCell.h"

using namespace lumen::test;
using namespace lumen::test::borelcells;

namespace
{
enum class LiveRead
{
    global,    ///< the global parameter block
    current,   ///< the current preset
    stored     ///< the current slot's stored preset (the slot the device's store writes, where it stores)
};

/** The live change, and who makes it. */
enum class LiveChange
{
    parameterByUser,
    parameterOnDevice,
    modelByUser,       ///< a model chosen for a block in the editor (the device answers with the block notice)
    modelOnDevice,     ///< the device's user gives the block another model (its block notice)
    switchByUser,      ///< the block switched off in the editor: its model stays in the editor
    switchOnDevice,    ///< the device's user switches the block off (its control)
    wahByUser,         ///< the toolbar's wah switch
    volumeByUser,      ///< the toolbar's master volume
    usbLevelByUser,    ///< a USB level of the settings
    storeOnDevice      ///< the device's user stores the preset it plays into another slot, which becomes current
};

/** A preset chosen on the device, and when. */
enum class DeviceChoice
{
    none,
    beforeAsked,
    whileOut,
    afterAnswered
};

const char* nameOf (LiveRead r)
{
    switch (r)
    {
        case LiveRead::global:  return "global";
        case LiveRead::current: return "current";
        case LiveRead::stored:  return "stored";
    }
    return "?";
}

const char* nameOf (LiveChange c)
{
    switch (c)
    {
        case LiveChange::parameterByUser:   return "parameterByUser";
        case LiveChange::parameterOnDevice: return "parameterOnDevice";
        case LiveChange::modelByUser:       return "modelByUser";
        case LiveChange::modelOnDevice:     return "modelOnDevice";
        case LiveChange::switchByUser:      return "switchByUser";
        case LiveChange::switchOnDevice:    return "switchOnDevice";
        case LiveChange::wahByUser:         return "wahByUser";
        case LiveChange::volumeByUser:      return "volumeByUser";
        case LiveChange::usbLevelByUser:    return "usbLevelByUser";
        case LiveChange::storeOnDevice:     return "storeOnDevice";
    }
    return "?";
}

const char* nameOf (DeviceChoice c)
{
    switch (c)
    {
        case DeviceChoice::none:          return "noChoice";
        case DeviceChoice::beforeAsked:   return "choiceBeforeAsked";
        case DeviceChoice::whileOut:      return "choiceWhileOut";
        case DeviceChoice::afterAnswered: return "choiceAfterAnswered";
    }
    return "?";
}

const LiveRead liveReads[] = { LiveRead::global, LiveRead::current, LiveRead::stored };
const LiveChange liveChanges[] = { LiveChange::parameterByUser, LiveChange::parameterOnDevice, LiveChange::modelByUser, LiveChange::modelOnDevice,
                           LiveChange::switchByUser,    LiveChange::switchOnDevice,    LiveChange::wahByUser,   LiveChange::volumeByUser,
                           LiveChange::usbLevelByUser,    LiveChange::storeOnDevice };
const DeviceChoice liveChoices[] = { DeviceChoice::none, DeviceChoice::beforeAsked, DeviceChoice::whileOut, DeviceChoice::afterAnswered };
const sim::SimAnswerForm liveForms[] = { sim::SimAnswerForm::standard, sim::SimAnswerForm::longest };

constexpr int liveBlock = 2;
constexpr uint8_t liveHeldModel = 3, liveOtherModel = 5;
const int liveKnob = framingB::blockParameterController (liveBlock, 1);
constexpr int storeTarget = 9;   // neither the current slot nor the one chosen
constexpr int liveKnobByte = framingB::preset::groupOf (liveBlock) + 2;   // parameter 1 of the block's group

sim::SimRequest readKindOf (LiveRead r)
{
    switch (r)
    {
        case LiveRead::global:  return sim::SimRequest::systemSettingsRead;
        case LiveRead::current: return sim::SimRequest::currentPresetRead;
        case LiveRead::stored:  return sim::SimRequest::presetRead;
    }
    return sim::SimRequest::unknown;
}

/** A value other than `was`. */
uint8_t otherValueThan (uint8_t was) { return was == 4 ? 5 : 4; }

using LiveCase = std::tuple<LiveRead, LiveChange, Moment, DeviceChoice, sim::SimAnswerForm>;

struct BorelReadCrossesLiveChange : ::testing::TestWithParam<LiveCase>
{
    const LiveRead read = std::get<0> (GetParam());
    const LiveChange change = std::get<1> (GetParam());
    const Moment moment = std::get<2> (GetParam());
    const DeviceChoice choice = std::get<3> (GetParam());
    BorelCell cell { std::get<4> (GetParam()) };

    /** The device's current preset holds a model in block 2, which is the selected block. */
    void prepareDevice()
    {
        cell.device.withState ([] (sim::SimDeviceState& s) {
            const int current = s.currentPreset();
            for (auto* p : { &s.editBuffer, &s.presets[(size_t) current] })
                (*p)[liveBlock] = liveHeldModel;
            s.systemSettings[framingB::global::selectedBlock] = liveBlock;
        });
    }

    void startRead()
    {
        auto& proto = cell.link.proto;
        switch (read)
        {
            case LiveRead::global:  proto.getGlobleParameter(); return;
            case LiveRead::current: proto.getCurrentPreset ({}); return;
            case LiveRead::stored:
                // The slot the device's store writes, where it stores.
                proto.getOnePreset (change == LiveChange::storeOnDevice ? storeTarget : proto.mirror.getCurrentPresetSlot());
                return;
        }
    }

    /** The control change the user's change sends, or nothing for the device's own. */
    std::optional<sim::Bytes> userControl;

    /** Makes the change as the editor, the toolbar, the settings or the device's user does. */
    void makeChange()
    {
        auto& m = cell.link.proto.mirror;
        auto& io = *cell.link.io;
        auto& device = cell.device;
        const auto s = device.getState();
        const auto send = [&] (int cc, uint8_t value, int waitMs) {
            io.addControllerEvent (cc, value, waitMs);
            userControl = sim::Bytes { 0xB0, (uint8_t) cc, value };
        };
        switch (change)
        {
            case LiveChange::parameterByUser:
            {
                const uint8_t v = otherValueThan (s.editBuffer[liveKnobByte]);
                m.applyEditorControlChange (liveKnob, v);
                send (liveKnob, v, 5);
                return;
            }
            case LiveChange::parameterOnDevice:
                device.turnKnob ((uint8_t) liveKnob, otherValueThan (s.editBuffer[liveKnobByte]));
                return;
            case LiveChange::modelByUser:
                m.applyEditorControlChange (liveBlock, liveOtherModel);
                send (liveBlock, liveOtherModel, 20);
                return;
            case LiveChange::modelOnDevice:
                device.changeBlock (liveBlock, liveOtherModel, { 1, 2, 3, 4, 5, 6, 7 });
                return;
            case LiveChange::switchByUser:
                send (liveBlock, m.switchBlockInEditor (liveBlock, false), 20);
                return;
            case LiveChange::switchOnDevice:
                device.turnKnob (liveBlock, 0);
                return;
            case LiveChange::wahByUser:
            {
                const uint8_t v = otherValueThan (s.systemSettings[framingB::global::wahSwitch]);
                m.applyEditorControlChange (framingB::controller::wahSwitch, v);
                send (framingB::controller::wahSwitch, v, 20);
                return;
            }
            case LiveChange::volumeByUser:
            {
                const uint8_t v = otherValueThan (s.systemSettings[framingB::global::masterVolume]);
                m.setCurrentPresetMasterVolume (v);
                send (framingB::masterVolumeController, v, 5);
                return;
            }
            case LiveChange::usbLevelByUser:
            {
                const uint8_t v = otherValueThan (s.systemSettings[framingB::global::usbRecord]);
                m.sendUsbSetting (framingB::global::usbRecord, v);
                send (framingB::controller::usbRecord, v, 20);
                return;
            }
            case LiveChange::storeOnDevice:
                device.storePresetHere (storeTarget);
                return;
        }
    }

    /** Whether the program applied the device's own change (true for the user's). */
    bool deviceChangeApplied()
    {
        const auto d = cell.device.getState().editBuffer;
        const auto e = cell.link.proto.mirror.getEditBuffer();
        switch (change)
        {
            case LiveChange::parameterOnDevice: return e[liveKnobByte] == d[liveKnobByte];
            case LiveChange::modelOnDevice:
            case LiveChange::switchOnDevice:    return e[liveBlock] == d[liveBlock];
            case LiveChange::storeOnDevice:
            {
                const auto stored = cell.link.proto.mirror.getStoredPreset (storeTarget);
                return stored && sim::Bytes (stored->begin(), stored->end()) == cell.device.getState().presets[storeTarget];
            }
            default:                        return true;
        }
    }
};
} // namespace

TEST_P (BorelReadCrossesLiveChange, TheMirrorEndsAsTheDeviceAndShowsThePresetItPlays)
{
    auto& device = cell.device;
    auto& link = cell.link;
    prepareDevice();
    ASSERT_TRUE (cell.connect()) << device.dumpLog();
    const int current = link.proto.mirror.getCurrentPresetSlot();
    const int chosen = current == 6 ? 11 : 6;
    ASSERT_NE (current, storeTarget);
    ASSERT_NE (device.getState().presets[(size_t) chosen], device.getState().editBuffer);

    const auto kind = readKindOf (read);
    const bool hold = moment == Moment::whileOut || choice == DeviceChoice::whileOut;
    const auto changeNow = [&] {
        makeChange();
        // The device's own change reaches the program before anything that follows it.
        ASSERT_TRUE (pumpUntil ([&] { return deviceChangeApplied(); }, 10000)) << device.dumpLog();
    };

    if (moment == Moment::beforeAsked)
        changeNow();
    if (choice == DeviceChoice::beforeAsked)
        device.choosePresetByControl (chosen);
    if (hold)
        device.setFault (kind, sim::SimFault::held());
    else if (choice == DeviceChoice::afterAnswered)
        device.setFault (kind, sim::SimFault::chooseAfter (chosen));
    const int readsBefore = device.requestCount (kind);
    startRead();
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (kind) > readsBefore; }, 10000)) << device.dumpLog();
    if (hold)
    {
        ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 10000)) << device.dumpLog();
        if (moment == Moment::whileOut)
            changeNow();
        if (choice == DeviceChoice::whileOut)
            device.choosePresetByControl (chosen);
        device.releaseHeldAnswers();
    }
    if (moment == Moment::afterAnswered || (hold && choice == DeviceChoice::afterAnswered))
        ASSERT_TRUE (settleLink (*link.io, 20000)) << device.dumpLog();
    if (hold && choice == DeviceChoice::afterAnswered)
        device.choosePresetByControl (chosen);
    if (moment == Moment::afterAnswered)
        changeNow();
    ASSERT_TRUE (cell.settle()) << device.dumpLog();

    if (choice != DeviceChoice::none && change != LiveChange::storeOnDevice)   // a store makes its slot current
        EXPECT_EQ (device.getState().currentPreset(), chosen);
    cell.expectAgreement();
    // Nothing went to the device but the user's own control change.
    const auto sent = controlChangesSent (device);
    EXPECT_EQ (sent, userControl ? std::vector<sim::Bytes> { *userControl } : std::vector<sim::Bytes> {}) << device.dumpLog (30);
}

INSTANTIATE_TEST_SUITE_P (Cells, BorelReadCrossesLiveChange,
                          ::testing::Combine (::testing::ValuesIn (liveReads), ::testing::ValuesIn (liveChanges), ::testing::ValuesIn (moments),
                                              ::testing::ValuesIn (liveChoices), ::testing::ValuesIn (liveForms)),
                          [] (const ::testing::TestParamInfo<LiveCase>& info) {
                              return std::string (nameOf (std::get<0> (info.param))) + "_" + nameOf (std::get<1> (info.param)) + "_"
                                     + nameOf (std::get<2> (info.param)) + "_" + nameOf (std::get<3> (info.param)) + "_"
                                     + sim::describe (std::get<4> (info.param));
                          });
