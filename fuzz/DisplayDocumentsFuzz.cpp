// Display documents: the module, microphone and amp-cabinet parsers.
#include "DisplayConfig.h"
#include "FuzzSupport.h"

// Hands the same raw input to each parser in turn, with a local map per call that is dropped when
// the input ends.
LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The input has no terminating zero, so size must go with the pointer.
    const auto* text = reinterpret_cast<const char*> (data);
    DisplayMap<ImageDisplayConfig> modules;
    DisplayDocuments::parseModuleDocument (text, size, modules);
    DisplayMap<MicDisplayConfig> mics;
    DisplayDocuments::parseMicDocument (text, size, mics);
    DisplayMap<AmpCabinetDisplayConfig> cabinets;
    DisplayDocuments::parseAmpCabinetDocument (text, size, cabinets, true);
    // A separate map keeps the results of the pass with true out of the pass with false.
    DisplayMap<AmpCabinetDisplayConfig> borelCabinets;
    DisplayDocuments::parseAmpCabinetDocument (text, size, borelCabinets, false);
    return 0;
}
