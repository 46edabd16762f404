#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace juce
{
/** Brings an audio file into the one form the IR chain reads: a WAV file of 48000 Hz, one
    channel, 24-bit integer PCM.

    Holds its own format manager with the framework's basic formats. Callers make one on the
    stack per conversion, on the message thread, and wait for it.
*/
class AudioFormatHelper
{
public:
    AudioFormatHelper();

    static constexpr double targetSampleRate = 48000.0;
    static constexpr int targetChannels = 1;
    static constexpr int targetBitsPerSample = 24;

    /** Converts the audio file at `inputPath` into the target form at `outputPath`.

        A WAV file already in the target form is copied byte for byte (extra chunks included).
        Any other file that a basic format reads, and whose extension names that same format, is
        resampled to 48000 Hz (ratio source rate / 48000) and its first channel written as 24-bit
        mono WAV: trunc(length * 48000 / source rate) samples, in blocks of 2048. The result is
        written beside the output and then moved over it, so the output is either complete or
        absent.

        Returns true when the output holds the converted file. Returns false when the input path
        is empty, missing or a folder (the output is not touched), and when the input cannot be
        read or written out, has no readable header (hasReadableHeader), has a chunk that claims more
        than it holds (chunksHoldWhatTheyClaim),
        or is a WAV or AIFF file whose header claims more sample data than the file holds (then
        no file is left at the output path).

        The last three arguments describe the target form; the output always has the form above
        and every caller passes 48000, 1 and 24.
    */
    bool convertAudioToWaveFormat (const String& inputPath, const String& outputPath,
                                   float sampleRate = (float) targetSampleRate,
                                   int numChannels = targetChannels,
                                   int bitsPerSample = targetBitsPerSample);

    /** Limits every later conversion's output to its first `samples` samples at 48000 Hz
        (a negative value: no limit), so a caller that uses only the start of a file reads and
        writes only that much. */
    void setMaxOutputSamples (int64 samples) { maxOutputSamples = samples; }

    /** The most channels, and the range of sample rates, a file may declare: anything else is
        taken for a damaged header. */
    static constexpr unsigned int maxChannels = 64;
    static constexpr double minSampleRate = 1000.0, maxSampleRate = 768000.0;
    /** Whether a reader's header describes audio that can be read at all: 1 to maxChannels
        channels, a sample rate from minSampleRate to maxSampleRate, a sample size of 8 to 64
        bits and a length that is not negative. The framework's readers take a damaged header as
        it stands: a channel count read as negative makes reading write outside the buffers, a
        rate of a billion samples a second makes the resampler fill gigabytes, and a sample of
        fewer than 8 bits makes a frame of no bytes, by which the AIFF reader divides. */
    static bool hasReadableHeader (const AudioFormatReader& reader);

    /** Whether the chunks of a WAV or AIFF file hold what they claim (any other stream passes).
        The framework's readers take a chunk's claims as they stand: a chunk they read whole into
        one allocation (a WAV file's bext, smpl, inst and cue chunks, an AIFF file's INST) gets
        as many bytes as it claims, up to 4 GiB for a file of a hundred bytes, and an AIFF file's
        marker and comment chunks have as many entries read as they count, up to 65535 per
        chunk, each filed in the metadata: a file of a few kilobytes made of such chunks holds
        the thread that opens it for minutes. So such a chunk may claim no more bytes than the
        file has left, and a marker or comment chunk no more entries than it holds. Reads the
        chunk heads only and leaves the stream where it was. */
    static bool chunksHoldWhatTheyClaim (InputStream& stream);

private:
    bool writeConverted (std::unique_ptr<AudioFormatReader> reader, const File& destination);

    AudioFormatManager formats;
    int64 maxOutputSamples = -1;

    JUCE_DECLARE_NON_COPYABLE (AudioFormatHelper)
};
} // namespace juce
