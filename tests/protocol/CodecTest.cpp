#include "protocol/codec/FramingARequests.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/codec/WriteCheck.h"
#include "protocol/codec/WriteLists.h"
#include "catalogue/DeviceId.h"
#include "tests/sim/SimCodec.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace framingA;

namespace
{
SysexBytes hex (std::initializer_list<int> v)
{
    SysexBytes b;
    for (int x : v)
        b.push_back ((uint8_t) x);
    return b;
}
} // namespace

TEST (PairPacking, KnownPairsAndRoundTrip)
{
    struct Case { std::vector<uint8_t> in; SysexBytes packed; };
    const Case cases[] = {
        { { 0xFF, 0xFF }, hex ({ 0x03, 0x7F, 0x7F }) },
        { { 0x80, 0x01 }, hex ({ 0x02, 0x00, 0x01 }) },
        { { 0x00, 0x80 }, hex ({ 0x00, 0x01, 0x00 }) },
        { { 0x64, 0x51 }, hex ({ 0x01, 0x48, 0x51 }) },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (pairPack (c.in), c.packed);
        EXPECT_EQ (pairUnpack (c.packed.data(), 1), c.in);
        const auto word = pairPack16 ((uint16_t) (c.in[0] | (c.in[1] << 8)));
        EXPECT_EQ (SysexBytes (word.begin(), word.end()), c.packed);
    }

    std::vector<uint8_t> all (256);
    for (int i = 0; i < 256; ++i)
        all[(size_t) i] = (uint8_t) (i * 7 + 3);
    const auto packed = pairPack (all);
    ASSERT_EQ (packed.size(), 384u);
    for (auto b : packed)
        EXPECT_LT (b, 0x80);
    EXPECT_EQ (pairUnpack (packed.data(), 128), all);

    EXPECT_EQ (pairUnpack16 (pairPack16 (2016).data()), 2016);
}

TEST (SevenBitPacking, SizesAndRoundTrip)
{
    EXPECT_EQ (sevenBitPackedSize (148), 170u);
    EXPECT_EQ (sevenBitPackedSize (140), 160u);
    EXPECT_EQ (sevenBitPackedSize (44), 51u);
    EXPECT_EQ (sevenBitPackedSize (12), 14u);

    std::vector<uint8_t> data (148);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t) (0xA5 ^ (i * 31));
    const auto packed = sevenBitPack (data.data(), data.size());
    for (auto b : packed)
        EXPECT_LT (b, 0x80);
    EXPECT_EQ (sevenBitUnpack (packed.data(), packed.size(), data.size()), data);
    // A truncated stream yields only the whole bytes it holds.
    EXPECT_EQ (sevenBitUnpack (packed.data(), 8, 100).size(), 7u);

    // The bytes of the device's own packing, at every length around a group's edges.
    for (size_t n : { 0, 1, 6, 7, 8, 13, 14, 15, 148 })
    {
        const std::vector<uint8_t> part (data.begin(), data.begin() + (long) n);
        const auto ours = sevenBitPack (part.data(), n);
        EXPECT_EQ (std::vector<uint8_t> (ours.begin(), ours.end()), lumen::sim::sevenBitPack (part.data(), n)) << n;
        EXPECT_EQ (sevenBitUnpack (ours.data(), ours.size(), n), part) << n;
    }
}

