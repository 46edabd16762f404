/*
 * Builds the complete byte messages sent to the device and turns received ones back into values.
 * Requests start from frame() or, for the fixed-size IR packets, from packet(). The reply parsers
 * check length and framing before they read any field and return nothing on a mismatch. Names pass
 * through one encode/decode pair driven by an alphabet, and an IR upload becomes a list of packets
 * to be sent in order. Apart from the constant header and alphabet sizes no state is shared, so
 * the calls need no order among themselves.
 */
#include "protocol/codec/FramingB.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace framingB
{
namespace
{
constexpr uint8_t head[] = { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70 };

Bytes frame (uint8_t command, std::initializer_list<uint8_t> data)
{
    Bytes m (std::begin (head), std::end (head));
    m.push_back (command);
    m.insert (m.end(), data.begin(), data.end());
    m.push_back (0xF7);
    return m;
}

// Compares bytes 1..5 with the header and leaves byte 6 to the caller. The length test comes
// before any indexing, so a short or null view is rejected without being read.
bool framed (View m, size_t length)
{
    return m.data != nullptr && m.size == length && m[0] == 0xF0 && m[m.size - 1] == 0xF7
           && std::equal (std::begin (head) + 1, std::end (head) - 1, m.data + 1);
}

/** A framed message of this length with byte 7 = command. */
bool is (View m, size_t length, uint8_t command)
{
    return framed (m, length) && m[6] == 0x70 && m[7] == command;
}

// Joins three 7-bit pieces, highest first: 00 01 44 gives 1 * 128 + 68 = 196, the offset of data
// packet 2. It reads bytes 8..10, so the length must be checked first.
uint32_t offsetOf (View m) { return (uint32_t) (m[8] & 0x7F) << 14 | (uint32_t) (m[9] & 0x7F) << 7 | (m[10] & 0x7F); }

// Inverse of offsetOf for any number of pieces. Bits above 7 * pieces are dropped, which makes a
// two-piece sum wrap modulo 16384.
void put7 (uint8_t* p, uint32_t value, int pieces)
{
    for (int i = 0; i < pieces; ++i)
        p[i] = (uint8_t) ((value >> (7 * (pieces - 1 - i))) & 0x7F);
}

// The zero fill keeps bytes the caller leaves alone valid as 7-bit data; callers write between
// byte 11 and byte 126.
Bytes packet (uint8_t command, uint32_t offset)
{
    Bytes p ((size_t) packetSize, 0);
    std::copy (std::begin (head), std::end (head), p.begin());
    p[7] = command;
    put7 (p.data() + 8, offset, 3);
    p[packetSize - 1] = 0xF7;
    return p;
}

/** Code of a character in an alphabet of `count` entries, or -1. */
int codeOf (const char* alphabet, int count, char c)
{
    for (int i = 0; i < count; ++i)
        if (alphabet[i] == c)
            return i;
    return -1;
}

const int presetAlphabetSize = (int) std::strlen (presetAlphabet);
const int irAlphabetSize = (int) std::strlen (irAlphabet);

// Byte 0 of the result is the count of codes stored, and the codes follow from byte 1 with zeros
// after them. As an IR name, "a_b!" gives 3, 10, 40, 11 and then zeros.
template <size_t N>
std::array<uint8_t, N + 1> encode (const std::string& name, const char* alphabet, int count, bool irName)
{
    std::array<uint8_t, N + 1> out {};
    size_t n = 0;
    for (char c : name)
    {
        // n counts stored codes, not characters read, so skipped characters use up no room in the
        // field.
        if (n == N)
            break;
        // The unsigned char cast is needed because toupper is undefined for negative values, which
        // bytes above 0x7F have where char is signed.
        if (irName)
            c = c == '_' ? '-' : (char) std::toupper ((unsigned char) c);
        const int code = codeOf (alphabet, count, c);
        if (code >= 0)
            out[1 + n++] = (uint8_t) code;
    }
    out[0] = (uint8_t) n;
    return out;
}

// Reads `length` codes without a limit of its own; the two public decoders bound the length to the
// field first.
std::string decode (uint8_t length, const uint8_t* codes, const char* alphabet, int count)
{
    std::string s;
    for (int i = 0; i < length; ++i)
        if (codes[i] < count)
            s += alphabet[codes[i]];
    return s;
}
} // namespace

//==============================================================================
namespace request
{
// Written out in full because frame() would put 0x70 in byte 6, where this query has 0x00.
Bytes versionQuery() { return { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x00, 0x00, 0x00, 0xF7 }; }
Bytes getGlobalParameter() { return frame (SYXB_GET_GLOBAL_PARAMETER, { 0x00 }); }
Bytes getPreset (uint8_t slot) { return frame (SYXB_GET_PRESET, { (uint8_t) (slot & 0x7F) }); }
Bytes getCurrentPreset() { return frame (SYXB_GET_CURRENT_PRESET, { 0x00 }); }

Bytes writePreset (uint8_t slot, const Preset& p)
{
    Bytes m = frame (SYXB_WRITE_PRESET, { (uint8_t) (slot & 0x7F) });
    // Inserting before the last byte keeps F7 at the end: 10 framed bytes plus 103 preset bytes
    // make 113, the length presetData expects.
    m.insert (m.end() - 1, p.begin(), p.end());
    // Data bytes inside a system-exclusive message must stay below 0x80, so the top bit of each
    // preset byte is cleared. The loop stops before F7, which has to keep its own.
    for (size_t i = 9; i < m.size() - 1; ++i)
        m[i] &= 0x7F;
    return m;
}

Bytes savePreset (uint8_t currentSlot, uint8_t slot) { return frame (SYXB_SAVE_PRESET, { (uint8_t) (currentSlot & 0x7F), (uint8_t) (slot & 0x7F) }); }
Bytes switchPreset (uint8_t a, uint8_t b) { return frame (SYXB_SWITCH_PRESET, { (uint8_t) (a & 0x7F), (uint8_t) (b & 0x7F) }); }

Bytes tempo (int bpm)
{
    // 0x7FF is the largest value whose upper part still fits seven bits (2047 >> 4 = 127). A tempo
    // of 120 travels as 7 and 8.
    bpm = std::clamp (bpm, 0, 0x7FF);
    return frame (SYXB_TEMPO, { 0x00, (uint8_t) ((bpm >> 4) & 0x7F), (uint8_t) (bpm & 0x0F) });
}

Bytes irName (uint8_t slot, const std::array<uint8_t, irNameLength + 1>& name, bool store)
{
    Bytes m = frame (store ? SYXB_IR_NAME : SYXB_CURRENT_IR_NAME, { (uint8_t) (slot & 0x7F) });
    // The name goes in unmasked, so it must already hold 7-bit values, as the output of
    // encodeIrName does.
    m.insert (m.end() - 1, name.begin(), name.end());
    return m;
}

Bytes irRead (uint8_t slot)
{
    Bytes m = frame (SYXB_IR_READ, { 0x7F, 0x7F, 0x7F, (uint8_t) (slot & 0x7F) });
    // Pads the 13 framed bytes with 115 zeros to the 128 bytes of an IR packet.
    m.insert (m.end() - 1, 115, 0x00);
    return m;
}
} // namespace request

std::vector<ConnectRequest> connectBurst (int presetCount)
{
    std::vector<ConnectRequest> burst;
    burst.push_back ({ request::versionQuery(), ConnectStep::version });
    burst.push_back ({ request::getGlobalParameter(), ConnectStep::globalParameter });
    // Slots are seven bits wide, so the cap at 128 keeps getPreset from wrapping round to slot 0.
    // A count of zero or less adds no preset reads.
    for (int slot = 0; slot < std::min (presetCount, 128); ++slot)
        burst.push_back ({ request::getPreset ((uint8_t) slot), ConnectStep::onePreset });
    burst.push_back ({ request::getCurrentPreset(), ConnectStep::currentPreset, true });
    return burst;
}

//==============================================================================
namespace reply
{
std::optional<Version> version (View m)
{
    if (m.data == nullptr || m.size != 48)
        return std::nullopt;
    Version v;
    // A 48-byte message with another byte 6 still returns a Version, with valid false and empty
    // texts; nullopt means the length did not match.
    v.valid = m[6] == 0x10;
    if (v.valid)
    {
        for (size_t i = 7; i <= 38; ++i)
            if (m[i] != 0)
                v.firmware += (char) m[i];
        for (size_t i = 39; i <= 46; ++i)
            if (m[i] != 0)
                v.name += (char) m[i];
    }
    return v;
}

std::optional<GlobalParameters> globalParameter (View m)
{
    if (! is (m, 17, SYXB_GLOBAL_PARAMETER_DATA))
        return std::nullopt;
    GlobalParameters g {};
    std::copy (m.data + 9, m.data + 16, g.begin());
    return g;
}

std::optional<PresetData> presetData (View m, std::initializer_list<uint8_t> commands)
{
    if (! framed (m, 113) || m[6] != 0x70 || std::find (commands.begin(), commands.end(), m[7]) == commands.end())
        return std::nullopt;
    PresetData d;
    d.command = m[7];
    d.slot = m[8];
    std::copy (m.data + 9, m.data + 9 + presetSize, d.preset.begin());
    return d;
}

bool writeAck (View m) { return is (m, 10, SYXB_WRITE_PRESET); }
bool switchEcho (View m) { return is (m, 11, SYXB_SWITCH_PRESET); }

std::optional<char> irUploadReply (View m)
{
    // Length and byte 11 decide alone here; the header and the F7 are not compared.
    if (m.data == nullptr || m.size != 13 || (m[11] != 0x66 && m[11] != 0x76))
        return std::nullopt;
    return (char) m[11];
}

std::optional<IrData> irData (View m)
{
    if (! is (m, packetSize, SYXB_IR_DATA))
        return std::nullopt;
    IrData d;
    d.offset = offsetOf (m);
    uint32_t sum = 0;
    for (int g = 0; g < 14; ++g)
        for (int k = 0; k < 7; ++k)
        {
            // Bytes 11..24 each carry the top bits of seven data bytes, the first in bit 6. A byte
            // 0x85 at k = 0 arrives as bit 6 of its group's byte and 0x05 in the low part.
            const uint8_t high = (uint8_t) ((m[11 + (size_t) g] >> (6 - k)) & 1);
            const uint8_t byte = (uint8_t) (high << 7 | (m[25 + 7 * (size_t) g + (size_t) k] & 0x7F));
            d.bytes[(size_t) (7 * g + k)] = byte;
            sum += byte;
        }
    // A wrong sum does not reject the packet: the bytes are returned and the caller has to look at
    // sumMatches.
    d.sumMatches = (sum % 16384) == ((uint32_t) (m[123] & 0x7F) << 7 | (m[124] & 0x7F));
    return d;
}

bool irReadEnd (View m)
{
    return is (m, packetSize, SYXB_IR_UPLOAD_START) && offsetOf (m) == endOffset;
}

// Matched by length and header without a look at bytes 6 and 7. The two parts are returned as
// received, in the order tempo() sends them.
std::optional<std::array<uint8_t, 2>> tempoNotice (View m)
{
    if (! framed (m, 12))
        return std::nullopt;
    return std::array<uint8_t, 2> { m[9], m[10] };
}

std::optional<BlockNotice> blockNotice (View m)
{
    if (! framed (m, 19))
        return std::nullopt;
    BlockNotice n;
    n.block = m[9];
    n.blockByte = m[10];
    std::copy (m.data + 11, m.data + 18, n.group.begin());
    return n;
}

std::optional<AmpNotice> ampNotice (View m)
{
    if (! framed (m, 21))
        return std::nullopt;
    AmpNotice n;
    n.ampBlock = m[9];
    n.cabinet = m[10];
    n.byte10 = m[11];
    std::copy (m.data + 12, m.data + 19, n.group.begin());
    n.byte67 = m[19];
    return n;
}
} // namespace reply

//==============================================================================
std::array<uint8_t, presetNameLength + 1> encodePresetName (const std::string& name)
{
    return encode<presetNameLength> (name, presetAlphabet, presetAlphabetSize, false);
}

std::array<uint8_t, irNameLength + 1> encodeIrName (const std::string& name)
{
    return encode<irNameLength> (name, irAlphabet, irAlphabetSize, true);
}

std::string decodePresetName (uint8_t length, const uint8_t* codes)
{
    // Limiting the length first keeps decode() inside the 18 codes of the field.
    return decode (std::min<uint8_t> (length, presetNameLength), codes, presetAlphabet, presetAlphabetSize);
}

std::string decodeIrName (uint8_t length, const uint8_t* codes)
{
    if (length > irNameLength)
        return {};
    return decode (length, codes, irAlphabet, irAlphabetSize);
}

//==============================================================================
std::vector<Bytes> irUploadTrain (const uint8_t* ir, uint8_t slot)
{
    std::vector<Bytes> train;
    train.reserve (irTrainPackets);

    auto start = packet (SYXB_IR_UPLOAD_START, 0);
    start[11] = (uint8_t) (slot & 0x7F);
    train.push_back (std::move (start));

    // The 84 packets hold 8232 bytes, 40 more than an IR. The zeroed array supplies them, so the
    // last packet (offset 8134) does not read past the caller's 8192 bytes.
    std::array<uint8_t, irDataPackets * packetDataBytes> work {};
    std::memcpy (work.data(), ir, irBytes);

    uint32_t total = 0;
    for (int p = 0; p < irDataPackets; ++p)
    {
        auto d = packet (SYXB_IR_DATA, (uint32_t) (packetDataBytes * p));
        const uint8_t* in = work.data() + packetDataBytes * p;
        uint32_t sum = 0;
        for (int g = 0; g < 14; ++g)
        {
            uint8_t high = 0;
            for (int k = 0; k < 7; ++k)
            {
                const uint8_t byte = in[7 * g + k];
                high |= (uint8_t) ((byte >> 7) << (6 - k));
                d[25 + (size_t) (7 * g + k)] = byte & 0x7F;
                sum += byte;
            }
            d[11 + (size_t) g] = high;
            total += sum;
        }
        // 98 bytes of 0xFF add up to 24990, which wraps to 8606 and travels as 43 1E (hex); irData
        // compares modulo 16384 for the same reason.
        put7 (d.data() + 123, sum, 2);
        put7 (d.data() + 125, (uint32_t) p, 2);
        train.push_back (std::move (d));
    }

    // Shares its command with the data packets and is told apart by endOffset. The slot sits at
    // byte 25 here because bytes 11..14 are taken, and the packet-number field holds the count,
    // 84.
    auto end = packet (SYXB_IR_DATA, endOffset);
    put7 (end.data() + 11, total, 4);
    end[25] = (uint8_t) (slot & 0x7F);
    put7 (end.data() + 125, irDataPackets, 2);
    train.push_back (std::move (end));

    train.push_back (packet (SYXB_IR_UPLOAD_START, endOffset));
    return train;
}
} // namespace framingB
