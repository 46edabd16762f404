#include "Protocol2Support.h"
#include "SimConnection.h"
#include "protocol/IRImport.h"
#include "protocol/framingA/PresetFiles.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "support/LinkSettle.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace lumen::test;
using K = lumen::sim::SimRequest;

namespace
{
/** The port object and the dispatcher go while the message manager still runs, port object
    first, as in the shell's teardown. */
struct PortTeardown : ::testing::Environment
{
    void TearDown() override
    {
        juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();
        KivMidi::DestroyInstance();
    }
};
const auto* const portTeardown = ::testing::AddGlobalTestEnvironment (new PortTeardown);

/** The real port object and dispatcher on the virtual MIDI service, a mirror and protocol
    object of the model, and the simulated device on the other end. No connect burst: each
    test puts into the mirror what it needs. */
struct Link
{
    Link (lumen::sim::SimulatedDevice& d, const FramingATraits& t) : device (d), mirror (t), proto (t, mirror)
    {
        pumpFor (20);
        device.plugInto (backendPtr());
        auto* midi = KivMidi::GetInstancePtr();
        midi->removeAllListeners();
        io = midi->getMidiIO();
        EXPECT_TRUE (io->setMidiInput (device.getPortName(), midi));
        EXPECT_TRUE (io->setMidiOutput (device.getPortName()));
        proto.registerListener();
    }

    /** The program's virtual service, the one the port object was made with whichever test
        made it first. */
    static std::shared_ptr<juce::VirtualMidiPortBackend> backendPtr() { return virtualBackend(); }
    static juce::VirtualMidiPortBackend& backend() { return *backendPtr(); }

    ~Link()
    {
        // What is still in flight uses this link's objects: let it end before they go.
        lumen::test::endDeviceLink (*io, [this] { device.unplug(); });
    }

    bool drained (int timeoutMs = 20000)
    {
        return lumen::test::settleLink (*io, timeoutMs);
    }

    /** The device's presets and preset IRs copied into the mirror and the local cache. */
    void mirrorDevice()
    {
        const auto s = device.getState();
        for (size_t i = 0; i < s.presets.size(); ++i)
            ASSERT_TRUE (mirror.setStoredPreset ((int) i, s.presets[i]));
        for (size_t i = 0; i < s.presetIrs.size(); ++i)
        {
            const auto& ir = s.presetIrs[i];
            if (ir.crc() == 0)
                continue;
            LocalIRRecord r;
            r.irIndex = (int32_t) i;
            r.irValid = 1;
            std::copy (ir.record.begin() + 4, ir.record.end(), r.irName.begin());
            std::copy (ir.samples.begin(), ir.samples.end(), r.irData.begin());
            std::copy (ir.curve.begin(), ir.curve.end(), r.irCurve.begin());
            mirror.saveLocalIRData (r);
        }
    }

    lumen::sim::SimulatedDevice& device;
    TempAppData appData;
    ScopedHost host;
    BusRecorder bus;
    UserDataFramingA mirror;
    KivMidiTransmissionFramingA proto;
    juce::KIV_MIDI_IO* io = nullptr;
};

std::vector<float> samplesOf (const irimport::Block& b) { return { b.begin(), b.end() }; }
std::vector<int16_t> pointsOf (const irimport::Curve& c) { return { c.begin(), c.end() }; }

juce::File cabFile (const juce::File& folder)
{
    std::vector<float> left (6000, 0.0f), right (6000, 0.3f);
    left[2] = 0.4f;
    left[40] = -0.2f;
    const auto file = folder.getChildFile ("Big Room.wav");
    writeWav (file, 44100.0, 24, { left, right });
    return file;
}
} // namespace

