#include "link/AudioFormatHelper.h"

#include <limits>

namespace juce
{
namespace
{
constexpr int blockSamples = 2048;
constexpr int outputStreamBufferBytes = 16384;

bool isTargetForm (const AudioFormatReader& reader)
{
    return reader.getFormatName() == WavAudioFormat().getFormatName()
        && reader.sampleRate == AudioFormatHelper::targetSampleRate
        && reader.numChannels == (unsigned int) AudioFormatHelper::targetChannels
        && reader.bitsPerSample == (unsigned int) AudioFormatHelper::targetBitsPerSample
        && ! reader.usesFloatingPointData;
}
/** True when an uncompressed (WAV or AIFF) file's header claims more sample frames than the
    file's bytes can hold: reading it would invent the rest. */
bool claimsMoreThanItHolds (const AudioFormatReader& reader, const File& file)
{
    const bool uncompressed = reader.getFormatName() == WavAudioFormat().getFormatName()
                           || reader.getFormatName() == AiffAudioFormat().getFormatName();
    if (! uncompressed)
        return false;
    const auto bytesPerFrame = (int64) reader.numChannels * (int64) jmax (1u, reader.bitsPerSample / 8);
    return reader.lengthInSamples < 0 || reader.lengthInSamples > file.getSize() / jmax ((int64) 1, bytesPerFrame);
}
} // namespace

bool AudioFormatHelper::hasReadableHeader (const AudioFormatReader& reader)
{
    return reader.numChannels >= 1 && reader.numChannels <= maxChannels
        && reader.sampleRate >= minSampleRate && reader.sampleRate <= maxSampleRate
        && reader.bitsPerSample >= 8 && reader.bitsPerSample <= 64
        && reader.lengthInSamples >= 0;
}

bool AudioFormatHelper::chunksHoldWhatTheyClaim (InputStream& stream)
{
    // The chunks are walked as the framework's readers walk them: from the file's head to the
    // end it gives, each chunk's successor at its even end.
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength();
    const auto name = [] (const char* n) { return (int) ByteOrder::littleEndianInt (n); };
    const auto head = stream.readInt();
    const bool wav = head == name ("RIFF") || head == name ("RF64"), aiff = head == name ("FORM");
    bool holds = true;
    if (wav || aiff)
    {
        const auto headLength = (int64) (uint32) (aiff ? stream.readIntBigEndian() : stream.readInt());
        // An RF64 file's length is in its ds64 chunk: it runs to the stream's end.
        const auto end = head == name ("RF64") ? std::numeric_limits<int64>::max() : stream.getPosition() + headLength;
        const auto kind = stream.readInt();
        const bool known = wav ? kind == name ("WAVE") : (kind == name ("AIFF") || kind == name ("AIFC"));
        // Every marker (id, position, counted text with its pad) and every comment (time,
        // marker, length, text) of an AIFF file takes at least this many bytes after the
        // chunk's count.
        constexpr int64 minimumEntryBytes = 8;
        while (known && holds && stream.getPosition() < end && ! stream.isExhausted())
        {
            const auto type = stream.readInt();
            const auto length = (int64) (uint32) (aiff ? stream.readIntBigEndian() : stream.readInt());
            const auto chunkStart = stream.getPosition();
            const auto chunkEnd = chunkStart + length;
            // What the chunk holds: its length, or the rest of a file that ends before it.
            const auto present = total >= 0 ? jmin (length, total - chunkStart) : length;
            const bool readWhole = wav ? (type == name ("bext") || type == name ("smpl") || type == name ("inst")
                                          || type == name ("INST") || type == name ("cue "))
                                       : type == name ("INST");
            if (readWhole)
                holds = length <= present;
            else if (aiff && (type == name ("MARK") || type == name ("COMT")))
            {
                const auto count = (int64) (uint16) stream.readShortBigEndian();
                holds = count == 0 || count * minimumEntryBytes <= present - 2;
            }
            if (! stream.setPosition (chunkEnd + (chunkEnd & 1)))
                break;
        }
    }
    stream.setPosition (start);
    return holds;
}

AudioFormatHelper::AudioFormatHelper()
{
    formats.registerBasicFormats();
}

bool AudioFormatHelper::convertAudioToWaveFormat (const String& inputPath, const String& outputPath,
                                                  float sampleRate, int numChannels, int bitsPerSample)
{
    // The output form is fixed: the IR chain reads nothing else.
    jassert (sampleRate == (float) targetSampleRate && numChannels == targetChannels && bitsPerSample == targetBitsPerSample);
    ignoreUnused (sampleRate, numChannels, bitsPerSample);

    if (inputPath.isEmpty() || ! File::isAbsolutePath (inputPath) || outputPath.isEmpty() || ! File::isAbsolutePath (outputPath))
        return false;

    const File input (inputPath);

    if (! input.existsAsFile())
        return false;

    const File output (outputPath);

    // From here on the output is replaced: by the result, or by nothing when there is none,
    // so that a caller never reads a stale file left by an earlier conversion.
    const auto converted = [&]
    {
        if (output.isDirectory() || ! output.getParentDirectory().createDirectory().wasOk())
            return false;

        {
            FileInputStream heads (input);
            if (! heads.openedOk() || ! chunksHoldWhatTheyClaim (heads))
                return false;
        }

        std::unique_ptr<AudioFormatReader> reader (formats.createReaderFor (input));

        if (reader == nullptr)
            return false;

        // A file whose content is not the format its extension names is refused.
        const auto* named = formats.findFormatForFileExtension (input.getFileExtension());

        if (named == nullptr || named->getFormatName() != reader->getFormatName())
            return false;

        if (! hasReadableHeader (*reader) || claimsMoreThanItHolds (*reader, input))
            return false;

        const bool withinLimit = maxOutputSamples < 0 || reader->lengthInSamples <= maxOutputSamples;

        if (isTargetForm (*reader) && withinLimit)
        {
            reader.reset();
            TemporaryFile temp (output);
            return input.copyFileTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary();
        }

        return writeConverted (std::move (reader), output);
    }();

    if (! converted && ! output.isDirectory())
        output.deleteFile();

    return converted;
}

bool AudioFormatHelper::writeConverted (std::unique_ptr<AudioFormatReader> reader, const File& destination)
{
    if (reader->sampleRate <= 0.0)
        return false;

    // Samples out: the source length in samples at the target rate, truncated. Computed as
    // length * 48000 / rate rather than length / ratio so that whole-second files land exactly.
    auto total = (int64) ((double) reader->lengthInSamples * targetSampleRate / reader->sampleRate);
    if (maxOutputSamples >= 0)
        total = jmin (total, maxOutputSamples);
    const auto ratio = reader->sampleRate / targetSampleRate;

    // One channel through the resampler: only the source's first channel reaches the output.
    AudioFormatReaderSource source (reader.release(), true);
    ResamplingAudioSource resampler (&source, false, targetChannels);
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (blockSamples, targetSampleRate);

    TemporaryFile temp (destination);
    bool ok = false;

    {
        auto stream = std::make_unique<FileOutputStream> (temp.getFile(), outputStreamBufferBytes);

        if (! stream->openedOk())
            return false;

        auto* rawStream = stream.get();
        std::unique_ptr<AudioFormatWriter> writer (WavAudioFormat().createWriterFor (stream.get(), targetSampleRate,
                                                                                     AudioChannelSet::mono(),
                                                                                     targetBitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // now owned by the writer

        AudioBuffer<float> buffer (targetChannels, blockSamples);
        ok = true;

        for (auto left = total; left > 0 && ok;)
        {
            const auto n = (int) jmin ((int64) blockSamples, left);
            buffer.clear (0, n);
            resampler.getNextAudioBlock (AudioSourceChannelInfo (&buffer, 0, n));
            ok = writer->writeFromAudioSampleBuffer (buffer, 0, n);
            left -= n;
        }

        if (ok)
        {
            ok = writer->flush(); // writes the header for the samples so far
            rawStream->flush();   // surfaces write errors still in the stream's buffer
            ok = ok && rawStream->getStatus().wasOk();
        }

        writer.reset(); // completes the header and closes the file
    }

    resampler.releaseResources();
    return ok && temp.overwriteTargetFileWithTemporary();
}
} // namespace juce
