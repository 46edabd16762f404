// Framing B of Borel: golden bytes of the requests and the connect burst, names in device
// codes, the IR upload train, the preset records and files, and the data mirror's mappings.

#include "support/BorelProbe.h"
#include "ProtocolTestSupport.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/codec/FramingB.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/UserDataBorel.h"
#include "link/ConfigLoader.h"
#include "tests/sim/SimCodec.h"
#include "link/NotificationId.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cstring>
#include <functional>
#include <numeric>

using namespace framingB;


namespace
{
using lumen::sim::fromHex;

View viewOf (const Bytes& b) { return { b.data(), b.size() }; }

Preset counting()
{
    Preset p {};
    for (int i = 0; i < presetSize; ++i)
        p[(size_t) i] = (uint8_t) (i % 100);
    return p;
}

uint32_t pieces (const Bytes& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 7 | b[at + (size_t) i];
    return v;
}
} // namespace

TEST (FramingB, RequestsHaveTheirExactBytes)
{
    std::array<uint8_t, 11> irName {};
    irName[0] = 2;
    irName[1] = 12;
    irName[2] = 1;
    const struct { const char* what; Bytes built; const char* expected; } cases[] = {
        { "version", request::versionQuery(), "F0 00 11 22 66 00 00 00 00 F7" },
        { "global", request::getGlobalParameter(), "F0 00 11 22 66 00 70 19 00 F7" },
        { "preset 71", request::getPreset (71), "F0 00 11 22 66 00 70 07 47 F7" },
        { "current", request::getCurrentPreset(), "F0 00 11 22 66 00 70 13 00 F7" },
        { "save", request::savePreset (3, 9), "F0 00 11 22 66 00 70 29 03 09 F7" },
        { "switch", request::switchPreset (2, 35), "F0 00 11 22 66 00 70 2C 02 23 F7" },
        { "tempo 120", request::tempo (120), "F0 00 11 22 66 00 70 17 00 07 08 F7" },
        { "IR name", request::irName (4, irName, true), "F0 00 11 22 66 00 70 23 04 02 0C 01 00 00 00 00 00 00 00 00 F7" },
        { "current IR name", request::irName (4, irName, false), "F0 00 11 22 66 00 70 26 04 02 0C 01 00 00 00 00 00 00 00 00 F7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.built, fromHex (c.expected)) << c.what;

    const auto write = request::writePreset (7, counting());
    ASSERT_EQ (write.size(), 113u);
    EXPECT_EQ (Bytes (write.begin(), write.begin() + 9), fromHex ("F0 00 11 22 66 00 70 0E 07"));
    EXPECT_EQ (write[9 + 102], 2);
    EXPECT_EQ (write.back(), 0xF7);

    const auto read = request::irRead (5);
    ASSERT_EQ (read.size(), 128u);
    EXPECT_EQ (Bytes (read.begin(), read.begin() + 12), fromHex ("F0 00 11 22 66 00 70 59 7F 7F 7F 05"));
    EXPECT_TRUE (std::all_of (read.begin() + 12, read.end() - 1, [] (uint8_t b) { return b == 0; }));
}

TEST (FramingB, TheConnectBurstIsVersionGlobalSeventyTwoPresetsAndTheCurrentPreset)
{
    const auto burst = connectBurst (72);
    ASSERT_EQ (burst.size(), 75u);
    EXPECT_EQ (burst[0].step, ConnectStep::version);
    EXPECT_EQ (burst[1].step, ConnectStep::globalParameter);
    for (int slot = 0; slot < 72; ++slot)
    {
        EXPECT_EQ (burst[(size_t) slot + 2].step, ConnectStep::onePreset);
        EXPECT_EQ (burst[(size_t) slot + 2].bytes, request::getPreset ((uint8_t) slot));
    }
    EXPECT_EQ (burst.back().step, ConnectStep::currentPreset);
    EXPECT_EQ (burst.back().bytes, request::getCurrentPreset());
    EXPECT_EQ (std::count_if (burst.begin(), burst.end(), [] (auto& r) { return r.carriesCompletion; }), 1);
    EXPECT_TRUE (burst.back().carriesCompletion);
}

TEST (FramingB, RepliesAreToldByLengthThenCommand)
{
    Bytes version (48, 0);
    version[0] = 0xF0;
    version[6] = 0x10;
    std::memcpy (version.data() + 7, "V1.2", 4);
    std::memcpy (version.data() + 39, "DOVAN", 5);
    version[47] = 0xF7;
    auto v = reply::version (viewOf (version));
    ASSERT_TRUE (v && v->valid);
    EXPECT_EQ (v->firmware, "V1.2");
    EXPECT_EQ (v->name, "DOVAN");

    version[6] = 10;   // decimal 10: taken, but its texts are not the device's
    v = reply::version (viewOf (version));
    ASSERT_TRUE (v);
    EXPECT_FALSE (v->valid);
    EXPECT_TRUE (v->name.empty());

    const auto global = fromHex ("F0 00 11 22 66 00 70 18 00 05 01 02 03 04 05 06 F7");
    EXPECT_EQ (reply::globalParameter (viewOf (global)), (GlobalParameters { 5, 1, 2, 3, 4, 5, 6 }));
    auto wrongCommand = global;
    wrongCommand[7] = 0x19;
    EXPECT_FALSE (reply::globalParameter (viewOf (wrongCommand)));

    Bytes preset = fromHex ("F0 00 11 22 66 00 70 06 21");
    const auto p = counting();
    preset.insert (preset.end(), p.begin(), p.end());
    preset.push_back (0xF7);
    const auto d = reply::presetData (viewOf (preset), { SYXB_PRESET_DATA });
    ASSERT_TRUE (d);
    EXPECT_EQ (d->slot, 0x21);
    EXPECT_EQ (d->preset, p);
    EXPECT_FALSE (reply::presetData (viewOf (preset), { SYXB_CURRENT_PRESET_DATA }));
    preset.pop_back();
    EXPECT_FALSE (reply::presetData (viewOf (preset), { SYXB_PRESET_DATA }));

    EXPECT_TRUE (reply::writeAck (viewOf (fromHex ("F0 00 11 22 66 00 70 0E 00 F7"))));
    EXPECT_TRUE (reply::switchEcho (viewOf (fromHex ("F0 00 11 22 66 00 70 2C 01 02 F7"))));
    EXPECT_EQ (reply::irUploadReply (viewOf (fromHex ("F0 00 11 22 66 00 70 58 00 00 00 76 F7"))), 'v');
    EXPECT_FALSE (reply::irUploadReply (viewOf (fromHex ("F0 00 11 22 66 00 70 58 00 00 00 65 F7"))));
}

TEST (FramingB, NamesEncodeAndDecodeWithinTheirFields)
{
    const auto a = encodePresetName ("Ab 1");
    std::array<uint8_t, 19> expected {};
    expected[0] = 4;
    expected[1] = 0;
    expected[2] = 27;
    expected[3] = 62;
    expected[4] = 53;
    EXPECT_EQ (a, expected);

    const auto all = encodePresetName (presetAlphabet);
    EXPECT_EQ (all[0], 18);
    EXPECT_EQ (decodePresetName (all[0], all.data() + 1), std::string (presetAlphabet).substr (0, 18));
    EXPECT_EQ (decodePresetName (a[0], a.data() + 1), "Ab 1");

    // A length byte from the device is held to the field, and codes outside the alphabet
    // give no character.
    std::array<uint8_t, 64> wild {};
    wild.fill (200);
    wild[0] = 0;
    wild[1] = 25;
    EXPECT_EQ (decodePresetName (255, wild.data()), "AZ");

    const auto ir = encodeIrName ("my_cab-2.wav");
    EXPECT_EQ (ir[0], 10);
    EXPECT_EQ (decodeIrName (ir[0], ir.data() + 1), "MY-CAB-2.W");
    EXPECT_EQ (decodeIrName (20, ir.data() + 1), "");
    EXPECT_EQ (decodeIrName (0, ir.data() + 1), "");
}

//==============================================================================
TEST (FramingBIrTrain, EightySevenPacketsOfTheirForm)
{
    std::vector<uint8_t> ir (irBytes, 0);
    const auto train = irUploadTrain (ir.data(), 5);
    ASSERT_EQ (train.size(), 87u);
    for (const auto& p : train)
    {
        ASSERT_EQ (p.size(), 128u);
        EXPECT_EQ (Bytes (p.begin(), p.begin() + 7), fromHex ("F0 00 11 22 66 00 70"));
        EXPECT_EQ (p.back(), 0xF7);
    }
    EXPECT_EQ (Bytes (train[0].begin() + 7, train[0].begin() + 12), fromHex ("50 00 00 00 05"));
    EXPECT_TRUE (std::all_of (train[0].begin() + 12, train[0].end() - 1, [] (uint8_t b) { return b == 0; }));

    const struct { size_t packet; const char* offset; const char* number; } data[] = {
        { 1, "00 00 00", "00 00" }, { 2, "00 00 62", "00 01" }, { 3, "00 01 44", "00 02" }, { 84, "00 3F 46", "00 53" },
    };
    for (const auto& d : data)
    {
        EXPECT_EQ (train[d.packet][7], 0x58);
        EXPECT_EQ (Bytes (train[d.packet].begin() + 8, train[d.packet].begin() + 11), fromHex (d.offset)) << d.packet;
        EXPECT_EQ (Bytes (train[d.packet].begin() + 125, train[d.packet].begin() + 127), fromHex (d.number)) << d.packet;
        EXPECT_TRUE (std::all_of (train[d.packet].begin() + 11, train[d.packet].begin() + 125, [] (uint8_t b) { return b == 0; }));
    }

    const auto& end = train[85];
    EXPECT_EQ (Bytes (end.begin() + 7, end.begin() + 15), fromHex ("58 7F 7F 7F 00 00 00 00"));
    EXPECT_EQ (end[25], 5);
    EXPECT_EQ (Bytes (end.begin() + 125, end.begin() + 127), fromHex ("00 54"));
    EXPECT_EQ (Bytes (train[86].begin() + 7, train[86].begin() + 11), fromHex ("50 7F 7F 7F"));
    EXPECT_TRUE (std::all_of (train[86].begin() + 11, train[86].end() - 1, [] (uint8_t b) { return b == 0; }));
}

TEST (FramingBIrTrain, PackingSumsAndTotals)
{
    // Group 0 of the first data packet, and its high-bit byte.
    std::vector<uint8_t> ir (irBytes, 0);
    const uint8_t group[] = { 0x80, 0x01, 0xFF, 0x7F, 0x00, 0xC3, 0x02 };
    std::copy (std::begin (group), std::end (group), ir.begin());
    auto train = irUploadTrain (ir.data(), 0);
    EXPECT_EQ (train[1][11], 0x52);
    EXPECT_EQ (Bytes (train[1].begin() + 25, train[1].begin() + 32), fromHex ("00 01 7F 7F 00 43 02"));

    // The bytes 0..97 in order: sum 4753 = 25 11.
    std::iota (ir.begin(), ir.begin() + 98, 0);
    train = irUploadTrain (ir.data(), 0);
    EXPECT_EQ (Bytes (train[1].begin() + 123, train[1].begin() + 125), fromHex ("25 11"));

    // 98 bytes of 1 in packet 1 only: sum 00 62, and T = 735.
    std::fill (ir.begin(), ir.end(), 0);
    std::fill (ir.begin() + 98, ir.begin() + 196, 1);
    train = irUploadTrain (ir.data(), 0);
    EXPECT_EQ (Bytes (train[2].begin() + 123, train[2].begin() + 125), fromHex ("00 62"));
    EXPECT_EQ (pieces (train[85], 11, 4), 735u);

    // A packet of 0xFF bytes sums to 24990, above 14 bits: every piece stays below 0x80, so
    // the message stays a valid system-exclusive message.
    std::fill (ir.begin(), ir.end(), 0xFF);
    train = irUploadTrain (ir.data(), 127);
    for (const auto& p : train)
        EXPECT_TRUE (std::all_of (p.begin() + 1, p.end() - 1, [] (uint8_t b) { return b < 0x80; }));
    EXPECT_EQ (pieces (train[1], 123, 2), 24990u & 0x3FFF);
}

TEST (FramingBIrTrain, TheDeviceReadPacketDecodesAndChecksItsSum)
{
    // A device packet carries the same packing as an upload packet.
    std::vector<uint8_t> ir (irBytes, 0);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = (uint8_t) (i * 37);
    auto packet = irUploadTrain (ir.data(), 0)[3];
    const auto d = reply::irData (viewOf (packet));
    ASSERT_TRUE (d);
    EXPECT_EQ (d->offset, 196u);
    EXPECT_TRUE (d->sumMatches);
    EXPECT_TRUE (std::equal (d->bytes.begin(), d->bytes.end(), ir.begin() + 196));

    packet[40] ^= 1;
    EXPECT_FALSE (reply::irData (viewOf (packet))->sumMatches);
    EXPECT_TRUE (reply::irReadEnd (viewOf (irUploadTrain (ir.data(), 0)[86])));
    EXPECT_FALSE (reply::irReadEnd (viewOf (irUploadTrain (ir.data(), 0)[0])));
}

//==============================================================================
TEST (BorelPresetFiles, RecordsHoldTheirFields)
{
    std::vector<uint8_t> ir (irBytes);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = (uint8_t) (i * 7);
    const auto p = counting();

    const auto withIr = borelfile::buildRecord (9, p, ir.data());
    ASSERT_EQ (withIr.size(), 8352u);
    EXPECT_EQ (Bytes (withIr.begin(), withIr.begin() + 13), fromHex ("01 00 00 00 09 00 00 00 66 00 00 00 01"));
    EXPECT_TRUE (std::equal (p.begin(), p.end(), withIr.begin() + 13));
    Bytes header (44, 0);
    const uint8_t fields[] = { 0, 0, 0, 0, 0x24, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                               0x80, 0xBB, 0, 0, 0x80, 0x32, 0x02, 0, 3, 0, 24, 0, 0, 0, 0, 0, 0, 0x18, 0, 0 };
    std::copy (std::begin (fields), std::end (fields), header.begin());
    EXPECT_EQ (Bytes (withIr.begin() + 116, withIr.begin() + 160), header);
    EXPECT_TRUE (std::equal (ir.begin(), ir.end(), withIr.begin() + 160));

    const auto noIr = borelfile::buildRecord (3, p, nullptr);
    EXPECT_EQ (noIr[12], 0);
    EXPECT_TRUE (std::all_of (noIr.begin() + 116, noIr.end(), [] (uint8_t b) { return b == 0; }));

    const auto blank = borelfile::defaultRecord();
    EXPECT_EQ (borelfile::fields (blank.data()).slot, -1);
    EXPECT_EQ (std::string ((const char*) blank.data() + 116, 4), "RIFF");
    EXPECT_EQ (std::string ((const char*) blank.data() + 124, 8), "WAVEfmt ");
    EXPECT_EQ (std::string ((const char*) blank.data() + 152, 4), "data");
}

TEST (BorelPresetFiles, OlderRecordsMoveUpOneByte)
{
    Bytes old (8351, 0);
    old[0] = 1;
    old[4] = 2;
    old[8] = 102;
    old[12] = 1;
    for (int i = 0; i < 102; ++i)
        old[(size_t) (13 + i)] = (uint8_t) (i + 1);
    old[13 + preset::cabinet] = 26;
    for (size_t i = 115; i < old.size(); ++i)
        old[i] = (uint8_t) (i % 251);

    const auto r = borelfile::migrateRecord (old.data());
    ASSERT_EQ (r.size(), 8352u);
    auto head = Bytes (old.begin(), old.begin() + 115);
    head[13 + preset::cabinet] = 100;
    EXPECT_EQ (Bytes (r.begin(), r.begin() + 115), head);
    EXPECT_EQ (r[115], 50);
    EXPECT_TRUE (std::equal (old.begin() + 115, old.end(), r.begin() + 116));

    old[13 + preset::cabinet] = 12;
    EXPECT_EQ (borelfile::migrateRecord (old.data())[13 + preset::cabinet], 12);
}

TEST (BorelPresetFiles, ContainersAreByteExact)
{
    lumen::test::TempFolder folder;
    const auto record = borelfile::buildRecord (4, counting(), nullptr);
    const auto single = folder.dir.getChildFile ("one.kivpreset");
    ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, record.data(), (int) record.size(), single.getFullPathName()));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (single.loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), 8381u);
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    EXPECT_EQ (Bytes (b, b + 12), fromHex ("BD 20 00 00 11 00 00 00 43 76 66 7A"));
    EXPECT_EQ (std::string ((const char*) b + 8, 17), "Cvfzg Omivan Evax");
    EXPECT_EQ (Bytes (b + 25, b + 29), fromHex ("A0 20 00 00"));
    EXPECT_TRUE (std::equal (record.begin(), record.end(), b + 29));

    std::vector<borelfile::Record> records;
    for (int slot = 0; slot < 36; ++slot)
        records.push_back (borelfile::buildRecord (slot, counting(), nullptr));
    const auto payload = borelfile::allPayload (records);
    ASSERT_EQ (payload.size(), 300680u);
    EXPECT_EQ (Bytes (payload.begin(), payload.begin() + 8), fromHex ("01 00 00 00 66 00 00 00"));
    const auto all = folder.dir.getChildFile (borelfile::allPresetFileName);
    ASSERT_TRUE (juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), all.getFullPathName()));
    EXPECT_EQ (all.getSize(), 300709);

    const auto back = borelfile::readAll (payload.data(), payload.size());
    ASSERT_TRUE (back);
    EXPECT_EQ (back->records, records);
    EXPECT_FALSE (borelfile::readAll (payload.data(), payload.size() - 1));
    EXPECT_FALSE (borelfile::readSingle (record.data(), 8000));
}