TEST (TransferIntegration, WavBecomesALibraryIRAndAPresetIROnTheDevice)
{
    lumen::sim::SimulatedOstra device;
    Link link (device, traits::ostra);
    TempFolder files;
    const auto wav = cabFile (files.dir);

    // Into IR library slot 6, the way the library panel drives it.
    struct Imported : juce::KivMessageManagerListener
    {
        irimport::Block block {};
        void handleNotification (int id, void* data, int size) override
        {
            if (id == NOTIFY_LIBRARY_IR_IMPORTED && size == (int) sizeof (block))
                std::memcpy (block.data(), data, sizeof (block));
        }
        using juce::KivMessageManagerListener::handleNotification;
    } imported;
    juce::KivMessageManager::getInstance()->addListener (&imported);
    int libraryDone = -1;
    ASSERT_EQ (link.proto.importCollectionIR (6, wav, "Big Room", [&] (bool ok, auto&) { libraryDone = ok ? 1 : 0; }), "");
    juce::KivMessageManager::getInstance()->removeListener (&imported);
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return libraryDone >= 0; }));
    EXPECT_EQ (libraryDone, 1);
    const auto libraryCurve = irimport::displayCurve (imported.block.data());
    {
        const auto ir = device.getState().libraryIrs[6];
        EXPECT_EQ (ir.name(), "Big Room");
        EXPECT_EQ (ir.crc(), 1u);
        EXPECT_EQ (ir.samples, samplesOf (imported.block));
        EXPECT_EQ (ir.curve, pointsOf (libraryCurve));
    }
    EXPECT_EQ (device.requestCount (K::librarySamplesWrite), 64);
    EXPECT_EQ (device.requestCount (K::libraryCurveWrite), 10);
    EXPECT_EQ (link.mirror.getCollectionIRRecord (6).nameText(), "Big Room");
    EXPECT_EQ (link.mirror.loadCollectionLocalIRData (6).irData, imported.block);

    // Into preset slot 12, the way the preset IR panel drives it.
    KivMidiTransmissionFramingA::IRUpload upload;
    upload.slot = 12;
    upload.name = "Big Room";
    ASSERT_EQ (link.proto.readIRFromAudioFile (wav, upload.block.data()), "");
    EXPECT_EQ (upload.block, imported.block);
    const auto curve = irimport::displayCurve (upload.block.data());
    link.bus.clear();
    ASSERT_TRUE (link.proto.uploadIR (upload, {}));
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { auto ids = link.bus.ids(); return std::count (ids.begin(), ids.end(), (int) NOTIFY_PRESET_IR_UPLOADED) == 1; }));
    const auto ir = device.getState().presetIrs[12];
    EXPECT_EQ (ir.name(), "Big Room");
    EXPECT_EQ (ir.samples, samplesOf (upload.block));
    EXPECT_EQ (ir.curve, pointsOf (curve));
    const auto cached = link.mirror.loadLocalIRData (12);
    EXPECT_EQ (cached.nameText(), "Big Room");
    EXPECT_EQ (cached.irCurve, curve);
}

TEST (TransferIntegration, ExportedPresetsImportBackIntoTheDevice)
{
    lumen::sim::SimulatedOstra device;
    Link link (device, traits::ostra);
    link.mirrorDevice();
    const auto original = device.getState();
    ASSERT_NE (original.presetIrs[1].crc(), 0u);
    ASSERT_EQ (original.presetIrs[2].crc(), 0u);

    // The files as the export writes them: the stored preset and the slot's cached IR.
    TempFolder files;
    for (int slot : { 1, 2 })
    {
        const auto group = link.mirror.getStoredPreset (slot);
        const auto record = presetfile::recordBytes (traits::ostra, slot, group, link.mirror.loadLocalIRData ((uint8_t) slot));
        const auto name = presetfile::singlePatchFileName (traits::ostra, link.mirror.getUserPresetIndexName (slot), link.mirror.getUserPresetName (slot));
        ASSERT_TRUE (presetfile::writeFileReplacing (files.dir.getChildFile (name), record.data(), record.size()));
    }
    const auto exported = files.dir.findChildFiles (juce::File::findFiles, false, "*.ostrapatch");
    ASSERT_EQ (exported.size(), 2);

    // The device forgets both presets and the IR, then takes them back from the files.
    device.withState ([] (lumen::sim::SimDeviceState& s) {
        for (int slot : { 1, 2 })
        {
            std::fill (s.presets[(size_t) slot].begin(), s.presets[(size_t) slot].end(), 0);
            std::fill (s.presetIrs[(size_t) slot].record.begin(), s.presetIrs[(size_t) slot].record.end(), 0);
            std::fill (s.presetIrs[(size_t) slot].samples.begin(), s.presetIrs[(size_t) slot].samples.end(), 0.0f);
        }
    });
    for (const auto& f : exported)
    {
        const int slot = f.getFileName().startsWith ("1B") ? 1 : 2;   // bank 1, positions B and C
        link.host->loadHints = 0;
        link.proto.importPreset (slot, f);
        ASSERT_TRUE (pumpUntil ([&] { return link.host->loadHints == 1; }, 20000)) << device.dumpLog();
    }
    const auto after = device.getState();
    for (int slot : { 1, 2 })
        EXPECT_EQ (after.presets[(size_t) slot], original.presets[(size_t) slot]) << slot;
    EXPECT_EQ (after.presetIrs[1].name(), original.presetIrs[1].name());
    EXPECT_EQ (after.presetIrs[1].samples, original.presetIrs[1].samples);
    EXPECT_EQ (after.presetIrs[1].curve, original.presetIrs[1].curve);
    EXPECT_EQ (after.presetIrs[2].crc(), 0u);
    EXPECT_EQ (device.requestCount (K::irRecordWrite), 1);
}

