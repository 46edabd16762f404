// Writes whose answer names nothing of what they wrote, each confirmed by reading its regions back:
// every such kind of the operations' table, on every framing-A model, under each fault of the
// device's answer, and where the program's copy of a source IR is not what the device holds
// under its name; on Borel, its USB settings, whose controllers nothing answers. One oracle, from
// the simulated device's own state and request counts: nothing
// told done that the device does not hold, nothing told not done that it does, every copy the
// program keeps equal to the device, each region read once per write that went out, and a
// plain Save afterwards still saving in place.

#include "tests/shell/SimShellFixture.h"
#include "tests/presets/IRCaseSupport.h"
#include "device/CaptureSlotAccess.h"
#include "device/EditingDevice.h"
#include "device/FramingAInstances.h"
#include "device/IRDevice.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "link/NotificationId.h"
#include "device/SettingsDevice.h"
#include "support/CatalogueModels.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

namespace confirmationcells
{
using lumen::sim::SimFault;
using lumen::sim::SimRequest;
using lumen::test::pumpUntil;
using Kind = device::Operations::Kind;

/** The device's faults on the write itself. */
enum class Fault
{
    none,
    answerLost,   ///< the device takes the write and its answer is lost
    writeLost,    ///< the write is lost and the answer to an earlier one of its kind comes instead
    answerLate,   ///< taken, answered only after the link's wait
    garbled,      ///< taken, its answer garbled
    deviceChoice, ///< taken and answered, then the device's user chooses another preset
    lost          ///< the write is lost, and nothing answers it
};

const char* nameOf (Fault f)
{
    switch (f)
    {
        case Fault::none:         return "Clean";
        case Fault::answerLost:   return "AnswerLost";
        case Fault::writeLost:    return "WriteLostStaleAnswer";
        case Fault::answerLate:   return "AnswerLate";
        case Fault::garbled:      return "AnswerGarbled";
        case Fault::deviceChoice: return "DeviceChoice";
        case Fault::lost:         return "WriteLost";
    }
    return "";
}

constexpr Fault faults[] = { Fault::none, Fault::answerLost, Fault::writeLost, Fault::answerLate, Fault::garbled, Fault::deviceChoice, Fault::lost };

/** The kinds the confirmation serves on `m`, each with the device's message that carries the
    write; nothing where the model has no such kind, or its answer names what it wrote. */
std::optional<SimRequest> writeOf (Kind kind, const lumen::test::CatalogueModel& m)
{
    if (m.row == nullptr)
    {
        // Borel: its USB settings go as controllers, which nothing answers.
        if (kind == Kind::settingsWrite)
            return SimRequest::controlChange;
        return std::nullopt;
    }
    switch (kind)
    {
        case Kind::irApply:      if (m.row->collectionIRCount == 0) return std::nullopt; return SimRequest::libraryIrApply;
        case Kind::irPaste:      return SimRequest::irPaste;
        case Kind::irDelete:     return SimRequest::irDelete;
        case Kind::captureDelete:if (m.row->captureSlotLimit == 0) return std::nullopt; return SimRequest::captureDelete;
        case Kind::settingsWrite:return SimRequest::systemSettingsWrite;
        case Kind::midiMapApply: return SimRequest::ccTableWrite;
        case Kind::sceneCopy:
            if (m.row->sceneCount < 2 || m.row->sceneStateByte < 0)
                return std::nullopt;
            return SimRequest::currentPresetWrite;
        default:                 return std::nullopt;
    }
}

/** Whether the cell's write goes as Borel's USB controllers. */
bool borelUsb (const lumen::test::CatalogueModel& m, Kind kind) { return m.row == nullptr && kind == Kind::settingsWrite; }

struct Cell
{
    lumen::test::CatalogueModel model;
    Kind kind;
    Fault fault;
    bool staleSource = false;   ///< the program's copy of the source IR has other samples than the device's, under its name
    lumen::sim::SimAnswerForm form = lumen::sim::SimAnswerForm::standard;
};

std::string cellName (const ::testing::TestParamInfo<Cell>& info)
{
    const auto& c = info.param;
    return std::string (c.model.name) + "_" + lumen::sim::describe (c.form) + "_" + device::Operations::nameOf (c.kind) + "_" + nameOf (c.fault)
           + (c.staleSource ? "_StaleSource" : "");
}

void PrintTo (const Cell& c, std::ostream* os)
{
    *os << c.model.name << lumen::sim::describe (c.form) << device::Operations::nameOf (c.kind) << nameOf (c.fault);
}

std::vector<Cell> cells()
{
    std::vector<Cell> all;
    for (const auto& m : lumen::test::catalogueModels())
    {
        for (auto kind : device::Operations::kinds)
        {
            if (! writeOf (kind, m))
                continue;
            for (auto f : faults)
            {
                // The MIDI map's table is answered by nothing: only its loss is a fault of it.
                if (kind == Kind::midiMapApply && f != Fault::none && f != Fault::lost)
                    continue;
                for (auto form : { lumen::sim::SimAnswerForm::standard, lumen::sim::SimAnswerForm::minimal, lumen::sim::SimAnswerForm::longest })
                {
                    all.push_back ({ m, kind, f, false, form });
                    if (kind == Kind::irPaste || kind == Kind::irApply)
                        all.push_back ({ m, kind, f, true, form });
                }
            }
        }
    }
    return all;
}

/** `ir` with other samples under the same record. */
lumen::sim::SimIr otherSamples (lumen::sim::SimIr ir)
{
    for (auto& s : ir.samples)
        s = s * 0.5f + 0.001f;
    return ir;
}

struct ConfirmationCells : SimShellFixture, ::testing::WithParamInterface<Cell>
{
    int source = -1, target = -1, current = -1, other = -1;
    std::vector<uint8_t> sentBlock;

