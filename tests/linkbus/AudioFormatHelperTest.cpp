/*
 * Exercises the conversion of audio files to 48 kHz mono 24-bit WAV, using files synthesised in a
 * temporary folder. Sources already in that form must come out byte for byte, others are resampled
 * and reduced to their first channel. The later tests write a valid file, overwrite a header field
 * with a false value and expect the conversion to fail and leave no output. Several first convert
 * the unpatched file, so that the refusal can be put down to the patch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

#include <juce_audio_formats/juce_audio_formats.h>

#include "link/AudioFormatHelper.h"
#include "support/TestSupport.h"

namespace
{
constexpr double toneHz = 440.0;
constexpr float toneGain = 0.5f;

/** Left channel: a 440 Hz tone; every other channel its negation, so a mix of two channels is silent. */
float toneAt (double seconds, int channel)
{
    const auto v = toneGain * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * seconds);
    return channel == 0 ? v : -v;
}

// Returns void because the fatal assertions need it. A failed one leaves only this helper, and the
// calling test carries on.
void writeAudio (juce::AudioFormat& format, const juce::File& file, double rate, int channels, int bits, int length,
                 const juce::StringPairArray& metadata = {})
{
    // JUCE's file output stream appends to an existing file, so an older one has to go first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, metadata, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream once it has been created, but a null writer would have left it
    // with the caller. Releasing only after the check avoids both a leak and a double delete.
    stream.release();

    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, toneAt (i / rate, ch));
    // The writer is destroyed on return, which completes the header and closes the file, so
    // callers can read or patch it straight away.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, length));
}

void writeWav (const juce::File& file, double rate, int channels, int bits, int length, const juce::StringPairArray& metadata = {})
{
    juce::WavAudioFormat wav;
    writeAudio (wav, file, rate, channels, bits, length, metadata);
}

class WavConversion : public ::testing::Test
{
protected:
    juce::File in (const char* name) const { return temp.dir.getChildFile (name); }
    // Kept in a folder apart from the sources, so that counting its children reveals leftover
    // temporary files. Unless a test writes an earlier result there, the conversion has to create
    // the folder itself.
    juce::File out() const { return temp.dir.getChildFile ("converted/ir.wav"); }

    bool convert (const juce::File& source)
    {
        juce::AudioFormatHelper helper;
        return helper.convertAudioToWaveFormat (source.getFullPathName(), out().getFullPathName(), 48000.0f, 1, 24);
    }

    lumen::test::TempFolder temp;
};

