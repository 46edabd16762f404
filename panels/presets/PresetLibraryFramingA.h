#pragma once

#include "PresetLibrary.h"
#include "protocol/KivMidiTransmissionFramingA.h"

/** The preset library of a framing-A model, over its data mirror and protocol object.

    How a save under a new name reaches the device is data of the model: Ostra and OstraPlus
    first have the device copy the current preset into the target (which carries its IR along)
    and then write the edit buffer there; the other framing-A models write the edit buffer into
    the target only. Every model then selects the target, so that later edits land in it. */
class PresetLibraryFramingA final : public PresetLibrary
{
public:
    struct SaveStrategy
    {
        bool copyCurrentFirst = true;   ///< save-as message (current -> target) before the writes
        bool selectTargetAfter = true;  ///< Program Change of the target after a save under a new name
        bool dialogNamesTarget = false; ///< the save dialog opens with the target's stored name (else the current preset's)
    };

    PresetLibraryFramingA (UserDataFramingA& mirror, KivMidiTransmissionFramingA& protocol,
                           int userPresets, SaveStrategy strategy);

    int presetCount() const override;
    int userPresetCount() const override { return userPresets; }
    int nameLength() const override;
    juce::String indexName (int slot) const override;
    juce::String presetName (int slot) const override;
    int currentSlot() const override;
    juce::String currentName() const override;

    juce::String filterName (const juce::String& typed) const override;
    juce::String saveDialogName (int target) const override;

    bool recall (int slot) override;
    bool save (int target, bool asNew, const juce::String& name, std::function<void (bool)> done) override;
    bool isSaving() const override;

    juce::String filePattern() const override;
    juce::String presetFileName (int slot) const override;
    juce::String allPresetsFileName() const override;
    juce::MemoryBlock presetFileBytes (int slot) const override;
    juce::MemoryBlock allPresetsFileBytes() const override;
    int allPresetsFileSlots() const override;
    int importPresetFile (int slot, const juce::File& file) override;

    /** The edit buffer with `name` in the name bytes of every scene (zero-padded). */
    std::vector<uint8_t> namedEditBuffer (const juce::String& name) const;

private:
    UserDataFramingA& mirror;
    KivMidiTransmissionFramingA& protocol;
    int userPresets;
    SaveStrategy strategy;
};