TEST (Requests, GoldenBytes)
{
    using namespace framingA::request;
    const uint8_t order[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    const uint8_t pedal[9] = { 1, 8, 9, 0x25, 0x15, 0, 100, 0, 100 };
    const uint8_t loopBlock[4] = { 1, 2, 3, 4 };
    const uint8_t drumBlock[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    const uint8_t name[5] = { 'C', 'l', 'e', 'a', 'n' };

    struct Case { const char* what; SysexBytes got, want; };
    const Case cases[] = {
        { "version query", versionQuery(), hex ({ 0xF0, 0x43, 0x58, 0x00, 0xF7 }) },
        { "capture count query", blackBoxGenQuery(), hex ({ 0xF0, 0x43, 0x58, 0x60, 0xF7 }) },
        { "short get", getSystemSet(), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x14, 0x00, 0xF7 }) },
        { "editor version", *editorVersion ("2.6.10.9"),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x62, 0x01, 0x02, 0x06, 0x0A, 0x09, 0, 0, 0, 0, 0xF7 }) },
        { "bulk mode", setBulkMode (1), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x75, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "chain order write", setModuleLink (0, order, 12),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x0D, 0x01, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x00, 0xF7 }) },
        { "device state write", setDeviceState (127, 3), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x15, 0x01, 0x7F, 0x03, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "tempo write", setBPM (3, 0x60, 3), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x03, 0x01, 0x03, 0x60, 0x03, 0, 0, 0, 0, 0, 0xF7 }) },
        { "pedal write", setPedalSet (pedal),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x13, 0x01, 1, 8, 9, 5, 2, 5, 1, 0, 0, 100, 0, 100, 0xF7 }) },
        { "loop write", setLoop (loopBlock), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x18, 0x01, 1, 2, 3, 4, 0, 0, 0, 0, 0xF7 }) },
        { "drum write", setDrum (drumBlock), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x19, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7 }) },
        { "stored preset read", getOnePresetPart (5, 2), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x0B, 0x00, 5, 2, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "current preset read", getCurrentPresetPart (1), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x0C, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "save as", saveAsPreset (3, 9), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x07, 0x01, 3, 9, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "swap", swapPreset (1, 2), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x06, 0x01, 1, 2, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "rename", renamePreset (4, name, 5, 16),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x12, 0x01, 4, 'C', 'l', 'e', 'a', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "IR record read", getIRCrcAndName (SYX_CMD_COLLECTION_IR_CRC_NAME, 23),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x6C, 0x00, 23, 0, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "last sample request of slot 5", getIRChunk (SYX_CMD_IR_DATA, 5, 2016),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x03, 0x40, 0x07, 0x00, 0x00, 0xF7 }) },
        { "last sample request of slot 5, its offset rewritten", [] {
              auto r = getIRChunk (SYX_CMD_IR_DATA, 5, 32);
              setIRChunkOffset (r, 2016);
              return r;
          }(),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x10, 0x00, 0x00, 0x0A, 0x00, 0x03, 0x40, 0x07, 0x00, 0x00, 0xF7 }) },
        { "last curve request of slot 5", getIRChunk (SYX_CMD_IR_CURVE, 5, 576),
          hex ({ 0xF0, 0x43, 0x58, 0x70, 0x11, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0xF7 }) },
        { "delete library IR", deleteCollectionIR (7), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x6D, 0x01, 7, 0, 0, 0, 0, 0, 0, 0, 0xF7 }) },
        { "paste IR", pasteIR (2, 3), hex ({ 0xF0, 0x43, 0x58, 0x70, 0x08, 0x01, 2, 3, 0, 0, 0, 0, 0, 0, 0xF7 }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.want) << c.what;

    EXPECT_FALSE (editorVersion ("2.6.10").has_value());
    EXPECT_FALSE (editorVersion ("2.6.10.9.1").has_value());
    EXPECT_EQ ((*editorVersion ("x.7b..3"))[6], 0);
    EXPECT_EQ ((*editorVersion ("x.7b..3"))[7], 7);
}

TEST (Requests, PackedWritesHaveTheirLengths)
{
    using namespace framingA::request;
    std::vector<uint8_t> block (26, 0);
    auto sys = setSystemSet (block.data(), block.size());
    ASSERT_EQ (sys.size(), 46u);
    EXPECT_EQ (SysexBytes (sys.begin() + 6, sys.end() - 1), SysexBytes (39, 0));

    block[16] = 0x64;
    block[17] = 0x51;
    sys = setSystemSet (block.data(), block.size());
    EXPECT_EQ (SysexBytes (sys.begin() + 30, sys.begin() + 33), hex ({ 0x01, 0x48, 0x51 }));
    // The reply parser reads the write's own packed bytes back.
    sys[5] = SYX_OP_DATA;
    EXPECT_EQ (*reply::systemSettings (sys, 26), block);

    std::vector<uint8_t> scene (142, 0x80);
    EXPECT_EQ (writePresetPart (3, 1, scene.data(), scene.size()).size(), 222u);
    const uint8_t rec[36] = {};
    EXPECT_EQ (setIRCrcAndName (SYX_CMD_IR_CRC_NAME, 0, rec).size(), 62u);
    const uint8_t chunk[128] = {};
    EXPECT_EQ (setIRChunk (SYX_CMD_IR_DATA, 0, 0, chunk).size(), 205u);
    EXPECT_EQ (bootPictureChunk (128, chunk).size(), 205u);
}

