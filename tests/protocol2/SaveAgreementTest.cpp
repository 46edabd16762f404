// After a save or a single preset import, program and device agree: whatever the device does
// after storing a preset and on the selection that follows (keep its edit buffer, reload the slot
// on its first scene or on the scene it was on), the program ends on the device's preset and
// scene with the device's values, and an edit made while the save ran is kept on both or on
// neither.

#include "BorelConnection.h"
#include "ForeignPatchFiles.h"
#include "Protocol2Support.h"
#include "SimConnection.h"
#include "support/LinkSettle.h"
#include "tests/sim/FramingBResponder.h"
#include "protocol/framingA/PresetFiles.h"

using namespace lumen::test;
namespace sim = lumen::sim;

namespace
{
/** A group as the device takes values: a byte with a flag nibble (bit 7 set) counts by its low
    four bits, as a control change sets them. */
std::vector<uint8_t> asValues (std::vector<uint8_t> group)
{
    for (auto& b : group)
        if (b & 0x80)
            b &= 0x0F;
    return group;
}

const auto sceneModels = framingAModels();

/** The device and the program on the last scene (scene 3 where there are scenes), the link quiet. */
void standOnTheLastScene (sim::SimulatedDevice& device, Connection& c, const FramingATraits& t)
{
    const int scene = t.sceneCount - 1;
    if (scene > 0 && t.sceneStateByte >= 0)
    {
        device.chooseScene (scene);
        ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentSceneIndex() == scene; }, 5000)) << device.dumpLog();
    }
    ASSERT_TRUE (settleLink (*c.io, 10000));
}

using Case = std::tuple<FramingAModel, sim::SimBehaviour, bool>;

struct SaveAgreement : ::testing::TestWithParam<Case>
{
    const FramingAModel& model = std::get<0> (GetParam());
    const sim::SimBehaviour behaviour = std::get<1> (GetParam());
    const bool saveAs = std::get<2> (GetParam());
    sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
};
} // namespace

TEST_P (SaveAgreement, ProgramAndDeviceEndEqualOnTheDevicesSceneWithTheEditOnBothOrNeither)
{
    const auto& t = model.traits;
    device.setBehaviour (behaviour);
    ASSERT_TRUE (c.connect()) << device.dumpLog();

    ASSERT_NO_FATAL_FAILURE (standOnTheLastScene (device, c, t));

    const int current = c.mirror.getDeviceStateByte (0);
    KivMidiTransmissionFramingA::PresetSave save;
    save.group = c.mirror.getEditBuffer();
    save.target = current;
    if (saveAs)
    {
        save.target = current == 3 ? 4 : 3;
        save.copyFrom = current;
        save.selectAfter = true;
    }

    // An edit made while the save runs: the first parameter of the first block, as a panel
    // sends it.
    const auto cc = (uint8_t) c.mirror.getCCOfEntry (t.cc.areas[0].firstEntry);
    const uint8_t value = (uint8_t) ((c.mirror.getCurrentPresetMidiCCValue (cc, false) + 1) % 3);
    int result = -1;
    ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
    c.mirror.setCurrentPresetMidiCCValue (cc, value);
    c.io->addControllerEvent (cc, value, 5);

    ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }, 20000)) << device.dumpLog();
    EXPECT_EQ (result, 1);
    ASSERT_TRUE (settleLink (*c.io, 20000));
    ASSERT_TRUE (drainMessageThread());

    const auto s = device.getState();
    EXPECT_EQ ((int) c.mirror.getDeviceStateByte (0), s.currentPreset()) << device.dumpLog();
    EXPECT_EQ (c.mirror.getStoredPreset (save.target), s.presets[(size_t) save.target]);
    if (t.sceneStateByte >= 0)
        EXPECT_EQ (c.mirror.getCurrentSceneIndex(), s.currentSceneIndex());
    // The edit buffer equal on both sides: the edit is on both or on neither.
    EXPECT_EQ (asValues (c.mirror.getEditBuffer()), asValues (s.editBuffer)) << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Options, SaveAgreement,
                          ::testing::Combine (::testing::ValuesIn (sceneModels), ::testing::ValuesIn (sim::allBehaviours()),
                                              ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<Case>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + sim::describe (std::get<1> (info.param))
                                     + (std::get<2> (info.param) ? "_saveAs" : "_save");
                          });

