#pragma once

#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"

namespace device { class Operations; }

namespace device
{
/** The preset library of a framing-A model, over its data mirror and protocol object.

    A save under a new name first has the device copy the current preset into the target
    (which carries its IR along), then writes the edit buffer there and selects the target, so
    that later edits land in it. A save in place writes the edit buffer as it is. */
class PresetLibraryFramingA final : public PresetLibrary
{
public:
    PresetLibraryFramingA (UserDataFramingA& mirror, KivMidiTransmissionFramingA& protocol, int userPresets);

    int presetCount() const override;
    int userPresetCount() const override { return userPresets; }
    int nameLength() const override;
    juce::String indexName (int slot) const override;
    juce::String presetName (int slot) const override;
    int currentSlot() const override;
    juce::String currentName() const override;

    juce::String filterName (const juce::String& typed) const override;

    bool choose (int slot) override;
    bool save (int target, bool asNew, const juce::String& name, std::function<void (writecheck::Ending)> done) override;
    bool savesInPlace (int target) const override;
    bool isSaving() const override;

    juce::String filePattern() const override;
    juce::String presetFileName (int slot) const override;
    juce::String allPresetsFileName() const override;
    juce::MemoryBlock presetFileBytes (int slot) const override;
    juce::MemoryBlock allPresetsFileBytes() const override;
    int allPresetsFileSlots() const override;
    bool prepareExport (const juce::Array<int>& slots, std::function<void (bool)> ready) override;
    int firstUnrestorableSlot (const juce::Array<int>& slots, bool gathered) const override;
    bool isPreparingExport() const override { return protocol.isWaitingForExportIRs(); }
    bool importPresetFile (int slot, const juce::File& file) override;
    FileKind fileKindOfSize (juce::int64 size) const override;
    bool importAllPresets (const juce::File& file) override;
    bool isImportingAll() const override { return protocol.isBulkImportRunning(); }

    /** The edit buffer with `name` in the name bytes of every scene (zero-padded). */
    std::vector<uint8_t> namedEditBuffer (const juce::String& name) const;

    /** The model's one device-changing operation at a time. */
    device::Operations& operations() const;

private:
    /** The save of the edit buffer into `target` as save() sends it. */
    KivMidiTransmissionFramingA::PresetSave saveRequest (int target, bool asNew, const juce::String& name) const;
    /** What a single import of `file` into `slot` writes, in order; empty when the file is
        not one the import takes. */
    device::Operations::Writes importWrites (int slot, const juce::File& file) const;

    UserDataFramingA& mirror;
    KivMidiTransmissionFramingA& protocol;
    int userPresets;
};
} // namespace device
