#pragma once

#include "protocol/codec/IRRecords.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct FramingATraits;

namespace device
{
class Operations;

/** The impulse responses of a model as the IR panels and the cabinet popups see them: the
    current preset's own IR, the IR library where the model has one, their names, records and
    cached samples, and the operations that change them. Each operation that changes the device
    takes the model's operation ticket itself (refused as busy while another runs); the panels
    start none. One edition per protocol family, owned by the model's device
    (ModelDevice::irs(), null where the model keeps no IRs of its own). Reads take the data
    mirror's lock; a slot outside a table reads as empty. Message thread only. */
class IRDevice
{
public:
    virtual ~IRDevice() = default;

    //==============================================================================
    // Tables.

    /** IR library slots (0 where the model has no library). */
    virtual int librarySlotCount() const { return 0; }
    /** Characters of an IR name. */
    virtual int irNameLength() const = 0;
    /** Preset slots that can take a pasted IR: the user presets, or every slot. */
    virtual int presetSlotCount (bool userOnly) const = 0;
    /** The current preset slot, -1 outside the preset tables. */
    virtual int currentPreset() const = 0;
    /** A preset slot's label ("A1", "01") and name, for the paste-to list. */
    virtual juce::String presetLabel (int slot) const = 0;
    virtual juce::String presetName (int slot) const = 0;

    //==============================================================================
    // Preset IRs.

    /** Whether `preset` holds an IR of its own. */
    virtual bool presetHasIR (int preset) const = 0;
    /** The IR name shown for `preset` (empty for none). */
    virtual juce::String presetIRName (int preset) const = 0;
    /** The IR record of `preset` (crc 0: none). */
    virtual _IRCrcAndName presetIRRecord (int preset) const { juce::ignoreUnused (preset); return {}; }
    /** The cached samples of `preset`'s IR (irValid 0: none cached). */
    virtual LocalIRRecord presetIRCache (int preset) const { juce::ignoreUnused (preset); return {}; }

    //==============================================================================
    // The IR library.

    virtual std::vector<_IRCrcAndName> libraryRecords() const { return {}; }
    /** A library slot's name as shown (empty outside the library). */
    virtual juce::String libraryName (int slot) const { juce::ignoreUnused (slot); return {}; }
    virtual LocalIRRecord libraryCache (int slot) const { juce::ignoreUnused (slot); return {}; }
    /** The first library slot that holds `preset`'s own IR: the same name and crc, and an IR
        at all (crc not 0); -1 when the preset has none or no slot holds it. */
    int librarySlotOf (int preset) const;
    /** The control change that chooses the current preset's library slot (-1: none). */
    virtual int librarySlotCC() const { return -1; }
    /** Makes `slot` the current preset's library slot in the edit buffer and, with `send`,
        queues its control change (a choice the device made itself is not echoed). False for a
        slot outside the library. */
    virtual bool chooseLibrarySlot (int slot, bool send) { juce::ignoreUnused (slot, send); return false; }

    //==============================================================================
    // Operations. Each starts the model's operation ticket itself.

    /** How an import began. */
    enum class Start
    {
        started,      ///< the upload is under way; `done` follows
        busy,         ///< another operation runs ("Transfer Busy" shown); nothing read or sent
        notAudio,     ///< the file is empty or no audio file the import reads; nothing sent
        unreadable,   ///< the file's audio could not be brought to 48 kHz; nothing sent
        silent,       ///< the file's IR is silent or not finite; nothing sent
        noSlot        ///< no such slot (no current preset, or outside the library)
    };
    /** An upload's end, once, on the message thread: `ok` when the device holds all of it. */
    using Done = std::function<void (bool ok, int slot)>;

    /** Reads and normalises `file` and uploads it as the current preset's IR under `name`; the
        samples are posted (NOTIFY_PRESET_IR_SAMPLES) before the upload starts. Record and cache
        change when the device confirms. */
    virtual Start importToPreset (const juce::File& file, const juce::String& name, Done done) = 0;
    /** Imports each (slot, file, name) into the library as one operation, which ends with the
        last upload; returns how each began (a file that cannot be read is skipped). */
    struct LibraryImport { int slot; juce::File file; juce::String name; };
    virtual std::vector<Start> importToLibrary (const std::vector<LibraryImport>& files, Done done)
    {
        juce::ignoreUnused (done);
        return std::vector<Start> (files.size(), Start::noSlot);
    }
    /** Applies library slot `slot` to the current preset: its record and cache take the
        slot's at once, and are read back from the device when the device does not answer. */
    virtual bool apply (int slot) { juce::ignoreUnused (slot); return false; }
    /** Deletes the IR of preset `preset` / library slot `slot`. */
    virtual bool deletePresetIR (int preset) = 0;
    virtual bool deleteLibraryIR (int slot) { juce::ignoreUnused (slot); return false; }
    /** Copies `source`'s IR to preset `target`. */
    virtual bool paste (int source, int target) { juce::ignoreUnused (source, target); return false; }
    /** Reads `preset`'s IR back from the device and asks where to save it as a WAV file. */
    virtual void exportPresetIR (int preset) = 0;
    /** Renames the IR of preset `slot` here, on the device and in its cache record. */
    virtual void renamePresetIR (int slot, const juce::String& name) { juce::ignoreUnused (slot, name); }

    //==============================================================================
    // A model whose preset IR has one level control and takes the cabinet with its upload.

    /** The current preset's IR level (-1: the model keeps none). */
    virtual int presetIRLevel() const { return -1; }
    /** Stores the current preset's IR level and sends its control change. */
    virtual void setPresetIRLevel (int level) { juce::ignoreUnused (level); }
    /** The control change of the current preset's IR level, both directions (-1: none). */
    virtual int presetIRLevelCC() const { return -1; }
    /** The device confirmed the upload started by importToPreset: the preset it was made for
        takes the IR's name, and while it is still current the user-IR cabinet at its default
        level. Nothing without an upload under way. */
    virtual void presetUploadConfirmed() {}
};

/** How an import began, from the import's error text (irimport: "" started). */
IRDevice::Start importStart (const juce::String& importError);

/** The framing-A edition for the model of protocol row `row`, over its data mirror and protocol
    object (reached through the row's device id each time) and its device's operations. */
std::unique_ptr<IRDevice> makeFramingAIRDevice (const FramingATraits& row, Operations& operations);
/** Borel's edition. */
std::unique_ptr<IRDevice> makeBorelIRDevice (Operations& operations);
} // namespace device