    void SetUp() override
    {
        SimShellFixture::SetUp();
        const auto& c = GetParam();
        auto made = c.model.row != nullptr ? c.model.makeDevice() : simulatedDevice (c.model.sim->modelName);
        made->setAnswerForm (c.form);
        made->withState ([this, &c] (lumen::sim::SimDeviceState& s) {
            current = s.currentPreset();
            other = current == 0 ? 1 : 0;
            int withIR = -1;
            for (int i = 0; i < (int) s.presetIrs.size() && withIR < 0; ++i)
                if (i != current && s.presetIrs[(size_t) i].crc() != 0)
                    withIR = i;
            if (c.kind == Kind::irPaste)
            {
                source = withIR;
                target = current;   // the paste writes the preset the device plays
            }
            if (c.kind == Kind::irApply)
            {
                source = 0;
                target = current;
            }
            if (c.kind == Kind::irDelete)
                target = withIR;   // a slot that holds an IR, so that its deletion shows
            if (c.kind == Kind::captureDelete)
                for (int i = 0; i < (int) s.captures.size() && target < 0; ++i)
                    if (! s.captures[(size_t) i].name().empty())
                        target = i;
            if (c.kind == Kind::sceneCopy)
            {
                // The current scene over the next one: the edit buffer as the device should
                // then hold it, from its own scenes.
                const auto size = (size_t) sceneSize();
                const int from = s.currentSceneIndex();
                target = (from + 1) % scenes();
                sentBlock = s.editBuffer;
                std::copy_n (s.editBuffer.begin() + (std::ptrdiff_t) (size * (size_t) from), size,
                             sentBlock.begin() + (std::ptrdiff_t) (size * (size_t) target));
            }
            if (c.staleSource && source >= 0)
            {
                // What the program will cache of the source at the connect...
                auto& ir = c.kind == Kind::irPaste ? s.presetIrs[(size_t) source] : s.libraryIrs[(size_t) source];
                staleCopy = ir;
                // ...the device then holds other samples under that name (set after the connect).
                freshCopy = otherSamples (ir);
            }
        });
        plugIn (std::move (made), c.model.deviceId);
        if (c.staleSource)
            sim->withState ([this, &c] (lumen::sim::SimDeviceState& s) {
                (c.kind == Kind::irPaste ? s.presetIrs : s.libraryIrs)[(size_t) source] = freshCopy;
            });
        if (c.fault == Fault::writeLost && (c.kind == Kind::irDelete || c.kind == Kind::captureDelete))
            answerOnceBefore();
    }

