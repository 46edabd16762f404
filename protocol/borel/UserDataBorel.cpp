#include "protocol/borel/UserDataBorel.h"

#include "catalogue/ModelerConfig.h"
#include "protocol/codec/LiveEdits.h"

#include <algorithm>
#include <utility>

namespace
{

/** Edit buffer byte of a parameter CC, or -1. */
int parameterByte (int cc) { return framingB::preset::parameterOf (cc); }

juce::String text (const std::string& s) { return juce::String (s.c_str()); }

template <typename Table>
bool inside (const Table& t, int index) { return index >= 0 && index < (int) t.size(); }

/** Entry `index` of a table, 0 outside it; and its store, nothing outside it. Lock held. */
template <typename Table>
typename Table::value_type entryOf (const Table& t, int index) { return inside (t, index) ? t[(size_t) index] : 0; }
template <typename Table, typename Value>
void storeEntry (Table& t, int index, Value v)
{
    if (inside (t, index))
        t[(size_t) index] = (typename Table::value_type) v;
}

/** The USB setting of global byte `index`: 0..2, or -1 for another byte. */
int usbOf (int index)
{
    const int u = index - framingB::global::usbRouting;
    return u >= 0 && u < 3 ? u : -1;
}
} // namespace

UserDataBorel::UserDataBorel()
{
    LocalUserConfig::loadAndRewrite();

    // The catalogue reads the current slot and its stored record through this reader; it
    // finds no mirror once the mirror is gone.
    ModelerConfig::setBorelSlotReader ([]
    {
        BorelPresetSlotState state;
        if (auto* m = UserDataBorel::getInstanceWithoutCreating())
        {
            const juce::ScopedLock sl (m->lock);
            state.currentSlot = m->globalParameters[framingB::global::currentSlot];
            state.recordCount = (int) m->presetTable.size();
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

void UserDataBorel::prepareConnect()
{
    const juce::ScopedLock sl (lock);
    presetTable.assign ((size_t) traits::borel.totalPresetCount, framingB::Preset {});
    editOrigin.connectionBegins();   // the connection's first read of the current preset sets it
    for (auto& sent : blockSent)
        sent.clear();
    // What the connect reads is what the device holds: a USB setting of the user's that no
    // read-back covered before the connection went does not outlive it.
    usbUnread = {};
    usbUnsent = {};
    usbAwaited.fill (-1);
}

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
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

void UserDataBorel::originAfterReadLocked (const framingB::Preset& read)
{
    // The device's current preset as its slot stores it: the buffer comes from that slot. The
    // connection's first read keeps the origin only where that slot provably holds the preset
    // the buffer edits (EditOrigin::connectionRead). An edited buffer keeps the origin it had.
    const int slot = globalParameters[framingB::global::currentSlot];
    const bool stored = inside (presetTable, slot);
    if (editOrigin.awaitsConnectionRead())
        editOrigin.connectionRead (stored ? slot : -1,
                                   stored ? EditOrigin::Bytes (presetTable[(size_t) slot].begin(), presetTable[(size_t) slot].end()) : EditOrigin::Bytes(),
                                   EditOrigin::Bytes (read.begin(), read.end()));
    else if (stored && presetTable[(size_t) slot] == read)
        anchorEditOriginLocked (slot);
}

void UserDataBorel::takeCurrentPresetRead (int slot, const framingB::Preset& read, bool editsBehind)
{
    {
        const juce::ScopedLock sl (lock);
        if (inside (presetTable, slot))
            setCurrentPresetSlotLocked (slot);
        const int current = globalParameters[framingB::global::currentSlot];
        // The edit buffer edits the preset of its origin: a read of the device standing there is
        // of that preset, as the program's edit left it, unless the device changed it itself.
        if (editOrigin.slot >= 0 && editOrigin.slot == current && editOrigin.stored.size() == read.size())
        {
            if (! editsBehind)
                mergeReadLocked (read);
        }
        else
            setCurrentPresetLocked (read);
        originAfterReadLocked (read);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

void UserDataBorel::mergeReadLocked (const framingB::Preset& read)
{
    namespace preset = framingB::preset;
    constexpr int amp = 3;
    static const auto live = liveedits::borelLiveBytes();
    auto merged = editBuffer;
    auto use = blockState;
    constexpr int nameFirst = preset::nameLength, nameEnd = nameFirst + framingB::presetNameLength + 1;
    const auto sameName = [&read] (const auto& other) { return std::equal (read.begin() + nameFirst, read.begin() + nameEnd, other.begin() + nameFirst); };
    const auto isBlock = [&use] (size_t i) { return i < use.size(); };
    // Whether byte i as read is what the edit (merged, use) leaves on the device.
    const auto explained = [&] (size_t i)
    {
        const uint8_t got = read[i];
        if (isBlock (i) && use[i] == 1)
            return got == 0;   // switched off in the editor: the device plays it empty
        if (got == merged[i])
            return true;
        // The device's amp switched off takes the cabinet with it; the editor keeps it.
        if ((int) i == preset::cabinet && got == 0 && (use[amp] != 2 || merged[amp] == 0))
            return true;
        // The name, which only a Save sends, is one: as typed, or as the preset stored it.
        if ((int) i >= nameFirst && (int) i < nameEnd)
            return sameName (merged) || sameName (editOrigin.stored);
        // No other live message sets it: the device holds what the preset stored.
        return ! live[i] && got == editOrigin.stored[i];
    };
    // A byte taken from the device may change what explains another (the amp turned on by the
    // device no longer explains an empty cabinet): take until every byte is explained.
    for (bool taken = true; taken;)
    {
        taken = false;
        for (size_t i = 0; i < read.size(); ++i)
            if (! explained (i))
            {
                merged[i] = read[i];
                if (isBlock (i))
                    use[i] = read[i] != 0 ? 2 : 0;
                taken = true;
            }
    }
    editBuffer = merged;
    blockState = use;
}

bool UserDataBorel::changeCurrentPreset (int slot)
{
    {
        const juce::ScopedLock sl (lock);
        if (slot < 0 || slot == globalParameters[framingB::global::currentSlot] || slot >= (int) presetTable.size())
            return false;
        setCurrentPresetSlotLocked (slot);
        setCurrentPresetLocked (presetTable[(size_t) slot]);
        anchorEditOriginLocked (slot);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
    return true;
}

framingB::Preset UserDataBorel::storedFormOfEditBuffer() const
{
    const juce::ScopedLock sl (lock);
    auto stored = editBuffer;
    for (size_t i = 0; i < blockState.size(); ++i)
        if (blockState[i] < 2)
            stored[i] = 0;
    return stored;
}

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
        anchorEditOriginLocked (slot);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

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

bool UserDataBorel::setStoredPreset (int slot, const framingB::Preset& preset)
{
    const juce::ScopedLock sl (lock);
    if (slot < 0 || slot >= (int) presetTable.size())
        return false;
    presetTable[(size_t) slot] = preset;
    return true;
}

bool UserDataBorel::storeOwnForm (int slot, const framingB::Preset& sent, const framingB::Preset& held)
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, slot))
        return false;
    presetTable[(size_t) slot] = held;
    editOrigin.keptInOwnForm (slot, { sent.begin(), sent.end() }, { held.begin(), held.end() });
    return true;
}

std::optional<framingB::Preset> UserDataBorel::getStoredPreset (int slot) const
{
    const juce::ScopedLock sl (lock);
    if (slot < 0 || slot >= (int) presetTable.size())
        return std::nullopt;
    return presetTable[(size_t) slot];
}

void UserDataBorel::asciiTransOrboTbl (const juce::String& name, uint8_t* codes)
{
    const auto encoded = framingB::encodePresetName (name.toStdString());
    std::copy (encoded.begin(), encoded.end(), codes);
}

void UserDataBorel::setCurrentPresetName (const uint8_t* codes)
{
    const juce::ScopedLock sl (lock);
    std::copy (codes, codes + traits::borel.presetNameLength + 1, editBuffer.begin() + framingB::preset::nameLength);
}

juce::String UserDataBorel::getCurrentPresetName() const
{
    const juce::ScopedLock sl (lock);
    return text (framingB::decodePresetName (editBuffer[framingB::preset::nameLength], editBuffer.data() + framingB::preset::nameLength + 1));
}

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

juce::String UserDataBorel::getUserPresetIndexName (int slot) const
{
    const int users = traits::borel.userPresetCount;
    if (slot >= users)
        slot -= users;
    slot = juce::jmax (0, slot);
    return juce::String (slot / 4 + 1) + juce::String::charToString ((juce::juce_wchar) ('A' + slot % 4));
}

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
}

void UserDataBorel::setCurrentPresetMasterVolume (uint8_t value)
{
    const juce::ScopedLock sl (lock);
    globalParameters[framingB::global::masterVolume] = value;
}

//==============================================================================
framingB::Preset UserDataBorel::getEditBuffer() const { const juce::ScopedLock sl (lock); return editBuffer; }

uint8_t UserDataBorel::getEditBufferByte (int index) const { const juce::ScopedLock sl (lock); return entryOf (editBuffer, index); }

void UserDataBorel::setEditBufferByte (int index, uint8_t value) { const juce::ScopedLock sl (lock); storeEntry (editBuffer, index, value); }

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
}

void UserDataBorel::applyBlockNotice (const framingB::reply::BlockNotice& n)
{
    const juce::ScopedLock sl (lock);
    const int b = n.block;
    globalParameters[framingB::global::selectedBlock] = n.block;
    // A notice answering a model the program sent before a later change of the block (switched
    // off since) leaves the block's byte and use to that later change.
    const bool answersEarlier = noticeAnswersEarlierLocked (b, n.blockByte);
    if (b == 1 || b == 2 || (b >= 4 && b <= 8))
    {
        if (! answersEarlier)
            editBuffer[(size_t) b] = n.blockByte;
        std::copy (n.group.begin(), n.group.end(), editBuffer.begin() + framingB::preset::groupOf (b));
    }
    if (n.blockByte != 0 && b < (int) blockState.size() && ! answersEarlier)
        blockState[(size_t) b] = 2;
}

void UserDataBorel::applyAmpNotice (const framingB::reply::AmpNotice& a)
{
    constexpr int amp = 3;
    const juce::ScopedLock sl (lock);
    globalParameters[framingB::global::selectedBlock] = amp;
    const bool answersEarlier = noticeAnswersEarlierLocked (amp, a.ampBlock);
    if (! answersEarlier)
        editBuffer[amp] = a.ampBlock;
    editBuffer[framingB::preset::cabinet] = a.cabinet;
    editBuffer[10] = a.byte10;
    std::copy (a.group.begin(), a.group.end(), editBuffer.begin() + framingB::preset::groupOf (amp));
    editBuffer[framingB::preset::microphonePosition] = a.byte67;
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

void UserDataBorel::setBlockState (int block, int state) { const juce::ScopedLock sl (lock); storeEntry (blockState, block, state); }

void UserDataBorel::setBlockByte (int block, uint8_t value)
{
    constexpr int amp = 3;
    const juce::ScopedLock sl (lock);
    if (block < 0 || block >= (int) blockState.size())
        return;
    editBuffer[(size_t) block] = value;
    blockState[(size_t) block] = value != 0 ? 2 : 0;
    if (block == amp && value == 0)
    {
        editBuffer[framingB::preset::cabinet] = 0;
        blockState[framingB::preset::cabinet] = 0;
    }
}

void UserDataBorel::blockSentLocked (int block, uint8_t value)
{
    auto& sent = blockSent[(size_t) block];
    if (sent.size() >= 16)
        sent.erase (sent.begin());
    sent.push_back (value);
}

bool UserDataBorel::noticeAnswersEarlierLocked (int block, uint8_t value)
{
    if (! inside (blockSent, block))
        return false;
    auto& sent = blockSent[(size_t) block];
    const auto answered = std::find (sent.begin(), sent.end(), value);
    if (answered == sent.end())
    {
        sent.clear();   // the device's own: it stands before anything the program sent
        return false;
    }
    const bool later = answered + 1 != sent.end();
    sent.erase (sent.begin(), answered + 1);
    return later;
}

uint8_t UserDataBorel::switchBlockInEditor (int block, bool on)
{
    const juce::ScopedLock sl (lock);
    if (! inside (blockState, block))
        return 0;
    blockState[(size_t) block] = on ? 2 : 1;
    const uint8_t value = on ? editBuffer[(size_t) block] : 0;
    blockSentLocked (block, value);
    return value;
}

void UserDataBorel::applyEditorControlChange (int cc, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    applyControlChange (cc, value);
    if (inside (blockSent, cc))
        blockSentLocked (cc, value);
}

bool UserDataBorel::applyDeviceControlChange (int cc, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    applyControlChange (cc, value);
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
    // value, that one may reach the device after this one, and the device's value goes out again
    // behind it (its answer, a block notice, is then owed to the program).
    auto& sent = blockSent[(size_t) cc];
    const bool sendBack = ! sent.empty() && sent.back() != value;
    sent.clear();
    if (sendBack)
        sent.push_back (value);
    return sendBack;
}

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

void UserDataBorel::setGlobalParameter (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    if (index != framingB::global::currentSlot)
        storeEntry (globalParameters, index, value);
}

void UserDataBorel::setGlobalParameterBlock (const framingB::GlobalParameters& block)
{
    const juce::ScopedLock sl (lock);
    const auto kept = globalParameters;
    globalParameters = block;
    for (size_t u = 0; u < usbUnread.size(); ++u)
        if (usbUnread[u])
            globalParameters[(size_t) framingB::global::usbRouting + u] = kept[(size_t) framingB::global::usbRouting + u];
    bankFlag = traits::borel.bankFlagOf (block[framingB::global::currentSlot]);
}

void UserDataBorel::storeUsbSetting (int index, uint8_t value) { noteUsbSetting (index, value, false); }
void UserDataBorel::sendUsbSetting (int index, uint8_t value) { noteUsbSetting (index, value, true); }

void UserDataBorel::noteUsbSetting (int index, uint8_t value, bool sentNow)
{
    const juce::ScopedLock sl (lock);
    const int u = usbOf (index);
    if (u < 0)
        return;
    globalParameters[(size_t) index] = value;
    usbUnread[(size_t) u] = true;
    usbUnsent[(size_t) u] = ! sentNow;
    if (sentNow)
        usbAwaited[(size_t) u] = value;
}

void UserDataBorel::askUsbReadBack()
{
    const juce::ScopedLock sl (lock);
    // A setting stored but not sent yet is not what the device holds: the read leaves it.
    usbUnread = usbUnsent;
}

bool UserDataBorel::usbSettingsHold (const framingB::GlobalParameters& read) const
{
    const juce::ScopedLock sl (lock);
    for (size_t u = 0; u < usbAwaited.size(); ++u)
        if (! usbUnread[u] && usbAwaited[u] >= 0 && read[(size_t) framingB::global::usbRouting + u] != usbAwaited[u])
            return false;
    return true;
}

void UserDataBorel::endUsbReadBack()
{
    const juce::ScopedLock sl (lock);
    for (size_t u = 0; u < usbAwaited.size(); ++u)
        if (! usbUnread[u])
            usbAwaited[u] = -1;
}

int UserDataBorel::getCurrentPresetSlot() const { const juce::ScopedLock sl (lock); return globalParameters[framingB::global::currentSlot]; }

void UserDataBorel::setCurrentPresetSlot (int slot)
{
    const juce::ScopedLock sl (lock);
    setCurrentPresetSlotLocked (slot);
}

void UserDataBorel::setCurrentPresetSlotLocked (int slot)
{
    globalParameters[framingB::global::currentSlot] = (uint8_t) slot;
    bankFlag = traits::borel.bankFlagOf (slot);
}

int UserDataBorel::getBankFlag() const { const juce::ScopedLock sl (lock); return bankFlag; }

//==============================================================================
int UserDataBorel::getStoredPresetCount() const { const juce::ScopedLock sl (lock); return (int) presetTable.size(); }
std::vector<framingB::Preset> UserDataBorel::getPresetTable() const { const juce::ScopedLock sl (lock); return presetTable; }

bool UserDataBorel::exchangeStoredPresets (int a, int b)
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, a) || ! inside (presetTable, b))
        return false;
    std::swap (presetTable[(size_t) a], presetTable[(size_t) b]);
    editOrigin.exchanged (a, b);
    // The dragged preset, current since its row was pressed, stays current in its new slot. A
    // preset chosen on the device since then stays current where it is.
    if (globalParameters[framingB::global::currentSlot] == a)
        setCurrentPresetSlotLocked (b);
    return true;
}

