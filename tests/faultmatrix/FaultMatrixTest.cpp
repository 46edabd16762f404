// Every model against its simulated device, each fault the device can inject, during each long
// transfer the model has. Every cell: the transfer ends (no hang), the queue empties, the outcome
// is told (success after a harmless fault, a failure after a lost, refused or unplugged message),
// and the mirror holds what the device confirmed and nothing else. The framing-A models share one
// table; Borel (framing B) has its own transfers and its own row.

#include "support/BorelProbe.h"
#include "BorelConnection.h"
#include "Protocol2Support.h"
#include "SimConnection.h"
#include "link/KivLibUSBManager.h"
#include "link/VirtualInputDelay.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "support/LinkSettle.h"
#include "protocol/IRImport.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/codec/IRRecords.h"
#include "protocol/framingA/PresetFiles.h"
#include "tests/sim/FramingBResponder.h"
#include <chrono>
#include <optional>
#include <set>
#include <thread>

using namespace lumen::test;
using K = lumen::sim::SimRequest;
using lumen::sim::SimFault;

namespace
{
using Model = FramingAModel;

const auto models = framingAModels();

// The last two columns are no fault: the device answers every message, its acknowledgements in
// the least or the longest form their tables allow. standardAnswers, in no column, names the
// fixed form for the cells of a fault of their own.
enum class Fault { silence, late, duplicate, corrupt, truncate, unplug, refuse, minimalAnswers, longestAnswers, standardAnswers };
const Fault faults[] = { Fault::silence, Fault::late, Fault::duplicate, Fault::corrupt, Fault::truncate, Fault::unplug, Fault::refuse,
                         Fault::minimalAnswers, Fault::longestAnswers };
const char* const faultNames[] = { "silence", "late", "duplicate", "corrupt", "truncate", "unplug", "refuse", "minimalAnswers", "longestAnswers",
                                    "standardAnswers" };

/** The answer form of a column. */
lumen::sim::SimAnswerForm answerFormOf (Fault f)
{
    return f == Fault::minimalAnswers ? lumen::sim::SimAnswerForm::minimal
         : f == Fault::longestAnswers ? lumen::sim::SimAnswerForm::longest
                                      : lumen::sim::SimAnswerForm::standard;
}

enum class Transfer { connect, save, saveAs, presetImport, irUpload, irReadBack, bootPicture, captureUpload,
                      presetImportWithIR, irExport, bulkImport, captureInfo, sceneCopy, presetIRImport };
const Transfer transfers[] = { Transfer::connect, Transfer::save, Transfer::saveAs, Transfer::presetImport,
                               Transfer::irUpload, Transfer::irReadBack, Transfer::irExport, Transfer::bootPicture, Transfer::captureUpload,
                               Transfer::captureInfo, Transfer::sceneCopy, Transfer::bulkImport, Transfer::presetIRImport };
const char* const transferNames[] = { "connect", "save", "saveAs", "presetImport", "irUpload", "irReadBack", "bootPicture",
                                      "captureUpload", "presetImportWithIR", "irExport", "bulkImport", "captureInfo", "sceneCopy",
                                      "presetIRImport" };

/** The request kind a transfer's fault hits, how many of them pass first (so the fault lands
    in the middle of the transfer), and whether the device's answer carries a status it can
    refuse with (the others are answered normally under a refusal). */
struct Target { K kind; int skip; bool hasStatus; };

Target targetOf (Transfer t)
{
    switch (t)
    {
        case Transfer::connect:       return { K::presetRead, 7, false };
        case Transfer::save:          return { K::presetWrite, 1, true };
        case Transfer::saveAs:        return { K::saveAs, 0, false };
        case Transfer::presetImport:  return { K::presetWrite, 1, true };
        // An IR chunk's acknowledgement carries progress (2, or 3 for the last), not a verdict:
        // the device has no refusal for it, so a refuse fault is answered normally.
        case Transfer::irUpload:      return { K::librarySamplesWrite, 10, false };
        case Transfer::presetIRImport: return { K::irSamplesWrite, 10, false };
        case Transfer::irReadBack:    return { K::irSamplesRead, 10, false };
        case Transfer::irExport:      return { K::irSamplesRead, 10, false };
        case Transfer::bootPicture:   return { K::bootPicture, 5, false };
        // A capture is its info record and its data: the fault hits a data packet, or the record.
        case Transfer::captureUpload: return { K::captureLoad, 5, false };
        case Transfer::captureInfo:   return { K::captureSetInfo, 0, false };
        // The second of the three scene messages.
        case Transfer::sceneCopy:     return { K::currentPresetWrite, 1, true };
        case Transfer::bulkImport:    return { K::presetWrite, 1, true };
        default:                      break;
    }
    return { K::unknown, 0, false };
}

/** The device's fault; `commandByte` is where the framing's command sits (a corrupt answer
    names another command). */
SimFault simFault (Fault f, const Target& target, int commandByte)
{
    switch (f)
    {
        case Fault::silence:   return SimFault::silence (juce::KIV_MIDI_IO::SendData::defaultMaxSends, target.skip);
        case Fault::late:      return SimFault::late (300, 1, target.skip);
        case Fault::duplicate: return SimFault::duplicate (1, target.skip);
        case Fault::corrupt:   return SimFault::corrupt (commandByte, 1, target.skip);
        case Fault::truncate:  return SimFault::truncate (-1, 1, target.skip);
        case Fault::unplug:    return SimFault::unplugAfter (target.skip);
        case Fault::refuse:    return SimFault::refuse (-1, target.skip);
        case Fault::minimalAnswers:
        case Fault::longestAnswers:
        case Fault::standardAnswers: return {};
    }
    return {};
}

/** Whether the machine's load may have outrun the link's wait on the device's late answer: the
    device sent it, plus the longest the program took to take a message from the port since the
    fault was armed, at least about as long after the request as the link waits for an answer
    (ms of device time, the same for both framings). The link then takes a write it sends once
    for unanswered, as it takes a silent device's, though the device took the write: the
    operation ends unconfirmed and reads back what the device holds. Waits until the late
    answers have been handed over; call once the transfer ended. */
bool lateAnswerOutranTheWait (lumen::sim::SimulatedDevice& device, int linkWaitMs = 1000)
{
    EXPECT_TRUE (pumpUntil ([&device] { return ! device.hasLateAnswersPending(); }, 15000));
    EXPECT_TRUE (virtualBackend()->waitUntilInputIdle (10000));
    const double handOverMs = juce::takeLongestVirtualInputDelayMs();
    // The device logs a request just after the link took the time its wait counts from.
    const double outranAfterMs = 0.9 * deviceMs (linkWaitMs);
    double requested = -1.0;
    bool outran = false;
    for (const auto& e : device.getLog())
    {
        if (! e.fromDevice && e.note.rfind ("fault late", 0) == 0)
            requested = e.timeMs;
        else if (e.fromDevice && e.note == "late" && requested >= 0.0)
        {
            outran = outran || e.timeMs - requested + handOverMs >= outranAfterMs;
            requested = -1.0;
        }
    }
    return outran;
}

/** Pumps until `done` or the cap; once the device has vanished, the USB watcher reports the
    departure (as the hot-plug source does) and the link closes the ports. */
bool runUntil (lumen::sim::SimulatedDevice& device, juce::KIV_MIDI_IO* io, const std::function<bool()>& done, int capMs)
{
    bool departed = false;
    return pumpUntil ([&] {
        if (! departed && ! device.isPlugged())
        {
            departed = true;
            io->hotPlugEvent (juce::KivLibUSBManager::HotPlugLeft);
        }
        return done();
    }, capMs);
}

/** The upload of "cab" into library slot `slot` or preset `slot`'s own IR: three clicks, read
    from a WAV written into `folder` as the IR panels read one. Nothing where the WAV could not be
    written or read. */
std::optional<KivMidiTransmissionFramingA::IRUpload> cabUpload (KivMidiTransmissionFramingA& proto, const juce::File& folder,
                                                                bool library, int slot)
{
    std::vector<float> samples (3000, 0.0f);
    samples[3] = 0.7f, samples[30] = -0.3f, samples[300] = 0.1f;
    const auto wav = folder.getChildFile ("cab.wav");
    if (! writeWav (wav, 48000.0, 24, { samples }))
        return std::nullopt;
    KivMidiTransmissionFramingA::IRUpload upload;
    upload.target = library ? KivMidiTransmissionFramingA::IRTarget::library : KivMidiTransmissionFramingA::IRTarget::preset;
    upload.slot = slot;
    upload.name = "cab";
    if (proto.readIRFromAudioFile (wav, upload.block.data()) != "")
        return std::nullopt;
    return upload;
}

/** An all-presets file whose first records bring `preset (slot)` into each of `slots`, in order;
    the others name no slot of the model and are passed over. */
std::vector<uint8_t> allPresetFile (const FramingATraits& t, const std::vector<int>& slots,
                                    const std::function<std::vector<uint8_t> (int)>& preset)
{
    std::vector<uint8_t> bytes (presetfile::allFileSizeOf (t), 0);
    for (int i = 0; i < t.patchFiles.recordsPerAllFile; ++i)
    {
        const bool named = i < (int) slots.size();
        const int slot = named ? slots[(size_t) i] : 200;
        const auto r = presetfile::recordBytes (t, slot, named ? preset (slot) : std::vector<uint8_t> ((size_t) t.groupSize(), 0), {});
        std::copy (r.begin(), r.end(), bytes.begin() + (long) (r.size() * (size_t) i));
    }
    return bytes;
}

using Cell = std::tuple<Model, Fault, Transfer>;

/** One cell of a framing-A model. */
struct FaultMatrix : ::testing::TestWithParam<Cell>
{
    const Model& model = std::get<0> (GetParam());
    const Fault fault = std::get<1> (GetParam());
    const Transfer transfer = std::get<2> (GetParam());
    lumen::sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
    const FramingATraits& t = model.traits;

    /** Whether the fault makes the transfer fail: a message lost for good, the device gone, or
        a write refused. */
    bool failing() const
    {
        return fault == Fault::silence || fault == Fault::unplug || (fault == Fault::refuse && targetOf (transfer).hasStatus)
            || unconfirmedOnce();
    }

    /** A write sent once whose answer the program cannot read (corrupt, cut short): it is not
        sent again, so it ends unconfirmed, and the program reads back what the device holds.
        The save-as copy's acknowledgement, cut in half, still carries all the check reads. (A
        scene copy's read-back judges it: the scene copied into is the part whose answer is
        hit, taken by the device, and the parts after it hold what they held.) */
    bool unconfirmedOnce() const
    {
        return (fault == Fault::corrupt && (transfer == Transfer::save || transfer == Transfer::saveAs))
            || (fault == Fault::truncate && transfer == Transfer::save)
            || lateOutran;
    }

    /** A late answer to a write sent once that the load delayed past the link's wait
        (judgeLateAnswer). */
    bool lateOutran = false;

    /** Once the transfer ended, `unconfirmed` or not: an unconfirmed end of a late cell is the
        road of a late answer the load delayed past the link's wait, where it may have. */
    void judgeLateAnswer (bool unconfirmed)
    {
        if (fault == Fault::late && unconfirmed)
            lateOutran = lateAnswerOutranTheWait (device);
    }

    /** Arms the fault, and for an unplug makes the USB watcher report the departure when the
        device vanishes, as the hot-plug source does. */
    void armFault()
    {
        auto target = targetOf (transfer);
        // A model without part bytes writes a preset in one message: the fault hits that one.
        if (target.kind == K::presetWrite && ! t.presetPartByte)
            target.skip = 0;
        device.setFault (target.kind, simFault (fault, target, 4));
        device.setAnswerForm (answerFormOf (fault));
        juce::takeLongestVirtualInputDelayMs();   // a late answer's hand-over counts from here
    }

    bool runUntil (const std::function<bool()>& done, int capMs = 20000) { return ::runUntil (device, c.io, done, capMs); }

    bool queueEmpties() { return pumpUntil ([this] { return c.io->getNumPendingMessages() == 0; }, 15000); }

    /** After an unplug the transfer ends with its ports, not at a time limit: once they have
        closed and what was handed to the message thread has run, `ended` holds. */
    void expectEndsWithThePorts (const std::function<bool()>& ended)
    {
        if (fault != Fault::unplug)
            return;
        ASSERT_TRUE (runUntil ([&] { return ! c.io->isOutputOpen(); })) << device.dumpLog();
        ASSERT_TRUE (drainMessageThread());
        EXPECT_TRUE (ended()) << "still waiting after its ports closed";
    }

    /** Each preset of the mirror is the device's or the one it held before. */
    void expectPresetsConfirmed (const std::vector<std::vector<uint8_t>>& before)
    {
        const auto s = device.getState();
        const auto presets = c.mirror.getStoredPresets();
        ASSERT_EQ (presets.size(), s.presets.size());
        for (size_t i = 0; i < s.presets.size(); ++i)
            EXPECT_TRUE (presets[i] == s.presets[i] || presets[i] == before[i]) << "slot " << i;
    }

    std::vector<std::vector<uint8_t>> mirrorPresets() { return c.mirror.getStoredPresets(); }

    std::vector<uint8_t> changedPreset (int slot)
    {
        auto g = device.getState().presets[(size_t) slot];
        for (size_t i = 0; i < 8 && i < g.size(); ++i)
            g[i] = (uint8_t) ('F' + i);   // the name's first bytes
        return g;
    }
};
} // namespace

