#pragma once

#include "protocol/EditOrigin.h"
#include "protocol/LocalUserConfig.h"
#include "protocol/ReadStamps.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "protocol/codec/LiveEdits.h"
#include "link/Singleton.h"

#include <juce_core/juce_core.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

/** A report of the device's own change of the edit buffer (its control change, a block, amp
    or tempo notice, its notice of the current preset) as it arrived, before it waits for the
    message thread: the reads of the current preset the mirror had taken, the device's choices
    of a preset counted by then, and its place among the reports (the protocol object counts
    choices and reports as they arrive). A report is of the preset the device played as it sent
    it, and older than the answer to a read asked after it arrived. An answer of the current
    preset that is newer than a report, or came after a choice of the device's that came after
    it, takes the bytes the report set, and a report applied after such an answer was taken
    leaves the edit buffer to it. The default is a report applied as it comes. */
struct BorelDeviceReport
{
    uint64_t readsTaken = ~uint64_t (0);
    uint32_t choices = 0;
    uint64_t arrival = ~uint64_t (0);
};

/** The data mirror of model Borel: the current preset being edited, the stored presets, the
    device's global parameters and the two locally kept user settings; the model constants are
    Borel's row (traits::borel).
    Names live in the presets in device character codes (framingB::encodePresetName and
    friends translate them).

    Threads: the protocol object writes the mirror on the MIDI input thread (replies, device
    messages) and on the message thread (control changes); the panels use it on the message
    thread. Every field is guarded by `lock`, which each operation takes itself.

    Each field stands for something the device holds and follows every event that changes it
    (the edit buffer's origin has its list beside EditOrigin, what the editor keeps beyond the
    device's bytes beside getBlockState). A connect and a reconnect read every field again, and
    an operation the lost connection cut reads back what it wrote. Beyond those:

    | Field              | The events that move it                                                |
    |--------------------|------------------------------------------------------------------------|
    | presetTable        | a save, a save as (the write's read-back, in the device's own form     |
    | (stored presets;   | where it keeps one: storeOwnForm); an import into a slot, an all-presets|
    | the side list and  | import (each write read back); a swap on every road (exchanged where   |
    | the save-as grid   | its ending finds it done, both slots read back where unsure); an IR    |
    | show their names)  | name written into a slot (setPresetIRName); the device's own store      |
    |                    | (notice 0E); a factory restore (its control change: the factory presets|
    |                    | copied down). An IR upload, the settings and a device choice: none     |
    | globalParameters   | a device choice (control change 60, notice 12), a selection of the     |
    | (current slot,     | program's, a save as, a swap's ending (read back), the device's        |
    | selected block,    | controllers 59 to 74 and the program's own (setGlobalParameter), a     |
    | levels)            | factory restore (no slot current), every global-parameter read         |
    | blockSent (values  | the editor's switch and model changes (sent); a block or amp notice    |
    | the program sent a | that answers one; the device's own control change of the block (it     |
    | block, with when   | stands before them, and what it sends back is noted); a connect. A     |
    | each was noted)    | device choice leaves them: a value the device's own change then sends  |
    |                    | back is the device's own                                               |
*/
class UserDataBorel : public Singleton<UserDataBorel>
{
public:
    UserDataBorel();
    ~UserDataBorel() override;

    virtual juce::String getName() const;
    virtual void setName (juce::String text);
    virtual juce::String getVersion() const;
    virtual void setVersion (juce::String text);

    /** For a new connection: the preset table rebuilt with the row's `totalPresetCount` zeroed
        records. Message thread. */
    void prepareConnect();

