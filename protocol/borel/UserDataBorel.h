#pragma once

#include "protocol/LocalUserConfig.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "link/Singleton.h"

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <vector>

/** The data mirror of model Borel: the current preset being edited, the stored presets, the
    device's global parameters and the two locally kept user settings; the model constants are
    Borel's row (traits::borel).
    Names live in the presets in device character codes (framingB::encodePresetName and
    friends translate them).

    Threads: the protocol object writes the mirror on the MIDI input thread (replies, device
    messages) and on the message thread (control changes); the panels use it on the message
    thread. Every member below is guarded by `lock` (recursive): the operations take it
    themselves, code touching the public members directly holds getLock(). Never queue a
    request on the port object while holding it.
*/
class UserDataBorel : public Singleton<UserDataBorel>
{
public:
    UserDataBorel();
    ~UserDataBorel() override;

    juce::CriticalSection& getLock() const { return lock; }

    virtual juce::String getName() const;
    virtual void setName (juce::String text);
    virtual juce::String getVersion() const;
    virtual void setVersion (juce::String text);

    /** For a new connection: the preset table rebuilt with the row's `totalPresetCount` zeroed
        records. Message thread. */
    void prepareConnect();

    /** Copies the preset into the edit buffer; the block use flags follow its block bytes. */
    void setCurrentPreset (const framingB::Preset& preset);
    /** Makes a stored preset current; false (nothing changed) when it is current already, not
        in the table, or the table is empty. */
    bool changeCurrentPreset (int slot);
    /** The edit buffer as saveAsCurrentPreset stores it: a block not in use (switched off in the
        editor) is stored empty (block byte 0). A stored preset holds either a block's model or its
        off state, never both, and a block the user switched off must be off after a recall. */
    framingB::Preset storedFormOfEditBuffer() const;
    /** Stores the edit buffer into `slot` in its stored form and makes it current: the blocks not
        in use become empty in the edit buffer too. */
    void saveAsCurrentPreset (int slot);
    /** Stores a preset into the table; false for a slot outside it. */
    bool setStoredPreset (int slot, const framingB::Preset& preset);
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

    /** Copies taken under the lock. */
    framingB::Preset getEditBuffer() const;
    framingB::GlobalParameters getGlobalParameters() const;
    int getCurrentPresetSlot() const;
    int getTempo() const;

    //==============================================================================
    // Public members (hold the lock while touching them directly).

    juce::String deviceName, firmwareVersion;
    int32_t bankFlag = 1;                               ///< 1 user slot, 2 factory slot
    framingB::GlobalParameters globalParameters {};      ///< [0] current slot, [1] CC 62, [2] master volume, [3] selected block, [4..6] USB audio
    framingB::Preset editBuffer {};
    std::vector<framingB::Preset> presetTable;
    std::array<int32_t, 11> blockUseFlags {};            ///< 0 block byte 0, 1 off in the editor, 2 in use

private:
    void setCurrentPresetLocked (const framingB::Preset& preset);
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (UserDataBorel)
};

/** Borel's data mirror by its plain name. */
using UserData = UserDataBorel;