TEST_P (FaultMatrix, TransferEndsToldAndMirrorConfirmed)
{
    const auto& simTraits = device.traits();
    if ((transfer == Transfer::captureUpload || transfer == Transfer::captureInfo) && ! t.hasCaptureSlots)
        GTEST_SKIP() << "no capture slots";
    if (transfer == Transfer::sceneCopy && (t.sceneCount < 2 || t.sceneStateByte < 0))
        GTEST_SKIP() << "no scenes";
    if (transfer == Transfer::bootPicture && simTraits.bootPictureBytes == 0)
        GTEST_SKIP() << "no boot picture";
    if (transfer == Transfer::connect)
    {
        const auto before = mirrorPresets();
        armFault();
        c.startConnect();
        const bool ended = runUntil ([&] { return c.connected() || (! c.io->isInputOpen() && ! c.io->isOutputOpen()); }, 60000);
        ASSERT_TRUE (ended) << device.dumpLog();
        EXPECT_TRUE (queueEmpties());
        if (fault == Fault::unplug)
            EXPECT_FALSE (c.connected());
        else
            EXPECT_TRUE (c.connected());
        if (fault == Fault::silence)
            EXPECT_TRUE (pumpUntil ([&] { return c.posts (NOTIFY_DEVICE_NOT_ANSWERING) > 0; }, 3000));
        expectPresetsConfirmed (before);
        if (! failing())
            expectMirrorEqualsDevice (c);
        return;
    }

    ASSERT_TRUE (c.connect()) << device.dumpLog();
    c.bus.clear();
    const auto before = mirrorPresets();
    armFault();

    switch (transfer)
    {
        case Transfer::save:
        case Transfer::saveAs:
        {
            KivMidiTransmissionFramingA::PresetSave save;
            save.target = 3;
            save.group = changedPreset (3);
            if (transfer == Transfer::saveAs)
                save.copyFrom = 1;
            int result = -1;
            ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
            expectEndsWithThePorts ([&] { return result >= 0; });
            ASSERT_TRUE (runUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
            judgeLateAnswer (result == 0);
            EXPECT_EQ (result, failing() ? 0 : 1) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            expectPresetsConfirmed (before);
            if (! failing())
                EXPECT_EQ (mirrorPresets()[3], save.group);
            break;
        }
        case Transfer::presetImport:
        {
            const auto group = changedPreset (2);
            const auto bytes = presetfile::recordBytes (t, 2, group, LocalIRRecord {});
            const auto file = c.appData.folder.dir.getChildFile ("import" + presetfile::extension (t));
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
            ASSERT_TRUE (c.proto.importPreset (4, file));
            ASSERT_TRUE (runUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));
            EXPECT_TRUE (file.existsAsFile()) << "the user's file stays";
            EXPECT_EQ (file.getSize(), (juce::int64) bytes.size());
            expectPresetsConfirmed (before);
            if (failing())
                EXPECT_TRUE (c.posts (NOTIFY_DEVICE_NOT_ANSWERING) > 0 || ! host->failures.empty() || fault == Fault::unplug)
                    << "the user is told";
            else
                EXPECT_EQ (device.getState().presets[4], mirrorPresets()[4]);
            break;
        }
        case Transfer::irUpload:
        case Transfer::presetIRImport:
        {
            // An IR library import or a preset's own IR, as the IR panels send them: samples,
            // name and (where the model keeps one) display curve as one upload.
            const bool library = transfer == Transfer::irUpload;
            const int slot = library ? 1 : 2;
            const auto cab = cabUpload (c.proto, c.appData.folder.dir, library, slot);
            ASSERT_TRUE (cab.has_value()) << "the WAV was written and read";
            const auto& upload = *cab;

            const auto recordOf = [&] { return library ? c.mirror.getCollectionIRRecord (slot) : c.mirror.getPresetIRRecord (slot); };
            const auto cacheOf = [&] { return library ? c.mirror.loadCollectionLocalIRData ((uint8_t) slot) : c.mirror.loadLocalIRData ((uint8_t) slot); };
            const auto deviceIR = [&] { const auto s = device.getState(); return (library ? s.libraryIrs : s.presetIrs)[(size_t) slot]; };
            const auto recordBefore = recordOf();
            const auto deviceBefore = deviceIR();

            int result = -1, calls = 0;
            ASSERT_TRUE (c.proto.uploadIR (upload, [&] (bool ok, const KivMidiTransmissionFramingA::IRUpload& sent) {
                result = ok ? 1 : 0;
                ++calls;
                EXPECT_EQ (sent.block, upload.block);
            }));
            expectEndsWithThePorts ([&] { return result >= 0; });
            ASSERT_TRUE (runUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            c.bus.settle();
            EXPECT_EQ (calls, 1);
            EXPECT_EQ (result, failing() ? 0 : 1) << device.dumpLog();
            EXPECT_EQ (c.posts (library ? NOTIFY_LIBRARY_IR_UPLOADED : NOTIFY_PRESET_IR_UPLOADED), failing() ? 0 : 1);
            if (fault == Fault::silence)
                EXPECT_GT (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
            EXPECT_EQ (device.requestCountOnce (library ? K::libraryCurveWrite : K::irCurveWrite),
                       failing() || (library && ! t.libraryIRCurve) ? 0 : 10) << "the curve goes only with the whole IR";
            if (failing())
            {
                // The device took the chunks before the lost one over its old IR, under its old
                // name (it never got the new one). The program reads back what it holds; once
                // the ports are gone, the cache goes so that the next connect reads it.
                EXPECT_TRUE (queueEmpties()) << "the read-back ends";
                c.bus.settle();
                const auto cache = cacheOf();
                if (fault == Fault::unplug)
                {
                    EXPECT_EQ (cache.irValid, 0u);
                    EXPECT_EQ (recordOf().toBytes(), recordBefore.toBytes());
                }
                else
                {
                    EXPECT_EQ (deviceIR().record, deviceBefore.record);
                    EXPECT_EQ (recordOf().toBytes(), _IRCrcAndName::fromBytes (deviceIR().record.data()).toBytes());
                    EXPECT_EQ (cache.nameText(), deviceIR().name());
                    EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), deviceIR().samples);
                }
                EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::irUploadIncomplete), 1)
                    << "the user is told the slot holds an incomplete IR";
            }
            else
            {
                const auto cache = cacheOf();
                EXPECT_EQ (recordOf().nameText(), "cab");
                EXPECT_EQ (deviceIR().name(), "cab");
                EXPECT_EQ (cache.nameText(), "cab");
                EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), deviceIR().samples);
                EXPECT_EQ (cache.irData, upload.block);
            }
            break;
        }
        case Transfer::irReadBack:
        {
            int slot = -1;
            const auto s = device.getState();
            for (size_t i = 0; i < s.presetIrs.size() && slot < 0; ++i)
                if (s.presetIrs[i].crc() != 0 && ! s.presetIrs[i].name().empty())
                    slot = (int) i;
            ASSERT_GE (slot, 0);
            const auto cachedBefore = c.mirror.loadLocalIRData ((uint8_t) slot);
            c.proto.exportIR ((uint16_t) slot, false);
            ASSERT_TRUE (runUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            c.bus.settle();
            const auto cached = c.mirror.loadLocalIRData ((uint8_t) slot);
            const std::vector<float> cachedSamples (cached.irData.begin(), cached.irData.end());
            EXPECT_TRUE (cachedSamples == s.presetIrs[(size_t) slot].samples
                         || cached.irData == cachedBefore.irData) << "the cache holds a whole read-back or the old IR";
            if (fault == Fault::silence)
                EXPECT_GT (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
            break;
        }
        case Transfer::irExport:
        {
            // The preset's IR saved as a WAV file over one the user already has.
            int slot = -1;
            const auto s = device.getState();
            for (size_t i = 0; i < s.presetIrs.size() && slot < 0; ++i)
                if (s.presetIrs[i].crc() != 0)
                    slot = (int) i;
            ASSERT_GE (slot, 0);
            const auto wav = c.appData.folder.dir.getChildFile ("cabinet.wav");
            ASSERT_TRUE (wav.replaceWithText ("the user's own file"));
            host->saveTo = wav;
            c.proto.exportIR ((uint16_t) slot, true);
            expectEndsWithThePorts ([&] { return c.posts (NOTIFY_CABINET_PARAMS_CHANGED) > 0; });
            ASSERT_TRUE (runUntil ([&] { return c.posts (NOTIFY_CABINET_PARAMS_CHANGED) > 0; }, 30000)) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            c.bus.settle();
            EXPECT_EQ (c.posts (NOTIFY_CABINET_PARAMS_CHANGED), 1) << "one end";
            if (failing())
            {
                EXPECT_EQ (wav.loadFileAsString(), "the user's own file");
                EXPECT_TRUE (c.posts (NOTIFY_DEVICE_NOT_ANSWERING) > 0 || fault == Fault::unplug) << "the user is told";
            }
            else
            {
                const auto expected = irfile::wavFileBytes (s.presetIrs[(size_t) slot].samples.data());
                juce::MemoryBlock data;
                ASSERT_TRUE (wav.loadFileAsData (data));
                EXPECT_TRUE (std::vector<uint8_t> ((const uint8_t*) data.getData(), (const uint8_t*) data.getData() + data.getSize()) == expected);
            }
            EXPECT_TRUE (host->failures.empty());
            EXPECT_EQ (wav.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
            break;
        }
        case Transfer::bootPicture:
        {
            std::vector<uint8_t> picture ((size_t) simTraits.bootPictureBytes);
            for (size_t i = 0; i < picture.size(); ++i)
                picture[i] = (uint8_t) (i * 7);
            ASSERT_TRUE (c.proto.uploadBootPicture (picture));
            expectEndsWithThePorts ([&] { return c.posts (NOTIFY_BOOT_PICTURE_DONE) + c.posts (NOTIFY_BOOT_PICTURE_FAILED) > 0; });
            ASSERT_TRUE (runUntil ([&] { return c.posts (NOTIFY_BOOT_PICTURE_DONE) + c.posts (NOTIFY_BOOT_PICTURE_FAILED) > 0; }, 60000))
                << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            c.bus.settle();
            EXPECT_EQ (c.posts (NOTIFY_BOOT_PICTURE_DONE), failing() ? 0 : 1);
            EXPECT_EQ (c.posts (NOTIFY_BOOT_PICTURE_FAILED), failing() ? 1 : 0);
            EXPECT_EQ (device.getState().bootPicture == picture, ! failing()) << "told done exactly when the device holds the picture";
            break;
        }
        case Transfer::bulkImport:
        {
            // An all-patch file whose first four records hold changed presets; the others name
            // no slot of the model and are passed over. The fault hits the second write.
            const std::vector<int> slots { 2, 3, 4, 6 };
            const auto all = allPresetFile (t, slots, [this] (int slot) { return changedPreset (slot); });
            const auto file = c.appData.folder.dir.getChildFile ("all" + presetfile::extension (t));
            ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));

            ASSERT_TRUE (c.proto.importAllPresetList (file));
            ASSERT_TRUE (runUntil ([&] { return ! c.proto.isBulkImportRunning(); }, 60000)) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));
            c.bus.settle();
            const auto stopped = std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::presetImportStopped);
            if (failing())
            {
                // Ended, told once, its progress closed; nothing after the lost write reached the device.
                EXPECT_EQ (stopped, 1) << device.dumpLog();
                EXPECT_GE (host->progressCloses, 1);
                if (fault != Fault::unplug)
                    for (size_t i = 2; i < slots.size(); ++i)
                        EXPECT_EQ (device.getState().presets[(size_t) slots[i]], before[(size_t) slots[i]]) << slots[i];
            }
            else
            {
                EXPECT_TRUE (host->failures.empty());
                for (int slot : slots)
                    EXPECT_EQ (mirrorPresets()[(size_t) slot], changedPreset (slot)) << slot;
            }
            if (fault != Fault::unplug)
                EXPECT_EQ (device.getState().bulkMode, 0) << "bulk mode is off again";
            expectPresetsConfirmed (before);
            EXPECT_FALSE (c.proto.isChangingDevice());
            break;
        }
        case Transfer::captureUpload:
        case Transfer::captureInfo:
        {
            // As the capture panel sends it: the info record, then the data, one transfer.
            const auto slotBefore = device.getState().captures[4];
            std::vector<float> first (1024, 0.25f), second (1024, -0.5f);
            std::array<uint8_t, 128> record {};
            std::memcpy (record.data(), "Matrix Amp", 10);
            std::vector<int> results;
            c.proto.uploadCapture (0, 4, 0, record.data(), first.data(), second.data(), [&] (bool ok) { results.push_back (ok ? 1 : 0); });
            expectEndsWithThePorts ([&] { return ! results.empty(); });
            ASSERT_TRUE (runUntil ([&] { return ! results.empty() && c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            c.bus.settle();
            // Told once: the result, and the announcement of a filled slot only on success.
            EXPECT_EQ (results, std::vector<int> { failing() ? 0 : 1 }) << device.dumpLog();
            EXPECT_EQ (c.posts (NOTIFY_CAPTURE_LOADED), failing() ? 0 : 1) << device.dumpLog();
            if (fault == Fault::silence)
                EXPECT_GT (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
            const auto slot = device.getState().captures[4];
            if (! failing())
            {
                EXPECT_EQ (slot.name(), "Matrix Amp");
                EXPECT_EQ (slot.data.size(), 8192u);
                float value = 0.0f;
                std::memcpy (&value, slot.data.data() + 4096, 4);
                EXPECT_EQ (value, -0.5f);
            }
            else if (transfer == Transfer::captureInfo)
            {
                // A record that did not arrive takes no data after it.
                EXPECT_EQ (slot.info, slotBefore.info);
                EXPECT_EQ (slot.data, slotBefore.data);
                EXPECT_EQ (device.requestCount (K::captureLoad), 0);
            }
            // The names read back are the device's.
            if (fault != Fault::unplug)
            {
                c.proto.resetAllBlackBoxName();
                ASSERT_TRUE (runUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
                c.bus.settle();
                EXPECT_EQ (c.mirror.getCaptureNames()[4], juce::String (device.getState().captures[4].name()));
            }
            break;
        }
        case Transfer::sceneCopy:
        {
            const int from = c.mirror.getCurrentSceneIndex();
            const int target = (from + 1) % t.sceneCount;
            const auto deviceBefore = device.getState();
            std::vector<int> results;
            ASSERT_TRUE (c.proto.copyCurrentScene (target, [&] (bool ok) { results.push_back (ok ? 1 : 0); }));
            expectEndsWithThePorts ([&] { return ! results.empty(); });
            ASSERT_TRUE (runUntil ([&] { return ! results.empty() && c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            judgeLateAnswer (results == std::vector<int> { 0 });
            ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));
            c.bus.settle();
            // Told done where the device holds the copy and confirmed it: an answer it garbled
            // or cut short confirms nothing, though the device took the part.
            const bool confirmed = ! failing() && fault != Fault::corrupt && fault != Fault::truncate;
            EXPECT_EQ (results, std::vector<int> { confirmed ? 1 : 0 }) << device.dumpLog();
            bool holds = false;
            {
                const auto size = (size_t) device.traits().sceneSize;
                auto copied = deviceBefore.editBuffer;
                std::copy_n (deviceBefore.editBuffer.begin() + (long) (size * (size_t) from), size, copied.begin() + (long) (size * (size_t) target));
                const auto now = device.getState();
                holds = now.currentPreset() == deviceBefore.currentPreset() && now.editBuffer == copied;
                if (results == std::vector<int> { 1 })
                    EXPECT_TRUE (holds) << "told done of a copy the device lacks";
                if (fault == Fault::corrupt || fault == Fault::truncate)
                    EXPECT_TRUE (holds) << "the device took every part";
            }
            if (failing())
            {
                EXPECT_TRUE (c.posts (NOTIFY_DEVICE_NOT_ANSWERING) > 0 || ! host->failures.empty() || fault == Fault::unplug)
                    << "the user is told";
                EXPECT_EQ (device.requestCount (K::currentPresetWrite), 2) << "each part once; nothing after the lost or refused one";
                EXPECT_EQ (c.mirror.getCurrentSceneIndex(), from);
            }
            else
                // A copy told done goes on to the scene copied into; one the device holds
                // unconfirmed leaves the program on the scene the device stands on.
                EXPECT_EQ (c.mirror.getCurrentSceneIndex(), confirmed ? target : from);
            // The mirror's edit buffer is what the device holds.
            if (fault != Fault::unplug)
                EXPECT_EQ (c.mirror.getEditBuffer(), device.getState().editBuffer);
            break;
        }
        default:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Cells, FaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (faults), ::testing::ValuesIn (transfers)),
                          [] (const ::testing::TestParamInfo<Cell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + faultNames[(int) std::get<1> (info.param)]
                                     + "_" + transferNames[(int) std::get<2> (info.param)];
                          });


//==============================================================================
// Borel: framing B, its own transfers. Its preset-write acknowledgement and its upload packets'
// answers carry no status, so a refusal there is answered normally; the one verdict it has is
// the answer to an IR upload's final packet ('v' taken, 'f' not), which a refusal turns to 'f'.
// Its IR read is a stream of packets the device sends once: a packet lost to corruption or
// truncation fails the read.
namespace
{
namespace borel = lumen::sim::borel;

const Transfer borelTransfers[] = { Transfer::connect, Transfer::save, Transfer::saveAs, Transfer::presetImport,
                                    Transfer::presetImportWithIR, Transfer::irUpload, Transfer::irReadBack, Transfer::irExport,
                                    Transfer::bulkImport };

Target borelTargetOf (Transfer t)
{
    switch (t)
    {
        case Transfer::connect:            return { K::presetRead, 7, false };
        case Transfer::save:
        case Transfer::saveAs:
        case Transfer::presetImport:       return { K::presetWrite, 0, false };
        case Transfer::presetImportWithIR:
        case Transfer::irUpload:           return { K::irSamplesWrite, 10, true };
        case Transfer::irReadBack:         return { K::irSamplesRead, 1, false };   // the second preset's IR
        case Transfer::irExport:           return { K::irSamplesRead, 0, false };
        case Transfer::bulkImport:         return { K::presetWrite, 1, false };   // the second of four writes
        default:                           break;
    }
    return { K::unknown, 0, false };
}

using BorelCell = std::tuple<Fault, Transfer>;

struct BorelFaultMatrix : ::testing::TestWithParam<BorelCell>
{
    const Fault fault = std::get<0> (GetParam());
    const Transfer transfer = std::get<1> (GetParam());
    lumen::sim::SimulatedBorel device;
    BorelLink link { device };
    UserDataBorel& mirror = link.proto.mirror;

    // A silent device is waited out sooner; every other cell keeps the program's wait, which
    // the device's whole packet train of an IR read must fit into also on a loaded machine.
    BorelFaultMatrix()
    {
        if (fault == Fault::silence)
            lumen::test::BorelProbe::setIRReadWaitMs (link.proto, 300);
    }

    bool irRead() const { return transfer == Transfer::irReadBack || transfer == Transfer::irExport; }

    /** Whether the fault makes the transfer fail: a message lost for good, the device gone, a
        refused IR, or a packet of an IR read that arrived damaged. */
    bool failing() const
    {
        return fault == Fault::silence || fault == Fault::unplug || (fault == Fault::refuse && borelTargetOf (transfer).hasStatus)
               || (irRead() && (fault == Fault::corrupt || fault == Fault::truncate)) || unconfirmedOnce();
    }

    /** A save's write goes out once: an acknowledgement the program cannot read leaves it
        unconfirmed although the device took it, and the program reads back what it holds. */
    bool unconfirmedOnce() const
    {
        return ((fault == Fault::corrupt || fault == Fault::truncate) && (transfer == Transfer::save || transfer == Transfer::saveAs))
               || lateOutran;
    }

    /** A late answer to a write sent once that the load delayed past the link's wait. */
    bool lateOutran = false;

    void armFault()
    {
        const auto target = borelTargetOf (transfer);
        device.setFault (target.kind, simFault (fault, target, 7));
        device.setAnswerForm (answerFormOf (fault));
        juce::takeLongestVirtualInputDelayMs();   // a late answer's hand-over counts from here
    }

    bool runUntil (const std::function<bool()>& done, int capMs = 20000) { return ::runUntil (device, link.io, done, capMs); }
    bool queueEmpties() { return pumpUntil ([this] { return link.io->getNumPendingMessages() == 0; }, 15000); }

    std::vector<framingB::Preset> mirrorPresets() { return mirror.getPresetTable(); }

    /** Every stored preset and the edit buffer of the mirror are the device's or what it held before. */
    void expectConfirmed (const std::vector<framingB::Preset>& before, const framingB::Preset& editBefore)
    {
        const auto s = device.getState();
        const auto table = mirror.getPresetTable();
        ASSERT_EQ (table.size(), s.presets.size());
        for (size_t i = 0; i < s.presets.size(); ++i)
        {
            const lumen::sim::Bytes m (table[i].begin(), table[i].end());
            EXPECT_TRUE (m == s.presets[i] || table[i] == before[i]) << "slot " << i;
        }
        const auto edit = mirror.getEditBuffer();
        const lumen::sim::Bytes e (edit.begin(), edit.end());
        EXPECT_TRUE (e == s.editBuffer || edit == editBefore) << "edit buffer";
    }

    /** A failure reached the user: the link's "not answering" hint, a failure hint, or (after an
        unplug) the closed ports the shell shows. */
    void expectTold()
    {
        if (fault == Fault::unplug)
            EXPECT_FALSE (link.io->isOutputOpen());
        else
            EXPECT_TRUE (link.posts (NOTIFY_DEVICE_NOT_ANSWERING) > 0 || ! link.host->failures.empty()) << device.dumpLog();
        // A save's write sent once may yet be answered: the user is told that instead.
        if (fault == Fault::silence && transfer != Transfer::save && transfer != Transfer::saveAs)
            EXPECT_GT (link.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
    }

    /** After an unplug the transfer ends with its ports, not at a time limit: once they have
        closed and what was handed to the message thread has run, `ended` holds. */
    void expectEndsWithThePorts (const std::function<bool()>& ended)
    {
        if (fault != Fault::unplug)
            return;
        ASSERT_TRUE (runUntil ([&] { return ! link.io->isOutputOpen(); }, 20000)) << device.dumpLog();
        ASSERT_TRUE (drainMessageThread());
        EXPECT_TRUE (ended()) << "still waiting after its ports closed";
    }

    /** Nothing of the transfer is left waiting: no save or IR read runs, and a new IR read can start. */
    void expectNothingPending()
    {
        EXPECT_FALSE (link.proto.isSavingPreset());
        EXPECT_FALSE (link.proto.isReadingIRs());
        bool ended = false;
        EXPECT_TRUE (link.proto.readPresetIRs ({}, [&] (auto) { ended = true; })) << "an IR read is still pending";
        EXPECT_TRUE (ended);
    }

    static framingB::Preset changed (framingB::Preset p, const std::string& name)
    {
        p[20] = (uint8_t) ((p[20] + 1) % 100);
        const auto codes = borel::encodeName (name, traits::borel.presetNameLength, false);
        std::copy (codes.begin(), codes.end(), p.begin() + framingB::preset::nameLength);
        return p;
    }

    static std::vector<uint8_t> someIR()
    {
        std::vector<uint8_t> ir ((size_t) framingB::irBytes);
        for (size_t i = 0; i < ir.size(); ++i)
            ir[i] = (uint8_t) (0xC0 + i % 61);
        return ir;
    }

    std::vector<uint8_t> deviceIR (int slot) { return borel::irBytes (device.getState().presetIrs[(size_t) slot].samples); }

    /** An all-preset file whose records for `slots` hold the stored presets renamed (the other
        records name no slot and are passed over); the presets written, by slot order. */
    std::vector<framingB::Preset> writeAllPresetFile (const juce::File& file, const std::vector<int>& slots)
    {
        std::vector<borelfile::Record> records ((size_t) borelfile::userSlots, borelfile::defaultRecord());
        std::vector<framingB::Preset> presets;
        for (int slot : slots)
        {
            presets.push_back (changed (mirror.getStoredPreset (slot).value(), "Bulk " + std::to_string (slot)));
            records[(size_t) slot] = borelfile::buildRecord (slot, presets.back(), nullptr);
        }
        const auto payload = borelfile::allPayload (records);
        EXPECT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), file.getFullPathName()));
        return presets;
    }

    int failuresOf (ProtocolHost::Failure kind) const
    {
        const auto& f = link.host->failures;
        return (int) std::count (f.begin(), f.end(), kind);
    }
};
} // namespace

TEST_P (BorelFaultMatrix, TransferEndsToldAndMirrorConfirmed)
{
    if (transfer == Transfer::connect)
    {
        link.proto.prepareConnect();
        const auto before = mirrorPresets();
        const auto editBefore = mirror.getEditBuffer();
        armFault();
        link.startConnect();
        const bool ended = runUntil ([&] { return link.connected() || ! link.io->isOutputOpen(); }, 60000);
        ASSERT_TRUE (ended) << device.dumpLog();
        EXPECT_TRUE (queueEmpties());
        EXPECT_EQ (link.connected(), fault != Fault::unplug);
        if (failing())
            expectTold();
        expectConfirmed (before, editBefore);
        if (! failing())
            link.expectMirrorEqualsDevice();
        expectNothingPending();
        return;
    }

    ASSERT_TRUE (link.connect()) << device.dumpLog();
    link.bus.clear();
    const auto before = mirrorPresets();
    const auto editBefore = mirror.getEditBuffer();
    const auto deviceBefore = device.getState();
    const int current = mirror.getCurrentPresetSlot();
    armFault();

    switch (transfer)
    {
        case Transfer::save:
        case Transfer::saveAs:
        {
            // Save writes the edited preset into its own slot; save-as writes it, renamed, into
            // another, and only once that is acknowledged has the device save from the current slot.
            const bool asNew = transfer == Transfer::saveAs;
            const int target = asNew ? 3 : current;
            ASSERT_NE (current, 3);
            const auto preset = changed (mirror.storedFormOfEditBuffer(), asNew ? "Fault Matrix" : borel::presetName (deviceBefore.editBuffer));
            int result = -1;
            ASSERT_TRUE (link.proto.savePreset (preset, target, asNew, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
            expectEndsWithThePorts ([&] { return result >= 0; });
            ASSERT_TRUE (runUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
            // An unconfirmed end of a late cell is the road of a late answer the load delayed
            // past the link's wait, where it may have.
            if (fault == Fault::late && result == 0)
                lateOutran = lateAnswerOutranTheWait (device, KivMidiTransmissionBorel::requestWaitMs);
            EXPECT_EQ (result, failing() ? 0 : 1) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            link.bus.settle();
            expectConfirmed (before, editBefore);
            const auto s = device.getState();
            if (failing())
            {
                expectTold();
                const auto held = mirrorPresets()[(size_t) target];
                if (unconfirmedOnce())
                    EXPECT_EQ (lumen::sim::Bytes (held.begin(), held.end()), s.presets[(size_t) target]) << "read back";
                else
                    EXPECT_EQ (s.presets[(size_t) target], deviceBefore.presets[(size_t) target]);
                EXPECT_EQ (device.requestCount (K::saveAs), 0) << "no store after a lost write";
                if (fault != Fault::unplug)
                {
                    EXPECT_EQ (device.requestCount (K::presetWrite), 1) << "the write went out once";
                    EXPECT_EQ (failuresOf (ProtocolHost::Failure::operationUncertain), 1);
                }
            }
            else
            {
                EXPECT_EQ (lumen::sim::Bytes (preset.begin(), preset.end()), s.presets[(size_t) target]);
                EXPECT_EQ (mirrorPresets()[(size_t) target], preset);
                EXPECT_EQ (mirror.getCurrentPresetSlot(), target);
                EXPECT_EQ (device.requestCount (K::saveAs), asNew ? 1 : 0);
            }
            break;
        }
        case Transfer::presetImport:
        case Transfer::presetImportWithIR:
        {
            const bool withIR = transfer == Transfer::presetImportWithIR;
            const int slot = 4;
            auto preset = changed (mirror.getStoredPreset (2).value(), "Imported");
            const auto ir = someIR();
            if (withIR)
            {
                const auto irName = borel::encodeName ("IMPORTED", traits::borel.irNameLength, true);
                std::copy (irName.begin(), irName.end(), preset.begin() + framingB::preset::irNameLengthByte);
            }
            const auto record = borelfile::buildRecord (slot, preset, withIR ? ir.data() : nullptr);
            const auto file = link.appData.folder.dir.getChildFile ("import" + juce::String (borelfile::extension));
            ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, record.data(), (int) record.size(), file.getFullPathName()));
            juce::MemoryBlock fileBefore;
            ASSERT_TRUE (file.loadFileAsData (fileBefore));

            ASSERT_EQ (link.proto.importPreset (slot, file), KivMidiTransmissionBorel::FileCheck::ok);
            ASSERT_TRUE (runUntil ([&] { return link.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            // The acknowledgement's hint (300 ms later), or the failure's re-read of the slot.
            EXPECT_TRUE (lumen::test::settleLink (*link.io, 30000, 300));
            link.bus.settle();

            juce::MemoryBlock fileAfter;
            EXPECT_TRUE (file.loadFileAsData (fileAfter));
            EXPECT_TRUE (fileAfter == fileBefore) << "the user's file stays as it was";
            expectConfirmed (before, editBefore);
            const auto s = device.getState();
            if (failing())
            {
                expectTold();
                EXPECT_EQ (link.host->loadHints, 0);
                EXPECT_EQ (s.presets[(size_t) slot], deviceBefore.presets[(size_t) slot]) << "no preset after a lost IR";
                EXPECT_EQ (s.presetIrs[(size_t) slot].samples, deviceBefore.presetIrs[(size_t) slot].samples);
            }
            else
            {
                EXPECT_EQ (link.host->loadHints, 1);
                EXPECT_EQ (lumen::sim::Bytes (preset.begin(), preset.end()), s.presets[(size_t) slot]);
                EXPECT_EQ (mirrorPresets()[(size_t) slot], preset);
                if (withIR)
                    EXPECT_EQ (deviceIR (slot), ir);
            }
            break;
        }
        case Transfer::irUpload:
        {
            // The user cabinet's IR, as its popup uploads it.
            const auto ir = someIR();
            link.proto.importIR (ir.data(), 2);
            ASSERT_TRUE (runUntil ([&] { return link.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            link.bus.settle();
            EXPECT_EQ (link.posts (NOTIFY_PRESET_IR_UPLOADED), failing() ? 0 : 1) << device.dumpLog();
            if (failing())
            {
                expectTold();
                EXPECT_EQ (device.getState().presetIrs[2].samples, deviceBefore.presetIrs[2].samples);
            }
            else
                EXPECT_EQ (deviceIR (2), ir);
            break;
        }
        case Transfer::irReadBack:
        {
            // The preset export's read of every IR (slots 1 and 5 carry one).
            std::optional<std::optional<KivMidiTransmissionBorel::IRsBySlot>> got;
            ASSERT_TRUE (link.proto.readPresetIRs ({ 0, 1, 2, 3, 4, 5, 6 }, [&] (auto irs) { got = std::move (irs); }));
            expectEndsWithThePorts ([&] { return got.has_value(); });
            ASSERT_TRUE (runUntil ([&] { return got.has_value(); }, 30000)) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            link.bus.settle();
            if (failing())
            {
                EXPECT_FALSE (got->has_value());
                EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::irReadIncomplete });
                expectTold();
            }
            else
            {
                ASSERT_TRUE (got->has_value()) << device.dumpLog();
                EXPECT_EQ ((*got)->size(), 2u);
                for (int slot : { 1, 5 })
                    EXPECT_EQ ((**got)[slot], deviceIR (slot)) << "slot " << slot;
                EXPECT_TRUE (link.host->failures.empty());
            }
            break;
        }
        case Transfer::irExport:
        {
            // The user cabinet's IR saved as a WAV file over one the user already has.
            const auto wav = link.appData.folder.dir.getChildFile ("cabinet.wav");
            ASSERT_TRUE (wav.replaceWithText ("the user's own file"));
            link.host->saveTo = wav;
            link.proto.exportIR ({}, 1);
            expectEndsWithThePorts ([&] { return link.posts (NOTIFY_CABINET_PARAMS_CHANGED) > 0; });
            ASSERT_TRUE (runUntil ([&] { return link.posts (NOTIFY_CABINET_PARAMS_CHANGED) > 0; }, 30000)) << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            link.bus.settle();
            if (failing())
            {
                EXPECT_EQ (wav.loadFileAsString(), "the user's own file");
                EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::irReadIncomplete });
                expectTold();
            }
            else
            {
                std::vector<float> samples = device.getState().presetIrs[1].samples;
                const auto expected = irfile::wavFileBytes (samples.data());
                juce::MemoryBlock data;
                ASSERT_TRUE (wav.loadFileAsData (data));
                EXPECT_TRUE (std::vector<uint8_t> ((const uint8_t*) data.getData(), (const uint8_t*) data.getData() + data.getSize()) == expected);
                EXPECT_TRUE (link.host->failures.empty());
            }
            EXPECT_EQ (wav.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
            break;
        }
        case Transfer::bulkImport:
        {
            // An all-preset file with four presets; the fault hits the second write.
            const std::vector<int> slots { 2, 3, 4, 6 };
            const auto file = link.appData.folder.dir.getChildFile ("all" + juce::String (borelfile::extension));
            const auto presets = writeAllPresetFile (file, slots);
            juce::MemoryBlock fileBefore;
            ASSERT_TRUE (file.loadFileAsData (fileBefore));

            link.proto.importAllPresetList (file);
            expectEndsWithThePorts ([&] { return ! link.host->failures.empty(); });
            ASSERT_TRUE (runUntil ([&] { return link.host->progress == borelfile::userSlots || ! link.host->failures.empty(); }, 30000))
                << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            link.bus.settle();

            juce::MemoryBlock fileAfter;
            EXPECT_TRUE (file.loadFileAsData (fileAfter));
            EXPECT_TRUE (fileAfter == fileBefore) << "the user's file stays as it was";
            const auto s = device.getState();
            if (failing())
            {
                expectTold();
                EXPECT_EQ (failuresOf (ProtocolHost::Failure::presetImportStopped), 1) << "told once";
                for (size_t i = 2; i < slots.size(); ++i)
                    EXPECT_EQ (s.presets[(size_t) slots[i]], deviceBefore.presets[(size_t) slots[i]]) << "nothing after the lost write";
            }
            else
            {
                EXPECT_TRUE (link.host->failures.empty());
                EXPECT_EQ (link.host->progress, borelfile::userSlots);
                for (size_t i = 0; i < slots.size(); ++i)
                {
                    EXPECT_EQ (lumen::sim::Bytes (presets[i].begin(), presets[i].end()), s.presets[(size_t) slots[i]]) << slots[i];
                    EXPECT_EQ (mirrorPresets()[(size_t) slots[i]], presets[i]) << slots[i];
                }
            }
            break;
        }
        default:
            break;
    }
    expectConfirmed (before, editBefore);
    expectNothingPending();
}

INSTANTIATE_TEST_SUITE_P (BorelCells, BorelFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (faults), ::testing::ValuesIn (borelTransfers)),
                          [] (const ::testing::TestParamInfo<BorelCell>& info) {
                              return std::string ("Borel_") + faultNames[(int) std::get<0> (info.param)] + "_"
                                     + transferNames[(int) std::get<1> (info.param)];
                          });

namespace
{
struct BorelStaleAckFaultMatrix : BorelFaultMatrix {};
} // namespace

// Borel's write acknowledgement names no slot. The answer to a write's first sending, late past
// the link's resend, comes after the answer to its second: it must not be taken for the next
// write's, which the device never took.
TEST_P (BorelStaleAckFaultMatrix, ALateAcknowledgementAnswersOnlyItsOwnWrite)
{
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    const auto before = mirrorPresets();
    const auto editBefore = mirror.getEditBuffer();
    const auto deviceBefore = device.getState();
    const std::vector<int> slots { 2, 3, 4, 6 };
    const auto file = link.appData.folder.dir.getChildFile ("all" + juce::String (borelfile::extension));
    const auto presets = writeAllPresetFile (file, slots);

    // Writes counted by sending: 1 the first write, 2 and 3 the second write's two sendings, 4 on
    // every sending of the third and fourth.
    device.setFault (K::presetWrite, SimFault::afterNext (1, 1));
    device.addFault (K::presetWrite, SimFault::silence (-1, 3));

    link.proto.importAllPresetList (file);
    ASSERT_TRUE (runUntil ([&] { return ! link.host->failures.empty(); }, 30000)) << device.dumpLog();
    EXPECT_TRUE (queueEmpties());
    link.bus.settle();

    EXPECT_EQ (failuresOf (ProtocolHost::Failure::presetImportStopped), 1) << device.dumpLog();
    expectConfirmed (before, editBefore);
    EXPECT_EQ (mirrorPresets()[3], presets[1]) << "the second write was taken";
    EXPECT_EQ (mirrorPresets()[4], before[4]) << "the third write was not: the mirror keeps its preset";
    EXPECT_EQ (device.getState().presets[4], deviceBefore.presets[4]);
    EXPECT_EQ (device.requestCount (K::presetWrite), 3 + juce::KIV_MIDI_IO::SendData::defaultMaxSends) << "the fourth write never went out";
}

INSTANTIATE_TEST_SUITE_P (BorelCells, BorelStaleAckFaultMatrix, ::testing::Values (BorelCell { Fault::late, Transfer::bulkImport }),
                          [] (const ::testing::TestParamInfo<BorelCell>&) { return std::string ("Borel_staleAck_bulkImport"); });

namespace
{
struct BorelLateSaveFaultMatrix : BorelFaultMatrix {};
} // namespace

// A save's write answered after the link's wait: it is not sent again, the save ends without
// the device's save message, the user is told the device may hold it, and the program reads
// back what the device holds (it took the write).
TEST_P (BorelLateSaveFaultMatrix, ALateWriteIsSentOnceAndReadBack)
{
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    link.bus.clear();
    const int current = mirror.getCurrentPresetSlot();
    const bool asNew = transfer == Transfer::saveAs;
    const int target = asNew ? 3 : current;
    ASSERT_NE (current, 3);
    const auto preset = changed (mirror.storedFormOfEditBuffer(), "Late Save");
    device.setFault (K::presetWrite, SimFault::afterNext (1));

    int result = -1;
    ASSERT_TRUE (link.proto.savePreset (preset, target, asNew, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
    ASSERT_TRUE (runUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return ! device.hasLateAnswersPending(); }, 15000));
    EXPECT_TRUE (queueEmpties());
    link.bus.settle();

    EXPECT_EQ (result, 0);
    EXPECT_EQ (failuresOf (ProtocolHost::Failure::operationUncertain), 1) << "the user is told";
    EXPECT_EQ (link.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0) << "a late answer is no silence";
    EXPECT_EQ (device.requestCount (K::presetWrite), 1);
    EXPECT_EQ (device.requestCount (K::saveAs), 0);
    const auto s = device.getState();
    EXPECT_EQ (s.presets[(size_t) target], lumen::sim::Bytes (preset.begin(), preset.end())) << "the device took the write";
    link.expectMirrorEqualsDevice();
    EXPECT_EQ (mirror.getCurrentPresetSlot(), s.currentPreset());
}

INSTANTIATE_TEST_SUITE_P (BorelCells, BorelLateSaveFaultMatrix,
                          ::testing::Values (BorelCell { Fault::late, Transfer::save }, BorelCell { Fault::late, Transfer::saveAs }),
                          [] (const ::testing::TestParamInfo<BorelCell>& info) {
                              return std::string ("Borel_lateAfterWait_") + transferNames[(int) std::get<1> (info.param)];
                          });

//==============================================================================
// The device acting on its own across an operation: an answer that comes after the link's wait
// (the device took the message, but slowly), and a preset chosen on the device just before a
// message of the operation reaches it. What the device then does with a write while it loads
// its own choice is open, so both options run: it acts on the preset just chosen, or drops the
// write. Every cell: after the road settles, every slot, record, cache file and the edit buffer
// equal the device's, and success was reported only where the device did the work.
namespace
{
// staleAnswer, on the swap road only: an earlier swap was answered, this one is lost, and the
// answer to the earlier one comes again in its place; staleSameTarget the same where both swaps
// have one target, so that the repeated answer names this one's target too; staleSameTargetEqualPresets
// the same with two byte-equal presets under different IRs, which only their IR records tell
// apart; staleSameTargetEqualNames the same where the two IRs also share one name and differ in
// their samples alone, so that neither the presets nor the records tell. nameReadPending, on the Apply road only: a
// read of the current preset's IR record is out when the Apply is clicked, and its answer (the
// record before the Apply) comes after the click. choiceBeforeClick, on the Apply road only: a
// preset chosen on the device just before the click, its program change taken on the MIDI
// input thread and not yet followed on the message thread, so the Apply names the preset before.
enum class Crossing { lateAfterWait, choiceApplied, choiceDropped, staleAnswer, nameReadPending, staleSameTarget, choiceBeforeClick,
                      staleSameTargetEqualPresets, staleSameTargetEqualNames };
const Crossing crossings[] = { Crossing::lateAfterWait, Crossing::choiceApplied, Crossing::choiceDropped };
const char* const crossingNames[] = { "lateAfterWait", "choiceApplied", "choiceDropped", "staleAnswer", "nameReadPending", "staleSameTarget",
                                      "choiceBeforeClick", "staleSameTargetEqualPresets",
                                      "staleSameTargetEqualNames" };

enum class Road { swap, save, saveAs, sceneCopy, presetImport, bulkImport, irUpload, presetIRImport, captureUpload, settingsWrite,
                  irApply, irPaste, irDelete, libraryIrDelete };
const Road roads[] = { Road::swap, Road::save, Road::saveAs, Road::sceneCopy, Road::presetImport, Road::bulkImport,
                       Road::irUpload, Road::presetIRImport, Road::captureUpload, Road::settingsWrite,
                       Road::irApply, Road::irPaste, Road::irDelete, Road::libraryIrDelete };
const char* const roadNames[] = { "swap", "save", "saveAs", "sceneCopy", "presetImport", "bulkImport",
                                  "irUpload", "presetIRImport", "captureUpload", "settingsWrite",
                                  "irApply", "irPaste", "irDelete", "libraryIrDelete" };


/** The message of a road the crossing hits (the first `skip` of its kind pass). */
Target crossingTargetOf (Road r, const FramingATraits& t)
{
    const int part = t.presetPartByte ? 1 : 0;
    switch (r)
    {
        case Road::swap:           return { K::swap, 0, false };
        case Road::save:           return { K::presetWrite, part, true };
        case Road::saveAs:         return { K::saveAs, 0, false };
        case Road::sceneCopy:      return { K::currentPresetWrite, 1, true };
        case Road::presetImport:   return { K::presetWrite, part, true };
        case Road::bulkImport:     return { K::presetWrite, 1, true };
        case Road::irUpload:       return { K::librarySamplesWrite, 10, false };
        case Road::presetIRImport: return { K::irSamplesWrite, 10, false };
        case Road::captureUpload:  return { K::captureLoad, 5, false };
        case Road::settingsWrite:  return { K::systemSettingsWrite, 0, false };
        case Road::irApply:        return { K::libraryIrApply, 0, false };
        case Road::irPaste:        return { K::irPaste, 0, false };
        case Road::irDelete:       return { K::irDelete, 0, false };
        case Road::libraryIrDelete: return { K::libraryIrDelete, 0, false };
    }
    return { K::unknown, 0, false };
}


/** How the device answers where its tables leave it open: the form of its acknowledgements,
    and whether it repeats its acknowledgement of a write (by then the road's next message has
    gone out, and a repeat that passes for that message's answer counts an acceptance twice).
    The first is the device the cells were first written for; its cells keep their names. A
    repeating device runs in the standard and the least form (where an answer carries least to
    tell it from another); the longest form's bytes that no check may read are covered once. */
struct Answers
{
    lumen::sim::SimAnswerForm form;
    bool repeated;
    const char* name;
    /** Whether an Apply of a library IR is followed by the device's notice naming the slot. */
    bool appliedNotice = true;
};
const Answers answerOptions[] = {
    { lumen::sim::SimAnswerForm::standard, false, "" },
    { lumen::sim::SimAnswerForm::minimal, false, "_minimalAnswers" },
    { lumen::sim::SimAnswerForm::longest, false, "_longestAnswers" },
    { lumen::sim::SimAnswerForm::standard, true, "_repeatedAnswers" },
    { lumen::sim::SimAnswerForm::minimal, true, "_minimalRepeatedAnswers" },
};
/** A device that tells nothing after an Apply but its acknowledgement. */
const Answers noAppliedNotice { lumen::sim::SimAnswerForm::standard, false, "_noAppliedNotice", false };

/** The cell's name of the answers `a`. */
void PrintTo (const Answers& a, std::ostream* os)
{
    *os << (*a.name != 0 ? a.name + 1 : "standardAnswers");
}

/** A repeated acknowledgement comes this long after the first: within the link's wait, behind
    the next message of the road. */
constexpr int repeatAfterMs = 150;

/** Gives the device the answers of `a` (before it is connected, so that the whole session
    runs with them). */
template <class Device>
void answerWith (Device& device, const Answers& a)
{
    device.setAnswerForm (a.form);
    auto behaviour = device.getBehaviour();
    behaviour.repeatsWriteAnswersMs = a.repeated ? repeatAfterMs : -1;
    behaviour.noticesLibraryApplied = a.appliedNotice;
    device.setBehaviour (behaviour);
}

/** Waits until the link is quiet, as settleLink does, but without running the message loop:
    nothing is queued and every answer of the device has been handled on the MIDI input thread.
    What those answers handed to the message thread has not run. */
bool linkQuietWithoutMessageThread (juce::KIV_MIDI_IO& io, int timeoutMs)
{
    auto backend = virtualBackend();
    const auto end = juce::Time::getMillisecondCounterHiRes() + giveUpMs (timeoutMs);
    // Two quiet looks in a row: an answer's check can queue the next request.
    for (int quiet = 0; quiet < 2;)
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        const bool idle = io.getNumPendingMessages() == 0 && backend->waitUntilInputIdle (0);
        quiet = idle ? quiet + 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

using CrossingCell = std::tuple<Model, Crossing, Road, Answers>;

struct CrossingFaultMatrix : ::testing::TestWithParam<CrossingCell>
{
    const Model& model = std::get<0> (GetParam());
    const Crossing crossing = std::get<1> (GetParam());
    const Road road = std::get<2> (GetParam());
    const Answers& answers = std::get<3> (GetParam());
    lumen::sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
    const FramingATraits& t = model.traits;
    /** The preset the device's user chooses: none of the slots a road names. */
    int choice = -1;

    void armCrossing()
    {
        const auto target = crossingTargetOf (road, t);
        if (crossing == Crossing::lateAfterWait)
        {
            device.setFault (target.kind, SimFault::afterNext (1, target.skip));
            return;
        }
        if (crossing == Crossing::staleAnswer || crossing == Crossing::staleSameTarget || crossing == Crossing::staleSameTargetEqualPresets
            || crossing == Crossing::staleSameTargetEqualNames)
        {
            device.setFault (target.kind, SimFault::stale (1, target.skip + 1));
            return;
        }
        if (crossing == Crossing::nameReadPending)
        {
            device.setFault (K::irRecordRead, SimFault::held (1));
            return;
        }
        for (int slot : { 6, 7, 5 })
            if (slot != c.mirror.getCurrentPresetSlot())
            {
                choice = slot;
                break;
            }
        if (crossing == Crossing::choiceBeforeClick)
            return;   // the road chooses
        auto behaviour = device.getBehaviour();
        behaviour.whileLoading = crossing == Crossing::choiceApplied ? lumen::sim::SimLateControl::applied : lumen::sim::SimLateControl::dropped;
        device.setBehaviour (behaviour);
        device.setFault (target.kind, SimFault::choose (choice, target.skip));
    }

    /** Waits until the road and what it started are over: its result, the device's late
        answers, the link's queue and what the answers handed on. */
    void settle (const std::function<bool()>& ended)
    {
        ASSERT_TRUE (::runUntil (device, c.io, ended, 30000)) << device.dumpLog();
        ASSERT_TRUE (pumpUntil ([&] { return ! device.hasLateAnswersPending(); }, 15000));
        ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000, juce::KIV_MIDI_IO::controlCrossingMs));
        c.bus.settle();
        ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000, juce::KIV_MIDI_IO::controlCrossingMs));
    }

    std::vector<uint8_t> renamed (int slot)
    {
        auto g = device.getState().presets[(size_t) slot];
        for (size_t i = 0; i < 8 && i < g.size(); ++i)
            g[i] = (uint8_t) ('K' + i);
        return g;
    }

    int failures (ProtocolHost::Failure kind) const { return (int) std::count (host->failures.begin(), host->failures.end(), kind); }

    /** The first slot from `from` on that holds a named IR and is none of `not` (-1: none). */
    static int slotWithIR (const std::vector<lumen::sim::SimIr>& irs, std::initializer_list<int> except, size_t from = 0)
    {
        for (size_t i = from; i < irs.size(); ++i)
            if (irs[i].crc() != 0 && ! irs[i].name().empty() && std::find (except.begin(), except.end(), (int) i) == except.end())
                return (int) i;
        return -1;
    }

    /** Runs `road` with the message thread losing the processor right after it handed the
        road's message `message` to the link, and getting it back only once the link is quiet:
        the device's answer to it and every read that answer started have been answered (or the
        link's wait for it ran out), all before the code that queued it goes on. The hook runs
        only on this thread (reads the answer's check queues on the MIDI input thread pass it
        by), so its flags may live here; it is cleared before they go. */
    void pausedAfterHandingOver (const SysexBytes& message, const std::function<void()>& road)
    {
        bool handedOver = false, quiet = false;
        c.proto.pauseAfterSubmit ([&] (const SysexBytes& bytes) {
            if (handedOver || bytes != message)
                return;
            handedOver = true;
            quiet = linkQuietWithoutMessageThread (*c.io, 20000);
        });
        road();
        c.proto.pauseAfterSubmit (nullptr);
        ASSERT_TRUE (handedOver);
        ASSERT_TRUE (quiet) << device.dumpLog();
    }

    /** A write the device took once, answered after the link's wait: not sent again, and the
        user told that it may not have completed. */
    void expectSentOnceAndUncertain (K kind)
    {
        if (crossing != Crossing::lateAfterWait)
            return;
        EXPECT_EQ (device.requestCount (kind), 1) << "sent once";
        EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 1) << "the user is told" << device.dumpLog();
    }
};
} // namespace

TEST_P (CrossingFaultMatrix, ProgramAndDeviceAgreeAndSuccessOnlyWhereDone)
{
    if (road == Road::captureUpload && ! t.hasCaptureSlots)
        GTEST_SKIP() << "no capture slots";
    if (road == Road::sceneCopy && (t.sceneCount < 2 || t.sceneStateByte < 0))
        GTEST_SKIP() << "no scenes";
    if ((road == Road::irApply || road == Road::libraryIrDelete) && t.collectionIRCount == 0)
        GTEST_SKIP() << "no IR library";
    answerWith (device, answers);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 10000));
    c.bus.clear();
    const auto before = device.getState();
    armCrossing();

    switch (road)
    {
        case Road::swap:
        {
            const bool equalNames = crossing == Crossing::staleSameTargetEqualNames;
            const bool equal = crossing == Crossing::staleSameTargetEqualPresets || equalNames;
            const bool sameTarget = crossing == Crossing::staleSameTarget || equal;
            const bool stale = crossing == Crossing::staleAnswer || sameTarget;
            const int source = sameTarget ? 3 : 1, target = sameTarget ? 7 : 4;
            if (stale)
            {
                const auto beforeEarlier = device.getState();
                c.proto.swapPreset (2, 7);
                settle ([&] { return c.io->getNumPendingMessages() == 0; });
                // The earlier swap was answered and done (neither of its slots was current: the
                // device stays where it stands).
                ASSERT_EQ (device.getState().presets[7], beforeEarlier.presets[2]);
                ASSERT_EQ (device.getState().currentPreset(), beforeEarlier.currentPreset());
                // What the earlier swap's ending told (its answer may come after the link's wait
                // on a slow machine, and that is told) is not this swap's.
                host->failures.clear();
            }
            if (equal)
            {
                // Slot 3 takes slot 7's preset, byte for byte, under another IR; the program
                // reads both.
                const int withIR = slotWithIR (device.getState().presetIrs, { source, target });
                ASSERT_GE (withIR, 0);
                device.withState ([&] (lumen::sim::SimDeviceState& s) {
                    s.presets[(size_t) source] = s.presets[(size_t) target];
                    s.presetIrs[(size_t) (s.presetIrs[(size_t) target].crc() != 0 ? source : target)] = s.presetIrs[(size_t) withIR];
                    if (equalNames)
                    {
                        // Both slots under the one IR's record, slot 3's samples other than slot 7's.
                        s.presetIrs[(size_t) source] = s.presetIrs[(size_t) withIR];
                        s.presetIrs[(size_t) target] = s.presetIrs[(size_t) withIR];
                        for (auto& x : s.presetIrs[(size_t) source].samples)
                            x = x * 0.5f + 0.001f;
                    }
                });
                c.proto.getOnePreset ((uint8_t) source);
                c.proto.getIRCrcAndName ((uint8_t) source);
                c.proto.getIRCrcAndName ((uint8_t) target);
                settle ([&] { return c.io->getNumPendingMessages() == 0; });
                ASSERT_EQ (c.mirror.getStoredPreset (source), c.mirror.getStoredPreset (target));
                if (equalNames)
                    ASSERT_NE (device.getState().presetIrs[(size_t) source].samples, device.getState().presetIrs[(size_t) target].samples);
                else
                    ASSERT_NE (device.getState().presetIrs[(size_t) source].record, device.getState().presetIrs[(size_t) target].record);
            }
            const auto beforeSwap = device.getState();
            c.proto.swapPreset ((uint8_t) source, (uint8_t) target);
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            if (crossing == Crossing::lateAfterWait)
            {
                EXPECT_EQ (device.requestCount (K::swap), 1) << "a swap taken twice is undone";
                EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 1) << "the user is told" << device.dumpLog();
            }
            if (stale)
            {
                if (! equal)
                    ASSERT_NE (beforeSwap.presets[(size_t) source], beforeSwap.presets[(size_t) target]);
                EXPECT_EQ (device.getState().presets[(size_t) source], beforeSwap.presets[(size_t) source]) << "the device lost the swap";
                EXPECT_EQ (device.getState().presetIrs[(size_t) source].record, beforeSwap.presetIrs[(size_t) source].record);
                EXPECT_EQ (device.requestCount (K::swap), 2) << "sent once";
                EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 1) << "the user is told" << device.dumpLog();
                // The program's cached IR of each slot is what the device holds there, or gone to be
                // read again.
                for (int slot : { source, target })
                {
                    const auto cache = c.mirror.loadLocalIRData ((uint8_t) slot);
                    if (cache.irValid != 0)
                        EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), device.getState().presetIrs[(size_t) slot].samples)
                            << "slot " << slot << "'s cached IR is the device's";
                }
            }
            break;
        }
        case Road::save:
        case Road::saveAs:
        {
            // The edit buffer under a new name, as the program stores it: the control changes
            // that follow the save are then only edits made while it ran.
            KivMidiTransmissionFramingA::PresetSave save;
            save.target = 3;
            save.group = c.mirror.getEditBuffer();
            for (int scene = 0; scene < t.sceneCount; ++scene)
                for (int i = 0; i < t.presetNameLength; ++i)
                    save.group[(size_t) (scene * t.scene.size + t.scene.name + i)] = (uint8_t) ('K' + i % 8);
            if (road == Road::saveAs)
            {
                save.copyFrom = c.mirror.getCurrentPresetSlot();
                save.selectAfter = true;
            }
            int result = -1;
            ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
            settle ([&] { return result >= 0; });
            if (result == 1)
                EXPECT_EQ (device.getState().presets[3], save.group) << "success where the device holds the save";
            if (crossing == Crossing::lateAfterWait)
            {
                // The save ends at the late message: nothing went out twice or after it. A device
                // that repeats its answers may have its repeat taken for the late one (the
                // answers name no part); the save then goes on, each message once, and ends with
                // what the device holds.
                const auto target = crossingTargetOf (road, t);
                const int parts = t.presetPartByte ? t.sceneCount : 1;
                EXPECT_EQ (device.requestCount (K::saveAs), road == Road::saveAs ? 1 : 0);
                if (answers.repeated && result == 1)
                    EXPECT_EQ (device.requestCount (K::presetWrite), parts);
                else
                {
                    EXPECT_EQ (result, 0);
                    EXPECT_EQ (device.requestCount (K::presetWrite), road == Road::saveAs ? 0 : target.skip + 1);
                    EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 1) << "the user is told" << device.dumpLog();
                }
            }
            break;
        }
        case Road::sceneCopy:
        {
            const int from = c.mirror.getCurrentSceneIndex();
            const int target = (from + 1) % t.sceneCount;
            const auto sceneSize = (size_t) t.scene.size;
            const auto sent = c.mirror.getEditBuffer();
            const std::vector<uint8_t> copied (sent.begin() + (long) (sceneSize * (size_t) from), sent.begin() + (long) (sceneSize * (size_t) (from + 1)));
            std::vector<int> results;
            // On success the device switches to the copy with the scene control, as the editing
            // facet does it.
            const int sceneCC = c.mirror.getCCOfEntry (t.cc.sceneEntry);
            ASSERT_TRUE (c.proto.copyCurrentScene (target, [&] (bool ok) {
                results.push_back (ok ? 1 : 0);
                if (ok)
                    c.io->addControllerEvent (sceneCC, target, 5);
            }));
            settle ([&] { return ! results.empty(); });
            ASSERT_EQ (results.size(), 1u);
            if (results[0] == 1)
            {
                const auto s = device.getState();
                EXPECT_EQ (s.currentPreset(), before.currentPreset());
                EXPECT_TRUE (std::equal (copied.begin(), copied.end(), s.editBuffer.begin() + (long) (sceneSize * (size_t) target)))
                    << "success where the device holds the copy";
            }
            break;
        }
        case Road::presetImport:
        {
            const auto group = renamed (2);
            const auto bytes = presetfile::recordBytes (t, 2, group, LocalIRRecord {});
            const auto file = c.appData.folder.dir.getChildFile ("import" + presetfile::extension (t));
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
            ASSERT_TRUE (c.proto.importPreset (4, file));
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            if (host->loadHints > 0)
                EXPECT_EQ (device.getState().presets[4], group);
            break;
        }
        case Road::bulkImport:
        {
            const std::vector<int> slots { 2, 3, 4, 6 };
            const auto all = allPresetFile (t, slots, [this] (int slot) { return renamed (slot); });
            const auto file = c.appData.folder.dir.getChildFile ("all" + presetfile::extension (t));
            ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));
            int result = -1;
            ASSERT_TRUE (c.proto.importAllPresetList (file, [&] (bool ok) { result = ok ? 1 : 0; }));
            settle ([&] { return result >= 0; });
            if (result == 1)
                for (int slot : slots)
                    EXPECT_EQ (device.getState().presets[(size_t) slot], renamed (slot)) << slot;
            break;
        }
        case Road::irUpload:
        case Road::presetIRImport:
        {
            const bool library = road == Road::irUpload;
            const int slot = library ? 1 : 2;
            const auto cab = cabUpload (c.proto, c.appData.folder.dir, library, slot);
            ASSERT_TRUE (cab.has_value()) << "the WAV was written and read";
            const auto& upload = *cab;
            int result = -1;
            ASSERT_TRUE (c.proto.uploadIR (upload, [&] (bool ok, const KivMidiTransmissionFramingA::IRUpload&) { result = ok ? 1 : 0; }));
            settle ([&] { return result >= 0; });
            const auto s = device.getState();
            const auto& held = (library ? s.libraryIrs : s.presetIrs)[(size_t) slot];
            if (result == 1)
                EXPECT_EQ (held.name(), "cab") << "success where the device holds the IR";
            if (library)
            {
                const auto cache = c.mirror.loadCollectionLocalIRData ((uint8_t) slot);
                if (cache.irValid != 0)
                    EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), held.samples) << "the library cache is the device's";
            }
            break;
        }
        case Road::captureUpload:
        {
            std::vector<float> first (1024, 0.25f), second (1024, -0.5f);
            std::array<uint8_t, 128> record {};
            std::memcpy (record.data(), "Crossing Amp", 12);
            std::vector<int> results;
            c.proto.uploadCapture (0, 4, 0, record.data(), first.data(), second.data(), [&] (bool ok) { results.push_back (ok ? 1 : 0); });
            settle ([&] { return ! results.empty(); });
            EXPECT_EQ (results.size(), 1u);
            const auto slot = device.getState().captures[4];
            if (! results.empty() && results[0] == 1)
            {
                EXPECT_EQ (slot.name(), "Crossing Amp");
                float value = 0.0f;
                ASSERT_EQ (slot.data.size(), 8192u);
                std::memcpy (&value, slot.data.data() + 4096, 4);
                EXPECT_EQ (value, -0.5f) << "success where the device holds the capture";
            }
            // The names read back are the device's.
            c.proto.resetAllBlackBoxName();
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            break;
        }
        case Road::settingsWrite:
        {
            auto block = c.mirror.getSystemSettings();
            ASSERT_FALSE (block.empty());
            block[0] = (uint8_t) ((block[0] + 1) % 2);
            c.mirror.setSystemSettings (block);
            c.proto.setSystemSet (block);
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            break;
        }
        case Road::irApply:
        {
            // A library IR onto the current preset: the device puts it into whatever preset is
            // current when the Apply reaches it.
            const int library = slotWithIR (before.libraryIrs, {});
            ASSERT_GE (library, 0);
            const int current = c.mirror.getCurrentPresetSlot();
            if (crossing == Crossing::nameReadPending)
            {
                ASSERT_NE (before.presetIrs[(size_t) current].name(), before.libraryIrs[(size_t) library].name());
                c.proto.getIRCrcAndName ((uint8_t) current);
                ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }, 5000)) << device.dumpLog();
                c.proto.applyCollectionIR ((uint8_t) library, current);
                device.releaseHeldAnswers();
            }
            else if (crossing == Crossing::choiceBeforeClick)
            {
                // The message thread does not run between the device's choice and the click.
                device.choosePreset (choice);
                ASSERT_TRUE (linkQuietWithoutMessageThread (*c.io, 10000));
                ASSERT_EQ (c.mirror.getCurrentPresetSlot(), current) << "the mirror has not followed the choice yet";
                c.proto.applyCollectionIR ((uint8_t) library, current);
            }
            else
            {
                // The message thread has no processor from the moment the Apply is out until
                // the device's answer and the reads it started are back.
                pausedAfterHandingOver (framingA::request::applyCollectionIR ((uint8_t) library),
                                        [&] { c.proto.applyCollectionIR ((uint8_t) library, current); });
            }
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            expectSentOnceAndUncertain (K::libraryIrApply);
            if (crossing == Crossing::nameReadPending)
                EXPECT_EQ (c.mirror.getPresetIRRecord (current).nameText(), before.libraryIrs[(size_t) library].name()) << "the Apply wins";
            break;
        }
        case Road::irPaste:
        {
            const int source = slotWithIR (before.presetIrs, { choice, 4 });
            ASSERT_GE (source, 0);
            const int target = 4;
            c.proto.pasteToIR ((uint8_t) source, (uint8_t) target);
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            expectSentOnceAndUncertain (K::irPaste);
            const auto s = device.getState();
            if (c.posts (NOTIFY_IR_PASTED) > 0)
                EXPECT_EQ (s.presetIrs[(size_t) target].samples, s.presetIrs[(size_t) source].samples) << "success where the device holds the copy";
            break;
        }
        case Road::irDelete:
        case Road::libraryIrDelete:
        {
            const bool library = road == Road::libraryIrDelete;
            const int slot = slotWithIR (library ? before.libraryIrs : before.presetIrs, { choice });
            ASSERT_GE (slot, 0);
            library ? c.proto.deleteCollectionIR ((uint8_t) slot) : c.proto.deleteIR ((uint8_t) slot);
            settle ([&] { return c.io->getNumPendingMessages() == 0; });
            expectSentOnceAndUncertain (library ? K::libraryIrDelete : K::irDelete);
            const auto s = device.getState();
            const auto& held = (library ? s.libraryIrs : s.presetIrs)[(size_t) slot];
            if (c.posts (library ? NOTIFY_LIBRARY_IR_DELETED : NOTIFY_PRESET_IR_DELETED) > 0)
                EXPECT_EQ (held.crc(), 0u) << "success where the device deleted it";
            if (library)
            {
                const auto cache = c.mirror.loadCollectionLocalIRData ((uint8_t) slot);
                if (cache.irValid != 0)
                    EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), held.samples) << "the library cache is the device's";
            }
            break;
        }
    }
    expectMirrorEqualsDevice (c);
    EXPECT_EQ (c.mirror.getCurrentPresetSlot(), device.getState().currentPreset()) << "the program follows the device" << device.dumpLog (60);
}

