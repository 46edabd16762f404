// Every framing-A reply check takes every answer its message table allows: the least the table
// names (an acknowledgement cut after its last named byte, a data reply cut after the last byte
// that is read) and the longest (the 15-byte fixed form, or trailing bytes after the data, every
// byte the table leaves open filled with 55). The answers are written here from the tables, with
// the simulated device's codec, never with the program's builders.

#include "Protocol2Support.h"
#include "protocol/IRImport.h"
#include "protocol/framingA/UserDataOstra.h"
#include "tests/sim/SimCodec.h"

#include <gtest/gtest.h>

using namespace lumen::test;
using namespace framingA;
using juce::SEND_CHECK_DONE;
using T = KivMidiTransmissionFramingA;
namespace sim = lumen::sim;

namespace
{
// Stands for a position the table leaves open. The named lists hold int rather than uint8_t so
// that -1 cannot be mistaken for a real byte value: leastAck writes it as 0, longestAck as the
// filler.
constexpr int unnamed = -1;
// Below 0x80, so it is a legal data byte inside a SysEx message, and not 0, so an open byte
// differs between the least and the longest answer. A check that wrongly depended on an open byte
// would be given two different values.
constexpr uint8_t filler = 0x55;

/** An acknowledgement: F0 43 58 70 cmd op, the named bytes (open ones 0), F7. */
SysexBytes leastAck (uint8_t cmd, uint8_t op, std::initializer_list<int> named = {})
{
    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, cmd, op };
    // Open positions still take up a byte, because the named bytes behind them must keep their
    // place: { unnamed, 9 } for command 06 gives F0 43 58 70 06 03 00 09 F7. With an empty list
    // the message is just seven bytes.
    for (int b : named)
        m.push_back (b == unnamed ? 0 : (uint8_t) b);
    m.push_back (0xF7);
    return m;
}

/** The same in the fixed form, every open byte 55. */
SysexBytes longestAck (uint8_t cmd, uint8_t op, std::initializer_list<int> named = {})
{
    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, cmd, op };
    for (int b : named)
        m.push_back (b == unnamed ? filler : (uint8_t) b);
    // Padding stops at 14 so that the closing F7 makes 15. With { 5, 1 } the message holds 8 bytes
    // here and gets six fillers. A list of more than eight named bytes would get none and would
    // exceed the fixed form.
    while (m.size() < 14)
        m.push_back (filler);
    m.push_back (0xF7);
    return m;
}

/** A data reply: F0 43 58 70 cmd 02, `data`, F7; the longest adds eight unnamed bytes. */
SysexBytes dataReply (uint8_t cmd, const sim::Bytes& data, bool longest)
{
    // The op is fixed at 02, which is why the data rows name only a command.
    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, cmd, 0x02 };
    m.insert (m.end(), data.begin(), data.end());
    // The extra bytes go between the data and F7, so the message still ends properly. The CPU
    // row's { 30, 4 } gives 9 bytes in the least form and 17 in the longest.
    if (longest)
        m.insert (m.end(), 8, filler);
    m.push_back (0xF7);
    return m;
}

/** A message taken by its length alone. */
SysexBytes ofLength (size_t n, bool longest)
{
    // The length n counts F0 and F7, and must be at least 2 for both to fit. The manufacturer,
    // command and op positions are overwritten with 0 or 55 too, so nothing but the length is left
    // for a check to recognise.
    SysexBytes m (n, longest ? filler : (uint8_t) 0);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

// Joins the parts in the order given, so that plain bytes can stand in front of a packed block. A
// part written { 8 } is the single byte 8, not eight zeros.
sim::Bytes concat (std::initializer_list<sim::Bytes> parts)
{
    sim::Bytes all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}

/** The pair-packed {u16 slot, u16 offset, 128 bytes} of an IR chunk reply. */
sim::Bytes irChunk (uint16_t slot, uint16_t offset)
{
    // 2 bytes of slot, 2 of offset and 128 of content make 132; the content stays zero.
    sim::Bytes block (132, 0);
    sim::putU16 (block, 0, slot);
    sim::putU16 (block, 2, offset);
    // Slot and offset are packed together with the content here, whereas the preset and record
    // replies carry their slot or part bytes unpacked in front of the packed block.
    return sim::pairPack (block);
}

/** A capture packet header {0, slot, op, 0, offset, total}, seven-bit packed, with `data`. */
sim::Bytes capturePacket (uint8_t slot, uint8_t op, uint32_t offset, uint32_t total, size_t dataBytes)
{
    // The header takes 12 bytes. Bytes 0 and 3 are not set below and keep their 0.
    sim::Bytes p (12 + dataBytes, 0);
    p[1] = slot;
    p[2] = op;
    sim::putU32 (p, 4, offset);
    sim::putU32 (p, 8, total);
    // The header has to be packed as well, since its numbers can hold bytes above 7F: offset 8160
    // is 1FE0 in hex, and a raw E0 may not appear inside a SysEx message.
    return sim::sevenBitPack (p);
}

// One check with the request it answers and the two extremes it has to take.
struct Row
{
    const char* name;
    T::Check check;
    // The request as it was sent. The offer wraps it in SendData, so the check can compare the
    // answer's command, slot, part or offset with what was asked.
    SysexBytes head;
    SysexBytes least, longest;
};
} // namespace