TEST (Requests, CaptureLongMessages)
{
    using namespace framingA::request;
    const auto info = getBlackBoxInfo (2);
    ASSERT_EQ (info.size(), 177u);
    SysexBytes want = hex ({ 0xF0, 0x43, 0x58, 0x70, 0x58, 0x00, 0x00, 0x04, 0x10 });
    want.resize (176, 0);
    want.push_back (0xF7);
    EXPECT_EQ (info, want);

    const uint8_t record[128] = {};
    EXPECT_EQ (setBlackBoxInfo (0, 1, record).size(), 167u);
    EXPECT_EQ (deleteBlackBox (0, 1).size(), 177u);

    std::vector<float> f1 (1024, 0.25f), f2 (1024, -0.5f);
    const auto packets = loadBlackBox (0, 3, 1, f1.data(), f2.data());
    ASSERT_EQ (packets.size(), 61u);
    for (size_t i = 0; i < 60; ++i)
        EXPECT_EQ (packets[i].size(), 177u);
    EXPECT_EQ (packets.back().size(), 58u);

    // The last packet's header says offset 8160 of 8192 and carries the tail of filter 2.
    const auto& last = packets.back();
    const auto packet = sevenBitUnpack (last.data() + 6, last.size() - 7, 44);
    const auto h = PacketHeader::fromBytes (packet.data());
    EXPECT_EQ (h.slot, 3);
    EXPECT_EQ (h.op, BLACKBOX_OP_LOAD);
    EXPECT_EQ (h.type, 1);
    EXPECT_EQ (h.offset, 8160u);
    EXPECT_EQ (h.total, 8192u);
    EXPECT_EQ (readLE32 (packet.data() + 12), 0xBF000000u);   // -0.5f
}

TEST (Replies, AcceptOnlyTheirOwnWellFormedMessages)
{
    // Builds a reply of `cmd` 02 carrying `body` from byte 6.
    auto replyOf = [] (uint8_t cmd, std::vector<uint8_t> body) {
        SysexBytes m { 0xF0, 0x43, 0x58, 0x70, cmd, SYX_OP_DATA };
        m.insert (m.end(), body.begin(), body.end());
        m.push_back (0xF7);
        return m;
    };

    const auto state = replyOf (SYX_CMD_DEVICE_STATE, { 9, 2, 40, 1, 1 });
    EXPECT_EQ (*reply::deviceState (state, 5), std::vector<uint8_t> ({ 9, 2, 40, 1, 1 }));
    EXPECT_FALSE (reply::deviceState (replyOf (SYX_CMD_DEVICE_STATE, { 9, 2, 40 }), 5));   // too short
    EXPECT_FALSE (reply::deviceState (replyOf (SYX_CMD_LOOP, { 9, 2, 40, 1, 1 }), 5));     // foreign

    const auto t = reply::tempo (replyOf (SYX_CMD_BPM, { 0, 0x78, 1 }), true);
    ASSERT_TRUE (t);
    EXPECT_EQ (t->low, 0x78);
    EXPECT_EQ (t->extra, 1);
    EXPECT_FALSE (reply::tempo (replyOf (SYX_CMD_BPM, { 0, 0x78 }), true));
    EXPECT_TRUE (reply::tempo (replyOf (SYX_CMD_BPM, { 0, 0x78 }), false));

    const auto p = reply::pedal (replyOf (SYX_CMD_PEDAL_SET, { 1, 2, 3, 5, 3, 4, 0, 2, 10, 20, 30, 40 }));
    ASSERT_TRUE (p);
    EXPECT_EQ (p->sceneBytes[3], 0x35);   // the whole high nibble, as the write sends it
    EXPECT_EQ (p->sceneBytes[4], 0x04);
    // Assignments whose high nibble is 2 or more read back as written.
    const auto high = reply::pedal (replyOf (SYX_CMD_PEDAL_SET, { 1, 8, 9, 0x5, 0x2, 0x5, 0x7, 0, 0, 0, 0, 0 }));
    ASSERT_TRUE (high);
    EXPECT_EQ (high->sceneBytes[3], 0x25);
    EXPECT_EQ (high->sceneBytes[4], 0x75);
    EXPECT_EQ (p->state, 2);
    EXPECT_EQ (p->sceneBytes[8], 40);

    // A wrong op (write acknowledgement while a read waits) is not the reply.
    auto ackOp = replyOf (SYX_CMD_SYSTEM_SET, std::vector<uint8_t> (39, 0));
    ackOp[5] = SYX_OP_ACK;
    EXPECT_FALSE (reply::systemSettings (ackOp, 26));

    SysexBytes version (45, 0);
    version[0] = 0xF0, version[1] = 0x43, version[2] = 0x58, version[44] = 0xF7;
    version[4] = 'V';
    version[36] = 'O';
    version[37] = 'K';
    const auto v = reply::version (version);
    ASSERT_TRUE (v);
    EXPECT_EQ (v->name, "OK");
    EXPECT_EQ (v->version, "V");
    EXPECT_FALSE (reply::version (SysexBytes (44, 0)));
    EXPECT_TRUE (reply::version (SysexBytes (45, 0)));   // the length alone makes the version reply
    SysexBytes count (37, 0);
    count[0] = 0xF0, count[1] = 0x43, count[2] = 0x58, count[3] = 0x60, count[36] = 0xF7;
    EXPECT_TRUE (reply::blackBoxGen (count));
    EXPECT_TRUE (reply::blackBoxGen (SysexBytes (37, 0)));
    EXPECT_FALSE (reply::blackBoxGen (SysexBytes (36, 0)));
    EXPECT_FALSE (reply::blackBoxGen (SysexBytes (38, 0)));
}