TEST (TransferIntegration, BulkImportRunsToTheEndWithProgress)
{
    lumen::sim::SimulatedOstraPlus device;
    Link link (device, traits::ostraPlus);
    TempFolder files;

    // Three real records (the last slot among them); the others name a slot the model lacks.
    std::vector<uint8_t> all;
    const std::map<int, uint8_t> real { { 0, 3 }, { 1, 125 }, { 2, 40 } };
    for (int i = 0; i < 128; ++i)
    {
        const auto it = real.find (i);
        const auto group = fillGroup (traits::ostraPlus, (uint8_t) (0x20 + i));
        LocalIRRecord ir;
        if (i == 1)
        {
            ir.irValid = 1;
            std::memcpy (ir.irName.data(), "Bulk IR", 7);
            ir.irData[2000] = 0.5f;
        }
        const auto r = presetfile::recordBytes (traits::ostraPlus, it != real.end() ? it->second : 200, group, ir);
        all.insert (all.end(), r.begin(), r.end());
    }
    const auto file = files.dir.getChildFile ("OstraAllPatch.ostrapluspatch");
    ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));

    link.proto.importAllPresetList (file);
    ASSERT_TRUE (pumpUntil ([&] { return ! link.proto.isBulkImportRunning() && link.io->getNumPendingMessages() == 0; }, 20000)) << device.dumpLog();
    ASSERT_TRUE (link.drained());
    EXPECT_EQ (link.host->progressPanels, (std::vector<std::pair<int, int>> { { 126, 1 } }));
    EXPECT_EQ (link.host->progressSteps, 126);
    EXPECT_TRUE (link.host->failures.empty());
    const auto s = device.getState();
    EXPECT_EQ (s.bulkMode, 0);
    EXPECT_EQ (device.requestCount (K::bulkMode), 2);
    EXPECT_EQ (device.requestCount (K::presetWrite), 9);
    for (const auto& [position, slot] : real)
        EXPECT_EQ (s.presets[slot], fillGroup (traits::ostraPlus, (uint8_t) (0x20 + position))) << (int) slot;
    EXPECT_EQ (s.presetIrs[125].name(), "Bulk IR");
    EXPECT_EQ (s.presetIrs[125].samples[2000], 0.5f);
    EXPECT_EQ (s.currentPreset(), 40);
    EXPECT_EQ (device.requestCount (K::deviceStateWrite), 1);   // selecting the last slot
}

TEST (TransferIntegration, RefusedWriteStopsTheBulkImportAndSwitchesBulkModeOff)
{
    lumen::sim::SimulatedOstra device;
    Link link (device, traits::ostra);
    TempFolder files;
    std::vector<uint8_t> all;
    for (int i = 0; i < 128; ++i)
    {
        const auto r = presetfile::recordBytes (traits::ostra, i, fillGroup (traits::ostra, 7), {});
        all.insert (all.end(), r.begin(), r.end());
    }
    const auto file = files.dir.getChildFile ("OstraAllPatch.ostrapatch");
    ASSERT_TRUE (file.replaceWithData (all.data(), all.size()));

    device.setFault (K::presetWrite, lumen::sim::SimFault::refuse (-1, 3));   // the second record is refused
    link.proto.importAllPresetList (file);
    ASSERT_TRUE (pumpUntil ([&] { return ! link.host->failures.empty(); }, 20000)) << device.dumpLog();
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    pumpFor (400);
    EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::presetImportStopped });
    EXPECT_EQ (link.host->progressCloses, 1);
    EXPECT_EQ (link.host->popupCloses, 0) << "only the import's own panel";
    EXPECT_EQ (link.host->progressSteps, 1);
    EXPECT_EQ (device.getState().bulkMode, 0);
    EXPECT_EQ (device.requestCount (K::presetWrite), 4) << "the refused record's other parts are not sent";
    EXPECT_FALSE (link.proto.isBulkImportRunning());
}

