#pragma once

#include "protocol/EditOrigin.h"
#include "protocol/ReadStamps.h"
#include "protocol/LocalUserConfig.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/IRRecords.h"
#include "protocol/codec/LiveEdits.h"

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

/** What a framing-A data mirror holds of the device, kept apart from its traits and its lock:
    made as a new mirror holds it, for a model's traits. UserDataFramingA::reset puts a mirror
    back to such a copy.

    Each field stands for something the device holds, and follows every event that changes it
    (the edit buffer's origin has its own list, beside EditOrigin). A connect and a reconnect
    read every field again (the connect burst), and an operation the lost connection cut reads
    back what it wrote (Operations::CutReport). Beyond those:

    | Field                          | The events that move it                                        |
    |--------------------------------|----------------------------------------------------------------|
    | storedGroups (stored presets;  | a save, a save as (from the read-back, in the device's own     |
    | the side list and the save-as  | form where it keeps one); an import into a slot, an all-presets|
    | grid show their names)         | import (each slot's read-back); a swap on every road (exchanged |
    |                                | where its one ending finds it done, both slots read back where |
    |                                | unsure); the device's own store (storeEditBuffer), rename      |
    |                                | (setStoredPresetName), reset or change notice (the slot read   |
    |                                | again); a factory restore (every slot read at the reconnect).  |
    |                                | An IR apply, paste, upload or delete, a scene copy, a settings |
    |                                | or MIDI map write, a boot picture, a capture: none             |
    | presetIRs, collectionIRs       | an IR upload, apply, paste, delete (from their read-backs); a   |
    | (IR records)                   | save as with copy (copyPresetIR, then read again); an import   |
    |                                | carrying an IR; a swap (with its slots); the device's own Apply|
    |                                | (notice) and reset with IR (read again); a factory restore (read|
    |                                | at the reconnect)                                              |
    | local IR cache files, preset   | as the records, from the samples read back or sent and held; a |
    | and library                    | cache is kept across connections only under the name the record|
    |                                | still carries, so a factory restore, which may put an IR back  |
    |                                | under the name of the one it replaces, drops every preset cache|
    |                                | as it starts (read back after the reconnect)                   |
    | captureNames, captureInfos     | a capture upload or delete (the info record read back)          |
    | systemSettings                 | a settings write (read back); the device's settings controllers|
    |                                | (setSystemSettingsByte) and settings notice (read again)        |
    | ccTable (the MIDI map)         | a MIDI map write (read back)                                   |
    | drumBlock, loopBlock           | the panel's edits; the device's drum and looper controllers and |
    |                                | notices                                                         |
    | deviceState (current slot,     | a device choice (program change), a selection of the program's,|
    | scene, user/factory)           | a save as that selects its slot, a swap's ending, the scene    |
    |                                | controller, every device-state read                            |
    | editBuffer, currentScene       | edits (stamped: editedAt), a device choice (the slot's stored  |
    |                                | copy), a read of the current preset, a swap's carried edit, a  |
    |                                | scene copy's read-back, the device's controllers               |
    | tempResetPresetID,             | the device's reset notice; the slot's IR record read again     |
    | resetPresetIRs                 | (removeResetPresetIR); a connect (clearResets)                 |

    A read takes from its answer only what nothing changed since it was asked: a value the user
    changed after it went out reaches the device after the answer and stays the program's; a
    value the device reported changing itself since stays the device's; the rest takes the
    answer. The reads take their stamp (ReadStamps, one per block) before they are queued; the
    changes listed above stamp what they set, a read's own answer does not. The reads:

    | Read                          | What its answer leaves as the mirror holds it                  |
    |-------------------------------|----------------------------------------------------------------|
    | settings block (connect, a    | each byte changed since (the user's edits, the device's        |
    | settings write's read-back)   | settings controllers); the user's bits not written yet          |
    | MIDI map (connect, a map      | each entry the program set since (setCCOfEntry, editCCTable)   |
    | write's read-back)            |                                                                |
    | drum, looper blocks (connect) | each byte the panel or the device's controllers and notices set|
    |                               | since                                                          |
    | current preset (connect,      | each byte edited since (the user's edits, the device's reported|
    | read-backs, a swap's or a     | controls); all of it where the device's user chose a preset    |
    | save's read of it)            | since (its program change is no answer in the queue's order:   |
    |                               | the answer may be of the preset before); nothing where the     |
    |                               | device was reported standing on another preset since (the      |
    |                               | answer is of the preset it stands on)                          |
    | device state (connect,        | taken; it names only where the device stands, never what a     |
    | read-backs)                   | choice loads: where it moves the slot or overtakes a device    |
    |                               | choice not applied yet, the state and the current preset are   |
    |                               | read again unless a read of the current preset is out behind it|
    | stored presets, IR records    | taken: every change of them is a write whose read-back follows |

    The "edited" mark is no anchor of its own: it compares the edit buffer with the current
    slot's stored copy each time it is shown. */
