#pragma once

#include <functional>

#include "tests/sim/SimDeviceState.h"
#include "tests/sim/SimLedger.h"
#include "tests/sim/SimRequest.h"
#include "tests/sim/SimResponder.h"

#include <link/MidiPortBackend.h>

#include <memory>
#include <mutex>

namespace lumen::sim
{
/** A guitar modeler on the virtual MIDI service, for tests and the simulation harness.

    It appears on a juce::VirtualMidiPortBackend as an input and an output port named like the
    real device ("KIV OSTRA", ...), answers every request of its framing with the exact reply of
    the device, applies every write to its state, and can act as if a user worked its controls
    (knobs, preset and scene choice, store, reset, factory restore). Faults can be injected per
    request kind or for every kind. Every message in both directions is logged with a time stamp.

    Threads: the program's writes reach the device on the thread that writes the port (the
    program's send thread); the device never blocks there. Answers go out through
    VirtualMidiPortBackend::sendToInput and reach the program on the backend's input thread; late
    answers leave from the device's own timer thread. The state, the faults and the log each
    have a lock; every public member may be called from any thread. Like a device, it does one
    thing at a time: a message of the program's taken and answered, or an action of its user
    and its notice, so what it sends keeps the order in which its state changed.

    Typical use:
    @code
        auto backend = std::make_shared<juce::VirtualMidiPortBackend>();
        juce::MidiPortBackend::setDefault (backend);
        lumen::sim::SimulatedOstra device;                 // seed 1
        device.plugInto (backend);                         // ports "KIV OSTRA" appear
        device.setFault (SimRequest::presetRead, SimFault::silence (2));
        ... run the program ...
        EXPECT_EQ (device.requestCount (SimRequest::presetRead), 384) << device.dumpLog();
    @endcode
*/
class SimulatedDevice
{
public:
    /** A device of the model in `traits`, its state seeded from `seed` (same seed, same state). */
    explicit SimulatedDevice (const SimModelTraits& traits, uint32_t seed = 1);
    /** Unplugs the device and stops its timer thread. */
    virtual ~SimulatedDevice();

    const SimModelTraits& traits() const;

    //==========================================================================
    // Ports

    /** Creates the device's input and output ports on `backend` (the output port's receiver is
        the device). `portName` defaults to the model's port name, `identifier` to the port name
        (a second unit of the same model needs another). Replaces an earlier plug. */
    void plugInto (std::shared_ptr<juce::VirtualMidiPortBackend> backend, const juce::String& portName = {},
                   const juce::String& identifier = {});
    /** Removes both ports, as when the USB cable is pulled; late answers still pending are dropped. */
    void unplug();
    /** Plugs the device in again on the backend and port name of the last plugInto. */
    void replug();
    bool isPlugged() const;
    juce::String getPortName() const;
    /** Called after each plug and each pull of the cable (plugInto, unplug, replug, and the
        unplug fault mid-answer), on the thread that made it, under a lock of its own: once
        setPlugObserver returns, the observer it replaced is not running and is not called again.
        It should only hand the news on. Null: none. */
    void setPlugObserver (std::function<void()> observer);

    //==========================================================================
    // State

    /** Runs `fn (SimDeviceState&)` under the state lock and returns its result. Changes made
        here are silent: the device sends nothing (use the user actions below for that). */
    template <typename Fn>
    decltype (auto) withState (Fn&& fn)
    {
        std::lock_guard<std::mutex> lock (stateMutex());
        return fn (stateRef());
    }

    /** A copy of the whole state. */
    SimDeviceState getState() const;

    //==========================================================================
    // Faults

    /** Faults for one request kind; overrides the global fault for that kind. Setting a fault
        starts its skip and times counts afresh. */
    void setFault (SimRequest kind, SimFault fault);
    /** A further fault for the kind, its skip and times counted over the same requests as the
        fault set before it (one request gets the first fault whose window holds it). */
    void addFault (SimRequest kind, SimFault fault);
    /** A fault for every request kind that has no fault of its own. */
    void setGlobalFault (SimFault fault);
    void clearFaults();
    /** Shorthand: the editor-version message is answered with "refused" (status 0). */
    void refuseEditorVersion (bool refuse = true);

    //==========================================================================
    // Options: how much the device's acknowledgements carry, and what it does where the
    // message tables are silent. A new device takes the answer form of defaultAnswerForm().