// Calls each check directly through offer, with no link in between and no completion set. All rows
// share one protocol object and one mirror and run in table order, so whatever a check stores is
// still there for the later rows. Requests that a check may queue in turn only land in proto.sent,
// which is not examined here.
TEST (ReplyForms, EveryFramingACheckTakesTheLeastAndTheLongestAnswer)
{
    // Declared first and so destroyed last: a host stays installed for as long as the protocol
    // object exists.
    ScopedHost host;
    UserDataOstra mirror;
    RecordingProtocol proto (traits::ostra, mirror);
    const auto& t = traits::ostra;
    // Payload for all the settings and preset writes below. Several builders get only its pointer
    // and no length, so it must stay at least as long as the longest block they read.
    std::vector<uint8_t> scene ((size_t) t.scene.size, 0);
    const std::array<uint8_t, 36> record {};
    const std::array<uint8_t, 128> chunk {};
    const uint8_t name[16] {};
    // 2048 samples travel as 64 chunks of 32 floats, 128 bytes each, so samples[63] is the last
    // chunk of its train.
    const auto block = std::vector<float> (2048, 0.0f);
    const auto samples = irimport::sampleTrain (0x10, 5, block.data());
    const auto librarySamples = irimport::sampleTrain (0x6A, 5, block.data());
    // The rows use curves[9], the last chunk of the curve, as their head. A shorter train would
    // put that index out of range.
    const auto curves = irimport::curveTrain (0x11, 5, irimport::displayCurve (block.data()).data());
    const auto libraryCurves = irimport::curveTrain (0x6B, 5, irimport::displayCurve (block.data()).data());
    // Two blocks of 1024 floats are 8192 bytes, the total named in the capture data row. Its
    // offset 8160 leaves the final 32 bytes for the last packet, capture.back().
    const auto capture = request::loadBlackBox (0, 1, 0, std::vector<float> (1024, 0.0f).data(), std::vector<float> (1024, 0.0f).data());

    // Command and op are written out in each row rather than taken from the head, so a wrong
    // command byte in a request builder cannot carry over into the expected answer.
    const auto ack = [] (const char* name, T::Check check, SysexBytes head, uint8_t cmd, uint8_t op, std::initializer_list<int> named) {
        return Row { name, check, std::move (head), leastAck (cmd, op, named), longestAck (cmd, op, named) };
    };
    // Takes only the bytes between op and F7; dataReply adds the rest.
    const auto data = [] (const char* name, T::Check check, SysexBytes head, uint8_t cmd, const sim::Bytes& d) {
        return Row { name, check, std::move (head), dataReply (cmd, d, false), dataReply (cmd, d, true) };
    };

    // Head and answer of a row have to agree wherever the check compares them: swapPreset (3, 9)
    // is answered with 9, pasteIR (10, 20) with both slots. In the preset part rows { 5, 1 } is
    // the slot and an accepting status, not the part, which is 2 in two of those heads. When
    // changing a slot, change both sides.
    const Row rows[] = {
        // Taken by their length alone.
        { "version", &T::getVersionCheck, request::versionQuery(), ofLength (45, false), ofLength (45, true) },
        { "capture count", &T::getBlackBoxGen_Check, request::blackBoxGenQuery(), ofLength (37, false), ofLength (37, true) },

        // Acknowledgements: the named bytes, or none.
        ack ("editor version", &T::setLumenfoldVersionCheck, *request::editorVersion ("2.6.10.9"), 0x62, 3, { 1 }),
        ack ("settings write", &T::setSystemSetCheck, request::setSystemSet (scene.data(), 26), 0x14, 3, {}),
        ack ("pedal write", &T::setPedalSetCheck, request::setPedalSet (scene.data()), 0x13, 3, {}),
        ack ("loop write", &T::setLoopCheck, request::setLoop (scene.data()), 0x18, 3, {}),
        ack ("drum write", &T::setDrumCheck, request::setDrum (scene.data()), 0x19, 3, {}),
        ack ("bulk mode", &T::setCMDCheck, request::setBulkMode (1), 0x75, 2, {}),
        ack ("save as", &T::sendSaveAsPresetCheck, request::saveAsPreset (1, 2), 0x07, 3, {}),
        ack ("rename", &T::setCurrentPresetNameCheck, request::renamePreset (3, name, 16, 16), 0x12, 3, {}),
        ack ("preset save", &T::sendSavePresetCheck, request::writePresetPart (5, 2, scene.data(), scene.size()), 0x0B, 3, { 5, 1 }),
        ack ("preset load", &T::sendLoadPresetCheck, request::writePresetPart (5, 2, scene.data(), scene.size()), 0x0B, 3, { 5, 1 }),
        ack ("save step", &T::savePresetStepCheck, request::writePresetPart (5, 1, scene.data(), scene.size()), 0x0B, 3, { 5, 1 }),
        ack ("save-as step", &T::savePresetStepCheck, request::saveAsPreset (1, 5), 0x07, 3, {}),
        ack ("scene write", &T::setCurrentPresetCheck, request::writeCurrentPresetPart (3, 1, scene.data(), scene.size()), 0x0C, 3, { unnamed, unnamed, 1 }),
        ack ("scene copy", &T::copySceneCheck, request::writeCurrentPresetPart (3, 1, scene.data(), scene.size()), 0x0C, 3, { unnamed, unnamed, 1 }),
        ack ("swap", &T::swapPresetCheck, request::swapPreset (3, 9), 0x06, 3, { unnamed, 9 }),
        ack ("IR name write", &T::setIRCrcAndNameCheck, request::setIRCrcAndName (0x09, 5, record.data()), 0x09, 3, {}),
        ack ("library name write", &T::setCollectionIRCrcAndNameCheck, request::setIRCrcAndName (0x6C, 5, record.data()), 0x6C, 3, {}),
        ack ("IR samples", &T::loadIR_Check, samples[0], 0x10, 3, {}),
        ack ("library samples", &T::loadCollectionIR_Check, librarySamples[0], 0x6A, 3, {}),
        ack ("IR curve", &T::loadIRCurve_Check, curves[9], 0x11, 3, { 3 }),
        ack ("IR curve, silent", &T::loadIRCurve_Check_Silent, curves[9], 0x11, 3, { 3 }),
        ack ("library curve", &T::loadCollectionIRCurve_Check, libraryCurves[9], 0x6B, 3, {}),
        ack ("upload: first sample chunk", &T::irUploadCheck, samples[0], 0x10, 3, {}),
        ack ("upload: last sample chunk", &T::irUploadCheck, samples[63], 0x10, 3, {}),
        ack ("upload: library chunk", &T::irUploadCheck, librarySamples[63], 0x6A, 3, {}),
        ack ("upload: name", &T::irUploadCheck, request::setIRCrcAndName (0x09, 5, record.data()), 0x09, 3, {}),
        ack ("upload: library name", &T::irUploadCheck, request::setIRCrcAndName (0x6C, 5, record.data()), 0x6C, 3, {}),
        ack ("upload: last curve chunk", &T::irUploadCheck, curves[9], 0x11, 3, { 3 }),
        ack ("upload: library curve chunk", &T::irUploadCheck, libraryCurves[9], 0x6B, 3, {}),
        ack ("IR delete", &T::deleteIRCheck, request::deleteIR (7), 0x16, 2, { 7 }),
        ack ("library delete", &T::deleteCollectionIRCheck, request::deleteCollectionIR (4), 0x6D, 2, { 4 }),
        ack ("IR paste", &T::pasteToIRCheck, request::pasteIR (10, 20), 0x08, 2, { 10, 20 }),
        ack ("library apply", &T::appleCollectionIRCheck, request::applyCollectionIR (6), 0x6E, 2, {}),
        ack ("capture info write", &T::setBlackBoxInfo_Check, request::setBlackBoxInfo (0, 1, chunk.data()), 0x58, 3, {}),
        ack ("capture delete", &T::deleteBlackBox_Check, request::deleteBlackBox (0, 1), 0x58, 3, {}),
        // The data packet's answer carries that packet's header.
        { "capture data", &T::loadBlackBox_Check, capture.back(),
          concat ({ { 0xF0, 0x43, 0x58, 0x70, 0x58, 0x03 }, capturePacket (1, 1, 8160, 8192, 0), { 0xF7 } }),
          concat ({ { 0xF0, 0x43, 0x58, 0x70, 0x58, 0x03 }, capturePacket (1, 1, 8160, 8192, 0), sim::Bytes (8, filler), { 0xF7 } }) },

        // Data replies: the bytes that are read, then trailing bytes.
        data ("settings read", &T::getSystemSetCheck, request::getSystemSet(), 0x14, sim::Bytes (39, 0)),
        data ("state read", &T::getDeviceStateCheck, request::getDeviceState(), 0x15, sim::Bytes (5, 0)),
        data ("state write", &T::setDeviceStateCheck, request::setDeviceState (2, 1), 0x15, { 2, 1 }),
        data ("tempo", &T::getBPMCheck, request::getBPM(), 0x03, { 1, 0x40, 0 }),
        data ("chain order", &T::getModuleLinkCheck, request::getModuleLink(), 0x0D, sim::Bytes (13, 0)),
        data ("CC table", &T::getMidiParaCheck, request::getMidiPara(), 0x0F, sim::Bytes ((size_t) t.ccTableSize, 0)),
        data ("pedal read", &T::getPedalSetCheck, request::getPedalSet(), 0x13, sim::Bytes (12, 0)),
        data ("loop read", &T::getLoopCheck, request::getLoop(), 0x18, sim::Bytes (4, 0)),
        data ("drum read", &T::getDrumCheck, request::getDrum(), 0x19, sim::Bytes (8, 0)),
        data ("CPU load", &T::getCPUCheck, request::getCPU(), 0x05, { 30, 4 }),
        // Reads: the reply names the slot, part or offset its request asked for.
        data ("stored preset", &T::getOnePresetCheck, request::getOnePresetPart (5, 1), 0x0B,
              concat ({ { 5, 1 }, sim::pairPack (scene.data(), scene.size()) })),
        data ("current preset", &T::getCurrentPresetCheck, request::getCurrentPresetPart (1), 0x0C,
              concat ({ { 0, 1 }, sim::pairPack (scene.data(), scene.size()) })),
        data ("IR record", &T::getIRCrcAndNameCheck, request::getIRCrcAndName (0x09, 8), 0x09,
              concat ({ { 8 }, sim::pairPack (sim::Bytes (36, 0)) })),
        data ("library record", &T::getCollectionIRCrcAndNameCheck, request::getIRCrcAndName (0x6C, 8), 0x6C,
              concat ({ { 8 }, sim::pairPack (sim::Bytes (36, 0)) })),
        data ("IR samples", &T::exportIR_Check, request::getIRChunk (0x10, 5, 32), 0x10, irChunk (5, 32)),
        data ("IR curve", &T::exportIRCurve_Check, request::getIRChunk (0x11, 5, 64), 0x11, irChunk (5, 64)),
        data ("library samples", &T::exportCollectionIR_Check, request::getIRChunk (0x6A, 6, 0), 0x6A, irChunk (6, 0)),
        data ("library curve", &T::exportCollectionIRCurve_Check, request::getIRChunk (0x6B, 6, 0), 0x6B, irChunk (6, 0)),
        // The info record: 140 packet bytes are read (a 167-byte reply); its header, which the
        // table leaves open, names no slot here.
        { "capture info", &T::getBlackBoxInfo_Check, request::getBlackBoxInfo (2),
          dataReply (0x58, sim::Bytes (sim::sevenBitPack (sim::Bytes (140, 0)).size(), 0), false),
          dataReply (0x58, sim::sevenBitPack (sim::Bytes (148, 0)), false) },
    };

    // Both answers meet the same head, the least one first. EXPECT rather than ASSERT lets the
    // remaining rows run after a failure, and comparing the pointer with &row.least tells the
    // output which form failed.
    for (const auto& row : rows)
        for (const auto* answer : { &row.least, &row.longest })
            EXPECT_EQ (proto.offer (row.check, *answer, row.head), SEND_CHECK_DONE)
                << row.name << (answer == &row.least ? ", least: " : ", longest: ") << sim::toHex (*answer, 24);

    // The status a table names still decides what the check does, not whether it answers.
    EXPECT_EQ (proto.offer (&T::copySceneCheck, leastAck (0x0C, 3, { unnamed, unnamed, 0 })), juce::SEND_CHECK_REFUSED);
    // Op 02 marks a data reply, so a reply to a read of the same command must not count as the
    // acknowledgement of a chunk write.
    EXPECT_EQ (proto.offer (&T::irUploadCheck, leastAck (0x10, 2, {}), samples[0]), juce::SEND_CHECK_NOT_MINE) << "another op";
    // The same check takes command 11 in the row whose head is curves[9]. Here the head is a
    // sample chunk with command 10, so the answer belongs to another request.
    EXPECT_EQ (proto.offer (&T::irUploadCheck, leastAck (0x11, 3, {}), samples[0]), juce::SEND_CHECK_NOT_MINE) << "another command";
    // One byte short of the 45 accepted above. Without a head the check gets a null SendData
    // pointer, so these two must decide from the message alone.
    EXPECT_EQ (proto.offer (&T::getVersionCheck, ofLength (44, false)), juce::SEND_CHECK_NOT_MINE);
    // One byte too many this time: 37 is an exact length, unlike the data replies, where trailing
    // bytes are allowed.
    EXPECT_EQ (proto.offer (&T::getBlackBoxGen_Check, ofLength (38, false)), juce::SEND_CHECK_NOT_MINE);
}