struct FramingAMirrorFields
{
    explicit FramingAMirrorFields (const FramingATraits& traits);

    static constexpr int drumBlockSize = 8;
    static constexpr int loopBlockSize = 4;

    /** A fresh preset group: the model's template in every scene, or all zero. */
    static std::vector<uint8_t> blankGroupOf (const FramingATraits& traits);
    /** The stored presets (every slot a fresh group) and the two IR record tables, all empty,
        for the traits' slot counts. */
    void makeTables (const FramingATraits& traits);

    juce::String name, version;
    int32_t cpu1 = 0, cpu2 = 0;
    uint8_t tempResetPresetID = 0xFF;
    std::set<uint8_t> resetPresetIRs;   ///< slots reset with their IR whose record was not read since

    uint8_t captureHeaderByte = 0;
    int32_t selectedCaptureSlot = 0;
    int32_t captureSlotCount = 0;
    int32_t captureGenExtra = 0;        ///< kept as the device sent it; nothing reads it
    juce::StringArray captureNames;     ///< index = capture slot
    std::vector<std::vector<uint8_t>> captureInfos;   ///< each slot's info record as read; empty until read

    std::vector<uint8_t> deviceState;
    int32_t bankFlag = 1;
    std::vector<uint8_t> ccTable;      ///< entry -> CC number, always traits.ccTableSize entries
    std::vector<uint8_t> editBuffer;   ///< the current preset, all scenes back to back
    int currentScene = 0;              ///< index of the scene being edited, 0 .. sceneCount - 1
    std::vector<uint8_t> drumBlock = std::vector<uint8_t> (drumBlockSize, 0);
    std::vector<uint8_t> loopBlock = std::vector<uint8_t> (loopBlockSize, 0);
    std::vector<uint8_t> systemSettings;
    /** Per byte of systemSettings, the bits the user changed since the last write took the
        block: they go out with the next write, and a read of the device's block keeps them. */
    std::vector<uint8_t> settingsUnsent;
    /** The changes the reads of each block cross. */
    ReadStamps settingsStamps, midiMapStamps, drumStamps, loopStamps;
    /** The changes a read of the current preset crosses, per edit-buffer byte: every edit
        (the user's and the device's reported ones) stamps what it sets; a preset the device's
        user chose stamps all of it, and the device reported standing on another preset forgets
        every stamp (the buffer then holds a preset the device left). Loads that answer the
        program's own requests (a selection, a written preset) stamp nothing: a read queued
        after the request is answered after it. */
    ReadStamps editBufferStamps;

    std::vector<_IRCrcAndName> presetIRs;       ///< one IR record per preset slot
    std::vector<_IRCrcAndName> collectionIRs;   ///< one IR record per IR library slot
    /** The stored presets, one group per slot back to back (one block: a mirror is made at
        every connect and by every file import). */
    std::vector<uint8_t> storedGroups;
    int storedCount = 0;   ///< slots in storedGroups
};

/** The data mirror of a framing-A model: everything the program knows about the connected
    device. One implementation for every framing-A model, driven by its traits row; the
    per-model classes (UserDataOstra, UserDataOstraPlus, ...) are thin editions.

    Threads: the protocol object writes the mirror on the MIDI input thread, the panels read
    and write it on the message thread. Every field (FramingAMirrorFields, a private base) is
    guarded by `lock` (recursive), which only this class takes: each accessor and operation
    takes it itself, so a step that must read or change several fields together is one
    operation here. No request is queued on the port object with the lock held (the reply
    checks take it with the queue lock held); notifications are posted with the lock released.
*/
class UserDataFramingA : private FramingAMirrorFields
{
public:
    explicit UserDataFramingA (const FramingATraits& modelTraits);
    virtual ~UserDataFramingA();

    /** Puts the mirror back to `asMade`, a copy of what a mirror of its traits holds when it is
        made: as a new mirror, but for the editor's settings, which it does not read again. */
    void reset (const FramingAMirrorFields& asMade);

    const FramingATraits& traits;

    //==============================================================================
    virtual juce::String getName() const;
    virtual void setName (juce::String newName);
    virtual juce::String getVersion() const;
    virtual void setVersion (juce::String newVersion);
    virtual int getCPU1() const;
    virtual void setCPU1 (int v);
    virtual int getCPU2() const;
    virtual void setCPU2 (int v);
    virtual uint8_t getTempResetPresetID() const;
    virtual void setTempResetPresetID (uint8_t slot);
    /** True while a preset reset with its IR awaits its IR record (any slot). */
    virtual bool getTempResetPresetIR() const;
    /** A preset was reset with its IR: the slot's IR record is stale until it is read again. */
    virtual void addResetPresetIR (uint8_t slot);
    /** A preset was reset without an IR, or its IR record came back: nothing of that slot is
        awaited any more. */
    void removeResetPresetIR (uint8_t slot);
    /** Whether the slot was reset with its IR and its record was not read since. */
    bool isResetPresetIR (int slot) const;
    /** Forgets every reset (a new connection starts without one). */
    void clearResets();