TEST (Replies, SystemSettingsNeedOnlyTheBytesTheBlockIsReadFrom)
{
    // A block of every model's size, each byte distinct, packed as the write packs it; the
    // answer is then cut after `dataEnd` (the index of its last data byte).
    struct Case { size_t blockSize; size_t dataEnd; bool taken; };
    const Case cases[] = {
        { 23, 40, true },    // odd size: the last group's third byte carries nothing of the block
        { 23, 41, true },    // the whole last group
        { 23, 39, false },   // the last byte's low bits are missing
        { 22, 38, true }, { 22, 37, false },
        { 24, 41, true }, { 24, 40, false },
        { 26, 44, true }, { 26, 43, false },
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> block (c.blockSize);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (uint8_t) (0x81 + 7 * i);
        auto m = framingA::request::setSystemSet (block.data(), block.size());
        m[5] = SYX_OP_DATA;
        m.resize (c.dataEnd + 1);
        m.push_back (0xF7);
        const auto got = framingA::reply::systemSettings (m, c.blockSize);
        ASSERT_EQ (got.has_value(), c.taken) << c.blockSize << " bytes, data to byte " << c.dataEnd;
        if (got)
            EXPECT_EQ (*got, block) << c.blockSize << " bytes, data to byte " << c.dataEnd;
    }
}

TEST (Replies, PresetPartsAndIRChunks)
{
    std::vector<uint8_t> scene (142);
    for (size_t i = 0; i < scene.size(); ++i)
        scene[i] = (uint8_t) (i * 3);
    auto m = request::writePresetPart (17, 2, scene.data(), scene.size());
    m[5] = SYX_OP_DATA;
    const auto part = reply::presetPart (m, SYX_CMD_PRESET, 142);
    ASSERT_TRUE (part);
    EXPECT_EQ (part->slot, 17);
    EXPECT_EQ (part->part, 2);
    EXPECT_EQ (part->scene, scene);
    // The keys the checks compare before unpacking are taken from exactly the replies the
    // parsers take.
    const auto partKey = reply::presetPartKey (m, SYX_CMD_PRESET, 142);
    ASSERT_TRUE (partKey);
    EXPECT_EQ (partKey->slot, 17);
    EXPECT_EQ (partKey->part, 2);
    EXPECT_FALSE (reply::presetPart (m, SYX_CMD_CURRENT_PRESET, 142));
    EXPECT_FALSE (reply::presetPartKey (m, SYX_CMD_CURRENT_PRESET, 142));
    m.resize (220);
    EXPECT_FALSE (reply::presetPart (m, SYX_CMD_PRESET, 142));
    EXPECT_FALSE (reply::presetPartKey (m, SYX_CMD_PRESET, 142));

    uint8_t data[128];
    for (int i = 0; i < 128; ++i)
        data[i] = (uint8_t) (255 - i);
    auto c = request::setIRChunk (SYX_CMD_COLLECTION_IR_CURVE, 23, 576, data);
    c[5] = SYX_OP_DATA;
    const auto chunk = reply::irChunk (c, SYX_CMD_COLLECTION_IR_CURVE);
    ASSERT_TRUE (chunk);
    EXPECT_EQ (chunk->slot, 23);
    EXPECT_EQ (chunk->offset, 576);
    EXPECT_EQ (chunk->data[0], 255);
    EXPECT_EQ (chunk->data[127], 128);
    const auto chunkKey = reply::irChunkKey (c, SYX_CMD_COLLECTION_IR_CURVE);
    ASSERT_TRUE (chunkKey);
    EXPECT_EQ (chunkKey->slot, 23);
    EXPECT_EQ (chunkKey->offset, 576);
    EXPECT_FALSE (reply::irChunkKey (c, SYX_CMD_IR_CURVE));
    c.resize (204);   // one byte short of the last group and the end
    EXPECT_FALSE (reply::irChunk (c, SYX_CMD_COLLECTION_IR_CURVE));
    EXPECT_FALSE (reply::irChunkKey (c, SYX_CMD_COLLECTION_IR_CURVE));
}

