/*
 * Runs the program's real port object, KIV_MIDI_IO, against a simulated device over the virtual
 * backend, so that connecting, queueing, matching answers and giving up are tested together. A
 * test queues hand-written requests, each with a check that picks out its answer; accepted answers
 * collect in a list under a mutex while the test pumps until enough have come. The results are
 * then compared with the device's state and its request counts.
 */
#include "tests/sim/SimulatedDevice.h"

#include "link/HotPlugSource.h"
#include "link/KIV_MIDI_IO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace lumen::sim
{
namespace
{
using juce::KIV_MIDI_IO;

/** The program's port object over the virtual backend, with the simulated device plugged in. */
struct EndToEnd : ::testing::Test
{
    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    SimulatedOstra device;
    std::unique_ptr<KIV_MIDI_IO> io;
    KIV_MIDI_IO::Listener window; // the listener automatic connection registers on the input

    std::mutex mutex;
    std::vector<Bytes> answers;

    void SetUp() override
    {
        // The virtual backend and the fake hot-plug source are installed before the port object is
        // made, so that it finds them and not the machine's real MIDI ports.
        juce::MidiPortBackend::setDefault (backend);
        juce::HotPlugSource::setDefault (std::make_shared<juce::FakeHotPlugSource>());
        io = std::make_unique<KIV_MIDI_IO>();
        KIV_MIDI_IO::Timings fast;
        fast.pollInterval = 10;
        fast.pollDelay = 5;
        fast.pollWindow = 3000;
        io->setTimings (fast);
    }

    void TearDown() override
    {
        // The port object has to go first: queued checks capture the fixture and use mutex and
        // answers, which are declared after io and would otherwise be destroyed before it.
        io.reset();
        juce::MidiPortBackend::setDefault (nullptr);
        juce::HotPlugSource::setDefault (nullptr);
    }

    /** Queues a hand-written request whose check takes the first message `isAnswer` accepts. */
    void queue (const Bytes& request, std::function<bool (const Bytes&)> isAnswer, int waitMs = 1000,
                KIV_MIDI_IO::SendData::Failed failed = nullptr, int maxSends = KIV_MIDI_IO::SendData::defaultMaxSends)
    {
        io->addOutputMessageFromData (
            request.data(), (int) request.size(),
            [this, isAnswer] (const juce::MidiMessage& m, const KIV_MIDI_IO::SendData*) {
                const Bytes bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
                // A message the predicate rejects is reported as not belonging to this request and
                // is not collected; an accepted one is copied and completes the request.
                if (! isAnswer (bytes))
                    return juce::SEND_CHECK_NOT_MINE;
                std::lock_guard<std::mutex> l (mutex);
                answers.push_back (bytes);
                return juce::SEND_CHECK_DONE;
            },
            nullptr, waitMs, std::move (failed), maxSends);
    }

    static std::function<bool (const Bytes&)> reply (uint8_t cmd, uint8_t op)
    {
        // The length test comes first, so bytes 4 and 5 (command and op) exist, as does byte 6,
        // which the tests read.
        return [cmd, op] (const Bytes& b) { return b.size() > 6 && b[4] == cmd && b[5] == op; };
    }

    size_t answerCount()
    {
        std::lock_guard<std::mutex> l (mutex);
        return answers.size();
    }
};

TEST_F (EndToEnd, ThePortObjectConnectsByNameAndItsRequestsGetTheDevicesAnswers)
{
    device.plugInto (backend);
    // The first name pair belongs to no plugged device, so the connection can only come about
    // through the pair added after it.
    io->setAutoConnectMidiDevice ("KIV DOVAN", "KIV DOVAN", &window);
    io->addAutoConnectMidiDevcie ("KIV OSTRA", "KIV OSTRA");
    io->startAutoConnect();
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return io->isInputOpen() && io->isOutputOpen(); }, 3000));
    EXPECT_EQ (io->getInputIdentifier(), "KIV OSTRA");

    // This answer is recognised by its length of 45 bytes alone.
    queue (fromHex ("F0 43 58 00 F7"), [] (const Bytes& b) { return b.size() == 45; });
    queue (fixedA (0x62, 0x01, { 2, 6, 10, 9 }), reply (0x62, 0x03));
    queue (frameA (0x14, 0x00), reply (0x14, 0x02));
    // The three parts of preset 2 are asked for one by one. The check does not look at the part
    // number, so joining the answers below relies on their arriving in the order asked.
    for (uint8_t part = 0; part < 3; ++part)
        queue (fixedA (0x0B, 0x00, { 2, part }), reply (0x0B, 0x02));
    queue (fixedA (0x09, 0x00, { 1 }), reply (0x09, 0x02));
    // One identity, one editor version, one settings, three preset parts and one IR answer make
    // seven.
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return answerCount() == 7; }, 5000)) << device.dumpLog();

    const auto s = device.getState();
    std::lock_guard<std::mutex> l (mutex);
    EXPECT_EQ (std::string ((const char*) answers[0].data() + 36, 5), "OSTRA");
    EXPECT_EQ (answers[1][6], 1) << "editor version accepted";
    EXPECT_EQ (pairUnpack (answers[2].data() + 6, 39), s.systemSettings);
    Bytes group;
    for (int part = 0; part < 3; ++part)
    {
        // Each part carries 213 packed bytes from byte 8 on, which unpack to 142; the three
        // together are the whole preset of 426 bytes.
        const auto scene = pairUnpack (answers[(size_t) (3 + part)].data() + 8, 213);
        group.insert (group.end(), scene.begin(), scene.end());
    }
    EXPECT_EQ (group, s.presets[2]);
    EXPECT_EQ (pairUnpack (answers[6].data() + 7, 54), s.presetIrs[1].record);
    EXPECT_EQ (device.requestCount (SimRequest::presetRead), 3) << "each request went out once";
    EXPECT_EQ (s.lastEditorVersion, (Bytes { 2, 6, 10, 9 }));
}

TEST_F (EndToEnd, ASilentDeviceGetsExactlyTheMaximumSendsAndOneFailure)
{
    device.plugInto (backend);
    // The ports are opened directly by name here, without automatic connection.
    io->setMidiInput ("KIV OSTRA", nullptr);
    io->setMidiOutput ("KIV OSTRA");
    device.setFault (SimRequest::systemSettingsRead, SimFault::silence());

    std::atomic<int> failures { 0 };
    // With a wait of 20 ms and at most three sends, the silenced request uses up its tries quickly
    // and then reports failure once.
    queue (frameA (0x14, 0x00), reply (0x14, 0x02), 20, [&] (const KIV_MIDI_IO::SendData&) { ++failures; }, 3);
    queue (frameA (0x15, 0x00), reply (0x15, 0x02));
    // Only the second request can produce an answer, so a count of one shows that the queue got
    // past the silenced one.
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return answerCount() == 1; }, 5000)) << device.dumpLog();
    EXPECT_EQ (failures.load(), 1);
    EXPECT_EQ (device.requestCount (SimRequest::systemSettingsRead), 3);
    EXPECT_EQ (device.requestCount (SimRequest::deviceStateRead), 1) << "the queue moved on";
}
} // namespace
} // namespace lumen::sim
