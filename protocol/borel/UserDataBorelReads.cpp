// What the reads of Borel's mirror take from their answers: the rule beside the mirror's table of
// fields (UserDataBorel.h), one function per read.

#include "protocol/borel/UserDataBorel.h"

#include "catalogue/ModelerConfig.h"
#include "protocol/codec/LiveEdits.h"

#include <algorithm>

namespace
{
template <typename Table>
bool inside (const Table& t, int index) { return index >= 0 && index < (int) t.size(); }

/** The USB setting of global byte `index`: 0..2, or -1 for another byte. */
int usbOf (int index)
{
    const int u = index - framingB::global::usbRouting;
    return u >= 0 && u < 3 ? u : -1;
}
} // namespace

UserDataBorel::CurrentAsk UserDataBorel::askCurrentRead() const
{
    const juce::ScopedLock sl (lock);
    return { globalStamps.asked(), presetStamps.asked() };
}

UserDataBorel::CurrentRead UserDataBorel::takeCurrentPresetRead (int slot, const framingB::Preset& read, CurrentAsk asked,
                                                                 uint32_t choicesAtAnswer)
{
    {
        const juce::ScopedLock sl (lock);
        // A preset selected since the read was asked (by the program, or the device's choice
        // applied): the answer may be of the one before.
        if (globalStamps.movedSince (framingB::global::currentSlot, asked.slot))
            return CurrentRead::stale;
        if (inside (presetTable, slot))
            takeSlotLocked (slot);
        const int current = globalParameters[framingB::global::currentSlot];
        // The edit buffer edits the preset of its origin: a read of the device standing there is
        // of that preset, as the program's edit left it, unless the device changed it itself.
        // What the device reported before this read was asked, or before a preset it chose since,
        // is older than the answer, whenever the message thread applied it.
        const auto before = [this, choicesAtAnswer, asked] (size_t i) {
            return changedBy[i] != byEditor && (changedBy[i] != choicesAtAnswer || reportedAt[i] <= asked.reports);
        };
        if (editOrigin.slot >= 0 && editOrigin.slot == current && editOrigin.stored.size() == read.size())
            mergeReadLocked (read, asked.bytes, before);
        else
            replaceByReadLocked (read, asked.bytes, before);
        originAfterReadLocked (read);
        ++currentReads;
        choicesAtLastAnswer = choicesAtAnswer;
        reportsAtLastAnswer = asked.reports;
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
    return CurrentRead::taken;
}

UserDataBorel::CurrentRead UserDataBorel::takeCurrentPresetRead (int slot, const framingB::Preset& read)
{
    return takeCurrentPresetRead (slot, read, CurrentAsk {});
}

void UserDataBorel::replaceByReadLocked (const framingB::Preset& read, ReadStamps::Stamp asked, const Older& older)
{
    const auto kept = [&] (size_t i) { return presetStamps.movedSince (i, asked) && ! older (i); };
    for (size_t i = 0; i < editBuffer.size(); ++i)
        if (! kept (i))
            editBuffer[i] = read[i];
    for (size_t i = 0; i < blockState.size(); ++i)
        if (! kept (i))
            blockState[i] = editBuffer[i] != 0 ? 2 : 0;
}

void UserDataBorel::mergeReadLocked (const framingB::Preset& read, ReadStamps::Stamp asked, const Older& older)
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
        // Changed since the read was asked: newer than the answer.
        if (presetStamps.movedSince (i, asked) && ! older (i))
            return true;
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


void UserDataBorel::setGlobalParameterBlock (const framingB::GlobalParameters& block)
{
    takeGlobalRead (block, noneMovedSince);
}

ReadStamps::Stamp UserDataBorel::askGlobalRead() const
{
    const juce::ScopedLock sl (lock);
    return globalStamps.asked();
}

bool UserDataBorel::takeGlobalRead (const framingB::GlobalParameters& block, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    constexpr size_t slotByte = framingB::global::currentSlot;
    const int before = globalParameters[slotByte];
    // A USB setting stored to send (OK) and not sent yet is not what the device holds.
    globalStamps.take (globalParameters, block, asked, [this] (size_t i) {
        const int u = usbOf ((int) i);
        return u >= 0 && usbUnsent[(size_t) u];
    });
    const int now = globalParameters[slotByte];
    bankFlag = traits::borel.bankFlagOf (now);
    // The connection's own read of the current preset is still to come: it shows the device.
    return now != before && inside (presetTable, now) && ! editOrigin.awaitsConnectionRead();
}

ReadStamps::Stamp UserDataBorel::askStoredRead() const
{
    const juce::ScopedLock sl (lock);
    return tableStamps.asked();
}

bool UserDataBorel::takeStoredRead (int slot, const framingB::Preset& preset, ReadStamps::Stamp asked)
{
    const juce::ScopedLock sl (lock);
    // A save, a store on the device, a swap or an IR name since the read was asked is newer
    // than its answer.
    if (! inside (presetTable, slot) || tableStamps.movedSince ((size_t) slot, asked))
        return false;
    presetTable[(size_t) slot] = preset;
    return true;
}

void UserDataBorel::storeUsbSetting (int index, uint8_t value) { noteUsbSetting (index, value, false); }
void UserDataBorel::sendUsbSetting (int index, uint8_t value) { noteUsbSetting (index, value, true); }

void UserDataBorel::noteUsbSetting (int index, uint8_t value, bool sentNow)
{
    const juce::ScopedLock sl (lock);
    const int u = usbOf (index);
    if (u < 0)
        return;
    setGlobalLocked (index, value);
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