// A preset with its IR is one transfer: one sample message lost for good ends it there.
TEST (TransferIntegration, ADroppedPacketEndsTheImportAndTheMirrorFollowsTheDevice)
{
    lumen::sim::SimulatedOstra device;
    Link link (device, traits::ostra);
    link.mirrorDevice();
    const int slot = 5;
    const auto groupBefore = device.getState().presets[slot];

    TempFolder files;
    LocalIRRecord ir;
    ir.irValid = 1;
    std::memcpy (ir.irName.data(), "Lost Room", 9);
    ir.irData[100] = 0.25f;
    const auto record = presetfile::recordBytes (traits::ostra, slot, fillGroup (traits::ostra, 9), ir);
    const auto file = files.dir.getChildFile ("one.ostrapatch");
    ASSERT_TRUE (file.replaceWithData (record.data(), record.size()));

    // The tenth sample message is never answered, through all its sends.
    const int sends = juce::KIV_MIDI_IO::SendData::defaultMaxSends;
    device.setFault (K::irSamplesWrite, lumen::sim::SimFault::silence (sends, 9));
    link.proto.importPreset (slot, file);
    ASSERT_TRUE (pumpUntil ([&] { return link.bus.count (NOTIFY_DEVICE_NOT_ANSWERING) == 1; }, 30000)) << device.dumpLog();
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    pumpFor (400);

    EXPECT_EQ (device.requestCount (K::irSamplesWrite), 9 + sends) << "no sample message after the lost one";
    EXPECT_EQ (device.requestCount (K::presetWrite), 0) << "nor the preset";
    EXPECT_EQ (link.bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 1);
    EXPECT_TRUE (link.host->failures.empty()) << "the not-answering hint is the one report";
    EXPECT_EQ (link.host->loadHints, 0);
    const auto s = device.getState();
    EXPECT_EQ (s.presets[slot], groupBefore);
    EXPECT_EQ (link.mirror.getStoredPreset (slot), groupBefore) << "the mirror keeps what the device has";
    EXPECT_EQ (link.mirror.getIRName ((uint8_t) slot), juce::String (s.presetIrs[slot].name())) << "the record is read again";
}

// A single file whose preset the device refuses ends with the refusal told once (ImportSteps,
// as on Borel), and the mirror reads back what the device holds.
TEST (TransferIntegration, ARefusedSingleImportIsToldAsARefusal)
{
    lumen::sim::SimulatedOstra device;
    Link link (device, traits::ostra);
    link.mirrorDevice();
    const int slot = 6;
    TempFolder files;
    const auto record = presetfile::recordBytes (traits::ostra, slot, fillGroup (traits::ostra, 5), {});
    const auto file = files.dir.getChildFile ("one.ostrapatch");
    ASSERT_TRUE (file.replaceWithData (record.data(), record.size()));

    // Every preset-write message after the first is refused, the second part's among them. Not
    // only the second message: on a loaded machine the link may send the first part again after
    // its wait, and the device then refuses that repeat of a part it took already; the program,
    // which took the first answer, writes on, reads the slot back whole and rightly tells an
    // import done.
    device.setFault (K::presetWrite, lumen::sim::SimFault::refuse (-1, 1));
    ASSERT_TRUE (link.proto.importPreset (slot, file));
    ASSERT_TRUE (pumpUntil ([&] { return ! link.host->failures.empty(); }, 20000)) << device.dumpLog();
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    pumpFor (400);
    EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::transferRefused });
    EXPECT_EQ (link.host->loadHints, 0);
    EXPECT_FALSE (link.proto.isImportingPreset());
    EXPECT_EQ (link.mirror.getStoredPreset (slot), device.getState().presets[slot]) << "the mirror follows the device";
    EXPECT_NE (link.mirror.getStoredPreset (slot), fillGroup (traits::ostra, 5));
}