INSTANTIATE_TEST_SUITE_P (CrossingCells, CrossingFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (crossings), ::testing::ValuesIn (roads),
                                              ::testing::ValuesIn (answerOptions)),
                          [] (const ::testing::TestParamInfo<CrossingCell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + crossingNames[(int) std::get<1> (info.param)]
                                     + "_" + roadNames[(int) std::get<2> (info.param)] + std::get<3> (info.param).name;
                          });

// A device that sends no notice after an Apply: the name read crossing the Apply on every model
// with an IR library, and each of the other crossings once, on models spread over the list.
std::vector<CrossingCell> noAppliedNoticeCells()
{
    std::vector<CrossingCell> cells;
    for (const auto& m : models)
        cells.push_back ({ m, Crossing::nameReadPending, Road::irApply, noAppliedNotice });
    const Crossing others[] = { Crossing::lateAfterWait, Crossing::choiceApplied, Crossing::choiceDropped };
    for (size_t i = 0; i < std::size (others); ++i)
        cells.push_back ({ models[(2 * i) % models.size()], others[i], Road::irApply, noAppliedNotice });
    return cells;
}

INSTANTIATE_TEST_SUITE_P (NoAppliedNoticeCells, CrossingFaultMatrix,
                          ::testing::ValuesIn (noAppliedNoticeCells()),
                          [] (const ::testing::TestParamInfo<CrossingCell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + crossingNames[(int) std::get<1> (info.param)]
                                     + "_irApply" + std::get<3> (info.param).name;
                          });