//==============================================================================
// A control turned while the save runs (its change reaching the device before the preset, so a
// device that reloads the slot loses it), then turned again once the save has ended, before
// the program reads the device's current preset back: the save sends the lost edit again, and
// with the control's latest value, never the older one over the newer. Judged by the value the
// device holds.
struct ResendAfterSave : ::testing::TestWithParam<std::tuple<FramingAModel, sim::SimReload>>
{
    const FramingAModel& model = std::get<0> (GetParam());
    sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
};

TEST_P (ResendAfterSave, NeverSetsAControlBackToAnOlderValue)
{
    const auto& t = model.traits;
    sim::SimBehaviour behaviour;
    behaviour.afterWrite = std::get<1> (GetParam());
    device.setBehaviour (behaviour);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 10000));

    const int current = c.mirror.getDeviceStateByte (0);
    KivMidiTransmissionFramingA::PresetSave save;
    save.group = c.mirror.getEditBuffer();
    save.target = current;

    // The first parameter of the first block, as a panel sends it.
    const auto& area = t.cc.areas[0];
    const auto cc = (uint8_t) c.mirror.getCCOfEntry (area.firstEntry);
    const int x = c.mirror.getCurrentPresetMidiCCValue (cc, false);
    const auto older = (uint8_t) ((x + 1) % 8), newer = (uint8_t) ((x + 2) % 8);
    const auto turn = [&] (uint8_t value) {
        c.mirror.setCurrentPresetMidiCCValue (cc, value);
        c.io->addControllerEvent (cc, value, 5);
    };
    turn (older);
    int result = -1;
    ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) {
        result = e == writecheck::Ending::done ? 1 : 0;
        // The save has ended; its read-back of the device's current preset is on its way.
        turn (newer);
    }));

    ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }, 20000)) << device.dumpLog();
    EXPECT_EQ (result, 1);
    ASSERT_TRUE (settleLink (*c.io, 20000));
    ASSERT_TRUE (drainMessageThread());

    const auto s = device.getState();
    const auto held = s.editBuffer[(size_t) (s.currentSceneIndex() * t.scene.size + area.firstSceneByte)];
    EXPECT_EQ ((held & 0x80) ? (held & 0x0F) : held, newer) << "the device holds the control's latest value" << device.dumpLog (40);
    EXPECT_EQ (asValues (c.mirror.getEditBuffer()), asValues (s.editBuffer)) << "program and device agree";
}

INSTANTIATE_TEST_SUITE_P (Options, ResendAfterSave,
                          ::testing::Combine (::testing::ValuesIn (sceneModels),
                                              ::testing::Values (sim::SimReload::none, sim::SimReload::firstScene, sim::SimReload::sameScene)),
                          [] (const auto& info) {
                              sim::SimBehaviour b;
                              b.afterWrite = std::get<1> (info.param);
                              return std::string (std::get<0> (info.param).name) + "_" + sim::describe (b);
                          });

//==============================================================================
// A single import into another slot or into the current one makes that slot current on both
// sides, with the device's scene and values.
struct ImportAgreement : ::testing::TestWithParam<Case>
{
    const FramingAModel& model = std::get<0> (GetParam());
    const sim::SimBehaviour behaviour = std::get<1> (GetParam());
    const bool intoCurrent = std::get<2> (GetParam());
    sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
    TempFolder files;
};

