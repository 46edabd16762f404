// The Borel protocol object against the simulated Borel over the virtual MIDI service: the
// connect burst, device messages, edits, IR upload and read, and the preset files.

#include "support/BorelProbe.h"
#include "BorelConnection.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/BusPost.h"
#include "protocol/codec/IRRecords.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/ProtocolHost.h"
#include "link/ConfigLoader.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "support/LinkSettle.h"
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <optional>

using namespace lumen::test;
using K = lumen::sim::SimRequest;
namespace borel = lumen::sim::borel;

namespace
{
std::vector<uint8_t> irOf (const lumen::sim::SimDeviceState& s, int slot) { return borel::irBytes (s.presetIrs[(size_t) slot].samples); }
} // namespace

TEST (BorelLink, ConnectMirrorsTheDevice)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect()) << device.dumpLog();
    EXPECT_EQ (device.requestCount (K::presetRead), 72);
    EXPECT_EQ (device.requestCount (K::currentPresetRead), 1) << device.dumpLog();
    link.expectMirrorEqualsDevice();
    EXPECT_EQ (link.proto.mirror.getCurrentPresetName().toStdString(), borel::presetName (device.getState().editBuffer));
    EXPECT_EQ (link.proto.mirror.getUserPresetName (5), "Eighteen Chars Max");
}

TEST (BorelLink, DeviceMessagesReachTheMirrorAndTheBus)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    auto& m = link.proto.mirror;

    link.bus.clear();
    device.turnKnob (17, 77);
    device.turnKnob (3, 0);   // the amp off takes the cabinet with it
    device.changeBorelTempo (133);
    device.changeBlock (6, 4, { 1, 2, 3, 4, 5, 6, 7 });
    ASSERT_TRUE (pumpUntil ([&] { return link.posts (NOTIFY_DEVICE_CC) == 2 && link.posts (NOTIFY_CURRENT_PRESET_LOADED) == 1; }));
    EXPECT_EQ (m.getTempo(), 133);
    EXPECT_EQ (link.posts (NOTIFY_TEMPO_VOLUME_CHANGED), 1);
    EXPECT_EQ (m.getGlobalParameters()[3], 6);
    link.expectMirrorEqualsDevice();

    // The device chooses a preset with control change 60; the same choice again changes nothing.
    link.bus.clear();
    device.choosePresetByControl (30);
    device.choosePresetByControl (30);
    ASSERT_TRUE (pumpUntil ([&] { return m.getCurrentPresetSlot() == 30; }));
    link.bus.settle();
    EXPECT_EQ (link.posts (NOTIFY_CURRENT_PRESET_LOADED), 1);
    link.expectMirrorEqualsDevice();

    // A flood of choices, all delivered before the message thread applies one: the newest
    // wins, at the cost of one refill.
    link.bus.clear();
    for (int i = 0; i < 1000; ++i)
        device.choosePresetByControl (i % 2 == 0 ? 12 : 13);
    ASSERT_TRUE (virtualBackend()->waitUntilInputIdle (10000));
    link.bus.settle();
    EXPECT_EQ (m.getCurrentPresetSlot(), 13);
    EXPECT_EQ (link.posts (NOTIFY_CURRENT_PRESET_LOADED), 1);
    link.expectMirrorEqualsDevice();

    // A preset stored on the device arrives with its slot.
    device.turnKnob (11, 5);
    device.storePresetHere (7);
    ASSERT_TRUE (pumpUntil ([&] { return m.getCurrentPresetSlot() == 7 && m.getStoredPreset (7)->at (12) == 5; }));
    link.expectMirrorEqualsDevice();
}

