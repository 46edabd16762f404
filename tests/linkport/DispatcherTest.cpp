/*
 * Sends messages through a virtual MIDI input and checks how KivMidi hands them on to its
 * listeners. DispatcherHarness replaces the default port backend and USB source, opens the ports
 * through the dispatcher's port object and takes everything down in a fixed order. Delivery
 * happens on the input thread, so deviceSends waits for it to go idle before a test looks at the
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "PortHarness.h"
#include "link/KivMidi.h"

using lumen::test::Bytes;

namespace
{
/** KivMidi over a fresh virtual backend, with the device's ports open. */
struct DispatcherHarness
{
    DispatcherHarness()
    {
        // The replacements are installed before KivMidi is fetched, so the port object is set up
        // on virtual ports and not on the machine's own.
        juce::MidiPortBackend::setDefault (backend);
        juce::HotPlugSource::setDefault (std::make_shared<juce::FakeHotPlugSource>());
        backend->addInputPort ("KIV OSTRA");
        backend->addOutputPort ("KIV OSTRA", nullptr);
        midi = KivMidi::GetInstancePtr();
        midi->getMidiIO()->setMidiInput ("KIV OSTRA", nullptr);
        midi->getMidiIO()->setMidiOutput ("KIV OSTRA");
    }

    ~DispatcherHarness()
    {
        // The port object goes first, so its input thread no longer reaches the dispatcher.
        juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();
        KivMidi::DestroyInstance();
        // Comes last, when neither the port object nor the dispatcher is left to use the defaults.
        juce::MidiPortBackend::setDefault (nullptr);
        juce::HotPlugSource::setDefault (nullptr);
    }

    void deviceSends (const Bytes& bytes)
    {
        backend->sendToInput ("KIV OSTRA", juce::MidiMessage (bytes.data(), (int) bytes.size()));
        // Without this wait the test could compare the calls before the message has been
        // delivered.
        backend->waitUntilInputIdle();
    }

    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    KivMidi* midi = nullptr;
};

struct Calls
{
    // Handlers add entries from the input thread.
    std::mutex mutex;
    std::vector<char> order;
    void add (char c) { std::lock_guard<std::mutex> l (mutex); order.push_back (c); }
};

struct Named : KivMidi::Listener
{
    Named (char n, Calls& c) : name (n), calls (c) {}
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
    {
        // Recorded before onCall runs, so a listener that changes the list still shows up in the
        // order.
        calls.add (name);
        if (onCall)
            onCall();
    }
    char name;
    Calls& calls;
    std::function<void()> onCall;
};
} // namespace

TEST (KivMidi, DeliversUnclaimedMessagesToTheLastRegisteredFirst)
{
    DispatcherHarness h;
    EXPECT_EQ (h.midi->getMidiIO(), juce::KIV_MIDI_IO_Manager::sharedMidiIO.get());
    EXPECT_EQ (h.midi->getMidiIO()->portListeners.get (0), h.midi) << "the dispatcher is the first port listener";

    Calls calls;
    Named a ('A', calls), b ('B', calls);
    h.midi->addListener (&a);
    h.midi->addListener (&b);
    // Adding A again neither doubles it nor moves it to the end: as the last entry it would be
    // called first, giving A, B instead of B, A.
    h.midi->addListener (&a); // listed once

    h.deviceSends ({ 0xB0, 7, 1 });
    EXPECT_EQ (calls.order, (std::vector<char> { 'B', 'A' }));
}

// The dispatcher keeps a pointer to a port object it does not own: once that one goes, whether
// another takes its place or none, the dispatcher hands out none.
TEST (KivMidi, HandsOutNoPortObjectThatHasGone)
{
    DispatcherHarness h;
    ASSERT_NE (h.midi->getMidiIO(), nullptr);
    // The new object is built before the assignment destroys the old one, so the two can't share
    // an address and a comparison of pointers can tell them apart.
    juce::KIV_MIDI_IO_Manager::sharedMidiIO = std::make_unique<juce::KIV_MIDI_IO>();
    EXPECT_EQ (h.midi->getMidiIO(), nullptr) << "replaced";
    juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();
    EXPECT_EQ (h.midi->getMidiIO(), nullptr) << "destroyed";
}

TEST (KivMidi, AListenerThatEmptiesTheListEndsTheWalk)
{
    DispatcherHarness h;
    Calls calls;
    Named a ('A', calls), b ('B', calls), c ('C', calls);
    // C was registered last and is called first, and it empties the list from inside the walk. The
    // walk must then stop without reaching for B or A, and without blocking on the change made in
    // its own callback.
    c.onCall = [&] { h.midi->removeAllListeners(); };
    for (auto* l : { &a, &b, &c })
        h.midi->addListener (l);

    h.deviceSends ({ 0xB0, 7, 1 });
    h.deviceSends ({ 0xB0, 7, 2 });
    // A single C for two messages: the first ended at C, and the second found no listeners.
    EXPECT_EQ (calls.order, std::vector<char> { 'C' });
    EXPECT_EQ (h.midi->getNumListeners(), 0);
}