TEST (Replies, DeviceNoticesAreExactlyFifteenBytes)
{
    const auto restore = hex ({ 0xF0, 0x43, 0x58, 0x70, 0x7E, 0x02, 0x7B, 0x03, 0x00, 0x01, 0, 0, 0, 0, 0xF7 });
    const auto n = reply::notice (restore);
    ASSERT_TRUE (n);
    EXPECT_EQ (n->subject, SYX_CMD_FACTORY_RESTORE);
    EXPECT_EQ (n->op, 3);
    EXPECT_EQ (n->d[1], 1);

    auto longer = restore;
    longer.insert (longer.end() - 1, 0);
    EXPECT_FALSE (reply::notice (longer));
    // A loop write acknowledgement is not a notice, and a loop notice is no acknowledgement.
    const auto loopAck = hex ({ 0xF0, 0x43, 0x58, 0x70, 0x18, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7 });
    const auto loopNotice = hex ({ 0xF0, 0x43, 0x58, 0x70, 0x7E, 0x02, 0x18, 0x03, 1, 2, 3, 4, 0, 0, 0xF7 });
    EXPECT_FALSE (reply::notice (loopAck));
    EXPECT_TRUE (reply::notice (loopNotice));
    EXPECT_TRUE (reply::ack (loopAck, SYX_CMD_LOOP, SYX_OP_ACK));
    EXPECT_FALSE (reply::ack (loopNotice, SYX_CMD_LOOP, SYX_OP_ACK));
}

// A capture info reply is read from its header and 128-byte record; the shortest reply that
// holds them (167 bytes) is accepted as well as the full 177-byte one.
TEST (Replies, CaptureInfoNeedsOnlyItsHeaderAndRecord)
{
    std::vector<uint8_t> packet (148, 0);
    std::memcpy (packet.data() + 12, "Plexi", 5);
    auto replyOfLength = [&] (size_t packedBytes) {
        const auto packed = sevenBitPack (packet.data(), packet.size());
        SysexBytes m { 0xF0, 0x43, 0x58, 0x70, SYX_CMD_BLACKBOX, SYX_OP_DATA };
        m.insert (m.end(), packed.begin(), packed.begin() + (long) packedBytes);
        m.push_back (0xF7);
        return m;
    };
    for (const size_t packed : { sevenBitPackedSize (148), sevenBitPackedSize (140) })
    {
        const auto m = replyOfLength (packed);
        SCOPED_TRACE (m.size());
        const auto info = reply::blackBoxInfo (m);
        ASSERT_TRUE (info);
        EXPECT_EQ (std::string (info->name.begin(), info->name.end()), "Plexi");
    }
    EXPECT_EQ (replyOfLength (sevenBitPackedSize (140)).size(), 167u);
    EXPECT_FALSE (reply::blackBoxInfo (replyOfLength (sevenBitPackedSize (140) - 1)));
}

// What one region reads back as, byte by byte: only the bytes the model names as its own form
// may read otherwise than sent; a byte that reads as before, or as the device's copy, has not
// landed.
TEST (WriteCheck, ARegionIsJudgedByteByByte)
{
    using writecheck::Reads;
    const std::vector<uint8_t> before { 1, 2, 3, 4 }, sent { 1, 9, 3, 8 }, copy { 1, 7, 3, 8 };
    const std::vector<writecheck::OwnForm> flag { { 2, 2, "a flag of the device's" } };
    struct Case { const char* what; std::vector<uint8_t> before, interim; std::vector<writecheck::OwnForm> own; std::vector<uint8_t> read; Reads expected; };
    const Case cases[] = {
        { "as sent",                                  before, {},   {},   sent,           Reads::asSent },
        { "as before",                                before, {},   {},   before,         Reads::asBefore },
        { "one changed byte kept its value",          before, {},   {},   { 1, 9, 3, 4 }, Reads::part },
        { "an unchanged byte read otherwise",         before, {},   {},   { 1, 9, 0x43, 8 }, Reads::other },
        { "the same byte in a named own-form range",  before, {},   flag, { 1, 9, 0x43, 8 }, Reads::asSent },
        { "as before with the device's own flag",     before, {},   flag, { 1, 2, 0x43, 4 }, Reads::asBefore },
        { "as the device's copy",                     before, copy, {},   copy,           Reads::asInterim },
        { "as before in places, as the copy elsewhere", before, copy, {}, { 1, 7, 3, 4 }, Reads::asInterim },
        { "another length",                           before, {},   {},   { 1, 9, 3 },    Reads::other },
        { "nothing known before, as sent",            {},     {},   {},   sent,           Reads::asSent },
        { "nothing known before, not as sent",        {},     {},   {},   before,         Reads::other },
    };
    for (const auto& c : cases)
    {
        writecheck::Region r { c.before, sent, c.interim, c.own };
        EXPECT_EQ (writecheck::judge (r, &c.read), c.expected) << c.what;
    }
    EXPECT_EQ (writecheck::judge ({ before, sent, {}, {} }, nullptr), Reads::unread);
    EXPECT_EQ (writecheck::judge ({ before, before, {}, {} }, &before), Reads::unchanged) << "a write that changes nothing";

    // Nothing known before: the messages' order tells an untouched region from a part.
    writecheck::Region chunks { {}, { 1, 2, 3, 4, 5, 6 }, {}, {}, 2 };
    const std::vector<uint8_t> none { 0, 0, 0, 0, 0, 0 }, two { 1, 2, 3, 4, 0, 0 };
    EXPECT_EQ (writecheck::judge (chunks, &none), Reads::asBefore);
    EXPECT_EQ (writecheck::judge (chunks, &two), Reads::part);
}

