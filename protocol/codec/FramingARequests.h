#pragma once

#include "protocol/codec/FramingA.h"

/** Builders of every framing-A request the five framing-A models send. Each returns the complete
    message, F0 to F7. Slot, part and value arguments are masked to 7 bits where the wire
    carries them raw; the callers keep them in range. */
namespace framingA::request
{
SysexBytes versionQuery();          ///< F0 43 58 00 F7
SysexBytes blackBoxGenQuery();      ///< F0 43 58 60 F7

/** 62 01 a b c d, from an "a.b.c.d" version text; nothing unless it has exactly four parts. */
std::optional<SysexBytes> editorVersion (const std::string& versionText);

SysexBytes getBPM();
/** 03 01 high low extra (the toolbar's tempo write, sent without check). */
SysexBytes setBPM (uint8_t high, uint8_t low, uint8_t extra);
SysexBytes getSystemSet();
/** 05 00: the device's two processor loads (Elvar). */
SysexBytes getCPU();
SysexBytes setSystemSet (const uint8_t* block, size_t n);
SysexBytes getDeviceState();
SysexBytes setDeviceState (uint8_t preset, uint8_t block);
SysexBytes getMidiPara();
SysexBytes setMidiPara (const uint8_t* table, size_t n);
SysexBytes getModuleLink();
/** 0D 01 order[n] flags, raw form (20 bytes for a 12-block chain). */
SysexBytes setModuleLink (uint8_t flags, const uint8_t* order, size_t n);
/** The chain order alone, without the routing byte (models without routing pairs). */
SysexBytes setModuleOrder (const uint8_t* order, size_t n);
SysexBytes getPedalSet();
/** 13 01 from the scene's `n` pedal bytes (9 from byte 122 on the Ostra family: 19 bytes;
    5 from byte 121 on Elvar: 14 bytes): the two assignments go as low, high nibble. */
SysexBytes setPedalSet (const uint8_t* pedalBytes, size_t n = 9);
SysexBytes getLoop();
SysexBytes setLoop (const uint8_t* loopBlock);   ///< four bytes, then four zero bytes
SysexBytes getDrum();
SysexBytes setDrum (const uint8_t* drumBlock);   ///< eight bytes
SysexBytes setBulkMode (uint8_t c);

SysexBytes getOnePresetPart (uint8_t slot, uint8_t part);
SysexBytes getCurrentPresetPart (uint8_t part);
/** 0B 01 slot part + the pair-packed scene. */
SysexBytes writePresetPart (uint8_t slot, uint8_t part, const uint8_t* scene, size_t sceneSize);
/** 0B 01 slot + the pair-packed preset (one message per preset, no part byte). */
SysexBytes writePreset (uint8_t slot, const uint8_t* preset, size_t presetSize);
/** 0C 01 preset part + the pair-packed scene (scene copy into the device's current preset). */
SysexBytes writeCurrentPresetPart (uint8_t preset, uint8_t part, const uint8_t* scene, size_t sceneSize);
SysexBytes saveAsPreset (uint8_t current, uint8_t target);
SysexBytes swapPreset (uint8_t source, uint8_t target);
/** 12 01 preset + `nameLength` name bytes (zero padded). */
SysexBytes renamePreset (uint8_t preset, const uint8_t* name, size_t n, size_t nameLength);
SysexBytes setUserFactory (uint8_t flag);

/** 09 00 slot (preset IR) or 6C 00 slot (IR library). */
SysexBytes getIRCrcAndName (uint8_t cmd, uint8_t slot);
/** 09 01 slot or 6C 01 slot + the pair-packed 36-byte record (62 bytes). */
SysexBytes setIRCrcAndName (uint8_t cmd, uint8_t slot, const uint8_t* record36);
/** 10/11/6A/6B 00 pair(slot) pair(offset) 00 00. */
SysexBytes getIRChunk (uint8_t cmd, uint16_t slot, uint16_t offset);
/** Rewrites the offset of a getIRChunk request in place. */
void setIRChunkOffset (SysexBytes& request, uint16_t offset);
/** 10/11/6A/6B 01 + pair-packed {u16 slot, u16 offset, 128 bytes} (205 bytes). */
SysexBytes setIRChunk (uint8_t cmd, uint16_t slot, uint16_t offset, const uint8_t* data128);
SysexBytes deleteIR (uint8_t slot);
SysexBytes pasteIR (uint8_t source, uint8_t target);
SysexBytes deleteCollectionIR (uint8_t slot);
SysexBytes applyCollectionIR (uint8_t slot);
/** 61 01 + pair-packed {u32 offset, 128 picture bytes} (205 bytes). */
SysexBytes bootPictureChunk (uint32_t offset, const uint8_t* data128);

//==============================================================================
// Capture slots: long messages of command 58.

/** The 12-byte `syx_pkg_item_t` packet header. */
struct PacketHeader
{
    uint8_t headerByte = 0, slot = 0, op = 0, type = 0;
    uint32_t offset = 0, total = 0;

    std::array<uint8_t, 12> toBytes() const;
    static PacketHeader fromBytes (const uint8_t* p);
};

constexpr size_t longMessageChunk = 136;

/** F0 43 58 70 58 op + the seven-bit packed {header, data} + F7. */
SysexBytes longMessage (uint8_t op, const PacketHeader& header, const uint8_t* data, size_t n);
SysexBytes getBlackBoxInfo (uint8_t slot);
SysexBytes setBlackBoxInfo (uint8_t headerByte, uint8_t slot, const uint8_t* info128);
SysexBytes deleteBlackBox (uint8_t headerByte, uint8_t slot);
/** The 61 packets of a capture upload: 1024 float32 of each filter, little-endian. */
std::vector<SysexBytes> loadBlackBox (uint8_t headerByte, uint8_t slot, uint8_t type,
                                      const float* filter1, const float* filter2);
} // namespace framingA::request
