/*
 * Tests the path an impulse response takes from an audio file to a device slot. A file is decoded
 * into a time-reversed block, its gain is normalised, and the block is cut into sample messages,
 * with a name record and, where the model keeps one, a display curve behind them. The helper
 * functions are checked byte by byte first, then the protocol object that chains them, whose
 * messages are recorded instead of sent. Replies are fed to its check functions by hand, and the
 * tests watch the mirror, the cache files and the notification bus for what each reply moves.
 * Posts may arrive late, so the bus is settled before most checks of its ids.
 */
#include "Protocol2Support.h"
#include "protocol/IRImport.h"
#include "protocol/framingA/UserDataOstra.h"
#include "link/NotificationId.h"
#include "dsp/IRResponse.h"
#include "dsp/KivFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace lumen::test;
using juce::SEND_CHECK_DONE;
using juce::SEND_CHECK_NOT_MINE;
using T = KivMidiTransmissionFramingA;

namespace
{
// Half-open range: byte `from` is included and byte `to` is not, so slice (m, 9, 12) gives three
// bytes. Nothing is range-checked, so the message size has to be asserted before slicing.
SysexBytes slice (const SysexBytes& m, size_t from, size_t to) { return SysexBytes (m.begin() + (long) from, m.begin() + (long) to); }

irimport::Block rampBlock()
{
    irimport::Block b;
    // Each entry differs from every other, so a misplaced sample cannot pass unnoticed. The values
    // are multiples of 1/4096 between -0.25 and just under 0.25, which a float holds exactly, so
    // tests may compare them with == after packing and unpacking.
    for (int i = 0; i < irSampleCount; ++i)
        b[(size_t) i] = (float) i / 4096.0f - 0.25f;
    return b;
}

/** Points TMPDIR at a fresh folder for the life of the object. */
struct ScopedTempDir
{
    // The old value is saved in the initialiser list, before the body overwrites the variable.
    // TMPDIR belongs to the whole process, so everything that asks for it while the object lives
    // sees the fresh folder.
    ScopedTempDir() : old (std::getenv ("TMPDIR") ? std::getenv ("TMPDIR") : "") { setenv ("TMPDIR", folder.dir.getFullPathName().toRawUTF8(), 1); }
    // An empty saved value stands for "was not set", so the variable is removed instead of being
    // set to an empty path. This body runs before the members are destroyed, so TMPDIR no longer
    // names the folder when that goes.
    ~ScopedTempDir() { old.empty() ? unsetenv ("TMPDIR") : setenv ("TMPDIR", old.c_str(), 1); }
    TempFolder folder;
    std::string old;
};

/** A recording protocol object over a fresh mirror and cache, with the bus quiet. */
struct IRImportOperations : ::testing::Test
{
    IRImportOperations()
    {
        bus.settle();   // posts still under way from earlier tests
        // Clearing has to follow settling: a post still on its way would otherwise land after the
        // clear and be counted as the test's own.
        bus.clear();
    }

    TempAppData appData;
    BusRecorder bus;
    // Declared before proto, which works on this same object: members are built in declaration
    // order and destroyed in reverse, so the mirror outlives its user.
    UserDataOstra mirror;
    RecordingProtocol proto { traits::ostra, mirror };
};
} // namespace