// An operation's regions judged as one, in the order they went out: a region that shows a message
// landed shows every region before it was taken; one still as before shows none after it was.
TEST (WriteCheck, AnOperationIsJudgedOverItsRegionsInOrder)
{
    using writecheck::Written;
    using F = writecheck::Finding::Holds;
    const std::vector<uint8_t> old { 1, 1 }, neu { 2, 2 }, copy { 3, 3 }, half { 2, 1 };
    auto region = [] (std::vector<uint8_t> before, std::vector<uint8_t> sent, std::vector<uint8_t> interim = {}, bool overwritten = false) {
        Written w;
        w.bytes = { std::move (before), std::move (sent), std::move (interim), {} };
        w.overwrittenLater = overwritten;
        return w;
    };
    // A save as: the device's copy, then two parts (the copy's own read is the target's).
    const std::vector<Written> saveAs { region (old, copy, {}, true), region (old, neu, copy), region (old, neu, copy) };
    // An IR upload: samples, record, a curve that cannot be read back.
    const std::vector<Written> upload { region (old, neu), region (old, neu), region (old, neu) };
    const std::vector<Written> sameName { region (old, old), region ({}, neu) };   // a capture under its own name
    // A swap of byte-equal presets: the preset and the two IR regions go in one message, the
    // last (a curve) cannot be read back.
    auto inMessage = [] (Written w) {
        w.withPrevious = true;
        w.messages = 0;
        return w;
    };
    const std::vector<Written> swap { region (old, old), inMessage (region (old, neu)), inMessage (region (old, neu)) };
    // Answers that name nothing (a repeat of an earlier one looks the same): the order of the
    // messages shows nothing of them. A save as's copy with the IR it carries, then two parts; an
    // Apply that cannot be read back, then a write after it.
    auto nameless = [] (Written w) {
        w.namedAnswer = false;
        return w;
    };
    const std::vector<Written> namelessCopy { nameless (region (old, copy, {}, true)), nameless (inMessage (region (old, neu))),
                                              region (old, neu, copy), region (old, neu, copy) };
    const std::vector<Written> namelessFirst { nameless (region (old, neu)), region (old, neu) };
    struct Case { const char* what; const std::vector<Written>* list; std::vector<const std::vector<uint8_t>*> reads; F holds; std::vector<size_t> notHeld; };
    const Case cases[] = {
        { "save as, every part held",              &saveAs, { &neu, &neu, &neu },   F::done,      {} },
        { "save as, cut after the device's copy",  &saveAs, { &copy, &copy, &copy }, F::part,      { 1, 2 } },
        { "save as, cut after the first part",     &saveAs, { &half, &neu, &copy },  F::part,      { 2 } },
        { "save as, cut before the copy",          &saveAs, { &old, &old, &old },    F::untouched, {} },
        { "upload, every region read as sent",     &upload, { &neu, &neu, &neu },    F::done,      {} },
        { "upload, curve not read back",           &upload, { &neu, &neu, nullptr }, F::unknown,   { 2 } },
        { "upload, cut before the record",         &upload, { &half, &old, nullptr }, F::part,     { 0, 1, 2 } },
        { "upload, cut before the samples",        &upload, { &old, &old, nullptr }, F::untouched, {} },
        { "upload, samples not read, record took", &upload, { nullptr, &neu, &neu }, F::done,      {} },
        { "capture under its own name",            &sameName, { &old, nullptr },     F::unknown,   { 1 } },
        { "swap, the IRs exchanged",               &swap, { &old, &neu, nullptr },   F::done,      {} },
        { "swap, not taken",                       &swap, { &old, &old, nullptr },   F::untouched, {} },
        { "nameless copy, its IR as sent",         &namelessCopy, { &neu, &neu, &neu, &neu }, F::done, {} },
        { "nameless copy lost, the parts landed",  &namelessCopy, { &neu, &old, &neu, &neu }, F::part, { 0, 1 } },
        { "nameless region unread, a later landed", &namelessFirst, { nullptr, &neu }, F::unknown, { 0 } },
    };
    for (const auto& c : cases)
    {
        const auto found = writecheck::judgeList (*c.list, c.reads);
        EXPECT_EQ (found.holds, c.holds) << c.what;
        EXPECT_EQ (found.notHeld, c.notHeld) << c.what;
    }

    // What never left the link cannot have landed, though it cannot be read back.
    const std::vector<const std::vector<uint8_t>*> unreadCurve { &neu, &neu, nullptr }, sameNameRead { &old, nullptr };
    EXPECT_EQ (writecheck::judgeList (upload, unreadCurve, 2).holds, F::part) << "upload cut before the curve";
    EXPECT_EQ (writecheck::judgeList (upload, unreadCurve, 2).notHeld, std::vector<size_t> { 2 });
    EXPECT_EQ (writecheck::judgeList (upload, unreadCurve, 3).holds, F::unknown) << "upload cut after the curve went";
    EXPECT_EQ (writecheck::judgeList (sameName, sameNameRead, 1).holds, F::untouched) << "capture cut before its filters";
    EXPECT_EQ (writecheck::judgeList (sameName, sameNameRead, 2).holds, F::unknown) << "capture cut after a filter went";
}

