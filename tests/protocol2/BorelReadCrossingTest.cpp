// Borel's reads cross what happens while they are out: a value the user changes in the program
// (stored, then sent behind the read), a value the device's user changes, a preset chosen on the
// device. Each cell forces its crossing order with the simulated device (an answer held while
// the change goes, a choice made just before or after the answer) and ends, once the link is
// quiet, with every byte of the program's mirror equal to the device's own state, the preset the
// device plays shown, and no message sent to the device that the user's action did not call for.

#include "BorelCell.h"

using namespace lumen::test;
using namespace lumen::test::borelcells;

namespace
{
/** The reads that carry the global parameters. */
enum class Read
{
    usbReadBack,   ///< the settings' read after a USB setting went out
    afterChoice,   ///< the global read a device choice or an uncertain operation queues
    save           ///< a save's read-back of where the device stands
};

/** The change of a value the answer carries. */
enum class Change
{
    wahByUser,            ///< the editor's wah switch (62): stored, then sent
    volumeByUser,         ///< the toolbar's master volume (64): stored, then sent
    selectedBlockByUser,  ///< a block selected in the editor (66)
    wahOnDevice           ///< the device's user turns the wah switch
};

const char* nameOf (Read r)
{
    switch (r)
    {
        case Read::usbReadBack: return "usbReadBack";
        case Read::afterChoice: return "afterChoice";
        case Read::save:        return "save";
    }
    return "?";
}

const char* nameOf (Change c)
{
    switch (c)
    {
        case Change::wahByUser:           return "wahByUser";
        case Change::volumeByUser:        return "volumeByUser";
        case Change::selectedBlockByUser: return "selectedBlockByUser";
        case Change::wahOnDevice:         return "wahOnDevice";
    }
    return "?";
}

const Read reads[] = { Read::usbReadBack, Read::afterChoice, Read::save };
const Change changes[] = { Change::wahByUser, Change::volumeByUser, Change::selectedBlockByUser, Change::wahOnDevice };
const sim::SimAnswerForm forms[] = { sim::SimAnswerForm::standard, sim::SimAnswerForm::minimal, sim::SimAnswerForm::longest };

/** The controller and global byte of a change. */
struct Control
{
    uint8_t cc;
    size_t byte;
};

Control controlOf (Change c)
{
    switch (c)
    {
        case Change::volumeByUser:        return { 64, 2 };
        case Change::selectedBlockByUser: return { 66, 3 };
        case Change::wahByUser:
        case Change::wahOnDevice:         return { 62, 1 };
    }
    return { 62, 1 };
}

/** Starts `read` on the cell; `answered` counts the answers its reads of the global parameters had. */
void startRead (BorelCell& cell, Read read)
{
    auto& proto = cell.link.proto;
    switch (read)
    {
        case Read::usbReadBack:
            proto.readGlobalParameters ([&cell] (const framingB::GlobalParameters&) { ++cell.answered; });
            return;
        case Read::afterChoice:
            proto.getGlobleParameter();
            return;
        case Read::save:
        {
            const int slot = proto.mirror.getCurrentPresetSlot();
            ASSERT_TRUE (proto.savePreset (proto.mirror.storedFormOfEditBuffer(), slot, false, [] (writecheck::Ending) {}));
            return;
        }
    }
}

using GlobalCase = std::tuple<Read, Change, Moment, sim::SimAnswerForm>;

struct BorelGlobalReadCrossing : ::testing::TestWithParam<GlobalCase>
{
    const Read read = std::get<0> (GetParam());
    const Change change = std::get<1> (GetParam());
    const Moment moment = std::get<2> (GetParam());
    BorelCell cell { std::get<3> (GetParam()) };
};
} // namespace

