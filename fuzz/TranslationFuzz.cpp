// Translation files, read as text (UTF-8 or with a byte-order mark) and parsed.
#include "FuzzSupport.h"
#include "LanguageManager.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    lumen::fuzz::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);
    if (auto strings = LanguageManager::parseTranslation (text))
        (void) strings->translate ("OK");
    return 0;
}