    /** Rebuilds the stored presets and the two IR record tables for a new connection; the
        rest keeps the previous device's values until the replies replace them. Message thread. */
    void initEffectorParameter (juce::String portName);

    //==============================================================================
    // The edit buffer (current preset, all scenes) and the mapping of CC numbers to its bytes.

    /** The device state's scene byte := scene and the current scene follows, for 0 ..
        sceneCount - 1; another value (or a model without scenes) changes nothing.
        NOTIFY_PRESET_EDITED follows either way. */
    void setCurrentSceneIndex (uint8_t scene);
    /** Makes a stored preset current; false (nothing changed) when it is current already or no
        slot. `evenIfCurrent`: the current slot is loaded again from its stored copy too (the
        device went to another preset and came back, throwing its edit away). */
    bool changeCurrentPreset (int slot, bool evenIfCurrent = false);
    /** changeCurrentPreset for a preset the device's user chose: its program change is no answer
        in the queue's order, so a read of the current preset out now may answer for the preset
        before it (the buffer keeps the chosen one) or for the chosen one. `stillDue`, where
        given, is asked first under the mirror's lock, so that no read is taken between it and
        the change: false leaves everything as it is (an answer taken since has overtaken the
        choice). */
    bool takeDeviceChoice (int slot, bool evenIfCurrent = false, const std::function<bool()>& stillDue = {});
    void setCurrentPresetName (const uint8_t* name, uint8_t length);
    void syncPresetGroup (SYNC_SCENE_TYPE type);
    /** The CC number of a block parameter (MODULE_SWITCH: the block byte's), 0 for none. */
    uint8_t getCurrentPresetMidiCC (iMODULE module, uint8_t parameter) const;
    /** The current scene's value of the fields this CC addresses (last matching entry wins);
        flagged bytes come back as their low nibble unless `raw`. */
    uint8_t getCurrentPresetMidiCCValue (uint8_t cc, bool raw) const;
    /** Stores a value in every field this CC addresses. Posts NOTIFY_PARAMETER_CC at once, on
        the calling thread, for every stored parameter (so call it on the message thread), and
        NOTIFY_PRESET_EDITED later in every case. */
    void setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value);
    /** The current scene's raw byte of the block parameter that CC-table entry `entry`
        addresses (by the entry, whatever CC number it carries); 0 for any other entry. */
    uint8_t getEntrySceneByte (int entry) const;
    void setCurrentPresetBpm (uint8_t high, uint8_t low, uint8_t extra);
    void setCurrentPresetMasterVolume (uint8_t volume);
    /** Stores chain order `order` (chainLength bytes) in every scene of the edit buffer; false,
        changing nothing, for an order of another length. */
    bool setCurrentPresetLink (const std::vector<uint8_t>& order);
    void setCurrentPresetSerialAndParallel (uint8_t set, bool first);
    /** Exchanges two stored slots after the device accepted their swap: the stored presets,
        their IR records and their local IR cache files; `target` becomes the current preset (the
        edit buffer already holds the preset that moved there). The new cache files are written
        before a file that must go is removed. False (nothing changed) for a slot outside the
        tables or equal slots. */
    bool swapPresetSlots (int source, int target);
    /** What scene `sceneIndex` of the edit buffer changed of the same scene of `group` that a
        live message sets, as the live edit sends it (liveedits::framingAScene with the CC
        table). Empty for a group of another size or a scene outside it. */
    using LiveEdits = liveedits::Edits;
    LiveEdits liveEditsFrom (const std::vector<uint8_t>& group, int sceneIndex) const;
    /** Whether the edit buffer differs from `group` in a byte no live message sets (only a
        Save keeps such an edit). False for a group of another size. */
    bool editedBeyondLiveEdits (const std::vector<uint8_t>& group) const;
    /** The name of a stored preset (zero bytes skipped); empty for no slot. */
    juce::String getUserPresetName (int slot) const;
    /** The name of the current preset, from the current scene of the edit buffer, decoded as
        getUserPresetName decodes a stored one. */
    juce::String getCurrentPresetName() const;
    /** "1A", "2B", ... by the model's presets per bank. */
    juce::String getUserPresetIndexName (int slot) const;

    //==============================================================================
    // The CC table: the CC number the device maps to every preset field, one entry per field
    // (traits.ccTableSize entries; entry i carries CC i until the device's table arrives).

    /** The number of entries: the model's ccTableSize. */
    int getCCTableSize() const;
    /** A copy of the whole table, entry by entry. */
    std::vector<uint8_t> getCCTable() const;
    /** Replaces the whole table as a read asked at `asked` answered it: an entry the program
        set since keeps its value. False (nothing changed) for a table of another size. */
    bool setCCTable (const std::vector<uint8_t>& table, ReadStamps::Stamp asked = noneMovedSince);

    /** Takes `table` as the user applied it (a MIDI map write sends it next): each entry it
        changes is stamped, so that a read of the table asked before keeps it. False (nothing
        changed) for a table of another size. */
    bool editCCTable (const std::vector<uint8_t>& table);

    /** The blocks a read takes whole, each with its stamps (editBuffer: the current preset). */
    enum class ReadBlock { settings, midiMap, drum, looper, editBuffer };
    /** The stamp a read of `block` carries, taken before it is queued. */
    ReadStamps::Stamp askRead (ReadBlock block) const;
    /** What a read asked "now" carries: nothing moved after it. */
    static constexpr ReadStamps::Stamp noneMovedSince = ~ReadStamps::Stamp (0);
    /** The CC number of entry `entry`; -1 outside the table (matches no controller). */
    int getCCOfEntry (int entry) const;
    /** False (nothing changed) outside the table. */
    bool setCCOfEntry (int entry, uint8_t cc);
    /** Every entry that carries CC number `cc`, in ascending order; empty when none does. */
    std::vector<int> getEntriesOfCC (int cc) const;

    //==============================================================================
    // The device state block (0 current slot, 1 selected block, then by model: scene, wah
    // position, USER/FACTORY) and the bank flag (1: the current preset is a user preset, 2: a
    // factory preset). Their writes post nothing.

    int getCurrentPresetSlot() const;
    /** State byte 0 := slot, and the bank flag follows it. */
    void setCurrentPresetSlot (uint8_t slot);
    int getBankFlag() const;
    std::vector<uint8_t> getDeviceState() const;
    /** Replaces the whole block; false (nothing changed) for a block of another size. */
    bool setDeviceState (const std::vector<uint8_t>& state);
    /** Byte `index` of the block; -1 outside it. */
    int getDeviceStateByte (int index) const;
    /** False (nothing changed) outside the block. */
    bool setDeviceStateByte (int index, uint8_t value);
    /** The scene the state's scene byte names; 0 for a model without one or a scene it lacks. */
    int getDeviceStateScene() const;

    //==============================================================================
    // The edit buffer: the current preset, all scenes back to back (groupSize() bytes). Its
    // writes post nothing.

    std::vector<uint8_t> getEditBuffer() const;
    /** Replaces the whole edit buffer; false (nothing changed) for a group of another size. The
        current scene stays the scene it was. */
    bool setEditBuffer (const std::vector<uint8_t>& group);
    /** Stores `count` bytes at byte `at` of the edit buffer; false (nothing changed) unless all
        of them lie inside it. */
    bool setEditBufferBytes (size_t at, const uint8_t* bytes, size_t count);

    //==============================================================================
    // The current scene: the scene of the edit buffer being edited, by index. Moving it changes
    // nothing else (the device state's scene byte is setCurrentSceneIndex's); the byte writes
    // post nothing.

    int getCurrentSceneIndex() const;
    /** Moves the current scene to `scene`; false (nothing changed) for a scene the model lacks. */
    bool setCurrentScene (int scene);
    std::vector<uint8_t> getCurrentSceneBytes() const;
    /** Byte `index` of the current scene; 0 outside the scene. */
    uint8_t getCurrentSceneByte (int index) const;
    /** False (nothing changed) outside the scene. */
    bool setCurrentSceneByte (int index, uint8_t value);
    /** Stores `count` bytes from byte `first` on; false (nothing changed) unless all of them lie
        inside the scene. */
    bool setCurrentSceneBytes (int first, const uint8_t* bytes, size_t count);
    /** Every scene's byte `index` takes the current scene's; nothing outside the scene. */
    void copyCurrentSceneByteToAllScenes (int index);

    //==============================================================================
    // The stored presets: one group (groupSize() bytes, all scenes back to back) per preset
    // slot, as the device holds them. Their writes post nothing.

    /** The number of slots in the table: 0 before the first initEffectorParameter, then the
        row's presetCount. */
    int getStoredPresetCount() const;
    /** The stored preset of a slot; empty outside the table. */
    std::vector<uint8_t> getStoredPreset (int slot) const;
    /** Every stored preset by slot, taken in one step. */
    std::vector<std::vector<uint8_t>> getStoredPresets() const;
    /** Replaces a slot's preset; false (nothing changed) for a slot outside the table or a group
        of another size than groupSize(). */
    bool setStoredPreset (int slot, const std::vector<uint8_t>& group);
    /** A slot as the device reports it. Where it is the device's current slot and holds the edit
        buffer as it stands (the bytes the device keeps in its own form aside), the buffer is that
        slot's preset: its origin, whichever of the two reads came last (a preset the device reset
        or stored is read both ways, as is a save the device took but did not answer in time). */
    bool storeReadPreset (int slot, const std::vector<uint8_t>& group);
    /** Byte `index` of a slot's preset := value; false (nothing changed) outside the table or
        the group. */
    bool setStoredPresetByte (int slot, int index, uint8_t value);
    /** The device renamed a slot: the name field of each of its scenes takes `name` (cut to
        presetNameLength, the rest zero). False (nothing changed) for a slot outside the table. */
    bool setStoredPresetName (int slot, const uint8_t* name, size_t length);
    /** The device stored its edit buffer into `slot`: the slot takes the edit buffer. False
        (nothing changed) for a slot outside the table. */
    bool storeEditBuffer (int slot);
    /** The device plays a preset just written to `slot`: the slot and the edit buffer take
        `group`, and the current scene is the device state's scene. False (nothing changed) for a
        slot outside the table or a group of another size. */
    bool storeLoadedPreset (int slot, const std::vector<uint8_t>& group);

    /** What the program holds right after a saved preset was stored, read in the same step. */
    struct StoredSave
    {
        std::vector<liveedits::Message> edits;           ///< liveEditsFrom (the stored group, the current scene)
        std::vector<uint8_t> editBuffer;
        int scene = 0;                                   ///< getDeviceStateScene()
        uint32_t editStamp = 0;                          ///< lastEditStamp()
    };
    /** The device accepted a save of `group` into `slot`: the slot stores it. When the slot is
        current, or `select` (the device selects it), it becomes the current slot in the USER
        state, and with `select` the edit buffer takes the saved name in every scene (the rest
        keeps what was edited while the save ran). Nothing (nothing changed) for a slot outside
        the table or a group of another size. */
    std::optional<StoredSave> storeSavedPreset (int slot, const std::vector<uint8_t>& group, bool select);
    /** The device keeps `sent`, written into `slot` and judged landed by the write's read-back,
        in its own form `held`: the slot stores `held`, and the edit buffer's origin, where it
        stood on what was sent, stands on `held`. False (nothing changed) for a slot outside the
        table or a group of another size. */
    bool storeOwnForm (int slot, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& held);
    /** Whether the edit buffer differs from the stored preset of the current slot; false while
        no slot of the table is current. Bytes the device keeps in a form of its own (no message
        names them, so no edit changes them) do not count: a preset it stored so is not edited. */
    bool isCurrentPresetEdited() const;

    //==============================================================================
    // Local IR cache: one 9476-byte record per preset slot and per IR library slot under
    // <application-data root>/<model>/IR<n>.bin and <model>/IRCollection/IR<n>.bin.

    juce::String getLocalIRDataFullPath (uint8_t slot) const;
    juce::String getCollectionLocalIRDataFullPath (uint8_t slot) const;
    /** The slot's record, or all zero (missing file, a folder, unreadable, slot out of range). */
    LocalIRRecord loadLocalIRData (uint8_t slot) const;
    LocalIRRecord loadCollectionLocalIRData (uint8_t slot) const;
    /** The name of the slot's cached IR, read without its samples; nothing when no IR is
        cached there (no file, a folder, a record whose crc is 0, a slot out of range), so that
        an IR whose name is empty is not taken for a cached one. */
    std::optional<std::string> loadLocalIRName (uint8_t slot) const;
    std::optional<std::string> loadCollectionLocalIRName (uint8_t slot) const;
    /** Writes the record to the file of its irIndex: into a temporary file beside it, then
        renamed over it, so the old record stays until the new one is complete. False when the
        slot is out of range or the file could not be written. */
    bool saveLocalIRData (const LocalIRRecord& record) const;
    bool saveCollectionLocalIRData (const LocalIRRecord& record) const;
    /** Deletes the slot's file; slots outside the table are left alone. */
    void removeLocalIRData (uint8_t slot) const;
    void removeCollectionLocalIRData (uint8_t slot) const;

    //==============================================================================
    // IR names the editor writes: the entry becomes crc word 1 and the name (UTF-8, cut on a
    // character boundary to the 32-byte field). Slots outside the table change nothing (false).

    bool setIRName (uint8_t slot, const juce::String& irName);
    bool setCollectionIRName (uint8_t slot, const juce::String& irName);
    /** The name of a preset slot's IR record; empty for no slot. */
    juce::String getIRName (uint8_t slot) const;

    //==============================================================================
    // IR records: the crc word and name the device keeps for every preset slot's IR and every
    // IR library slot. Reads give copies: an empty record (crc 0, name all zero) outside the
    // table. Writes return false and change nothing for a slot outside the table; those that
    // also touch the local IR cache write its files after the record, with the lock released.

    int getPresetIRCount() const;
    /** The record of a preset slot's IR. */
    _IRCrcAndName getPresetIRRecord (int slot) const;
    /** Whether the device holds an IR for the preset slot (crc word not 0). */
    bool hasPresetIR (int slot) const;
    bool setPresetIRRecord (int slot, const _IRCrcAndName& record);
    /** Stores the record the device reported for a preset slot and ends that slot's reset with
        its IR; `resetAwaited` tells whether a reset (of any slot) was awaited when it came. */
    bool storeReadPresetIRRecord (int slot, const _IRCrcAndName& record, bool& resetAwaited);
    /** The device copied a preset slot's IR to another: the record follows, and the target's
        cache file takes the source's cached IR (or goes when none is cached). Equal slots
        change nothing. */
    bool copyPresetIR (int source, int target);
    /** The device's IR in the slot is no longer the cached one: the record becomes `recordNow`
        and the slot's cache file goes. */
    bool forgetPresetIR (int slot, const _IRCrcAndName& recordNow = {});
    /** forgetPresetIR (slot) when the slot was reset with its IR and its record was not read
        since; false (nothing changed) otherwise. */
    bool forgetResetPresetIR (int slot);
    /** The device confirmed a new IR for the preset slot: the record takes the name, the cache
        file the name and the samples (`samples`: irSampleCount, last sample first). */
    bool storePresetIR (int slot, const juce::String& irName, const float* samples);
    /** The device put an IR library slot's IR on a preset slot: the preset slot's record and
        cache file take the library slot's. */
    bool copyCollectionIRToPreset (int librarySlot, int preset);

    int getCollectionIRCount() const;
    /** The record of an IR library slot. */
    _IRCrcAndName getCollectionIRRecord (int slot) const;
    /** Every IR library slot's record, by slot. */
    std::vector<_IRCrcAndName> getCollectionIRRecords() const;
    /** The name of an IR library slot's record as text; empty for no slot. */
    juce::String getCollectionIRName (int slot) const;
    bool setCollectionIRRecord (int slot, const _IRCrcAndName& record);
    /** forgetPresetIR's twin for an IR library slot. */
    bool forgetCollectionIR (int slot, const _IRCrcAndName& recordNow = {});
    /** storePresetIR's twin for an IR library slot. */
    bool storeCollectionIR (int slot, const juce::String& irName, const float* samples);

    //==============================================================================
    // Capture slots.

    /** The capture slot count the device reported (0 before it did). */
    int getCaptureSlotCount() const;
    /** Keeps the two values of the device's capture slot count reply. */
    void setCaptureSlotCount (int count, int extra);
    /** The capture slot chosen in the capture panel. */
    int getSelectedCaptureSlot() const;
    void setSelectedCaptureSlot (int slot);
    /** The first byte of every capture packet header the capture panel sends. */
    uint8_t getCaptureHeaderByte() const;
    /** Empties the capture names and sizes the list for `count` slots (all empty names). */
    void resetCaptureNames (int count);
    /** Stores the name of one slot, and the whole info record it was read from where given; a
        slot outside 0 .. captureSlotCount - 1 is dropped. */
    bool setCaptureName (int slot, const juce::String& captureName, const std::vector<uint8_t>& info = {});
    juce::StringArray getCaptureNames() const;
    /** The info record of a slot as last read (all of it, its name and what follows); empty
        when it has not been read since the names were reset. */
    std::vector<uint8_t> getCaptureInfo (int slot) const;

    //==============================================================================
    // The drum machine block (on/off, style, level, bass, middle, treble, tempo high, tempo
    // low) and the looper block (level, state, record mode, mono/stereo), as the device sent
    // them. Their writes post nothing.

    static constexpr int drumBlockSize = FramingAMirrorFields::drumBlockSize;
    static constexpr int loopBlockSize = FramingAMirrorFields::loopBlockSize;

    std::vector<uint8_t> getDrumBlock() const;
    /** Byte `index` of the drum block; -1 outside it. */
    int getDrumByte (int index) const;
    /** Replaces the whole block as a read asked at `asked` answered it (a byte changed since
        keeps its value); false (nothing changed) for a block of another size. */
    bool setDrumBlock (const std::vector<uint8_t>& block, ReadStamps::Stamp asked = noneMovedSince);
    /** False (nothing changed) outside the block. */
    bool setDrumByte (int index, uint8_t value);
    /** Stores `count` bytes from byte `first` on; false (nothing changed) unless all of them lie
        inside the block. */
    bool setDrumBytes (int first, const uint8_t* bytes, size_t count);

    std::vector<uint8_t> getLoopBlock() const;
    /** Byte `index` of the looper block; -1 outside it. */
    int getLoopByte (int index) const;
    /** Replaces the whole block, as the device's notice reports it; false (nothing changed) for
        a block of another size. */
    bool setLoopBlock (const std::vector<uint8_t>& block);
    /** The block as a read asked at `asked` answered it: a byte changed since keeps its value.
        False (nothing changed) for a block of another size. */
    bool takeLoopRead (const std::vector<uint8_t>& block, ReadStamps::Stamp asked);
    /** False (nothing changed) outside the block. */
    bool setLoopByte (int index, uint8_t value);

    //==============================================================================
    // The system settings block (traits.systemSettingsSize bytes, as the device sent it). Its
    // writes post nothing.

    std::vector<uint8_t> getSystemSettings() const;
    /** Byte `index` of the block; -1 outside it. */
    int getSystemSettingsByte (int index) const;
    /** Takes the block the device sent to a read asked at `asked`: it replaces the block but
        for the bits the user changed since the last write took it, which keep the user's values
        (the next write carries them), and the bytes changed since the read was asked. False
        (nothing changed) for a block of another size. */
    bool setSystemSettings (const std::vector<uint8_t>& block, ReadStamps::Stamp asked = noneMovedSince);
    /** The block as a write sends it now; the user's changes so far count as sent from here. */
    std::vector<uint8_t> takeSystemSettingsToSend();
    /** Whether the block, but for the bits the user changed since the last write took it, is
        `sent`: after a read of the device's block, whether the device holds what a write sent
        of the fields not changed since. */
    bool systemSettingsHold (const std::vector<uint8_t>& sent) const;
    /** The user's unsent changes are dropped: a new connection's read of the block is what the
        device holds, whole. */
    void forgetSystemSettingsEdits();
    /** False (nothing changed) outside the block. */
    bool setSystemSettingsByte (int index, uint8_t value);
    /** One change of editSystemSettings: the bits of `mask` in byte `index` take `value`'s. */
    struct SettingsEdit { int index; uint8_t value; uint8_t mask = 0xFF; };
    /** Makes the changes together, in order, as one step (nothing in between sees half of
        them); false (nothing changed) when one of them lies outside the block. */
    bool editSystemSettings (const std::vector<SettingsEdit>& edits);

    //==============================================================================
    // Steps that read or change the edit buffer, the current scene and the device state
    // together, as one step under the lock: a reply taken on the MIDI input thread never lands
    // between their parts. Their writes post nothing.

    struct EditState
    {
        std::vector<uint8_t> editBuffer;   ///< groupSize() bytes, all scenes
        int currentScene = 0;
        std::vector<uint8_t> deviceState;
    };
    /** The edit buffer, the current scene and the device state, read together. */
    EditState getEditState() const;
    /** Takes the device state the device reported: `reported` holds a value per state byte, -1
        for a byte the reply does not carry (it keeps its value). A slot outside the tables or a
        scene the model lacks is kept out; the bank flag and the current scene follow. Whether it
        moved the current slot. */
    bool takeDeviceState (const std::vector<int>& reported);
    /** The edit buffer takes `group`, the device's current preset as a read asked at `asked`
        answered it (the bytes changed since keep their values; askRead (ReadBlock::editBuffer)),
        and the current scene follows the device state's scene byte (scene 0 without one); false
        (nothing changed) for a group of another size. */
    bool takeCurrentPreset (const std::vector<uint8_t>& group, ReadStamps::Stamp asked = noneMovedSince);

    /** Where the edit buffer came from (EditOrigin): set where it is loaded from a stored slot
        (changeCurrentPreset, the device's own store, a read of the device's current preset that
        finds it as stored, the connection's first read as EditOrigin::connectionRead rules), moved with its preset by swapPresetSlots, and anchored by the
        swap's ending and a confirmed save. */
    EditOrigin getEditOrigin() const;
    /** The edit buffer's origin := `slot` with what the mirror stores there now; -1 forgets it. */
    void anchorEditOrigin (int slot);
    /** A connection begins: the origin waits for the connection's first read of the device's
        current preset, which keeps it only where the slot the device stands on provably holds
        the preset the edit buffer edits (EditOrigin::connectionRead). */
    void editOriginConnectionBegins();
    /** Whether a Save in place into `target` writes over the preset the edit buffer edits. */
    bool editOriginHolds (int target) const;
    /** The bits of `mask` in byte `index` of the current scene take `value`'s; false (nothing
        changed) outside the scene. */
    bool setCurrentSceneBits (int index, uint8_t value, uint8_t mask);
    /** Flips the bits of `bits` in byte `index` of the current scene; false (nothing changed)
        outside the scene. */
    bool flipCurrentSceneBits (int index, uint8_t bits);
    /** Byte `index` := value in every scene, and every scene's byte `companion` (when inside the
        scene) takes the current scene's; false (nothing changed) when `index` lies outside it. */
    bool setByteInAllScenes (int index, uint8_t value, int companion = -1);
    /** Counts the edits of the edit buffer: every step that changes its bytes (an edit of the
        user's or one the device sent) stamps them with the count; taking the device's current
        preset whole (takeCurrentPreset) is no edit. The stamp of the last edit so far. */
    uint32_t lastEditStamp() const;
    /** The edits the device lost of a save's `edits` (live messages of scene `scene`, told when
        the save ended, at stamp `since`), while the device state names `slot` and the scene
        `scene`; none while it names another preset or scene. A control edited since goes out
        with its latest value (also where the current preset read from the device since holds
        an older one), never with the older value of `edits`. The edit buffer takes what goes
        out; the messages bring a device holding the current scene to it. */
    std::vector<liveedits::Message> takeLostEdits (int slot, int scene, const std::vector<liveedits::Message>& edits, uint32_t since);