// The device's choice before the click, on every model with an IR library, with and without
// the device's notice after the Apply.
INSTANTIATE_TEST_SUITE_P (ChoiceBeforeClickCells, CrossingFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::Values (Crossing::choiceBeforeClick),
                                              ::testing::Values (Road::irApply), ::testing::Values (answerOptions[0], noAppliedNotice)),
                          [] (const ::testing::TestParamInfo<CrossingCell>& info) {
                              const auto& a = std::get<3> (info.param);
                              return std::string (std::get<0> (info.param).name) + "_choiceBeforeClick_irApply"
                                     + (*a.name != 0 ? a.name : "_standardAnswers");
                          });

INSTANTIATE_TEST_SUITE_P (StaleCells, CrossingFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::Values (Crossing::staleAnswer),
                                              ::testing::Values (Road::swap), ::testing::Values (answerOptions[0])),
                          [] (const ::testing::TestParamInfo<CrossingCell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_staleAnswer_swap";
                          });

// The stale answer of a swap onto the same target, in each form the answer can take.
INSTANTIATE_TEST_SUITE_P (StaleSameTargetCells, CrossingFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::Values (Crossing::staleSameTarget),
                                              ::testing::Values (Road::swap),
                                              ::testing::Values (answerOptions[0], answerOptions[1], answerOptions[2])),
                          [] (const ::testing::TestParamInfo<CrossingCell>& info) {
                              const auto& a = std::get<3> (info.param);
                              return std::string (std::get<0> (info.param).name) + "_staleSameTarget_swap"
                                     + (*a.name != 0 ? a.name : "_standardAnswers");
                          });