    void setAnswerForm (SimAnswerForm form);
    SimAnswerForm getAnswerForm() const;
    void setBehaviour (SimBehaviour behaviour);
    SimBehaviour getBehaviour() const;

    /** The answer form of devices made from now on (the test programs' and LumenfoldSim's
        --minimal-answers and --longest-answers switches set it). */
    static void setDefaultAnswerForm (SimAnswerForm form);
    static SimAnswerForm defaultAnswerForm();
    /** Reads --minimal-answers or --longest-answers from a command line into the default;
        false when neither is there. */
    static bool applyAnswerFormSwitch (int argc, char** argv);

    /** While plugged, the device sends `message` every `periodMs` (real milliseconds) on its own,
        whatever it answers (active sensing, a clock, a controller it keeps sending); an empty
        message stops it. The answers and faults are not touched. */
    void setChatter (const Bytes& message, int periodMs);
    /** Whether a late answer (SimFault::late, or one SimFault::afterNext keeps) is still to be sent. */
    bool hasLateAnswersPending() const;
    /** How many answers SimFault::held keeps now. */
    int heldAnswerCount() const;
    /** Sends the answers SimFault::held kept, in their order, from the device's own timer
        thread as a late answer goes; later held answers are kept again. */
    void releaseHeldAnswers();

    //==========================================================================
    // Ledger: what each write changes in the device's own stores

    /** Starts a ledger of the writes from now (the state now is its `before`); replaces one kept
        before. */
    void startLedger();
    /** A copy of the ledger kept since startLedger (an empty one before). */
    SimLedger ledger() const;

    /** Where the cable goes, decided per write the ledger records: called (under the state
        lock; keep it short) with the ledger so far and the entry the incoming message makes;
        `pull` vanishes without taking it, `pullAfterTaking` takes it and vanishes before its
        answer. The first pull ends the cut (it fires once). Null: none. */
    enum class Cut { none, pull, pullAfterTaking };
    void setLedgerCut (std::function<Cut (const SimLedger&, const SimLedgerEntry&)> cut);

    /** How many messages of this kind the device has received (faulted ones included). */
    int requestCount (SimRequest kind) const;

    //==========================================================================
    // Messages on demand (sent as they are: no faults apply)

    /** Sends any message to the program, e.g. a hand-made malformed reply. */
    void send (const Bytes& message);
    /** A device notice F0 43 58 70 7E 02 subject op d8..d13 F7. */
    void sendNotice (uint8_t subject, uint8_t op, std::initializer_list<uint8_t> data = {});
    /** A control change; channel 1..16. */
    void sendControlChange (uint8_t cc, uint8_t value, int channel = 1);
    /** A program change; channel 1..16. */
    void sendProgramChange (uint8_t program, int channel = 1);

    //==========================================================================
    // As if the user worked the device: the state changes, then the device sends what it sends.

    /** Turns the control of CC-table entry `entry` to `value`: applied, then its CC is sent
        (the looper's button control sends the looper state that the button led to). */
    void turnControl (int entry, uint8_t value);
    /** Chooses a preset: it becomes current (scene 0), then the program change is sent (Borel:
        its preset control 60). */
    void choosePreset (int slot);
    /** Chooses a scene (0..2) with the scene control. */
    void chooseScene (int scene);
    /** Stores the edited preset into `slot` (with the current preset's IR); `slot` becomes
        current; notice 0B 00 slot. */
    void storePreset (int slot);
    /** Resets `slot` to its factory content (and its IR when `withIr`); notice 0C 00 slot ir 1. */
    void resetPreset (int slot, bool withIr);
    /** Applies IR library slot `slot` to the current preset (its IR becomes the slot's); notice
        6C 00 slot. */
    void applyLibraryIr (int slot);
    /** Sets the current scene's tempo; notice 03 00. */
    void changeTempo (int bpm);
    /** Factory restore: the start notice 7B 03 d9=0; finishing restores every preset and preset
        IR, makes preset 0 current and sends 7B 03 d9=1. */
    void startFactoryRestore();
    void finishFactoryRestore();
    /** Notices carrying the looper block (18 03) and the drum tone and tempo (19 03). */
    void sendLooperState();
    void sendDrumState();
    /** The looper reaches `state` (any value) and reports it on its button control. */
    void reportLooperState (uint8_t state);

