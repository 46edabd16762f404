#include <benchmark/benchmark.h>

#include "protocol/IRImport.h"
#include "dsp/KivFFT.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>

namespace
{
/** A one-second 44.1 kHz stereo 24-bit WAV: a decaying noise burst, as a cabinet IR looks. */
juce::File writeStereoCab (const juce::File& file)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, 44100);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float decay = std::exp (-(float) i / 900.0f);
        buffer.setSample (0, i, 0.8f * decay * noise (rng));
        buffer.setSample (1, i, 0.6f * decay * noise (rng));
    }
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// The whole WAV-to-IR path of an import: conversion to 48 kHz 24-bit mono through a temporary
// file, decoding of the 2048-sample block, normalisation and the 600-point display curve.
void BM_IRPipelineStereo44k (benchmark::State& state)
{
    juce::TemporaryFile source (".wav");
    writeStereoCab (source.getFile());
    KivFFT fft;
    irimport::Block block {};
    for (auto _ : state)
    {
        if (irimport::readIRFromAudioFile (source.getFile(), block.data(), fft).isNotEmpty())
            state.SkipWithError ("import failed");
        benchmark::DoNotOptimize (irimport::displayCurve (block.data()));
    }
}
BENCHMARK (BM_IRPipelineStereo44k)->Unit (benchmark::kMillisecond);
} // namespace