//==============================================================================
TEST (IRUploadTrains, SampleMessagesCarrySlotOffsetAndPackedFloats)
{
    auto block = rampBlock();
    block[0] = 1.0f;   // 00 00 80 3F
    const auto train = irimport::sampleTrain (SYX_CMD_IR_DATA, 5, block.data());
    // 2048 samples at 32 to a message make 64 messages. Each is 205 bytes: six leading bytes, 132
    // data bytes (slot and offset in four, then 32 floats) packed as 66 pairs of three bytes, and
    // the closing F7.
    ASSERT_EQ (train.size(), 64u);
    for (const auto& m : train)
        ASSERT_EQ (m.size(), 205u);

    // A pair of data bytes is read as one 16-bit number, first byte high, and split into 2, 7 and
    // 7 bits so that no byte on the wire has its top bit set. Slot 5 is the pair (05, 00), or
    // 0x0500, which becomes 00 0A 00. The pair (80, 3F) becomes 02 00 3F.
    const auto& first = train.front();
    EXPECT_EQ (slice (first, 0, 12), (SysexBytes { 0xF0, 0x43, 0x58, 0x70, 0x10, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00 }));
    // The first float's two pairs: (00, 00) and (80, 3F).
    EXPECT_EQ (slice (first, 12, 18), (SysexBytes { 0x00, 0x00, 0x00, 0x02, 0x00, 0x3F }));
    EXPECT_EQ (first.back(), 0xF7);
    // The offset counts samples, not bytes, and is stored low byte first. Message 1 starts at 32:
    // the pair (20, 00) packs to 00 40 00. The last message starts at 63 * 32 = 2016 = 0x07E0: the
    // pair (E0, 07) packs to 03 40 07.
    EXPECT_EQ (slice (train[1], 9, 12), (SysexBytes { 0x00, 0x40, 0x00 }));
    EXPECT_EQ (slice (train.back(), 9, 12), (SysexBytes { 0x03, 0x40, 0x07 }));

    // Slot 70 is 0x46, large enough to reach the top two bits of its pair: 0x4600 packs to 01 0C
    // 00. A small slot such as 5 leaves the first packed byte zero and would not show an error
    // there.
    const auto high = irimport::sampleTrain (SYX_CMD_COLLECTION_IR_DATA, 70, block.data());
    EXPECT_EQ (high.front()[4], 0x6A);
    EXPECT_EQ (slice (high.front(), 6, 9), (SysexBytes { 0x01, 0x0C, 0x00 }));

    // Every chunk unpacks to the block entries it names.
    for (size_t k = 0; k < train.size(); ++k)
    {
        // The 66 pairs unpack to 132 bytes. The first four are slot and offset, so float i starts
        // at byte 4 + 4 * i. Its bits are copied with memcpy rather than converted, which keeps
        // the comparison exact.
        const auto data = framingA::pairUnpack (train[k].data() + 6, 66);
        for (int i = 0; i < 32; ++i)
        {
            float v;
            const uint32_t bits = framingA::readLE32 (data.data() + 4 + 4 * i);
            std::memcpy (&v, &bits, 4);
            ASSERT_EQ (v, block[k * 32 + (size_t) i]);
        }
    }
}

TEST (IRUploadTrains, CurveMessagesStopAtTheTenthAndPadWithZeros)
{
    irimport::Curve curve;
    // Point i holds i + 1, so no real point is zero and the padding after the last one can be told
    // from data.
    for (int i = 0; i < irCurvePoints; ++i)
        curve[(size_t) i] = (int16_t) (i + 1);
    const auto train = irimport::curveTrain (SYX_CMD_COLLECTION_IR_CURVE, 2, curve.data());
    // A curve point takes two bytes, so 64 fit in a message, and 600 points need nine full
    // messages and a tenth with 24. That one starts at point 576 = 0x0240, packed as 01 00 02. Its
    // 24 points fill 48 bytes, and the remaining 80 must be zeros, not whatever lies past the
    // curve's end.
    ASSERT_EQ (train.size(), 10u);
    EXPECT_EQ (slice (train.back(), 4, 12), (SysexBytes { 0x6B, 0x01, 0x00, 0x04, 0x00, 0x01, 0x00, 0x02 }));
    const auto data = framingA::pairUnpack (train.back().data() + 6, 66);
    EXPECT_EQ (framingA::readLE16 (data.data() + 4), 577);        // point 576
    EXPECT_EQ (framingA::readLE16 (data.data() + 4 + 46), 600);   // point 599
    for (size_t i = 4 + 48; i < data.size(); ++i)
        ASSERT_EQ (data[i], 0) << i;
}

