#pragma once

#include "link/KIV_MIDI_IO.h"
#include "link/ListenerManager.h"
#include "link/Singleton.h"

/** The MIDI dispatcher between the port object and the model protocol objects.

    Creating it creates the port object (held by juce::KIV_MIDI_IO_Manager::sharedMidiIO) when
    none exists, registers it as that object's first port listener and starts automatic
    connection. Every incoming message that no reply check claimed is handed to the registered
    protocol objects, the last registered first.

    Teardown: the port object is destroyed before the dispatcher (so its input thread no
    longer delivers here), and the dispatcher before the protocol objects.
*/
class KivMidi : public Singleton<KivMidi>,
                public juce::KIV_MIDI_IO::Listener
{
public:
    /** Implemented by the protocol objects. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A message no reply check claimed. MIDI input thread. */
        virtual void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) = 0;
    };

    /** Message thread. */
    KivMidi();
    /** Frees the listener list without calling anyone. Message thread. */
    ~KivMidi() override;

    /** Appends a protocol object unless it is listed already. Message thread. */
    void addListener (Listener* listener);

    /** Empties the list (on the loss of the device's ports). Message thread. */
    void removeAllListeners();

    int getNumListeners() const { return midiListeners.size(); }

    /** Hands the message to every listener, the last registered first, over a snapshot of the
        list: a listener removed meanwhile (the list emptied by a listener) is not called.
        MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** The port object it was made with (owned by juce::KIV_MIDI_IO_Manager::sharedMidiIO), or
        null once that one has begun to go: a port object that replaced it is not this
        dispatcher's, and one destroyed is nobody's. Any thread. */
    juce::KIV_MIDI_IO* getMidiIO() const noexcept { return midiIO.load (std::memory_order_acquire); }

    /** Its port object is being destroyed: getMidiIO() returns null from here. Message thread. */
    void portObjectGoing (juce::KIV_MIDI_IO& going) override;

private:
    std::atomic<juce::KIV_MIDI_IO*> midiIO { nullptr };
    juce::ListenerManager<Listener> midiListeners;
};
