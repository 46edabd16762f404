/*
 * Keeps the program's copy of the device: the preset being edited, the use of its blocks, the
 * global parameters and the table of stored presets. Editor actions, device reports and saves
 * change that copy under one lock. Helpers ending in Locked expect the lock to be held already,
 * and it is re-entrant, so a public method may also be called under it. Single-byte edits are
 * stamped as they are made, and the edit origin records which stored slot the edit buffer came
 * from. prepareConnect gives the preset table its size, and the slot checks here measure against
 * that size.
 */
#include "protocol/borel/UserDataBorel.h"

#include "catalogue/ModelerConfig.h"
#include "protocol/codec/LiveEdits.h"
#include "protocol/codec/WriteCheck.h"

#include <algorithm>
#include <utility>

namespace
{

/** Edit buffer byte of a parameter CC, or -1. */
int parameterByte (int cc) { return framingB::preset::parameterOf (cc); }

// Goes through c_str(), so a decoded name ends at its first zero character.
juce::String text (const std::string& s) { return juce::String (s.c_str()); }

// The index stays signed so that -1, the "no such byte" answer, is refused before the cast to
// size_t could turn it into a huge position.
template <typename Table>
bool inside (const Table& t, int index) { return index >= 0 && index < (int) t.size(); }

/** Entry `index` of a table, 0 outside it; and its store, nothing outside it. Lock held. */
template <typename Table>
typename Table::value_type entryOf (const Table& t, int index) { return inside (t, index) ? t[(size_t) index] : 0; }
template <typename Table, typename Value>
void storeEntry (Table& t, int index, Value v)
{
    // The cast narrows to the table's own type: in a byte table an int of 256 would be kept as 0,
    // so callers pass values that already fit.
    if (inside (t, index))
        t[(size_t) index] = (typename Table::value_type) v;
}
} // namespace

UserDataBorel::UserDataBorel()
{
    LocalUserConfig::loadAndRewrite();

    // The catalogue reads the current slot and its stored record through this reader; it
    // finds no mirror once the mirror is gone.
    ModelerConfig::setBorelSlotReader ([]
    {
        // Returned as constructed when there is no mirror, so the catalogue gets a state with
        // nothing filled in instead of a failure.
        BorelPresetSlotState state;
        if (auto* m = UserDataBorel::getInstanceWithoutCreating())
        {
            const juce::ScopedLock sl (m->lock);
            state.currentSlot = m->globalParameters[framingB::global::currentSlot];
            state.recordCount = (int) m->presetTable.size();
            // The slot is a byte that may name no record: factoryRestore leaves 0xFF there, and
            // with an empty table even slot 0 has none. The name length below is read only once
            // this has passed.
            state.hasRecord = state.currentSlot < state.recordCount;
            state.irNameLength = state.hasRecord ? m->presetTable[(size_t) state.currentSlot][framingB::preset::irNameLengthByte] : 0;
            state.maxIrNameLength = traits::borel.irNameLength;
        }
        return state;
    });
}

UserDataBorel::~UserDataBorel() = default;

juce::String UserDataBorel::getName() const { const juce::ScopedLock sl (lock); return deviceName; }
void UserDataBorel::setName (juce::String t) { const juce::ScopedLock sl (lock); deviceName = std::move (t); }
juce::String UserDataBorel::getVersion() const { const juce::ScopedLock sl (lock); return firmwareVersion; }
void UserDataBorel::setVersion (juce::String t) { const juce::ScopedLock sl (lock); firmwareVersion = std::move (t); }

// Makes the mirror ready for a new connection. The stored table goes back to blank records, while
// the edit buffer, the block states and the global parameters keep their contents; the first read
// of the current preset is then weighed against that kept buffer (originAfterReadLocked).
void UserDataBorel::prepareConnect()
{
    const juce::ScopedLock sl (lock);
    // assign both sizes and blanks the table, so no record of an earlier connection can pass for
    // one read on this one.
    presetTable.assign ((size_t) traits::borel.totalPresetCount, framingB::Preset {});
    editOrigin.connectionBegins();   // the connection's first read of the current preset sets it
    for (auto& sent : blockSent)
        sent.clear();
    // What the connect reads is what the device holds: a USB setting of the user's that no
    // read-back covered before the connection went does not outlive it.
    usbUnread = {};
    usbUnsent = {};
    usbAwaited.fill (-1);
    globalStamps.forget();
    presetStamps.forget();
    tableStamps.forget();
}