    /** Copies the preset into the edit buffer; the block states follow its block bytes. For a
        preset the device chose or stored itself, and one the program wrote. */
    void setCurrentPreset (const framingB::Preset& preset);
    /** What takeCurrentPresetRead made of an answer: taken (byte by byte, as the rule below
        says), or nothing taken, the current slot having moved since it was asked (`stale`: read
        again). */
    enum class CurrentRead { taken, stale };
    /** The stamps a read of the current preset carries, taken before it is queued: one for the
        current slot, one for the edit buffer's bytes, and the device's reports arrived by then
        (BorelDeviceReport::arrival; the caller sets it). The default is a read asked now. */
    struct CurrentAsk
    {
        ReadStamps::Stamp slot = ~ReadStamps::Stamp (0);
        ReadStamps::Stamp bytes = ~ReadStamps::Stamp (0);
        uint64_t reports = 0;
    };
    CurrentAsk askCurrentRead() const;
    /** The device's current preset as read back, `slot` being where it stands (followed where
        the table has it). A read asked (`asked`) before the current slot last moved takes
        nothing (CurrentRead::stale): the device is to be read again. Otherwise each edit buffer
        byte that changed since the read was asked (the editor's change, stored and then sent
        behind the read, or a change the device reported itself, which may be newer than the
        answer) stays as the mirror holds it, with its block's use; the rest takes the answer.
        A change the device reported before the read was asked, or before a preset it chose
        (`choicesAtAnswer`: the device's choices counted as the answer came), is older than the
        answer, whenever it was applied: the answer takes its bytes (DeviceReport).
        What the editor keeps beyond the device's bytes (the model and cabinet of a block
        switched off in the editor, the use flags, the typed name) survives where the read is of
        the preset the edit buffer edits (its origin's slot) and the bytes read are what the
        program's own edit, carried live, leaves on the device; a byte it does not explain is the
        device's own change and is taken, the block's use following it. A read of another preset
        replaces the edit buffer as setCurrentPreset does, but for the bytes changed since it
        was asked. One step under the mirror's lock. Any thread (the reply check's). */
    CurrentRead takeCurrentPresetRead (int slot, const framingB::Preset& read, CurrentAsk asked, uint32_t choicesAtAnswer = 0);
    /** takeCurrentPresetRead of a read asked now. */
    CurrentRead takeCurrentPresetRead (int slot, const framingB::Preset& read);
    /** What a read asked "now" carries: nothing moved after it. */
    static constexpr ReadStamps::Stamp noneMovedSince = ~ReadStamps::Stamp (0);
    /** Makes a stored preset current; false (nothing changed) when it is current already, not
        in the table, or the table is empty. `stillDue`, where given, is asked first under the
        mirror's lock, so that no read is taken between it and the change: false leaves
        everything as it is (a device's choice an answer taken since has overtaken). */
    bool changeCurrentPreset (int slot, const std::function<bool()>& stillDue = {});
    /** The edit buffer as saveAsCurrentPreset stores it: a block not in use (switched off in the
        editor) is stored empty (block byte 0). A stored preset holds either a block's model or its
        off state, never both, and a block the user switched off must be off after a recall. */
    framingB::Preset storedFormOfEditBuffer() const;
    /** Stores the edit buffer into `slot` in its stored form and makes it current: the blocks not
        in use become empty in the edit buffer too. */
    void saveAsCurrentPreset (int slot);
    /** A save of `sent` into `slot`, judged held by its read-back (the slot stores what the
        device read back): where the device stands there, the edit buffer becomes `sent` and its
        origin the slot as stored now; where it stands elsewhere (a save as the device took
        without leaving its slot) the edit buffer stays the edit of that slot's preset, and the
        origin is `before` again, if that still stands. One step
        under the mirror's lock. Any thread. */
    void takeSave (int slot, const framingB::Preset& sent, const EditOrigin& before);
    /** Stores a preset into the table (the program's or the device's own change of the slot);
        false for a slot outside it. */
    bool setStoredPreset (int slot, const framingB::Preset& preset);
    /** The stamp a read of a stored preset carries, taken before it is queued. */
    ReadStamps::Stamp askStoredRead() const;
    /** A stored preset as a read asked at `asked` answered it: taken unless the slot changed
        since. False where it was not taken or the slot is outside the table. */
    bool takeStoredRead (int slot, const framingB::Preset& preset, ReadStamps::Stamp asked);
    /** The device keeps `sent`, written into `slot` and judged landed by the write's read-back,
        in its own form `held`: the slot stores `held`, and the edit buffer's origin, where it
        stood on what was sent, stands on `held`. False for a slot outside the table. */
    bool storeOwnForm (int slot, const framingB::Preset& sent, const framingB::Preset& held);
    /** The stored preset of a slot, or nothing. */
    std::optional<framingB::Preset> getStoredPreset (int slot) const;