    /** The same slot emptied once before, then given back its content on the device and read
        again by the program: the device has an answer to an earlier deletion of the slot that
        it can repeat in place of the cell's. */
    void answerOnceBefore()
    {
        const auto& c = GetParam();
        const auto before = sim->getState();
        ASSERT_TRUE (start());
        settle();
        sim->withState ([&] (lumen::sim::SimDeviceState& s) {
            if (c.kind == Kind::irDelete)
                s.presetIrs[(size_t) target] = before.presetIrs[(size_t) target];
            else
                s.captures[(size_t) target] = before.captures[(size_t) target];
        });
        if (c.kind == Kind::irDelete)
            device::framingAProtocol (c.model.deviceId)->rereadIR (false, target);
        else
            model().captures()->resetAllNames();
        settle();
        hideHint();
        ASSERT_EQ (stateHolds (sim->getState()), false) << "the slot holds its content again";
    }

    static void hideHint()
    {
        if (auto* hint = CommonCode::GetInstancePtr()->getHintPanel())
            hint->setVisible (false);
    }

    lumen::sim::SimIr staleCopy, freshCopy;

    device::ModelDevice& model() const { return *device::forId (GetParam().model.deviceId); }
    int sceneSize() const { return GetParam().model.sim->sceneSize; }
    int scenes() const { return GetParam().model.sim->scenesPerPreset; }
    UserDataFramingA& mirror() const { return *device::framingAMirror (GetParam().model.deviceId); }

    void setFault (SimRequest write, Fault f)
    {
        if (borelUsb (GetParam().model, GetParam().kind))
            return setUsbFault (f);
        // A scene copy goes as one message per scene: the faults of its answer hit the last
        // one, so that the device takes the whole copy; a lost message is the scene copied
        // into, its stale answer the one before's.
        int taken = 0, into = 0;
        if (GetParam().kind == Kind::sceneCopy)
        {
            taken = scenes() - 1;
            into = target;
        }
        switch (f)
        {
            case Fault::none: break;
            case Fault::answerLost:   sim->setFault (write, SimFault::unanswered (1, taken)); break;
            case Fault::writeLost:    sim->setFault (write, SimFault::stale (1, into)); break;
            case Fault::answerLate:   sim->setFault (write, SimFault::afterNext (1, taken)); break;
            case Fault::garbled:      sim->setFault (write, SimFault::corrupt (-1, 1, taken)); break;
            case Fault::deviceChoice: sim->setFault (write, SimFault::chooseAfter (other, taken)); break;
            case Fault::lost:         sim->setFault (write, SimFault::silence (1, into)); break;
        }
    }

    /** Borel's USB controllers are answered by nothing: a fault of the write is a controller
        lost, or the device's choice after it; a fault of the answer hits the read of the global
        parameters that confirms them (lost, an earlier read's answer in its place, late,
        garbled). */
    void setUsbFault (Fault f)
    {
        switch (f)
        {
            case Fault::none: break;
            case Fault::answerLost:   sim->setFault (SimRequest::systemSettingsRead, SimFault::unanswered (1)); break;
            case Fault::writeLost:
                sim->setFault (SimRequest::controlChange, SimFault::silence (1));
                sim->setFault (SimRequest::systemSettingsRead, SimFault::stale (1));
                break;
            case Fault::answerLate:   sim->setFault (SimRequest::systemSettingsRead, SimFault::afterNext (1)); break;
            case Fault::garbled:      sim->setFault (SimRequest::systemSettingsRead, SimFault::corrupt (-1, 1)); break;
            case Fault::deviceChoice: sim->setFault (SimRequest::controlChange, SimFault::chooseAfter (other)); break;
            case Fault::lost:         sim->setFault (SimRequest::controlChange, SimFault::silence (1)); break;
        }
    }