// Marks `count` edit buffer bytes from `first` on as changed and notes who changed them. While a
// device report is being applied, `reporting` is set and its choice count and arrival are noted;
// otherwise the change counts as the editor's, with arrival 0. Call it under the same lock as the
// write it describes, or a read could be judged between the two.
void UserDataBorel::editedLocked (int first, int count)
{
    for (int i = first; i < first + count; ++i)
    {
        presetStamps.changed ((size_t) i);
        if (i >= 0 && i < (int) changedBy.size())
        {
            // The author is noted per byte, so one preset can hold bytes from the editor beside
            // bytes the device reported.
            changedBy[(size_t) i] = reporting ? reporting->choices : byEditor;
            reportedAt[(size_t) i] = reporting ? reporting->arrival : 0;
        }
    }
}

// Replaces the whole buffer and derives the use of each block from its byte: 2 (in use) where it
// is not 0, otherwise 0 (empty). State 1, switched off with the model kept, cannot come out of a
// load, because a preset holds such a block as 0. No byte is stamped as edited here.
void UserDataBorel::setCurrentPresetLocked (const framingB::Preset& preset)
{
    editBuffer = preset;
    for (size_t i = 0; i < blockState.size(); ++i)
        blockState[i] = editBuffer[i] != 0 ? 2 : 0;
}