    /** Fills the row's presetNameLength + 1 bytes: the length and the codes (0 after the end). */
    static void asciiTransOrboTbl (const juce::String& name, uint8_t* codes);
    /** Copies the length byte and 18 codes into edit buffer bytes 68 to 86. */
    void setCurrentPresetName (const uint8_t* codes);
    juce::String getCurrentPresetName() const;
    juce::String getUserPresetName (int slot) const;
    juce::String getCurrentPresetIRName() const;
    /** The IR name of a stored preset: empty with no IR (length above 10). */
    juce::String getUserPresetIRName (int slot) const;
    /** "1A" .. "9D" in both banks. */
    juce::String getUserPresetIndexName (int slot) const;

    /** The edit buffer byte of a parameter CC (11..58, 74); 0 and nothing written for others. */
    uint8_t getCurrentPresetMidiCCValue (uint8_t cc) const;
    void setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value);
    /** Global parameter byte 2. */
    void setCurrentPresetMasterVolume (uint8_t value);

    //==============================================================================
    // The edit buffer: the current preset as edited.

    framingB::Preset getEditBuffer() const;
    /** Byte `index` of the edit buffer; 0 outside it. */
    uint8_t getEditBufferByte (int index) const;
    /** Stores byte `index` of the edit buffer; nothing outside it. */
    void setEditBufferByte (int index, uint8_t value);
    int getTempo() const;
    /** The tempo as the device keeps it: bpm >> 4 and its low four bits. */
    void setTempoParts (uint8_t high, uint8_t low);
    /** How many reads of the current preset the mirror has taken (takeCurrentPresetRead). Any
        thread. */
    uint64_t currentReadsTaken() const;
    /** A report of the device's own change of the edit buffer (BorelDeviceReport). */
    using DeviceReport = BorelDeviceReport;
    /** The device's notice of its current preset (`slot`, where the table has it) as it arrived
        (`report`): the slot becomes current with the preset as the edit buffer, its origin. An
        answer of the current preset taken since, newer than the notice, is left as it is.
        False where the notice was left so or names no slot of the table. */
    bool takeCurrentPresetNotice (int slot, const framingB::Preset& preset, DeviceReport report = {});
    /** The tempo as the device reports it (its tempo notice). */
    void applyTempoNotice (uint8_t high, uint8_t low, DeviceReport report = {});
    /** A block's page as the device reports it: the block becomes the selected one; blocks 1, 2
        and 4 to 8 take the block byte and the seven bytes of their group; a block of 1..10 with a
        block byte other than 0 is in use. */
    void applyBlockNotice (const framingB::reply::BlockNotice& notice, DeviceReport report = {});
    /** The amp's page as the device reports it: amp, cabinet, byte 10, the amp's group and the
        microphone position; the amp becomes the selected block; the amp, the cabinet and byte 10
        are each in use when the notice gives them a byte other than 0. */
    void applyAmpNotice (const framingB::reply::AmpNotice& notice, DeviceReport report = {});

    /** What the editor keeps beyond the device's bytes: a block switched off in the editor
        (use 1) keeps its model, and the amp's cabinet, in the edit buffer while the device plays
        them empty; the name typed in the toolbar reaches the device only with a Save. The
        events that change it, each an operation of this mirror:
        - the editor's switch and control changes (switchBlockInEditor, applyEditorControlChange);
        - the device's control changes and block notices: its block byte and use, the amp's
          cabinet with it (applyDeviceControlChange, applyBlockNotice, applyAmpNotice);
        - a read-back of the current preset (takeCurrentPresetRead): kept where the program's
          carried edit explains the bytes read, else the device's bytes are taken; a byte changed
          since the read was asked keeps the mirror's value and use;
        - a preset the device chose or stored, one the program wrote, a selection of the
          program's, a Save, a connect (setCurrentPreset, changeCurrentPreset,
          saveAsCurrentPreset, prepareConnect): the edit buffer becomes that preset.

        `blockState` of an edit buffer block byte 0..10: 0 the byte is 0, 1 switched off in the
        editor, 2 in use; 0 for another block. */
    int getBlockState (int block) const;
    void setBlockState (int block, int state);
    /** Block byte 0..10 set to `value` by a control change (the device's or the chooser's): the
        byte and its use flag change together, the block being in use unless `value` is 0, so that
        a Save stores what the device plays; the amp set to 0 takes the cabinet with it. Nothing
        for another block. */
    void setBlockByte (int block, uint8_t value);
    /** The editor switches block 0..10 on (its use 2) or off (1), in one step; the model stays
        in the edit buffer either way. Returns the value its control change carries: the block's
        model, or 0. 0 and nothing changed for another block. */
    uint8_t switchBlockInEditor (int block, bool on);
    /** A control change the editor sends (a model chosen, a parameter turned), as
        applyControlChange stores it. A block byte it sets, as one switchBlockInEditor sets, is on
        its way to the device until the device reports the block: a block or amp notice answering
        an earlier value leaves the byte and its use to the later one. */
    void applyEditorControlChange (int cc, uint8_t value);
    /** A control change from the device, as applyControlChange stores it. True where the
        program must send `value` back to the device: it sets a block byte that the program last
        changed to another value, and that change may reach the device after the device's own
        (the device's user turned the block while it was on its way), so that the device's change
        holds on the device too, whatever the order. A value the program noted before
        `landedBefore` has reached the device before the device sent its change (the caller
        knows the link's wait): the device's change is then its own last word and goes nowhere.
        The default takes every value noted as possibly on its way. Its change of the edit
        buffer is a DeviceReport. Message thread. */
    bool applyDeviceControlChange (int cc, uint8_t value,
                                   std::chrono::steady_clock::time_point landedBefore = std::chrono::steady_clock::time_point::min(),
                                   DeviceReport report = {});
    /** What control change `cc` with `value` changes in the edit buffer and the global
        parameters, whoever sent it (the device or the editor): block bytes 0..10 with their use
        flags, the parameters 11..58 and 74, the microphone position (59), the wah switch (62), the
        selected block (66), the USB levels (67..69), the IR level (71) and byte 73. Nothing for
        another controller (60 and 72 choose a preset and restore the factory presets: the
        protocol object's business). */
    void applyControlChange (int cc, uint8_t value);

    //==============================================================================
    // The global parameter block and the bank flag.

    framingB::GlobalParameters getGlobalParameters() const;
    /** Byte `index` of the global parameter block (framingB::global); 0 outside it. */
    uint8_t getGlobalParameter (int index) const;
    /** Stores a byte of the block other than the current slot (setCurrentPresetSlot sets that);
        nothing for another index. */
    void setGlobalParameter (int index, uint8_t value);
    /** The block as the device sent it, to a read asked now (takeGlobalRead). */
    void setGlobalParameterBlock (const framingB::GlobalParameters& block);
    /** The stamp a read of the global parameters carries, taken before it is queued. */
    ReadStamps::Stamp askGlobalRead() const;
    /** The block as a read asked at `asked` answered it: each byte that nothing changed since
        is taken, a USB setting stored and not sent yet stays the program's; the bank flag
        follows the current slot. True where the answer moved the current slot to a slot of the
        table: the preset the device plays there is to be read (the block does not carry it). */
    bool takeGlobalRead (const framingB::GlobalParameters& block, ReadStamps::Stamp asked);

    //==============================================================================
    // The USB settings (global bytes usbRouting..usbPlayback), which the program sends as
    // control changes that nothing answers: each is confirmed by a read of the block after it.

    /** Stores USB setting `index` (framingB::global) as the user chose it, to be sent: a read
        of the block keeps it until a read-back asked after it was sent. Nothing for another
        index. */
    void storeUsbSetting (int index, uint8_t value);
    /** The program sends USB setting `index` as `value` now: stored as storeUsbSetting, and
        awaited from the device. */
    void sendUsbSetting (int index, uint8_t value);
    /** A read-back of the block is asked now: the settings sent so far take what it reads (one
        stored and not yet sent keeps the program's value). */
    void askUsbReadBack();
    /** Whether the block `read` holds every USB setting awaited and not sent again since the
        last read-back was asked: the value last sent (a change the device's own user made since
        counts as not held too). True where none is awaited. */
    bool usbSettingsHold (const framingB::GlobalParameters& read) const;
    /** The read-back asked last is judged: its settings are awaited no more (those sent since
        stay awaited). */
    void endUsbReadBack();
    int getCurrentPresetSlot() const;
    /** Makes `slot` the current slot, the bank flag following it; the edit buffer is left alone. */
    void setCurrentPresetSlot (int slot);
    /** 1 while the current preset is a user preset, 2 while it is a factory preset. */
    int getBankFlag() const;

    //==============================================================================
    // The preset table: the stored presets by slot.

    /** The number of stored records: 0 until the first connection, then the row's count. */
    int getStoredPresetCount() const;
    std::vector<framingB::Preset> getPresetTable() const;
    /** Exchanges two stored presets, as the device did; when `a` is the current slot, `b`
        becomes current (the edit buffer stays). False (nothing changed) for a slot outside the
        table. */
    bool exchangeStoredPresets (int a, int b);
    /** Whether the edit buffer, as the device plays it (storedFormOfEditBuffer), differs from
        `stored` in a byte no live message sets (liveedits::borelBeyond): only a Save keeps such
        an edit, the toolbar's name among them. */
    bool editedBeyondLiveEdits (const framingB::Preset& stored) const;
    /** The live messages that bring a device playing `stored` to the edit buffer as the device
        plays it (liveedits::borel); the IR-name write names `slot`. */
    liveedits::Edits liveEditsFrom (const framingB::Preset& stored, int slot) const;
    /** The device's factory restore: every factory preset is copied into the user slot
        userPresetCount lower; no slot is current (0xFF) and the bank flag is 2. */
    void factoryRestore();
    /** IR codes (length byte and 10 codes) of a preset: into the stored preset of `slot` when
        `stored`, and into the edit buffer when `slot` is the current slot. */
    void setPresetIRName (int slot, const std::array<uint8_t, framingB::irNameLength + 1>& codes, bool stored);
    /** The current preset, when it is `slot`, takes its own IR: IR level default and the own-IR
        cabinet in the edit buffer (the stored preset changes with a save). True when it was
        current; otherwise nothing changes. */
    bool setPresetOwnIR (int slot);
    /** The current preset's own IR is removed: no IR name, IR level default, in the edit buffer
        only (the stored preset changes with a save). */
    void removeCurrentPresetOwnIR();

    /** Where the edit buffer came from (EditOrigin): set where it is loaded from a stored slot
        (changeCurrentPreset, a confirmed save, a read of the device's current preset that finds
        it as stored or is the connection's first), moved with its preset by exchangeStoredPresets,
        and anchored by the swap's ending and the device's own choice. */
    EditOrigin getEditOrigin() const;
    /** The edit buffer's origin := `slot` with what the mirror stores there now; -1 forgets it. */
    void anchorEditOrigin (int slot);
    /** Whether a Save in place into `target` writes over the preset the edit buffer edits. */
    bool editOriginHolds (int target) const;
    /** The edit buffer's origin := `origin` again, where its slot still stores what it stood
        on and the device stands there (a save as the device took without leaving its slot). */
    void restoreEditOrigin (const EditOrigin& origin);