TEST (BorelLink, ABlockTheDeviceTurnsOnOrGivesAModelIsSavedWithIt)
{
    // The current preset as the device holds it before the connect: blocks 2 and 4 empty, block 6
    // in use. The editor switches block 5 off (its model stays in the edit buffer).
    lumen::sim::SimulatedBorel device;
    const int current = device.getState().currentPreset();
    device.withState ([&] (lumen::sim::SimDeviceState& s) {
        for (auto* p : { &s.editBuffer, &s.presets[(size_t) current] })
        {
            (*p)[2] = 0;
            (*p)[4] = 0;
            (*p)[5] = 3;
            (*p)[6] = 4;
        }
    });
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    auto& m = link.proto.mirror;
    m.setBlockState (5, 1);

    const struct { uint8_t block, value; } turns[] = {
        { 2, 5 },   // an empty block turned on
        { 4, 7 },   // an empty block given a model
        { 5, 2 },   // a block switched off in the editor given a model by the device
        { 6, 0 },   // a block turned off by the device
    };
    link.bus.clear();
    for (const auto& t : turns)
        device.turnKnob (t.block, t.value);
    ASSERT_TRUE (pumpUntil ([&] { return link.posts (NOTIFY_DEVICE_CC) == (int) std::size (turns); }));

    bool saved = false;
    ASSERT_TRUE (link.proto.savePreset (m.storedFormOfEditBuffer(), 12, false, [&] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
    ASSERT_TRUE (pumpUntil ([&] { return saved; }));
    const auto stored = device.getState().presets[12];
    for (const auto& t : turns)
        EXPECT_EQ (stored[t.block], t.value) << (int) t.block;
}

// A block switched off in the editor and turned on at the device: the device's change holds in
// the window, on the device and in the stored preset, whether the editor's control change reached
// the device before the device's own or after it (it crossed the device's on the way), also after
// a read-back of what the device plays.
TEST (BorelLink, ABlockTheDeviceTurnsOnAfterTheEditorSwitchedItOffIsOnWhicheverReachedTheDeviceFirst)
{
    constexpr int efx = 2, model = 5;
    for (const bool crossed : { false, true })
    {
        SCOPED_TRACE (crossed ? "the editor's change reached the device after the device's own" : "the editor's change first");
        lumen::sim::SimulatedBorel device;
        const int current = device.getState().currentPreset();
        device.withState ([&] (lumen::sim::SimDeviceState& s) {
            for (auto* p : { &s.editBuffer, &s.presets[(size_t) current] })
                (*p)[efx] = 3;
        });
        BorelLink link (device);
        ASSERT_TRUE (link.connect());
        auto& m = link.proto.mirror;
        const auto deviceByte = [&] { return (int) device.getState().editBuffer[efx]; };

        // The device's user turns the block on before our switch goes out (its control change
        // is on its way to us), or after our switch has reached the device.
        if (crossed)
            device.withState ([&] (lumen::sim::SimDeviceState& s) { s.editBuffer[efx] = model; });
        link.io->addControllerEvent (efx, m.switchBlockInEditor (efx, false), 20);   // as the block's switch sends it
        if (crossed)
            link.proto.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, efx, model));
        else
        {
            ASSERT_TRUE (link.drained());
            ASSERT_TRUE (pumpUntil ([&] { return deviceByte() == 0; }));
            device.turnKnob (efx, model);
        }
        ASSERT_TRUE (pumpUntil ([&] { return m.getEditBuffer()[efx] == model; }));
        ASSERT_TRUE (settleLink (*link.io));
        EXPECT_EQ (deviceByte(), model) << "the device plays the block it turned on" << device.dumpLog (8);

        std::atomic<bool> read { false };   // the read's answer is taken on the input thread
        link.proto.getCurrentPreset ([&] (int type, void*, unsigned long) { read = type == 2; });
        ASSERT_TRUE (pumpUntil ([&] { return read.load(); }));
        EXPECT_EQ (m.getEditBuffer()[efx], model);
        EXPECT_EQ (m.getBlockState (efx), 2);

        bool saved = false;
        ASSERT_TRUE (link.proto.savePreset (m.storedFormOfEditBuffer(), current, false, [&] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
        ASSERT_TRUE (pumpUntil ([&] { return saved; }));
        EXPECT_EQ (device.getState().presets[(size_t) current][efx], model) << "stored on";
    }
}

// A block switched off in the editor while a read of the current preset is on its way: the read's
// answer left the device before the switch reached it, or the device took the switch first. The
// window keeps the block off with its model (and the amp's cabinet), the device plays it so, and
// a following Save stores what the editor keeps: the block empty while it stays off (the amp's
// cabinet kept), its model once it is switched on again.
TEST (BorelLink, ABlockSwitchedOffWhileTheCurrentPresetIsReadKeepsItsModelInEitherOrder)
{
    using lumen::sim::SimFault;
    constexpr int efx = 2, amp = 3, cabinet = 9;
    constexpr uint8_t efxModel = 3, ampModel = 7, cabinetModel = 7;
    struct Case
    {
        int block;
        bool readFirst;      ///< the read's answer left the device before the switch reached it
        bool switchedOn;     ///< switched on again before the Save
    };
    for (const Case c : { Case { efx, true, false }, Case { efx, true, true }, Case { efx, false, false }, Case { efx, false, true },
                          Case { amp, true, false }, Case { amp, false, false } })
    {
        SCOPED_TRACE (std::string (c.block == amp ? "the amp" : "a block") + (c.readFirst ? ", the read answered first" : ", the switch first")
                      + (c.switchedOn ? ", switched on again" : ", left off"));
        lumen::sim::SimulatedBorel device;
        const int current = device.getState().currentPreset();
        device.withState ([&] (lumen::sim::SimDeviceState& s) {
            for (auto* p : { &s.editBuffer, &s.presets[(size_t) current] })
            {
                (*p)[efx] = efxModel;
                (*p)[amp] = ampModel;
                (*p)[cabinet] = cabinetModel;
            }
        });
        BorelLink link (device);
        ASSERT_TRUE (link.connect());
        auto& m = link.proto.mirror;
        const uint8_t model = c.block == amp ? ampModel : efxModel;
        const auto switchBlock = [&] (bool on) { link.io->addControllerEvent (c.block, m.switchBlockInEditor (c.block, on), 20); };

        std::atomic<int> reads { 0 };   // the read's answer is taken on the input thread
        const auto read = [&] { link.proto.getCurrentPreset ([&] (int type, void*, unsigned long) { reads += type == 2 ? 1 : 0; }); };
        if (c.readFirst)
        {
            device.setFault (lumen::sim::SimRequest::currentPresetRead, SimFault::held());
            read();
            ASSERT_TRUE (pumpUntil ([&] { return device.heldAnswerCount() == 1; }));
            switchBlock (false);
            device.releaseHeldAnswers();
        }
        else
        {
            switchBlock (false);
            read();
        }
        ASSERT_TRUE (pumpUntil ([&] { return reads > 0; }));
        ASSERT_TRUE (settleLink (*link.io, 10000, 300));
        EXPECT_EQ (device.getState().editBuffer[(size_t) c.block], 0) << device.dumpLog (10);
        EXPECT_EQ (m.getBlockState (c.block), 1) << "the window shows the block off";
        EXPECT_EQ (m.getEditBuffer()[(size_t) c.block], model) << "its model kept";
        if (c.block == amp)
            EXPECT_EQ (m.getEditBuffer()[cabinet], cabinetModel) << "the cabinet kept";

        if (c.switchedOn)
        {
            switchBlock (true);
            ASSERT_TRUE (settleLink (*link.io, 10000, 300));
            EXPECT_EQ (device.getState().editBuffer[(size_t) c.block], model) << "switched on with its model";
        }
        bool saved = false;
        ASSERT_TRUE (link.proto.savePreset (m.storedFormOfEditBuffer(), current, false, [&] (writecheck::Ending e) { saved = e == writecheck::Ending::done; }));
        ASSERT_TRUE (pumpUntil ([&] { return saved; }));
        const auto stored = device.getState().presets[(size_t) current];
        EXPECT_EQ (stored[(size_t) c.block], c.switchedOn ? model : 0) << "stored as the editor keeps it";
        if (c.block == amp)
            EXPECT_EQ (stored[cabinet], cabinetModel) << "stored with its cabinet";
    }
}

TEST (BorelLink, EditsReachTheDevice)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    auto& m = link.proto.mirror;

    link.proto.selectPreset (9);
    link.proto.setTempo (250);   // held to 240
    link.proto.setIRName ("new cab", 9, true);
    ASSERT_TRUE (link.drained());
    pumpFor (50);
    EXPECT_EQ (device.getState().currentPreset(), 9);
    EXPECT_EQ (m.getTempo(), 240);
    EXPECT_EQ (borel::irName (device.getState().presets[9]), "NEW CAB");
    EXPECT_EQ (link.posts (NOTIFY_IR_NAME_CHANGED), 1);
    link.expectMirrorEqualsDevice();

    // Saving writes the preset and, with an IR name, tells the device to keep it.
    auto edited = m.getEditBuffer();
    edited[20] = 42;
    int acknowledged = 0;
    link.bus.clear();
    link.proto.sendSavePreset (edited, 12, false, [&] (int type, void*, unsigned long) { acknowledged = type; });
    ASSERT_TRUE (link.drained());
    ASSERT_TRUE (pumpUntil ([&] { return link.posts (NOTIFY_PRESET_LIST_CHANGED) == 1; }));
    EXPECT_EQ (acknowledged, 1);
    EXPECT_EQ (device.getState().presets[12][20], 42);
    EXPECT_EQ (device.requestCount (K::saveAs), 1);

    // Swapping two presets is echoed; the program then reads back where the device stands.
    link.bus.clear();
    link.proto.switchPreset (2, 3);
    ASSERT_TRUE (link.drained());
    ASSERT_TRUE (pumpUntil ([&] { return link.posts (NOTIFY_PRESET_NAMES_CHANGED) >= 1; }));
    EXPECT_EQ (device.requestCount (K::swap), 1);
    ASSERT_TRUE (link.drained());
    EXPECT_EQ (m.getCurrentPresetSlot(), device.getState().currentPreset());
    const auto edit = m.getEditBuffer();
    EXPECT_EQ (lumen::sim::Bytes (edit.begin(), edit.end()), device.getState().editBuffer);
}

TEST (BorelLink, AnUploadedIrIsTheDevicesAndReadsBackTheSame)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect());

    // Bytes up to 0xFF make packet sums above 14 bits.
    std::vector<uint8_t> ir (8192);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = (uint8_t) (0xC0 + i % 64);
    link.bus.clear();
    link.proto.importIR (ir.data(), 4);
    ASSERT_TRUE (link.drained());
    ASSERT_TRUE (pumpUntil ([&] { return link.posts (NOTIFY_PRESET_IR_UPLOADED) == 1; })) << device.dumpLog();
    EXPECT_EQ (irOf (device.getState(), 4), ir);
    EXPECT_EQ (device.requestCount (K::irSamplesWrite), 87);

    // Read back as a WAV file: the samples come out in playing order.
    TempFolder folder;
    link.host->saveTo = folder.dir.getChildFile ("back");   // no extension: it gets ".wav"
    link.bus.clear();
    link.proto.exportIR ({}, 4);
    ASSERT_TRUE (pumpUntil ([&] { return link.posts (NOTIFY_CABINET_PARAMS_CHANGED) == 1; }, 10000));
    const auto wav = folder.dir.getChildFile ("back.wav");
    ASSERT_TRUE (wav.existsAsFile());
    EXPECT_EQ (wav.getSize(), 6188);
    std::vector<float> samples (2048);
    std::memcpy (samples.data(), ir.data(), 8192);
    juce::MemoryBlock data;
    wav.loadFileAsData (data);
    const auto expected = irfile::wavFileBytes (samples.data());
    EXPECT_EQ (std::vector<uint8_t> ((const uint8_t*) data.getData(), (const uint8_t*) data.getData() + data.getSize()), expected);
}

