// The settings container: any file read under the program's own key and Borel's preset key,
// for its length only, into a short buffer and into a large one.
#include "FuzzSupport.h"
#include "protocol/codec/BorelPresetFiles.h"

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = lumen::fuzz::writeScratch ("settings.cfg", data, size);
    const auto path = file.getFullPathName();
    std::vector<uint8_t> buffer (4096);
    for (const char* key : { "Lumenfold Config", borelfile::containerKey })
    {
        const int n = juce::ConfigLoader::loadConfigFromFile (key, nullptr, 0, path);
        juce::ConfigLoader::loadConfigFromFile (key, buffer.data(), 2, path);
        const int copied = juce::ConfigLoader::loadConfigFromFile (key, buffer.data(), (int) buffer.size(), path);
        if (n >= 0 && copied != std::min (n, (int) buffer.size()))
            std::abort();
    }
    return 0;
}