TEST_P (ImportAgreement, TheImportedSlotIsCurrentOnBothWithTheDevicesSceneAndValues)
{
    const auto& t = model.traits;
    device.setBehaviour (behaviour);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_NO_FATAL_FAILURE (standOnTheLastScene (device, c, t));

    const int current = c.mirror.getCurrentPresetSlot();
    const int target = intoCurrent ? current : (current == 3 ? 4 : 3);
    const int source = target == 5 || current == 5 ? 6 : 5;
    const auto group = device.getState().presets[(size_t) source];
    ASSERT_NE (group, device.getState().presets[(size_t) target]);
    const auto record = presetfile::recordBytes (t, source, group, LocalIRRecord());
    const auto file = files.dir.getChildFile ("import.patch");
    ASSERT_TRUE (file.replaceWithData (record.data(), record.size()));

    ASSERT_TRUE (c.proto.importPreset (target, file));
    ASSERT_TRUE (pumpUntil ([&] { return host->loadHints == 1; }, 20000)) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 20000));
    ASSERT_TRUE (drainMessageThread());

    const auto s = device.getState();
    EXPECT_EQ (s.presets[(size_t) target], group);
    EXPECT_EQ (s.currentPreset(), target) << device.dumpLog();
    EXPECT_EQ ((int) c.mirror.getDeviceStateByte (0), s.currentPreset());
    EXPECT_EQ (c.mirror.getStoredPreset (target), s.presets[(size_t) target]);
    if (t.sceneStateByte >= 0)
        EXPECT_EQ (c.mirror.getCurrentSceneIndex(), s.currentSceneIndex());
    EXPECT_EQ (asValues (c.mirror.getEditBuffer()), asValues (s.editBuffer)) << device.dumpLog();
}

INSTANTIATE_TEST_SUITE_P (Options, ImportAgreement,
                          ::testing::Combine (::testing::ValuesIn (sceneModels), ::testing::ValuesIn (sim::allBehaviours()),
                                              ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<Case>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + sim::describe (std::get<1> (info.param))
                                     + (std::get<2> (info.param) ? "_intoCurrent" : "_intoAnother");
                          });

//==============================================================================
// A device that stores a byte of what it is sent in a form of its own (a flag of an unused
// block, or of the scene's last byte) reads back otherwise than it was written, every time.
// Each road that reads the written slot back writes it once more, finds the same form again
// and follows the device: the save succeeds, the import goes on, and program and device agree.
/** A connection to one model's simulated device, with a folder for files. */
struct ModelConnection
{
    explicit ModelConnection (const FramingAModel& m) : model (m) {}
    const FramingAModel& model;
    sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
    TempFolder files;
};

struct OwnForm : ::testing::TestWithParam<std::tuple<FramingAModel, sim::SimAnswerForm>>, ModelConnection
{
    OwnForm() : ModelConnection (std::get<0> (GetParam())) {}
};

