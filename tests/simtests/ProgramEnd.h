#pragma once

#include "support/TestSupport.h"
#include "tests/sim/SimulatedDevice.h"

#include <condition_variable>

namespace lumen::sim::test
{
/** The program's end of the device's ports, opened on the virtual backend the way the port
    object opens them: write requests, collect what the device sends. */
class ProgramEnd final : private juce::MidiInputCallback
{
public:
    ProgramEnd (std::shared_ptr<juce::VirtualMidiPortBackend> b, const juce::String& port)
        : backend (std::move (b))
    {
        output = backend->openOutput (port);
        input = backend->openInput (port, this);
        if (input != nullptr)
            input->start();
    }

    ~ProgramEnd() override { input.reset(); }

    bool isOpen() const { return input != nullptr && output != nullptr; }

    void send (const Bytes& message)
    {
        if (output != nullptr)
            output->sendMessageNow (juce::MidiMessage (message.data(), (int) message.size()));
    }

    /** Everything received so far; empties the list. */
    std::vector<Bytes> take()
    {
        std::lock_guard<std::mutex> l (mutex);
        return std::exchange (received, {});
    }

    /** Sends a request and returns what the device answered at once. */
    std::vector<Bytes> exchange (const Bytes& request)
    {
        send (request);
        backend->waitUntilInputIdle();
        return take();
    }

    /** Waits (at most `timeoutMs`) until `count` messages are waiting to be taken. */
    bool waitFor (size_t count, int timeoutMs = 3000)
    {
        std::unique_lock<std::mutex> l (mutex);
        return arrived.wait_for (l, std::chrono::milliseconds (lumen::test::giveUpMs (timeoutMs)), [&] { return received.size() >= count; });
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        {
            std::lock_guard<std::mutex> l (mutex);
            received.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        }
        arrived.notify_all();
    }

    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    std::unique_ptr<juce::MidiPortBackend::InputPort> input;
    std::unique_ptr<juce::MidiPortBackend::OutputPort> output;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> received;
};

/** Requests built by hand from the message tables (no program codec involved). */
inline Bytes shortGet (uint8_t cmd) { return frameA (cmd, 0x00); }
inline Bytes chunkRequest (uint8_t cmd, uint8_t op, int slot, int offset, const Bytes& data = {})
{
    Bytes body (4, 0);
    putU16 (body, 0, (uint16_t) slot);
    putU16 (body, 2, (uint16_t) offset);
    if (op == 0x00)
        return frameA (cmd, op, [&] { auto p = pairPack (body); p.resize (8, 0); return p; }());
    body.insert (body.end(), data.begin(), data.end());
    return frameA (cmd, op, pairPack (body));
}

/** A capture packet (12-byte header and data) as a long message. */
inline Bytes longMessage (uint8_t op, uint8_t slot, uint8_t packetOp, uint8_t type, uint32_t offset, uint32_t total, const Bytes& data)
{
    Bytes packet (12, 0);
    packet[1] = slot;
    packet[2] = packetOp;
    packet[3] = type;
    putU32 (packet, 4, offset);
    putU32 (packet, 8, total);
    packet.insert (packet.end(), data.begin(), data.end());
    return frameA (0x58, op, sevenBitPack (packet));
}
} // namespace lumen::sim::test