    /** Borel's USB settings bytes in the device's global parameters. */
    static constexpr int usbFirstByte = 4;

    /** Starts the cell's operation; false when it did not start. */
    bool start()
    {
        const auto& c = GetParam();
        switch (c.kind)
        {
            case Kind::irApply: return model().irs()->apply (source);
            case Kind::irPaste: return model().irs()->paste (source, target);
            case Kind::irDelete: return model().irs()->deletePresetIR (target);
            case Kind::captureDelete: return target >= 0 && model().captures()->deleteCapture ((uint8_t) target);
            case Kind::sceneCopy: return model().editing()->copyCurrentSceneTo (target);
            case Kind::settingsWrite:
            {
                if (c.model.row == nullptr)
                {
                    // As the USB dialog's OK: the three values, each other than the device's.
                    using Usb = device::SettingsDevice::Usb;
                    auto& settings = *model().settings();
                    const auto other = [&settings] (Usb u) { return (uint8_t) (settings.usb (u) == 7 ? 8 : 7); };
                    sentBlock = { (uint8_t) (settings.usb (Usb::routing) == 0 ? 1 : 0), other (Usb::record), other (Usb::playback) };
                    settings.storeUsb (sentBlock[0], sentBlock[1], sentBlock[2]);
                    return true;
                }
                auto& settings = *model().settings();
                // A byte the settings panel writes: the boot picture's choice.
                const int index = 5;
                const auto value = (uint8_t) (settings.blockByte (index) == 0 ? 1 : 0);
                if (! settings.editBlock ({ { index, value } }))
                    return false;
                sentBlock = settings.block();
                settings.writeBlock();
                return true;
            }
            case Kind::midiMapApply:
            {
                auto table = model().settings()->midiMap();
                if (table.empty())
                    return false;
                table[0] = (uint8_t) (table[0] == 20 ? 21 : 20);
                sentBlock = table;
                return model().settings()->applyMidiMap (table);
            }
            default: return false;
        }
    }

    /** Whether the device holds what the cell's write sends, from its own state. */
    bool deviceHolds (const lumen::sim::SimDeviceState& s) const { return stateHolds (s); }

    /** The device's USB settings, from its global parameters. */
    static std::vector<uint8_t> usbOf (const lumen::sim::SimDeviceState& s)
    {
        return { s.systemSettings.begin() + usbFirstByte, s.systemSettings.begin() + usbFirstByte + 3 };
    }