TEST_P (OwnForm, SavesAndImportsFollowTheDevicesFormAndGoOn)
{
    const auto& t = model.traits;
    const std::string name = model.name;
    sim::SimBehaviour behaviour;
    behaviour.storesOwnFlag = true;
    device.setBehaviour (behaviour);
    device.setAnswerForm (std::get<1> (GetParam()));
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    const auto writes = [&] { return device.requestCount (sim::SimRequest::presetWrite); };
    const int parts = t.presetPartByte ? t.sceneCount : 1;
    const auto flagged = [&] (int slot) {
        const auto s = device.getState();
        for (int scene = 0; scene < t.sceneCount; ++scene)
            if ((s.presets[(size_t) slot][(size_t) (scene * t.scene.size + sim::ownFlagByte (model.sim()))] & 0x40) == 0)
                return false;
        return true;
    };

    // Save in place.
    const int current = c.mirror.getCurrentPresetSlot();
    KivMidiTransmissionFramingA::PresetSave save;
    save.group = c.mirror.getEditBuffer();
    save.target = current;
    int result = -1, before = writes();
    ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }, 20000)) << device.dumpLog();
    EXPECT_EQ (result, 1);
    ASSERT_TRUE (settleLink (*c.io, 20000));
    EXPECT_EQ (writes() - before, parts);   // the flag is the model's own form: written once
    EXPECT_TRUE (flagged (current));

    // A single import of another editor's file (its older layout where the model has one).
    const int single = current == 3 ? 4 : 3, source = 6;
    const auto record = foreign::oldestBareRecord (name, t, source, device.getState().presets[(size_t) source]);
    const auto singleFile = files.dir.getChildFile ("other.patch");
    ASSERT_TRUE (singleFile.replaceWithData (record.data(), record.size()));
    before = writes();
    ASSERT_TRUE (c.proto.importPreset (single, singleFile));
    ASSERT_TRUE (pumpUntil ([&] { return host->loadHints == 1; }, 20000)) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 20000));
    EXPECT_EQ (writes() - before, parts);
    EXPECT_TRUE (flagged (single));

    // An all-presets import goes on past its first record.
    const int bulk[] = { 7, 8, 9 };
    std::vector<std::vector<uint8_t>> records;
    for (int slot : bulk)
        records.push_back (foreign::bareRecord (name, slot, device.getState().presets[(size_t) (slot + 3)]));
    const auto all = foreign::allFile (name, records);
    const auto allFile = files.dir.getChildFile ("all.patch");
    ASSERT_TRUE (allFile.replaceWithData (all.data(), all.size()));
    before = writes();
    ASSERT_TRUE (c.proto.importAllPresetList (allFile));
    ASSERT_TRUE (pumpUntil ([&] { return ! c.proto.isBulkImportRunning(); }, 30000)) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 20000, 300));
    EXPECT_EQ (writes() - before, parts * 3);
    for (int slot : bulk)
        EXPECT_TRUE (flagged (slot)) << slot;

    EXPECT_TRUE (host->failures.empty());
    const auto s = device.getState();
    for (int slot : { current, single, bulk[0], bulk[1], bulk[2] })
        EXPECT_EQ (c.mirror.getStoredPreset (slot), s.presets[(size_t) slot]) << slot;
    EXPECT_EQ ((int) c.mirror.getDeviceStateByte (0), s.currentPreset());
    EXPECT_EQ (c.mirror.getEditBuffer(), s.editBuffer) << device.dumpLog();
}

// The models whose preset writes are read back: every model whose device may keep a written
// preset in a form of its own (a one-message write, as Cindra's, too).
const auto readBackModels = framingAModelsWhere ([] (const FramingATraits& t) { return t.ownFormCount > 0; });
INSTANTIATE_TEST_SUITE_P (Models, OwnForm,
                          ::testing::Combine (::testing::ValuesIn (readBackModels),
                                              ::testing::Values (sim::SimAnswerForm::standard, sim::SimAnswerForm::minimal,
                                                                 sim::SimAnswerForm::longest)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + sim::describe (std::get<1> (info.param));
                          });

//==============================================================================
// An answer to a preset write names the slot written. One naming another slot (the repeat of an
// earlier write's answer, or one that came after the link's wait) arriving while a write waits
// is not that write's answer: the import waits for its own, and program and device agree on
// both slots afterwards.
struct OtherSlotsAnswer : ::testing::TestWithParam<FramingAModel>, ModelConnection
{
    OtherSlotsAnswer() : ModelConnection (GetParam()) {}
};