TEST (BorelLink, AnIrReadTheDeviceNeverEndsStopsWithAHint)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    lumen::test::BorelProbe::setIRReadWaitMs (link.proto, 100);
    device.setFault (K::irSamplesRead, lumen::sim::SimFault::silence());
    link.proto.exportIR ({}, 1);
    ASSERT_TRUE (pumpUntil ([&] { return ! link.host->failures.empty(); }, 5000));
    link.bus.settle();
    EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> { ProtocolHost::Failure::irReadIncomplete });
    EXPECT_EQ (device.requestCount (K::irSamplesRead), KivMidiTransmissionBorel::irReadSends);
    EXPECT_EQ (link.posts (NOTIFY_CABINET_PARAMS_CHANGED), 1);
    EXPECT_EQ (link.io->getNumPendingMessages(), 0);
}

// An IR read owns the receive buffer and the pending step until its result is taken. A second
// transfer that would take them over (the cabinet's WAV export, a bulk import) is refused with a
// hint while one runs, and the running one ends with exactly what the device sent.
TEST (BorelLink, ASecondIRReadOrBulkImportIsRefusedWhileAnIRReadRuns)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    TempFolder folder;
    const auto all = folder.dir.getChildFile ("all.kivpreset");
    {
        std::vector<borelfile::Record> records (36, borelfile::defaultRecord());
        records[3] = borelfile::buildRecord (3, *link.proto.mirror.getStoredPreset (7), nullptr);
        const auto payload = borelfile::allPayload (records);
        ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), all.getFullPathName()));
    }
    const auto state = device.getState();
    const auto wavOf = [&] (int slot) {
        auto samples = state.presetIrs[(size_t) slot].samples;
        return irfile::wavFileBytes (samples.data());
    };
    const auto bytesOf = [] (const juce::File& f) {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return std::vector<uint8_t> ((const uint8_t*) data.getData(), (const uint8_t*) data.getData() + data.getSize());
    };

    enum class Running { presetExportReads, wavExport };
    for (const auto running : { Running::presetExportReads, Running::wavExport })
    {
        SCOPED_TRACE (running == Running::wavExport ? "WAV export running" : "preset export's reads running");
        const auto reads = device.requestCount (K::irSamplesRead);
        const auto wav = folder.dir.getChildFile (running == Running::wavExport ? "first.wav" : "unwanted.wav");
        link.host->saveTo = wav;
        link.host->failures.clear();

        std::optional<std::optional<KivMidiTransmissionBorel::IRsBySlot>> got;
        if (running == Running::wavExport)
            ASSERT_TRUE (link.proto.exportIR ({}, 1));
        else
            ASSERT_TRUE (link.proto.readPresetIRs ({ 1, 5 }, [&] (auto irs) { got = std::move (irs); }));

        EXPECT_FALSE (link.proto.exportIR ({}, 5));
        link.proto.importAllPresetList (all);
        EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> (2, ProtocolHost::Failure::transferBusy));

        if (running == Running::wavExport)
        {
            ASSERT_TRUE (pumpUntil ([&] { return wav.existsAsFile(); }, 10000)) << device.dumpLog();
            EXPECT_EQ (bytesOf (wav), wavOf (1));
            EXPECT_EQ (device.requestCount (K::irSamplesRead), reads + 1);
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return got.has_value(); }, 10000)) << device.dumpLog();
            ASSERT_TRUE (got->has_value());
            EXPECT_EQ ((*got)->size(), 2u);
            for (int slot : { 1, 5 })
                EXPECT_EQ ((**got)[slot], irOf (state, slot)) << slot;
            EXPECT_FALSE (wav.existsAsFile());
        }
        ASSERT_TRUE (link.drained());
        link.bus.settle();
        EXPECT_EQ (link.host->failures.size(), 2u) << "the running read ended without a failure";
    }
    EXPECT_EQ (device.requestCount (K::presetWrite), 0) << "no import started";

    // Once the reads are over, both start again.
    link.host->saveTo = folder.dir.getChildFile ("second.wav");
    EXPECT_TRUE (link.proto.exportIR ({}, 5));
    ASSERT_TRUE (pumpUntil ([&] { return link.host->saveTo.existsAsFile(); }, 10000));
    EXPECT_EQ (bytesOf (link.host->saveTo), wavOf (5));
}