// The lists of the settings, the scene copy and the factory restore judged from what the device
// reads back: content alike where a shortcut would look (the first byte, the copied scene's
// name, a preset's name) and different elsewhere decides nothing.
TEST (WriteLists, EveryByteAListCoversDecides)
{
    using F = writecheck::Finding::Holds;
    const auto judged = [] (const writelist::List& list, const std::vector<std::vector<uint8_t>>& reads) {
        std::vector<const std::vector<uint8_t>*> each;
        for (const auto& r : reads)
            each.push_back (&r);
        return writecheck::judgeList (list, each).holds;
    };

    // Three settings controllers, the first carrying what the device held already.
    const auto usb = writelist::settingsControllers ({ 4, 5, 6 }, { 1, 30, 40 }, { 1, 31, 41 });
    EXPECT_EQ (judged (usb, { { 1 }, { 30 }, { 40 } }), F::untouched) << "cut before the first changed byte";
    EXPECT_EQ (judged (usb, { { 1 }, { 31 }, { 40 } }), F::part) << "cut between the two changed bytes";
    EXPECT_EQ (judged (usb, { { 1 }, { 31 }, { 41 } }), F::done);
    EXPECT_EQ (usb[1].offset, 5u) << "each region lies at its own settings byte";

    // A block alike in its first bytes, different in its last.
    const std::vector<uint8_t> block { 7, 7, 7, 1 }, edited { 7, 7, 7, 2 };
    EXPECT_EQ (judged (writelist::settingsBlock (block, edited), { block }), F::untouched);
    EXPECT_EQ (judged (writelist::controllerTable (block, edited), { edited }), F::done);

    // A scene copy, on every framing-A row with scenes: each scene goes again, only the
    // target's bytes change; the target alike the copy in its first half.
    for (const auto* row : { traits::forDeviceId (DEVICE_ID_OSTRA), traits::forDeviceId (DEVICE_ID_CINDRA), traits::forDeviceId (DEVICE_ID_ELVAR) })
    {
        ASSERT_NE (row, nullptr);
        const auto size = (size_t) row->scene.size.get();
        const int scenes = row->sceneCount.get();
        if (scenes < 2)
            continue;
        std::vector<uint8_t> buffer (size * (size_t) scenes);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = (uint8_t) (i % size < size / 2 ? i % size : i * 3);   // every scene alike in its first half
        const auto list = writelist::sceneCopy (*row, buffer, 0, 1);
        ASSERT_EQ ((int) list.size(), scenes);
        auto copied = buffer;
        std::copy_n (buffer.begin(), size, copied.begin() + (std::ptrdiff_t) size);
        EXPECT_TRUE (writelist::currentPresetHeld (list, copied)) << row->modelName.get();
        EXPECT_FALSE (writelist::currentPresetHeld (list, buffer)) << "scenes alike where a shortcut looks: " << row->modelName.get();
        auto halfway = buffer;
        std::copy_n (buffer.begin(), size / 2 + 1, halfway.begin() + (std::ptrdiff_t) size);
        EXPECT_FALSE (writelist::currentPresetHeld (list, halfway)) << row->modelName.get();
        EXPECT_TRUE (writelist::sceneCopy (*row, buffer, 0, scenes).empty()) << "no such scene";
    }

    // A factory restore: what the device writes is its own; a preset that keeps its name over
    // other bytes has changed.
    const std::vector<uint8_t> named { 'A', 'B', 0, 5 }, sameName { 'A', 'B', 0, 6 };
    const auto restore = writelist::factoryRestore ({ named, named }, { { 2, 2, "a flag of the device's" } }, { { 9, 9 } });
    ASSERT_EQ (restore.size(), 3u);
    EXPECT_EQ (judged (restore, { named, named, { 9, 9 } }), F::untouched);
    EXPECT_EQ (judged (restore, { named, { 'A', 'B', 1, 5 }, { 9, 9 } }), F::untouched) << "the device's own form decides nothing";
    EXPECT_EQ (judged (restore, { named, sameName, { 9, 9 } }), F::shown);
    EXPECT_EQ (judged (restore, { named, named, { 9, 8 } }), F::shown) << "an IR record restored";
    EXPECT_EQ (writecheck::judgeList (restore, { nullptr, nullptr, nullptr }).holds, F::unknown) << "nothing read back";
}

