// Capture files: the capture image (".image"), and neural amp model files (".nam" JSON through
// the lite-family check and the model loader, ".namb" through the lite-family check).
// Byte 0 picks the kind.
#include "FuzzSupport.h"
#include "capture/NFileUtility.h"
#include "capture/NamDsp.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    lumen::fuzz::startJuce();
    NFileUtility::imageInfoCallBackFunc = [] (char*) {};
    NFileUtility::imageCallBackFunc = [] (float*, float*, float*) {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    const char* const names[] = { "capture.image", "model.nam", "model.namb" };
    const auto file = lumen::fuzz::writeScratch (names[kind], data + 1, size - 1);
    const auto path = file.getFullPathName().toWideCharPointer();
    switch (kind)
    {
        case 0:
            NFileUtility::loadImageFile (path);
            break;
        case 1:
            NFileUtility::load_and_validate_nam_model (path);
            NFileUtility::load_from_json (data + 1, size - 1);
            try { (void) nam::get_dsp (std::filesystem::path (file.getFullPathName().toStdString())); }
            catch (const std::exception&) {}
            break;
        default:
            NFileUtility::load_and_validate_nam_model (path);
            break;
    }
    return 0;
}
