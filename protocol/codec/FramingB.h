#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** Framing B: the older system-exclusive framing that only Borel speaks.

    Every message is F0 00 11 22 66 00 70, the command (byte 7), data, F7; the version query and
    its reply leave out the 70. Replies carry no op byte: they are told apart by their total length
    first and then by byte 7. Byte positions count from the F0 as byte 0.

    Everything here is pure: builders return complete messages, parsers take a complete message
    and return a value or nothing, checking every length, slot and offset they read.
*/
namespace framingB
{
using Bytes = std::vector<uint8_t>;

struct View
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint8_t operator[] (size_t i) const { return data[i]; }
};

enum : uint8_t
{
    SYXB_PRESET_DATA           = 0x06,
    SYXB_GET_PRESET            = 0x07,
    SYXB_WRITE_PRESET          = 0x0E,
    SYXB_CURRENT_PRESET_DATA   = 0x12,
    SYXB_GET_CURRENT_PRESET    = 0x13,
    SYXB_TEMPO                 = 0x17,
    SYXB_GLOBAL_PARAMETER_DATA = 0x18,
    SYXB_GET_GLOBAL_PARAMETER  = 0x19,
    SYXB_IR_NAME               = 0x23,
    SYXB_CURRENT_IR_NAME       = 0x26,
    SYXB_SAVE_PRESET           = 0x29,
    SYXB_SWITCH_PRESET         = 0x2C,
    SYXB_IR_UPLOAD_START       = 0x50,
    SYXB_IR_DATA               = 0x58,
    SYXB_IR_READ               = 0x59
};

constexpr int presetSize = 103;              ///< one `_SOrboPresetPara`
constexpr int globalParameterSize = 7;       ///< the `global parameter block`
constexpr int presetNameLength = 18;
constexpr int irNameLength = 10;
constexpr int irBytes = 8192;                ///< one IR: 2048 float32 samples
constexpr int packetSize = 128;              ///< IR read and upload packets
constexpr int packetDataBytes = 98;          ///< data bytes of one IR data packet
constexpr int irDataPackets = 84;            ///< data packets of an upload train
constexpr int irTrainPackets = irDataPackets + 3;
constexpr int irReceiveBufferSize = 16384;
constexpr uint32_t endOffset = 0x1FFFFF;     ///< offset 7F 7F 7F: end of a read or an upload

/** The block bytes, the first bytes of a preset: byte b is block b's, set by controller b (0
    switches the block off). */
constexpr int blockCount = 11;

using Preset = std::array<uint8_t, presetSize>;
using GlobalParameters = std::array<uint8_t, globalParameterSize>;

/** Byte offsets of a preset. */
namespace preset
{
constexpr int cabinet = 9;
constexpr int firstGroup = 11;
/** The first byte of block `block`'s group (blocks 1..8, seven bytes each). */
constexpr int groupOf (int block) { return firstGroup + 7 * (block - 1); }
constexpr int microphonePosition = 67;   ///< the cabinet microphone's position, 0..2
constexpr int nameLength = 68;          ///< then 18 name codes
constexpr int irNameLengthByte = 87;    ///< then 10 IR-name codes
constexpr int irLevel = 98;
constexpr int cc73 = 99;
constexpr int tempoHigh = 100, tempoLow = 101;
constexpr int cc74 = 102;

/** The byte a parameter controller sets, or -1: controllers 11..58 address block
    b = (cc - 11) / 6 + 1, parameter k = (cc - 11) % 6 at 12 + 7 (b - 1) + k; 74 addresses cc74. */
constexpr int parameterOf (int cc)
{
    return cc >= 11 && cc <= 58 ? 12 + 7 * ((cc - 11) / 6) + (cc - 11) % 6 : cc == 74 ? cc74 : -1;
}
} // namespace preset

/** Block parameters: parameter `k` (0..5) of block `b` (1..8) is controller 11 + 6 (b - 1) + k;
    -1 for any other pair. */
constexpr int blockParameterController (int block, int parameter)
{
    return block >= 1 && block <= 8 && parameter >= 0 && parameter < 6 ? 11 + 6 * (block - 1) + parameter : -1;
}

/** The routing of the modulation and delay blocks, which the chain's arrangement follows: the low
    nibble of the block's first group byte counts, from 1, the block parameter that holds it. */
namespace routing
{
constexpr int modulationBlock = 6, delayBlock = 7;

/** The controller of the routing parameter of block `block` (6 or 7), given the first byte of its
    group (preset::groupOf). */
constexpr int controller (int block, int groupByte) { return blockParameterController (block, 0) - 1 + (groupByte & 0x0F); }
} // namespace routing

/** Byte offsets of the global parameter block. */
namespace global
{
constexpr int currentSlot = 0;
constexpr int wahSwitch = 1;        ///< controller::wahSwitch
constexpr int masterVolume = 2;     ///< follows control change masterVolumeController
constexpr int selectedBlock = 3;    ///< controller::selectedBlock
constexpr int usbRouting = 4, usbRecord = 5, usbPlayback = 6;   ///< controller::usbRouting .. usbPlayback
} // namespace global

/** The control change of the master volume, both directions (the device's value 0..99). */
constexpr int masterVolumeController = 64;

/** Borel's fixed controllers with a meaning of their own, both directions unless said (block
    bytes are controllers 0..10, block parameters 11..58). */