    //==========================================================================
    // Log

    struct LogEntry
    {
        double timeMs = 0;        ///< since the device was created
        bool fromDevice = false;  ///< true: device -> program
        Bytes bytes;
        SimRequest kind = SimRequest::unknown; ///< for messages to the device
        std::string note;         ///< faults applied, reasons for ignoring, "dropped: unplugged"
    };

    std::vector<LogEntry> getLog() const;
    /** `log` without the sendings the program's link repeated after its wait: a message to the
        device the same as the one the device received before it, at least the link's wait
        (`waitMs` of device time, most of it) later. The device's answer to the first reached
        the program only after that wait (a loaded machine), and the link sent it again: the
        device took one message twice. Whatever the program itself sends twice goes out right
        after the first, well within the wait. */
    static std::vector<LogEntry> withoutLinkRepeats (const std::vector<LogEntry>& log, int waitMs = 1000);
    /** The requests of `kind` in the log, a message the link repeated after its wait counted
        once (withoutLinkRepeats). */
    int requestCountOnce (SimRequest kind) const;
    void clearLog();
    /** Called with every entry as it is logged, in log order, on the thread that logs it (under
        the log's lock: keep it short, and do not call back into the device). Null stops it. */
    void setLogObserver (std::function<void (const LogEntry&)> observer);
    /** One entry as a line: "> " program to device, "< " device to program, then the bytes in
        upper-case hex ("> F0 43 58 F7"). */
    static juce::String logLine (const LogEntry& entry);
    /** The last `lastEntries` entries, one per line: time, direction, kind, bytes (cut to 24). */
    juce::String dumpLog (int lastEntries = 40) const;

    struct Impl;

protected:
    /** The device's turn: a user action holds it from its change of the state until its notice
        has gone, so that no answer to the program's messages comes between the two. */
    std::unique_lock<std::recursive_mutex> deviceTurn() const;

private:
    std::mutex& stateMutex() const;
    SimDeviceState& stateRef();

    std::shared_ptr<Impl> impl;
};

/** The model editions. */
class SimulatedOstra final : public SimulatedDevice
{
public:
    explicit SimulatedOstra (uint32_t seed = 1) : SimulatedDevice (ostraTraits(), seed) {}
};

class SimulatedOstraPlus final : public SimulatedDevice
{
public:
    explicit SimulatedOstraPlus (uint32_t seed = 1) : SimulatedDevice (ostraPlusTraits(), seed) {}
};

/** Borel, with the user actions of its own framing (the framing-A actions of the base do
    nothing useful on it). */
class SimulatedBorel final : public SimulatedDevice
{
public:
    explicit SimulatedBorel (uint32_t seed = 1) : SimulatedDevice (borelTraits(), seed) {}

    /** Turns a control: the fixed control change is applied, then sent. */
    void turnKnob (uint8_t cc, uint8_t value);
    /** Chooses a preset on the device: it becomes current, then control change 60 is sent. */
    void choosePresetByControl (int slot);
    /** Stores the edit buffer into `slot`, which becomes current; the 113-byte notice 0E follows. */
    void storePresetHere (int slot);
    /** Sets the tempo (BPM); the 12-byte tempo notice follows. */
    void changeBorelTempo (int bpm);
    /** Sets block `block`'s byte and group; the 19-byte block notice follows. */
    void changeBlock (int block, uint8_t blockByte, const Bytes& group7);
    /** Sets the amp block's byte and group, the cabinet (byte 9), byte 10 (the microphone) and
        the microphone's position (byte 67), as turning the amp on the device does; the 21-byte
        amp notice follows. */
    void changeAmp (uint8_t ampByte, uint8_t cabinet, uint8_t microphone, const Bytes& group7, uint8_t micPosition);
};
class SimulatedCindra final : public SimulatedDevice
{
public:
    explicit SimulatedCindra (uint32_t seed = 1) : SimulatedDevice (cindraTraits(), seed) {}
};
class SimulatedBorelPlus final : public SimulatedDevice
{
public:
    explicit SimulatedBorelPlus (uint32_t seed = 1) : SimulatedDevice (borelPlusTraits(), seed) {}
};
class SimulatedElvar final : public SimulatedDevice
{
public:
    explicit SimulatedElvar (uint32_t seed = 1) : SimulatedDevice (elvarTraits(), seed) {}
};
} // namespace lumen::sim