// A part the device refuses ends the preset's transfer; the refusal is reported once.
TEST (TransferIntegration, ARefusedPartEndsThePresetWriteWithOneReport)
{
    lumen::sim::SimulatedOstra device;
    Link link (device, traits::ostra);
    link.mirrorDevice();
    const auto before = device.getState().presets[7];
    // Every preset-write message after the first is refused: the link may send the first part
    // again after its wait on a loaded machine, and that repeat must not take the refusal meant
    // for the second part.
    device.setFault (K::presetWrite, lumen::sim::SimFault::refuse (-1, 1));

    const std::vector<uint8_t> group (426, 0x11);
    link.proto.sendSavePreset (group.data(), 7);
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    ASSERT_TRUE (pumpUntil ([&] { return ! link.host->failures.empty(); }));
    ASSERT_TRUE (link.drained());

    EXPECT_EQ (device.requestCountOnce (K::presetWrite), 2);
    EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::transferRefused });
    EXPECT_EQ (link.bus.count (NOTIFY_PRESET_LIST_CHANGED), 0) << "no success shown";
    EXPECT_EQ (link.bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 0);
    const auto after = device.getState().presets[7];
    EXPECT_TRUE (std::equal (after.begin() + 142, after.end(), before.begin() + 142)) << "the parts after the refused one never went";
}

// The acknowledgement of a sample chunk does not name its chunk. After a chunk was resent, a late
// answer to its first sending can stand in for the next chunk, which the device never took: the
// upload reads the slot back and fails on a difference; a train the device took whole, resent
// or not, is read back too (a repeated answer needs no resend) and succeeds.
TEST (TransferIntegration, AnUploadWithAResentChunkIsVerifiedByReadingTheSlotBack)
{
    using Target = KivMidiTransmissionFramingA::IRTarget;
    enum class Fault { none, resentOnly, lateAnswerStandsIn };
    struct Case { const char* name; const FramingATraits& model; const lumen::sim::SimModelTraits& (*sim)(); Target target; Fault fault; };
    const Case cases[] = {
        { "Ostra preset, late answer", traits::ostra, &lumen::sim::ostraTraits, Target::preset, Fault::lateAnswerStandsIn },
        { "Elvar library, late answer", traits::elvar, &lumen::sim::elvarTraits, Target::library, Fault::lateAnswerStandsIn },
        { "Cindra library, resent only", traits::cindra, &lumen::sim::cindraTraits, Target::library, Fault::resentOnly },
        { "BorelPlus preset, no resend", traits::borelPlus, &lumen::sim::borelPlusTraits, Target::preset, Fault::none },
    };
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        lumen::sim::SimulatedDevice device (tc.sim());
        Link link (device, tc.model);
        const bool library = tc.target == Target::library;
        const auto write = library ? K::librarySamplesWrite : K::irSamplesWrite;
        const auto read = library ? K::librarySamplesRead : K::irSamplesRead;
        constexpr int slot = 3, lostChunk = 5;
        if (tc.fault != Fault::none)
        {
            // Chunk 4 is lost once and resent; the answer that arrives for chunk 5 is the one
            // the device gave to chunk 4, and chunk 5 never reaches it.
            device.setFault (write, lumen::sim::SimFault::silence (1, lostChunk - 1));
            if (tc.fault == Fault::lateAnswerStandsIn)
                device.addFault (write, lumen::sim::SimFault::stale (1, lostChunk + 1));
        }
        const auto deviceIR = [&] { const auto s = device.getState(); return (library ? s.libraryIrs : s.presetIrs)[(size_t) slot]; };
        const auto before = deviceIR();

        KivMidiTransmissionFramingA::IRUpload upload;
        upload.target = tc.target;
        upload.slot = slot;
        upload.name = "Verified";
        for (size_t i = 0; i < upload.block.size(); ++i)
            upload.block[i] = 0.001f * (float) ((i * 7) % 301) - 0.15f;
        int result = -1;
        ASSERT_TRUE (link.proto.uploadIR (upload, [&] (bool ok, auto&) { result = ok ? 1 : 0; }));
        ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
        ASSERT_TRUE (link.drained()) << device.dumpLog();
        link.bus.settle();

        const auto after = deviceIR();
        const auto cache = library ? link.mirror.loadCollectionLocalIRData (slot) : link.mirror.loadLocalIRData (slot);
        const std::vector<float> cached (cache.irData.begin(), cache.irData.end());
        if (tc.fault == Fault::lateAnswerStandsIn)
        {
            EXPECT_EQ (result, 0) << "a late answer is caught";
            ASSERT_NE (after.samples, samplesOf (upload.block));
            EXPECT_EQ (std::vector<float> (after.samples.begin() + 32 * lostChunk, after.samples.begin() + 32 * (lostChunk + 1)),
                       std::vector<float> (before.samples.begin() + 32 * lostChunk, before.samples.begin() + 32 * (lostChunk + 1)))
                << "the device lacks the lost chunk";
            EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::irUploadIncomplete });
            // Record and cache follow what the device holds, not what was sent.
            EXPECT_EQ (cached, after.samples);
            EXPECT_EQ (cache.nameText(), after.name());
        }
        else
        {
            EXPECT_EQ (result, 1);
            EXPECT_EQ (after.samples, samplesOf (upload.block));
            EXPECT_EQ (cache.irData, upload.block);
            EXPECT_EQ (cache.nameText(), "Verified");
            EXPECT_TRUE (link.host->failures.empty());
        }
        EXPECT_EQ (device.requestCount (read), tc.fault == Fault::lateAnswerStandsIn ? 128 : 64)
            << "read back to verify every train (its answers name no chunk), and once more to repair the cache after a difference";
    }
}