private:
    void anchorEditOriginLocked (int slot);
    /** The origin after a read of the device's current preset (`read`), the device standing on
        the current slot. */
    void originAfterReadLocked (const framingB::Preset& read);
    void setCurrentPresetLocked (const framingB::Preset& preset);
    void setCurrentPresetSlotLocked (int slot);
    /** The slot as a read reports it: no change of the program's or the device's. */
    void takeSlotLocked (int slot);
    /** A global byte set by a change (the program's or the device's own). */
    void setGlobalLocked (int index, uint8_t value);
    void blockSentLocked (int block, uint8_t value);
    /** Whether a notice reporting `value` for `block` answers a value the program sent before a
        later one; the values it answers are used up. */
    bool noticeAnswersEarlierLocked (int block, uint8_t value);
    /** The device's block and amp notices' change of the edit buffer, under the lock. */
    void blockNoticeLocked (const framingB::reply::BlockNotice& notice, bool answersEarlier);
    void ampNoticeLocked (const framingB::reply::AmpNotice& notice, bool answersEarlier);
    /** Whether edit buffer byte `i` holds a change older than the answer taken, whenever it was
        applied. */
    using Older = std::function<bool (size_t)>;
    /** takeCurrentPresetRead's merge of a read of the preset the edit buffer edits, and its
        take of a read of another preset; each leaves the bytes changed since `asked` but for
        the `older` ones. */
    void mergeReadLocked (const framingB::Preset& read, ReadStamps::Stamp asked, const Older& older);
    void replaceByReadLocked (const framingB::Preset& read, ReadStamps::Stamp asked, const Older& older);

    mutable juce::CriticalSection lock;
    juce::String deviceName, firmwareVersion;
    int32_t bankFlag = 1;                              ///< 1 user slot, 2 factory slot
    framingB::GlobalParameters globalParameters {};    ///< framingB::global names its bytes
    framingB::Preset editBuffer {};
    std::vector<framingB::Preset> presetTable;
    std::array<int32_t, framingB::blockCount> blockState {};             ///< per block byte 0..10: 0 byte 0, 1 off in the editor, 2 in use
    EditOrigin editOrigin;
    /** A value the program sent a block byte, and when it was noted (queued to go). */
    struct SentValue
    {
        uint8_t value = 0;
        std::chrono::steady_clock::time_point noted;
    };
    /** Per block byte 0..10: the values the program sent it (oldest first) that the device has
        not reported since. A notice answers one of them; the device's own control change stands
        before those still on their way. */
    std::array<std::vector<SentValue>, framingB::blockCount> blockSent;
    /** storeUsbSetting (`sentNow` false) and sendUsbSetting (true). */
    void noteUsbSetting (int index, uint8_t value, bool sentNow);
    /** Per USB setting (usbRouting..usbPlayback): whether the program stored or sent it since
        the last read-back was asked, with no change of the device's own reported since (that
        read-back does not judge it), and the value last sent that the device should hold (-1:
        none awaited). */
    std::array<bool, 3> usbUnread {};
    /** Per USB setting: stored to send (OK) and not sent yet; a read-back asked meanwhile
        leaves it the program's value. */
    std::array<bool, 3> usbUnsent {};
    std::array<int, 3> usbAwaited { -1, -1, -1 };
    /** The changes reads cross: per global byte, per edit buffer byte, per stored slot. */
    ReadStamps globalStamps { (size_t) framingB::globalParameterSize };
    ReadStamps presetStamps { (size_t) framingB::presetSize };
    ReadStamps tableStamps { (size_t) traits::borel.totalPresetCount };
    /** Edit buffer bytes `first` .. `first + count - 1` changed now (the editor's or the
        device's own change). */
    void editedLocked (int first, int count = 1);
    /** What the edit buffer bytes were last changed by: the report that set them (its choices
        and arrival, DeviceReport), or the editor (byEditor). */
    static constexpr uint32_t byEditor = ~uint32_t (0);
    std::array<uint32_t, framingB::presetSize> changedBy {};
    std::array<uint64_t, framingB::presetSize> reportedAt {};
    /** The report being applied (under the lock): its bytes are its; none, the editor's. */
    std::optional<DeviceReport> reporting;
    /** Applies `fn` as `report`'s change, unless the last answer of the current preset, taken
        since the report arrived, is newer than it (asked after it arrived, or come after a choice
        of the device's that came after it); false where it was left so. */
    template <typename Fn>
    bool asReportLocked (const DeviceReport& report, Fn&& fn)
    {
        if (report.readsTaken != DeviceReport().readsTaken && report.readsTaken != currentReads
            && (report.choices != choicesAtLastAnswer || report.arrival <= reportsAtLastAnswer))
            return false;
        const auto was = std::exchange (reporting, report);
        fn();
        reporting = was;
        return true;
    }
    uint64_t currentReads = 0;          ///< currentReadsTaken
    uint32_t choicesAtLastAnswer = 0;   ///< the device's choices counted as the last answer taken came
    uint64_t reportsAtLastAnswer = 0;   ///< the device's reports arrived as the last answer taken was asked

    JUCE_DECLARE_NON_COPYABLE (UserDataBorel)
};

/** Borel's data mirror by its plain name. */
using UserData = UserDataBorel;