TEST_P (BorelGlobalReadCrossing, TheMirrorEndsWithEveryValueTheDeviceHolds)
{
    auto& device = cell.device;
    auto& link = cell.link;
    ASSERT_TRUE (cell.connect()) << device.dumpLog();
    const auto control = controlOf (change);
    const uint8_t was = device.getState().systemSettings[control.byte];
    const uint8_t value = was == 4 ? 5 : 4;

    const auto doChange = [&] {
        auto& m = link.proto.mirror;
        switch (change)
        {
            case Change::wahByUser:
            case Change::selectedBlockByUser:
                m.applyEditorControlChange (control.cc, value);
                link.io->addControllerEvent (control.cc, value, 20);
                break;
            case Change::volumeByUser:
                m.setCurrentPresetMasterVolume (value);
                link.io->addControllerEvent (control.cc, value, 5);
                break;
            case Change::wahOnDevice:
                device.turnKnob (control.cc, value);
                break;
        }
    };

    if (moment == Moment::beforeAsked)
        doChange();
    if (moment == Moment::whileOut)
        device.setFault (sim::SimRequest::systemSettingsRead, sim::SimFault::held());
    const int readsBefore = device.requestCount (sim::SimRequest::systemSettingsRead);
    startRead (cell, read);
    if (moment == Moment::whileOut)
    {
        ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 10000)) << device.dumpLog();
        doChange();
        // The device's own change reaches the program before the answer it held.
        if (change == Change::wahOnDevice)
            ASSERT_TRUE (pumpUntil ([&] { return link.proto.mirror.getGlobalParameter ((int) control.byte) == value; }, 10000));
        device.releaseHeldAnswers();
    }
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (sim::SimRequest::systemSettingsRead) > readsBefore; }, 10000));
    if (moment == Moment::afterAnswered)
    {
        ASSERT_TRUE (settleLink (*link.io, 20000));
        doChange();
    }
    ASSERT_TRUE (cell.settle()) << device.dumpLog();

    EXPECT_EQ (device.getState().systemSettings[control.byte], value) << "the change holds on the device";
    cell.expectAgreement();
    // Nothing went to the device but the user's own control change.
    const auto sent = controlChangesSent (device);
    const size_t own = change == Change::wahOnDevice ? 0 : 1;
    EXPECT_EQ (sent.size(), own) << device.dumpLog();
    if (sent.size() == own && own == 1)
        EXPECT_EQ (sent[0], (sim::Bytes { 0xB0, control.cc, value }));
}

INSTANTIATE_TEST_SUITE_P (Cells, BorelGlobalReadCrossing,
                          ::testing::Combine (::testing::ValuesIn (reads), ::testing::ValuesIn (changes), ::testing::ValuesIn (moments),
                                              ::testing::ValuesIn (forms)),
                          [] (const ::testing::TestParamInfo<GlobalCase>& info) {
                              return std::string (nameOf (std::get<0> (info.param))) + "_" + nameOf (std::get<1> (info.param)) + "_"
                                     + nameOf (std::get<2> (info.param)) + "_" + sim::describe (std::get<3> (info.param));
                          });

//==============================================================================
// A preset chosen on the device while a read of the global parameters is out: the block names
// the slot the device stands on, not the preset it plays there.
namespace
{
using ChoiceCase = std::tuple<Read, Moment, int, sim::SimAnswerForm>;

struct BorelChoiceAcrossGlobalRead : ::testing::TestWithParam<ChoiceCase>
{
    const Read read = std::get<0> (GetParam());
    const Moment moment = std::get<1> (GetParam());
    const int slot = std::get<2> (GetParam());
    BorelCell cell { std::get<3> (GetParam()) };
};

const int chosenSlots[] = { 6, 11, 14, 20 };
} // namespace

TEST_P (BorelChoiceAcrossGlobalRead, TheWindowShowsThePresetTheDevicePlays)
{
    auto& device = cell.device;
    auto& link = cell.link;
    ASSERT_TRUE (cell.connect()) << device.dumpLog();
    const int current = link.proto.mirror.getCurrentPresetSlot();
    const int chosen = slot == current ? slot + 1 : slot;
    // The device plays the chosen preset as stored; the program's window must come to it.
    ASSERT_NE (device.getState().presets[(size_t) chosen], device.getState().editBuffer);

    const int readsBefore = device.requestCount (sim::SimRequest::systemSettingsRead);
    switch (moment)
    {
        case Moment::beforeAsked:   device.choosePresetByControl (chosen); break;
        case Moment::whileOut:      device.setFault (sim::SimRequest::systemSettingsRead, sim::SimFault::choose (chosen)); break;
        case Moment::afterAnswered: device.setFault (sim::SimRequest::systemSettingsRead, sim::SimFault::chooseAfter (chosen)); break;
    }
    startRead (cell, read);
    ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (sim::SimRequest::systemSettingsRead) > readsBefore; }, 10000));
    ASSERT_TRUE (cell.settle()) << device.dumpLog();

    EXPECT_EQ (device.getState().currentPreset(), chosen);
    cell.expectAgreement();
    EXPECT_TRUE (controlChangesSent (device).empty()) << "the program chose nothing itself" << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Cells, BorelChoiceAcrossGlobalRead,
                          ::testing::Combine (::testing::Values (Read::usbReadBack, Read::afterChoice), ::testing::ValuesIn (moments),
                                              ::testing::ValuesIn (chosenSlots), ::testing::ValuesIn (forms)),
                          [] (const ::testing::TestParamInfo<ChoiceCase>& info) {
                              return std::string (nameOf (std::get<0> (info.param))) + "_" + nameOf (std::get<1> (info.param)) + "_slot"
                                     + std::to_string (std::get<2> (info.param)) + "_" + sim::describe (std::get<3> (info.param));
                          });
