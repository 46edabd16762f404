// What the reads of a framing-A mirror take from their answers: the rule beside the mirror's
// table of fields (UserDataFramingA.h), with the blocks and the current preset the reads take.

#include "protocol/framingA/UserDataFramingA.h"

#include <algorithm>

//==============================================================================
namespace
{
/** Byte `index` of a block; -1 outside it. */
int byteOf (const std::vector<uint8_t>& block, int index)
{
    return juce::isPositiveAndBelow (index, (int) block.size()) ? block[(size_t) index] : -1;
}

/** Stores `count` bytes at byte `first` of a block; false (nothing changed) unless all of them
    lie inside it. */
bool storeBytes (std::vector<uint8_t>& block, int first, const uint8_t* bytes, size_t count)
{
    if (first < 0 || (size_t) first > block.size() || count > block.size() - (size_t) first)
        return false;
    std::copy (bytes, bytes + count, block.begin() + first);
    return true;
}

/** Stores `count` bytes at byte `first` of a block and stamps them; false (nothing changed)
    unless all of them lie inside it. */
bool changeBytes (std::vector<uint8_t>& block, ReadStamps& stamps, int first, const uint8_t* bytes, size_t count)
{
    if (! storeBytes (block, first, bytes, count))
        return false;
    for (size_t i = 0; i < count; ++i)
        stamps.changed ((size_t) first + i);
    return true;
}

/** Takes a read's answer into a block of its size, but for the bytes changed since it was
    asked; false (nothing changed) for another size. */
bool takeRead (std::vector<uint8_t>& block, const ReadStamps& stamps, const std::vector<uint8_t>& with, ReadStamps::Stamp asked)
{
    if (with.size() != block.size())
        return false;
    stamps.take (block, with, asked, [] (size_t) { return false; });
    return true;
}
} // namespace

ReadStamps::Stamp UserDataFramingA::askRead (ReadBlock block) const
{
    const juce::ScopedLock sl (lock);
    switch (block)
    {
        case ReadBlock::settings: return settingsStamps.asked();
        case ReadBlock::midiMap:  return midiMapStamps.asked();
        case ReadBlock::drum:     return drumStamps.asked();
        case ReadBlock::looper:   return loopStamps.asked();
        case ReadBlock::editBuffer: return editBufferStamps.asked();
    }
    return noneMovedSince;
}

bool UserDataFramingA::setCCTable (const std::vector<uint8_t>& table, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    return takeRead (ccTable, midiMapStamps, table, asked);
}

bool UserDataFramingA::editCCTable (const std::vector<uint8_t>& table)
{
    const juce::ScopedLock sl (lock);
    if (table.size() != ccTable.size())
        return false;
    for (size_t e = 0; e < table.size(); ++e)
        if (table[e] != ccTable[e])
            changeBytes (ccTable, midiMapStamps, (int) e, &table[e], 1);
    return true;
}

std::vector<uint8_t> UserDataFramingA::getDrumBlock() const { const juce::ScopedLock sl (lock); return drumBlock; }
int UserDataFramingA::getDrumByte (int index) const { const juce::ScopedLock sl (lock); return byteOf (drumBlock, index); }
bool UserDataFramingA::setDrumByte (int index, uint8_t value) { return setDrumBytes (index, &value, 1); }

bool UserDataFramingA::setDrumBlock (const std::vector<uint8_t>& block, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    return takeRead (drumBlock, drumStamps, block, asked);
}

bool UserDataFramingA::setDrumBytes (int first, const uint8_t* bytes, size_t count)
{
    const juce::ScopedLock sl (lock);
    return changeBytes (drumBlock, drumStamps, first, bytes, count);
}

std::vector<uint8_t> UserDataFramingA::getLoopBlock() const { const juce::ScopedLock sl (lock); return loopBlock; }
int UserDataFramingA::getLoopByte (int index) const { const juce::ScopedLock sl (lock); return byteOf (loopBlock, index); }

bool UserDataFramingA::setLoopBlock (const std::vector<uint8_t>& block)
{
    const juce::ScopedLock sl (lock);
    return block.size() == loopBlock.size() && changeBytes (loopBlock, loopStamps, 0, block.data(), block.size());
}

bool UserDataFramingA::takeLoopRead (const std::vector<uint8_t>& block, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    return takeRead (loopBlock, loopStamps, block, asked);
}

