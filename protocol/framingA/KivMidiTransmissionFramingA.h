#pragma once

#include "protocol/codec/WriteCheck.h"

#include "protocol/codec/ConnectBurst.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/ImportSteps.h"
#include "protocol/TransferRun.h"
#include "protocol/framingA/UserDataFramingA.h"
#include "protocol/SwapTransfer.h"
#include "link/KivMessageManagerListener.h"
#include "link/KivMidi.h"
#include "dsp/KivFFT.h"

#include <atomic>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace presetfile { struct PatchRecord; }

/** The protocol object of a framing-A model: builds its requests, queues them on the port
    object with their reply checks, checks the replies and the device's own messages, keeps the
    data mirror and the local IR cache in step and announces changes on the bus.

    One implementation for every framing-A model, driven by the traits row; the per-model
    classes (KivMidiTransmissionOstra, KivMidiTransmissionOstraPlus) are thin editions.

    Threads: request builders may be called on any thread and return at once. Reply checks and
    handleIncomingMidiMessage run on the MIDI input thread (checks with the queue lock held);
    they write the mirror under its lock and hand every notification to the message thread.
    Control and program changes are only captured there and applied on the message thread.

    Bounds: a reply of the right command and op that is too short for its form is "not mine"
    (the request is sent again, within the link's bound); a well-formed reply whose slot,
    part or offset lies outside the model's tables is consumed and its data dropped.
*/
class KivMidiTransmissionFramingA : public KivMidi::Listener,
                                    public juce::KivMessageManagerListener,
                                    public SwapTransfer::Framing
{
public:
    using SendData = juce::KIV_MIDI_IO::SendData;
    using Completion = SendData::Completion;
    using Check = int (KivMidiTransmissionFramingA::*) (const juce::MidiMessage&, const SendData*);

    KivMidiTransmissionFramingA (const FramingATraits& modelTraits, UserDataFramingA& dataMirror);
    ~KivMidiTransmissionFramingA() override;

    const FramingATraits& traits;
    UserDataFramingA& mirror;

    /** Adds this object to KivMidi's listeners (a second call changes nothing). Message thread. */
    void registerListener();

    /** The shape of this model's connect burst: the model's forms and the counts its data
        mirror holds now. Empties the mirror's capture names, which the burst reads afresh,
        and forgets the preset resets of an earlier connection. Message thread. */
    framingA::ConnectShape connectShape();
    /** The reply check of one kind of connect request (null for another framing's). */
    static Check checkFor (framingA::ConnectStep step);
    /** Queues the connect burst of connectShape() with this object's checks, the current-preset
        read last with `lastCompletion` (and this object's dropped-request handler). For callers
        without the shell's connect sequence (tests, benchmarks). Message thread. */
    void queueConnectRequests (Completion lastCompletion);

    /** Messages no reply check claimed. MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    /** "MIDI Device Change" with a port closed: the closing port dropped the queued requests
        unsent, so a save, an IR upload or a boot picture upload under way ends at once with its
        one report (`done (false)`, NOTIFY_BOOT_PICTURE_FAILED), as when its message is dropped
        unanswered. Message thread. */
    void handleNotification (juce::String name, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;

    //==============================================================================
    // Requests (any thread).
    void getVersion();
    void setLumenfoldVersion();
    /** Reads the device's settings block (the user's changes not yet sent stay in the mirror). */
    void getSystemSet();
    /** Reads the settings block back after a write: as getSystemSet, but the panels hear of it
        (NOTIFY_SYSTEM_SETTINGS) only where the block changed, for a read that finds what was
        written changes nothing they show. `done` learns the end of the read: 2 answered, -1
        dropped unanswered (MIDI input or send thread). */
    void readBackSystemSet (Completion done);
    void setSystemSet();
    /** Writes `block` as the device's system settings (the mirror's block as it was when a
        write was asked for, sent later). `answered` learns the device's answer (2, MIDI input
        thread), which names nothing: an earlier write's, late, reads the same. */
    void setSystemSet (const std::vector<uint8_t>& block, Completion answered = {});
    /** Asks for the two processor loads (Elvar); the reply stores them and posts
        NOTIFY_CPU_LOAD. `done` learns the end of the request: 1 answered, -1 dropped
        unanswered (MIDI input or send thread). */
    void getCPU (Completion done = {});
    void getDeviceState();
    void setDeviceState (uint8_t preset, uint8_t block);
    /** Asks the device to exchange two preset slots. The mirror (presets, IR records, cache
        files, current preset) follows only when the device acknowledges; then the device state
        is written, whose answer makes the target current and refreshes the panels. */
    void swapPreset (uint8_t source, uint8_t target);
    /** After a write that the device answered late or not at all: it may or may not have
        done it. Reads back as readBackSlots does and tells the user (operationUncertain). */
    void readBackUncertain (const std::vector<int>& slots, bool withIRs = true);
    /** Reads back the stored presets `slots`, with `withIRs` their IR records (and through
        them their IRs, whose caches are dropped first), and the current preset, so that the
        program holds what the device holds after a write it may have done in part. The holds
        open on the calling thread ride on the reads. Any thread. */
    void readBackSlots (const std::vector<int>& slots, bool withIRs);
    /** As readBackUncertain for a write that touched only IRs: the IRs of the preset slots
        `presets` and of library slot `librarySlot` (-1: none) are read again (their caches
        dropped first), and the user is told (operationUncertain). Any thread. */
    void readBackIRsUncertain (const std::vector<int>& presets, int librarySlot = -1);
    /** Counts the presets the device's own user chose (program changes from the device), as
        they arrive: an operation that compares it with the count at its start knows whether
        the device's current preset changed under it. Any thread. */
    uint32_t deviceChoiceCount() const noexcept { return deviceChoices.load(); }
    void getBPM();
    void getModuleLink();
    void setModuleLink (uint8_t flags, const uint8_t* order);
    /** The chain order without a routing byte, sent once without a reply check. */
    void setModuleOrder (const uint8_t* order);
    void getMidiPara();
    /** As getMidiPara; `read` runs (MIDI input thread) once the device's table is in the mirror. */
    void getMidiPara (Completion read);
    void setCMD (uint8_t c);
    void getPedalSet();
    void setPedalSet();
    void getLoop();
    void setLoop();
    void getDrum();
    void setDrum();
    void getOnePreset (uint8_t slot);
    /** Reads stored preset `slot` into the mirror; `whenRead` runs (MIDI input thread) once the
        device's whole copy of it has come. */
    void getOnePreset (uint8_t slot, Completion whenRead);
    void getAllPreset();
    void getCurrentPreset (const Completion& completion);
    void getCurrentPreset();
    /** Reads the device state and then the edit buffer, so that the current preset, its scene
        and its values are the device's; the panels refill when the edit buffer has come. A
        control change queued meanwhile went out after the answer: then it reads again. */
    void readBackCurrentPreset();
    /** Forgets the parts of a current-preset read received so far, so that a read under way
        cannot complete with them (a scene copy has just rewritten the edit buffer). */
    void clearCurrentPresetReceive();
    /** Copies the current scene over scene `target` in the device's current preset: the edit
        buffer with the copy goes out, one message per scene, each sent once after the device
        accepted the one before, and is confirmed by the edit buffer read back
        (WriteConfirmation): only where the device holds the copy does the mirror make `target`
        the current scene, then `done (true)`. Otherwise the mirror keeps the edit buffer as
        read back, the user is told the copy not done or not known, and `done (false)` follows.
        False, nothing queued, for a model without scenes, a target that is no scene or no edit
        buffer yet. A port that closes meanwhile ends it with `done (false)`, told nothing.
        `done` runs on the message thread. Message thread. */
    bool copyCurrentScene (int target, std::function<void (bool)> done);
    void sendSavePreset (const uint8_t* group, uint8_t slot);
    void sendLoadPreset (const uint8_t* group, uint8_t slot);
    /** Reads a preset slot's IR record; a cache whose name differs starts its read-back.
        `done` (1 answered, -1 dropped; MIDI input or send thread, queue lock held) runs after
        that read-back is queued. */
    void getIRCrcAndName (uint8_t slot, Completion done = {});

    /** The program follows a preset chosen on the device or asked of it: the mirror makes the
        stored preset current (again, with `evenIfCurrent`), and when the device reset that
        preset with its IR, the IR's record is read again. False, nothing changed, for the
        current slot (unless `evenIfCurrent`) or a slot outside the table, or where
        `stillDue` (asked in the mirror's step) says an answer has overtaken the choice. Message
        thread. */
    bool followPresetChoice (int slot, bool evenIfCurrent = false, const std::function<bool()>& stillDue = {});
    void getAllIRCrcAndName();
    void getCollectionAllIRCrcAndName();
    /** Reads a preset slot's IR samples back. With `saveAsWav` the read is a WAV export of its
        own (one transfer, apart from the background read-backs): when every chunk has come,
        the save dialog "Save As IR File" opens (irwav::saveAs). Every end of an export posts
        NOTIFY_CABINET_PARAMS_CHANGED, once: a read the device leaves unanswered (the link says
        so) or a port that closes, or a new connect, end it without a dialog; a slot outside the
        table ends it at once, and a second export while one runs is refused ("Transfer Busy")
        and the running one goes on. Without `saveAsWav`, the read-back that keeps the local IR
        cache (samples only). Message thread. */
    void exportIR (uint16_t slot, bool saveAsWav);
    void getBlackBoxGen();
    void resetAllBlackBoxName();
    void setBlackBoxInfo (uint8_t headerByte, uint8_t slot, const uint8_t* info128);
    /** The capture data alone: uploadCapture without an info record or a result. */
    void loadBlackBox (uint8_t headerByte, uint8_t slot, uint8_t type, const float* filter1, const float* filter2);
    /** Fills a capture slot as one transfer: the 128-byte info record (when given), then the
        data packets of the two 1024-float filters. When the device has answered the last
        packet, NOTIFY_CAPTURE_LOADED is posted and `done (true)` called. A train in which a
        message was resent is first sent again whole (its acknowledgements may have stood in for
        one another, and nothing reads the filters back); after three such trains
        the upload fails. When a message is refused or goes unanswered, or a port closes meanwhile, the rest is dropped and
        `done (false)` is called, once. `done` runs on the message thread. Any thread. */
    void uploadCapture (uint8_t headerByte, uint8_t slot, uint8_t type, const uint8_t* info128,
                        const float* filter1, const float* filter2, std::function<void (bool)> done);
    /** Empties a capture slot (the 177-byte delete message, checked by deleteBlackBox_Check).
        Its answer names nothing: `answered` (MIDI input thread) learns that one came, and the
        caller reads the slot back to know whether the device emptied it. */
    void deleteBlackBox (uint8_t headerByte, uint8_t slot, Completion answered = {});

    //==============================================================================
    // IR upload, import and deletion (message thread). Slots outside the model's tables
    // queue nothing.

    /** Where an IR upload goes: the own IR of a preset slot, or an IR library slot. */
    enum class IRTarget { preset, library };

    /** One IR as an upload sends it. */
    struct IRUpload
    {
        IRTarget target = IRTarget::preset;
        int slot = 0;
        std::array<float, irSampleCount> block {};  ///< the samples, last sample first
        juce::String name;                           ///< the name its record carries
    };
    /** The end of an upload, once, on the message thread: `ok` when the device took every
        message; `sent` is what went out. */
    using IRUploadDone = std::function<void (bool ok, const IRUpload& sent)>;

    /** Uploads an IR as one transfer: the 64 sample messages, the name record (crc word 1) and,
        for a preset and on models whose IR library keeps one, the ten display-curve messages
        made from the block; the link sends each after the device took the one before.
        When the device has acknowledged the last message (MIDI input thread; for a preset,
        with 3 in byte 6 of the answer to the last curve message: any other answer there is a
        failure as below), the slot's info
        record takes the name and its local cache file the block, curve and name that were
        sent; then, on the message thread, NOTIFY_IR_NAME_CHANGED (preset), `done (true)` and
        NOTIFY_PRESET_IR_UPLOADED or NOTIFY_LIBRARY_IR_UPLOADED. When a message is refused or
        goes unanswered (the rest is dropped unsent), or a port closes (or, the backstop, the
        link no longer holds any of them; looked at every saveStepLimitMs), the device may hold
        part of it: the slot's cache file goes (the next connect reads the slot back), with the
        ports open the slot's record is read again (whose answer reads the slot back into
        record and cache), the user is told that the slot holds an incomplete IR and
        `done (false)` runs. A train in which a message was resent is ambiguous (its chunk
        acknowledgements do not name their chunk): its samples are read back before it ends,
        and a difference from what was sent is such a failure.
        Inside a transfer already open on this thread the messages join that one, whose own
        handler hears of a failure; this upload then learns of it by the look at the link.
        False, with nothing queued and `done` not called, for a slot outside the model's tables.
        Message thread. */
    bool uploadIR (IRUpload upload, IRUploadDone done);

    /** Reads, converts and normalises an audio file for IR library slot `slot`; on success
        posts NOTIFY_LIBRARY_IR_IMPORTED (the 8192-byte block) at once and uploads the block
        under `name` (uploadIR, which calls `done`). Returns "" or the import's error text
        (nothing posted or queued, `done` not called). */
    juce::String importCollectionIR (uint8_t slot, const juce::File& file, const juce::String& name, IRUploadDone done);
    /** The two import steps with this object's FFT: "" or an error text; `block` (2048
        floats) is written only on success. */
    juce::String readIRFromAudioFile (const juce::File& file, float* block);
    void loadIR (uint8_t slot, const float* block);
    void loadIRCurve (uint8_t slot, const int16_t* curve, bool silent);
    void loadCollectionIRCurve (uint8_t slot, const int16_t* curve);
    /** Queue the name message (crc word 1); the caller has set the mirror's name first.
        setIRCrcAndName also posts NOTIFY_IR_NAME_CHANGED on the message thread. */
    void setIRCrcAndName (uint8_t slot, const juce::String& irName);
    void setCollectionIRCrcAndName (uint8_t slot, const juce::String& irName);
    /** The panels' one-message requests, each with its reply check. */
    /** The deletes and the paste answer with the slots they name and nothing of what they
        wrote: an answer to an earlier identical request, repeated, reads the same. With
        `answered`, their caller reads back what they wrote and tells the result (the paste's
        NOTIFY_IR_PASTED included); it learns the answer (2, MIDI input thread). A delete's
        answer changes nothing in the mirror: without `answered`, the slot is read back. */
    void deleteIR (uint8_t slot, Completion answered = {});
    void deleteCollectionIR (uint8_t slot, Completion answered = {});
    /** Applies IR library slot `slot` to the current preset, `preset` (-1: none known). The
        preset's record and cache take the library slot's at once; a read-back of the preset's
        IR under way is forgotten (what it read so far is the old IR). When the device leaves
        the request unanswered the preset's IR is read again (rereadIR), so that record and
        cache end as the device holds them. With `answered`, the caller reads back what the
        Apply wrote and tells it: the answer reaches `answered` (2, MIDI input thread) and moves
        nothing, and nothing is read or told here when none comes. */
    void applyCollectionIR (uint8_t slot, int preset = -1, Completion answered = {});
    /** The device may hold something else in a slot than the program's copy says: the cache
        file goes and, with the ports open, the slot's record is read again in the background,
        whose answer reads the IR back (a preset slot's then posts NOTIFY_IR_NAME_CHANGED).
        `read`, where given, runs once the record is in the mirror (MIDI input thread), before
        the IR's own reads are answered; the IR is then read from the device even where a copy
        under the record's name was cached meanwhile. Any thread. */
    void rereadIR (bool library, int slot, std::function<void()> read = {});
    /** Reads what an IR slot holds, as the device answers, touching neither the mirror nor the
        cache: its samples (`curve` false; irSampleCount floats) or its display curve (true;
        irCurvePointCount points). `chunk` gets each answered chunk (MIDI input thread) as the
        program keeps it: the bytes of its floats or of its int16 points, from byte `at` of the
        whole. For a slot whose record names no IR, whose content no cache keeps. Any thread. */
    void readIRContent (bool library, bool curve, int slot, std::function<void (size_t at, const uint8_t* bytes, size_t size)> chunk);
    void pasteToIR (uint8_t source, uint8_t target, Completion answered = {});

    //==============================================================================
    // Storing a preset from the editor (message thread).

    /** What a save stores and what follows it on the device. */
    struct PresetSave
    {
        std::vector<uint8_t> group;  ///< groupSize() bytes: the preset to store, its name included
        int target = 0;              ///< the slot it goes into
        int copyFrom = -1;           ///< save under a new name: the device first copies this slot
                                     ///  (its IR with it) into the target; -1 for none
        bool selectAfter = false;    ///< the device then switches to the target (Program Change)
        /** What the save writes, region by region, as its operation lists it (a save as: the
            copy with the source's IR, then the parts); empty: the transfer lists the copy and
            the parts itself, without the IR. The read-back that settles the save judges it. */
        std::vector<writecheck::Written> writes;
    };

    /** Stores a preset as one transfer: the save-as copy when asked, then the scene writes,
        each message sent only after the device accepted the one before, then the Program
        Change. Only when the read-back judges the target held does the mirror take the preset
        (the stored group; the IR record and cache of copyFrom; when the target is or becomes
        current, the current slot, the bank and the USER/FACTORY flag, while the edit buffer
        keeps every edit made meanwhile and takes only the stored name, and those edits are
        sent again as control changes after the Program Change), are NOTIFY_PRESET_NAMES_CHANGED,
        NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_PRESET_LIST_CHANGED and NOTIFY_SIDE_LIST_SCROLL
        posted and is `done (done)` called. Each message goes out once: its answers name the
        slot, not the part, so a late answer to a message sent again could pass for the next
        one's. A refused or unanswered message ends the sending there. The save is confirmed as
        WriteConfirmation confirms a write whose answer names nothing: the target (a save as:
        its IR too) is read back once and judged; where it does not hold the save and every
        message was accepted, the parts are written once more (the copy first where it did not
        land) only while the device's user has chosen no preset since the save began. It ends
        in one writecheck::Ending handed to `done`: done where the device holds every region;
        not done where it answered and the target reads as before; not known otherwise; the last
        two told by the step. A port that closes meanwhile ends it not done, untold, left to the
        report of the cut. The holds open when the save started ride on every request of it.
        Returns false (nothing queued, `done` not called) for a target outside the slots, a
        group of the wrong size, with the ports closed, or while another save runs. */
    bool savePreset (PresetSave save, std::function<void (writecheck::Ending)> done);
    /** True while a savePreset transfer runs. */
    bool isSavingPreset() const;
    /** How long one message of a save may stay unanswered in all before the save fails, ms of
        device time (every send of the link and a margin): the backstop for a message that is
        neither answered nor dropped, since a closing port ends the save at once. */
    static constexpr int saveStepLimitMs = 1000 * juce::KIV_MIDI_IO::SendData::defaultMaxSends + 1500;

    //==============================================================================
    // Boot picture (message thread).

    /** Uploads boot picture data (128 bytes per message) as one transfer: one message at a
        time, the next sent from the MIDI input thread as the device's acknowledgement of the
        previous one is taken, each acknowledged chunk counted once. Posts
        NOTIFY_BOOT_PICTURE_START (total) at once, then PROGRESS with the bytes acknowledged so
        far, whatever status the acknowledgements carry (at most every bootProgressIntervalMs,
        rising with each post), and DONE (total) when every chunk is acknowledged, never before.
        The acknowledgements name no chunk: one that reached the port before a chunk was handed
        to the link is never taken for that chunk's, however late the input thread gets to it;
        a chunk that went out more than once (its answer came after the link's wait) keeps the
        next one back until every sending of it is answered, or no answer came for
        bootChunkWaitMs, so a late answer is never taken for a later chunk's and the train goes
        on. After a train whose last answer says the device is not complete (status 2) and no
        closing acknowledgement (status 3) follows within bootChunkWaitMs, a repeated answer
        may have stood in for the last chunk's: that chunk goes once more, alone, and the
        device's answer to it ends the upload as done ("complete", or a closing acknowledgement
        that arrived before it). Only an answer that says the device is still not complete
        sends the whole picture again (START again, the progress from 0), up to
        maxBootPictureSendings trains in all; then, as when a chunk goes unanswered after its
        last send, the ports close, or (the backstop) no acknowledgement comes within
        saveStepLimitMs, the upload ends with NOTIFY_BOOT_PICTURE_FAILED (bytes acknowledged in
        the last train), once. False, with
        nothing queued or posted, when a port is closed, the data is empty or not a whole number
        of chunks, or an upload runs. The holds open on the calling thread (RequestHold) are kept
        until the upload ends. */
    bool uploadBootPicture (std::vector<uint8_t> data);
    /** True from uploadBootPicture until its DONE or FAILED (or cancelBootPicture). */
    bool isBootPictureUploading() const;
    /** Forgets the running upload: chunks still answered are ignored, nothing more is queued. */
    void cancelBootPicture();
    /** Trains of the whole picture an upload sends at most before it fails. */
    static constexpr int maxBootPictureSendings = 3;

    //==============================================================================
    // Preset files (message thread).

    /** Imports a single-patch file of either layout into `slot`. False (nothing sent, nothing
        changed) when the slot does not exist, while a bulk import runs, or when the file cannot
        be read as one preset the model can hold (presetfile::recordFits). A preset without an
        IR also deletes the slot's IR (device, record and cache). */
    bool importPreset (int slot, const juce::File& file);
    /** Reads an all-patch file of either layout, checks every record it would send and starts
        the bulk import. False, with nothing sent, for a file that cannot be read or holds a
        record the model cannot (the unreadable-file hint shows) and while a bulk import runs
        ("Transfer Busy"). A bulk import ends early, with its progress closed and "Preset
        Import Stopped", when a write is refused or dropped or the ports close under it.
        `done` learns the end of a started import, once, on the message thread: true when every
        record was taken, false when it ended early. */
    bool importAllPresetList (const juce::File& file, std::function<void (bool)> done = {});
    /** One step of the bulk import, run from the acknowledgement of the previous write. */
    void importAllPresetLogic();
    bool isBulkImportRunning() const;
    /** True from importPreset until the device took the preset's last part. */
    bool isImportingPreset() const;
    /** True while the next step of a bulk import waits for the device's acknowledgement. */
    bool hasPendingImportStep() const;

    /** Brings the local IR cache of `slots` in step with the device before their files are
        written (a file takes each IR from the cache). When the cache lacks the IR of a slot
        whose record names one (its read-back, queued by the connect, has not arrived), that
        record is read again behind everything queued, whose answer comes after the read-back
        or starts another; up to three rounds. `done` (message thread; at once when nothing is
        missing) gets the slots whose IR the cache still does not hold: empty when every file
        can be written whole. The ports closing ends the wait. False (nothing started, `done`
        not called) while another such wait runs. */
    bool readPresetIRsForExport (std::vector<int> slots, std::function<void (std::vector<int> missing)> done);
    /** True while a wait of readPresetIRsForExport runs. Message thread. */
    bool isWaitingForExportIRs() const;
    /** The slots of `slots` that carry an IR (their record's crc is not 0) whose local cache
        does not hold it (no cache file, or one of another name). */
    std::vector<int> presetIRsNotCached (const std::vector<int>& slots) const;
    /** Whether a transfer that writes into the device runs: a preset import (single or bulk),
        a save or a boot picture upload. Message thread. */
    bool isChangingDevice() const;

    /** The completion of getCurrentPreset(): on type 2 closes the popup panel and posts the
        after-read burst with NOTIFY_CONNECTION_STATE 1. */
    void afterMidiDataComming (int type, void* data, unsigned long size);

    //==============================================================================
    // Reply checks (MIDI input thread): SEND_CHECK_NOT_MINE or SEND_CHECK_DONE.
    int getVersionCheck (const juce::MidiMessage&, const SendData*);
    int setLumenfoldVersionCheck (const juce::MidiMessage&, const SendData*);
    // The reads of the blocks the mirror takes whole: as a read asked now, or (the requests
    // queued here, readCheck) as one asked when it was queued.
    int getSystemSetCheck (const juce::MidiMessage&, const SendData*);
    int readBackSystemSetCheck (const juce::MidiMessage&, const SendData*);
    int takeSystemSettings (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp asked, bool readBack);
    int setSystemSetCheck (const juce::MidiMessage&, const SendData*);
    int getCPUCheck (const juce::MidiMessage&, const SendData*);
    int getDeviceStateCheck (const juce::MidiMessage&, const SendData*);
    int setDeviceStateCheck (const juce::MidiMessage&, const SendData*);
    int getBPMCheck (const juce::MidiMessage&, const SendData*);
    int getModuleLinkCheck (const juce::MidiMessage&, const SendData*);
    int getMidiParaCheck (const juce::MidiMessage&, const SendData*);
    /** getMidiParaCheck, then the request's completion. */
    int readMidiParaCheck (const juce::MidiMessage&, const SendData*);
    int takeMidiMap (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp asked, bool completes);
    int setCMDCheck (const juce::MidiMessage&, const SendData*);
    int getPedalSetCheck (const juce::MidiMessage&, const SendData*);
    int setPedalSetCheck (const juce::MidiMessage&, const SendData*);
    int getLoopCheck (const juce::MidiMessage&, const SendData*);
    int takeLoop (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp asked);
    int setLoopCheck (const juce::MidiMessage&, const SendData*);
    int getDrumCheck (const juce::MidiMessage&, const SendData*);
    int takeDrum (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp asked);
    int setDrumCheck (const juce::MidiMessage&, const SendData*);
    int getOnePresetCheck (const juce::MidiMessage&, const SendData*);
    int getCurrentPresetCheck (const juce::MidiMessage&, const SendData*);
    /** A part of the current preset, of a read asked at `askedAt`: the preset takes the earliest
        stamp of its parts' asking (an edit queued between them reached the parts after it). */
    int takeCurrentPresetPart (const juce::MidiMessage&, const SendData*, ReadStamps::Stamp askedAt);
    int setCurrentPresetCheck (const juce::MidiMessage&, const SendData*);
    /** Queues the messages of a scene copy (the edit buffer `group` of preset `preset`), each
        once; `answered` runs when the device answered the last or refused one. */
    void sendSceneCopy (const std::vector<uint8_t>& group, int preset, std::function<void()> answered);
    /** One scene message of copyCurrentScene: refused unless the device took it; the last
        one's acceptance calls its completion. */
    int copySceneCheck (const juce::MidiMessage&, const SendData*);
    int sendSavePresetCheck (const juce::MidiMessage&, const SendData*);
    int sendLoadPresetCheck (const juce::MidiMessage&, const SendData*);
    /** One part of the read-back of a preset written by sendLoadPreset (presetPartsAnsweredAlike):
        once the whole preset is back, the device took the write when it holds what was sent
        (writecheck: byte by byte, the row's own-form bytes aside; what it holds is what the
        mirror takes). When it does not, the slot is written and read once more
        (writecheck::Settle); a second read that does not hold it either ends the write's
        transfer refused and unconfirmed. */
    int loadedPresetReadCheck (const juce::MidiMessage& m, const SendData* head);
    int sendSaveAsPresetCheck (const juce::MidiMessage&, const SendData*);
    int swapPresetCheck (const juce::MidiMessage&, const SendData*);
    //==========================================================================
    // What the swap (SwapTransfer) reads and sends: the device-state and current-preset reads,
    // the preset parts and IR records of the two slots, a selection by device-state write and
    // the carried edit as live messages.
    TransferRuns& swapRuns() override { return runs; }
    /** The two slots' presets and IR records as the mirror holds them, and the current preset. */
    swapending::Start swapKnown (int source, int target) const override;
    void sendSwap (int source, int target, std::function<void()> unanswered) override;
    void exchangeInMirror (int source, int target) override;
    void forgetSlotIRs (int source, int target) override;
    void readPresets (int source, int target, std::function<void()> done) override;
    void readIRs (int source, int target, std::function<void (std::optional<std::pair<swapending::Bytes, swapending::Bytes>>)> done) override;
    void rereadSlots (int source, int target) override;
    void readStanding (std::function<void (int)> done) override;
    void readPlaying (int standing, std::function<void (swapending::Bytes, int)> done) override;
    swapending::Bytes storedAt (int slot) const override;
    uint32_t choicesNow() const override { return deviceChoices.load(); }
    void selectSlot (int slot) override;
    /** What the edit buffer changed of `stored` (taken first), then the selection, then the
        edit scene by scene, ending on scene `scene` (carryEdits). */
    void carryEdit (const swapending::Bytes& stored, const swapending::Ending& ending, int scene) override;
    void anchorOrigin (int slot) override;
    void showDevice() override;
    int standingHeld() const override;
    swapending::Bytes editBufferHeld() const override;
    /** The edit buffer, put back only whole (the model's group size). */
    std::function<void()> keepEdit() const override;
    /** Sends, scene by scene, what brings the stored preset the device just selected to the
        edit buffer (liveEditsFrom of each scene, through sendLiveEdits), and brings the device to
        scene `shown`, the one the program shows; false when nothing went out. Any thread. */
    bool carryEdits (const std::vector<UserDataFramingA::LiveEdits>& perScene, int shown);
    /** Queues live messages (liveedits) as the live edit queues each; the pedal write with its
        check where the device answers it. Any thread. */
    void sendLiveEdits (const std::vector<liveedits::Message>& messages);
    /** Whether a scene copy runs across a preset chosen on the device. Any thread. */
    bool sceneCopyCrossed() const;
    int setCurrentPresetNameCheck (const juce::MidiMessage&, const SendData*);
    int getIRCrcAndNameCheck (const juce::MidiMessage&, const SendData*);
    int getCollectionIRCrcAndNameCheck (const juce::MidiMessage&, const SendData*);
    int exportIR_Check (const juce::MidiMessage&, const SendData*);
    int exportIRCurve_Check (const juce::MidiMessage&, const SendData*);
    int exportCollectionIR_Check (const juce::MidiMessage&, const SendData*);
    int exportCollectionIRCurve_Check (const juce::MidiMessage&, const SendData*);
    int getBlackBoxGen_Check (const juce::MidiMessage&, const SendData*);
    int getBlackBoxInfo_Check (const juce::MidiMessage&, const SendData*);
    /** getBlackBoxInfo_Check, then the request's completion with the 128-byte record read (a
        read that settles a write). */
    int readBlackBoxInfoCheck (const juce::MidiMessage&, const SendData*);
    int loadBlackBox_Check (const juce::MidiMessage&, const SendData*);
    int setBlackBoxInfo_Check (const juce::MidiMessage&, const SendData*);
    int deleteBlackBox_Check (const juce::MidiMessage&, const SendData*);
    int loadIR_Check (const juce::MidiMessage&, const SendData*);
    int loadCollectionIR_Check (const juce::MidiMessage&, const SendData*);
    int loadIRCurve_Check (const juce::MidiMessage&, const SendData*);
    int loadIRCurve_Check_Silent (const juce::MidiMessage&, const SendData*);
    int loadCollectionIRCurve_Check (const juce::MidiMessage&, const SendData*);
    int setIRCrcAndNameCheck (const juce::MidiMessage&, const SendData*);
    int setCollectionIRCrcAndNameCheck (const juce::MidiMessage&, const SendData*);
    /** Every message of an uploadIR transfer: the acknowledgement (op 03) of the request's own
        command, whatever follows; hands byte 6 (-1 when the answer ends before it) to the
        request's completion as its first argument. */
    int irUploadCheck (const juce::MidiMessage&, const SendData*);
    /** One sample chunk read by a transfer (an upload's verification, a WAV export): only the
        answer naming the read's slot and offset; hands the 32 samples to the request's completion. */
    int readIRChunkCheck (const juce::MidiMessage&, const SendData*);
    /** One curve chunk read by a transfer or by readIRContent: as readIRChunkCheck, with its 64 points. */
    int readIRCurveChunkCheck (const juce::MidiMessage&, const SendData*);
    /** One IR record (preset or library, by the request's command) read by a transfer: only the
        answer naming the read's slot; hands the 36 record bytes to the request's completion and
        changes nothing else. */
    int readIRRecordCheck (const juce::MidiMessage&, const SendData*);
    int deleteIRCheck (const juce::MidiMessage&, const SendData*);
    int deleteCollectionIRCheck (const juce::MidiMessage&, const SendData*);
    int appleCollectionIRCheck (const juce::MidiMessage&, const SendData*);
    int pasteToIRCheck (const juce::MidiMessage&, const SendData*);
    /** One message of a savePreset transfer: hands 1 (accepted) or 0 (refused) to its completion. */
    int savePresetStepCheck (const juce::MidiMessage&, const SendData*);
    /** The `failed` callable of a request with a completion, dropped unanswered (send thread):
        a dropped last part of the current-preset read still calls its completion with type 2,
        so a connect burst that queues that read itself can pass this and still end. */
    void requestDropped (const SendData& dropped);

    /** Device-notice completions of the edit-buffer re-read (MIDI input thread). */
    void getCurrentPresetSavePreset (int type, void* data, unsigned long size);
    void getCurrentPresetResetPreset (int type, void* data, unsigned long size);
    /** A preset reset (`reset`) or changed on the device: its stored copy and the edit buffer are
        read again, once for every such notice that comes before the read has begun. */
    void rereadAfterReset (uint8_t slot, bool reset);
    /** Whether a read of the edit buffer has parts in and not yet all of them (stateLock held). */
    bool currentReadAssembling() const;

    /** The IR import's transform; message thread only. */
    KivFFT fft;

    /** The editor version sent by setLumenfoldVersion ("a.b.c.d"). */
    static juce::String applicationVersion;

protected:
    /** The single import's flag and the bulk import's next step. */
    ImportSteps importSteps;
    // Transfer state (guarded by stateLock).
    int32_t tempSavePresetID = 0;

    /** The check a request carries to the port: a read of a block the mirror takes whole binds
        the stamp of its asking, taken now, before it is queued. */
    SendData::Check readCheck (Check check);
    /** Hands one request to the port object (dropped when no port is open). Overridden by tests. */
    virtual void submit (const SysexBytes& bytes, Check check, Completion completion);
    /** Queues a Program Change on MIDI channel 1. Overridden by tests. */
    virtual void submitProgramChange (int program);
    /** Hands one chunk of a train whose acknowledgements name no chunk (the boot picture's) to
        the port object: it joins `transfer`, waits bootChunkWaitMs after each sending and goes
        out from the MIDI input thread as the request before it is answered
        (SendData::sendsOnAnswer). Overridden by tests. */
    virtual void submitChunk (const SysexBytes& bytes, SendData::Check check, SendData::Failed failed,
                              std::shared_ptr<juce::KIV_MIDI_IO::Transfer> transfer);
    /** Whether both ports are open (the imports and the export's IR wait end when they close).
        Overridden by tests whose submit stands in for the ports. */
    virtual bool portsOpen() const;

private:
    void queue (const SysexBytes& bytes, Check check, Completion completion = {});
    /** Queues a write the device must not take twice (SendData::sendOnce), through submit:
        `unanswered` runs (message thread, with the holds open when it was queued) when its wait
        ends unanswered. */
    void submitOnce (const SysexBytes& bytes, Check check, std::function<void()> unanswered, Completion completion = {});
    void queueIRChunks (uint8_t cmd, uint16_t slot, int count, int step, Check check);
    void queuePresetWrite (const uint8_t* group, uint8_t slot, Check check);
    /** The read-back of a preset written by sendLoadPreset, part by part (loadedPresetReadCheck). */
    void queueLoadedPresetRead (uint8_t slot);
    /** Whether a queued preset message is the last (or only) one of its preset. */
    bool isLastPart (const SendData* request) const;
    /** Whether `check` claims only the answer that names its own request's slot, part or
        offset, so that the request may go out the moment the one before it is answered. */
    bool answerNamesRequest (Check check) const;

    void startPresetReadback (uint8_t slot);
    void startCollectionReadback (uint8_t slot);
    /** exportIR (slot, true). */
    void exportIRAsWav (uint16_t slot);
    /** True while a WAV export runs. */
    bool isExportingIR() const;
    /** Ends the WAV export under way without a file (its reads are gone). Message thread. */
    void endWavExports();
    void applyControlChange (int controller, int value);
    /** The program changes that arrived since the last call (message thread). */
    void applyProgramChanges();
    void applyProgramChange (int program, bool evenIfCurrent, const std::function<bool()>& stillDue = {});
    /** Reads a preset slot's IR record again unless a read of it is queued and unanswered. */
    void rereadIRRecord (uint8_t slot);
    void handleNotice (const uint8_t subject, const uint8_t op, const std::array<uint8_t, 6>& d);
    int storeIRRecord (const juce::MidiMessage& m, const SendData* head, uint8_t cmd, bool library);
    int storeIRSamples (const juce::MidiMessage& m, const SendData* head, uint8_t cmd);
    int storeIRCurve (const juce::MidiMessage& m, const SendData* head, uint8_t cmd, bool library);
    int presetWriteAck (const juce::MidiMessage& m, const SendData* head, bool load);
    /** Whether a preset goes out in parts whose answers are alike (they name the slot, not the
        part): a repeated answer may then stand for a later part's, so what was written is read
        back before it counts. */
    bool presetPartsAnsweredAlike() const noexcept { return traits.presetPartByte && traits.sceneCount > 1; }
    /** Whether a written preset is read back before it counts: its parts' answers are alike, or
        the device may keep it in a form of its own (bytes the row names), which only a read
        shows and the mirror and the edit's origin then follow. */
    bool writtenPresetReadBack() const noexcept { return presetPartsAnsweredAlike() || traits.ownFormCount > 0; }
    /** The device holds the preset sendLoadPreset wrote into `slot`: the mirror takes it and the
        import goes on (MIDI input thread). */
    void presetLoaded (int slot);
    void queueTrain (const std::vector<SysexBytes>& train, Check check);

    /** The wait after each sending of a chunk, how long a chunk sent more than once waits for
        the answers still owed to it before the next one goes, and how long the end of an unclear
        train waits for stray acknowledgements before the picture goes again, ms (device time). */
    static constexpr int bootChunkWaitMs = 1000;
    /** An acknowledgement of a boot picture chunk that no chunk's check claimed, with its
        status byte (-1: none) (MIDI input thread): the closing one ends an upload that waits for
        it, and any one tells an upload that the device still answers. */
    void bootAckUnclaimed (int status);
    /** Shortest time between two PROGRESS posts of the boot picture upload, ms: the panel shows
        each one, so one per acknowledgement (6000 in a second) would only cost the message thread. */
    static constexpr int bootProgressIntervalMs = 40;
    void sendPatchRecord (uint8_t slot, const presetfile::PatchRecord& record);
    /** The messages of the IR a preset record carries into `slot`: its record, samples and
        (where the model's files carry one) curve. */
    void queueCarriedIR (uint8_t slot, const LocalIRRecord& ir);
    /** Reads back what the device holds of the IR carried into `slot`: its record, samples and
        (where the file carries it and the model reads it back) curve (carriedIRReadCheck). */
    void queueCarriedIRRead (uint8_t slot);
    /** One answer of queueCarriedIRRead. Once the whole IR is back, it holds when the record
        names an IR under the name sent and samples and curve read as sent: the cache takes it
        and the record's preset goes out.
        When it does not, the IR is sent and read once more (writecheck::Settle); a second
        read that does not hold it either ends the record's transfer refused and unconfirmed. */
    int carriedIRReadCheck (const juce::MidiMessage&, const SendData*);
    /** A file's record into `slot`, as the single and the bulk import send it: the slot's cache
        goes, a record without an IR deletes the slot's IR on the device and in the mirror (so
        device, record and cache agree), then the record is sent. */
    void importPatchRecord (uint8_t slot, const presetfile::PatchRecord& record);
    /** A preset write of the bulk import was refused or went unanswered: the import ends. */
    void stopBulkImport();
    /** A patch record's transfer into `slot` failed (message thread): the mirror goes back to
        what the device confirmed (the IR record and cache when the record carried an IR, then
        the slot and the edit buffer read again), a running import ends with its hint, and a
        refused single import reports it. */
    void patchRecordFailed (uint8_t slot, bool withIR, const _IRCrcAndName& recordBefore, bool refused);
    /** While an import has writes out, looks every portWatchMs whether the ports are still
        open; when they closed, the import ends as failed (nothing else would end it). */
    void watchImportPorts();
    bool watchingImportPorts = false; // message thread
    class BulkImportTransfer;

    class ExportIRsTransfer;
    class WavExportTransfer;
    class IRUploadTransfer;

    class PresetSaveTransfer;

    class CaptureUploadTransfer;
    class BootPictureTransfer;

    /** Assembly of a preset group read part by part; each kind of read has its own, started
        afresh by the part-0 reply, so that nothing queued meanwhile can disturb it. */
    struct Assembly
    {
        std::vector<uint8_t> group;
        int slot = -1;
        unsigned partsSeen = 0;
    };
    bool assemble (Assembly& a, int slot, int part, const std::vector<uint8_t>& scene);  // true when complete

    /** One IR read-back of one slot (preset or library): its samples and curve and which
        chunks of them arrived. Each slot has its own, so a read-back queued while another runs
        touches nothing of it. A run starts afresh with its first chunk: a sample reply whose
        offset does not lie beyond the last one taken (the chunks of a run ascend), so nothing
        of an earlier run of the slot, complete or not, can mix into it. */
    struct IRReadback
    {
        std::array<float, irSampleCount> samples {};   // last sample first, as on the device
        std::array<int16_t, irCurvePoints> curve {};
        uint64_t samplesSeen = 0;    // bit n: the chunk at offset 32 n arrived
        uint32_t curveSeen = 0;      // bit n: the chunk at offset 64 n arrived
        int lastSampleOffset = -1;
        bool complete (int curveChunks) const;
    };
    static int readbackKey (bool library, int slot) { return (library ? 0x10000 : 0) + slot; }
    /** The ports closed or a connection starts: the read-backs under way and a WAV export
        (whose reads the closing port dropped) are over. Message thread. */
    void endUnfinishedReads();
    /** A request that changes the IR of a slot was queued: a read-back of the slot under way
        (a background read, which that request overtakes) must not mix the old IR's chunks
        with the new one's. Any thread. */
    void forgetReadback (bool library, int slot);
    /** The preset the device holds current as far as its messages tell: the newest program
        change naming a preset slot when one waits to be applied or is being applied, else the
        mirror's. Any thread. */
    int deviceCurrentPreset() const;
    /** The read-back of the key, started afresh when `sampleOffset` opens a new run. */
    IRReadback& readbackFor (int key, int sampleOffset);
    /** Writes the cache record of a finished read-back: its samples, and its curve or zeros
        (MIDI input thread, stateLock held so that forgetReadback waits for it). */
    void saveReadback (bool library, int slot, const IRReadback& run, bool withCurve);

    /** The transfers under way and the work this object hands to the message thread (see
        TransferRuns: nothing runs once this object is gone). */
    TransferRuns runs;
    void later (std::function<void()> fn) { runs.later (std::move (fn)); }
    void afterDelay (int ms, std::function<void()> fn) { runs.afterDelay (ms, std::move (fn)); }

    mutable juce::CriticalSection stateLock;
    std::atomic<uint32_t> deviceChoices { 0 };
    /** deviceChoices when the last scene copy started: another choice since crosses it. */
    std::atomic<uint32_t> sceneCopyChoices { 0 };
    /** The target of the last swap queued (-1 none), and whether the one out now has the same
        target as the one before it: its answer, which names only the target, is then read back. */
    std::atomic<int> lastSwapTarget { -1 };
    std::atomic<bool> swapTargetRepeated { false };
    /** Counts the device-state answers taken: each is newer than a device choice that arrived
        before it. A selection's answer loads the preset it names; a read's answer names only
        where the device stands, and overtakes the choice together with the read of the current
        preset it leads to (followStateAnswer). */
    std::atomic<uint32_t> stateAnswers { 0 };
    /** The parts of current-preset reads queued and neither answered nor dropped: a read of the
        current preset behind a device-state answer shows the preset the device stands on. */
    std::atomic<int> currentPartsOut { 0 };
    /** A device-state answer moved the current slot, or came while a device choice waits to
        be applied: unless a read of the current preset is out behind it, the state and the
        current preset are read again. MIDI input thread. */
    void followStateAnswer();
    /** A group written by sendLoadPreset, and what its slot held before as the mirror had it
        (the bytes the write changes are those where the two differ). */
    struct PendingLoad
    {
        std::vector<uint8_t> sent, before;
    };
    /** The groups written by sendLoadPreset, by slot, until the device acknowledges the last part. */
    std::map<int, PendingLoad> pendingLoads;
    /** Where the read-back of each written preset stands (written once more after a read-back
        that did not hold it), by slot (loadedPresetReadCheck); stateLock. */
    std::map<int, writecheck::Settle> loadsReadOnce;
    Assembly storedRead, currentRead;
    /** The earliest stamp of the current read's parts taken so far; stateLock. */
    ReadStamps::Stamp currentReadAsked = UserDataFramingA::noneMovedSince;
    /** The read-back of a written preset (loadedPresetReadCheck); stateLock. */
    Assembly loadedRead;
    /** An IR a preset record carries, from its messages until its read-back holds it (the
        record's preset goes out only then), by slot; stateLock. */
    struct CarriedIR
    {
        LocalIRRecord sent;                                  ///< what the cache takes once held
        std::array<uint8_t, _IRCrcAndName::byteSize> record {};  ///< the IR record as sent
        std::vector<uint8_t> group;                          ///< the record's preset
        bool readsCurve = false;                             ///< the curve is sent and read back
        std::array<uint8_t, _IRCrcAndName::byteSize> recordRead {};
        std::array<float, irSampleCount> samplesRead {};
        std::array<int16_t, irCurvePoints> curveRead {};
        bool recordSeen = false;
        uint64_t samplesSeen = 0;   ///< bit n: the chunk at sample 32 n
        uint32_t curveSeen = 0;     ///< bit n: the chunk at point 64 n
        writecheck::Settle settle;
    };
    std::map<int, CarriedIR> carriedIRs;
    /** A written preset's read-back found the device without it (its transfer's failure then
        tells the user the import is uncertain, not refused). */
    std::atomic<bool> loadUnconfirmed { false };
    /** A single import's IR did not read back as sent after its second writing: the device
        answered, the preset stayed unsent, and the failure says so rather than "uncertain". */
    std::atomic<bool> carriedIRNotKept { false };
    std::map<int, IRReadback> readbacks;   // runs under way, by readbackKey; stateLock
    /** Device messages that a newer one of their kind makes stale (stateLock): program
        changes not yet applied (each number once, in arrival order, and the newest that names
        a preset slot, -1 while none has), the slots
        of stored-preset notices whose edit-buffer read has not completed, how many such reads
        are queued, the same for reset and changed presets, and the IR records being read
        again. */
    std::vector<int> programsArrived;
    int latestProgram = -1;
    /** The device-state answers counted when the latest program change arrived (stateLock):
        an answer counted after it is newer than that program change. */
    uint32_t stateAnswersAtProgram = 0;
    bool programApplyScheduled = false;
    /** The program change the message thread is applying to the mirror now, -1 when none
        (stateLock): taken off the batch, not yet in the mirror. */
    int programBeingApplied = -1;
    std::chrono::steady_clock::time_point programsFirstArrived; // of the changes not yet applied
    std::set<int> storedSlots;
    int storeRereadsQueued = 0;
    std::set<int> resetSlots;     // named by a reset notice while current: the current preset's IR may have been reset
    std::set<int> changedSlots;   // named by a reset or changed notice: their stored copy is read again
    int resetRereadsQueued = 0;
    std::set<int> irRecordRereads;

    JUCE_DECLARE_NON_COPYABLE (KivMidiTransmissionFramingA)
};