protected:
    juce::File presetCacheFolder() const;
    juce::File collectionCacheFolder() const;

private:
    /** The current scene's first byte (lock held). */
    uint8_t* scene() { return editBuffer.data() + currentScene * traits.scene.size; }
    const uint8_t* scene() const { return editBuffer.data() + currentScene * traits.scene.size; }
    /** Whether bytes [first, first + count) of the current scene lie inside the edit buffer. */
    bool inScene (int first, size_t count = 1) const;
    /** The preset name held in a scene's bytes (a whole scene; lock held). */
    juce::String nameOfScene (const uint8_t* sceneBytes) const;
    /** Whether the edit buffer is what `slot` stores, but for the bytes the device keeps in a
        form of its own (the model's row names them; no message sets them, so a buffer that
        differs only there plays the slot as stored). False outside the table (lock held). */
    bool playsAsStored (int slot) const;
    /** Whether the stored preset table has a slot `slot` (lock held). */
    bool isStoredSlot (int slot) const { return slot >= 0 && slot < storedCount; }
    /** The stored group of a slot (isStoredSlot): groupSize() bytes of `storedGroups`. */
    uint8_t* storedGroup (int slot) { return storedGroups.data() + (size_t) slot * (size_t) traits.groupSize(); }
    const uint8_t* storedGroup (int slot) const { return storedGroups.data() + (size_t) slot * (size_t) traits.groupSize(); }
    void refreshSceneMasks();             // lock held
    /** Whether CC-table entry `entry` exists and carries CC number `cc` (lock held). */
    bool entryCarries (int entry, int cc) const;
    static bool inTable (const std::vector<_IRCrcAndName>& table, int slot);
    /** A copy of the table's record at `slot`; an empty record outside the table. */
    _IRCrcAndName recordAt (const std::vector<_IRCrcAndName>& table, int slot) const;
    /** False (nothing changed) outside the table. */
    bool setRecordAt (std::vector<_IRCrcAndName>& table, int slot, const _IRCrcAndName& record);
    /** forgetPresetIR and forgetCollectionIR, storePresetIR and storeCollectionIR. */
    bool forgetIR (bool library, int slot, const _IRCrcAndName& recordNow);
    bool storeIR (bool library, int slot, const juce::String& irName, const float* samples);
    /** The file's first `bytes` bytes (at most the record's size) as a record, the rest zero. */
    static LocalIRRecord loadRecord (const juce::File& file, size_t bytes = LocalIRRecord::byteSize);
    static std::optional<std::string> cachedName (const juce::File& file);
    static bool saveRecord (const juce::File& file, const LocalIRRecord& record);

    /** A stored group as bytes (isStoredSlot; lock held). */
    std::vector<uint8_t> storedBytes (int slot) const { return { storedGroup (slot), storedGroup (slot) + traits.groupSize() }; }

    /** Stamps bytes [sceneByte, sceneByte + count) of the current scene (of every scene with
        `everyScene`) as edited now, with the values they hold (lock held; after the write). */
    void stampEdit (int sceneByte, size_t count = 1, bool everyScene = false);
    /** The device's user chose a preset, loaded into the edit buffer now: every byte of it
        changed for a read of the current preset asked before (lock held). */
    void stampLoad();
    /** changeCurrentPreset and takeDeviceChoice. */
    bool loadStoredPreset (int slot, bool evenIfCurrent, bool deviceChose, const std::function<bool()>& stillDue);

    mutable juce::CriticalSection lock;
    EditOrigin editOrigin;   // lock
    uint32_t editStamps = 0;                 // lock: stamp of the last edit
    std::vector<uint32_t> editedAt;          // lock: per edit-buffer byte, the stamp of its last edit (0 none)
    std::vector<uint8_t> editedValue;        // lock: per edit-buffer byte, the value its last edit gave it

    JUCE_DECLARE_NON_COPYABLE (UserDataFramingA)
};