bool UserDataFramingA::setLoopByte (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    return changeBytes (loopBlock, loopStamps, index, &value, 1);
}

std::vector<uint8_t> UserDataFramingA::getSystemSettings() const { const juce::ScopedLock sl (lock); return systemSettings; }
int UserDataFramingA::getSystemSettingsByte (int index) const { const juce::ScopedLock sl (lock); return byteOf (systemSettings, index); }

bool UserDataFramingA::setSystemSettings (const std::vector<uint8_t>& block, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    if (block.size() != systemSettings.size())
        return false;
    for (size_t i = 0; i < block.size(); ++i)
        if (! settingsStamps.movedSince (i, asked))
            systemSettings[i] = (uint8_t) ((block[i] & ~settingsUnsent[i]) | (systemSettings[i] & settingsUnsent[i]));
    return true;
}

std::vector<uint8_t> UserDataFramingA::takeSystemSettingsToSend()
{
    const juce::ScopedLock sl (lock);
    std::fill (settingsUnsent.begin(), settingsUnsent.end(), 0);
    return systemSettings;
}

bool UserDataFramingA::systemSettingsHold (const std::vector<uint8_t>& sent) const
{
    const juce::ScopedLock sl (lock);
    if (sent.size() != systemSettings.size())
        return false;
    for (size_t i = 0; i < sent.size(); ++i)
        if (((sent[i] ^ systemSettings[i]) & ~settingsUnsent[i]) != 0)
            return false;
    return true;
}

void UserDataFramingA::forgetSystemSettingsEdits()
{
    const juce::ScopedLock sl (lock);
    std::fill (settingsUnsent.begin(), settingsUnsent.end(), 0);
}

bool UserDataFramingA::setSystemSettingsByte (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    return changeBytes (systemSettings, settingsStamps, index, &value, 1);
}

bool UserDataFramingA::editSystemSettings (const std::vector<SettingsEdit>& edits)
{
    const juce::ScopedLock sl (lock);
    for (const auto& e : edits)
        if (byteOf (systemSettings, e.index) < 0)
            return false;
    for (const auto& e : edits)
    {
        auto& b = systemSettings[(size_t) e.index];
        b = (uint8_t) ((b & ~e.mask) | (e.value & e.mask));
        settingsUnsent[(size_t) e.index] |= e.mask;
        settingsStamps.changed ((size_t) e.index);
    }
    return true;
}

//==============================================================================
UserDataFramingA::EditState UserDataFramingA::getEditState() const
{
    const juce::ScopedLock sl (lock);
    return { editBuffer, currentScene, deviceState };
}

bool UserDataFramingA::takeDeviceState (const std::vector<int>& reported)
{
    const juce::ScopedLock sl (lock);
    const auto standing = deviceState[0];
    for (size_t i = 0; i < reported.size() && i < deviceState.size(); ++i)
    {
        const int value = reported[i];
        // The device's slot and scene index the tables: values outside them are kept out.
        if (value < 0 || value > 0xFF || (i == 0 && value >= traits.presetCount)
            || ((int) i == traits.sceneStateByte && value >= traits.sceneCount))
            continue;
        deviceState[i] = (uint8_t) value;
    }
    setCurrentPresetSlot (deviceState[0]);   // the bank flag follows
    currentScene = getDeviceStateScene();
    if (deviceState[0] == standing)
        return false;
    // The edit buffer holds a preset the device left: a read of the current preset, whenever
    // asked, answers with the one it stands on.
    editBufferStamps.forget();
    return true;
}

bool UserDataFramingA::takeCurrentPreset (const std::vector<uint8_t>& group, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    if (! takeRead (editBuffer, editBufferStamps, group, asked))
        return false;
    currentScene = getDeviceStateScene();
    // The device's current preset as its slot stores it (the bytes it keeps in its own form
    // aside): the buffer comes from that slot. The connection's first read keeps the origin only
    // where that slot provably holds the preset the buffer edits. An edited buffer keeps the
    // origin it had.
    const int standing = isStoredSlot (deviceState[0]) ? (int) deviceState[0] : -1;
    const auto stored = standing >= 0 ? storedBytes (standing) : EditOrigin::Bytes();
    if (editOrigin.awaitsConnectionRead())
        editOrigin.connectionRead (standing, stored, editBuffer);
    else if (standing >= 0 && playsAsStored (standing))
        editOrigin.anchor (standing, stored);
    return true;
}