TEST (BorelLink, PresetFilesRoundTripThroughTheDevice)
{
    TempFolder folder;
    juce::File singleFile;
    lumen::sim::SimDeviceState original;

    {
        lumen::sim::SimulatedBorel device (3);
        BorelLink link (device);
        ASSERT_TRUE (link.connect());
        original = device.getState();

        // The files as the export panel writes them: every user slot, the IRs read from the
        // device.
        std::optional<KivMidiTransmissionBorel::IRsBySlot> irs;
        bool ended = false;
        std::vector<int> slots (36);
        std::iota (slots.begin(), slots.end(), 0);
        ASSERT_TRUE (link.proto.readPresetIRs (slots, [&] (std::optional<KivMidiTransmissionBorel::IRsBySlot> read) {
            irs = std::move (read);
            ended = true;
        }));
        ASSERT_TRUE (pumpUntil ([&] { return ended; }, 20000)) << device.dumpLog();
        ASSERT_TRUE (irs.has_value());
        EXPECT_EQ (device.requestCount (K::irSamplesRead), 9);   // slots 1, 5, .. 33 carry an IR
        std::vector<borelfile::Record> records;
        for (int slot : slots)
        {
            const auto stored = link.proto.mirror.getStoredPreset (slot);
            ASSERT_TRUE (stored.has_value());
            const auto ir = irs->find (slot);
            records.push_back (borelfile::buildRecord (slot, *stored, ir != irs->end() ? ir->second.data() : nullptr));
        }
        const auto payload = borelfile::allPayload (records);
        const auto allFile = folder.dir.getChildFile (borelfile::allPresetFileName);
        ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), allFile.getFullPathName()));
        EXPECT_EQ (allFile.getSize(), 300709);
        const auto single = folder.dir.getChildFile (juce::String (borelfile::singleFileName ("1B", link.proto.mirror.getUserPresetName (1).toStdString())));
        ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, records[1].data(), (int) records[1].size(), single.getFullPathName()));
        EXPECT_EQ (single.getSize(), 8381);
        singleFile = single;
    }

    // Into another device: every preset and IR of the user slots arrives.
    lumen::sim::SimulatedBorel device (9);
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    link.proto.importAllPresetList (folder.dir.getChildFile ("BorelAllPreset.kivpreset"));
    // A single file meanwhile is refused as busy and leaves the bulk import alone.
    EXPECT_EQ (link.proto.importPreset (20, singleFile), KivMidiTransmissionBorel::FileCheck::busy);
    ASSERT_TRUE (pumpUntil ([&] { return link.host->progress == 36; }, 30000)) << device.dumpLog();
    ASSERT_TRUE (link.drained());
    const auto after = device.getState();
    for (int slot = 0; slot < 36; ++slot)
    {
        EXPECT_EQ (after.presets[(size_t) slot], original.presets[(size_t) slot]) << slot;
        if (borel::irName (original.presets[(size_t) slot]).size() > 0)
            EXPECT_EQ (irOf (after, slot), irOf (original, slot)) << slot;
    }
    EXPECT_EQ (after.presets[40], lumen::sim::borel::factoryPreset (9, 40));
    EXPECT_TRUE (link.host->failures.empty());

    // A single file into slot 20, with its IR; its acknowledgement shows the success hint.
    link.proto.importPreset (20, singleFile);
    ASSERT_TRUE (pumpUntil ([&] { return link.host->loadHints == 1; }, 10000));
    EXPECT_EQ (device.getState().presets[20], original.presets[1]);
    EXPECT_EQ (irOf (device.getState(), 20), irOf (original, 1));
}

