#pragma once

#include "link/NotificationId.h"
#include "protocol/codec/WriteCheck.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <memory>

namespace device
{
/** What the preset overlays need of a model's data mirror and protocol object: slot names,
    recalling, storing, and preset files. One interface, one edition per protocol family (the
    framing-A models share one, parameterised by their traits row); the overlays hold no model
    code. Each model's device owns its library (device::ModelDevice::presets()); failures are
    reported through the protocol host. Message thread only. */
class PresetLibrary
{
public:
    virtual ~PresetLibrary() = default;

    virtual int presetCount() const = 0;
    /** Slots 0 .. userPresetCount() - 1 are user presets; later ones are factory presets. */
    virtual int userPresetCount() const = 0;
    virtual int nameLength() const = 0;
    /** "1A", "2B", ... */
    virtual juce::String indexName (int slot) const = 0;
    virtual juce::String presetName (int slot) const = 0;
    virtual int currentSlot() const = 0;
    /** The name of the preset being edited (the edit buffer). */
    virtual juce::String currentName() const = 0;

    bool isUserSlot (int slot) const { return slot >= 0 && slot < userPresetCount(); }

    /** A typed name as the device can store it: the characters it has no code for are dropped
        whole, the rest cut to nameLength(). */
    virtual juce::String filterName (const juce::String& typed) const = 0;

    /** The one recall of a preset, for every list that offers one: selects the stored preset on
        the device and makes the program follow as it follows the device's own choice (the
        mirror's current preset, the IR of a preset the device reset read again); announces
        nothing. False (nothing sent) when it is current already or not stored, and, with the
        "Transfer Busy" hint, while a device-changing operation runs. */
    virtual bool choose (int slot) = 0;

    /** choose (slot), then the preset views hear of it as a recall from `from`
        (buspost::presetRecalled): what every list that offers a preset calls. */
    bool recall (int slot, PresetRecallOrigin from);

    /** Stores the edit buffer, named `name`, into user slot `target`: in place (`asNew` false,
        the target being the current slot) or under a new name. `done` learns the save's one
        ending, judged from what the device holds once it is read back: done (the caller tells
        it saved), notDone (refused, or the slot reads as before: the caller tells it failed) or
        notKnown (told already as operationUncertain: the caller tells nothing more). The edit
        buffer and its origin take the save only where it was judged held, so that after notDone
        or notKnown a Save in place still writes where the device stands on the preset edited. The save is the model's device-changing
        operation (device::Operations) until `done`. False (nothing sent, `done` not called) for a
        target that is not a user slot, while a save runs (isSaving()) or while another operation
        runs (refused as busy, with its hint), and for a save in place that savesInPlace refuses.
        A save in place stores the edit buffer as it is; `name` names a save under a new name. */
    virtual bool save (int target, bool asNew, const juce::String& name, std::function<void (writecheck::Ending)> done) = 0;
    /** Whether a Save in place into `target` writes over the preset the edit buffer edits: the
        buffer was loaded from `target`, the device stands there, and the slot still holds what it
        held then. Where it does not (the preset moved, the slot was overwritten, the origin is
        unknown, the device stands elsewhere), save refuses the Save in place and the user saves
        with Save As. */
    virtual bool savesInPlace (int target) const = 0;
    virtual bool isSaving() const = 0;

    //==========================================================================
    // Preset files.

    /** The file name pattern of the model's single-preset files ("*.ostrapatch"). */
    virtual juce::String filePattern() const = 0;
    /** The legal file name of slot's single-preset file: slot label, blank, name, extension. */
    virtual juce::String presetFileName (int slot) const = 0;
    /** The all-presets file name, or empty when the model has none. */
    virtual juce::String allPresetsFileName() const = 0;
    /** The bytes of slot's single-preset file (preset and its IR), empty for no such slot. */
    virtual juce::MemoryBlock presetFileBytes (int slot) const = 0;
    /** The bytes of the all-presets file. */
    virtual juce::MemoryBlock allPresetsFileBytes() const = 0;
    /** The slots the all-presets file carries: 0 .. allPresetsFileSlots() - 1. */
    virtual int allPresetsFileSlots() const = 0;

    /** Writes the single-preset file of `slot` (-1: the all-presets file) to `target` through a
        temporary file beside it, so that a failure leaves what was there. False when the model
        has no bytes for it or the file system refused. */
    bool writeFile (int slot, const juce::File& target) const;

    /** Gathers from the device what the files of `slots` need beyond the mirror, then calls
        `ready (true)`, or `ready (false)` when that failed (the model has reported why). False
        (nothing started, `ready` not called) while such a gathering runs. A model is ready at
        once when it holds everything already. */
    virtual bool prepareExport (const juce::Array<int>& slots, std::function<void (bool)> ready)
    {
        juce::ignoreUnused (slots);
        ready (true);
        return true;
    }

    /** The first of `slots` whose file an import would refuse (a preset the device did not
        deliver at connect is left as zeros), or -1 when every file can be read back. Before
        prepareExport (`gathered` false) only what the mirror holds is checked; once it has
        gathered (`gathered` true), the whole of each file, with the IR it carries. */
    virtual int firstUnrestorableSlot (const juce::Array<int>& slots, bool gathered) const
    {
        juce::ignoreUnused (slots, gathered);
        return -1;
    }

    /** True while a gathering of prepareExport runs (another one would be refused). */
    virtual bool isPreparingExport() const { return false; }

    /** Sends a single-preset file into `slot`, as the model's device-changing operation until
        the device has taken it. True when it was read and queued; otherwise false, with the
        failure that tells why nothing was sent shown (transferBusy while another operation
        runs). */
    virtual bool importPresetFile (int slot, const juce::File& file) = 0;

    /** What a chosen file holds for the model's Import, told by its size alone. */
    enum class FileKind { none, onePreset, allPresets };
    virtual FileKind fileKindOfSize (juce::int64 size) const = 0;

    /** Sends an all-presets file into the user slots, as the model's device-changing operation
        until the bulk import has ended (its progress panel counts the records). True when it
        started; otherwise false with the hint that tells why: "Transfer Busy" while another
        operation runs, or the file's fault. */
    virtual bool importAllPresets (const juce::File& file) = 0;
    /** True while an all-presets import runs (its progress panel counts its records). */
    virtual bool isImportingAll() const = 0;

    //==========================================================================
    /** The library of the device with id `deviceId` (its ModelDevice's), or null for an id that
        names no model. */
    static PresetLibrary* forDevice (int deviceId);
};
} // namespace device