void UserDataBorel::setCurrentPreset (const framingB::Preset& preset)
{
    {
        const juce::ScopedLock sl (lock);
        setCurrentPresetLocked (preset);
        originAfterReadLocked (preset);
    }
    // Called after the lock's scope has closed, so other threads can use the mirror while the
    // catalogue revises itself.
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

// Decides which stored slot the buffer counts as coming from after a read. Three outcomes are
// possible: the connection's first read is left to EditOrigin, a later read that matches the
// current slot's record anchors to that slot, and a later read that differs changes nothing.
void UserDataBorel::originAfterReadLocked (const framingB::Preset& read)
{
    // The device's current preset as its slot stores it (the byte it keeps in its own form
    // aside): the buffer comes from that slot. The connection's first read keeps the origin only
    // where that slot provably holds the preset the buffer edits (EditOrigin::connectionRead). An
    // edited buffer keeps the origin it had.
    const int slot = globalParameters[framingB::global::currentSlot];
    // False when the current slot lies outside the table. The first read then passes slot -1 with
    // no bytes, and a later read leaves the origin alone.
    const bool stored = inside (presetTable, slot);
    if (editOrigin.awaitsConnectionRead())
        editOrigin.connectionRead (stored ? slot : -1,
                                   stored ? EditOrigin::Bytes (presetTable[(size_t) slot].begin(), presetTable[(size_t) slot].end()) : EditOrigin::Bytes(),
                                   EditOrigin::Bytes (read.begin(), read.end()));
    else if (stored && writecheck::alikeBeyondOwnForm (presetTable[(size_t) slot].data(), read.data(), read.size(), traits::ownFormOf (traits::borel)))
        anchorEditOriginLocked (slot);
}

// Makes a stored preset the current one from the mirror's own table, without waiting for a read.
// Returns true only if the preset really changed. `stillDue` is asked with the lock held, so
// nothing can alter the mirror between its answer and the change; an empty function counts as yes.
bool UserDataBorel::changeCurrentPreset (int slot, const std::function<bool()>& stillDue)
{
    {
        const juce::ScopedLock sl (lock);
        if (stillDue && ! stillDue())
            return false;
        // The slot that is already current is refused too: loading it again would replace the
        // edits in the buffer with the stored record.
        if (slot < 0 || slot == globalParameters[framingB::global::currentSlot] || slot >= (int) presetTable.size())
            return false;
        setCurrentPresetSlotLocked (slot);
        setCurrentPresetLocked (presetTable[(size_t) slot]);
        anchorEditOriginLocked (slot);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
    return true;
}

// Gives the edit buffer as a save would store it, without touching the buffer. If block 4 holds
// model 7 but is switched off (state 1), the copy has 0 at byte 4 while the buffer keeps the 7 for
// switching it on again.
framingB::Preset UserDataBorel::storedFormOfEditBuffer() const
{
    const juce::ScopedLock sl (lock);
    auto stored = editBuffer;
    for (size_t i = 0; i < blockState.size(); ++i)
        if (blockState[i] < 2)
            stored[i] = 0;
    return stored;
}

// Stores the edit buffer in a slot and makes that slot current. Unlike storedFormOfEditBuffer it
// zeroes the unused blocks in the buffer itself, so after a save a switched-off block's model can
// no longer be brought back.
void UserDataBorel::saveAsCurrentPreset (int slot)
{
    {
        // Switching a block off sent 0 to the device and kept the model in the edit buffer, so
        // that switching it on again brings it back; the stored preset holds it as empty.
        const juce::ScopedLock sl (lock);
        if (slot < 0 || slot >= (int) presetTable.size())
            return;
        setCurrentPresetSlotLocked (slot);
        for (size_t i = 0; i < blockState.size(); ++i)
            if (blockState[i] < 2)
            {
                editBuffer[i] = 0;
                blockState[i] = 0;
            }
        presetTable[(size_t) slot] = editBuffer;
        tableStamps.changed ((size_t) slot);
        // Has to follow the write to the table, since the anchor copies the slot's bytes from
        // there.
        anchorEditOriginLocked (slot);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

// Brings buffer and origin in line with a finished save; the table is not written here. If the
// saved slot is current, the buffer becomes what was sent. If another slot is current, the origin
// from before the save returns, but only where it names that slot and the slot's record still
// equals the bytes it remembered. Otherwise the origin stays as it is.
void UserDataBorel::takeSave (int slot, const framingB::Preset& sent, const EditOrigin& before)
{
    {
        const juce::ScopedLock sl (lock);
        if (! inside (presetTable, slot))
            return;
        const int current = globalParameters[framingB::global::currentSlot];
        if (current == slot)
        {
            setCurrentPresetLocked (sent);
            anchorEditOriginLocked (slot);
        }
        else if (inside (presetTable, before.slot) && before.slot == current
                 && EditOrigin::Bytes (presetTable[(size_t) current].begin(), presetTable[(size_t) current].end()) == before.stored)
            editOrigin = before;
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

// Writes a record without touching the edit buffer or its origin, even when the slot is the
// current one.
bool UserDataBorel::setStoredPreset (int slot, const framingB::Preset& preset)
{
    const juce::ScopedLock sl (lock);
    if (slot < 0 || slot >= (int) presetTable.size())
        return false;
    presetTable[(size_t) slot] = preset;
    // The stamp lets a read of stored presets asked before this write be told from one asked after
    // it.
    tableStamps.changed ((size_t) slot);
    return true;
}

// For a save the device keeps in a form of its own: the table takes the bytes as held, and the
// origin is given both forms so that it can relate the sent preset to the differing record.
bool UserDataBorel::storeOwnForm (int slot, const framingB::Preset& sent, const framingB::Preset& held)
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, slot))
        return false;
    presetTable[(size_t) slot] = held;
    tableStamps.changed ((size_t) slot);
    editOrigin.keptInOwnForm (slot, { sent.begin(), sent.end() }, { held.begin(), held.end() });
    return true;
}

// Hands out a copy, so the caller can go on using it without the lock while the table changes. A
// slot outside the table gives nullopt.
std::optional<framingB::Preset> UserDataBorel::getStoredPreset (int slot) const
{
    const juce::ScopedLock sl (lock);
    if (slot < 0 || slot >= (int) presetTable.size())
        return std::nullopt;
    return presetTable[(size_t) slot];
}

// Writes the complete encoded name to `codes`. No size is passed, so the caller must provide room
// for all of it.
void UserDataBorel::asciiTransOrboTbl (const juce::String& name, uint8_t* codes)
{
    const auto encoded = framingB::encodePresetName (name.toStdString());
    std::copy (encoded.begin(), encoded.end(), codes);
}

// `codes` must hold the length byte followed by the full presetNameLength codes. The full width is
// copied whatever the length says, so no letters of a longer old name remain. The stored record
// keeps its name until a save.
void UserDataBorel::setCurrentPresetName (const uint8_t* codes)
{
    const juce::ScopedLock sl (lock);
    std::copy (codes, codes + traits::borel.presetNameLength + 1, editBuffer.begin() + framingB::preset::nameLength);
    editedLocked (framingB::preset::nameLength, traits::borel.presetNameLength + 1);
}

juce::String UserDataBorel::getCurrentPresetName() const
{
    const juce::ScopedLock sl (lock);
    // The decoder reads straight from the buffer, which is why the lock is held until the text is
    // built.
    return text (framingB::decodePresetName (editBuffer[framingB::preset::nameLength], editBuffer.data() + framingB::preset::nameLength + 1));
}

// Works on the copy from getStoredPreset, so decoding needs no lock. A slot outside the table
// gives an empty string.
juce::String UserDataBorel::getUserPresetName (int slot) const
{
    const auto p = getStoredPreset (slot);
    if (! p)
        return {};
    return text (framingB::decodePresetName ((*p)[framingB::preset::nameLength], p->data() + framingB::preset::nameLength + 1));
}

juce::String UserDataBorel::getCurrentPresetIRName() const
{
    const juce::ScopedLock sl (lock);
    return text (framingB::decodeIrName (editBuffer[framingB::preset::irNameLengthByte], editBuffer.data() + framingB::preset::irNameLengthByte + 1));
}

juce::String UserDataBorel::getUserPresetIRName (int slot) const
{
    const auto p = getStoredPreset (slot);
    if (! p)
        return {};
    return text (framingB::decodeIrName ((*p)[framingB::preset::irNameLengthByte], p->data() + framingB::preset::irNameLengthByte + 1));
}

// Names slots in groups of four: slot 5 gives 5 / 4 + 1 = 2 and 'A' + 1, so "2B". Slots from
// userPresetCount on start again at "1A", and a negative slot also becomes "1A".
juce::String UserDataBorel::getUserPresetIndexName (int slot) const
{
    const int users = traits::borel.userPresetCount;
    if (slot >= users)
        slot -= users;
    slot = juce::jmax (0, slot);
    return juce::String (slot / 4 + 1) + juce::String::charToString ((juce::juce_wchar) ('A' + slot % 4));
}

// A controller without a byte in the preset reads as 0, which the caller cannot tell from a stored
// 0.
uint8_t UserDataBorel::getCurrentPresetMidiCCValue (uint8_t cc) const
{
    const int at = parameterByte (cc);
    if (at < 0)
        return 0;
    const juce::ScopedLock sl (lock);
    return editBuffer[(size_t) at];
}

void UserDataBorel::setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value)
{
    const int at = parameterByte (cc);
    if (at < 0)
        return;
    const juce::ScopedLock sl (lock);
    editBuffer[(size_t) at] = value;
    editedLocked (at);
}

// The master volume is a global parameter, so the edit buffer stays untouched and the preset does
// not count as edited.
void UserDataBorel::setCurrentPresetMasterVolume (uint8_t value)
{
    const juce::ScopedLock sl (lock);
    setGlobalLocked (framingB::global::masterVolume, value);
}

//==============================================================================
framingB::Preset UserDataBorel::getEditBuffer() const { const juce::ScopedLock sl (lock); return editBuffer; }

uint8_t UserDataBorel::getEditBufferByte (int index) const { const juce::ScopedLock sl (lock); return entryOf (editBuffer, index); }

void UserDataBorel::setEditBufferByte (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    storeEntry (editBuffer, index, value);
    editedLocked (index);
}

// The tempo is split over two bytes with the high one counting sixteens: high 7 and low 8 give 7 *
// 16 + 8 = 120.
int UserDataBorel::getTempo() const
{
    const juce::ScopedLock sl (lock);
    return editBuffer[framingB::preset::tempoHigh] * 16 + editBuffer[framingB::preset::tempoLow];
}

void UserDataBorel::setTempoParts (uint8_t high, uint8_t low)
{
    const juce::ScopedLock sl (lock);
    editBuffer[framingB::preset::tempoHigh] = high;
    editBuffer[framingB::preset::tempoLow] = low;
    // Stamps two bytes starting at tempoHigh, which covers both parts only while tempoLow directly
    // follows it.
    editedLocked (framingB::preset::tempoHigh, 2);
}

uint64_t UserDataBorel::currentReadsTaken() const
{
    const juce::ScopedLock sl (lock);
    return currentReads;
}

// Takes a whole preset the device announced by itself. Returns false, with no revision of the
// catalogue, when the slot is outside the table or asReportLocked does not take the report.
bool UserDataBorel::takeCurrentPresetNotice (int slot, const framingB::Preset& preset, DeviceReport report)
{
    {
        const juce::ScopedLock sl (lock);
        if (! inside (presetTable, slot))
            return false;
        if (! asReportLocked (report, [&] {
                // The slot goes first because originAfterReadLocked looks up the record of the
                // current slot. That call also settles a connection still waiting for its first
                // read; the anchor after it then ties the buffer to the announced slot in any
                // case.
                setCurrentPresetSlotLocked (slot);
                setCurrentPresetLocked (preset);
                originAfterReadLocked (preset);
                anchorEditOriginLocked (slot);
            }))
            return false;
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
    return true;
}

void UserDataBorel::applyTempoNotice (uint8_t high, uint8_t low, DeviceReport report)
{
    const juce::ScopedLock sl (lock);
    // setTempoParts takes the lock again, which works because it is re-entrant. Running inside the
    // report makes editedLocked note the two bytes as the device's change.
    asReportLocked (report, [&] { setTempoParts (high, low); });
}

void UserDataBorel::applyBlockNotice (const framingB::reply::BlockNotice& n, DeviceReport report)
{
    const juce::ScopedLock sl (lock);
    // The selected block is set outside asReportLocked, so it follows the notice even if the
    // report is not taken.
    setGlobalLocked (framingB::global::selectedBlock, n.block);
    // A notice answering a model the program sent before a later change of the block (switched
    // off since) leaves the block's byte and use to that later change.
    const bool answersEarlier = noticeAnswersEarlierLocked (n.block, n.blockByte);
    asReportLocked (report, [&] { blockNoticeLocked (n, answersEarlier); });
}

// Takes a block's group of parameters in any case, but its byte and use only if the notice does
// not answer an earlier value. Suppose the program sent model 5 and then switched the block off:
// the notice for 5 still updates the group, while the block stays off.
void UserDataBorel::blockNoticeLocked (const framingB::reply::BlockNotice& n, bool answersEarlier)
{
    const int b = n.block;
    // These are the blocks whose byte and group are copied from this notice; the amp, block 3, has
    // a notice of its own (applyAmpNotice).
    if (b == 1 || b == 2 || (b >= 4 && b <= 8))
    {
        if (! answersEarlier)
            editBuffer[(size_t) b] = n.blockByte;
        std::copy (n.group.begin(), n.group.end(), editBuffer.begin() + framingB::preset::groupOf (b));
        editedLocked (framingB::preset::groupOf (b), (int) n.group.size());
    }
    if (n.blockByte != 0 && b < (int) blockState.size() && ! answersEarlier)
        blockState[(size_t) b] = 2;
    if (b < (int) blockState.size() && ! answersEarlier)
        editedLocked (b);
}

void UserDataBorel::applyAmpNotice (const framingB::reply::AmpNotice& a, DeviceReport report)
{
    constexpr int amp = 3;
    const juce::ScopedLock sl (lock);
    setGlobalLocked (framingB::global::selectedBlock, amp);
    const bool answersEarlier = noticeAnswersEarlierLocked (amp, a.ampBlock);
    asReportLocked (report, [&] { ampNoticeLocked (a, answersEarlier); });
}

// The amp's counterpart of blockNoticeLocked. Only the amp byte and its use give way to a later
// change by the program; cabinet, byte 10, parameter group and microphone position are taken each
// time.
void UserDataBorel::ampNoticeLocked (const framingB::reply::AmpNotice& a, bool answersEarlier)
{
    constexpr int amp = 3;
    if (! answersEarlier)
        editBuffer[amp] = a.ampBlock;
    editBuffer[framingB::preset::cabinet] = a.cabinet;
    editBuffer[10] = a.byte10;
    std::copy (a.group.begin(), a.group.end(), editBuffer.begin() + framingB::preset::groupOf (amp));
    editBuffer[framingB::preset::microphonePosition] = a.byte67;
    if (! answersEarlier)
        editedLocked (amp);
    editedLocked (framingB::preset::cabinet, 2);
    editedLocked (framingB::preset::groupOf (amp), (int) a.group.size());
    editedLocked (framingB::preset::microphonePosition);
    // A block the notice brings (a byte not 0) is in use on the device, as after a control
    // change of its byte: a save stores it.
    if (a.ampBlock != 0 && ! answersEarlier)
        blockState[amp] = 2;
    if (a.cabinet != 0)
        blockState[framingB::preset::cabinet] = 2;
    if (a.byte10 != 0)
        blockState[10] = 2;
}

int UserDataBorel::getBlockState (int block) const { const juce::ScopedLock sl (lock); return entryOf (blockState, block); }

// Changes only the use of a block and leaves its model byte alone. It is stamped like an edit
// because the use decides whether a save stores the model or 0.
void UserDataBorel::setBlockState (int block, int state)
{
    const juce::ScopedLock sl (lock);
    storeEntry (blockState, block, state);
    if (inside (blockState, block))
        editedLocked (block);
}

// Sets model and use together, so 0 empties the block and forgets its model. To switch a block off
// and keep the model, use switchBlockInEditor.
void UserDataBorel::setBlockByte (int block, uint8_t value)
{
    constexpr int amp = 3;
    const juce::ScopedLock sl (lock);
    if (block < 0 || block >= (int) blockState.size())
        return;
    editBuffer[(size_t) block] = value;
    blockState[(size_t) block] = value != 0 ? 2 : 0;
    editedLocked (block);
    // Emptying the amp empties the cabinet with it. This goes one way only: a later amp model does
    // not bring the cabinet back.
    if (block == amp && value == 0)
    {
        editBuffer[framingB::preset::cabinet] = 0;
        blockState[framingB::preset::cabinet] = 0;
        editedLocked (framingB::preset::cabinet);
    }
}

// Remembers what was sent for a block, oldest first and at most 16 values, so that a notice can be
// matched to the value it answers. The caller has already checked the block number.
void UserDataBorel::blockSentLocked (int block, uint8_t value)
{
    auto& sent = blockSent[(size_t) block];
    if (sent.size() >= 16)
        sent.erase (sent.begin());
    sent.push_back ({ value, std::chrono::steady_clock::now() });
}

// Tells whether a notice answers a value the program has since replaced, and uses up the matched
// entry. With 5 and then 0 sent, a notice of 5 returns true and leaves only the 0; the notice of 0
// then returns false and leaves the list empty. Calling it twice for one notice would therefore
// give a different answer.
bool UserDataBorel::noticeAnswersEarlierLocked (int block, uint8_t value)
{
    if (! inside (blockSent, block))
        return false;
    auto& sent = blockSent[(size_t) block];
    const auto answered = std::find_if (sent.begin(), sent.end(), [value] (const SentValue& v) { return v.value == value; });
    if (answered == sent.end())
    {
        sent.clear();   // the device's own: it stands before anything the program sent
        return false;
    }
    // Worked out before the erase, which invalidates the iterator. The erase also drops values
    // older than the match.
    const bool later = answered + 1 != sent.end();
    sent.erase (sent.begin(), answered + 1);
    return later;
}

// Returns the byte to send to the device: the kept model when switching on, 0 when switching off.
// A block holding 12 goes to state 1 and returns 0, and later returns to state 2 and returns 12.
// An unknown block also returns 0, but nothing is recorded for it.
uint8_t UserDataBorel::switchBlockInEditor (int block, bool on)
{
    const juce::ScopedLock sl (lock);
    if (! inside (blockState, block))
        return 0;
    blockState[(size_t) block] = on ? 2 : 1;
    editedLocked (block);
    const uint8_t value = on ? editBuffer[(size_t) block] : 0;
    blockSentLocked (block, value);
    return value;
}

// Applies a change made in the editor. Controller numbers that are also block numbers are
// remembered as sent, so that the device's notice can be matched later.
void UserDataBorel::applyEditorControlChange (int cc, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    applyControlChange (cc, value);
    if (inside (blockSent, cc))
        blockSentLocked (cc, value);
}

// Applies a change made on the device. A result of true means the caller has to send this value
// again, and it is already noted as sent.
bool UserDataBorel::applyDeviceControlChange (int cc, uint8_t value, std::chrono::steady_clock::time_point landedBefore,
                                              DeviceReport report)
{
    const juce::ScopedLock sl (lock);
    asReportLocked (report, [&] { applyControlChange (cc, value); });
    // The device's own change of a USB setting is newer than what the program sent of it: a
    // read takes the device's value (whether the device holds what was sent is still judged).
    if (const int u = cc - framingB::controller::usbRouting; u >= 0 && u < 3)
    {
        usbUnread[(size_t) u] = false;
        usbUnsent[(size_t) u] = false;
    }
    if (! inside (blockSent, cc))
        return false;
    // The device's own change of the block: where the program's last change of it was another
    // value still on its way, that one may reach the device after this one, and the device's
    // value goes out again behind it (its answer, a block notice, is then owed to the program).
    // A change of the program's that landed before the device sent its own is older than it.
    auto& sent = blockSent[(size_t) cc];
    // Suppose the program's last value was 5, noted at 100 ms, and the device reports 7. With
    // landedBefore at 80 ms the 5 may still be on its way, so 7 is sent back; with landedBefore at
    // 120 ms the 5 is older and nothing is sent. Equal values need no resend.
    const bool sendBack = ! sent.empty() && sent.back().noted >= landedBefore && sent.back().value != value;
    sent.clear();
    if (sendBack)
        blockSentLocked (cc, value);
    return sendBack;
}

// Routes a controller to the byte it stands for: 0 to 10 are blocks, 11 to 58 preset parameters,
// and the rest are matched one by one, some in the preset and some global. A number that matches
// nothing is ignored. The methods called here do the locking and stamping.
void UserDataBorel::applyControlChange (int cc, uint8_t value)
{
    namespace preset = framingB::preset;
    namespace global = framingB::global;
    namespace controller = framingB::controller;
    if (cc >= 0 && cc <= 10)
        setBlockByte (cc, value);
    else if (cc > 10 && cc <= 58)
        setCurrentPresetMidiCCValue ((uint8_t) cc, value);
    else if (cc == controller::microphonePosition) setEditBufferByte (preset::microphonePosition, value);
    else if (cc == controller::wahSwitch) setGlobalParameter (global::wahSwitch, value);
    else if (cc == controller::selectedBlock) setGlobalParameter (global::selectedBlock, value);
    else if (cc >= controller::usbRouting && cc <= controller::usbPlayback)
        setGlobalParameter (global::usbRouting + cc - controller::usbRouting, value);
    else if (cc == controller::irLevel) setEditBufferByte (preset::irLevel, value);
    else if (cc == 73) setEditBufferByte (preset::cc73, value);
    else if (cc == 74) setEditBufferByte (preset::cc74, value);
}

//==============================================================================
framingB::GlobalParameters UserDataBorel::getGlobalParameters() const { const juce::ScopedLock sl (lock); return globalParameters; }

uint8_t UserDataBorel::getGlobalParameter (int index) const { const juce::ScopedLock sl (lock); return entryOf (globalParameters, index); }

// Refuses the current slot, because that byte must change together with the bank flag;
// setCurrentPresetSlot does both.
void UserDataBorel::setGlobalParameter (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    if (index != framingB::global::currentSlot && inside (globalParameters, index))
        setGlobalLocked (index, value);
}

void UserDataBorel::setGlobalLocked (int index, uint8_t value)
{
    globalParameters[(size_t) index] = value;
    globalStamps.changed ((size_t) index);
}

int UserDataBorel::getCurrentPresetSlot() const { const juce::ScopedLock sl (lock); return globalParameters[framingB::global::currentSlot]; }

// Moves only the slot number and bank flag. The edit buffer and its origin keep describing the
// preset they held; changeCurrentPreset loads the new one as well.
void UserDataBorel::setCurrentPresetSlot (int slot)
{
    const juce::ScopedLock sl (lock);
    setCurrentPresetSlotLocked (slot);
}

// takeSlotLocked plus a stamp, which marks the slot as changed for global reads that were asked
// earlier.
void UserDataBorel::setCurrentPresetSlotLocked (int slot)
{
    takeSlotLocked (slot);
    globalStamps.changed (framingB::global::currentSlot);
}

// Sets slot and bank flag together without a stamp. The slot is kept in one byte, so only 0 to 255
// survive the cast.
void UserDataBorel::takeSlotLocked (int slot)
{
    globalParameters[framingB::global::currentSlot] = (uint8_t) slot;
    bankFlag = traits::borel.bankFlagOf (slot);
}

int UserDataBorel::getBankFlag() const { const juce::ScopedLock sl (lock); return bankFlag; }

//==============================================================================
int UserDataBorel::getStoredPresetCount() const { const juce::ScopedLock sl (lock); return (int) presetTable.size(); }
std::vector<framingB::Preset> UserDataBorel::getPresetTable() const { const juce::ScopedLock sl (lock); return presetTable; }

// Swaps two records, with `a` the slot the preset was dragged from and `b` its target. If either
// is outside the table, nothing changes. The edit buffer is not touched; the origin is told of the
// swap so that it can follow its record.
bool UserDataBorel::exchangeStoredPresets (int a, int b)
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, a) || ! inside (presetTable, b))
        return false;
    std::swap (presetTable[(size_t) a], presetTable[(size_t) b]);
    tableStamps.changed ((size_t) a);
    tableStamps.changed ((size_t) b);
    editOrigin.exchanged (a, b);
    // The dragged preset, current since its row was pressed, stays current in its new slot. A
    // preset chosen on the device since then stays current where it is.
    if (globalParameters[framingB::global::currentSlot] == a)
        setCurrentPresetSlotLocked (b);
    return true;
}