TEST (IRNames, NameMessageAndFieldsKeepWholeCharacters)
{
    UserDataOstra mirror;
    RecordingProtocol proto (traits::ostra, mirror);
    proto.setIRCrcAndName (3, "Cab");
    ASSERT_EQ (proto.sent.size(), 1u);
    const auto& m = proto.sent[0].bytes;
    ASSERT_EQ (m.size(), 62u);
    // The slot goes out here as one plain byte, not packed as in the sample messages. Behind it
    // come 18 packed pairs: four bytes holding the number 1, low byte first, then 32 bytes of
    // name. "Ca" is 0x4361 and packs to 01 06 61; "b" with a zero is 0x6200 and packs to 01 44 00.
    EXPECT_EQ (slice (m, 4, 19), (SysexBytes { 0x09, 0x01, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x61, 0x01, 0x44, 0x00 }));
    for (size_t i = 19; i < 61; ++i)
        ASSERT_EQ (m[i], 0) << i;
    EXPECT_EQ (m[61], 0xF7);

    // A name read from a file as Latin-1 may need twice its bytes in UTF-8: it is cut before
    // the character that no longer fits, never inside it.
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));
    struct Case { juce::String name; juce::String stored; };
    // The field holds 32 bytes and the accented letter takes two. Sixteen of them fill it exactly.
    // After an "a", fifteen reach byte 31 and a sixteenth would need 33, so one byte stays unused.
    // A name of 32 plain letters leaves no room for a closing zero, so reading must also stop at
    // the field's size.
    const Case cases[] = {
        { juce::String::repeatedString (e, 32), juce::String::repeatedString (e, 16) },
        { "a" + juce::String::repeatedString (e, 20), "a" + juce::String::repeatedString (e, 15) },
        { juce::String::repeatedString ("x", 40), juce::String::repeatedString ("x", 32) },
        { "", "" },
    };
    for (const auto& c : cases)
    {
        const auto field = irimport::nameField (c.name);
        EXPECT_EQ (irimport::nameFieldText (field.data(), field.size()), c.stored);
        mirror.setIRName (7, c.name);
        EXPECT_EQ (mirror.getIRName (7), c.stored);
        EXPECT_EQ (mirror.getPresetIRRecord (7).crc, 1u);
    }

    // Bytes that are not UTF-8 read as Latin-1.
    const uint8_t latin1[] = { 'C', 'a', 'f', 0xE9, 0, 'x' };
    // The text ends at the first zero, so the x behind it is not read. E9 followed by that zero is
    // no valid UTF-8 sequence, which is what makes the whole field fall back to Latin-1.
    EXPECT_EQ (irimport::nameFieldText (latin1, sizeof (latin1)), "Caf" + e);
}

//==============================================================================
TEST (IRDecode, BlockIsReversedPaddedOrCut)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::vector<float> shortFile (1000);
    // No sample is zero, so the padding can be told from the file's own data.
    for (size_t i = 0; i < shortFile.size(); ++i)
        shortFile[i] = (float) (i + 1) / 2000.0f;
    const auto bytes = wavBytes (48000.0, 32, shortFile);
    irimport::Block block;
    block.fill (9.0f);
    // The block runs backwards in time: file sample k lands in entry 2047 - k. A file of 1000
    // samples therefore fills entries 1048 to 2047 and the first 1048 entries are zeroed. The 9s
    // filled in beforehand would show any entry left unwritten.
    ASSERT_EQ (irimport::createIRDataFromMemory (bytes.getData(), bytes.getSize(), formats, block.data()), 2048);
    for (int i = 0; i < 1048; ++i)
        ASSERT_EQ (block[(size_t) i], 0.0f) << i;
    for (int k = 0; k < 1000; ++k)
        ASSERT_FLOAT_EQ (block[(size_t) (2047 - k)], shortFile[(size_t) k]) << k;

    std::vector<float> longFile (3000, 0.0f);
    longFile[0] = 0.5f;
    longFile[2047] = -0.25f;
    longFile[2048] = 0.75f;   // past the block: dropped
    const auto longBytes = wavBytes (48000.0, 24, longFile);
    ASSERT_EQ (irimport::createIRDataFromMemory (longBytes.getData(), longBytes.getSize(), formats, block.data()), 2048);
    EXPECT_FLOAT_EQ (block[2047], 0.5f);
    EXPECT_FLOAT_EQ (block[0], -0.25f);

    // Decoding from memory does not resample: a file at another rate gets -1, apart from the -2
    // for data that cannot be decoded or is absent. Conversion from other rates is the work of
    // readIRFromAudioFile.
    const auto otherRate = wavBytes (44100.0, 24, longFile);
    EXPECT_EQ (irimport::createIRDataFromMemory (otherRate.getData(), otherRate.getSize(), formats, block.data()), -1);
    const char text[] = "not audio at all";
    EXPECT_EQ (irimport::createIRDataFromMemory (text, sizeof (text), formats, block.data()), -2);
    EXPECT_EQ (irimport::createIRDataFromMemory (nullptr, 0, formats, block.data()), -2);
}

