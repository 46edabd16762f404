// Audio files: the conversion into the IR chain's WAV form and the IR import of a file, through
// the real readers. Byte 0 picks the file's extension, the rest is the file.
#include "FuzzSupport.h"
#include "link/AudioFormatHelper.h"
#include "protocol/IRImport.h"
#include "dsp/KivFFT.h"

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg" };
    const auto input = lumen::fuzz::writeScratch (juce::String ("in") + extensions[data[0] % 4], data + 1, size - 1);
    const auto output = lumen::fuzz::scratchFolder().getChildFile ("out.wav");
    {
        juce::AudioFormatHelper helper;
        helper.setMaxOutputSamples (irSampleCount);
        helper.convertAudioToWaveFormat (input.getFullPathName(), output.getFullPathName());
    }
    static KivFFT fft;
    irimport::Block block {};
    irimport::readIRFromAudioFile (input, block.data(), fft);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    irimport::createIRDataFromMemory (data + 1, size - 1, formats, block.data());
    output.deleteFile();
    return 0;
}
