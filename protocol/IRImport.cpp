/*
 * Turns an audio file into the normalised, time-reversed block the device takes, and packs such a
 * block, its curve and its name into records and messages. An import runs in a fixed order:
 * convert to a temporary WAV, decode, scale, then copy to the caller. The finished block feeds
 * both the sample train and the cache record, and its display curve is computed from that same
 * block. No state is kept between calls; the import's transform belongs to the caller.
 */
#include "protocol/IRImport.h"

#include "protocol/codec/FramingARequests.h"
#include "link/AudioFormatHelper.h"
#include "dsp/IRResponse.h"
#include "dsp/KivFFT.h"

#include <cmath>
#include <cstring>

namespace irimport
{
namespace
{
// The band whose extreme magnitudes set the gain: bins of 48000 / 16384 Hz.
constexpr int gainBandFirst = 136, gainBandLast = 1023;
// Both counts fill the same 128 data bytes: 32 floats of 4 bytes, or 64 int16 points of 2 bytes.
constexpr int samplesPerMessage = 32, pointsPerMessage = 64;
} // namespace

int createIRDataFromMemory (const void* data, size_t size, juce::AudioFormatManager& formats, float* out)
{
    // The stream reads the caller's memory without copying it, so `data` must stay valid until the
    // reader is gone.
    auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    if (! juce::AudioFormatHelper::chunksHoldWhatTheyClaim (*stream))
        return noFormat;
    const auto start = stream->getPosition();
    std::unique_ptr<juce::AudioFormatReader> reader;
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
    {
        // With false, a format that fails to open leaves the stream alive for the next one; it is
        // then rewound, since probing moves the position.
        reader.reset (formats.getKnownFormat (i)->createReaderFor (stream.get(), false));
        if (reader != nullptr)
            stream.release();   // the reader owns it now
        else
            stream->setPosition (start);
    }
    if (reader == nullptr || ! juce::AudioFormatHelper::hasReadableHeader (*reader))
        return noFormat;
    if (reader->sampleRate != 48000.0)
        return wrongSampleRate;

    juce::AudioBuffer<float> buffer (1, irSampleCount);
    buffer.clear();
    // The flags pick the left channel alone, so a stereo file is not mixed down here.
    reader->read (&buffer, 0, irSampleCount, 0, true, false);
    std::fill (out, out + irSampleCount, 0.0f);
    const float* samples = buffer.getReadPointer (0);
    // A file of 100 samples fills out[1948] to out[2047], its first sample at 2047, and leaves
    // zeros below.
    for (int i = 0; i < irSampleCount; ++i)
        out[irSampleCount - 1 - i] = samples[i];
    return blockWritten;
}

bool normalizeIRGain (float* block, KivFFT& fft)
{
    const float* spectrum = fft.fft_spectrum (block);
    // NaN loses both comparisons below, so an all-NaN spectrum keeps these start values; the
    // square root of the negative one is NaN, which fails the gain check.
    double largest = -9999999999.0, smallest = 9999999999.0;
    for (int k = gainBandFirst; k <= gainBandLast; ++k)
    {
        const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
        const float p = re * re + im * im;
        largest = std::max (largest, (double) p);
        smallest = std::min (smallest, (double) p);
    }
    // The values are powers, hence the square roots. Powers 16 and 1 give magnitudes 4 and 1 and a
    // gain of 0.5, making them 2 and 0.5, whose geometric mean is 1. A zero power makes the gain
    // infinite.
    const double gain = std::pow (10.0, -0.5 * (std::log10 (std::sqrt (largest)) + std::log10 (std::sqrt (smallest))));
    if (! std::isfinite (gain))
        return false;

    // Scaled aside, so that a non-finite sample found halfway leaves the caller's block unchanged.
    Block scaled;
    for (int i = 0; i < irSampleCount; ++i)
    {
        scaled[(size_t) i] = (float) ((double) block[i] * gain);
        if (! std::isfinite (scaled[(size_t) i]))
            return false;
    }
    std::copy (scaled.begin(), scaled.end(), block);
    return true;
}

juce::String readIRFromAudioFile (const juce::File& file, float* block, KivFFT& fft)
{
    // A unique name in the temporary folder; the object removes the file on every path.
    juce::TemporaryFile converted (".wav");
    // Stays empty when the conversion fails; the decoder then finds no format in it, which ends as
    // fileFormatError.
    juce::MemoryBlock bytes;
    {
        juce::AudioFormatHelper helper;
        helper.setMaxOutputSamples (irSampleCount);   // the import uses the first block only
        if (helper.convertAudioToWaveFormat (file.getFullPathName(), converted.getFile().getFullPathName()))
            converted.getFile().loadFileAsData (bytes);
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Normalising works in place, so it runs on this local block and the caller's is written after
    // the last check.
    Block decoded;
    const int result = createIRDataFromMemory (bytes.getData(), bytes.getSize(), formats, decoded.data());
    if (result == wrongSampleRate)
        return sampleRateError;
    if (result != blockWritten)
        return fileFormatError;
    if (! normalizeIRGain (decoded.data(), fft))
        return silentFileError;
    std::copy (decoded.begin(), decoded.end(), block);
    return {};
}

Curve displayCurve (const float* block)
{
    // Its own transform: the curve is computed on whichever thread ends an upload.
    KivFFT fft;
    IRResponse response;
    response.analyse (block, fft);
    const auto heights = response.displayCurve (irCurvePoints);
    Curve curve {};
    // Copies every height into a fixed array, so the response must return no more than
    // irCurvePoints of them.
    std::copy (heights.begin(), heights.end(), curve.begin());
    return curve;
}

LocalIRRecord cacheRecord (int slot, const juce::String& name, const float* block)
{
    LocalIRRecord record;
    record.irIndex = slot;
    record.irValid = 1;
    record.irName = nameField (name);
    const auto header = irfile::wavHeader();
    // Offsets in a 44-byte WAV header: 4 to 7 the RIFF size, 22 to 35 the channel count through
    // bits per sample, 40 to 43 the data size. The format length and code at 16 to 21 are not
    // copied either.
    for (size_t i : { 4, 5, 6, 7, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 40, 41, 42, 43 })
        record.wavHeader[i] = header[i];
    std::copy (block, block + irSampleCount, record.irData.begin());
    record.irCurve = displayCurve (block);
    return record;
}

//==============================================================================
juce::String nameFieldText (const uint8_t* field, size_t n)
{
    const auto length = (size_t) (std::find (field, field + n, (uint8_t) 0) - field);
    const auto* text = reinterpret_cast<const char*> (field);
    if (juce::CharPointer_UTF8::isValidString (text, (int) length))
        return juce::String::fromUTF8 (text, (int) length);
    juce::String latin1;
    // Latin-1 byte values equal their code points: a lone E9, invalid as UTF-8, becomes U+00E9.
    for (size_t i = 0; i < length; ++i)
        latin1 += juce::String::charToString ((juce::juce_wchar) field[i]);
    return latin1;
}

std::array<uint8_t, 32> nameField (const juce::String& name)
{
    std::array<uint8_t, 32> field {};
    size_t used = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const auto bytes = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        // After 31 ASCII bytes a two-byte character would need 33, so the name ends there and the
        // last byte stays zero. A name of exactly 32 bytes has no terminator.
        if (used + bytes > field.size())
            break;
        juce::CharPointer_UTF8 (reinterpret_cast<char*> (field.data() + used)).write (c);
        used += bytes;
    }
    return field;
}

_IRCrcAndName namedRecord (const juce::String& name)
{
    _IRCrcAndName r;
    // A fixed mark, not a checksum computed from the samples.
    r.crc = 1;
    r.name = nameField (name);
    return r;
}

_IRCrcAndName deletedRecord()
{
    _IRCrcAndName r;
    // Sets the eight dashes only; the zero crc word and the zeros after the name rely on the
    // record's initial values.
    std::memset (r.name.data(), '-', 8);
    return r;
}

//==============================================================================
std::vector<SysexBytes> sampleTrain (uint8_t cmd, uint16_t slot, const float* block)
{
    std::vector<SysexBytes> train;
    uint8_t data[128];
    for (int offset = 0; offset < irSampleCount; offset += samplesPerMessage)
    {
        for (int i = 0; i < samplesPerMessage; ++i)
        {
            uint32_t bits;
            // Copies the float's bit pattern, which then goes out low byte first whatever the
            // host's byte order.
            std::memcpy (&bits, block + offset + i, 4);
            framingA::writeLE32 (data + 4 * i, bits);
        }
        // The offset counts samples, not bytes, so the second message carries 32.
        train.push_back (framingA::request::setIRChunk (cmd, slot, (uint16_t) offset, data));
    }
    return train;
}

std::vector<SysexBytes> curveTrain (uint8_t cmd, uint16_t slot, const int16_t* curve)
{
    std::vector<SysexBytes> train;
    for (int offset = 0; offset < irCurvePoints; offset += pointsPerMessage)
    {
        // Cleared for each message: the last, at offset 576, writes 24 points in 48 bytes, and the
        // other 80 must not repeat earlier points.
        uint8_t data[128] = {};
        for (int i = 0; i < pointsPerMessage && offset + i < irCurvePoints; ++i)
            framingA::writeLE16 (data + 2 * i, (uint16_t) curve[offset + i]);
        train.push_back (framingA::request::setIRChunk (cmd, slot, (uint16_t) offset, data));
    }
    return train;
}
} // namespace irimport
