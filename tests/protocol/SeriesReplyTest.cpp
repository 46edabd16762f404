/*
 * Checks how the reply checks of the read series match an answer to its request, by calling them
 * directly, with no port or queue. The helpers build replies from the program's own request
 * builders and change only the op, so a reply differs from the right one just in the address under
 * test. Each table row then offers a wrong reply and the right one to the same check on one shared
 * protocol object.
 */
#include "ProtocolTestSupport.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/UserDataOstra.h"

#include <gtest/gtest.h>

using namespace lumen::test;
using namespace framingA;
using T = KivMidiTransmissionFramingA;

namespace
{
/** A request as the device answers it: the same bytes with the reply op. */
SysexBytes answerTo (SysexBytes request)
{
    // Byte 4 is the command and byte 5 the op. The slot, part and offset bytes behind them stay as
    // the builder wrote them, which is what lets a reply name its request. The message must be
    // longer than 5 bytes.
    request[5] = SYX_OP_DATA;
    return request;
}

SysexBytes presetPart (uint8_t cmd, uint8_t slot, uint8_t part)
{
    // The content is the same for every part, so only the address can tell two replies apart. The
    // slot is ignored for the current preset, which has none.
    const std::vector<uint8_t> scene (142, 0x21);
    return answerTo (cmd == SYX_CMD_PRESET ? request::writePresetPart (slot, part, scene.data(), scene.size())
                                           : request::writeCurrentPresetPart (slot, part, scene.data(), scene.size()));
}

SysexBytes irRecord (uint8_t cmd, uint8_t slot)
{
    const std::array<uint8_t, 36> record {};   // crc 0: nothing cached, nothing queued
    return answerTo (request::setIRCrcAndName (cmd, slot, record.data()));
}

SysexBytes irChunk (uint8_t cmd, uint16_t slot, uint16_t offset)
{
    // 128 bytes hold 32 four-byte samples or 64 two-byte curve points, which is why the wrong
    // offsets in the table lie 32 or 64 away.
    const std::array<uint8_t, 128> data {};
    return answerTo (request::setIRChunk (cmd, slot, offset, data.data()));
}

int offer (T& proto, T::Check check, const SysexBytes& reply, const SysexBytes& request)
{
    // Stands in for the entry at the head of the port's send queue. The check runs at once on the
    // calling thread, and its verdict is returned unchanged.
    juce::KIV_MIDI_IO::SendData head;
    head.message = juce::MidiMessage (request.data(), (int) request.size());
    return (proto.*check) (juce::MidiMessage (reply.data(), (int) reply.size()), &head);
}
} // namespace

// A reply of a read series that names another slot, part or offset than the request at the
// head (a duplicate, a late answer, a damaged byte) is not that request's answer. Their tables
// name these bytes; the capture info reply's header is not named, and is not compared.
TEST (SeriesReplies, OnlyTheAnswerNamingTheHeadsRequestCompletesIt)
{
    // Destruction runs in reverse order: the protocol object goes first, then the mirror, and the
    // application data last.
    TempAppData appData;
    UserDataOstra mirror;
    T proto (traits::ostra, mirror);
    mirror.setCaptureSlotCount (4, 0);
    mirror.resetCaptureNames (4);

    // own is the answer to request; other is a well-formed reply of the same command with a single
    // address field changed.
    struct Case
    {
        const char* what;
        T::Check check;
        SysexBytes request, own, other;
    };
    const Case cases[] = {
        { "preset part", &T::getOnePresetCheck, request::getOnePresetPart (7, 1),
          presetPart (SYX_CMD_PRESET, 7, 1), presetPart (SYX_CMD_PRESET, 7, 0) },
        { "preset slot", &T::getOnePresetCheck, request::getOnePresetPart (7, 1),
          presetPart (SYX_CMD_PRESET, 7, 1), presetPart (SYX_CMD_PRESET, 8, 1) },
        { "current preset part", &T::getCurrentPresetCheck, request::getCurrentPresetPart (1),
          presetPart (SYX_CMD_CURRENT_PRESET, 0, 1), presetPart (SYX_CMD_CURRENT_PRESET, 0, 0) },
        { "IR record", &T::getIRCrcAndNameCheck, request::getIRCrcAndName (SYX_CMD_IR_CRC_NAME, 20),
          irRecord (SYX_CMD_IR_CRC_NAME, 20), irRecord (SYX_CMD_IR_CRC_NAME, 21) },
        { "library record", &T::getCollectionIRCrcAndNameCheck, request::getIRCrcAndName (SYX_CMD_COLLECTION_IR_CRC_NAME, 3),
          irRecord (SYX_CMD_COLLECTION_IR_CRC_NAME, 3), irRecord (SYX_CMD_COLLECTION_IR_CRC_NAME, 2) },
        { "IR samples offset", &T::exportIR_Check, request::getIRChunk (SYX_CMD_IR_DATA, 5, 64),
          irChunk (SYX_CMD_IR_DATA, 5, 64), irChunk (SYX_CMD_IR_DATA, 5, 32) },
        { "IR samples slot", &T::exportIR_Check, request::getIRChunk (SYX_CMD_IR_DATA, 5, 64),
          irChunk (SYX_CMD_IR_DATA, 5, 64), irChunk (SYX_CMD_IR_DATA, 6, 64) },
        { "library samples", &T::exportCollectionIR_Check, request::getIRChunk (SYX_CMD_COLLECTION_IR_DATA, 2, 2016),
          irChunk (SYX_CMD_COLLECTION_IR_DATA, 2, 2016), irChunk (SYX_CMD_COLLECTION_IR_DATA, 2, 1984) },
        { "IR curve", &T::exportIRCurve_Check, request::getIRChunk (SYX_CMD_IR_CURVE, 5, 128),
          irChunk (SYX_CMD_IR_CURVE, 5, 128), irChunk (SYX_CMD_IR_CURVE, 5, 64) },
        { "library curve", &T::exportCollectionIRCurve_Check, request::getIRChunk (SYX_CMD_COLLECTION_IR_CURVE, 2, 0),
          irChunk (SYX_CMD_COLLECTION_IR_CURVE, 2, 0), irChunk (SYX_CMD_COLLECTION_IR_CURVE, 3, 0) },
    };
    for (const auto& c : cases)
    {
        // The wrong reply comes first on purpose: turning it down must leave nothing behind that
        // keeps the right answer from completing the request afterwards. As the rows share one
        // protocol object, a check must not depend on what an earlier row stored either.
        EXPECT_EQ (offer (proto, c.check, c.other, c.request), juce::SEND_CHECK_NOT_MINE) << c.what;
        EXPECT_EQ (offer (proto, c.check, c.own, c.request), juce::SEND_CHECK_DONE) << c.what;
    }
}
