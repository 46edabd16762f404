#pragma once

#include "protocol/SwapTransfer.h"
#include "protocol/codec/WriteCheck.h"

#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/ImportSteps.h"
#include "protocol/TransferRun.h"
#include "protocol/borel/UserDataBorel.h"
#include "link/KivMessageManager.h"
#include "link/KivMidi.h"
#include "dsp/KivFFT.h"

#include <atomic>
#include <array>
#include <bitset>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumen::test
{
struct BorelProbe;
}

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
    or offset lies outside the tables changes nothing. A port that closes empties the link's
    queue without a word: the object hears it on the bus and ends what waited on that queue.
*/
class KivMidiTransmissionBorel : public Singleton<KivMidiTransmissionBorel>,
                                 public KivMidi::Listener,
                                 public juce::KivMessageManagerListener,
                                 public SwapTransfer::Framing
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
    /** The reply check of one kind of connect request. */
    static Check checkFor (framingB::ConnectStep step);
    /** Queues the connect burst, the current-preset read last with `lastCompletion`. For callers
        without the shell's connect sequence (tests, benchmarks). Message thread. */
    void queueConnectRequests (Completion lastCompletion);

    /** Messages no reply check claimed. MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    /** "MIDI Device Change" with a port closed: the closing port dropped the queued requests
        unsent, so a save, an IR read or a bulk import under way ends at once with its failure
        told, as when its request is dropped unanswered. Message thread. */
    void handleNotification (juce::String name, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;

    //==============================================================================
    // Requests (any thread unless said otherwise).
    void getVersion();
    void getGlobleParameter();
    /** Reads the global parameters into the mirror (as getGlobleParameter) and hands
        `answered` the block as the device sent it, on the MIDI input thread; nothing when the
        read is dropped unanswered. */
    void readGlobalParameters (std::function<void (const framingB::GlobalParameters&)> answered);
    void getOnePreset (int slot);
    void getAllPreset();
    /** Completion called with 2 when the current preset has arrived. */
    void getCurrentPreset (Completion completion);
    /** Stores a preset into a device slot; unless `writeOnly`, the device is then told to save
        the current preset there when it has an IR name or sits in a built-in-IR slot. The
        completion is called with 1 when the device acknowledged the write. */
    void sendSavePreset (const framingB::Preset& preset, int slot, bool writeOnly, Completion completion = {});
    /** Writes the preset into the slot; once the device acknowledges it, the mirror stores it
        there and makes it current. */
    void sendLoadPreset (const framingB::Preset& preset, int slot);
    /** Swaps two stored presets on the device (the side list's drag), as a SwapTransfer. Its
        echo names no slot (an earlier swap's repeated echo reads the same), and unanswered
        within the link's wait it may still have been done: every road reads both slots back.
        Two byte-equal presets read alike exchanged or not: `irsRead` holds both slots' IRs as
        read just before (readPresetIRs), and the swap reads them again. */
    void switchPreset (int slotA, int slotB, const std::map<int, std::vector<uint8_t>>& irsRead = {});
    /** After a write that the device answered late or not at all: it may or may not have
        done it. Reads back the stored presets `slots`, the global parameters (where the
        device stands) and the current preset, and tells the user (operationUncertain). The
        holds open on the calling thread ride on the reads. Any thread. */
    void readBackUncertain (const std::vector<int>& slots);
    /** Sends the tempo (clamped to 40..240) and stores it in the edit buffer. */
    void setTempo (int bpm);
    /** Selects a stored preset in the mirror and on the device (control change 60); false (nothing
        sent) when it is current already or not in the table. Message thread. */
    bool selectPreset (int slot);
    /** Encodes the name into the edit buffer (and with `store` into the slot's stored preset)
        and sends it; posts NOTIFY_IR_NAME_CHANGED on the calling thread. */
    void setIRName (const juce::String& name, int slot, bool store);
    /** Uploads the 8192 IR bytes that follow the 100-byte header of an `_IR_data` record. */
    void importIRSilent (const uint8_t* irData, int slot);
    /** The cabinet chooser's upload of 8192 IR bytes; NOTIFY_PRESET_IR_UPLOADED when the device
        took the whole IR. */
    void importIR (const uint8_t* ir, int slot);
    /** Reads the IR of a slot out of the device and then saves it as a WAV file. A read that
        misses packets, is dropped or outlasts irReadLimitMs() writes nothing and shows "IR Read
        Incomplete". False (nothing sent) for a slot outside the table, and while another IR read,
        a file chain or a bulk import runs: that one goes on untouched, the user is told
        ("Transfer Busy"). Every end of an export, these included, posts
        NOTIFY_CABINET_PARAMS_CHANGED. Message thread. */
    bool exportIR (Completion completion, int slot);

    //==============================================================================
    // Preset files (message thread); the export panel writes files through PresetLibraryBorel.
    /** What a preset file turned out to be (busy: not looked at while another transfer runs). */
    enum class FileCheck { ok, unreadable, wrongProduct, wrongVersion, busy };
    /** Imports a single preset file into `slot` (sets the single-import flag). The file is read
        and checked whole before anything is stored or sent; anything but `ok` sends nothing and
        shows nothing (the caller reports it). `busy` while an IR read, a file chain or a bulk
        import runs, which the import's write would disturb. */
    FileCheck importPreset (int slot, const juce::File& file);
    /** The presets an import of `file` writes, each with the slot it goes to: a single file's
        into `slot`, an all-preset file's into the slots its records name. Empty for a file the
        imports refuse. Any thread. */
    static std::vector<std::pair<int, framingB::Preset>> presetsOfFile (const juce::File& file, int slot);
    /** The IR a single preset file carries, as its import uploads it (8192 bytes); empty when it
        carries none or the import refuses the file. Any thread. */
    static std::vector<uint8_t> irOfFile (const juce::File& file);
    /** Reads an all-preset file and starts the bulk import; refused with "Transfer Busy" while
        an IR read, a file chain or a bulk import runs, and with its hint when the file cannot
        be read or is not Borel's. `done` learns the end of a started import, once, on the
        message thread: true when every record was taken, false when it ended early. */
    void importAllPresetList (const juce::File& file, std::function<void (bool)> done = {});
    /** One step of the bulk import, run from the acknowledgement of the previous write. */
    void importAllPresetLogic();
    /** True from importAllPresetList until the bulk import ends. Any thread. */
    bool isBulkImportRunning() const;

    //==============================================================================
    // Preset saving and reading for the preset overlays (message thread).

    /** Stores `preset` into `target`, confirmed as WriteConfirmation confirms a write whose
        answer names nothing: the write and, once the device acknowledged it, when
        `copyFromCurrent` is set and the target is not the current slot, the device's save
        message from the current slot (left out as sendSavePreset leaves it out, and after a
        preset chosen on the device; it has no answer). The write goes out once. The target (and
        the IR the device's save copies, judged against the slot it copies from) is then read
        back once and judged, and the save ends in one writecheck::Ending handed to `done`: done
        where the device holds every region; not done where it acknowledged the write and the
        target reads as before; not known otherwise; the last two told by the step. A port that
        closes under it ends it not done, untold: the report of the cut tells after the
        reconnect. The edit buffer and its origin take the save only once it is judged held. The
        device's current preset is read last; the holds open when the save started ride on every
        request of it. False (nothing sent, `done` not called) for a slot outside the table, with
        the ports closed or while a save runs. */
    bool savePreset (const framingB::Preset& preset, int target, bool copyFromCurrent, std::function<void (writecheck::Ending)> done);
    /** Whether a save of `preset` into another slot than the current one is followed by the
        device's own save message, which carries the current slot's IR into the target: where the
        preset names an IR, or the current slot's cabinet is a built-in IR. Any thread. */
    static bool deviceSaveFollows (const framingB::Preset& preset);
    bool isSavingPreset() const;
    /** Whether a transfer that writes into the device runs: a save or a bulk import. Message thread. */
    bool isChangingDevice() const;

    using IRsBySlot = std::map<int, std::vector<uint8_t>>;
    /** What an IR read is for. */
    enum class IRReadFor
    {
        /** A file export: the slots whose stored preset names an IR; a read that ends
            incomplete tells the user (irReadIncomplete). */
        exportFile,
        /** A judgement of what the device holds (a swap of equal presets, a cut operation's
            report): every listed slot, whatever its stored preset names (what an upload may have
            left in it); its caller tells what an incomplete read means. */
        judgement
    };
    /** Reads the IR of every listed slot (see IRReadFor) out of the device, one after another,
        and hands them to `done` (8192 bytes each, by slot; message thread). A read that misses
        packets, that the link drops, that a closed port cannot send, whose port closes under it
        or that outlasts irReadLimitMs() ends the whole run with `done (nothing)`. False (nothing
        started) while another IR read or file chain runs. Message thread. */
    bool readPresetIRs (std::vector<int> slots, std::function<void (std::optional<IRsBySlot>)> done, IRReadFor purpose = IRReadFor::exportFile);
    bool isReadingIRs() const;
    /** Whether the stored preset of `slot` names an IR of its own. */
    bool presetHasIR (int slot) const { return hasIR (slot); }
    int irReadLimitMs() const { return irReadWait * irReadSends + 1500; }


    //==============================================================================
    // Reply checks (MIDI input thread): SEND_CHECK_NOT_MINE or SEND_CHECK_DONE.
    int getVersionCheck (const juce::MidiMessage&, const SendData*);
    // The three reads' checks take their answers as a read asked now does; the requests queued
    // here bind the stamp of their asking instead (readCheck).
    int getGlobleParameterCheck (const juce::MidiMessage&, const SendData*);
    int getOnePresetCheck (const juce::MidiMessage&, const SendData*);
    int getCurrentPresetCheck (const juce::MidiMessage&, const SendData*);
    /** The answer to a read of the global parameters asked at `asked`: the mirror takes what
        nothing changed since; a slot it moves leads to a read of the current preset unless the
        read's owner reads it itself (`ownerReadsPreset`: the swap's ending shows the device). */
    int takeGlobalParameters (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp asked, bool ownerReadsPreset = false);
    /** The answer to a read of a stored preset asked at `asked`. */
    int takeStoredPreset (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp asked);
    /** getCurrentPresetCheck of a read asked at `asked`: the mirror keeps what changed since;
        with control changes queued after it (`editsBehind`) the device is read again behind them.
        `choiceArrivedSince`: a preset chosen on the device arrived after the read was asked, and
        the answer does not overtake it. */
    int takeCurrentPreset (const juce::MidiMessage&, const SendData*, UserDataBorel::CurrentAsk asked, bool editsBehind,
                           bool choiceArrivedSince = false);
    int switchPresetCheck (const juce::MidiMessage&, const SendData*);
    int sendSavePresetCheck (const juce::MidiMessage&, const SendData*);
    int sendLoadPresetCheck (const juce::MidiMessage&, const SendData*);
    /** The read-back of a preset sendLoadPreset wrote: the mirror takes what the device holds,
        and the import goes on where that holds what was sent (writecheck: the row's own-form
        bytes aside), or, the slot written and read once more (writecheck::Settle), where the
        second read holds it. */
    int loadedPresetReadCheck (const juce::MidiMessage&, const SendData*);
    int importIRSilent_Check (const juce::MidiMessage&, const SendData*);
    int importIR_Check (const juce::MidiMessage&, const SendData*);
    /** Takes the device's end of an IR read and runs the pending step. */
    int exportIR_Check (const juce::MidiMessage&, const SendData*);

    /** A connect request dropped unanswered: a dropped current-preset read still completes
        (send thread), so the connect sequence ends. */
    void requestDropped (const SendData& dropped);

    /** Used by the Borel cabinet chooser. Message thread only. */
    KivFFT fft;

    /** Wait of every request and of one sending of the IR read, ms. */
    static constexpr int requestWaitMs = 1000;
    static constexpr int irReadSends = 2;
    static constexpr int finalPacketWaitMs = 10000;
    /** How long after a write ended an owed acknowledgement of it is still expected: the device
        answers in order, so one comes within about one more write's time or not at all. */
    static constexpr int staleAckWindowMs = requestWaitMs * 2;
    /** How long a preset save waits for the device's acknowledgement of its write. */
    static constexpr int saveLimitMs = requestWaitMs * SendData::defaultMaxSends + 1500;

protected:
    /** The check a request carries to the port: a read's binds what it crosses (the stamp of its
        asking, the control changes queued so far), taken now, before it is queued. */
    SendData::Check readCheck (Check check);
    /** Hands one request to the port object (dropped when no port is open). */
    virtual void submit (const framingB::Bytes& bytes, Check check, Completion completion, int waitMs, Failed failed, int maxSends);

    // Chain state (stateLock).
    std::function<void()> pendingStep;
    /** The single import's flag and the bulk import's next step. */
    ImportSteps importSteps;
    std::vector<uint8_t> irReceiveBuffer;      ///< framingB::irReceiveBufferSize bytes

private:
    void queue (const framingB::Bytes& bytes, Check check, Completion completion = {}, Failed failed = {},
                int waitMs = requestWaitMs, int maxSends = SendData::defaultMaxSends);
    /** Queues a write the device must not take twice (SendData::sendOnce): `unanswered` runs on
        the message thread, with the holds open now, when it is left unanswered. */
    void submitOnce (const framingB::Bytes& bytes, Check check, std::function<void()> unanswered);
    /** Queues a write the device must not take twice (SendData::sendOnce), through submit: one
        sending, `failed` (send thread) when its wait ends unanswered, without the "not
        answering" hint. */
    void submitOnce (const framingB::Bytes& bytes, Check check, Completion completion, Failed failed);
    void queueUpload (const uint8_t* ir, int slot, Check check, bool partOfImport);
    /** Queues a preset write whose acknowledgement `check` takes; a write dropped unanswered
        leaves its sendings' acknowledgements owed (oweAcks) before `failed` runs. */
    void queueWrite (uint8_t slot, const framingB::Preset& preset, Check check, Completion completion, Failed failed);
    /** Whether `m` is the acknowledgement of the write at the head and not a late one owed to an
        earlier sending. Taking it leaves the head's other sendings' answers owed. Reply checks
        (MIDI input thread, queue lock held). */
    bool ownWriteAck (const juce::MidiMessage& m, const SendData* head);
    /** Borel's write acknowledgement names no slot, so the answer to a write sent again, or to
        one dropped unanswered, may still come after that write ended and must not be taken for
        the next write's. Such answers are owed: each one that comes within staleAckWindowMs of
        the last write that owed it answers no write and is used up when no check claimed it.
        Any thread. */
    void oweAcks (int count);
    /** Whether an acknowledgement is owed now; `take` uses one up. */
    bool ackOwed (bool take);
    /** Runs `fn` once no acknowledgement is owed (at the latest staleAckWindowMs on). Message thread. */
    void afterOwedAcks (std::function<void()> fn);
    /** A control change of the device's, which reached the port at `arrived` as `report`.
        Message thread. */
    void applyControlChange (int cc, int value, std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now(),
                             UserDataBorel::DeviceReport report = {});
    /** The stamps of a read of the current preset asked now (UserDataBorel::CurrentAsk). */
    UserDataBorel::CurrentAsk askCurrentRead();
    /** What a report of the device's own change notes as it arrives (input thread). */
    UserDataBorel::DeviceReport reportNow() { return { mirror.currentReadsTaken(), deviceChoices.load(), ++reportsArrived }; }
    /** The device's reports of its own changes arrived so far (reportNow). */
    std::atomic<uint64_t> reportsArrived { 0 };
    //==========================================================================
    // What the swap (SwapTransfer) reads and sends: the global parameters and the current
    // preset, the two slots' presets and (read out of the device) IRs, a selection by control
    // change 60 and the carried edit as live messages.
    TransferRuns& swapRuns() override { return runs; }
    /** The two slots' presets as the mirror holds them (no IRs: the program keeps none of
        Borel's), and the current preset. */
    swapending::Start swapKnown (int source, int target) const override;
    void sendSwap (int source, int target, std::function<void()> unanswered) override;
    void exchangeInMirror (int source, int target) override;
    void forgetSlotIRs (int, int) override {}
    void readPresets (int source, int target, std::function<void()> done) override;
    /** readPresetIRs of the two slots, from the message thread. */
    void readIRs (int source, int target, std::function<void (std::optional<std::pair<swapending::Bytes, swapending::Bytes>>)> done) override;
    void rereadSlots (int, int) override {}
    void readStanding (std::function<void (int)> done) override;
    /** Queues a read of the global parameters whose caller reads the current preset after it
        (a save's read-back, the swap's ending): a slot its answer moves leads to no read of the
        current preset of its own. `done` learns the block as the device sent it. */
    void readGlobalsBeforePreset (Completion done = {});
    void readPlaying (int standing, std::function<void (swapending::Bytes, int)> done) override;
    swapending::Bytes storedAt (int slot) const override;
    uint32_t choicesNow() const override { return deviceChoices.load(); }
    void selectSlot (int slot) override;
    /** The selection (the edit buffer stays what the program edits: it goes to the device
        next), then what the edit buffer, as the device played it, changed of `stored`: the live
        messages of UserDataBorel::liveEditsFrom (control changes, a block switched off among
        them, the tempo and the IR name). */
    void carryEdit (const swapending::Bytes& stored, const swapending::Ending& ending, int scene) override;
    void anchorOrigin (int slot) override;
    void showDevice() override;
    int standingHeld() const override;
    swapending::Bytes editBufferHeld() const override;
    /** The edit buffer and the blocks' use flags (what the editor keeps of off blocks). */
    std::function<void()> keepEdit() const override;
    void presetNotice (const framingB::reply::PresetData& d, UserDataBorel::DeviceReport report);
    void runPendingStep();
    /** Clears the receive buffer, makes `step` the pending step and queues the IR read, bounded
        by irReadLimitMs() (and ended by portsClosed when a port closes under it). */
    void startIRRead (int slot, Completion completion, std::function<void()> step);
    /** Whether every data packet of the last IR read arrived. */
    bool irReadComplete();
    /** Takes the first 8192 bytes of the receive buffer as the IR that was read. */
    std::vector<uint8_t> receivedIR();

    void irReadFailed();
    /** A preset write or IR packet of a bulk import was dropped: the import ends once, with a hint. */
    void importStepFailed();
    /** Reads the device's current preset (and slot) into the mirror after preset writes, then
        announces it; a control change queued meanwhile went out after the answer: then it
        reads again. Message thread. */
    void readBackCurrentPreset();
    /** Writes one imported record (its IR first when it has one, then the preset) as one
        transfer: when a message of it is lost, the rest is not sent, a bulk import ends and the
        slot and the edit buffer are read again. */
    void sendImportRecord (const framingB::Preset& preset, const uint8_t* irData, int slot);
    bool hasIR (int slot) const;
    /** Whether an IR read, a file chain or a bulk import runs (each owns the pending step and the
        receive buffer). Message thread. */
    bool transferRunning() const;

    class PresetSaveTransfer;
    class IRReadTransfer;
    class WavExportTransfer;
    /** True while an exportIR runs. */
    bool isExportingIR() const;
    /** Ends the exportIR under way without a file, which tells the user (message thread). */
    void endWavExport();
    /** Ends the readPresetIRs run under way as incomplete, which tells the user (message thread). */
    void endIRRead();
    /** The transfers under way and the work this object hands to the message thread (see
        TransferRuns: nothing runs once this object is gone). */
    TransferRuns runs;
    void later (std::function<void()> fn) { runs.later (std::move (fn)); }
    void afterDelay (int ms, std::function<void()> fn) { runs.afterDelay (ms, std::move (fn)); }
    bool portsOpen() const;
    /** A port closed under the object: see handleNotification. */
    void portsClosed();

    mutable juce::CriticalSection stateLock;
    /** Presets the device's user chose (control change 60, a current-preset notice). */
    std::atomic<uint32_t> deviceChoices { 0 };
    /** Answers taken that carry what a device's choice loads: the current preset with its slot
        (the global parameters name the slot alone). */
    std::atomic<uint32_t> standAnswers { 0 };
    /** Held by every read of the current preset while the port has it: one on its way settles
        where the device stands, and a global answer that moves the slot needs no other. */
    const std::shared_ptr<int> currentReadsOut = std::make_shared<int> (0);
    /** A preset written by sendLoadPreset, and what its slot held before as the mirror had it
        (empty when unknown): the bytes the write changes are those where the two differ. */
    struct PendingLoad
    {
        framingB::Preset sent;
        std::vector<uint8_t> before;
    };
    /** The presets written by sendLoadPreset, by slot, until their read-back came (stateLock). */
    std::map<int, PendingLoad> pendingLoads;
    /** Where the read-back of each written preset stands (written once more after a read-back
        that did not hold it), by slot (stateLock). */
    std::map<int, writecheck::Settle> loadsReadOnce;
    /** The write of a preset into a slot and its read-back (loadedPresetReadCheck). */
    void queueLoadAndRead (int slot, const framingB::Preset& preset);
    /** A written preset's read-back found the device without it (message thread): the import
        ends and the user is told it may not have completed. */
    void loadUnconfirmed();
    /** The newest preset chosen on the device (control change 60) not yet applied, and whether
        its application is on its way to the message thread (stateLock). */
    int latestChosenPreset = 0;
    /** standAnswers when the latest device choice arrived (stateLock). */
    uint32_t standAnswersAtChoice = 0;
    bool presetChoiceScheduled = false;
    std::chrono::steady_clock::time_point presetChoiceArrived; // the first choice not yet applied
    class BulkImportTransfer;
    /** Ends the bulk import under way as failed (any thread). */
    void endBulkImport();
    std::bitset<128> irPacketsSeen;   // data packets of the IR read under way; stateLock
    int irReadSerial = 0;             // reads started; stateLock
    bool irReadOpen = false;          // the last read has neither ended nor failed; stateLock
    bool stepHandedOver = false;      // an ended read's step waits for the message thread; stateLock
    juce::SpinLock ackLock;
    int owedAcks = 0;                 // ackLock
    juce::uint32 owedAcksUntil = 0;   // millisecond counter; ackLock
    /** Wait of one sending of the IR read, ms (tests shorten it: lumen::test::BorelProbe).
        Message thread. */
    int irReadWait = 4000;
    friend struct lumen::test::BorelProbe;

    JUCE_DECLARE_NON_COPYABLE (KivMidiTransmissionBorel)
};

/** Borel's protocol object by its plain name. */
using KivMidiTransmission = KivMidiTransmissionBorel;