bool UserDataBorel::editedBeyondLiveEdits (const framingB::Preset& stored) const
{
    return liveedits::borelBeyond (stored, storedFormOfEditBuffer());
}

liveedits::Edits UserDataBorel::liveEditsFrom (const framingB::Preset& stored, int slot) const
{
    return liveedits::borel (stored, storedFormOfEditBuffer(), slot);
}

void UserDataBorel::factoryRestore()
{
    const juce::ScopedLock sl (lock);
    const int users = traits::borel.userPresetCount;
    for (int i = users; i < traits::borel.totalPresetCount && i < (int) presetTable.size(); ++i)
        presetTable[(size_t) (i - users)] = presetTable[(size_t) i];
    globalParameters[framingB::global::currentSlot] = 0xFF;
    bankFlag = 2;
}

void UserDataBorel::setPresetIRName (int slot, const std::array<uint8_t, framingB::irNameLength + 1>& codes, bool stored)
{
    const juce::ScopedLock sl (lock);
    // The edit buffer is the current preset's: another slot's name leaves it alone.
    if (slot == globalParameters[framingB::global::currentSlot])
        std::copy (codes.begin(), codes.end(), editBuffer.begin() + framingB::preset::irNameLengthByte);
    if (stored && inside (presetTable, slot))
    {
        auto& preset = presetTable[(size_t) slot];
        const EditOrigin::Bytes before (preset.begin(), preset.end());
        std::copy (codes.begin(), codes.end(), preset.begin() + framingB::preset::irNameLengthByte);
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
    return true;
}

void UserDataBorel::removeCurrentPresetOwnIR()
{
    // The current preset loses its IR; the stored copy of the slot keeps it until a save.
    const juce::ScopedLock sl (lock);
    const auto name = editBuffer.begin() + framingB::preset::irNameLengthByte;
    *name = (uint8_t) traits::borel.irNameEmptyMarker;
    std::fill (name + 1, name + 1 + framingB::irNameLength, (uint8_t) 0);
    editBuffer[framingB::preset::irLevel] = (uint8_t) traits::borel.irLevelDefault;
}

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

void UserDataBorel::anchorEditOriginLocked (int slot)
{
    if (! inside (presetTable, slot))
        return editOrigin.forget();
    const auto& p = presetTable[(size_t) slot];
    editOrigin.anchor (slot, { p.begin(), p.end() });
}

void UserDataBorel::restoreEditOrigin (const EditOrigin& origin)
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, origin.slot) || globalParameters[framingB::global::currentSlot] != origin.slot)
        return;
    const auto& p = presetTable[(size_t) origin.slot];
    if (EditOrigin::Bytes (p.begin(), p.end()) == origin.stored)
        editOrigin = origin;
}

bool UserDataBorel::editOriginHolds (int target) const
{
    const juce::ScopedLock sl (lock);
    if (! inside (presetTable, target))
        return false;
    const auto& p = presetTable[(size_t) target];
    return editOrigin.holds (target, globalParameters[framingB::global::currentSlot], { p.begin(), p.end() });
}
