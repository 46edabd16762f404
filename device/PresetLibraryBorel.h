#pragma once

#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"

namespace device { class Operations; }

namespace device
{
/** The preset library of model Borel, over its data mirror and protocol object.

    Names travel in the device's own character codes, so the name filter keeps only the
    characters that have one. A save writes the stored form of the edit buffer (blocks not in
    use as 0), named, into the target; a save under a new name into another slot then has the
    device save there from the current slot, which carries that preset's IR along. The files
    of presets that carry an IR need that IR from the device: prepareExport reads them, one
    after another and each with a time limit, before the export panel writes anything. */
class PresetLibraryBorel final : public PresetLibrary
{
public:
    PresetLibraryBorel (UserDataBorel& mirror, KivMidiTransmissionBorel& protocol);

    int presetCount() const override;
    int userPresetCount() const override;
    int nameLength() const override { return traits::borel.presetNameLength; }
    juce::String indexName (int slot) const override { return mirror.getUserPresetIndexName (slot); }
    juce::String presetName (int slot) const override { return mirror.getUserPresetName (slot); }
    int currentSlot() const override { return mirror.getCurrentPresetSlot(); }
    juce::String currentName() const override { return mirror.getCurrentPresetName(); }
    juce::String filterName (const juce::String& typed) const override;

    bool choose (int slot) override;
    bool save (int target, bool asNew, const juce::String& name, std::function<void (writecheck::Ending)> done) override;
    bool savesInPlace (int target) const override;
    bool isSaving() const override { return protocol.isSavingPreset(); }

    juce::String filePattern() const override;
    juce::String presetFileName (int slot) const override;
    juce::String allPresetsFileName() const override;
    /** Empty for a slot that is no user slot, or whose IR prepareExport has not read. */
    juce::MemoryBlock presetFileBytes (int slot) const override;
    juce::MemoryBlock allPresetsFileBytes() const override;
    int allPresetsFileSlots() const override;
    bool prepareExport (const juce::Array<int>& slots, std::function<void (bool)> ready) override;
    bool isPreparingExport() const override { return protocol.isReadingIRs(); }
    int firstUnrestorableSlot (const juce::Array<int>& slots, bool gathered) const override;
    bool importPresetFile (int slot, const juce::File& file) override;
    FileKind fileKindOfSize (juce::int64 size) const override;
    bool importAllPresets (const juce::File& file) override;
    bool isImportingAll() const override { return protocol.isBulkImportRunning(); }

    /** The model's one device-changing operation at a time. */
    device::Operations& operations() const;

    /** A settings container under the preset key holding `payload`, as the device's files are. */
    static juce::MemoryBlock containerBytes (const std::vector<uint8_t>& payload);

private:
    /** The record of a user slot, with the IR read for the export; nothing when that IR is due
        but was not read. */
    std::optional<borelfile::Record> record (int slot) const;
    /** The stored preset of a slot as the mirror holds it; empty for a slot outside the table. */
    std::vector<uint8_t> storedBytes (int slot) const;
    /** What an import of `file` (into `slot` for a single file) tells when a lost connection
        cuts it: for all presets how many the device holds, for one whether it holds it. */
    device::Operations::CutReport importCutReport (const juce::File& file, int slot, bool all) const;
    /** The cut report of an operation that writes `writes`: judged from the presets as the
        reconnect read them and the IRs read back then. */
    device::Operations::CutReport judgedReport (device::Operations::Writes writes) const;

    UserDataBorel& mirror;
    KivMidiTransmissionBorel& protocol;
    KivMidiTransmissionBorel::IRsBySlot exportIRs;   ///< read by the last prepareExport
};
} // namespace device