TEST (BorelLink, FilesOfAnotherProductOrVersionAreRefusedUnsent)
{
    lumen::sim::SimulatedBorel device;
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    TempFolder folder;

    auto record = borelfile::buildRecord (0, {}, nullptr);
    // Offsets in a record and in the all-preset file's head.
    using Check = KivMidiTransmissionBorel::FileCheck;
    const struct { int at, allAt; uint8_t value; ProtocolHost::Failure failure; Check verdict; } cases[] = {
        { 8, 4, 101, ProtocolHost::Failure::presetWrongProduct, Check::wrongProduct },
        { 0, 0, 2, ProtocolHost::Failure::presetWrongVersion, Check::wrongVersion },
    };
    for (const auto& c : cases)
    {
        auto bad = record;
        bad[(size_t) c.at] = c.value;
        const auto file = folder.dir.getChildFile ("bad.kivpreset");
        ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, bad.data(), (int) bad.size(), file.getFullPathName()));
        link.host->failures.clear();
        // A single file's verdict goes to its caller, which reports it; the bulk import reports it itself.
        EXPECT_EQ (link.proto.importPreset (3, file), c.verdict);

        std::vector<borelfile::Record> records (36, bad);
        auto payload = borelfile::allPayload (records);
        payload[(size_t) c.allAt] = c.value;
        const auto all = folder.dir.getChildFile ("all.kivpreset");
        ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), all.getFullPathName()));
        link.proto.importAllPresetList (all);
        EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> (1, c.failure));
    }
    // A file that holds no all-preset payload at all says so as well.
    const auto garbage = folder.dir.getChildFile ("garbage.kivpreset");
    ASSERT_TRUE (garbage.replaceWithText (juce::String::repeatedString ("not a preset ", 30000)));
    link.host->failures.clear();
    link.proto.importAllPresetList (garbage);
    EXPECT_EQ (link.host->failures, std::vector<ProtocolHost::Failure> (1, ProtocolHost::Failure::presetFileUnreadable));

    pumpFor (50);
    EXPECT_EQ (device.requestCount (K::presetWrite), 0);
    EXPECT_EQ (device.requestCount (K::irSamplesWrite), 0);
}