TEST (IRDecode, AHeaderWithAnImpossibleChannelCountIsRefused)
{
    // A two-channel AIFF file whose channel count is then overwritten: zero, a count the
    // reader takes as negative (which made reading write through a wild pointer), and more
    // than any audio file carries.
    juce::MemoryBlock aiff;
    {
        // This inner scope ends the writer, and with it the stream it owns, before the bytes are
        // used. Only then are the header's lengths final and the memory block trimmed to what was
        // written.
        juce::AudioBuffer<float> samples (2, 64);
        samples.clear();
        samples.setSample (0, 0, 0.5f);
        auto* stream = new juce::MemoryOutputStream (aiff, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (stream, 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, 64));
    }
    const auto* bytes = static_cast<const uint8_t*> (aiff.getData());
    // In an AIFF file the COMM chunk has a four-byte id and a four-byte size, then the channel
    // count as two bytes, high byte first, hence the + 8 below. If the id is not found, comm
    // equals the size and the next assertion fails.
    const auto comm = std::search (bytes, bytes + aiff.getSize(), "COMM", "COMM" + 4) - bytes;
    ASSERT_LT ((size_t) comm + 10, aiff.getSize());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    struct Case { uint16_t channels; int expected; };
    // Writing 2 back leaves the file as it was, which shows that the other refusals come from the
    // count alone. 0xFF7E read as a signed 16-bit number is -130.
    for (const auto c : { Case { 2, irimport::blockWritten }, Case { 0, irimport::noFormat },
                          Case { 0xFF7E, irimport::noFormat }, Case { 65, irimport::noFormat } })
    {
        auto damaged = aiff;
        auto* field = static_cast<uint8_t*> (damaged.getData()) + comm + 8;
        field[0] = (uint8_t) (c.channels >> 8);
        field[1] = (uint8_t) c.channels;
        irimport::Block block;
        block.fill (9.0f);
        EXPECT_EQ (irimport::createIRDataFromMemory (damaged.getData(), damaged.getSize(), formats, block.data()), c.expected)
            << c.channels;
        // A refusal must leave the caller's block as it was, so the fill value is still there.
        if (c.expected == irimport::noFormat)
            EXPECT_EQ (block[0], 9.0f) << c.channels;
    }
}

TEST (IRNormalise, ImpulseBecomesUnitAndSilentOrNonFiniteIsRefused)
{
    KivFFT fft;
    for (float a : { 0.25f, -0.03f })
    {
        irimport::Block block {};
        // A lone impulse has the same magnitude at every frequency, so the expected gain is simply
        // 1 / |a|: 0.25 is multiplied by 4 and -0.03 by about 33.3. The sign is kept, so the
        // second case ends at -1.
        block[2047 - 10] = a;
        ASSERT_TRUE (irimport::normalizeIRGain (block.data(), fft));
        for (int i = 0; i < irSampleCount; ++i)
            ASSERT_NEAR (block[(size_t) i], i == 2037 ? (a > 0 ? 1.0f : -1.0f) : 0.0f, 1e-5f) << i;
    }

    irimport::Block silent {};
    EXPECT_FALSE (irimport::normalizeIRGain (silent.data(), fft));
    // A division by the silent block's zero level would leave NaNs, and since a NaN equals
    // nothing, this comparison would fail on them.
    EXPECT_EQ (silent, irimport::Block {});

    auto broken = rampBlock();
    broken[100] = std::numeric_limits<float>::quiet_NaN();
    const auto before = broken;
    EXPECT_FALSE (irimport::normalizeIRGain (broken.data(), fft));
    // Compared as bytes because the block holds a NaN: == would report a difference even for an
    // untouched block.
    EXPECT_EQ (std::memcmp (broken.data(), before.data(), sizeof (before)), 0);
}