// A preset's upload is the device's only when the answer to its last curve message says so
// (3 in byte 6); an answer with another status ends it as a failure, and record and cache then
// follow what the device holds.
TEST (TransferIntegration, APresetUploadSucceedsOnlyWhenTheLastCurveAnswerSaysSo)
{
    struct Case { const char* name; const FramingATraits& model; const lumen::sim::SimModelTraits& (*sim)(); bool refuseLast; };
    const Case cases[] = {
        { "Ostra, status 4", traits::ostra, &lumen::sim::ostraTraits, true },
        { "Elvar, status 4", traits::elvar, &lumen::sim::elvarTraits, true },
        { "Cindra, status 3", traits::cindra, &lumen::sim::cindraTraits, false },
    };
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        lumen::sim::SimulatedDevice device (tc.sim());
        Link link (device, tc.model);
        constexpr int slot = 2;
        if (tc.refuseLast)
            device.setFault (K::irCurveWrite, lumen::sim::SimFault::refuse (1, 9));

        KivMidiTransmissionFramingA::IRUpload upload;
        upload.slot = slot;
        upload.name = "Status";
        for (size_t i = 0; i < upload.block.size(); ++i)
            upload.block[i] = 0.002f * (float) ((i * 5) % 211) - 0.2f;
        int result = -1;
        ASSERT_TRUE (link.proto.uploadIR (upload, [&] (bool ok, auto&) { result = ok ? 1 : 0; }));
        ASSERT_TRUE (pumpUntil ([&] { return result >= 0; }, 30000)) << device.dumpLog();
        ASSERT_TRUE (link.drained()) << device.dumpLog();
        link.bus.settle();

        const auto held = device.getState().presetIrs[(size_t) slot];
        const auto cache = link.mirror.loadLocalIRData (slot);
        const auto ids = link.bus.ids();
        const auto uploaded = std::count (ids.begin(), ids.end(), (int) NOTIFY_PRESET_IR_UPLOADED);
        EXPECT_EQ (result, tc.refuseLast ? 0 : 1);
        EXPECT_EQ (uploaded, tc.refuseLast ? 0 : 1);
        EXPECT_EQ (link.host->failures.size(), tc.refuseLast ? 1u : 0u);
        // Whatever the answer, the program's record and cache are the device's.
        EXPECT_EQ (link.mirror.getPresetIRRecord (slot).nameText(), held.name());
        ASSERT_EQ (cache.irValid, 1);
        EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), held.samples);
        if (tc.model.presetIRReadsCurve)
            EXPECT_EQ (std::vector<int16_t> (cache.irCurve.begin(), cache.irCurve.end()), held.curve);
    }
}