    bool stateHolds (const lumen::sim::SimDeviceState& s) const
    {
        switch (GetParam().kind)
        {
            case Kind::irApply:
            {
                const auto& want = s.libraryIrs[(size_t) source];
                return s.presetIrs[(size_t) target].record == want.record && s.presetIrs[(size_t) target].samples == want.samples;
            }
            case Kind::irPaste:
            {
                const auto& want = s.presetIrs[(size_t) source];
                return s.presetIrs[(size_t) target].record == want.record && s.presetIrs[(size_t) target].samples == want.samples;
            }
            case Kind::irDelete: return s.presetIrs[(size_t) target].crc() == 0;
            case Kind::captureDelete: return s.captures[(size_t) target].name().empty();
            case Kind::settingsWrite: return GetParam().model.row == nullptr ? usbOf (s) == sentBlock : s.systemSettings == sentBlock;
            case Kind::midiMapApply: return s.ccTable == sentBlock;
            // The copy in the edit buffer of the preset it was made in.
            case Kind::sceneCopy: return s.currentPreset() == current && s.editBuffer == sentBlock;
            default: return false;
        }
    }
};

TEST_P (ConfirmationCells, TellsOnlyWhatTheDeviceHolds)
{
    const auto& c = GetParam();
    if (c.kind == Kind::irPaste || c.kind == Kind::irApply)
        ASSERT_GE (source, 0) << "a source IR";
    if (c.kind == Kind::captureDelete || c.kind == Kind::irDelete)
        ASSERT_GE (target, 0) << "a slot with something to delete";
    const auto write = *writeOf (c.kind, c.model);
    const bool isIR = c.kind == Kind::irApply || c.kind == Kind::irPaste || c.kind == Kind::irDelete;
    const bool library = c.kind == Kind::irApply;
    const auto samplesRead = [this] { return sim->requestCount (SimRequest::irSamplesRead) + sim->requestCount (SimRequest::librarySamplesRead); };
    const int samplesBefore = samplesRead(), writesBefore = sim->requestCount (write);
    const int infoBefore = sim->requestCount (SimRequest::captureInfoRead), globalsBefore = sim->requestCount (SimRequest::systemSettingsRead);
    const int editReadsBefore = sim->requestCount (SimRequest::currentPresetRead);
    if (c.kind == Kind::sceneCopy)
    {
        ASSERT_GE (target, 1) << "a scene copied into that has an earlier message before it";
        ASSERT_FALSE (deviceHolds (sim->getState())) << "the copy changes the edit buffer";
    }

    const BusRecorder bus;
    setFault (write, c.fault);
    ASSERT_TRUE (start());
    ASSERT_TRUE (pumpUntil ([this] { return ! operations().busy(); }, 60000)) << sim->dumpLog (60);
    ASSERT_TRUE (settled()) << sim->dumpLog (60);
    ASSERT_TRUE (lumen::test::drainDeferred (1));
    sim->clearFaults();

    const auto now = sim->getState();
    const bool holds = deviceHolds (now);
    const auto told = hintShown();
    const auto notDone = juce::translate ("Operation Not Done"), notKnown = juce::translate ("Operation Uncertain");

    // Nothing told that the device's state belies.
    if (told == notDone)
        EXPECT_FALSE (holds) << "told not done of a write the device holds";
    if (! holds)
        EXPECT_TRUE (told == notDone || told == notKnown) << "a write the device lacks, told: " << told;
    if (c.kind == Kind::irPaste && told == juce::translate ("Paste IR Successfully"))
        EXPECT_TRUE (holds);
    if (c.fault == Fault::none && ! c.staleSource)
        EXPECT_TRUE (holds && told != notDone && told != notKnown) << "a clean write is told done: " << told;
    if (bus.count (NOTIFY_PRESET_IR_DELETED) > 0)
        EXPECT_TRUE (holds) << "the IR views were told of a deletion the device does not hold";
    // The device took it and nothing else went wrong but its answer: where the read-back shows
    // it, the user is not told that it lacks it.
    if (c.staleSource && c.fault == Fault::none)
        EXPECT_TRUE (holds && told != notDone && told != notKnown) << "a source trusted by name is read again before doubt: " << told;
    // Answered on time by an earlier answer while the write itself was lost: the read-back
    // shows the device lacks it, which is known, not a doubt. (Where the device has an earlier
    // answer of the kind to repeat.)
    const bool staleAnswered = c.fault == Fault::writeLost && (c.kind == Kind::sceneCopy || c.kind == Kind::irDelete || c.kind == Kind::captureDelete);
    if (staleAnswered && ! holds)
        EXPECT_EQ (told, notDone) << "a write read back as lacking after an answer on time";

    // Every copy the program keeps is the device's.
    if (isIR)
    {
        for (int s = 0; s < mirror().traits.presetCount; ++s)
            ircases::expectCacheIsTheDevices (model().irs()->presetIRCache (s), now.presetIrs[(size_t) s], s);
        EXPECT_EQ (model().irs()->presetIRName (target), juce::String (now.presetIrs[(size_t) target].name()));
        if (library)
            ircases::expectCacheIsTheDevices (model().irs()->libraryCache (source), now.libraryIrs[(size_t) source], source);
    }
    if (c.kind == Kind::captureDelete)
        EXPECT_EQ (model().captures()->names()[target], juce::String (now.captures[(size_t) target].name())) << "capture slot " << target;
    if (borelUsb (c.model, c.kind))
    {
        using Usb = device::SettingsDevice::Usb;
        const auto& settings = *model().settings();
        EXPECT_EQ ((std::vector<uint8_t> { (uint8_t) settings.usb (Usb::routing), (uint8_t) settings.usb (Usb::record), (uint8_t) settings.usb (Usb::playback) }),
                   usbOf (now));
    }
    else if (c.kind == Kind::settingsWrite)
        EXPECT_EQ (model().settings()->block(), now.systemSettings);
    if (c.kind == Kind::midiMapApply)
        EXPECT_EQ (model().settings()->midiMap(), now.ccTable);
    if (c.kind == Kind::sceneCopy)
    {
        EXPECT_EQ (mirror().getEditBuffer(), now.editBuffer) << "the edit buffer shown is the device's";
        if (c.fault != Fault::deviceChoice)
            EXPECT_EQ (mirror().getCurrentSceneIndex(), now.currentSceneIndex()) << "the scene shown is the device's";
        // The edit buffer read back once, as one read of it goes (a preset the device's user
        // chose is read on its own).
        if (c.fault != Fault::deviceChoice)
        {
            const int oneRead = c.model.sim->presetPartByte ? scenes() : 1;
            EXPECT_EQ (sim->requestCount (SimRequest::currentPresetRead) - editReadsBefore, oneRead) << sim->dumpLog (40);
        }
    }

    // Each IR region read once for each write that reached the device, and once more for a
    // source read again (a stale one always is; another only where the target reads otherwise).
    if (isIR && c.kind != Kind::irDelete)
    {
        const int chunks = irSampleCount / 32;
        const int writes = juce::jmax (1, sim->requestCount (write) - writesBefore);
        const int reads = samplesRead() - samplesBefore;
        EXPECT_GE (reads, chunks * writes) << "the target's samples are read back";
        EXPECT_LE (reads, chunks * (writes + 1)) << "each region read once per write, and a source once";
        if (c.fault == Fault::none && ! c.staleSource)
            EXPECT_EQ (reads, chunks) << "the target's samples read once";
    }

    // The emptied slot's record read back once, as every slot's name is read; the USB
    // settings' global parameters once, and once more where the first read cannot tell.
    if (c.kind == Kind::captureDelete && c.fault == Fault::none)
        EXPECT_EQ (sim->requestCount (SimRequest::captureInfoRead) - infoBefore, (int) now.captures.size());
    if (borelUsb (c.model, c.kind))
    {
        const int reads = sim->requestCount (SimRequest::systemSettingsRead) - globalsBefore;
        EXPECT_GE (reads, 1);
        EXPECT_LE (reads, 2);
        if (c.fault == Fault::none)
            EXPECT_EQ (reads, 1);
    }

    // A plain Save then saves in place wherever the device stands on the slot it edits.
    const int standing = now.currentPreset();
    ASSERT_TRUE (model().presets().savesInPlace (standing)) << "a plain Save stays a Save on slot " << standing;
    for (int round = 0; round < 2; ++round)
    {
        bool finished = false, ok = false;
        ASSERT_TRUE (model().presets().save (standing, false, {}, [&] (writecheck::Ending e) { finished = true; ok = e == writecheck::Ending::done; }));
        ASSERT_TRUE (pumpUntil ([&] { return finished; }, 30000)) << sim->dumpLog (40);
        EXPECT_TRUE (ok);
        settle();
        EXPECT_EQ (sim->getState().presets[(size_t) standing], programStored (standing)) << "save " << round + 1;
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, ConfirmationCells, ::testing::ValuesIn (cells()), cellName);
} // namespace confirmationcells
