// Every framing-A model against its simulated device, each fault the device can inject, during
// each long transfer the model has. Every cell: the transfer ends (no hang), the queue empties,
// the outcome is told (success after a harmless fault, a failure after a lost, refused or
// unplugged message), and the mirror holds what the device confirmed and nothing else.

#include "Protocol2Support.h"
#include "SimConnection.h"
#include "link/KivLibUSBManager.h"
#include "protocol/IRImport.h"
#include "protocol/PresetFiles.h"

using namespace lumen::test;
using K = lumen::sim::SimRequest;
using lumen::sim::SimFault;

namespace
{
using Model = FramingAModel;

const Model models[] = {
    { "Ostra", traits::ostra, &lumen::sim::ostraTraits },
    { "OstraPlus", traits::ostraPlus, &lumen::sim::ostraPlusTraits },
    { "Cindra", traits::cindra, &lumen::sim::cindraTraits },
    { "BorelPlus", traits::borelPlus, &lumen::sim::borelPlusTraits },
    { "Elvar", traits::elvar, &lumen::sim::elvarTraits },
};

enum class Fault { silence, late, duplicate, corrupt, truncate, unplug, refuse };
const Fault faults[] = { Fault::silence, Fault::late, Fault::duplicate, Fault::corrupt, Fault::truncate, Fault::unplug, Fault::refuse };
const char* const faultNames[] = { "silence", "late", "duplicate", "corrupt", "truncate", "unplug", "refuse" };

enum class Transfer { connect, save, saveAs, presetImport, irUpload, irReadBack, bootPicture, captureUpload };
const Transfer transfers[] = { Transfer::connect, Transfer::save, Transfer::saveAs, Transfer::presetImport,
                               Transfer::irUpload, Transfer::irReadBack, Transfer::bootPicture, Transfer::captureUpload };
const char* const transferNames[] = { "connect", "save", "saveAs", "presetImport", "irUpload", "irReadBack", "bootPicture", "captureUpload" };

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
        case Transfer::irReadBack:    return { K::irSamplesRead, 10, false };
        case Transfer::bootPicture:   return { K::bootPicture, 5, false };
        case Transfer::captureUpload: return { K::captureLoad, 5, false };
    }
    return { K::unknown, 0, false };
}

SimFault simFault (Fault f, const Target& target)
{
    switch (f)
    {
        case Fault::silence:   return SimFault::silence (juce::KIV_MIDI_IO::SendData::defaultMaxSends, target.skip);
        case Fault::late:      return SimFault::late (300, 1, target.skip);
        case Fault::duplicate: return SimFault::duplicate (1, target.skip);
        case Fault::corrupt:   return SimFault::corrupt (4, 1, target.skip);   // a wrong command
        case Fault::truncate:  return SimFault::truncate (-1, 1, target.skip);
        case Fault::unplug:    return SimFault::unplugAfter (target.skip);
        case Fault::refuse:    return SimFault::refuse (-1, target.skip);
    }
    return {};
}

using Cell = std::tuple<Model, Fault, Transfer>;