// The library slot applied to the current preset (by the program, or on the device with its
// notice) while that preset's IR is being read back, and an Apply the device never answers: the
// preset's record and cache end as the device holds them, never a mix of the old IR and the new.
TEST (TransferIntegration, AnApplyCrossingAReadBackOrUnansweredLeavesThePresetIRAsTheDeviceHolds)
{
    enum class Road { programApplyDuringReadBack, deviceApplyDuringReadBack, unansweredApply };
    struct Case { const char* name; const FramingATraits& model; const lumen::sim::SimModelTraits& (*sim)(); Road road; };
    const Case cases[] = {
        { "Ostra, Apply during the read-back", traits::ostra, &lumen::sim::ostraTraits, Road::programApplyDuringReadBack },
        { "Cindra, Apply during the read-back", traits::cindra, &lumen::sim::cindraTraits, Road::programApplyDuringReadBack },
        { "Elvar, the device applies during the read-back", traits::elvar, &lumen::sim::elvarTraits, Road::deviceApplyDuringReadBack },
        { "Ostra, the device applies during the read-back", traits::ostra, &lumen::sim::ostraTraits, Road::deviceApplyDuringReadBack },
        { "OstraPlus, Apply never answered", traits::ostraPlus, &lumen::sim::ostraPlusTraits, Road::unansweredApply },
        { "Elvar, Apply never answered", traits::elvar, &lumen::sim::elvarTraits, Road::unansweredApply },
    };
    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        lumen::sim::SimulatedDevice device (tc.sim());
        {
            // The current preset is one that holds an IR (chosen before the link exists).
            const auto seeded = device.getState();
            for (size_t i = 0; i < seeded.presetIrs.size(); ++i)
                if (seeded.presetIrs[i].crc() != 0)
                {
                    device.choosePreset ((int) i);
                    break;
                }
        }
        Link link (device, tc.model);
        link.mirrorDevice();
        const auto start = device.getState();
        ASSERT_NE (start.presetIrs[(size_t) start.currentPreset()].crc(), 0u);
        const int preset = start.currentPreset();
        ASSERT_TRUE (link.mirror.setDeviceStateByte (0, (uint8_t) preset));
        for (size_t i = 0; i < start.presetIrs.size(); ++i)
            ASSERT_TRUE (link.mirror.setPresetIRRecord ((int) i, _IRCrcAndName::fromBytes (start.presetIrs[i].record.data())));
        int librarySlot = -1;
        for (size_t i = 0; i < start.libraryIrs.size(); ++i)
        {
            const auto& ir = start.libraryIrs[i];
            ASSERT_TRUE (link.mirror.setCollectionIRRecord ((int) i, _IRCrcAndName::fromBytes (ir.record.data())));
            if (ir.crc() == 0 || ir.samples == start.presetIrs[(size_t) preset].samples)
                continue;
            LocalIRRecord r;
            r.irIndex = (int32_t) i;
            r.irValid = 1;
            std::copy (ir.record.begin() + 4, ir.record.end(), r.irName.begin());
            std::copy (ir.samples.begin(), ir.samples.end(), r.irData.begin());
            std::copy (ir.curve.begin(), ir.curve.end(), r.irCurve.begin());
            link.mirror.saveCollectionLocalIRData (r);
            if (librarySlot < 0)
                librarySlot = (int) i;
        }
        ASSERT_GE (librarySlot, 0) << "the seeded library holds an IR other than the preset's";

        if (tc.road == Road::unansweredApply)
        {
            device.setFault (K::libraryIrApply, lumen::sim::SimFault::silence());
            link.proto.applyCollectionIR ((uint8_t) librarySlot, preset);
        }
        else
        {
            // The preset's IR is read back (as after a connect that found no cache); its ninth
            // chunk is lost once, and while the program waits to send it again the library slot
            // is applied.
            link.mirror.removeLocalIRData ((uint8_t) preset);
            device.setFault (K::irSamplesRead, lumen::sim::SimFault::silence (1, 8));
            link.proto.getIRCrcAndName ((uint8_t) preset);
            ASSERT_TRUE (pumpUntil ([&] { return device.requestCount (K::irSamplesRead) >= 9; }, 20000)) << device.dumpLog();
            if (tc.road == Road::programApplyDuringReadBack)
                link.proto.applyCollectionIR ((uint8_t) librarySlot, preset);
            else
                device.applyLibraryIr (librarySlot);
        }
        ASSERT_TRUE (pumpUntil ([&] { return link.drained (1000); }, 40000)) << device.dumpLog();
        link.bus.settle();

        const auto held = device.getState().presetIrs[(size_t) preset];
        const auto expected = tc.road == Road::unansweredApply ? start.presetIrs[(size_t) preset] : start.libraryIrs[(size_t) librarySlot];
        ASSERT_EQ (held.samples, expected.samples) << device.dumpLog();
        EXPECT_EQ (link.mirror.getPresetIRRecord (preset).nameText(), held.name());
        const auto cache = link.mirror.loadLocalIRData ((uint8_t) preset);
        ASSERT_EQ (cache.irValid, 1);
        EXPECT_EQ (cache.nameText(), held.name());
        EXPECT_EQ (std::vector<float> (cache.irData.begin(), cache.irData.end()), held.samples);
    }
}

