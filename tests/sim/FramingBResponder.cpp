/*
 * Plays the device end of a SysEx protocol: a message is sorted by its command byte, checked for
 * length and slot, applied to the simulated state and answered with zero or more reply messages.
 * The state keeps stored presets and their IRs apart from the edit buffer, which control changes
 * and tempo writes alter. An IR upload spans many calls, so its progress lives in the responder's
 * upload member and its packets must follow a start packet. The borel functions at the end build
 * frames, convert names, seed a device and apply control changes, and the responder uses several
 * of them itself.
 */
#include "tests/sim/FramingBResponder.h"
#include "tests/sim/SimRng.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumen::sim
{
namespace
{
constexpr uint8_t cmdPresetData = 0x06, cmdGetPreset = 0x07, cmdWritePreset = 0x0E, cmdCurrentData = 0x12,
                  cmdGetCurrent = 0x13, cmdTempo = 0x17, cmdGlobalData = 0x18, cmdGetGlobal = 0x19,
                  cmdIrName = 0x23, cmdCurrentIrName = 0x26, cmdSave = 0x29, cmdSwitch = 0x2C,
                  cmdUploadStart = 0x50, cmdIrData = 0x58, cmdIrRead = 0x59,
                  cmdBlockNotice = 0x14, cmdAmpNotice = 0x15;   // told apart by their lengths (19, 21)
// 84 packets of 98 bytes hold 8232 bytes, 40 more than the 8192 of an IR. Reads fill that tail
// with zeros and uploads drop it.
constexpr int dataPackets = 84, packetBytes = 98, irSize = 8192;

// A character's position is its code in a stored name, so the order must not change: here A is 0,
// a is 26, 0 is 52 and the space is 62, with 72 codes in all. The IR alphabet has 40 and no lower
// case.
const char* const presetAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ?!-':&@,.";
const char* const irAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ: +.";

bool isB (const Bytes& m)
{
    // The size test comes first so that the indexing is valid. Ten bytes also guarantee that the
    // command in byte 7 and one data byte in byte 8 exist.
    return m.size() >= 10 && m[0] == 0xF0 && m[1] == 0x00 && m[2] == 0x11 && m[3] == 0x22 && m[4] == 0x66
           && m[5] == 0x00 && m.back() == 0xF7;
}

bool isVersionQuery (const Bytes& m)
{
    // Byte 6 is 00 here and not 70, so classify has to test for this query before it rejects other
    // values of byte 6.
    return m == Bytes { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x00, 0x00, 0x00, 0xF7 };
}

// Three 7-bit bytes, highest first: 00 01 44 gives 128 + 68 = 196, the start of packet 2. The
// message must have at least 11 bytes.
int offsetOf (const Bytes& m) { return m[8] << 14 | m[9] << 7 | m[10]; }
// All 21 bits set (7F 7F 7F). It cannot clash with a data offset, as the last packet starts at 83
// * 98 = 8134.
constexpr int endOffset = 0x1FFFFF;

/** Byte of an answer that the tables leave open: 0, or a filler in the longest form. */
uint8_t openByte (SimAnswerForm form) { return form == SimAnswerForm::longest ? 0x55 : 0x00; }

/** The 13-byte answer to an upload packet: only its length and byte 11 ('f' or 'v') are given. */
Bytes uploadReply (SimAnswerForm form, char answer)
{
    const uint8_t o = openByte (form);
    return { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, o, o, o, o, (uint8_t) answer, 0xF7 };
}

/** The device's 128-byte IR packet: header, command, three offset bytes, zeros, F7. */
Bytes irPacket (uint8_t cmd, int offset)
{
    // Bytes 11 to 24 are for the top bits, 25 to 122 for the data and 123 to 124 for the sum. They
    // must start at zero because the read reply ORs the top bits in.
    Bytes p (128, 0);
    const uint8_t headBytes[] = { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70 };
    std::copy (std::begin (headBytes), std::end (headBytes), p.begin());
    p[7] = cmd;
    p[8] = (uint8_t) ((offset >> 14) & 0x7F);
    p[9] = (uint8_t) ((offset >> 7) & 0x7F);
    p[10] = (uint8_t) (offset & 0x7F);
    p[127] = 0xF7;
    return p;
}

/** The 98 bytes of a data packet, with their top bits gathered group by group. */
Bytes unpackData (const Bytes& m)
{
    // Byte 11 + g carries the top bits of group g, with bit 6 belonging to the group's first byte.
    // If bit 6 of byte 11 is set and byte 25 is 05, the first byte out is 85. The caller must have
    // checked for 128 bytes.
    Bytes out;
    for (int g = 0; g < 14; ++g)
        for (int k = 0; k < 7; ++k)
            out.push_back ((uint8_t) ((((m[(size_t) (11 + g)] >> (6 - k)) & 1) << 7) | m[(size_t) (25 + 7 * g + k)]));
    return out;
}

int presetSlotOk (const SimModelTraits& t, int slot) { return slot >= 0 && slot < t.presetCount; }

void setCurrentSlot (SimDeviceState& s, int slot)
{
    // The current slot number is held in two places that must change together. The edit buffer is
    // left alone, which the save and swap cases rely on.
    s.deviceState[0] = (uint8_t) slot;
    s.systemSettings[0] = (uint8_t) slot;
}
} // namespace

//==============================================================================
SimRequest FramingBResponder::classify (const Bytes& m) const
{
    // Any MIDI channel is accepted, since the low four bits of the status byte are masked off.
    if (m.size() == 3 && (m[0] & 0xF0) == 0xB0)
        return SimRequest::controlChange;
    if (isVersionQuery (m))
        return SimRequest::versionQuery;
    if (! isB (m) || m[6] != 0x70)
        return SimRequest::unknown;
    switch (m[7])
    {
        case cmdGetGlobal:     return SimRequest::systemSettingsRead;
        case cmdGetPreset:     return SimRequest::presetRead;
        case cmdGetCurrent:    return SimRequest::currentPresetRead;
        case cmdWritePreset:   return SimRequest::presetWrite;
        case cmdSave:          return SimRequest::saveAs;
        case cmdSwitch:        return SimRequest::swap;
        case cmdTempo:         return SimRequest::tempoWrite;
        // Both name commands share one kind, as do the two upload commands below, so respond looks
        // at byte 7 again to tell them apart.
        case cmdIrName:
        case cmdCurrentIrName: return SimRequest::irRecordWrite;
        case cmdIrRead:        return SimRequest::irSamplesRead;
        case cmdUploadStart:
        case cmdIrData:        return SimRequest::irSamplesWrite;
        default:               return SimRequest::unknown;
    }
}

SimResponse FramingBResponder::respond (SimDeviceState& s, const Bytes& m, bool refuse)
{
    SimResponse r;
    r.kind = classify (m);
    // Returns a copy of the response with a note and no reply. Each case calls it before it
    // changes anything, so an ignored message leaves the device state and a running upload as they
    // were.
    auto ignore = [&r] (std::string why) { r.note = std::move (why); return r; };
    const auto expect = [&m] (size_t n) { return m.size() == n; };

    switch (r.kind)
    {
        case SimRequest::versionQuery:
        {
            // Only its length and byte 6 are given, not the framing's head: the standard form
            // keeps the head, the others leave those bytes open.
            Bytes v { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x10 };
            if (form != SimAnswerForm::standard)
                std::fill (v.begin() + 1, v.begin() + 6, openByte (form));
            // Both fields have a fixed width: short texts are padded with zeros and long ones cut,
            // which keeps the reply at 7 + 32 + 8 + 1 = 48 bytes.
            Bytes fw (32, 0), name (8, 0);
            std::memcpy (fw.data(), s.firmwareVersion.data(), std::min<size_t> (32, s.firmwareVersion.size()));
            std::memcpy (name.data(), s.deviceName.data(), std::min<size_t> (8, s.deviceName.size()));
            v.insert (v.end(), fw.begin(), fw.end());
            v.insert (v.end(), name.begin(), name.end());
            v.push_back (0xF7);
            r.replies.push_back (v);
            return r;
        }
        case SimRequest::controlChange:
        {
            // Control 60 selects a preset. Naming the slot that is already current is left to the
            // behaviour option, while another slot is loaded through applyControlChange.
            if (m[1] == 60 && m[2] == s.currentPreset())
                reloadPreset (s, t, m[2], behaviour.onSelectCurrent);
            else
                borel::applyControlChange (s, m[1], m[2]);
            // A model chosen for a block (not 0, which switches it off) is reported back with the
            // block's bytes as the device now holds them: the block notice, or for the amp the
            // amp notice with the cabinet and microphone.
            const int cc = m[1];
            const auto& e = s.editBuffer;
            // This runs after the change has been applied, because the notice is built from the
            // edit buffer.
            if (cc >= 1 && cc <= 8 && m[2] != 0)
            {
                Bytes d { 0x00 };
                if (cc == 3)
                {
                    // The amp notice has 12 data bytes, which frame turns into 21; the other
                    // blocks send 10, which makes 19.
                    d.insert (d.end(), { e[3], e[9], e[10] });
                    d.insert (d.end(), e.begin() + 25, e.begin() + 32);
                    d.push_back (e[67]);
                }
                else
                {
                    d.insert (d.end(), { (uint8_t) cc, e[(size_t) cc] });
                    // Each block owns seven bytes from 11 + 7 * (cc - 1), so control 6 sends bytes
                    // 46 to 52.
                    d.insert (d.end(), e.begin() + 11 + 7 * (cc - 1), e.begin() + 18 + 7 * (cc - 1));
                }
                r.replies.push_back (borel::frame (cc == 3 ? cmdAmpNotice : cmdBlockNotice, d));
            }
            return r;
        }

        case SimRequest::systemSettingsRead:
        {
            if (! expect (10))
                return ignore ("wrong length");
            Bytes d { openByte (form) }; // byte 8 is open
            d.insert (d.end(), s.systemSettings.begin(), s.systemSettings.end());
            r.replies.push_back (borel::frame (cmdGlobalData, d));
            return r;
        }
        case SimRequest::presetRead:
        case SimRequest::currentPresetRead:
        {
            if (! expect (10))
                return ignore ("wrong length");
            const bool current = r.kind == SimRequest::currentPresetRead;
            // A current read ignores byte 8 of the request and returns the edit buffer, unsaved
            // changes included, under the current slot's number.
            const int slot = current ? s.currentPreset() : m[8];
            if (! current && ! presetSlotOk (t, slot))
                return ignore ("slot out of range");
            Bytes d { (uint8_t) slot };
            const auto& p = current ? s.editBuffer : s.presets[(size_t) slot];
            d.insert (d.end(), p.begin(), p.end());
            r.replies.push_back (borel::frame (current ? cmdCurrentData : cmdPresetData, d));
            return r;
        }
        case SimRequest::presetWrite:
        {
            // Eight head bytes, the slot, the preset itself and F7.
            if (! expect (10 + borel::presetSize))
                return ignore ("wrong length");
            const int slot = m[8];
            if (! presetSlotOk (t, slot))
                return ignore ("slot out of range");
            // The slot is filled, and its flag set if the option asks for it, before reloadPreset
            // runs, so that a reload can work from the new contents.
            s.presets[(size_t) slot].assign (m.begin() + 9, m.begin() + 9 + borel::presetSize);
            if (behaviour.storesOwnFlag)
                s.presets[(size_t) slot][(size_t) ownFlagByte (t)] |= 0x40;
            reloadPreset (s, t, slot, behaviour.afterWrite);
            // The 10-byte acknowledgement: byte 7 = 0E, byte 8 left open.
            r.replies.push_back (borel::frame (cmdWritePreset, { openByte (form) }));
            return r;
        }
        case SimRequest::saveAs:
        {
            if (! expect (11) || ! presetSlotOk (t, m[9]) || ! presetSlotOk (t, m[8]))
                return ignore ("wrong length or slot");
            // The preset bytes come from the edit buffer and not from slot m[8]. The save gets no
            // reply.
            s.presets[(size_t) m[9]] = s.editBuffer;
            // It names the slot it saves from as well: the target takes that slot's IR.
            if (m[8] != m[9])
                s.presetIrs[(size_t) m[9]] = s.presetIrs[(size_t) m[8]];
            // Moving the number is enough: the edit buffer already equals what was just stored in
            // the target.
            setCurrentSlot (s, m[9]);
            return r;
        }
        case SimRequest::swap:
        {
            if (! expect (11) || ! presetSlotOk (t, m[8]) || ! presetSlotOk (t, m[9]))
                return ignore ("wrong length or slot");
            // Samples are kept outside the preset bytes, so both lists must be swapped for a
            // preset to keep its IR.
            std::swap (s.presets[m[8]], s.presets[m[9]]);
            std::swap (s.presetIrs[m[8]], s.presetIrs[m[9]]);
            // With slot 2 current and 2 and 5 swapped, followsPreset makes 5 current and keeps the
            // edit buffer, while reloadsSlot stays on 2 and loads what came from 5. With another
            // setting neither the number nor the buffer changes.
            if (const int current = s.currentPreset(); current == m[8] || current == m[9])
            {
                if (behaviour.onSwapCurrent == SimSwapCurrent::followsPreset)
                    setCurrentSlot (s, current == m[8] ? m[9] : m[8]);
                else if (behaviour.onSwapCurrent == SimSwapCurrent::reloadsSlot)
                    borel::selectPreset (s, current);
            }
            // The 11-byte echo: byte 7 = 2C, bytes 8 and 9 left open.
            r.replies.push_back (borel::frame (cmdSwitch, { openByte (form), openByte (form) }));
            return r;
        }
        case SimRequest::tempoWrite:
            if (! expect (12))
                return ignore ("wrong length");
            // Bytes 9 and 10 are the high and low four bits of the tempo, as in factoryPreset: 120
            // arrives as 7 and 8. The stored preset keeps its old tempo until a save.
            s.editBuffer[borel::tempoHigh] = m[9];
            s.editBuffer[borel::tempoLow] = m[10];
            return r;

        case SimRequest::irRecordWrite:
        {
            // Eight head bytes, the slot, a length byte with ten characters, and F7 make 21.
            if (! expect (21) || ! presetSlotOk (t, m[8]))
                return ignore ("wrong length or slot");
            // The stored name of the current slot is the edit buffer's too.
            if (m[7] == cmdIrName)
                std::copy (m.begin() + 9, m.begin() + 20, s.presets[m[8]].begin() + borel::irNameLengthByte);
            // cmdCurrentIrName changes the edit buffer alone, whichever slot it names, though that
            // slot must still be in range.
            if (m[7] == cmdCurrentIrName || m[8] == s.currentPreset())
                std::copy (m.begin() + 9, m.begin() + 20, s.editBuffer.begin() + borel::irNameLengthByte);
            return r;
        }
        case SimRequest::irSamplesRead:
        {
            // A read request carries the offset 7F 7F 7F and its slot in byte 11. The length test
            // comes first so that these bytes exist.
            if (! expect (128) || m[8] != 0x7F || m[9] != 0x7F || m[10] != 0x7F || ! presetSlotOk (t, m[11]))
                return ignore ("wrong form or slot");
            const auto ir = borel::irBytes (s.presetIrs[m[11]].samples);
            for (int p = 0; p < dataPackets; ++p)
            {
                auto pk = irPacket (cmdIrData, packetBytes * p);
                int sum = 0;
                for (int i = 0; i < packetBytes; ++i)
                {
                    const size_t at = (size_t) (packetBytes * p + i);
                    // The last packet starts at 8134, so it has 58 bytes of the IR and 40 zeros.
                    const uint8_t byte = at < ir.size() ? ir[at] : 0;
                    sum += byte;
                    // The reverse of unpackData: byte 9 of a packet is the third of group 1, so
                    // its top bit goes to bit 4 of message byte 12.
                    if (byte & 0x80)
                        pk[(size_t) (11 + i / 7)] |= (uint8_t) (1 << (6 - i % 7));
                    pk[(size_t) (25 + i)] = byte & 0x7F;
                }
                // 98 bytes can add up to 24990, more than two 7-bit bytes hold, so the sum wraps
                // at 14 bits: 20000 becomes 3616 and is sent as 28 and 32 (decimal).
                sum %= 16384;
                pk[123] = (uint8_t) (sum >> 7);
                pk[124] = (uint8_t) (sum & 0x7F);
                r.replies.push_back (pk);
            }
            // A closing packet without data follows the 84 data packets, so one read gives 85
            // replies.
            r.replies.push_back (irPacket (cmdUploadStart, endOffset));
            return r;
        }
        case SimRequest::irSamplesWrite:
        {
            if (! expect (128))
                return ignore ("wrong length");
            // Skips the F0 and F7 at the ends. The shifts below join 7-bit values and would
            // overlap if a byte had its top bit set.
            for (size_t i = 1; i + 1 < m.size(); ++i)
                if (m[i] > 0x7F)
                    return ignore ("data byte above 7F");
            // Command and offset together give the step: the start command with offset 0 opens an
            // upload, data packets follow, a data command with the end offset brings the total,
            // and the start command with any other offset finishes.
            const int offset = offsetOf (m);
            if (m[7] == cmdUploadStart && offset == 0)
            {
                if (! presetSlotOk (t, m[11]))
                    return ignore ("slot out of range");
                // A new start throws away an upload still under way. The buffer holds all 8232
                // bytes so that the last packet fits whole.
                upload = {};
                upload.slot = m[11];
                upload.data.assign ((size_t) (dataPackets * packetBytes), 0);
                r.replies.push_back (uploadReply (form, 'f'));
                return r;
            }
            // A slot below 0 means that no upload is running.
            if (upload.slot < 0)
                return ignore ("no upload started");
            if (m[7] == cmdIrData && offset != endOffset)
            {
                const int p = offset / packetBytes;
                // The offset must be a multiple of 98 and agree with the packet number in bytes
                // 125 and 126: offset 196 needs number 2. The limit on p also keeps the copy below
                // inside the buffer.
                if (offset % packetBytes != 0 || p >= dataPackets || (m[125] << 7 | m[126]) != p)
                    return ignore ("bad offset or packet number");
                const auto data = unpackData (m);
                int sum = 0;
                for (auto b : data)
                    sum += b;
                if ((m[123] << 7 | m[124]) != (sum & 0x3FFF))
                    return ignore ("bad packet sum");
                std::copy (data.begin(), data.end(), upload.data.begin() + offset);
                // One bit per packet, set only once its sum holds: packet 70 is bit 6 of the
                // second word. Packets may come in any order, and a repeated one overwrites the
                // earlier data.
                upload.seen[p / 64] |= 1ull << (p % 64);
                r.replies.push_back (uploadReply (form, 'f'));
                return r;
            }
            if (m[7] == cmdIrData)
            {
                // Every byte of packet p's group j counts 14 - j times.
                uint64_t total = 0;
                // The weights let the total notice bytes that landed in the wrong group, which a
                // plain sum would miss. The largest possible total, 15743700, fits the 28 bits
                // sent.
                for (int p = 0; p < dataPackets; ++p)
                    for (int i = 0; i < packetBytes; ++i)
                        total += (uint64_t) upload.data[(size_t) (p * packetBytes + i)] * (uint64_t) (14 - i / 7);
                const uint32_t sent = (uint32_t) m[11] << 21 | (uint32_t) m[12] << 14 | (uint32_t) m[13] << 7 | m[14];
                // The packet must also repeat the upload's slot and carry number 84, one past the
                // last data packet. The result is only remembered here: the answer is 'f' either
                // way, and the verdict comes with the final packet.
                upload.totalHolds = sent == (total & 0x0FFFFFFF) && m[25] == upload.slot && (m[125] << 7 | m[126]) == dataPackets;
                r.replies.push_back (uploadReply (form, 'f'));
                return r;
            }
            // The final packet.
            const bool complete = upload.seen[0] == ~0ull && upload.seen[1] == (1ull << (dataPackets - 64)) - 1;
            // This is the one place where refuse has an effect. The 'f' looks like the answer to
            // an accepted packet, and since the upload is dropped the sender must begin again with
            // a start packet.
            if (! complete || ! upload.totalHolds || refuse)
            {
                r.note = refuse ? "upload refused" : "upload incomplete";
                r.replies.push_back (uploadReply (form, 'f'));
                upload = {};
                return r;
            }
            auto& ir = s.presetIrs[(size_t) upload.slot];
            ir.samples.assign (2048, 0.0f);
            // The bytes are taken as 2048 four-byte floats in the host's byte order, as irBytes
            // writes them. The copy must come before upload is cleared.
            std::memcpy (ir.samples.data(), upload.data.data(), irSize);
            upload = {};
            r.replies.push_back (uploadReply (form, 'v'));
            return r;
        }
        default:
            return ignore ("unknown message");
    }
}

std::unique_ptr<SimResponder> makeFramingBResponder (const SimModelTraits& traits)
{
    return std::make_unique<FramingBResponder> (traits);
}

//==============================================================================
namespace borel
{
namespace
{
// The longest have 13 characters, which leaves room for a space and a four-digit slot within the
// 18 of a preset name.
const char* const names[] = { "Clean Glass", "Crunch 800", "Lead: Hot!", "Ambient, Wide", "Blues & Tweed", "Drop-D Riff" };
} // namespace

Bytes frame (uint8_t cmd, const Bytes& data)
{
    // Data starts at byte 8 and the message is nine bytes longer than the data. Nothing is masked,
    // so callers must pass bytes below 80.
    Bytes m { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, cmd };
    m.insert (m.end(), data.begin(), data.end());
    m.push_back (0xF7);
    return m;
}

Bytes encodeName (const std::string& text, int field, bool ir)
{
    const char* alphabet = ir ? irAlphabet : presetAlphabet;
    Bytes out ((size_t) field + 1, 0);
    int n = 0;
    for (char c : text)
    {
        if (n == field)
            break;
        // Characters outside the alphabet are dropped and not counted. The test for 0 is needed
        // because strchr also finds the terminating zero. "CAB 5" as an IR name becomes 5, 12, 10,
        // 11, 37, 5 and five zeros.
        if (const char* at = std::strchr (alphabet, c); at != nullptr && c != 0)
            out[(size_t) (1 + n++)] = (uint8_t) (at - alphabet);
    }
    out[0] = (uint8_t) n;
    return out;
}

std::string presetName (const Bytes& p)
{
    std::string s;
    // A length above 18 is cut to 18, and codes outside the alphabet are skipped.
    for (int i = 0; i < std::min<int> (p[nameLengthByte], 18); ++i)
        if (p[(size_t) (nameLengthByte + 1 + i)] < 72)
            s += presetAlphabet[p[(size_t) (nameLengthByte + 1 + i)]];
    return s;
}

std::string irName (const Bytes& p)
{
    std::string s;
    // Unlike in a preset name, a length above 10 means that there is no name; factoryPreset writes
    // 20 for that.
    if (p[irNameLengthByte] > 10)
        return s;
    for (int i = 0; i < p[irNameLengthByte]; ++i)
        if (p[(size_t) (irNameLengthByte + 1 + i)] < 40)
            s += irAlphabet[p[(size_t) (irNameLengthByte + 1 + i)]];
    return s;
}

Bytes irBytes (const std::vector<float>& samples)
{
    // The result is 8192 bytes whatever the input: fewer than 2048 samples are padded with zeros,
    // more are cut.
    Bytes b ((size_t) irSize, 0);
    std::memcpy (b.data(), samples.data(), std::min<size_t> ((size_t) irSize, samples.size() * 4));
    return b;
}

Bytes factoryPreset (uint32_t seed, int slot)
{
    // The generator depends on seed and slot alone, so a preset does not depend on which others
    // were built. Adding or moving a draw below changes the values drawn after it.
    Rng rng (seed * 131u + (uint32_t) slot * 977u + 7u + 0x5A5Au);
    Bytes p ((size_t) presetSize, 0);
    // Block bytes 1..8 hold a model, a quarter of them switched off; the cabinet a built-in one.
    // Entries of the lists of blocks 1..8 (compressor, effect, amp, equaliser, noise gate,
    // modulation, delay, reverb), BYPASS included; amp numbers 1..25 have no gaps.
    static constexpr int listEntries[9] = { 0, 2, 13, 26, 2, 2, 14, 7, 5 };
    for (int b = 1; b <= 8; ++b)
        p[(size_t) b] = rng.below (4) == 0 ? 0 : (uint8_t) (1 + rng.below (9) % (listEntries[b] - 1));
    p[9] = (uint8_t) (1 + rng.below (25));
    p[10] = (uint8_t) (1 + rng.below (4));   // microphone, numbered from 1
    for (int i = 11; i < 67; ++i)
        p[(size_t) i] = (uint8_t) rng.below (100);
    // The bytes ahead of the modulation and delay parameters name their routing parameter (the
    // sixth), which holds 1 after the amp or 0 before it.
    p[46] = 6;
    // These fixed values must follow the random fill of bytes 11 to 66, which would overwrite
    // them.
    p[53] = 6;
    p[52] = (uint8_t) (slot % 2);
    // Together with byte 52 this takes slots 0 to 3 through all four combinations of the two
    // routings.
    p[59] = (uint8_t) ((slot / 2) % 2);
    p[67] = (uint8_t) rng.below (3);         // microphone position 0..2
    // Slot 5 has a name that fills the field of 18 exactly.
    const std::string name = slot == 5 ? "Eighteen Chars Max" : std::string (names[slot % 6]) + " " + std::to_string (slot);
    const auto n = encodeName (name, 18, false);
    std::copy (n.begin(), n.end(), p.begin() + nameLengthByte);
    // Every fourth slot from 1 carries its own IR (cabinet 100); the rest have no IR name.
    if (slot % 4 == 1)
    {
        const auto irn = encodeName ("CAB " + std::to_string (slot), 10, true);
        std::copy (irn.begin(), irn.end(), p.begin() + irNameLengthByte);
        p[9] = 100;
    }
    else
        p[irNameLengthByte] = 20;
    p[98] = 20;
    p[99] = (uint8_t) rng.below (100);
    // Tempos run from 60 to 179. Values above 127 do not fit one data byte, hence the split: 179
    // is stored as 11 and 3.
    const int bpm = 60 + rng.below (120);
    p[tempoHigh] = (uint8_t) (bpm >> 4);
    p[tempoLow] = (uint8_t) (bpm & 0x0F);
    p[102] = (uint8_t) rng.below (100);
    return p;
}

SimDeviceState seedState (const SimModelTraits& t, uint32_t seed)
{
    SimDeviceState s;
    Rng rng (seed);
    s.firmwareVersion = t.firmwareVersion;
    s.deviceName = t.deviceName;
    for (int slot = 0; slot < t.presetCount; ++slot)
    {
        s.presets.push_back (factoryPreset (seed, slot));
        SimIr ir;
        ir.record.assign (36, 0);
        ir.samples.assign ((size_t) t.irSampleCount, 0.0f);
        // The same slots to which factoryPreset gives an IR name, so the two tests must stay
        // alike. The noise is written from the last sample backwards: it is strongest at the end
        // and has fallen to about 0.37 of that 150 samples earlier.
        if (slot % 4 == 1)
            for (int k = 0; k < t.irSampleCount; ++k)
                ir.samples[(size_t) (t.irSampleCount - 1 - k)] = (rng.unit() * 2.0f - 1.0f) * std::exp (-(float) k / 150.0f);
        s.presetIrs.push_back (std::move (ir));
    }
    s.deviceState.assign ((size_t) t.deviceStateSize, 0);
    // Byte 0 is the current slot and bytes 1 to 6 are those that controls 62, 64, 66 and 67 to 69
    // set.
    s.systemSettings = { 0, 64, 80, 3, 1, 0, 1 };
    // Comes after the presets and both settings arrays have been filled, because it copies a
    // preset and writes byte 0 of each array. Slot 1 exists only with two or more presets.
    selectPreset (s, 1);
    s.lastEditorVersion.assign (4, 0);
    return s;
}

bool selectPreset (SimDeviceState& s, int slot)
{
    // A slot out of range changes nothing. A valid one replaces the edit buffer, and unsaved
    // changes are lost.
    if (slot < 0 || slot >= (int) s.presets.size())
        return false;
    s.editBuffer = s.presets[(size_t) slot];
    setCurrentSlot (s, slot);
    return true;
}

void applyControlChange (SimDeviceState& s, uint8_t cc, uint8_t v)
{
    auto& e = s.editBuffer;
    auto& g = s.systemSettings;
    // Controls 0 to 10 go straight to the byte of the same number, and switching the amp off
    // clears the cabinet too. Controls 11 to 58 are six for each of the eight blocks and skip the
    // first of the block's seven bytes: 41 writes byte 47 and 58 writes byte 66. Numbers without a
    // branch below are ignored.
    if (cc <= 10)
    {
        e[cc] = v;
        if (cc == 3 && v == 0)
            e[9] = 0;
    }
    else if (cc <= 58)
        e[(size_t) (12 + 7 * ((cc - 11) / 6) + (cc - 11) % 6)] = v;
    else if (cc == 59) e[67] = v;
    else if (cc == 60) selectPreset (s, v);
    else if (cc == 62) g[1] = v;
    else if (cc == 64) g[2] = v;
    else if (cc == 66) g[3] = v;
    else if (cc >= 67 && cc <= 69) g[(size_t) (cc - 63)] = v;
    else if (cc == 71) e[98] = v;
    else if (cc == 73) e[99] = v;
    else if (cc == 74) e[102] = v;
}
} // namespace borel
} // namespace lumen::sim