INSTANTIATE_TEST_SUITE_P (StaleSameTargetEqualPresetsCells, CrossingFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models),
                                              ::testing::Values (Crossing::staleSameTargetEqualPresets, Crossing::staleSameTargetEqualNames),
                                              ::testing::Values (Road::swap), ::testing::Values (answerOptions[0])),
                          [] (const ::testing::TestParamInfo<CrossingCell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + crossingNames[(int) std::get<1> (info.param)] + "_swap";
                          });

//==============================================================================
// A device that repeats its acknowledgements, and a message of a train lost on its way: the
// repeat of the answer before it comes while the lost message is out, and the answers of a
// preset's parts (and of the edit buffer's) name no part. The repeat must not stand for the
// lost message. A scene copy ends without success and tells the user; a preset written into a
// slot is read back, found without the lost part, written once more and read again, and
// succeeds only with the device holding what was sent. Either way the program holds what the
// device holds.
namespace
{
using RepeatCell = std::tuple<Model, Road>;
const Road repeatRoads[] = { Road::save, Road::sceneCopy, Road::presetImport, Road::bulkImport };

struct RepeatedAnswerFaultMatrix : ::testing::TestWithParam<RepeatCell>
{
    const Model& model = std::get<0> (GetParam());
    const Road road = std::get<1> (GetParam());
    lumen::sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
    const FramingATraits& t = model.traits;
};
} // namespace