// A preset saved in parts: the device answers each part with the slot's status and names no
// part, so a part whose read is lost is not taken for landed because a later part was, and one
// that reads as before says nothing of the parts after it. Saved in one message, the answer
// names all it wrote.
TEST (WriteLists, ASavesPartsAreNotNamedByTheirAnswers)
{
    using F = writecheck::Finding::Holds;
    int inParts = 0;
    for (const auto* row : traits::all())
    {
        const auto size = (size_t) row->groupSize();
        std::vector<uint8_t> before (size), group (size);
        for (size_t i = 0; i < size; ++i)
            group[i] = (uint8_t) (1 + i % 100);
        const auto list = writelist::framingAPreset (*row, 3, before, group);
        std::vector<std::vector<uint8_t>> sent, old;
        for (const auto& w : list)
        {
            sent.emplace_back (group.begin() + (std::ptrdiff_t) w.offset, group.begin() + (std::ptrdiff_t) (w.offset + w.bytes.sent.size()));
            old.emplace_back (before.begin() + (std::ptrdiff_t) w.offset, before.begin() + (std::ptrdiff_t) (w.offset + w.bytes.sent.size()));
        }
        const auto judged = [&] (auto readOf) {
            std::vector<const std::vector<uint8_t>*> reads;
            for (size_t i = 0; i < list.size(); ++i)
                reads.push_back (readOf (i));
            return writecheck::judgeList (list, reads);
        };
        const auto name = row->modelName.get();
        EXPECT_EQ (judged ([&] (size_t i) { return &sent[i]; }).holds, F::done) << name;
        if (list.size() < 2)
            continue;
        ++inParts;
        const auto firstUnread = judged ([&] (size_t i) { return i == 0 ? nullptr : &sent[i]; });
        EXPECT_EQ (firstUnread.holds, F::unknown) << name << ": the first part's read lost, the later ones landed";
        EXPECT_EQ (firstUnread.notHeld, std::vector<size_t> { 0 }) << name;
        const auto firstOld = judged ([&] (size_t i) { return i == 0 ? &old[i] : nullptr; });
        EXPECT_EQ (firstOld.holds, F::unknown) << name << ": the first part as before, the later ones unread";
        EXPECT_EQ (firstOld.notHeld.size(), list.size()) << name;
        EXPECT_EQ (judged ([&] (size_t i) { return i == 0 ? &old[i] : &sent[i]; }).holds, F::part) << name;
    }
    EXPECT_GT (inParts, 0) << "no row saves in parts";
}

// The rule after a write whose answers cannot be trusted alone: written once more when the read
// does not hold it, lost when the second read does not either.
TEST (WriteCheck, AWriteThatDoesNotHoldGoesOnceMore)
{
    using Step = writecheck::Settle::Step;
    writecheck::Settle first;
    EXPECT_EQ (first.afterRead (true), Step::held);
    writecheck::Settle again;
    EXPECT_EQ (again.afterRead (false), Step::writeAgain);
    EXPECT_TRUE (again.again());
    EXPECT_EQ (again.afterRead (true), Step::held);
    writecheck::Settle lost;
    lost.afterRead (false);
    EXPECT_EQ (lost.afterRead (false), Step::lost);
}