TEST (BorelPresetFiles, SingleFileNamesCarryTheSlotLabelAndStayInTheirFolder)
{
    EXPECT_EQ (borelfile::singleFileName ("2C", "Lead: Hot!"), "2C Lead_ Hot!.kivpreset");
    EXPECT_EQ (borelfile::singleFileName ("9D", "My Borel: Lead 2    "), "9D My Borel_ Lead 2.kivpreset");   // the padding goes
    EXPECT_EQ (borelfile::singleFileName ("3A", "    "), "3A.kivpreset");   // no blank before the extension
    EXPECT_NE (borelfile::singleFileName ("1A", "Same"), borelfile::singleFileName ("1B", "Same"));
    EXPECT_EQ (borelfile::singleFileName ("1A", "../up").find ('/'), std::string::npos);
}

//==============================================================================
struct BorelMirror : ::testing::Test
{
    void SetUp() override
    {
        m.prepareConnect();
        for (int slot = 0; slot < 72; ++slot)
        {
            auto p = counting();
            p[0] = (uint8_t) slot;
            m.setStoredPreset (slot, p);
        }
        m.setGlobalParameterBlock ({});
        m.setCurrentPreset ({});
    }
    lumen::test::TempAppData appData;
    UserDataBorel& m = *UserDataBorel::GetInstancePtr();
};

