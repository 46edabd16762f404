#include "link/KivMidi.h"

KivMidi::KivMidi()
{
    auto& holder = juce::KIV_MIDI_IO_Manager::sharedMidiIO;
    if (holder == nullptr)
        holder = std::make_unique<juce::KIV_MIDI_IO>();

    midiIO = holder.get();
    midiIO->portListeners.add (this);
    midiIO->startAutoConnect();
}

KivMidi::~KivMidi() = default;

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