// An IR whose name on the device is empty is an IR all the same: with no cached copy its record
// starts a read-back, and an export that includes its slot waits for it and goes ahead.
TEST (TransferIntegration, AnExportReadsBackAnIRWhoseNameIsEmpty)
{
    const auto run = [] (lumen::sim::SimulatedDevice& device, const FramingATraits& t) {
        SCOPED_TRACE (t.modelName.get());
        const int slot = 3;
        device.withState ([&] (lumen::sim::SimDeviceState& s) {
            auto& ir = s.presetIrs[(size_t) slot];
            ir.record.assign (36, 0);
            ir.record[0] = 1;                       // crc 1, name all zero
            ir.samples[7] = 0.5f;
        });
        Link link (device, t);
        // As the connect left it: the device's record, no cached copy.
        link.mirror.setPresetIRRecord (slot, _IRCrcAndName::fromBytes (device.getState().presetIrs[(size_t) slot].record.data()));
        ASSERT_FALSE (link.mirror.loadLocalIRName ((uint8_t) slot).has_value());

        std::optional<std::vector<int>> missing;
        ASSERT_TRUE (link.proto.readPresetIRsForExport ({ slot }, [&] (std::vector<int> m) { missing = std::move (m); }));
        ASSERT_TRUE (pumpUntil ([&] { return missing.has_value(); }, 30000)) << device.dumpLog();
        EXPECT_TRUE (missing->empty());
        EXPECT_TRUE (link.host->failures.empty());
        const auto cached = link.mirror.loadLocalIRData ((uint8_t) slot);
        EXPECT_EQ (cached.irValid, 1u);
        EXPECT_EQ (cached.nameText(), "");
        EXPECT_EQ (cached.irData[7], 0.5f);
        EXPECT_EQ (device.requestCount (K::irSamplesRead), 64);
    };
    { lumen::sim::SimulatedOstra d; run (d, traits::ostra); }
    { lumen::sim::SimulatedOstraPlus d; run (d, traits::ostraPlus); }
    { lumen::sim::SimulatedCindra d; run (d, traits::cindra); }
    { lumen::sim::SimulatedBorelPlus d; run (d, traits::borelPlus); }
    { lumen::sim::SimulatedElvar d; run (d, traits::elvar); }
}

// A capture's packet acknowledgements may not name their packet, and nothing reads a slot's
// filters back: a capture train in which a packet was resent goes again whole, so a late answer
// that stood in for a lost packet leaves no hole in the slot.
TEST (TransferIntegration, ACaptureWithAResentPacketIsSentAgainWhole)
{
    lumen::sim::SimulatedElvar device;
    Link link (device, traits::elvar);
    constexpr int lost = 6;
    device.setFault (K::captureLoad, lumen::sim::SimFault::silence (1, lost - 1));
    device.addFault (K::captureLoad, lumen::sim::SimFault::stale (1, lost + 1));

    std::vector<float> first (1024), second (1024);
    for (size_t i = 0; i < first.size(); ++i)
    {
        first[i] = 0.001f * (float) (i % 97);
        second[i] = -0.002f * (float) (i % 89);
    }
    std::array<uint8_t, 128> record {};
    std::memcpy (record.data(), "Whole Amp", 9);
    std::vector<int> results;
    link.proto.uploadCapture (0, 2, 0, record.data(), first.data(), second.data(), [&] (bool ok) { results.push_back (ok ? 1 : 0); });
    ASSERT_TRUE (pumpUntil ([&] { return ! results.empty(); }, 30000)) << device.dumpLog();
    ASSERT_TRUE (link.drained()) << device.dumpLog();
    link.bus.settle();

    EXPECT_EQ (results, std::vector<int> { 1 });
    const auto ids = link.bus.ids();
    EXPECT_EQ (std::count (ids.begin(), ids.end(), (int) NOTIFY_CAPTURE_LOADED), 1);
    const auto slot = device.getState().captures[2];
    EXPECT_EQ (slot.name(), "Whole Amp");
    ASSERT_EQ (slot.data.size(), 8192u);
    EXPECT_EQ (std::memcmp (slot.data.data(), first.data(), 4096), 0);
    EXPECT_EQ (std::memcmp (slot.data.data() + 4096, second.data(), 4096), 0);
    EXPECT_EQ (device.requestCount (K::captureSetInfo), 2) << "the whole capture went a second time";
}