TEST_P (RepeatedAnswerFaultMatrix, ARepeatStandsForNoLostMessage)
{
    if (! t.presetPartByte || t.sceneCount < 2)
        GTEST_SKIP() << "a preset goes in one message";
    if (road == Road::sceneCopy && t.sceneStateByte < 0)
        GTEST_SKIP() << "no scenes";
    answerWith (device, answerOptions[3]);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 10000));
    c.bus.clear();

    int result = -1;
    std::vector<uint8_t> sent;
    int writtenTo = -1;
    // A preset renamed in every scene, so that each part differs from what the device holds.
    const auto renamed = [this] (int slot) {
        auto g = device.getState().presets[(size_t) slot];
        for (int scene = 0; scene < t.sceneCount; ++scene)
            for (int i = 0; i < t.presetNameLength; ++i)
                g[(size_t) (scene * t.scene.size + t.scene.name + i)] = (uint8_t) ('K' + (i + scene) % 8);
        return g;
    };
    if (road == Road::presetImport || road == Road::bulkImport)
    {
        // The second part of the first preset written is lost.
        device.setFault (K::presetWrite, SimFault::silence (1, 1));
        const bool bulk = road == Road::bulkImport;
        std::vector<uint8_t> bytes;
        if (bulk)
            bytes = allPresetFile (t, { 2, 3 }, renamed);
        else
            bytes = presetfile::recordBytes (t, 2, renamed (2), LocalIRRecord {});
        // The first record goes to slot 2 of the bulk import, to slot 4 of the single one.
        sent = renamed (2);
        writtenTo = bulk ? 2 : 4;
        const auto file = c.appData.folder.dir.getChildFile ((bulk ? "all" : "import") + presetfile::extension (t));
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        if (bulk)
            ASSERT_TRUE (c.proto.importAllPresetList (file, [&] (bool ok) { result = ok ? 1 : 0; }));
        else
            ASSERT_TRUE (c.proto.importPreset (4, file));
    }
    else if (road == Road::save)
    {
        // The second part is lost. A save in place: the current preset, renamed.
        device.setFault (K::presetWrite, SimFault::silence (1, 1));
        KivMidiTransmissionFramingA::PresetSave save;
        save.target = c.mirror.getCurrentPresetSlot();
        save.group = renamed (save.target);
        sent = save.group;
        writtenTo = save.target;
        ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
    }
    else
    {
        // The part of the scene copied into is lost.
        const int target = (c.mirror.getCurrentSceneIndex() + 1) % t.sceneCount;
        device.setFault (K::currentPresetWrite, SimFault::silence (1, target));
        ASSERT_TRUE (c.proto.copyCurrentScene (target, [&] (bool ok) { result = ok ? 1 : 0; }));
    }
    ASSERT_TRUE (::runUntil (device, c.io, [&] { return road == Road::presetImport ? c.io->getNumPendingMessages() == 0 : result >= 0; }, 30000))
        << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return ! device.hasLateAnswersPending(); }, 15000));
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));
    c.bus.settle();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));

    // Whether the repeat stands in for the lost answer depends on when it arrives: before the
    // link's wait ends, the train goes on (and a preset's read-back finds the lost part); after
    // it, the lost part ends the train as any unanswered write does, or, where the link sends
    // it again, goes in then. Either way no message goes out twice in one round but for the
    // link's own sending again, and the outcome told is the one the device holds.
    const auto kind = road == Road::sceneCopy ? K::currentPresetWrite : K::presetWrite;
    const int writes = device.requestCount (kind);
    const bool trainEnded = writes <= 2;
    // A lost part of an import that the link sent again itself after its wait (the repeat that
    // could have stood for its answer came later still: a loaded machine) went in on that
    // sending, and the train went on in one round.
    const int linkRepeats = writes - device.requestCountOnce (kind);
    const int writesToSucceed = linkRepeats > 0 ? t.sceneCount * (road == Road::bulkImport ? 2 : 1) + linkRepeats
                                                : t.sceneCount * (road == Road::bulkImport ? 3 : 2);
    if (road == Road::sceneCopy || trainEnded)
    {
        if (road == Road::presetImport)
            EXPECT_EQ (host->loadHints, 0) << "no success" << device.dumpLog (60);
        else
            EXPECT_EQ (result, 0) << device.dumpLog (60);
        if (road == Road::presetImport || road == Road::bulkImport)
            EXPECT_FALSE (host->failures.empty()) << "the user is told";
        else if (road == Road::sceneCopy)
        {
            // Answered on time by the repeat, the copy read back without its lost part is not
            // done; where the lost part ended the train unanswered, that is not known.
            const auto told = trainEnded ? ProtocolHost::Failure::operationUncertain : ProtocolHost::Failure::operationNotDone;
            EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), told), 1) << "the user is told";
            EXPECT_EQ (host->failures.size(), 1u) << "once";
        }
        else
            EXPECT_EQ (std::count (host->failures.begin(), host->failures.end(), ProtocolHost::Failure::operationUncertain), 1) << "the user is told";
        std::set<lumen::sim::Bytes> distinct;
        for (const auto& e : device.getLog())
            if (! e.fromDevice && e.kind == kind)
                EXPECT_TRUE (distinct.insert (e.bytes).second) << "each message once" << device.dumpLog (60);
        if (! trainEnded)
            EXPECT_EQ (writes, t.sceneCount);
    }
    else
    {
        if (road == Road::presetImport)
            EXPECT_EQ (host->loadHints, 1) << device.dumpLog (60);
        else
            EXPECT_EQ (result, 1) << device.dumpLog (60);
        EXPECT_TRUE (host->failures.empty());
        EXPECT_EQ (device.getState().presets[(size_t) writtenTo], sent) << "success where the device holds what was sent";
        // The first preset twice, the second of a bulk import once.
        EXPECT_EQ (writes, writesToSucceed) << device.dumpLog (60);
    }
    expectMirrorEqualsDevice (c);
}