// Compares against the form a save would store, so a switched-off block counts as empty. The
// comparison runs on a copy, after the lock has been released.
bool UserDataBorel::editedBeyondLiveEdits (const framingB::Preset& stored) const
{
    return liveedits::borelBeyond (stored, storedFormOfEditBuffer());
}

liveedits::Edits UserDataBorel::liveEditsFrom (const framingB::Preset& stored, int slot) const
{
    return liveedits::borel (stored, storedFormOfEditBuffer(), slot);
}

// Copies the presets that follow the user slots down over them: record userPresetCount goes to
// slot 0, the next to slot 1, and so on. The table's size bounds the loop, so an empty table
// copies nothing.
void UserDataBorel::factoryRestore()
{
    const juce::ScopedLock sl (lock);
    const int users = traits::borel.userPresetCount;
    for (int i = users; i < traits::borel.totalPresetCount && i < (int) presetTable.size(); ++i)
    {
        presetTable[(size_t) (i - users)] = presetTable[(size_t) i];
        tableStamps.changed ((size_t) (i - users));
    }
    // In a table of fewer than 256 records 0xFF names none of them, so no preset counts as current
    // and changeCurrentPreset will accept any slot in the table.
    setCurrentPresetSlotLocked (0xFF);
}

// Writes the IR name, length byte included, to the edit buffer if the slot is current, and to the
// stored record if `stored` is set. The two are independent, so one call may change both, one or
// neither.
void UserDataBorel::setPresetIRName (int slot, const std::array<uint8_t, framingB::irNameLength + 1>& codes, bool stored)
{
    const juce::ScopedLock sl (lock);
    // The edit buffer is the current preset's: another slot's name leaves it alone.
    if (slot == globalParameters[framingB::global::currentSlot])
    {
        std::copy (codes.begin(), codes.end(), editBuffer.begin() + framingB::preset::irNameLengthByte);
        editedLocked (framingB::preset::irNameLengthByte, (int) codes.size());
    }
    if (stored && inside (presetTable, slot))
    {
        auto& preset = presetTable[(size_t) slot];
        // Copied before the record is overwritten, because the origin needs the bytes from both
        // sides of the program's own change.
        const EditOrigin::Bytes before (preset.begin(), preset.end());
        std::copy (codes.begin(), codes.end(), preset.begin() + framingB::preset::irNameLengthByte);
        tableStamps.changed ((size_t) slot);
        editOrigin.storedChangedByProgram (slot, before, { preset.begin(), preset.end() });
    }
}

