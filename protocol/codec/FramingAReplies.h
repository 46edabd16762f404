#pragma once

#include "protocol/codec/FramingA.h"
#include "protocol/codec/FramingARequests.h"

/** Parsers of every framing-A reply and device message the five framing-A models receive.

    Each takes one complete incoming message and returns nothing when the message is not that
    reply: another command or op, or too short to hold the bytes the reply form carries (such a
    reply is "not mine" and the request is sent again). A parser never reads past the message.
    Slots, parts and offsets come back as received; whether they lie in range is the caller's
    business (the reply is then consumed and its data dropped).
*/
namespace framingA::reply
{
/** Version reply: any message of exactly 45 bytes. Zero bytes add nothing to the texts. */
struct Version { std::string name, version; };
std::optional<Version> version (ByteView m);

/** 62 03: byte 6, 0 = the device refuses this editor. */
std::optional<bool> editorVersionAccepted (ByteView m);

/** 15 02: bytes 6 .. 6 + n - 1 (the answer to both the read and the write). */
std::optional<std::vector<uint8_t>> deviceState (ByteView m, size_t n);

/** 03 02: tempo high, low and, when asked for, the extra byte 8. */
struct Tempo { uint8_t high = 0, low = 0, extra = 0; };
std::optional<Tempo> tempo (ByteView m, bool withExtra);

/** 0D 02: chain order (n bytes from byte 6), then the routing flags byte on models whose
    scenes carry one (without it the flags read 0). */
struct ModuleLink { std::vector<uint8_t> order; uint8_t flags = 0; };
std::optional<ModuleLink> moduleLink (ByteView m, size_t chainLength, bool withFlags);

/** 0F 02: the CC table, n raw bytes from byte 6. */
std::optional<std::vector<uint8_t>> ccTable (ByteView m, size_t n);

/** 05 02: the two processor loads in percent, bytes 6 and 7. */
struct CpuLoad { int cpu1 = 0, cpu2 = 0; };
std::optional<CpuLoad> cpuLoad (ByteView m);

/** 14 02: the pair-packed system settings block of n bytes. */
std::optional<std::vector<uint8_t>> systemSettings (ByteView m, size_t n);

/** 13 02: the model's `n` pedal bytes (9: Ostra family, 5: Elvar) and the pedal state
    (byte 13, not stored). */
struct Pedal { std::array<uint8_t, 9> sceneBytes {}; uint8_t state = 0; };
std::optional<Pedal> pedal (ByteView m, size_t n = 9);

/** 18 02 (4 bytes) and 19 02 (8 bytes) from byte 6. */
std::optional<std::vector<uint8_t>> loop (ByteView m);
std::optional<std::vector<uint8_t>> drum (ByteView m);

/** 0B 02 (stored preset) or 0C 02 (current preset): slot byte 6 (0C: not meaningful), part
    byte 7, one pair-packed scene from byte 8; without part byte (one message per preset) the
    scene starts at byte 7 and the part is 0. */
struct PresetPart { uint8_t slot = 0, part = 0; std::vector<uint8_t> scene; };
std::optional<PresetPart> presetPart (ByteView m, uint8_t cmd, size_t sceneSize, bool withPart = true);
/** The slot and part of the reply presetPart takes, without the scene: what a check compares
    with its request before it unpacks the scene. Nothing exactly when presetPart gives nothing. */
struct PresetPartKey { uint8_t slot = 0, part = 0; };
std::optional<PresetPartKey> presetPartKey (ByteView m, uint8_t cmd, size_t sceneSize, bool withPart = true);

/** cmd 03 (or another reply op) with a status byte at `statusIndex`. */
std::optional<uint8_t> ackStatus (ByteView m, uint8_t cmd, uint8_t op, size_t statusIndex);
/** cmd op with no content that is read. */
bool ack (ByteView m, uint8_t cmd, uint8_t op);

/** 09 02 / 6C 02: slot byte 6, the 36-byte record pair-packed from byte 7. */
struct IRCrcAndName { uint8_t slot = 0; std::array<uint8_t, 36> record {}; };
std::optional<IRCrcAndName> irCrcAndName (ByteView m, uint8_t cmd);
/** The slot of the reply irCrcAndName takes. Nothing exactly when irCrcAndName gives nothing. */
std::optional<uint8_t> irCrcAndNameSlot (ByteView m, uint8_t cmd);

/** 10/11/6A/6B 02: pair-packed {u16 slot, u16 offset, 128 bytes} from byte 6. */
struct IRChunk { uint16_t slot = 0, offset = 0; std::array<uint8_t, 128> data {}; };
std::optional<IRChunk> irChunk (ByteView m, uint8_t cmd);
/** The slot and offset of the reply irChunk takes, without its data. Nothing exactly when
    irChunk gives nothing. */
struct IRChunkKey { uint16_t slot = 0, offset = 0; };
std::optional<IRChunkKey> irChunkKey (ByteView m, uint8_t cmd);

/** The capture-slot count reply: any message of exactly 37 bytes; bytes 28 and 29. */
struct BlackBoxGen { uint8_t slotCount = 0, extra = 0; };
std::optional<BlackBoxGen> blackBoxGen (ByteView m);

/** 58 02: the packet header and the 128-byte info record; its name is the first 32 bytes. */
struct BlackBoxInfo { request::PacketHeader header; std::array<uint8_t, 128> info {}; std::string name; };
std::optional<BlackBoxInfo> blackBoxInfo (ByteView m);

/** 58 03: the acknowledged packet's header. */
std::optional<request::PacketHeader> blackBoxAck (ByteView m);

/** A device notice: exactly 15 bytes, 7E 02, subject command, op, d8..d13. */
struct Notice { uint8_t subject = 0, op = 0; std::array<uint8_t, 6> d {}; };
std::optional<Notice> notice (ByteView m);
} // namespace framingA::reply
