/*
 * Ties the dispatcher to the shared port object, creating that object if needed, and passes
 * incoming messages on to the listeners.
 */
#include "link/KivMidi.h"

KivMidi::KivMidi()
{
    auto& holder = juce::KIV_MIDI_IO_Manager::sharedMidiIO;
    if (holder == nullptr)
        holder = std::make_unique<juce::KIV_MIDI_IO>();

    auto* io = holder.get();
    // Stored before registration and auto-connect, so getMidiIO() already answers when either
    // leads to a callback.
    midiIO.store (io, std::memory_order_release);
    io->portListeners.add (this);
    io->startAutoConnect();
}

KivMidi::~KivMidi() = default;

void KivMidi::portObjectGoing (juce::KIV_MIDI_IO& going)
{
    auto* expected = &going;
    // Exchanges only if the stored pointer is still the departing object; otherwise midiIO stays
    // as it is.
    midiIO.compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel);
}

void KivMidi::addListener (Listener* listener)
{
    midiListeners.addIfNotAlreadyThere (listener);
}

void KivMidi::removeAllListeners()
{
    midiListeners.clear();
}

void KivMidi::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    midiListeners.callInReverse ([&] (Listener& l) { l.handleIncomingMidiMessage (source, message); });
}