bool UserDataBorel::setPresetOwnIR (int slot)
{
    // The current preset takes the IR; the stored copy of the slot changes only when the preset
    // is saved, as on the device.
    const juce::ScopedLock sl (lock);
    if (slot != globalParameters[framingB::global::currentSlot])
        return false;
    editBuffer[framingB::preset::irLevel] = (uint8_t) traits::borel.irLevelDefault;
    editBuffer[framingB::preset::cabinet] = (uint8_t) traits::borel.customIRCabinetIndex;
    editedLocked (framingB::preset::irLevel);
    editedLocked (framingB::preset::cabinet);
    return true;
}

void UserDataBorel::removeCurrentPresetOwnIR()
{
    // The current preset loses its IR; the stored copy of the slot keeps it until a save.
    const juce::ScopedLock sl (lock);
    const auto name = editBuffer.begin() + framingB::preset::irNameLengthByte;
    *name = (uint8_t) traits::borel.irNameEmptyMarker;
    // Starts one byte on, since the first byte now holds the marker for an empty name.
    std::fill (name + 1, name + 1 + framingB::irNameLength, (uint8_t) 0);
    editBuffer[framingB::preset::irLevel] = (uint8_t) traits::borel.irLevelDefault;
    editedLocked (framingB::preset::irNameLengthByte, framingB::irNameLength + 1);
    editedLocked (framingB::preset::irLevel);
}

