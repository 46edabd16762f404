#pragma once

#include "protocol/BorelPresetFiles.h"
#include "protocol/ConnectBurst.h"
#include "protocol/UserDataBorel.h"
#include "link/KivMidi.h"
#include "widgets/KivFFT.h"

#include <array>
#include <functional>
#include <vector>

/** The protocol object of model Borel, the one model that speaks framing B: builds its
    requests, queues them on the port object with their reply checks, checks the replies,
    follows the device's own messages and control changes, reads IRs out of the device and
    uploads them, keeps the data mirror UserDataBorel up to date, and runs the preset-file and
    WAV-export chains.

    Threads: requests may be queued from any thread. Reply checks and handleIncomingMidiMessage
    run on the MIDI input thread (checks with the queue lock held); they write the mirror under
    its lock and hand every notification to the message thread. Control changes are applied on
    the message thread. The chain steps run on the message thread; the chain state is guarded by
    stateLock.

    Bounds: every request carries a check, a wait and the link's maximum number of sendings, the
    IR read included (a device that stops sending ends the read with a hint). A reply whose slot
    or offset lies outside the tables changes nothing.
*/
class KivMidiTransmissionBorel : public Singleton<KivMidiTransmissionBorel>,
                                 public KivMidi::Listener
{
public:
    using SendData = juce::KIV_MIDI_IO::SendData;
    using Completion = SendData::Completion;
    using Failed = SendData::Failed;
    using Check = int (KivMidiTransmissionBorel::*) (const juce::MidiMessage&, const SendData*);

    KivMidiTransmissionBorel();
    ~KivMidiTransmissionBorel() override;

    UserDataBorel& mirror;

    /** Adds this object to KivMidi's listeners (a second call changes nothing). Message thread. */
    void registerListener();
    /** The mirror's counts and preset table set up for a new connection. Message thread. */
    void prepareConnect();
    /** The reply check of one kind of connect request (null for a framing-A kind). */
    static Check checkFor (framingA::ConnectStep step);
    /** Queues the connect burst, the current-preset read last with `lastCompletion`. For callers
        without the shell's connect sequence (tests, benchmarks). Message thread. */
    void queueConnectRequests (Completion lastCompletion);

    /** Messages no reply check claimed. MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    //==============================================================================
    // Requests (any thread unless said otherwise).
    void getVersion();
    void getGlobleParameter();
    void getOnePreset (int slot);
    void getAllPreset();
    /** Completion called with 2 when the current preset has arrived. */
    void getCurrentPreset (Completion completion);
    /** Stores a preset into a device slot; unless `writeOnly`, the device is then told to save
        the current preset there when it has an IR name or sits in a built-in-IR slot. The
        completion is called with 1 when the device acknowledged the write. */
    void sendSavePreset (const framingB::Preset& preset, int slot, bool writeOnly, Completion completion = {});
    /** Makes the preset current in the mirror and writes it into the slot. */
    void sendLoadPreset (const framingB::Preset& preset, int slot);
    /** Swaps two stored presets on the device (the side list's drag). */
    void switchPreset (int slotA, int slotB);
    /** Sends the tempo (clamped to 40..240) and stores it in the edit buffer. */
    void setTempo (int bpm);
    /** Selects a stored preset in the mirror and on the device (control change 60). Message thread. */
    void selectPreset (int slot);
    /** Encodes the name into the edit buffer (and with `store` into the slot's stored preset)
        and sends it; posts NOTIFY_IR_NAME_CHANGED on the calling thread. */
    void setIRName (const juce::String& name, int slot, bool store);
    /** Uploads the 8192 IR bytes that follow the 100-byte header of an `_IR_data` record. */
    void importIRSilent (const uint8_t* irData, int slot);
    /** The cabinet chooser's upload of 8192 IR bytes; NOTIFY_PRESET_IR_UPLOADED when the device
        took the whole IR. */
    void importIR (const uint8_t* ir, int slot);
    /** Reads the IR of a slot out of the device and then saves it as a WAV file (unless a file
        chain replaced the pending step right after the call). */
    void exportIR (Completion completion, int slot);

    //==============================================================================
    // Preset files (message thread).
    void exportPresetLogic();
    void exportAllPresetLogic();
    /** Imports a single preset file into `slot` (sets the single-import flag). */
    void importPreset (int slot, const juce::File& file);
    void importAllPresetList (const juce::File& file);
    void importAllPresetLogic();

    //==============================================================================
    // Reply checks (MIDI input thread): SEND_CHECK_NOT_MINE or SEND_CHECK_DONE.
    int getVersionCheck (const juce::MidiMessage&, const SendData*);
    int getGlobleParameterCheck (const juce::MidiMessage&, const SendData*);
    int getOnePresetCheck (const juce::MidiMessage&, const SendData*);
    int getCurrentPresetCheck (const juce::MidiMessage&, const SendData*);
    int switchPresetCheck (const juce::MidiMessage&, const SendData*);
    int sendSavePresetCheck (const juce::MidiMessage&, const SendData*);
    int sendLoadPresetCheck (const juce::MidiMessage&, const SendData*);
    int importIRSilent_Check (const juce::MidiMessage&, const SendData*);
    int importIR_Check (const juce::MidiMessage&, const SendData*);
    /** Takes the device's end of an IR read and runs the pending step. */
    int exportIR_Check (const juce::MidiMessage&, const SendData*);

    /** A connect request dropped unanswered: a dropped current-preset read still completes
        (send thread), so the connect sequence ends. */
    void requestDropped (const SendData& dropped);

    //==============================================================================
    // Chain state (stateLock).
    std::function<void()> pendingStep;
    int32_t transferSlot = -1;
    int32_t irReadSlot = 0;
    juce::String exportFolder;                 ///< set by the export panel
    juce::Array<int32_t> exportQueue;          ///< set by the export panel
    std::vector<borelfile::Record> exportRecordMap;   ///< one per user slot
    uint8_t singleImport = 0;
    std::vector<borelfile::Record> importRecords;     ///< one per user slot
    std::vector<uint8_t> irReceiveBuffer;      ///< framingB::irReceiveBufferSize bytes

    juce::CriticalSection& getStateLock() { return stateLock; }

    /** Used by the Borel cabinet chooser. Message thread only. */
    KivFFT fft;

    /** Wait of every request and of one sending of the IR read, ms. */
    static constexpr int requestWaitMs = 1000;
    int irReadWaitMs = 4000;          ///< tests shorten it
    static constexpr int irReadSends = 2;
    static constexpr int finalPacketWaitMs = 10000;

protected:
    /** Hands one request to the port object (dropped when no port is open). */
    virtual void submit (const framingB::Bytes& bytes, Check check, Completion completion, int waitMs, Failed failed, int maxSends);

private:
    void queue (const framingB::Bytes& bytes, Check check, Completion completion = {}, Failed failed = {},
                int waitMs = requestWaitMs, int maxSends = SendData::defaultMaxSends);
    void queueUpload (const uint8_t* ir, int slot, Check check, bool partOfImport);
    void applyControlChange (int cc, int value);
    void presetNotice (const framingB::reply::PresetData& d);
    void runPendingStep();
    /** Clears the receive buffer, makes `step` the pending step and queues the IR read. */
    void startIRRead (int slot, Completion completion, std::function<void()> step);
    /** Takes the first 8192 bytes of the receive buffer as the IR that was read. */
    std::vector<uint8_t> receivedIR();

    void exportIRWavFile();
    void exportPresetAndIRFile();
    void exportAllPresetAndIRFile();
    void writeSingleFile (const borelfile::Record& record, int slot);
    void irReadFailed();
    /** A preset write or IR packet of a bulk import was dropped: the import ends once, with a hint. */
    void importStepFailed();
    bool hasIR (int slot) const;

    juce::CriticalSection stateLock;
    bool bulkImportRunning = false;   // stateLock

    JUCE_DECLARE_NON_COPYABLE (KivMidiTransmissionBorel)
};

/** The Parts' name of Borel's protocol object. */
using KivMidiTransmission = KivMidiTransmissionBorel;
