#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

namespace device
{
/** What the toolbar reads of and asks of the connected model: the current preset's tempo, master
    volume and name and whether that name can be edited, the tempo and name edits, and the
    controllers the device reports. One edition per protocol family; the toolbar never asks which
    one it talks to. Message thread only. */
class ToolbarDevice
{
public:
    virtual ~ToolbarDevice() = default;

    /** What the toolbar shows of the current preset, read under the mirror's lock. */
    struct Values
    {
        int tempo = 0;
        /** The preset's name; nothing where the model leaves the shown name as it is. */
        std::optional<juce::String> name;
        bool nameEditable = true;
        /** The master volume; nothing on a model without one (its bar stays hidden). */
        std::optional<int> volume;
    };

    /** The values after a preset was loaded (`presetLoaded`, the name included) or after the
        tempo or volume changed (the name only where the model shows it on every update). */
    virtual Values read (bool presetLoaded) const = 0;

    /** Where the master volume lives: its range 0..maximum and the CC that sends it (the CC of
        CC-table entry `ccTableEntry`, or `fixedCC` when that is -1). */
    struct Volume
    {
        int maximum = 100;
        int ccTableEntry = -1;
        int fixedCC = -1;
    };
    /** Nothing on a model whose bar sends nothing. */
    virtual std::optional<Volume> volume() const = 0;

    /** A typed tempo as the model takes it: limited to the model's range, and the message that
        sets it. */
    struct TempoEdit
    {
        int value = 0;
        std::vector<uint8_t> message;
    };
    virtual TempoEdit tempoEdit (const juce::String& typed) const = 0;
    /** A typed tempo: limited to the model's range, stored in the current preset and sent.
        Returns the tempo to show. */
    virtual int setTempo (const juce::String& typed) = 0;

    /** A typed name kept to the characters the model stores and cut to its length (empty when
        nothing is left). */
    virtual juce::String filterName (const juce::String& typed) const = 0;
    /** The rename message of preset `presetNumber` for a filtered name; empty on a model without
        one (its name reaches the device with the next save). */
    virtual std::vector<uint8_t> renameMessage (uint8_t presetNumber, const juce::String& name) const = 0;

    /** A typed name, kept to the characters and length the model stores (an empty result takes
        `previous`), stored in the current preset and sent where the model has a rename message
        (otherwise it reaches the device with the next save). Returns the name to show. */
    virtual juce::String rename (const juce::String& typed, const juce::String& previous) = 0;

    /** What a controller the device reported changed in the toolbar. */
    enum class Echo
    {
        none,
        volume,   ///< the master volume (stored in the mirror): show the value
        scene     ///< another scene: tempo and volume are read again (the shell posts it)
    };
    virtual Echo controller (int cc, int value) = 0;
};
/** Reads a decimal integer as the toolbar does: leading white space and one sign accepted,
    digits up to the first other character, 0 without leading digits. Saturates at int range. */
int parseLeadingInt (const juce::String& text);
} // namespace device