TEST_P (OtherSlotsAnswer, IsNotTakenForTheWaitingWrite)
{
    const auto& t = model.traits;
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    const int current = c.mirror.getCurrentPresetSlot();
    const int target = current == 3 ? 4 : 3, other = current == 2 ? 5 : 2, source = 6;
    const int parts = t.presetPartByte ? t.sceneCount : 1;
    // The answer to the write's last message stays with the device until the test lets it go.
    device.setFault (sim::SimRequest::presetWrite, sim::SimFault::held (1, parts - 1));

    const auto record = foreign::oldestBareRecord (model.name, t, source, device.getState().presets[(size_t) source]);
    const auto file = files.dir.getChildFile ("other.patch");
    ASSERT_TRUE (file.replaceWithData (record.data(), record.size()));
    ASSERT_TRUE (c.proto.importPreset (target, file));
    ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 20000)) << device.dumpLog();
    device.send ({ 0xF0, 0x43, 0x58, 0x70, 0x0B, 0x03, (uint8_t) other, 0x01, 0, 0, 0, 0, 0, 0, 0xF7 });
    ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (5000));
    ASSERT_TRUE (drainMessageThread());
    device.releaseHeldAnswers();
    ASSERT_TRUE (pumpUntil ([&] { return host->loadHints == 1; }, 20000)) << device.dumpLog();
    ASSERT_TRUE (settleLink (*c.io, 20000));

    EXPECT_TRUE (host->failures.empty());
    const auto s = device.getState();
    EXPECT_EQ (c.mirror.getStoredPreset (target), s.presets[(size_t) target]) << device.dumpLog();
    EXPECT_EQ (c.mirror.getStoredPreset (other), s.presets[(size_t) other]);
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), s.currentPreset());
}

INSTANTIATE_TEST_SUITE_P (Models, OtherSlotsAnswer, ::testing::ValuesIn (sceneModels),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Borel: its save writes the preset and, for a save as, lets the device copy its own edit
// buffer into the target.
struct BorelSaveAgreement : ::testing::TestWithParam<std::tuple<sim::SimBehaviour, bool>>
{
    const sim::SimBehaviour behaviour = std::get<0> (GetParam());
    const bool saveAs = std::get<1> (GetParam());
    sim::SimulatedBorel device;
    BorelLink link { device };
};

TEST_P (BorelSaveAgreement, ProgramAndDeviceEndEqualWithTheEditOnBothOrNeither)
{
    device.setBehaviour (behaviour);
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    auto& mirror = link.proto.mirror;
    const int current = mirror.getCurrentPresetSlot();
    const framingB::Preset preset = mirror.getEditBuffer();
    const int target = saveAs ? (current == 3 ? 4 : 3) : current;

    int result = -1;
    ASSERT_TRUE (link.proto.savePreset (preset, target, saveAs, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
    // An edit made while the save runs: block 1's first parameter (control change 11).
    const uint8_t value = (uint8_t) ((preset[12] + 1) % 100);
    mirror.setEditBufferByte (12, value);
    link.io->addControllerEvent (11, value, 5);

    ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }, 20000)) << device.dumpLog();
    EXPECT_EQ (result, 1);
    ASSERT_TRUE (link.drained());
    ASSERT_TRUE (settleLink (*link.io, 20000));
    ASSERT_TRUE (drainMessageThread());

    const auto s = device.getState();
    EXPECT_EQ (mirror.getCurrentPresetSlot(), s.currentPreset());
    const auto edit = mirror.getEditBuffer();
    EXPECT_EQ (sim::Bytes (edit.begin(), edit.end()), s.editBuffer) << device.dumpLog();
    const auto stored = *mirror.getStoredPreset (target);
    EXPECT_EQ (sim::Bytes (stored.begin(), stored.end()), s.presets[(size_t) target]) << "the program's copy of the target is the device's";
}

INSTANTIATE_TEST_SUITE_P (Options, BorelSaveAgreement,
                          ::testing::Combine (::testing::ValuesIn (sim::allBehaviours()), ::testing::Bool()),
                          [] (const ::testing::TestParamInfo<std::tuple<sim::SimBehaviour, bool>>& info) {
                              return sim::describe (std::get<0> (info.param)) + (std::get<1> (info.param) ? "_saveAs" : "_save");
                          });
