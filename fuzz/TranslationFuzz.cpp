// Translation files, read as text (UTF-8 or with a byte-order mark) and parsed.
#include "FuzzSupport.h"
#include "LanguageManager.h"

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);
    if (auto strings = LanguageManager::parseTranslation (text))
        (void) strings->translate ("OK");
    return 0;
}