INSTANTIATE_TEST_SUITE_P (RepeatCells, RepeatedAnswerFaultMatrix, ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (repeatRoads)),
                          [] (const ::testing::TestParamInfo<RepeatCell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + roadNames[(int) std::get<1> (info.param)];
                          });

//==============================================================================
// The same part of a preset lost on both writings, its answer a repeat of the part's before it
// (the answers name no part): both read-backs find the part as it was, alike. That is no form of
// the device's own: the save ends "may not have been saved" with the edit still unsaved, an import
// ends without success, and the program holds what the device holds.
namespace
{
using LostTwiceCell = std::tuple<Model, Road, Answers>;
const Road lostTwiceRoads[] = { Road::save, Road::presetImport, Road::bulkImport };

struct LostTwiceFaultMatrix : ::testing::TestWithParam<LostTwiceCell>
{
    const Model& model = std::get<0> (GetParam());
    const Road road = std::get<1> (GetParam());
    const Answers& answers = std::get<2> (GetParam());
    lumen::sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
    const FramingATraits& t = model.traits;

    int failures (ProtocolHost::Failure kind) const { return (int) std::count (host->failures.begin(), host->failures.end(), kind); }
};
} // namespace

TEST_P (LostTwiceFaultMatrix, APartLostOnBothWritingsIsNotTakenForTheDevicesForm)
{
    if (! t.presetPartByte || t.sceneCount < 2)
        GTEST_SKIP() << "a preset goes in one message, unread";
    answerWith (device, answers);
    // The device keeps its edit buffer after a stored preset, so an edit it was sent stays there.
    auto behaviour = device.getBehaviour();
    behaviour.afterWrite = lumen::sim::SimReload::none;
    device.setBehaviour (behaviour);
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 10000));
    c.bus.clear();

    // Part 1 of the first preset written is lost on the first writing and on the second (its
    // messages counted over the parts of both, the read-back between them another kind); the
    // device answers each with the answer it gave part 0.
    device.setFault (K::presetWrite, SimFault::stale (1, 1));
    device.addFault (K::presetWrite, SimFault::stale (1, t.sceneCount + 1));
    const auto sceneBytes = (size_t) t.scene.size;
    const auto partOne = [&] (const std::vector<uint8_t>& g) { return std::vector<uint8_t> (g.begin() + (long) sceneBytes, g.begin() + (long) (2 * sceneBytes)); };

    int result = -1;
    std::optional<writecheck::Ending> ending;
    int writtenTo = -1;
    uint8_t cc = 0, value = 0;   // the save's edit
    std::vector<uint8_t> sent;
    const auto before = device.getState();
    if (road == Road::save)
    {
        // The user edits scene 1 (part 1) of the current preset, as a panel does, then saves it.
        device.chooseScene (1);
        ASSERT_TRUE (pumpUntil ([&] { return c.mirror.getCurrentSceneIndex() == 1; }, 5000)) << device.dumpLog();
        cc = (uint8_t) c.mirror.getCCOfEntry (t.cc.areas[0].firstEntry);
        value = (uint8_t) ((c.mirror.getCurrentPresetMidiCCValue (cc, false) + 1) % 3);
        c.mirror.setCurrentPresetMidiCCValue (cc, value);
        c.io->addControllerEvent (cc, value, 5);
        ASSERT_TRUE (lumen::test::settleLink (*c.io, 10000));
        KivMidiTransmissionFramingA::PresetSave save;
        save.target = c.mirror.getCurrentPresetSlot();
        save.group = c.mirror.getEditBuffer();
        sent = save.group;
        writtenTo = save.target;
        ASSERT_TRUE (c.proto.savePreset (save, [&] (writecheck::Ending e) {
            result = e == writecheck::Ending::done ? 1 : 0;
            ending = e;
        }));
    }
    else
    {
        // Another preset, renamed in every scene, into slot 4 (single) or slot 2 (the first of two).
        const bool bulk = road == Road::bulkImport;
        const auto renamed = [&] (int slot) {
            auto g = before.presets[(size_t) slot];
            for (int scene = 0; scene < t.sceneCount; ++scene)
                for (int i = 0; i < t.presetNameLength; ++i)
                    g[(size_t) (scene * t.scene.size + t.scene.name + i)] = (uint8_t) ('K' + (i + scene) % 8);
            return g;
        };
        std::vector<uint8_t> bytes;
        if (bulk)
            bytes = allPresetFile (t, { 2, 3 }, renamed);
        else
            bytes = presetfile::recordBytes (t, 2, renamed (6), LocalIRRecord {});
        sent = renamed (bulk ? 2 : 6);
        writtenTo = bulk ? 2 : 4;
        const auto file = c.appData.folder.dir.getChildFile ((bulk ? "all" : "import") + presetfile::extension (t));
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        if (bulk)
            ASSERT_TRUE (c.proto.importAllPresetList (file, [&] (bool ok) { result = ok ? 1 : 0; }));
        else
            ASSERT_TRUE (c.proto.importPreset (writtenTo, file));
    }
    ASSERT_NE (partOne (sent), partOne (before.presets[(size_t) writtenTo])) << "the write changes part 1";
    const auto ended = [&] { return road == Road::presetImport ? host->loadHints > 0 || ! host->failures.empty() : result >= 0; };
    ASSERT_TRUE (::runUntil (device, c.io, ended, 30000)) << device.dumpLog();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));
    c.bus.settle();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));

    const auto s = device.getState();
    ASSERT_EQ (device.requestCount (K::presetWrite), 2 * t.sceneCount) << "written twice, then no more" << device.dumpLog (60);
    ASSERT_EQ (partOne (s.presets[(size_t) writtenTo]), partOne (before.presets[(size_t) writtenTo])) << "the device lacks part 1";
    if (road == Road::save)
    {
        // The slot reads back without the change: not done, which the caller tells, and nothing
        // else is told.
        EXPECT_EQ (ending, writecheck::Ending::notDone) << device.dumpLog (60);
        EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 0);
        EXPECT_TRUE (c.mirror.isCurrentPresetEdited()) << "the edit stays unsaved";
        EXPECT_EQ (c.mirror.getCurrentPresetMidiCCValue (cc, false), value) << "the edit is kept";
    }
    else if (road == Road::presetImport)
    {
        EXPECT_EQ (host->loadHints, 0) << device.dumpLog (60);
        EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 1) << "the import may not have completed";
    }
    else
    {
        EXPECT_EQ (result, 0) << device.dumpLog (60);
        EXPECT_EQ (failures (ProtocolHost::Failure::presetImportStopped), 1);
    }
    expectMirrorEqualsDevice (c);
}

INSTANTIATE_TEST_SUITE_P (LostTwiceCells, LostTwiceFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (lostTwiceRoads),
                                              ::testing::Values (answerOptions[0], answerOptions[1], answerOptions[2])),
                          [] (const ::testing::TestParamInfo<LostTwiceCell>& info) {
                              const auto& a = std::get<2> (info.param);
                              return std::string (std::get<0> (info.param).name) + "_lostTwice_" + roadNames[(int) std::get<1> (info.param)]
                                     + (*a.name != 0 ? a.name : "_standardAnswers");
                          });

namespace
{
struct BorelRepeatedAnswerFaultMatrix : BorelFaultMatrix {};
} // namespace