// Files that are not yet 48 kHz / mono / 24-bit integer: converted, first channel only.
struct Conversion
{
    const char* name;
    double rate;
    int channels;
    int bits;
    int length;
    // For example 1000 samples at 22050 Hz give 2176.87, so 2176, and 999 at 32000 Hz give 1498.5,
    // so 1498.
    juce::int64 expectedLength; // trunc (length * 48000 / rate)
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Conversion; without it a failure would print the parameter as raw bytes.
void PrintTo (const Conversion& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one WavConversion already has.
class WavConversionCases : public WavConversion, public ::testing::WithParamInterface<Conversion> {};

TEST_P (WavConversionCases, WritesTheFirstChannelAt48kMono24Bit)
{
    const auto& c = GetParam();
    const auto source = in ("source.wav");
    writeWav (source, c.rate, c.channels, c.bits, c.length);

    ASSERT_TRUE (convert (source));

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and true has it deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out()), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    // Fatal, because this length sizes the buffer and bounds the comparison loop.
    ASSERT_EQ (reader->lengthInSamples, c.expectedLength);

    juce::AudioBuffer<float> samples (1, (int) c.expectedLength);
    ASSERT_TRUE (reader->read (&samples, 0, (int) c.expectedLength, 0, true, false));

    // Same rate: the samples themselves. Other rates: the tone, resampled (the filter delays it
    // a little); the negated right channel would cancel it if channels were mixed.
    const float tolerance = c.rate == 48000.0 ? 1.0e-4f : 0.06f;
    float worst = 0.0f;
    // The first and last 64 samples are left out, as a resampling filter lacks neighbours at the
    // ends. Taking the second channel by mistake would give errors near 1.0, and a silent mix near
    // 0.5.
    for (int i = 64; i < (int) c.expectedLength - 64; ++i)
        worst = std::max (worst, std::abs (samples.getSample (0, i) - toneAt (i / 48000.0, 0)));
    EXPECT_LT (worst, tolerance);
}

// Each of the 48 kHz rows misses the target form in one respect only: sample size, channel count
// or floating-point samples. None of them may therefore take the plain copy.
INSTANTIATE_TEST_SUITE_P (Cases, WavConversionCases, ::testing::Values (
    Conversion { "Mono16BitAt48k", 48000.0, 1, 16, 1000, 1000 },
    Conversion { "Stereo24BitAt48k", 48000.0, 2, 24, 1000, 1000 },
    Conversion { "MonoFloatAt48k", 48000.0, 1, 32, 1000, 1000 },
    Conversion { "Stereo16BitAt44k1OneSecond", 44100.0, 2, 16, 44100, 48000 },
    Conversion { "Mono24BitAt96k", 96000.0, 1, 24, 4096, 2048 },
    Conversion { "Mono24BitAt22k05", 22050.0, 1, 24, 1000, 2176 },
    Conversion { "FourChannelsAt32k", 32000.0, 4, 16, 999, 1498 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (WavConversion, TargetFormIsCopiedByteForByteWithItsExtraChunks)
{
    const auto source = in ("already.wav");
    juce::StringPairArray metadata;
    // Gives the file a chunk beyond its format and samples, which the byte comparison below then
    // covers.
    metadata.set (juce::WavAudioFormat::riffInfoTitle, "Cabinet 4x12");
    writeWav (source, 48000.0, 1, 24, 777, metadata);

    writeWav (out(), 44100.0, 2, 16, 5000); // an older result is replaced
    ASSERT_TRUE (convert (source));

    juce::MemoryBlock a, b;
    source.loadFileAsData (a);
    out().loadFileAsData (b);
    EXPECT_EQ (a, b);
    EXPECT_EQ (out().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}

TEST_F (WavConversion, UnreadableInputFailsAndLeavesNoOutput)
{
    // FLAC content under a .wav name: no format both claims and reads it.
    const auto flacNamedWav = in ("disguised.wav");
    juce::FlacAudioFormat flac;
    writeAudio (flac, flacNamedWav, 48000.0, 1, 16, 500);
    // WAV content under an extension that names no format.
    const auto unknownExtension = in ("tone.xyz");
    writeWav (unknownExtension, 48000.0, 1, 16, 500);
    const auto garbage = in ("noise.wav");
    garbage.replaceWithText ("not audio at all");

    for (const auto& source : { flacNamedWav, unknownExtension, garbage })
    {
        // Written anew for each source, since every refusal must delete it: a caller could
        // otherwise take the old result for the new one.
        writeWav (out(), 48000.0, 1, 24, 100); // a stale result from an earlier import
        EXPECT_FALSE (convert (source)) << source.getFileName();
        EXPECT_FALSE (out().exists()) << source.getFileName();
    }
    EXPECT_EQ (out().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (WavConversion, MissingInputFailsAndLeavesTheOutputAlone)
{
    writeWav (out(), 48000.0, 1, 24, 100);
    juce::MemoryBlock before, after;
    out().loadFileAsData (before);

    // In contrast to an unreadable file, a path with no file behind it must be turned down before
    // the old output is touched.
    EXPECT_FALSE (convert (in ("missing.wav")));
    EXPECT_FALSE (convert (temp.dir)) << "a folder";
    juce::AudioFormatHelper helper;
    EXPECT_FALSE (helper.convertAudioToWaveFormat ({}, out().getFullPathName()));

    out().loadFileAsData (after);
    EXPECT_EQ (before, after);
}
} // namespace

// The header's data length is a claim: a file that holds less is refused, whatever its form.
TEST_F (WavConversion, AHeaderClaimingMoreDataThanTheFileHoldsIsRefused)
{
    // The two forms take different routes, a copy and a conversion, and both must check the
    // claimed length.
    for (const bool targetForm : { false, true })
    {
        SCOPED_TRACE (targetForm ? "target form" : "converted");
        const auto file = in (targetForm ? "claim48.wav" : "claim44.wav");
        writeWav (file, targetForm ? 48000.0 : 44100.0, 1, 24, 86);   // 258 bytes of samples
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const auto* found = std::search (b, b + bytes.getSize(), "data", "data" + 4);
        ASSERT_LT (found + 8, b + bytes.getSize());
        const auto at = (size_t) (found - b) + 4;
        const uint32_t claim = 2u << 20;   // 2 MiB
        // RIFF numbers are little-endian, lowest byte first: 2 MiB is 0x00200000, stored as 00 00
        // 20 00.
        for (size_t i = 0; i < 4; ++i)
            b[at + i] = (uint8_t) (claim >> (8 * i));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_FALSE (convert (file));
        EXPECT_FALSE (out().exists());
    }
}

TEST_F (WavConversion, AHeaderWithAnImpossibleRateOrChannelCountIsRefused)
{
    // A rate of 1.7 GHz once had the resampler fill gigabytes; a negative channel count wrote
    // outside the read buffers. Fields of the "fmt " chunk: channels at +10, rate at +12.
    struct Case { size_t at; int size; uint32_t value; };
    // Offsets count from the chunk's id: 4 bytes of id, 4 of length and 2 of format tag put the
    // channels at +10. The values lie on both sides of the accepted range: rates too high and too
    // low, then no channels and too many.
    for (const auto c : { Case { 12, 4, 1700872192u }, Case { 12, 4, 500u }, Case { 10, 2, 0u }, Case { 10, 2, 65u } })
    {
        SCOPED_TRACE (testing::Message() << "field +" << c.at << " = " << c.value);
        const auto file = in ("damaged.wav");
        writeWav (file, 44100.0, 1, 24, 86);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const auto* found = std::search (b, b + bytes.getSize(), "fmt ", "fmt " + 4);
        ASSERT_LT (found + 16, b + bytes.getSize());
        // Only the bytes of the one field change, lowest first: 65 channels become 41 00.
        for (int i = 0; i < c.size; ++i)
            b[(size_t) (found - b) + c.at + (size_t) i] = (uint8_t) (c.value >> (8 * i));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_FALSE (convert (file));
        EXPECT_FALSE (out().exists());
    }
}

TEST_F (WavConversion, AnAiffOfSamplesUnderEightBitsIsRefused)
{
    // Samples of under 8 bits make frames of no bytes, by which the AIFF reader divides. The
    // sample size is the "COMM" chunk's big-endian word at +14.
    for (const uint16_t bits : { 1, 4, 7 })
    {
        SCOPED_TRACE (bits);
        const auto file = in ("damaged.aif");
        juce::AiffAudioFormat aiff;
        writeAudio (aiff, file, 48000.0, 1, 16, 86);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const auto* found = std::search (b, b + bytes.getSize(), "COMM", "COMM" + 4);
        ASSERT_LT (found + 16, b + bytes.getSize());
        // AIFF stores the high byte first, so 7 becomes 00 07. The offset is 4 bytes of id, 4 of
        // length, 2 of channel count and 4 of frame count.
        b[(size_t) (found - b) + 14] = (uint8_t) (bits >> 8);
        b[(size_t) (found - b) + 15] = (uint8_t) bits;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_FALSE (convert (file));
        EXPECT_FALSE (out().exists());
    }
}

// A caller that needs only the start of a file gets only that much.
TEST_F (WavConversion, TheOutputLimitBoundsWhatIsReadAndWritten)
{
    // The second rate makes the source already the target form, which would otherwise be copied
    // whole; the limit must hold there too.
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const auto file = in ("long.wav");
        writeWav (file, rate, 1, 24, 48000);
        juce::AudioFormatHelper helper;
        // Counts samples at the output rate. At 44.1 kHz the whole file would give 52244, and 2048
        // of them need only about 1882 source samples.
        helper.setMaxOutputSamples (2048);
        ASSERT_TRUE (helper.convertAudioToWaveFormat (file.getFullPathName(), out().getFullPathName()));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out().createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 2048);
    }
}

// A marker or comment chunk counts its entries: one that counts more than it (or the file) can
// hold is refused before the framework's reader files thousands of empty entries from it.
TEST_F (WavConversion, AnAiffChunkCountingMoreMarkersOrCommentsThanItHoldsIsRefused)
{
    juce::StringPairArray metadata;
    // The AIFF writer turns cue points and labels into a MARK chunk and cue notes into a COMT
    // chunk; the patches below need both to be present.
    metadata.set ("NumCuePoints", "1");
    metadata.set ("NumCueLabels", "1");
    metadata.set ("Cue0Identifier", "1");
    metadata.set ("Cue0Offset", "10");
    metadata.set ("CueLabel0Identifier", "1");
    metadata.set ("CueLabel0Text", "start");
    metadata.set ("NumCueNotes", "1");
    metadata.set ("CueNote0Identifier", "1");
    metadata.set ("CueNote0Text", "a note");
    const auto file = in ("marked.aif");
    juce::AiffAudioFormat aiff;
    writeAudio (aiff, file, 44100.0, 1, 16, 86, metadata);
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // This also leaves an output behind, which the first refusal below has to remove.
    ASSERT_TRUE (convert (file)) << "one marker and one comment, as written";

    struct Case { const char* chunk; uint16_t count; uint32_t length; };   // length 0: as written
    // A comment takes at least 8 bytes, so even 3 are more than the one-note chunk holds. In the
    // last case 0x6000 comments need at least 196608 bytes, which the false length would allow, so
    // only a comparison with the file's real end catches it.
    for (const auto c : { Case { "MARK", 0xFFFF, 0 }, Case { "COMT", 0xFFFF, 0 }, Case { "COMT", 3, 0 },
                          Case { "COMT", 0x6000, 0x7FFFFFF0 } })   // a length past the file's end
    {
        SCOPED_TRACE (testing::Message() << c.chunk << " counting " << c.count);
        // Each case patches a fresh copy, so that changes do not pile up.
        auto bytes = written;
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const auto* found = std::search (b, b + bytes.getSize(), c.chunk, c.chunk + 4);
        ASSERT_LT (found + 10, b + bytes.getSize());
        const auto at = (size_t) (found - b);
        // Big-endian: the shift runs from 24 down to 0, putting the highest byte first.
        if (c.length != 0)
            for (size_t i = 0; i < 4; ++i)
                b[at + 4 + i] = (uint8_t) (c.length >> (8 * (3 - i)));
        // The entry count follows the id and the length: 0x6000 is stored as 60 00.
        b[at + 8] = (uint8_t) (c.count >> 8);
        b[at + 9] = (uint8_t) c.count;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_FALSE (convert (file));
        EXPECT_FALSE (out().exists());
        // The stream reads from bytes without copying them, so bytes must outlive it.
        juce::MemoryInputStream stream (bytes, false);
        EXPECT_FALSE (juce::AudioFormatHelper::chunksHoldWhatTheyClaim (stream));
        // The check must rewind the stream, so that a reader given it next starts at the
        // beginning.
        EXPECT_EQ (stream.getPosition(), 0);
    }
}

// A chunk the framework's reader reads whole is allocated at the size it claims: one that
// claims more than the file holds is refused (a hundred-byte file asked for 4 GiB).
TEST_F (WavConversion, AChunkClaimingMoreBytesThanTheFileHoldsIsRefused)
{
    // The description gives the WAV its bext chunk and the unity note gives the AIFF its INST
    // chunk; the search below needs them.
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "room");
    metadata.set ("MidiUnityNote", "60");
    struct Case { bool aiff; const char* chunk; uint32_t length; };
    // All three lengths have the top bit set. Held in a signed 32-bit number they would turn
    // negative and pass a simple "larger than the file" test.
    for (const auto c : { Case { false, "bext", 0xFFFFFFF0u }, Case { false, "smpl", 0x90000000u },
                          Case { true, "INST", 0xFFFFFFF0u } })
    {
        SCOPED_TRACE (c.chunk);
        const auto file = in (c.aiff ? "claims.aif" : "claims.wav");
        juce::AiffAudioFormat aiff;
        juce::WavAudioFormat wav;
        writeAudio (c.aiff ? (juce::AudioFormat&) aiff : (juce::AudioFormat&) wav, file, 44100.0, 1, 16, 86, metadata);
        ASSERT_TRUE (convert (file)) << "as written";

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        auto* b = static_cast<uint8_t*> (bytes.getData());
        const auto* found = std::search (b, b + bytes.getSize(), c.chunk, c.chunk + 4);
        ASSERT_LT (found + 8, b + bytes.getSize());
        const auto at = (size_t) (found - b) + 4;
        // One loop serves both byte orders: 0xFFFFFFF0 is stored as F0 FF FF FF in the WAV and as
        // FF FF FF F0 in the AIFF.
        for (size_t i = 0; i < 4; ++i)
            b[at + (c.aiff ? 3 - i : i)] = (uint8_t) (c.length >> (8 * i));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        EXPECT_FALSE (convert (file));
        EXPECT_FALSE (out().exists());
        juce::MemoryInputStream stream (bytes, false);
        EXPECT_FALSE (juce::AudioFormatHelper::chunksHoldWhatTheyClaim (stream));
    }
}