// Returns a copy, which a caller can keep across a save and hand back through takeSave or
// restoreEditOrigin.
EditOrigin UserDataBorel::getEditOrigin() const
{
    const juce::ScopedLock sl (lock);
    return editOrigin;
}

void UserDataBorel::anchorEditOrigin (int slot)
{
    const juce::ScopedLock sl (lock);
    anchorEditOriginLocked (slot);
}

// Ties the edit buffer to a slot by copying the record's present bytes, so any write to that
// record has to come first. A slot outside the table clears the origin.
void UserDataBorel::anchorEditOriginLocked (int slot)
{
    if (! inside (presetTable, slot))
        return editOrigin.forget();
    const auto& p = presetTable[(size_t) slot];
    editOrigin.anchor (slot, { p.begin(), p.end() });
}

// Puts a kept origin back only while it still describes the mirror: its slot is current and the
// record there equals the bytes it remembered. Otherwise the present origin stays.
void UserDataBorel::restoreEditOrigin (const EditOrigin& origin)
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, origin.slot) || globalParameters[framingB::global::currentSlot] != origin.slot)
        return;
    const auto& p = presetTable[(size_t) origin.slot];
    if (EditOrigin::Bytes (p.begin(), p.end()) == origin.stored)
        editOrigin = origin;
}

// Gives the origin the target, the current slot and the record as it is now, all read under one
// lock so that they belong together. A target outside the table is never held.
bool UserDataBorel::editOriginHolds (int target) const
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, target))
        return false;
    const auto& p = presetTable[(size_t) target];
    return editOrigin.holds (target, globalParameters[framingB::global::currentSlot], { p.begin(), p.end() });
}
