#pragma once

#include "protocol/codec/FramingA.h"
#include "protocol/codec/IRRecords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cstdint>
#include <vector>

class KivFFT;

/** From an audio file to an IR the device takes, and the messages that carry it.

    An `IR sample block` is 2048 float32 samples at 48 kHz, one channel, held last sample
    first (index 2047 is the file's first sample). An `IR display curve` is 600 int16 heights.

    Threads: everything here runs on the caller's thread; the import steps are meant for the
    message thread (they convert and decode synchronously). A KivFFT is not shared between
    threads.
*/
namespace irimport
{
using Block = std::array<float, irSampleCount>;
using Curve = std::array<int16_t, irCurvePoints>;

/** Result texts of an import; empty means success. */
constexpr const char* fileFormatError = "file format error";
constexpr const char* sampleRateError = "sample rate error";
/** The block is silent in the band the gain is taken from, or holds a non-finite sample. */
constexpr const char* silentFileError = "silent file error";
/** Not started: another operation holds the device (OperationGate); nothing was read or sent. */
constexpr const char* busyError = "busy";

/** createIRDataFromMemory results. */
constexpr int blockWritten = irSampleCount;
constexpr int wrongSampleRate = -1;
constexpr int noFormat = -2;

/** Decodes an audio file held in memory into a block: the first format of `formats` that reads
    the bytes wins; its first 2048 samples of the first channel are stored last sample first,
    zeros past the end of a shorter file. Returns blockWritten, wrongSampleRate (not exactly
    48000 Hz; `out` untouched) or noFormat (no format reads the bytes, or its header is not
    readable: see AudioFormatHelper::hasReadableHeader; `out` untouched). */
int createIRDataFromMemory (const void* data, size_t size, juce::AudioFormatManager& formats, float* out);

/** Scales the block so that the geometric mean of the largest and the smallest magnitude of
    FFT bins 136..1023 (398 Hz .. 2997 Hz at 48 kHz) becomes 1. False, the block unchanged,
    when that gain or any scaled sample is not finite (a silent band, a non-finite sample). */
bool normalizeIRGain (float* block, KivFFT& fft);

/** The two import steps for one audio file of any rate, depth and channel count the basic
    formats read: converted to 48 kHz, 24-bit, mono WAV in a unique temporary file (removed on
    every path), decoded into `block` and normalised. Returns "" or one of the error texts;
    `block` is written only on success. */
juce::String readIRFromAudioFile (const juce::File& file, float* block, KivFFT& fft);

/** The 600-point display curve of a block (see IRResponse::displayCurve). Any thread. */
Curve displayCurve (const float* block);

/** The local cache record of an IR the editor sent to `slot`: valid word 1, the name, the
    samples (last sample first), their display curve and the WAV header's format fields (the
    chunk tags stay zero). */
LocalIRRecord cacheRecord (int slot, const juce::String& name, const float* block);

//==============================================================================
// Names.

/** A name field read as text: up to the first zero byte (all `n` bytes when there is none);
    UTF-8 when the bytes are valid UTF-8, else one Latin-1 character per byte. */
juce::String nameFieldText (const uint8_t* field, size_t n);
/** A name as a zero-padded 32-byte field: its UTF-8 bytes, cut on a character boundary when
    the name is longer than the field. */
std::array<uint8_t, 32> nameField (const juce::String& name);
/** The info record the editor writes for an IR it names: crc word 1 and the name field. */
_IRCrcAndName namedRecord (const juce::String& name);
/** The record of a deleted IR: crc word 0 and the name "--------". */
_IRCrcAndName deletedRecord();

//==============================================================================
// Upload packet trains (framing A, op 01), in the order they go out.

/** 64 sample messages of 205 bytes, offsets 0, 32, .. 2016: command 10 (preset slot) or 6A
    (IR library slot), each carrying block entries offset .. offset + 31. */
std::vector<SysexBytes> sampleTrain (uint8_t cmd, uint16_t slot, const float* block);
/** 10 curve messages of 205 bytes, offsets 0, 64, .. 576: command 11 or 6B; the last carries
    points 576..599 and zeros after them. */
std::vector<SysexBytes> curveTrain (uint8_t cmd, uint16_t slot, const int16_t* curve);
} // namespace irimport
