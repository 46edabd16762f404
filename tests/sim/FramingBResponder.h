#pragma once

#include "tests/sim/SimResponder.h"

#include <string>

namespace lumen::sim
{
/** The device side of framing B (Borel): F0 00 11 22 66 00 70 cmd ... F7, the version query
    F0 00 11 22 66 00 00 00 00 F7 and the fixed control changes.

    Borel's state in SimDeviceState: `presets` and `editBuffer` hold 103-byte presets,
    `systemSettings` the 7-byte global parameter block ([0] the current slot, kept equal to
    deviceState[0]), `presetIrs[slot].samples` the IR of each preset; the IR name lives in the
    preset (byte 87 its length, 88..97 its codes).

    What the device answers:
    - version (48 bytes, byte 6 = 10), global parameters (17 bytes, 18), a stored preset (113
      bytes, 06 slot), the current preset (113 bytes, 12 slot);
    - a preset write (0E slot preset) stores the preset, makes the slot current and is answered
      with the 10-byte acknowledgement 0E; a swap (2C a b) swaps two presets with their IRs and
      is echoed, and where it moves the current preset the device keeps its slot, follows the
      preset or reloads its slot (SimBehaviour::onSwapCurrent); save (29), tempo (17) and the IR names (23 stored, and the edit buffer's when
      the slot is current; 26 the edit buffer's) are applied without an answer;
    - an IR read (59 7F 7F 7F slot) is answered with the 84 data packets of the slot's IR (each
      with its 14-bit sum) and the end message 50 7F 7F 7F;
    - every IR upload packet whose sums hold is answered with the 13-byte reply 'f'; the final
      packet with 'v' once the whole IR arrived and its total sum holds (then the IR is the
      slot's), else with 'f' (the one answer of Borel that carries a verdict, and so the one a
      refuse fault changes: the IR is then not taken); a data packet with a wrong sum or a seven-bit piece above 7F is not answered;
    - a message of a known command with a wrong length or a slot out of range is ignored and the
      reason goes to the log note.
*/
class FramingBResponder final : public SimResponder
{
public:
    explicit FramingBResponder (const SimModelTraits& traits) : t (traits) {}

    SimRequest classify (const Bytes& message) const override;
    SimResponse respond (SimDeviceState& state, const Bytes& message, bool refuse) override;

private:
    const SimModelTraits& t;

    /** The upload in progress: its slot, the bytes received and which data packets came. */
    struct Upload
    {
        int slot = -1;
        Bytes data;
        uint64_t seen[2] = { 0, 0 };
        bool totalHolds = false;
    } upload;
};

/** Borel's preset layout and names, from its tables (shared by the device and the tests that
    check it, never by the program). */
namespace borel
{
constexpr int presetSize = 103;
constexpr int nameLengthByte = 68, irNameLengthByte = 87, tempoHigh = 100, tempoLow = 101;
constexpr int userSlots = 36;

/** A text in device codes: the length byte and `field` codes (zero after the text). */
Bytes encodeName (const std::string& text, int field, bool irName);
/** A preset's name (or IR name) as text; an IR-name length above 10 gives "". */
std::string presetName (const Bytes& preset);
std::string irName (const Bytes& preset);

/** The 8192 IR bytes of a sample block, little-endian float32 in memory order. */
Bytes irBytes (const std::vector<float>& samples);

/** A preset the device seeds slot `slot` with. */
Bytes factoryPreset (uint32_t seed, int slot);
/** The seeded state of a Borel device. */
SimDeviceState seedState (const SimModelTraits& traits, uint32_t seed);

/** Applies one of Borel's fixed control changes to the device state. */
void applyControlChange (SimDeviceState& state, uint8_t cc, uint8_t value);
/** Makes a stored preset current; false for a slot out of range. */
bool selectPreset (SimDeviceState& state, int slot);

/** F0 00 11 22 66 00 70 cmd, data, F7. */
Bytes frame (uint8_t cmd, const Bytes& data);
} // namespace borel
} // namespace lumen::sim