// Borel's write acknowledgement names nothing: with a device that repeats it and the second
// write of a bulk import lost, the repeat must not stand for that write. The next write goes
// out a while after an acknowledgement: the repeat comes after that.
TEST_P (BorelRepeatedAnswerFaultMatrix, ARepeatStandsForNoLostMessage)
{
    answerWith (device, answerOptions[3]);
    auto behaviour = device.getBehaviour();
    behaviour.repeatsWriteAnswersMs = ImportSteps::settleMs + 150;
    device.setBehaviour (behaviour);
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    const std::vector<int> slots { 2, 3, 4, 6 };
    const auto file = link.appData.folder.dir.getChildFile ("all" + juce::String (borelfile::extension));
    const auto presets = writeAllPresetFile (file, slots);
    device.setFault (K::presetWrite, SimFault::silence (1, 1));

    link.proto.importAllPresetList (file);
    ASSERT_TRUE (runUntil ([&] { return link.host->progress == borelfile::userSlots || ! link.host->failures.empty(); }, 30000))
        << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return ! device.hasLateAnswersPending(); }, 15000));
    EXPECT_TRUE (queueEmpties());
    link.bus.settle();

    const auto s = device.getState();
    if (link.host->failures.empty())
        for (size_t i = 0; i < slots.size(); ++i)
            EXPECT_EQ (lumen::sim::Bytes (presets[i].begin(), presets[i].end()), s.presets[(size_t) slots[i]]) << "success where the device holds " << slots[i];
    link.expectMirrorEqualsDevice();
}

INSTANTIATE_TEST_SUITE_P (RepeatCells, BorelRepeatedAnswerFaultMatrix, ::testing::Values (BorelCell { Fault::duplicate, Transfer::bulkImport }),
                          [] (const ::testing::TestParamInfo<BorelCell>&) { return std::string ("Borel_bulkImport"); });

namespace
{
struct BorelLostTwiceFaultMatrix : BorelFaultMatrix {};
} // namespace

// Borel's write acknowledgement names nothing: the second record's write lost on both sendings,
// each answered with the first record's acknowledgement again, reads back as the slot was, twice
// alike. That is no form of the device's own: the import stops and says so, and the program holds
// what the device holds.
TEST_P (BorelLostTwiceFaultMatrix, AWriteLostOnBothSendingsIsNotTakenForTheDevicesForm)
{
    device.setAnswerForm (answerFormOf (fault));
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    const std::vector<int> slots { 2, 3, 4, 6 };
    const auto file = link.appData.folder.dir.getChildFile ("all" + juce::String (borelfile::extension));
    const auto presets = writeAllPresetFile (file, slots);
    const auto deviceBefore = device.getState();
    device.setFault (K::presetWrite, SimFault::stale (2, 1));

    link.proto.importAllPresetList (file);
    ASSERT_TRUE (runUntil ([&] { return ! link.host->failures.empty(); }, 30000)) << device.dumpLog();
    EXPECT_TRUE (queueEmpties());
    link.bus.settle();

    EXPECT_EQ (failuresOf (ProtocolHost::Failure::presetImportStopped), 1) << device.dumpLog();
    EXPECT_EQ (device.requestCount (K::presetWrite), 3) << "the second record written twice, the third never";
    EXPECT_EQ (device.getState().presets[3], deviceBefore.presets[3]);
    link.expectMirrorEqualsDevice();
}

INSTANTIATE_TEST_SUITE_P (LostTwiceCells, BorelLostTwiceFaultMatrix,
                          ::testing::Combine (::testing::Values (Fault::standardAnswers, Fault::minimalAnswers, Fault::longestAnswers),
                                              ::testing::Values (Transfer::bulkImport)),
                          [] (const ::testing::TestParamInfo<BorelCell>& info) {
                              return std::string ("Borel_lostTwice_bulkImport_") + faultNames[(int) std::get<0> (info.param)];
                          });

//==============================================================================
// Borel's roads across the same crossings: an answer after the link's wait, and a preset chosen
// on the device (its preset control 60) just before a message of the road reaches it, the
// device then acting on the preset just chosen or dropping what it cannot take while loading.
namespace
{
enum class BorelRoad { save, saveAs, swap, irImport, presetImport, bulkImport, settingsWrite };
const BorelRoad borelRoads[] = { BorelRoad::save, BorelRoad::saveAs, BorelRoad::swap, BorelRoad::irImport,
                                 BorelRoad::presetImport, BorelRoad::bulkImport, BorelRoad::settingsWrite };
const char* const borelRoadNames[] = { "save", "saveAs", "swap", "irImport", "presetImport", "bulkImport", "settingsWrite" };

Target borelCrossingTargetOf (BorelRoad r)
{
    switch (r)
    {
        case BorelRoad::save:
        case BorelRoad::saveAs:
        case BorelRoad::presetImport:  return { K::presetWrite, 0, false };
        case BorelRoad::swap:          return { K::swap, 0, false };
        // The IR's final packet, whose answer is the verdict: the start, 84 data packets and
        // the sum go before it.
        case BorelRoad::irImport:      return { K::irSamplesWrite, 86, true };
        case BorelRoad::bulkImport:    return { K::presetWrite, 1, false };
        case BorelRoad::settingsWrite: return { K::controlChange, 0, false };
    }
    return { K::unknown, 0, false };
}

using BorelCrossingCell = std::tuple<Crossing, BorelRoad, Answers>;

struct BorelCrossingFaultMatrix : ::testing::TestWithParam<BorelCrossingCell>
{
    const Crossing crossing = std::get<0> (GetParam());
    const BorelRoad road = std::get<1> (GetParam());
    const Answers& answers = std::get<2> (GetParam());
    lumen::sim::SimulatedBorel device;
    BorelLink link { device };
    UserDataBorel& mirror = link.proto.mirror;
    int choice = -1;

    void armCrossing()
    {
        const auto target = borelCrossingTargetOf (road);
        if (crossing == Crossing::lateAfterWait)
        {
            device.setFault (target.kind, SimFault::afterNext (1, target.skip));
            return;
        }
        auto behaviour = device.getBehaviour();
        behaviour.whileLoading = crossing == Crossing::choiceApplied ? lumen::sim::SimLateControl::applied : lumen::sim::SimLateControl::dropped;
        device.setBehaviour (behaviour);
        for (int slot : { 6, 7, 5 })
            if (slot != mirror.getCurrentPresetSlot())
            {
                choice = slot;
                break;
            }
        device.setFault (target.kind, SimFault::choose (choice, target.skip));
    }

    void settle (const std::function<bool()>& ended)
    {
        ASSERT_TRUE (::runUntil (device, link.io, ended, 30000)) << device.dumpLog();
        ASSERT_TRUE (pumpUntil ([&] { return ! device.hasLateAnswersPending(); }, 15000));
        ASSERT_TRUE (lumen::test::settleLink (*link.io, 30000, juce::KIV_MIDI_IO::controlCrossingMs));
        link.bus.settle();
        ASSERT_TRUE (lumen::test::settleLink (*link.io, 30000, juce::KIV_MIDI_IO::controlCrossingMs));
    }

    int failures (ProtocolHost::Failure kind) const
    {
        const auto& f = link.host->failures;
        return (int) std::count (f.begin(), f.end(), kind);
    }

    framingB::Preset renamed (int slot, const std::string& name)
    {
        return BorelFaultMatrix::changed (mirror.getStoredPreset (slot).value(), name);
    }
};
} // namespace

TEST_P (BorelCrossingFaultMatrix, ProgramAndDeviceAgreeAndSuccessOnlyWhereDone)
{
    answerWith (device, answers);
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::settleLink (*link.io, 10000));
    link.bus.clear();
    const auto before = device.getState();
    const int current = mirror.getCurrentPresetSlot();
    armCrossing();

    switch (road)
    {
        case BorelRoad::save:
        case BorelRoad::saveAs:
        {
            const bool asNew = road == BorelRoad::saveAs;
            const int target = asNew ? 3 : current;
            ASSERT_NE (current, 3);
            const auto preset = BorelFaultMatrix::changed (mirror.storedFormOfEditBuffer(), asNew ? "Crossing" : borel::presetName (before.editBuffer));
            int result = -1;
            ASSERT_TRUE (link.proto.savePreset (preset, target, asNew, [&] (writecheck::Ending e) { result = e == writecheck::Ending::done ? 1 : 0; }));
            settle ([&] { return result >= 0; });
            if (result == 1)
                EXPECT_EQ (lumen::sim::Bytes (preset.begin(), preset.end()), device.getState().presets[(size_t) target])
                    << "success where the device holds the save";
            break;
        }
        case BorelRoad::swap:
        {
            link.proto.switchPreset (1, 4);
            settle ([&] { return link.io->getNumPendingMessages() == 0; });
            if (crossing == Crossing::lateAfterWait)
            {
                EXPECT_EQ (device.requestCount (K::swap), 1) << "a swap taken twice is undone";
                EXPECT_EQ (failures (ProtocolHost::Failure::operationUncertain), 1) << "the user is told";
            }
            break;
        }
        case BorelRoad::irImport:
        {
            // The cabinet chooser's upload into the current preset.
            const auto ir = BorelFaultMatrix::someIR();
            link.proto.importIR (ir.data(), current);
            settle ([&] { return link.io->getNumPendingMessages() == 0; });
            if (link.posts (NOTIFY_PRESET_IR_UPLOADED) > 0)
                EXPECT_EQ (borel::irBytes (device.getState().presetIrs[(size_t) current].samples), ir) << "success where the device holds the IR";
            break;
        }
        case BorelRoad::presetImport:
        {
            const int slot = 4;
            const auto preset = renamed (2, "Imported");
            const auto record = borelfile::buildRecord (slot, preset, nullptr);
            const auto file = link.appData.folder.dir.getChildFile ("import" + juce::String (borelfile::extension));
            ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, record.data(), (int) record.size(), file.getFullPathName()));
            ASSERT_EQ (link.proto.importPreset (slot, file), KivMidiTransmissionBorel::FileCheck::ok);
            settle ([&] { return link.io->getNumPendingMessages() == 0; });
            if (link.host->loadHints > 0)
                EXPECT_EQ (lumen::sim::Bytes (preset.begin(), preset.end()), device.getState().presets[(size_t) slot]) << "success where the device holds it";
            break;
        }
        case BorelRoad::bulkImport:
        {
            const std::vector<int> slots { 2, 3, 4, 6 };
            std::vector<borelfile::Record> records ((size_t) borelfile::userSlots, borelfile::defaultRecord());
            std::vector<framingB::Preset> presets;
            for (int slot : slots)
            {
                presets.push_back (renamed (slot, "Bulk " + std::to_string (slot)));
                records[(size_t) slot] = borelfile::buildRecord (slot, presets.back(), nullptr);
            }
            const auto payload = borelfile::allPayload (records);
            const auto file = link.appData.folder.dir.getChildFile ("all" + juce::String (borelfile::extension));
            ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), file.getFullPathName()));
            int result = -1;
            link.proto.importAllPresetList (file, [&] (bool ok) { result = ok ? 1 : 0; });
            settle ([&] { return result >= 0; });
            if (result == 1)
                for (size_t i = 0; i < slots.size(); ++i)
                    EXPECT_EQ (lumen::sim::Bytes (presets[i].begin(), presets[i].end()), device.getState().presets[(size_t) slots[i]]) << slots[i];
            break;
        }
        case BorelRoad::settingsWrite:
        {
            // A USB setting, as the settings panel stores and sends it (control change 67).
            const auto value = (uint8_t) ((mirror.getGlobalParameter (framingB::global::usbRouting) + 1) % 2);
            mirror.setGlobalParameter (framingB::global::usbRouting, value);
            link.io->addControllerEvent (67, value, 20);
            settle ([&] { return link.io->getNumPendingMessages() == 0; });
            break;
        }
    }
    link.expectMirrorEqualsDevice();
    EXPECT_EQ (mirror.getCurrentPresetSlot(), device.getState().systemSettings[0]) << "the program follows the device" << device.dumpLog (60);
}

INSTANTIATE_TEST_SUITE_P (CrossingCells, BorelCrossingFaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (crossings), ::testing::ValuesIn (borelRoads), ::testing::ValuesIn (answerOptions)),
                          [] (const ::testing::TestParamInfo<BorelCrossingCell>& info) {
                              return std::string ("Borel_") + crossingNames[(int) std::get<0> (info.param)] + "_"
                                     + borelRoadNames[(int) std::get<1> (info.param)] + std::get<2> (info.param).name;
                          });

//==============================================================================
// A capture name read answered after the link's wait is sent again; the late answer then comes
// while the next slot's read is out, and names the slot it belongs to.
namespace
{
struct LateCaptureNameFaultMatrix : ::testing::TestWithParam<Model>
{
    const Model& model = GetParam();
    lumen::sim::SimulatedDevice device { model.sim() };
    ScopedHost host;
    Connection c { device, model.traits };
};
} // namespace

TEST_P (LateCaptureNameFaultMatrix, EachNameGoesToTheSlotItsAnswerNames)
{
    if (! model.traits.hasCaptureSlots)
        GTEST_SKIP() << "no capture slots";
    ASSERT_TRUE (c.connect()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 10000));
    // Slots named apart, so a name taken for another slot shows.
    device.withState ([] (lumen::sim::SimDeviceState& s) {
        for (size_t i = 0; i < s.captures.size(); ++i)
        {
            const auto name = "Capture " + std::to_string (i);
            std::fill (s.captures[i].info.begin(), s.captures[i].info.begin() + 32, (uint8_t) 0);
            std::memcpy (s.captures[i].info.data(), name.data(), name.size());
        }
        return 0;
    });
    device.setFault (K::captureInfoRead, SimFault::afterNext (1, 1));
    c.proto.resetAllBlackBoxName();
    ASSERT_TRUE (::runUntil (device, c.io, [&] { return c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return ! device.hasLateAnswersPending(); }, 15000));
    ASSERT_TRUE (lumen::test::settleLink (*c.io, 30000));
    const auto s = device.getState();
    ASSERT_EQ (c.mirror.getCaptureNames().size(), (int) s.captures.size());
    for (size_t i = 0; i < s.captures.size(); ++i)
        EXPECT_EQ (c.mirror.getCaptureNames()[(int) i].toStdString(), s.captures[i].name()) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P (LateCells, LateCaptureNameFaultMatrix, ::testing::ValuesIn (models),
                          [] (const ::testing::TestParamInfo<Model>& info) { return std::string (info.param.name) + "_lateCaptureName"; });