TEST (IRDisplayCurve, IsComputedOnThreadsThatAreNotTheMessageThread)
{
    // The curve of an upload is computed where the upload ends: a reply check on the MIDI input
    // thread. Two such threads at once, each over its own block, get the curve this thread gets.
    irimport::Block lowPass {}, ramp = rampBlock();
    // A decaying exponential written backwards, as blocks are stored: time zero sits in the last
    // entry, and the value eight samples later, e^-1 or about 0.37, in entry 2039.
    for (int i = 0; i < irSampleCount; ++i)
        lowPass[(size_t) (irSampleCount - 1 - i)] = std::exp (-(float) i / 8.0f);
    const auto lowPassCurve = irimport::displayCurve (lowPass.data());
    const auto rampCurve = irimport::displayCurve (ramp.data());
    // A low-pass response: highest at the low end, lowest at the high end.
    EXPECT_EQ (lowPassCurve.front(), IRResponse::displayCurveHeight);
    EXPECT_EQ (lowPassCurve.back(), 0);

    bool sameCurves[2] = { false, false }, offMessageThread[2] = { false, false };
    // Runs on the worker threads. Each writes only its own element n, and the results are read
    // after both joins, so no lock is needed. Repeating the curve four times gives the two threads
    // more chance to overlap inside the computation.
    auto compute = [&] (int n, const irimport::Block& block, const irimport::Curve& expected)
    {
        offMessageThread[n] = ! juce::MessageManager::existsAndIsCurrentThread();
        bool same = true;
        for (int round = 0; round < 4; ++round)
            same = same && irimport::displayCurve (block.data()) == expected;
        sameCurves[n] = same;
    };
    std::thread first (compute, 0, std::cref (lowPass), std::cref (lowPassCurve));
    std::thread second (compute, 1, std::cref (ramp), std::cref (rampCurve));
    first.join();
    second.join();
    for (int n : { 0, 1 })
    {
        EXPECT_TRUE (offMessageThread[n]);
        EXPECT_TRUE (sameCurves[n]);
    }
}