/** Cells that still fail: a transfer of several messages goes on past a lost or refused message
    (the device then reports the transfer complete, or the single import's preset stays in the
    mirror unconfirmed). They wait for transfers that stand or fall as one unit. */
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
        return fault == Fault::silence || fault == Fault::unplug || (fault == Fault::refuse && targetOf (transfer).hasStatus);
    }

    /** Arms the fault, and for an unplug makes the USB watcher report the departure when the
        device vanishes, as the hot-plug source does. */
    void armFault()
    {
        auto target = targetOf (transfer);
        // A model without part bytes writes a preset in one message: the fault hits that one.
        if (target.kind == K::presetWrite && ! t.presetPartByte)
            target.skip = 0;
        device.setFault (target.kind, simFault (fault, target));
    }

    /** Pumps until `done` or the cap; an unplugged device's ports are closed by the watcher. */
    bool runUntil (const std::function<bool()>& done, int capMs = 20000)
    {
        bool departed = false;
        return pumpUntil ([&] {
            if (! departed && ! device.isPlugged())
            {
                departed = true;
                c.io->hotPlugEvent (juce::KivLibUSBManager::HotPlugLeft);
            }
            return done();
        }, capMs);
    }

    bool queueEmpties() { return pumpUntil ([this] { return c.io->getNumPendingMessages() == 0; }, 15000); }

    /** Each preset of the mirror is the device's or the one it held before. */
    void expectPresetsConfirmed (const std::vector<std::vector<uint8_t>>& before)
    {
        const auto s = device.getState();
        const juce::ScopedLock sl (c.mirror.getLock());
        for (size_t i = 0; i < s.presets.size(); ++i)
            EXPECT_TRUE (c.mirror.presetGroups[i] == s.presets[i] || c.mirror.presetGroups[i] == before[i]) << "slot " << i;
    }

    std::vector<std::vector<uint8_t>> mirrorPresets()
    {
        const juce::ScopedLock sl (c.mirror.getLock());
        return c.mirror.presetGroups;
    }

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
    if (transfer == Transfer::captureUpload && ! t.hasCaptureSlots)
        GTEST_SKIP() << "no capture slots";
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
            ASSERT_TRUE (c.proto.savePreset (save, [&] (bool ok) { result = ok ? 1 : 0; }));
            ASSERT_TRUE (runUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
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
            pumpFor (50);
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
        {
            // As the IR library panel does it: samples, name, display curve.
            std::vector<float> samples (3000, 0.0f);
            samples[3] = 0.7f, samples[30] = -0.3f, samples[300] = 0.1f;
            const auto wav = c.appData.folder.dir.getChildFile ("cab.wav");
            ASSERT_TRUE (writeWav (wav, 48000.0, 24, { samples }));
            irimport::Block block {};
            ASSERT_EQ (c.proto.readIRFromAudioFile (wav, block.data()), "");
            {
                juce::KIV_MIDI_IO::ScopedTransfer transfer (ProtocolHost::transferFailed());
                ASSERT_EQ (c.proto.importCollectionIR (1, wav), "");
                c.proto.setCollectionIRCrcAndName (1, "cab");
                const auto curve = irimport::displayCurve (block.data());
                c.proto.loadCollectionIRCurve (1, curve.data());
            }
            ASSERT_TRUE (runUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            c.bus.settle();
            EXPECT_TRUE (wav.existsAsFile());
            EXPECT_EQ (c.posts (NOTIFY_LIBRARY_IR_UPLOADED), failing() ? 0 : 1) << device.dumpLog();
            if (fault == Fault::silence)
                EXPECT_GT (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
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
        case Transfer::bootPicture:
        {
            std::vector<uint8_t> picture ((size_t) simTraits.bootPictureBytes);
            for (size_t i = 0; i < picture.size(); ++i)
                picture[i] = (uint8_t) (i * 7);
            ASSERT_TRUE (c.proto.uploadBootPicture (picture));
            ASSERT_TRUE (runUntil ([&] { return c.posts (NOTIFY_BOOT_PICTURE_DONE) + c.posts (NOTIFY_BOOT_PICTURE_FAILED) > 0; }, 60000))
                << device.dumpLog();
            EXPECT_TRUE (queueEmpties());
            c.bus.settle();
            EXPECT_EQ (c.posts (NOTIFY_BOOT_PICTURE_DONE), failing() ? 0 : 1);
            EXPECT_EQ (c.posts (NOTIFY_BOOT_PICTURE_FAILED), failing() ? 1 : 0);
            break;
        }
        case Transfer::captureUpload:
        {
            std::vector<float> first (1024, 0.25f), second (1024, -0.5f);
            c.proto.loadBlackBox (0, 4, 2, first.data(), second.data());
            ASSERT_TRUE (runUntil ([&] { return c.io->getNumPendingMessages() == 0; }, 30000)) << device.dumpLog();
            c.bus.settle();
            EXPECT_EQ (c.posts (NOTIFY_CAPTURE_LOADED), failing() ? 0 : 1) << device.dumpLog();
            if (fault == Fault::silence)
                EXPECT_GT (c.posts (NOTIFY_DEVICE_NOT_ANSWERING), 0);
            break;
        }
        case Transfer::connect:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Cells, FaultMatrix,
                          ::testing::Combine (::testing::ValuesIn (models), ::testing::ValuesIn (faults), ::testing::ValuesIn (transfers)),
                          [] (const ::testing::TestParamInfo<Cell>& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + faultNames[(int) std::get<1> (info.param)]
                                     + "_" + transferNames[(int) std::get<2> (info.param)];
                          });
