#pragma once

#include <functional>
#include <memory>
#include <juce_audio_devices/juce_audio_devices.h>

namespace juce
{
/** The seam under the port object: lists MIDI ports, opens inputs and outputs.

    A port is opened by its identifier (juce::MidiDeviceInfo's): two units of one model show the
    same name, and only the identifier tells them apart.

    The real edition wraps juce::MidiInput/juce::MidiOutput; the virtual edition lets tests and
    the simulated device create ports by name in-process. Input is delivered on a thread of the
    backend's own (like the system's MIDI input thread), never on the caller's thread.
*/
class MidiPortBackend
{
public:
    virtual ~MidiPortBackend() = default;

    /** An open input port. Delivery starts with start() and ends for good with stop() or destruction. */
    class InputPort
    {
    public:
        virtual ~InputPort() = default;
        virtual String getName() const = 0;
        virtual void start() = 0;
        virtual void stop() = 0;
        /** The framework port behind this one, or null for virtual ports. */
        virtual MidiInput* getMidiInput() { return nullptr; }
        /** False once the port behind this handle is gone, even if a port of the same name has
            appeared since (a device unplugged and plugged in again). */
        virtual bool isAlive() const { return true; }
    };

    /** An open output port. sendMessageNow may be called from any thread. */
    class OutputPort
    {
    public:
        virtual ~OutputPort() = default;
        virtual String getName() const = 0;
        virtual void sendMessageNow (const MidiMessage& message) = 0;
        /** False once the port behind this handle is gone (see InputPort::isAlive). */
        virtual bool isAlive() const { return true; }
    };

    /** The input ports present now, name and identifier. Message thread or timer thread. */
    virtual Array<MidiDeviceInfo> getInputDevices() = 0;
    /** The output ports present now, name and identifier. */
    virtual Array<MidiDeviceInfo> getOutputDevices() = 0;
    /** Names of the input ports present now (a name twice for two units of one model). */
    StringArray getInputNames();
    /** Names of the output ports present now. */
    StringArray getOutputNames();

    /** Opens the input port with this identifier; null if there is none. The callback's
        handleIncomingMidiMessage runs on the backend's input thread, with source = getMidiInput(). */
    virtual std::unique_ptr<InputPort> openInput (const String& identifier, MidiInputCallback* callback) = 0;
    /** Opens the output port with this identifier; null if there is none. */
    virtual std::unique_ptr<OutputPort> openOutput (const String& identifier) = 0;

    /** The backend the port object uses. Defaults to the real edition. */
    static std::shared_ptr<MidiPortBackend> getDefault();
    /** Replaces the process-wide backend (tests and the harness set the virtual edition before
        the port object is created). Passing null restores the real edition. */
    static void setDefault (std::shared_ptr<MidiPortBackend> backend);
};

/** The real edition over the system's MIDI service. */
class SystemMidiPortBackend final : public MidiPortBackend
{
public:
    Array<MidiDeviceInfo> getInputDevices() override;
    Array<MidiDeviceInfo> getOutputDevices() override;
    std::unique_ptr<InputPort> openInput (const String& identifier, MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput (const String& identifier) override;
};

/** The virtual edition: ports exist only in this process, created and removed by identifier
    (the port's name unless another is given, so that two units of one model can be there).

    A port the program opens as input is fed with sendToInput(); whatever the program writes
    to an output port goes to that port's receiver, called synchronously on the writing thread
    (the receiver must not block). Removing a port makes it vanish from the lists; an open
    handle to it stops delivering (input) or drops what is written (output), as when a USB
    device is unplugged. All operations are thread-safe.
*/
class VirtualMidiPortBackend final : public MidiPortBackend
{
public:
    using Receiver = std::function<void (const MidiMessage&)>;

    VirtualMidiPortBackend();
    ~VirtualMidiPortBackend() override;

    /** Creates (or revives) an input port seen by the program, named `name`, with `identifier`
        (the name when empty). */
    void addInputPort (const String& name, const String& identifier = {});
    /** Creates (or revives) an output port seen by the program; `receiver` gets every message written to it. */
    void addOutputPort (const String& name, Receiver receiver, const String& identifier = {});
    /** Removes the port with this identifier. */
    void removeInputPort (const String& identifier);
    void removeOutputPort (const String& identifier);

    /** Queues a message for the open input port with this identifier; it is delivered in order
        on the backend's input thread. Returns false (and drops it) if the port does not exist. */
    bool sendToInput (const String& identifier, const MidiMessage& message);

    /** Blocks until every message queued so far has been delivered (or dropped). Returns false
        when `timeoutMs` passed first; 0 only asks whether the input is idle now. Test helper. */
    bool waitUntilInputIdle (int timeoutMs = 2000);

    Array<MidiDeviceInfo> getInputDevices() override;
    Array<MidiDeviceInfo> getOutputDevices() override;
    std::unique_ptr<InputPort> openInput (const String& identifier, MidiInputCallback* callback) override;
    std::unique_ptr<OutputPort> openOutput (const String& identifier) override;

    struct State; // shared with the open port handles
private:
    std::shared_ptr<State> state;
};
} // namespace juce