TEST (IRReadFile, ConvertsAnyWavAndRefusesBadFilesLeavingNoTemporaryFile)
{
    TempFolder files;
    ScopedTempDir tmp;
    KivFFT fft;

    // 44.1 kHz stereo: resampled from its first channel.
    std::vector<float> left (4410, 0.0f), right (4410, 0.9f);
    // Only the left channel has the impulse, while the right is a constant 0.9. Mixing the right
    // one in, or reading it instead, would swamp the impulse and could move the peak.
    left[0] = 0.5f;
    const auto stereo = files.dir.getChildFile ("Stereo Cab.wav");
    ASSERT_TRUE (writeWav (stereo, 44100.0, 16, { left, right }));
    irimport::Block block {};
    EXPECT_EQ (irimport::readIRFromAudioFile (stereo, block.data(), fft), "");
    // Magnitudes are compared, since a peak may be negative. An entry above 2000 means one of the
    // first 47 samples in time.
    const auto peak = std::max_element (block.begin(), block.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_GT (peak - block.begin(), 2000);   // the impulse sits near the start of the file
    EXPECT_TRUE (std::all_of (block.begin(), block.end(), [] (float v) { return std::isfinite (v); }));

    struct Case { const char* name; std::function<void (const juce::File&)> make; const char* error; };
    // A missing file and one that is not audio give the same error. The silent file decodes well
    // and is turned down only later, yet the caller's block must still hold its 7s, so nothing may
    // be written there before every step has succeeded.
    const Case cases[] = {
        { "text.wav", [] (const juce::File& f) { f.replaceWithText ("RIFF? no"); }, "file format error" },
        { "missing.wav", [] (const juce::File&) {}, "file format error" },
        { "silent.wav", [] (const juce::File& f) { writeWav (f, 48000.0, 24, { std::vector<float> (3000, 0.0f) }); }, "silent file error" },
    };
    for (const auto& c : cases)
    {
        const auto file = files.dir.getChildFile (c.name);
        c.make (file);
        irimport::Block untouched;
        untouched.fill (7.0f);
        EXPECT_EQ (irimport::readIRFromAudioFile (file, untouched.data(), fft), c.error) << c.name;
        EXPECT_EQ (untouched[0], 7.0f) << c.name;
    }
    // Checked after one success and three refusals, so each way out of the conversion has to
    // remove its temporary files.
    EXPECT_EQ (tmp.folder.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

//==============================================================================
TEST_F (IRImportOperations, LibraryImportPostsTheBlockThenQueuesItsSamples)
{
    TempFolder files;

    std::vector<float> impulse (2048, 0.0f);
    impulse[3] = 0.125f;
    const auto file = files.dir.getChildFile ("Room.wav");
    ASSERT_TRUE (writeWav (file, 48000.0, 24, { impulse }));

    struct Payload : juce::KivMessageManagerListener
    {
        std::vector<float> block;
        // Starts at a value the test cannot accept, so a notification that never came is not
        // mistaken for one that came with nothing queued.
        size_t queuedAtPost = 99;
        RecordingProtocol* proto = nullptr;
        void handleNotification (int id, void* data, int size) override
        {
            if (id != NOTIFY_LIBRARY_IR_IMPORTED)
                return;
            // The size is in bytes, four to a float. The samples are copied here, during the call,
            // so the checks below do not depend on how long the sender keeps its buffer.
            block.assign ((float*) data, (float*) data + size / 4);
            queuedAtPost = proto->sent.size();
        }
        using juce::KivMessageManagerListener::handleNotification;
    } payload;
    payload.proto = &proto;
    juce::KivMessageManager::getInstance()->addListener (&payload);
    // The listener is removed straight after this call, so the notification has to be delivered
    // before the import returns. A post left for later would find no listener, and the block would
    // stay empty.
    EXPECT_EQ (proto.importCollectionIR (4, file, "Room", {}), "");
    juce::KivMessageManager::getInstance()->removeListener (&payload);

    ASSERT_EQ (payload.block.size(), 2048u);
    EXPECT_EQ (payload.queuedAtPost, 0u);
    EXPECT_NEAR (payload.block[2047 - 3], 1.0f, 1e-4f);
    // 64 sample messages, one name record and ten curve messages. The first must carry the very
    // block the listener was given, after normalising, so that what is shown and what is sent
    // agree.
    ASSERT_EQ (proto.sent.size(), 75u);
    EXPECT_EQ (proto.sent[0].bytes, irimport::sampleTrain (0x6A, 4, payload.block.data())[0]);
    EXPECT_EQ (proto.sent[0].check, &T::irUploadCheck);
    for (const auto& r : proto.sent)
        EXPECT_EQ (r.transfer, proto.sent[0].transfer) << "one transfer";

    // A refused file posts and queues nothing.
    proto.sent.clear();
    bus.clear();
    EXPECT_EQ (proto.importCollectionIR (4, files.dir.getChildFile ("none.wav"), "none", {}), "file format error");
    EXPECT_TRUE (proto.sent.empty());
    EXPECT_TRUE (bus.ids().empty());
}

// One upload per target and model: what goes out, in which order, and which answers count.
TEST (IRUpload, SendsSamplesNameAndTheCurvesTheModelKeepsAsOneTransfer)
{
    TempAppData appData;
    using Target = KivMidiTransmissionFramingA::IRTarget;
    struct Case { const FramingATraits& t; Target target; int slot; std::vector<int> kinds; };
    // A kind is the command byte followed by the operation byte: 0x6A01 is command 6A, operation
    // 01. Whether the curve goes out depends on model and target together: cindra sends it for a
    // preset slot but not for a library slot.
    const std::vector<int> presetKinds { 0x1001, 0x0901, 0x1101 }, withCurve { 0x6A01, 0x6C01, 0x6B01 }, noCurve { 0x6A01, 0x6C01 };
    const Case cases[] = {
        { traits::ostra, Target::preset, 5, presetKinds },    { traits::ostra, Target::library, 23, withCurve },
        { traits::cindra, Target::preset, 71, presetKinds },  { traits::cindra, Target::library, 11, noCurve },
        { traits::borelPlus, Target::library, 3, noCurve },   { traits::elvar, Target::library, 2, withCurve },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.t.modelName) + (c.target == Target::library ? " library" : " preset"));
        UserDataFramingA mirror (c.t);
        RecordingProtocol proto (c.t, mirror);
        KivMidiTransmissionFramingA::IRUpload upload;
        upload.target = c.target;
        upload.slot = c.slot;
        upload.block = rampBlock();
        upload.name = "Cab";
        ASSERT_TRUE (proto.uploadIR (upload, {}));

        // Runs of kinds in order: 64 sample messages, the name record, ten curve messages.
        std::vector<std::pair<int, int>> runs;
        // Equal neighbours are folded into (kind, count) pairs. A name record in the middle of the
        // samples would split them into two runs, so this one comparison covers both order and
        // numbers.
        for (int k : proto.kinds())
            if (runs.empty() || runs.back().first != k)
                runs.push_back ({ k, 1 });
            else
                ++runs.back().second;
        std::vector<std::pair<int, int>> expected { { c.kinds[0], 64 }, { c.kinds[1], 1 } };
        if (c.kinds.size() > 2)
            expected.push_back ({ c.kinds[2], 10 });
        EXPECT_EQ (runs, expected);
        for (const auto& r : proto.sent)
            ASSERT_TRUE (r.transfer != nullptr && r.transfer == proto.sent[0].transfer);
        EXPECT_EQ (proto.sent[64].bytes[6], (uint8_t) c.slot);
        EXPECT_EQ (SysexBytes (proto.sent[64].bytes.begin() + 7, proto.sent[64].bytes.begin() + 16),
                   (SysexBytes { 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x61 })) << "crc word 1, then \"Ca\"";

        // Slots outside the tables queue nothing.
        proto.sent.clear();
        // The first slot past the end, as slots count from zero: a table of 24 ends at slot 23.
        upload.slot = c.target == Target::library ? c.t.collectionIRCount : c.t.presetCount;
        EXPECT_FALSE (proto.uploadIR (upload, {}));
        EXPECT_TRUE (proto.sent.empty());
    }
}

TEST_F (IRImportOperations, ReplyChecksUpdateTheMirrorAndCacheAndPostInOrder)
{

    // Curve acknowledgements: status 3 posts the upload's end, the silent form never does.
    EXPECT_EQ (proto.offer (&T::loadIRCurve_Check, replyOf (0x11, 3, { 2 })), SEND_CHECK_DONE);
    EXPECT_EQ (proto.offer (&T::loadIRCurve_Check_Silent, replyOf (0x11, 3, { 3 })), SEND_CHECK_DONE);
    // Settling first gives a wrongly sent post time to arrive; without it, the empty list could
    // simply mean the post was still under way.
    bus.settle();
    EXPECT_TRUE (bus.ids().empty());
    EXPECT_EQ (proto.offer (&T::loadIRCurve_Check, replyOf (0x11, 3, { 3 })), SEND_CHECK_DONE);
    bus.settle();
    EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_PRESET_IR_UPLOADED });

    // Acknowledgements of the other writes are recognised by command and op alone.
    struct Ack { T::Check check; uint8_t cmd, op; };
    const Ack acks[] = {
        { &T::loadIR_Check, 0x10, 3 }, { &T::loadCollectionIR_Check, 0x6A, 3 }, { &T::loadCollectionIRCurve_Check, 0x6B, 3 },
        { &T::setIRCrcAndNameCheck, 0x09, 3 }, { &T::setCollectionIRCrcAndNameCheck, 0x6C, 3 }, { &T::appleCollectionIRCheck, 0x6E, 2 },
    };
    for (const auto& a : acks)
    {
        EXPECT_EQ (proto.offer (a.check, replyOf (a.cmd, a.op, { 1 })), SEND_CHECK_DONE) << (int) a.cmd;
        // The same command with the other operation byte must be left for another check: 3 is
        // swapped for 2, and the apply's 2 for 3.
        EXPECT_EQ (proto.offer (a.check, replyOf (a.cmd, (uint8_t) (a.op == 3 ? 2 : 3), { 1 })), SEND_CHECK_NOT_MINE) << (int) a.cmd;
    }

    // Deletion of preset slot 7 and of library slot 4.
    LocalIRRecord cached;
    cached.irValid = 1;
    cached.irIndex = 7;
    cached.irData[5] = 0.5f;
    ASSERT_TRUE (mirror.saveLocalIRData (cached));
    cached.irIndex = 4;
    ASSERT_TRUE (mirror.saveCollectionLocalIRData (cached));
    mirror.setIRName (7, "Old");
    bus.settle();
    bus.clear();
    // A late answer naming another slot than the request at the head changes nothing; the
    // apply's answer names no slot and answers any apply.
    struct Late { T::Check check; uint8_t cmd; std::vector<uint8_t> asked, answered; int result; };
    // Each row is offered twice against the same request, first with the late answer and then with
    // the one that was asked for. The paste row differs only in its target, 8 instead of 9, so
    // matching the source alone would not be enough.
    const Late lates[] = {
        { &T::deleteIRCheck, 0x16, { 8 }, { 7 }, SEND_CHECK_NOT_MINE },
        { &T::deleteCollectionIRCheck, 0x6D, { 5 }, { 4 }, SEND_CHECK_NOT_MINE },
        { &T::pasteToIRCheck, 0x08, { 7, 9 }, { 7, 8 }, SEND_CHECK_NOT_MINE },
        { &T::appleCollectionIRCheck, 0x6E, { 2 }, { 1 }, SEND_CHECK_DONE },
    };
    for (const auto& l : lates)
    {
        auto request = replyOf (l.cmd, 1, l.asked);
        EXPECT_EQ (proto.offer (l.check, replyOf (l.cmd, 2, l.answered), request), l.result) << (int) l.cmd;
        EXPECT_EQ (proto.offer (l.check, replyOf (l.cmd, 2, l.asked), request), SEND_CHECK_DONE) << (int) l.cmd;
    }
    EXPECT_EQ (mirror.getIRName (7), "Old");
    EXPECT_EQ (juce::File (mirror.getCollectionLocalIRDataFullPath (4)).exists(), true);
    // The matching answer to the paste from 7 to 9 above counts as a real paste and posts. That
    // has to be gone before the deletions below are checked for posting nothing.
    bus.settle();
    bus.clear();
    bus.settle();
    bus.clear();
    // A deletion's answer, which an earlier one's repeat reads the same as, moves nothing: the
    // slot keeps its record and cache until a read-back brings the device's, and no view is
    // told of a deletion.
    EXPECT_EQ (proto.offer (&T::deleteIRCheck, replyOf (0x16, 2, { 7 })), SEND_CHECK_DONE);
    EXPECT_EQ (proto.offer (&T::deleteCollectionIRCheck, replyOf (0x6D, 2, { 4 })), SEND_CHECK_DONE);
    EXPECT_EQ (mirror.getIRName (7), "Old");
    EXPECT_TRUE (juce::File (mirror.getLocalIRDataFullPath (7)).exists());
    EXPECT_TRUE (juce::File (mirror.getCollectionLocalIRDataFullPath (4)).exists());
    bus.settle();
    EXPECT_TRUE (bus.ids().empty());

    // Paste 10 -> 20: record and cache follow, the cache under the target's index.
    mirror.setIRName (10, "Ten");
    cached.irIndex = 10;
    ASSERT_TRUE (mirror.saveLocalIRData (cached));
    bus.clear();
    EXPECT_EQ (proto.offer (&T::pasteToIRCheck, replyOf (0x08, 2, { 0x0A, 0x14 })), SEND_CHECK_DONE);
    EXPECT_EQ (mirror.getPresetIRRecord (20), mirror.getPresetIRRecord (10));
    const auto pasted = mirror.loadLocalIRData (20);
    // The cached record carries its own slot number. A plain copy of slot 10's cache would still
    // say 10, so the paste has to rewrite it for the target.
    EXPECT_EQ (pasted.irIndex, 20);
    EXPECT_EQ (pasted.irData[5], 0.5f);
    bus.settle();
    EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_IR_PASTED });

    // Slots outside the tables are not the answer and change nothing.
    const auto before = mirror.getCollectionIRRecords();
    // This model's library slots run from 0 to 23, so 24 is the first one that does not exist.
    EXPECT_EQ (proto.offer (&T::deleteCollectionIRCheck, replyOf (0x6D, 2, { 24 })), SEND_CHECK_NOT_MINE);
    EXPECT_EQ (mirror.getCollectionIRRecords(), before);
}

TEST_F (IRImportOperations, NameWritesPostOnlyForPresetSlotsOnceTheDeviceTookThem)
{
    proto.setCollectionIRCrcAndName (2, "Lib");
    proto.setIRCrcAndName (2, "Pre");
    bus.settle();
    EXPECT_TRUE (bus.ids().empty());   // nothing before the device answers
    EXPECT_EQ (proto.kinds(), (std::vector<int> { 0x6C01, 0x0901 }));

    // Both answers are offered before the bus is settled, and the list must then hold exactly one
    // id. That shows the library answer is accepted without a post and the preset answer posts
    // once.
    EXPECT_EQ (proto.offer (&T::setCollectionIRCrcAndNameCheck, replyOf (0x6C, 3, {})), SEND_CHECK_DONE);
    EXPECT_EQ (proto.offer (&T::setIRCrcAndNameCheck, replyOf (0x09, 3, {})), SEND_CHECK_DONE);
    bus.settle();
    EXPECT_EQ (bus.ids(), std::vector<int> { NOTIFY_IR_NAME_CHANGED });
}