TEST_F (BorelMirror, AReadOfTheGlobalsTakesTheDevicesUsbSettingsButNotTheUsersNewerOnes)
{
    // The device's block as a read answers it: routing 1, levels 10 and 11.
    const GlobalParameters device { 3, 0, 0, 0, 1, 10, 11 };
    struct Case
    {
        const char* what;
        std::function<void (UserDataBorel&)> between;   ///< after the read was asked, before its answer
        GlobalParameters read;                           ///< what the answer carries
        std::array<int, 3> usb;                          ///< the program's USB settings after it
        bool holds;                                      ///< the device holds what was sent
    };
    auto sentLevel = device;
    sentLevel[5] = 20;
    const Case cases[] = {
        { "taken", {}, sentLevel, { 1, 20, 11 }, true },
        { "lost", {}, device, { 1, 10, 11 }, false },
        { "sent again after the read was asked", [] (UserDataBorel& x) { x.sendUsbSetting (global::usbRecord, 22); }, device, { 1, 22, 11 }, true },
        { "stored by OK, not sent yet", [] (UserDataBorel& x) { x.storeUsbSetting (global::usbPlayback, 5); }, sentLevel, { 1, 20, 5 }, true },
        { "changed on the device", [] (UserDataBorel& x) { x.applyDeviceControlChange (controller::usbRecord, 7); }, { 3, 0, 0, 0, 1, 7, 11 }, { 1, 7, 11 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        m.prepareConnect();
        m.setGlobalParameterBlock (device);
        m.storeUsbSetting (global::usbPlayback, 9);   // stored and sent before the read is asked, as OK does
        m.sendUsbSetting (global::usbPlayback, 11);
        m.sendUsbSetting (global::usbRecord, 20);
        m.askUsbReadBack();
        const auto asked = m.askGlobalRead();
        if (c.between)
            c.between (m);
        m.takeGlobalRead (c.read, asked);
        EXPECT_EQ (m.usbSettingsHold (c.read), c.holds);
        m.endUsbReadBack();
        const auto g = m.getGlobalParameters();
        EXPECT_EQ ((std::array<int, 3> { g[4], g[5], g[6] }), c.usb);
        EXPECT_EQ (g[0], 3) << "the read's other bytes are taken";
        // What this read did not cover the next covers, but for a setting still to be sent; a
        // new connection's read wins whole.
        m.askUsbReadBack();
        m.setGlobalParameterBlock (device);
        EXPECT_EQ (m.getGlobalParameters()[5], device[5]);
        EXPECT_EQ (m.getGlobalParameters()[6], c.usb[2] == 5 ? 5 : device[6]);
        m.storeUsbSetting (global::usbRouting, 2);
        m.prepareConnect();
        m.setGlobalParameterBlock (device);
        EXPECT_EQ (m.getGlobalParameters(), device);
    }
}

TEST_F (BorelMirror, ParameterControlChangesAddressTheirBytes)
{
    const struct { uint8_t cc; int byte; } cases[] = { { 11, 12 }, { 17, 19 }, { 58, 66 }, { 74, 102 } };
    for (const auto& c : cases)
    {
        m.setCurrentPresetMidiCCValue (c.cc, 64);
        EXPECT_EQ (m.getEditBuffer()[(size_t) c.byte], 64) << (int) c.cc;
        EXPECT_EQ (m.getCurrentPresetMidiCCValue (c.cc), 64);
    }
    const auto before = m.getEditBuffer();
    for (uint8_t cc : { 0, 10, 59, 60, 75, 127 })
    {
        m.setCurrentPresetMidiCCValue (cc, 99);
        EXPECT_EQ (m.getCurrentPresetMidiCCValue (cc), 0);
    }
    EXPECT_EQ (m.getEditBuffer(), before);
}

TEST_F (BorelMirror, PresetsChangeOnlyForAnotherStoredSlot)
{
    EXPECT_FALSE (m.changeCurrentPreset (0));    // already current
    EXPECT_FALSE (m.changeCurrentPreset (72));
    EXPECT_FALSE (m.changeCurrentPreset (-1));
    ASSERT_TRUE (m.changeCurrentPreset (40));
    EXPECT_EQ (m.getCurrentPresetSlot(), 40);
    EXPECT_EQ (m.getBankFlag(), 2);
    EXPECT_EQ (m.getEditBuffer()[0], 40);

    EXPECT_EQ (m.getUserPresetIndexName (0), "1A");
    EXPECT_EQ (m.getUserPresetIndexName (39), "1D");
    EXPECT_EQ (m.getUserPresetIndexName (35), "9D");
}

TEST_F (BorelMirror, TheCurrentSlotAndTheBankFlagChangeTogether)
{
    // An exchange the device made: both records move; the dragged preset, when current, stays
    // current in its new slot, with the bank flag of that slot.
    m.setCurrentPresetSlot (2);
    ASSERT_TRUE (m.exchangeStoredPresets (2, 40));
    EXPECT_EQ (m.getStoredPreset (2)->at (0), 40);
    EXPECT_EQ (m.getStoredPreset (40)->at (0), 2);
    EXPECT_EQ (m.getCurrentPresetSlot(), 40);
    EXPECT_EQ (m.getBankFlag(), 2);
    // A preset chosen on the device meanwhile stays current.
    ASSERT_TRUE (m.exchangeStoredPresets (5, 6));
    EXPECT_EQ (m.getCurrentPresetSlot(), 40);
    const auto table = m.getPresetTable();
    EXPECT_FALSE (m.exchangeStoredPresets (3, 72));
    EXPECT_EQ (m.getPresetTable(), table);
    EXPECT_EQ (m.getCurrentPresetSlot(), 40);

    // The current slot is set only with its bank flag: a plain global-parameter write leaves it.
    m.setGlobalParameter (framingB::global::currentSlot, 5);
    m.setGlobalParameter (framingB::globalParameterSize, 5);
    EXPECT_EQ (m.getCurrentPresetSlot(), 40);
    m.setGlobalParameterBlock ({ 7, 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ (m.getBankFlag(), 1);
    EXPECT_EQ (m.getGlobalParameter (framingB::global::usbPlayback), 6);

    // The device's factory restore: every factory preset into the user slot below it, no slot current.
    m.factoryRestore();
    for (int slot = 0; slot < 36; ++slot)
        EXPECT_EQ (m.getStoredPreset (slot)->at (0), slot + 36 == 40 ? 2 : slot + 36) << slot;
    EXPECT_EQ (m.getCurrentPresetSlot(), 0xFF);
    EXPECT_EQ (m.getBankFlag(), 2);
}

TEST_F (BorelMirror, ABlockSwitchedOffIsStoredEmpty)
{
    auto p = counting();
    p[0] = 0;
    p[2] = 5;
    p[4] = 7;
    m.setCurrentPreset (p);
    m.setBlockState (2, 1);   // switched off in the editor
    // The edit buffer keeps the model, so that the block can be switched on again before a save.
    EXPECT_EQ (m.getEditBuffer()[2], 5);
    EXPECT_EQ (m.storedFormOfEditBuffer()[2], 0);
    m.saveAsCurrentPreset (12);
    const auto stored = *m.getStoredPreset (12);
    EXPECT_EQ (stored[2], 0);
    EXPECT_EQ (stored[4], 7);
    EXPECT_EQ (stored[0], 0);
    EXPECT_EQ (m.getEditBuffer(), stored);
    EXPECT_EQ (m.getBlockState (2), 0);
    EXPECT_EQ (m.getCurrentPresetSlot(), 12);
}

// A read-back of the current preset keeps what the editor keeps beyond the device's bytes where
// the program's own edit explains the bytes read, and takes what the device changed itself.
TEST_F (BorelMirror, AReadBackKeepsWhatTheEditExplainsAndTakesWhatTheDeviceChanged)
{
    constexpr int slot = 4, amp = 3, efx = 2, cabinet = preset::cabinet, knob = 12;
    auto stored = counting();
    const auto storedName = encodePresetName ("STORED");
    std::copy (storedName.begin(), storedName.end(), stored.begin() + preset::nameLength);
    const auto typed = encodePresetName ("TYPED");
    const auto withBytes = [&] (std::initializer_list<std::pair<int, int>> bytes)
    {
        auto p = stored;
        for (auto [at, v] : bytes)
            p[(size_t) at] = (uint8_t) v;
        return p;
    };
    struct Case
    {
        const char* what;
        std::function<void()> edit;
        Preset read;
        int readSlot;
        /** The edit buffer and the use of blocks 2, 3 and the cabinet afterwards; the stored form. */
        Preset buffer;
        std::array<int, 3> use;
        Preset storedForm;
    };
    const auto off = [this] (int block) { return [this, block] { m.switchBlockInEditor (block, false); }; };
    const auto name = [this, &typed] { m.setCurrentPresetName (typed.data()); };
    auto typedStored = stored;
    std::copy (typed.begin(), typed.end(), typedStored.begin() + preset::nameLength);
    auto typedKnob = typedStored;
    typedKnob[knob] = 99;
    const Case cases[] {
        { "a block switched off, played empty", off (efx), withBytes ({ { efx, 0 } }), slot,
          stored, { 1, 2, 2 }, withBytes ({ { efx, 0 } }) },
        { "the amp switched off, played without amp and cabinet", off (amp), withBytes ({ { amp, 0 }, { cabinet, 0 } }), slot,
          stored, { 2, 1, 2 }, withBytes ({ { amp, 0 } }) },
        { "a typed name, the device playing the stored one", name, stored, slot, typedStored, { 2, 2, 2 }, typedStored },
        { "a block switched off that the device turned on with a model", off (efx), withBytes ({ { efx, 6 } }), slot,
          withBytes ({ { efx, 6 } }), { 2, 2, 2 }, withBytes ({ { efx, 6 } }) },
        { "the amp switched off that the device turned on without a cabinet", off (amp), withBytes ({ { amp, 8 }, { cabinet, 0 } }), slot,
          withBytes ({ { amp, 8 }, { cabinet, 0 } }), { 2, 2, 0 }, withBytes ({ { amp, 8 }, { cabinet, 0 } }) },
        { "a knob the device turned, beside a typed name", name, withBytes ({ { knob, 99 } }), slot, typedKnob, { 2, 2, 2 }, typedKnob },
        { "a name the device holds that the preset did not store", name, withBytes ({ { preset::nameLength + 1, 40 } }), slot,
          withBytes ({ { preset::nameLength + 1, 40 } }), { 2, 2, 2 }, withBytes ({ { preset::nameLength + 1, 40 } }) },
        { "another preset, the device standing elsewhere", off (efx), withBytes ({ { efx, 0 }, { knob, 1 } }), slot + 1,
          withBytes ({ { efx, 0 }, { knob, 1 } }), { 0, 2, 2 }, withBytes ({ { efx, 0 }, { knob, 1 } }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        m.setStoredPreset (slot, stored);
        m.setCurrentPresetSlot (0);
        ASSERT_TRUE (m.changeCurrentPreset (slot));
        c.edit();
        m.takeCurrentPresetRead (c.readSlot, c.read);
        EXPECT_EQ (m.getCurrentPresetSlot(), c.readSlot);
        EXPECT_EQ (m.getEditBuffer(), c.buffer);
        EXPECT_EQ ((std::array<int, 3> { m.getBlockState (efx), m.getBlockState (amp), m.getBlockState (cabinet) }), c.use);
        EXPECT_EQ (m.storedFormOfEditBuffer(), c.storedForm);
    }
}

// A read of the current preset answered after a change of the edit buffer it was asked before
// (the editor's, sent behind the read; the device's own, possibly newer than the answer) keeps
// the bytes that change set and takes every other byte from the answer, whether the read is of
// the preset the buffer edits or of another; a change made before the read was asked is older
// than the answer.
TEST_F (BorelMirror, ACurrentPresetReadKeepsTheBytesChangedSinceItWasAsked)
{
    constexpr int slot = 4, efx = 2, amp = 3;
    const int knob = blockParameterController (efx, 1);
    const auto range = [] (int first, int count) {
        std::vector<int> r;
        for (int i = first; i < first + count; ++i)
            r.push_back (i);
        return r;
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<int> kept;
        bool askedAfter = false;
    };
    const auto blockNotice = [] { reply::BlockNotice n; n.block = efx; n.blockByte = 6; n.group = { 1, 2, 3, 4, 5, 6, 7 }; return n; };
    const auto ampNotice = [] { reply::AmpNotice a; a.ampBlock = 8; a.cabinet = 4; a.byte10 = 1; a.byte67 = 2; a.group = { 7, 6, 5, 4, 3, 2, 1 }; return a; };
    const auto typed = encodePresetName ("TYPED");
    const Case cases[] {
        { "a parameter the editor turned", [&] { m.applyEditorControlChange (knob, 99); }, { preset::parameterOf (knob) } },
        { "a parameter the device turned", [&] { m.applyDeviceControlChange (knob, 98); }, { preset::parameterOf (knob) } },
        { "a block switched off in the editor", [&] { m.switchBlockInEditor (efx, false); }, { efx } },
        { "the device's block notice", [&] { m.applyBlockNotice (blockNotice()); }, [&] { auto k = range (preset::groupOf (efx), 7); k.push_back (efx); return k; }() },
        { "the device's amp notice", [&] { m.applyAmpNotice (ampNotice()); },
          [&] { auto k = range (preset::groupOf (amp), 7); k.insert (k.end(), { amp, preset::cabinet, 10, preset::microphonePosition }); return k; }() },
        { "the device's tempo", [&] { m.setTempoParts (1, 2); }, { preset::tempoHigh, preset::tempoLow } },
        { "a typed name", [&] { m.setCurrentPresetName (typed.data()); }, range (preset::nameLength, presetNameLength + 1) },
        { "a parameter turned before the read was asked", [&] { m.applyEditorControlChange (knob, 99); }, {}, true },
    };
    Preset answer = counting();
    for (auto& b : answer)
        b = (uint8_t) (b % 90 + 1);   // every byte other than the stored one, every block in use
    for (const bool edited : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + (edited ? ", the preset the buffer edits" : ", another preset"));
            m.setCurrentPresetSlot (0);
            ASSERT_TRUE (m.changeCurrentPreset (slot));
            if (! edited)
                m.anchorEditOrigin (-1);
            if (c.askedAfter)
                c.change();
            const auto asked = m.askCurrentRead();
            if (! c.askedAfter)
                c.change();
            const auto before = m.getEditBuffer();
            std::array<int, blockCount> use {};
            for (int b = 0; b < blockCount; ++b)
                use[(size_t) b] = m.getBlockState (b);
            EXPECT_EQ (m.takeCurrentPresetRead (slot, answer, asked), UserDataBorel::CurrentRead::taken);
            const auto after = m.getEditBuffer();
            for (int i = 0; i < presetSize; ++i)
            {
                const bool kept = std::find (c.kept.begin(), c.kept.end(), i) != c.kept.end();
                EXPECT_EQ (after[(size_t) i], kept ? before[(size_t) i] : answer[(size_t) i]) << "byte " << i;
                if (i < blockCount)
                    EXPECT_EQ (m.getBlockState (i), kept ? use[(size_t) i] : 2) << "block " << i;
            }
        }

    // A preset selected since the read was asked: the answer may be of the one before.
    const auto asked = m.askCurrentRead();
    ASSERT_TRUE (m.changeCurrentPreset (slot + 1));
    const auto selected = m.getEditBuffer();
    EXPECT_EQ (m.takeCurrentPresetRead (slot, answer, asked), UserDataBorel::CurrentRead::stale);
    EXPECT_EQ (m.getEditBuffer(), selected);
    EXPECT_EQ (m.getCurrentPresetSlot(), slot + 1);
}

// A report of the device's own change is of the preset the device played as it sent it, and
// older than the answer to a read asked after it arrived. Where the device chose another preset
// after it, an answer of the current preset counted after that choice holds the preset chosen.
// Such an answer takes the bytes the report set, whether the report was applied before the
// answer was taken or waited until after it. A report that came while the read was out, with
// no choice after it, stays the device's change, as above.
TEST_F (BorelMirror, ADevicesReportOlderThanAnAnswerGivesWayToIt)
{
    constexpr int slot = 4, efx = 2;
    const int knob = blockParameterController (efx, 1);
    reply::BlockNotice block;
    block.block = efx;
    block.blockByte = 6;
    block.group = { 1, 2, 3, 4, 5, 6, 7 };
    reply::AmpNotice amp;
    amp.ampBlock = 8;
    amp.cabinet = 4;
    amp.byte10 = 1;
    amp.byte67 = 2;
    amp.group = { 7, 6, 5, 4, 3, 2, 1 };
    using Report = UserDataBorel::DeviceReport;
    const std::pair<const char*, std::function<void (Report)>> reports[] {
        { "a parameter the device turned", [&] (Report r) { m.applyDeviceControlChange (knob, 98, {}, r); } },
        { "a block the device turned", [&] (Report r) { m.applyDeviceControlChange (efx, 9, {}, r); } },
        { "the device's block notice", [&] (Report r) { m.applyBlockNotice (block, r); } },
        { "the device's amp notice", [&] (Report r) { m.applyAmpNotice (amp, r); } },
        { "the device's tempo", [&] (Report r) { m.applyTempoNotice (97, 96, r); } },
    };
    enum class Older { choiceBetween, arrivedBeforeTheAsk, not_ };
    Preset answer = counting();
    for (auto& b : answer)
        b = (uint8_t) (b % 90 + 1);
    constexpr uint32_t choices = 7;
    uint64_t arrival = 10;
    for (const auto& [what, apply] : reports)
        for (const auto older : { Older::choiceBetween, Older::arrivedBeforeTheAsk, Older::not_ })
            for (const bool appliedAfterAnswer : { false, true })
            {
                const char* const olderName[] { ", a choice between", ", arrived before the ask", ", came while the read was out" };
                SCOPED_TRACE (std::string (what) + olderName[(int) older]
                              + (appliedAfterAnswer ? ", applied after the answer" : ", applied before the answer"));
                m.setCurrentPresetSlot (0);
                ASSERT_TRUE (m.changeCurrentPreset (slot));
                auto asked = m.askCurrentRead();
                const Report report { m.currentReadsTaken(), choices, ++arrival };
                asked.reports = older == Older::arrivedBeforeTheAsk ? report.arrival : report.arrival - 1;
                const uint32_t atAnswer = older == Older::choiceBetween ? choices + 1 : choices;
                const auto unreported = m.getEditBuffer();
                if (! appliedAfterAnswer)
                    apply (report);
                const auto reported = m.getEditBuffer();
                ASSERT_EQ (m.takeCurrentPresetRead (slot, answer, asked, atAnswer), UserDataBorel::CurrentRead::taken);
                if (appliedAfterAnswer)
                    apply (report);
                if (older != Older::not_)
                    EXPECT_EQ (m.getEditBuffer(), answer);
                else
                    EXPECT_NE (m.getEditBuffer(), answer);
                if (older == Older::not_ && ! appliedAfterAnswer)
                    for (size_t i = 0; i < reported.size(); ++i)
                        if (reported[i] != unreported[i])
                            EXPECT_EQ (m.getEditBuffer()[i], reported[i]) << "byte " << i << " kept as the device reported it";
            }

    // The device's notice of its current preset (a late answer that no read claimed comes as one)
    // is left where an answer to a read asked after it arrived was taken first.
    for (const bool askedAfter : { true, false })
    {
        SCOPED_TRACE (askedAfter ? "a notice, the read asked after it" : "a notice, the read asked before it");
        m.setCurrentPresetSlot (0);
        ASSERT_TRUE (m.changeCurrentPreset (slot));
        auto asked = m.askCurrentRead();
        const Report report { m.currentReadsTaken(), choices, ++arrival };
        asked.reports = askedAfter ? report.arrival : report.arrival - 1;
        ASSERT_EQ (m.takeCurrentPresetRead (slot, answer, asked, choices), UserDataBorel::CurrentRead::taken);
        EXPECT_EQ (m.takeCurrentPresetNotice (slot + 1, counting(), report), ! askedAfter);
        EXPECT_EQ (m.getEditBuffer(), askedAfter ? answer : counting());
        EXPECT_EQ (m.getCurrentPresetSlot(), askedAfter ? slot : slot + 1);
    }
}

// The device's own change of a block holds on the device too where the editor's change of the
// same block may reach the device after it: the program sends the device's value back. A change
// of the editor's that landed before the device's is older than it: nothing goes back.
TEST_F (BorelMirror, TheDevicesBlockChangeIsSentBackOnlyOverAnotherEditorChangeStillOnItsWay)
{
    constexpr int efx = 2;
    using Clock = std::chrono::steady_clock;
    const auto onItsWay = Clock::time_point::min();
    const auto landed = Clock::now() + std::chrono::hours (1);   // everything noted so far went long before
    struct Case
    {
        const char* what;
        int editorOff;      ///< the block the editor switched off first, or -1
        std::vector<int> device;   ///< the device's values for block 2, in order
        Clock::time_point landedBefore;
        std::vector<bool> sendBack;
    };
    const Case cases[] {
        { "no editor change", -1, { 6 }, onItsWay, { false } },
        { "the device agrees with the editor", efx, { 0 }, onItsWay, { false } },
        // The value sent back may itself reach the device after the device's next change.
        { "the device turned it on over the editor's off, then changed it", efx, { 6, 7 }, onItsWay, { true, true } },
        { "the editor changed another block", 4, { 6 }, onItsWay, { false } },
        { "the editor's off landed before the device turned it", efx, { 5 }, landed, { false } },
        { "a quick turn after the editor's off landed", efx, { 5, 6, 7 }, landed, { false, false, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        m.prepareConnect();
        m.setStoredPreset (0, counting());
        m.setCurrentPreset (counting());
        if (c.editorOff >= 0)
            EXPECT_EQ (m.switchBlockInEditor (c.editorOff, false), 0);
        for (size_t i = 0; i < c.device.size(); ++i)
        {
            EXPECT_EQ (m.applyDeviceControlChange (efx, (uint8_t) c.device[i], c.landedBefore), c.sendBack[i]) << i;
            EXPECT_EQ (m.getEditBuffer()[efx], c.device[i]);
            EXPECT_EQ (m.getBlockState (efx), c.device[i] != 0 ? 2 : 0);
        }
    }
}

// The device answers a model the program sent for a block with the block's notice: one answering
// a model sent before a later change (the block switched off since) leaves the block to it.
TEST_F (BorelMirror, ABlockNoticeAnsweringAnEarlierModelLeavesTheLaterSwitch)
{
    constexpr int efx = 2, amp = 3;
    const auto notice = [] (int block, int model) { reply::BlockNotice n; n.block = (uint8_t) block; n.blockByte = (uint8_t) model; return n; };
    const auto ampNotice = [] (int model) { reply::AmpNotice a; a.ampBlock = (uint8_t) model; a.cabinet = 7; return a; };
    m.setCurrentPreset (counting());

    // On, then off before the answer to on came.
    EXPECT_EQ (m.switchBlockInEditor (efx, true), efx);
    EXPECT_EQ (m.switchBlockInEditor (efx, false), 0);
    m.applyBlockNotice (notice (efx, efx));
    EXPECT_EQ (m.getBlockState (efx), 1);
    EXPECT_EQ (m.getEditBuffer()[efx], efx);
    EXPECT_EQ (m.switchBlockInEditor (amp, true), amp);
    EXPECT_EQ (m.switchBlockInEditor (amp, false), 0);
    m.applyAmpNotice (ampNotice (amp));
    EXPECT_EQ (m.getBlockState (amp), 1);

    // The answer to the last model sent, and a notice of the device's own, are taken.
    m.applyEditorControlChange (efx, 9);
    m.applyBlockNotice (notice (efx, 9));
    EXPECT_EQ (m.getBlockState (efx), 2);
    m.applyBlockNotice (notice (efx, 4));
    EXPECT_EQ (m.getEditBuffer()[efx], 4);
    EXPECT_EQ (m.getBlockState (efx), 2);
}

TEST_F (BorelMirror, NamesReadFromTheRecord)
{
    uint8_t codes[19];
    UserDataBorel::asciiTransOrboTbl ("Warm Lead", codes);
    m.setCurrentPresetName (codes);
    EXPECT_EQ (m.getCurrentPresetName(), "Warm Lead");

    auto p = counting();
    const auto irName = encodeIrName ("CAB 1");
    std::copy (irName.begin(), irName.end(), p.begin() + preset::irNameLengthByte);
    m.setStoredPreset (3, p);
    EXPECT_EQ (m.getUserPresetIRName (3), "CAB 1");
    p[preset::irNameLengthByte] = traits::borel.irNameEmptyMarker;
    m.setStoredPreset (3, p);
    EXPECT_EQ (m.getUserPresetIRName (3), "");
    EXPECT_EQ (m.getUserPresetName (99), "");
}

//==============================================================================
namespace
{
/** The Borel protocol object with its requests kept instead of sent. */
struct OfflineBorel : KivMidiTransmissionBorel
{
    std::vector<Bytes> sent;
    void submit (const Bytes& bytes, Check, Completion, int, Failed, int) override { sent.push_back (bytes); }

    int offer (Check check, const Bytes& message, const Bytes& head = {})
    {
        juce::KIV_MIDI_IO::SendData data;
        if (! head.empty())
            data.message = juce::MidiMessage (head.data(), (int) head.size());
        return (this->*check) (juce::MidiMessage (message.data(), (int) message.size()), head.empty() ? nullptr : &data);
    }
    /** A device message as the input thread takes it; with `applied`, also what it leads to on
        the message thread, where the device's changes are applied in their order. */
    void deliver (const Bytes& message, bool applied = true)
    {
        handleIncomingMidiMessage (nullptr, juce::MidiMessage (message.data(), (int) message.size()));
        if (applied)
            EXPECT_TRUE (lumen::test::drainMessageThread());
    }
    // The receive buffer, to see that a stray packet stored nothing.
    using KivMidiTransmissionBorel::irReceiveBuffer;
};

Bytes presetMessage (uint8_t command, uint8_t slot, const Preset& p)
{
    Bytes m = fromHex ("F0 00 11 22 66 00 70");
    m.push_back (command);
    m.push_back (slot);
    m.insert (m.end(), p.begin(), p.end());
    m.push_back (0xF7);
    return m;
}
} // namespace

TEST_F (BorelMirror, SlotsAndBlocksFromTheDeviceAreCheckedBeforeUse)
{
    OfflineBorel proto;
    proto.prepareConnect();
    const auto before = m.getPresetTable();
    auto p = counting();
    p[1] = 77;

    // A reply to the read of slot 4 that names slot 5 answers an earlier read: not taken.
    EXPECT_EQ (proto.offer (&OfflineBorel::getOnePresetCheck, presetMessage (0x06, 5, p), request::getPreset (4)), juce::SEND_CHECK_NOT_MINE);
    // A slot outside the table is taken and stores nothing.
    EXPECT_EQ (proto.offer (&OfflineBorel::getOnePresetCheck, presetMessage (0x06, 100, p), request::getPreset (100)), juce::SEND_CHECK_DONE);
    EXPECT_EQ (m.getPresetTable(), before);

    // A notice of a preset stored (0E) or chosen (12) on the device in a slot outside the table
    // changes nothing: no slot, no edit buffer (a later save would write it into the current slot).
    const auto editBefore = m.getEditBuffer();
    const int slotBefore = m.getCurrentPresetSlot();
    for (const auto& notice : { presetMessage (0x0E, 120, p), presetMessage (0x12, 121, p), presetMessage (0x0E, 72, p) })
    {
        proto.deliver (notice);
        EXPECT_EQ (m.getEditBuffer(), editBefore);
        EXPECT_EQ (m.getPresetTable(), before);
        EXPECT_EQ (m.getCurrentPresetSlot(), slotBefore);
    }
    // The same notice inside the table is taken.
    proto.deliver (presetMessage (0x12, 71, p));
    EXPECT_EQ (m.getEditBuffer(), p);
    EXPECT_EQ (m.getCurrentPresetSlot(), 71);

    // A block notice naming a block outside the preset changes no preset byte.
    const auto edit = m.getEditBuffer();
    proto.deliver (fromHex ("F0 00 11 22 66 00 70 2B 00 7F 05 01 02 03 04 05 06 07 F7"));
    EXPECT_EQ (m.getEditBuffer(), edit);

    // An IR packet whose offset lies beyond the receive buffer stores nothing.
    std::vector<uint8_t> ir (irBytes, 0x11);
    auto packet = irUploadTrain (ir.data(), 0)[1];
    packet[8] = 0x7E;   // offset 0x1F8000
    proto.deliver (packet);
    const juce::ScopedLock sl (lumen::test::BorelProbe::stateLock (proto));
    EXPECT_TRUE (std::all_of (proto.irReceiveBuffer.begin(), proto.irReceiveBuffer.end(), [] (uint8_t b) { return b == 0; }));
}

TEST_F (BorelMirror, AnUploadPacketTakesAnyThirteenByteAnswerAndTheFinalPacketsVerdict)
{
    OfflineBorel proto;
    std::vector<uint8_t> ir (irBytes, 0x21);
    const auto train = irUploadTrain (ir.data(), 3);
    const auto answer = [] (uint8_t command, char verdict) {
        return Bytes { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, command, 0x00, 0x00, 0x00, (uint8_t) verdict, 0xF7 };
    };
    const struct { const char* what; size_t packet; Bytes reply; int result; } cases[] = {
        // Only the length and byte 11 are read: byte 7 names nothing.
        { "data packet, 'f'", 1, answer (0x00, 'f'), juce::SEND_CHECK_DONE },
        { "data packet, 'f' with a command byte", 1, answer (0x50, 'f'), juce::SEND_CHECK_DONE },
        // An 'f' for the final packet's first sending may repeat a data packet's answer: it is
        // sent once more before an 'f' counts as the refusal (below).
        { "final packet, 'f' to its first sending", train.size() - 1, answer (0x00, 'f'), juce::SEND_CHECK_RESEND },
        { "final packet, IR taken", train.size() - 1, answer (0x00, 'v'), juce::SEND_CHECK_DONE },
        { "final packet, IR taken, with a command byte", train.size() - 1, answer (0x58, 'v'), juce::SEND_CHECK_DONE },
    };
    for (const auto& c : cases)
        for (auto check : { &OfflineBorel::importIR_Check, &OfflineBorel::importIRSilent_Check })
            EXPECT_EQ (proto.offer (check, c.reply, train[c.packet]), c.result) << c.what;

    // The final packet sent again and answered 'f' again: the device did not take the IR.
    juce::KIV_MIDI_IO::SendData resent;
    resent.message = juce::MidiMessage (train.back().data(), (int) train.back().size());
    resent.sendCount = 2;
    const auto refusal = answer (0x00, 'f');
    for (auto check : { &OfflineBorel::importIR_Check, &OfflineBorel::importIRSilent_Check })
        EXPECT_EQ ((proto.*check) (juce::MidiMessage (refusal.data(), (int) refusal.size()), &resent), juce::SEND_CHECK_REFUSED);
}

TEST_F (BorelMirror, DelayedWorkOfAGoneProtocolObjectDoesNothing)
{
    // A written preset's read-back leaves work for 300 ms later and a control change for the
    // message thread. With the object alive both happen; once it is gone, neither may touch it.
    const auto ack = fromHex ("F0 00 11 22 66 00 70 0E 00 F7");
    const auto volume = fromHex ("B0 0B 33");
    const auto written = m.getStoredPreset (5).value();
    const auto readBack = presetMessage (SYXB_PRESET_DATA, 5, written);
    lumen::test::BusRecorder bus;
    {
        OfflineBorel proto;
        proto.prepareConnect();
        proto.sendLoadPreset (written, 5);
        EXPECT_EQ (proto.offer (&OfflineBorel::sendLoadPresetCheck, ack), juce::SEND_CHECK_DONE);
        EXPECT_EQ (proto.offer (&OfflineBorel::loadedPresetReadCheck, readBack), juce::SEND_CHECK_DONE);
        EXPECT_TRUE (lumen::test::pumpUntil ([&] { return bus.count (NOTIFY_PRESET_NAMES_CHANGED) > 0; }));
    }
    bus.clear();
    const auto edit = m.getEditBuffer();
    {
        OfflineBorel proto;
        proto.sendLoadPreset (written, 5);
        EXPECT_EQ (proto.offer (&OfflineBorel::loadedPresetReadCheck, readBack), juce::SEND_CHECK_DONE);
        proto.deliver (volume, false);
    }
    lumen::test::pumpFor (600);
    EXPECT_EQ (bus.count (NOTIFY_PRESET_NAMES_CHANGED), 0);
    EXPECT_EQ (m.getEditBuffer(), edit);
}
