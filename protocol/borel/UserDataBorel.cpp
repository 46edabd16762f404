#include "protocol/borel/UserDataBorel.h"

#include "catalogue/ModelerConfig.h"

namespace
{

/** Edit buffer byte of a parameter CC, or -1: CC 11..58 address block b = (cc - 11) / 6 + 1,
    parameter k = (cc - 11) % 6 at 12 + 7 (b - 1) + k; CC 74 addresses byte 102. */
int parameterByte (int cc)
{
    if (cc >= 11 && cc <= 58)
        return 12 + 7 * ((cc - 11) / 6) + (cc - 11) % 6;
    if (cc == 74)
        return framingB::preset::cc74;
    return -1;
}

juce::String text (const std::string& s) { return juce::String (s.c_str()); }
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
            const juce::ScopedLock sl (m->getLock());
            state.currentSlot = m->globalParameters[0];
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
}

void UserDataBorel::setCurrentPresetLocked (const framingB::Preset& preset)
{
    editBuffer = preset;
    for (size_t i = 0; i < blockUseFlags.size(); ++i)
        blockUseFlags[i] = editBuffer[i] != 0 ? 2 : 0;
}

void UserDataBorel::setCurrentPreset (const framingB::Preset& preset)
{
    {
        const juce::ScopedLock sl (lock);
        setCurrentPresetLocked (preset);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
}

bool UserDataBorel::changeCurrentPreset (int slot)
{
    {
        const juce::ScopedLock sl (lock);
        if (slot < 0 || slot == globalParameters[0] || slot >= (int) presetTable.size())
            return false;
        globalParameters[0] = (uint8_t) slot;
        bankFlag = traits::borel.bankFlagOf (slot);
        setCurrentPresetLocked (presetTable[(size_t) slot]);
    }
    ModelerConfig::GetInstancePtr()->dynamicRevise();
    return true;
}

framingB::Preset UserDataBorel::storedFormOfEditBuffer() const
{
    const juce::ScopedLock sl (lock);
    auto stored = editBuffer;
    for (size_t i = 0; i < blockUseFlags.size(); ++i)
        if (blockUseFlags[i] < 2)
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
        globalParameters[0] = (uint8_t) slot;
        bankFlag = traits::borel.bankFlagOf (slot);
        for (size_t i = 0; i < blockUseFlags.size(); ++i)
            if (blockUseFlags[i] < 2)
            {
                editBuffer[i] = 0;
                blockUseFlags[i] = 0;
            }
        presetTable[(size_t) slot] = editBuffer;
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
    globalParameters[2] = value;
}

framingB::Preset UserDataBorel::getEditBuffer() const { const juce::ScopedLock sl (lock); return editBuffer; }
framingB::GlobalParameters UserDataBorel::getGlobalParameters() const { const juce::ScopedLock sl (lock); return globalParameters; }
int UserDataBorel::getCurrentPresetSlot() const { const juce::ScopedLock sl (lock); return globalParameters[0]; }

int UserDataBorel::getTempo() const
{
    const juce::ScopedLock sl (lock);
    return editBuffer[framingB::preset::tempoHigh] * 16 + editBuffer[framingB::preset::tempoLow];
}