TEST (BorelLink, ImportsGoOnWhenTheDeviceStoresAPresetInItsOwnForm)
{
    // The device keeps a flag of its own in a byte of every preset written to it, the byte Borel's
    // row names as its own form: each read-back holds what was sent, the program follows the
    // device's form, and single and all-presets imports go on without writing anything twice.
    lumen::sim::SimulatedBorel device (3);
    lumen::sim::SimBehaviour behaviour;
    behaviour.storesOwnFlag = true;
    device.setBehaviour (behaviour);
    BorelLink link (device);
    ASSERT_TRUE (link.connect());
    const auto original = device.getState();
    const int flagAt = lumen::sim::ownFlagByte (lumen::sim::borelTraits());
    ASSERT_EQ (original.presets[2][(size_t) flagAt] & 0x40, 0);

    TempFolder folder;
    std::vector<borelfile::Record> records;
    for (int slot = 0; slot < 36; ++slot)
    {
        const auto stored = link.proto.mirror.getStoredPreset (slot);
        ASSERT_TRUE (stored.has_value());
        records.push_back (borelfile::buildRecord (slot, *stored, nullptr));   // no IR: quicker
    }
    const auto single = folder.dir.getChildFile ("single.kivpreset");
    ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, records[2].data(), (int) records[2].size(), single.getFullPathName()));
    const auto payload = borelfile::allPayload (records);
    const auto all = folder.dir.getChildFile ("all.kivpreset");
    ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), all.getFullPathName()));

    const int writes = device.requestCount (K::presetWrite);
    ASSERT_EQ (link.proto.importPreset (20, single), KivMidiTransmissionBorel::FileCheck::ok);
    ASSERT_TRUE (pumpUntil ([&] { return link.host->loadHints == 1; }, 10000)) << device.dumpLog();
    ASSERT_TRUE (link.drained());
    EXPECT_EQ (device.requestCount (K::presetWrite) - writes, 1);
    EXPECT_NE (device.getState().presets[20][(size_t) flagAt] & 0x40, 0);

    link.proto.importAllPresetList (all);
    ASSERT_TRUE (pumpUntil ([&] { return link.host->progress == 36; }, 60000)) << device.dumpLog();
    ASSERT_TRUE (link.drained());
    EXPECT_TRUE (link.host->failures.empty());
    const auto after = device.getState();
    for (int slot = 0; slot < 36; ++slot)
    {
        const auto held = link.proto.mirror.getStoredPreset (slot);
        ASSERT_TRUE (held.has_value());
        EXPECT_EQ (std::vector<uint8_t> (held->begin(), held->end()), after.presets[(size_t) slot]) << slot;
        EXPECT_NE (after.presets[(size_t) slot][(size_t) flagAt] & 0x40, 0) << slot;
    }
}