namespace controller
{
constexpr int microphonePosition = 59;   ///< preset::microphonePosition
constexpr int presetSelect = 60;         ///< chooses a stored preset (Borel has no program change)
constexpr int wahSwitch = 62;
constexpr int selectedBlock = 66;
/** The USB routing and levels: three controllers in a row, in the order of their global bytes. */
constexpr int usbRouting = 67, usbRecord = 68, usbPlayback = 69;
constexpr int deleteIR = 70;             ///< value 0 removes the current preset's IR
constexpr int irLevel = 71;              ///< preset::irLevel, 0..40 for -20 dB .. +20 dB
constexpr int factoryRestore = 72;       ///< the device restores its factory presets
constexpr int cc73 = 73;                 ///< preset::cc73
constexpr int cc74 = 74;                 ///< preset::cc74
/** The block parameters: blockParameterController of the first and of the last. */
constexpr int firstParameter = blockParameterController (1, 0), lastParameter = blockParameterController (8, 5);
} // namespace controller

//==============================================================================
// Requests.
namespace request
{
Bytes versionQuery();
Bytes getGlobalParameter();
Bytes getPreset (uint8_t slot);
Bytes getCurrentPreset();
Bytes writePreset (uint8_t slot, const Preset& preset);
Bytes savePreset (uint8_t currentSlot, uint8_t slot);
Bytes switchPreset (uint8_t slotA, uint8_t slotB);
/** BPM in two parts: bpm >> 4 and its low four bits. */
Bytes tempo (int bpm);
/** `store` true: the stored preset's IR name (23); false: the edit buffer's (26). The name is
    the 11 bytes of encodeIrName. */
Bytes irName (uint8_t slot, const std::array<uint8_t, irNameLength + 1>& name, bool store);
Bytes irRead (uint8_t slot);
} // namespace request

/** Which reply check answers a request of the connect burst. */
enum class ConnectStep
{
    version,           // the version query
    globalParameter,   // 70 19
    onePreset,         // 70 07 slot
    currentPreset      // 70 13 (carries the caller's completion)
};

struct ConnectRequest
{
    Bytes bytes;
    ConnectStep step;
    bool carriesCompletion = false;
};

/** The connect burst of Borel: version, global parameters, one read per stored preset and last
    the current preset, which carries the caller's completion (2 + presetCount requests). */
std::vector<ConnectRequest> connectBurst (int presetCount);

//==============================================================================
// Replies and device messages.
namespace reply
{
struct Version
{
    bool valid = false;          ///< byte 6 is 10 (hex): the texts are the device's
    std::string name, firmware;  ///< zero bytes skipped
};
/** Any 48-byte message answers the version query. */
std::optional<Version> version (View m);
std::optional<GlobalParameters> globalParameter (View m);

struct PresetData
{
    uint8_t command = 0;   ///< SYXB_PRESET_DATA, SYXB_CURRENT_PRESET_DATA or SYXB_WRITE_PRESET
    uint8_t slot = 0;
    Preset preset {};
};
/** A 113-byte message with byte 7 one of `commands`. */
std::optional<PresetData> presetData (View m, std::initializer_list<uint8_t> commands);
/** 10 bytes, byte 7 = 0E. */
bool writeAck (View m);
/** 11 bytes, byte 7 = 2C. */
bool switchEcho (View m);
/** The 13-byte answer to an upload packet: 'f' (packet taken) or 'v' (IR complete). */
std::optional<char> irUploadReply (View m);

/** One IR data packet from the device, decoded. */
struct IrData
{
    uint32_t offset = 0;
    std::array<uint8_t, packetDataBytes> bytes {};
    bool sumMatches = false;   ///< the 98 bytes add up, modulo 16384, to the packet's sum
};
/** 128 bytes, F0 .. F7, byte 7 = 58. */
std::optional<IrData> irData (View m);
/** 128 bytes, F0 .. F7, byte 7 = 50, offset 7F 7F 7F: the device ended an IR read. */
bool irReadEnd (View m);

/** 12 bytes: the tempo's two parts. */
std::optional<std::array<uint8_t, 2>> tempoNotice (View m);
struct BlockNotice
{
    uint8_t block = 0, blockByte = 0;
    std::array<uint8_t, 7> group {};
};
/** 19 bytes. */
std::optional<BlockNotice> blockNotice (View m);
struct AmpNotice
{
    uint8_t ampBlock = 0, cabinet = 0, byte10 = 0, byte67 = 0;
    std::array<uint8_t, 7> group {};
};
/** 21 bytes. */
std::optional<AmpNotice> ampNotice (View m);
} // namespace reply

//==============================================================================
// Names in device codes.

/** The preset-name alphabet, device codes 0..71. */
constexpr const char* presetAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ?!-':&@,.";
/** The IR-name alphabet, IR codes 0..40 (40 shows '-', the character the code table gives it). */
constexpr const char* irAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ: +.-";

/** Length byte (at most 18) and 18 codes; characters outside the alphabet are left out. */
std::array<uint8_t, presetNameLength + 1> encodePresetName (const std::string& name);
/** Length byte (at most 10) and 10 codes; lower-case letters are upper-cased, '_' becomes '-',
    other characters outside the alphabet are left out. */
std::array<uint8_t, irNameLength + 1> encodeIrName (const std::string& name);
/** The name of a length byte and its codes: the length is limited to the field (a larger one
    reads the whole field for a preset name and as no name for an IR name); a code outside the
    alphabet gives no character. `codes` points at the field after the length byte. */
std::string decodePresetName (uint8_t length, const uint8_t* codes);
std::string decodeIrName (uint8_t length, const uint8_t* codes);

//==============================================================================
// IR upload packets.

/** The 87 packets of one IR upload, in train order: start, 84 data packets, end, final. Reads
    exactly `irBytes` bytes. Every sum and offset travels in 7-bit pieces, each masked. */
std::vector<Bytes> irUploadTrain (const uint8_t* ir, uint8_t slot);
} // namespace framingB
