#pragma once

#include "protocol/codec/IRRecords.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

struct FramingATraits;
namespace device { class Operations; }

namespace device
{
/** What the editing panel reads from and sends to the connected model: the current preset's bytes
    and controller values, the device state, the chain order, the preset name, and the requests that
    change them. One implementation per protocol family (framing A below), owned by the model's
    device (device::ModelDevice::editing()); the panel never asks which protocol it talks to.

    Every read is checked against the mirror's table sizes and taken under the mirror's lock; a byte
    or an index outside a table reads as the documented neutral value. Message thread only. */
class EditingDevice
{
public:
    virtual ~EditingDevice() = default;

    //==============================================================================
    // The current preset (the current scene on models with scenes).

    /** Byte `i` of the current preset; 0 outside it. */
    virtual int presetByte (int i) const = 0;
    /** The model of block `block` in the current preset: its byte without the off bit where the
        byte carries one. */
    virtual int blockModel (int block) const = 0;
    /** Block `block` of the current preset is switched on. */
    virtual bool blockOn (int block) const = 0;
    /** The routing byte (serial/parallel bits of the two routing pairs, swap bits). */
    virtual int routingFlags() const = 0;
    /** Block numbers of the chain, in signal order (as stored; may be shorter than chainLength()). */
    virtual std::vector<int> chainOrder() const = 0;
    virtual int chainLength() const = 0;
    /** The preset's name as stored in the preset, without the slot label. */
    virtual juce::String presetName() const = 0;
    /** The label of preset slot `slot` ("A1", "01" ...). */
    virtual juce::String slotLabel (int slot) const = 0;
    /** The working copy differs from the stored preset of the current slot. */
    virtual bool presetEdited() const = 0;

    //==============================================================================
    // Device state.

    /** Byte `i` of the device state; -1 outside it (0 slot, 1 selected block; the others as the
        model's row places them). */
    virtual int stateByte (int i) const = 0;
    virtual void setStateByte (int i, int value) = 0;
    /** The device's USER/FACTORY flag (0 user bank) where the model's row places one, else 0. */
    virtual int userFactoryState() const = 0;
    /** The current slot when it lies inside the preset tables, else -1. */
    int currentSlot() const;
    /** The selected block 0..11, else -1 (on models that name it by chain position, the block at
        that position). */
    virtual int selectedBlock() const;
    /** Makes `block` the selected one here and on the device (device-state byte 1 and CC-table
        entry 78, as block number or chain position as the model wants). */
    virtual void selectBlock (int block) = 0;
    /** The CCs of the selected-block and scene entries of the CC table (-1: the model has none),
        and the current scene 0..2 (-1: the model has no scenes). */
    virtual int selectedBlockCC() const = 0;
    virtual int sceneCC() const = 0;
    /** The CCs of the cabinet's microphone (the IR library slot under the library cabinet) and
        its position, and of the send/return loop's levels (-1: the model has none). */
    virtual int micOrLibrarySlotCC() const = 0;
    virtual int micPositionCC() const = 0;
    virtual int sendLevelCC() const = 0;
    virtual int returnLevelCC() const = 0;
    virtual int sceneIndex() const = 0;
    virtual int presetCount() const = 0;

    //==============================================================================
    // Controllers.

    /** The CC of parameter `parameter` of block `module`, or -1. */
    virtual int controlCC (int module, int parameter) const = 0;
    /** The CC in CC-table entry `i`; -1 outside the table (matches no controller). */
    virtual int ccEntry (int i) const = 0;
    /** Every CC-table entry that carries controller `cc`, ascending; empty when none does. */
    virtual std::vector<int> entriesOfCC (int cc) const = 0;
    /** The value the current preset holds for a controller; 0 for no controller. */
    virtual int ccValue (int cc) const = 0;
    int ccEntryValue (int i) const { return ccValue (ccEntry (i)); }
    /** Stores a controller value in the working copy (nothing for cc < 0). */
    virtual void storeCC (int cc, int value) = 0;
    /** Sends a controller value to the device (nothing for cc < 0 or without a port). */
    virtual void sendCC (int cc, int value, int pacing) = 0;
    /** The values a switch control sends for on and off. */
    virtual int switchOnValue() const = 0;
    virtual int switchOffValue() const = 0;

    //==============================================================================
    // Requests and changes of the working copy.

    virtual void requestCurrentPreset() = 0;
    /** Makes scene `scene` the current one in the working copy. */
    virtual void setSceneIndex (int scene) = 0;
    /** Asks the device to switch between the user and the factory bank. */
    virtual void requestUserFactory (bool factory) = 0;
    /** Stores a new chain order (chainLength() bytes, empty places 0) with the two pairs'
        serial/parallel flags and sends it. False, storing and sending nothing, for an order of
        another length, or where the model has no chain order to set. */
    virtual bool applyChain (const std::vector<uint8_t>& order, int pair0Flag, int pair1Flag) = 0;
    /** Makes routing pair 0 (`firstPair`) or 1 serial (0) or parallel (1) in the working copy and
        sends the chain with the new routing byte (nothing on models without routing pairs). */
    virtual void setRoutingPair (bool firstPair, int choice) = 0;
    /** Flips bits of the routing byte in the working copy (false: no preset loaded). */
    virtual bool flipRoutingBits (int bits) = 0;
    /** Writes the current preset with the current scene copied over scene `target` to the
        device as one transfer; once the device took it all, the working copy takes the copy,
        `target` becomes current and the panels refresh; otherwise the working copy is read again
        from the device (false: nothing loaded, nothing sent). */
    virtual bool copyCurrentSceneTo (int target) = 0;

    //==============================================================================
    // Model facts the panel needs.

    virtual int knobMode() const = 0;
    virtual juce::StringArray captureNames() const = 0;
    virtual int captureSlotLimit() const = 0;
    /** Cabinet bytes of the preset IR and of the IR library; cabinets below micCabinetLimit() have a
        microphone. */
    virtual int customIRCabinet() const = 0;
    virtual int libraryIRCabinet() const = 0;
    virtual int micCabinetLimit() const = 0;

    //==============================================================================
    // The preset IR of the current slot.

    /** The IR name/CRC record of the current slot (false: no slot or no record). */
    virtual bool presetIR (_IRCrcAndName& record) const = 0;
    virtual int irNameLength() const = 0;
    /** Renames the IR of `slot` in the mirror, on the device and in the local IR cache record of
        that slot (a slot without a cache record keeps none). */
    virtual void renamePresetIR (int slot, const juce::String& name) = 0;

    //==============================================================================
    // Blocks with a use flag (a block switched off in the editor keeps its model until a save).

    /** The use of block byte `block`: 0 empty, 1 switched off in the editor, 2 in use. Models
        whose blocks switch with their own controller keep no flag: 2. */
    virtual int blockUse (int) const { return 2; }
    /** Switches a block on or off in the working copy and on the device: the block's byte with
        its off bit set or cleared, or the use flag with the model. */
    virtual void switchBlock (int block, bool on) = 0;
};

/** The framing-A edition of the model of protocol row `row`, over its data mirror and protocol
    object (reached through the row's device id each time) and its device's operations. */
std::unique_ptr<EditingDevice> makeFramingAEditing (const FramingATraits& row, device::Operations& operations);
/** Borel's edition, over its data mirror and protocol object. */
std::unique_ptr<EditingDevice> makeBorelEditing();
} // namespace device
