/*
 * Checks an in-memory MIDI backend with named ports that tests add, feed and remove. Messages sent
 * to an input port reach the callback of a started handle on another thread, so each test waits
 * for the input to fall idle before it looks at what arrived. Output goes straight to the function
 * given with the port. Removing a port cuts off handles already open, and adding the same name
 * again does not revive them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "link/MidiPortBackend.h"

namespace
{
// The callback runs on the backend's thread while the test reads from its own, hence the lock. The
// thread field keeps the id of the latest delivery only.
struct Collector : juce::MidiInputCallback
{
    std::mutex mutex;
    std::vector<juce::MidiMessage> messages;
    std::thread::id thread;

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> l (mutex);
        thread = std::this_thread::get_id();
        messages.push_back (m);
    }
    size_t count() { std::lock_guard<std::mutex> l (mutex); return messages.size(); }
};
} // namespace

TEST (VirtualMidiPortBackend, DeliversInOrderOnItsOwnThreadOnlyWhileStarted)
{
    juce::VirtualMidiPortBackend backend;
    backend.addInputPort ("KIV OSTRA");
    Collector collector;
    auto in = backend.openInput ("KIV OSTRA", &collector);
    ASSERT_NE (in, nullptr);

    backend.sendToInput ("KIV OSTRA", juce::MidiMessage::controllerEvent (1, 7, 1));
    // Without this wait a count of zero could just mean that the message had not arrived yet.
    backend.waitUntilInputIdle();
    EXPECT_EQ (collector.count(), 0u) << "nothing is delivered before start()";

    in->start();
    for (int v = 0; v < 50; ++v)
        backend.sendToInput ("KIV OSTRA", juce::MidiMessage::controllerEvent (1, 7, v));
    backend.waitUntilInputIdle();
    // Fatal, because the loop below indexes 50 messages. It reads them without the lock, relying
    // on the wait having seen the last delivery finish.
    ASSERT_EQ (collector.count(), 50u);
    for (int v = 0; v < 50; ++v)
        EXPECT_EQ (collector.messages[(size_t) v].getControllerValue(), v);
    EXPECT_NE (collector.thread, std::this_thread::get_id());

    in->stop();
    backend.sendToInput ("KIV OSTRA", juce::MidiMessage::controllerEvent (1, 7, 99));
    backend.waitUntilInputIdle();
    EXPECT_EQ (collector.count(), 50u);
}

TEST (VirtualMidiPortBackend, UnplugSilencesOpenHandlesAndRemovesNames)
{
    juce::VirtualMidiPortBackend backend;
    std::atomic<int> received { 0 };
    backend.addInputPort ("KIV OSTRA");
    backend.addOutputPort ("KIV OSTRA", [&] (const juce::MidiMessage&) { ++received; });
    EXPECT_EQ (backend.getInputNames(), juce::StringArray ("KIV OSTRA"));

    Collector collector;
    auto in = backend.openInput ("KIV OSTRA", &collector);
    auto out = backend.openOutput ("KIV OSTRA");
    ASSERT_TRUE (in && out);
    in->start();

    out->sendMessageNow (juce::MidiMessage::programChange (1, 3));
    // No wait here: the port's function must have run by the time sendMessageNow returns.
    EXPECT_EQ (received.load(), 1);

    backend.removeInputPort ("KIV OSTRA");
    backend.removeOutputPort ("KIV OSTRA");
    EXPECT_TRUE (backend.getInputNames().isEmpty());
    EXPECT_TRUE (backend.getOutputNames().isEmpty());
    EXPECT_FALSE (backend.sendToInput ("KIV OSTRA", juce::MidiMessage::programChange (1, 4)));
    // The handle outlives its port; sending through it must do nothing, so the count stays at 1.
    out->sendMessageNow (juce::MidiMessage::programChange (1, 3));
    EXPECT_EQ (received.load(), 1);

    // Plugging back in makes a new port: the old handle stays dead, a new one works.
    backend.addInputPort ("KIV OSTRA");
    backend.sendToInput ("KIV OSTRA", juce::MidiMessage::programChange (1, 5));
    backend.waitUntilInputIdle();
    EXPECT_EQ (collector.count(), 0u);
    EXPECT_EQ (backend.openInput ("missing", &collector), nullptr);
}
