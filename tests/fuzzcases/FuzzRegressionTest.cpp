// Every input a fuzz harness once failed on, and every seed of its corpus, run through that
// harness again: none may crash, hang or trip a sanitizer (make asan runs this under both).
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

// Both symbols are pasted from one name with C linkage, so a harness must define exactly this
// pair, or the reference to them in the table below fails to link.
#define LUMEN_HARNESS(name)                                                         \
    extern "C" int lumenFuzz_##name (const uint8_t*, size_t);                      \
    extern "C" int lumenFuzzInit_##name (int*, char***);
LUMEN_HARNESS (framing_a_replies)
LUMEN_HARNESS (framing_b_replies)
LUMEN_HARNESS (preset_files)
LUMEN_HARNESS (settings_container)
LUMEN_HARNESS (ir_cache_record)
LUMEN_HARNESS (wav)
LUMEN_HARNESS (display_documents)
LUMEN_HARNESS (translation)
LUMEN_HARNESS (capture_files)
LUMEN_HARNESS (boot_picture)

namespace
{
struct Harness
{
    const char* name;
    int (*run) (const uint8_t*, size_t);
    int (*init) (int*, char***);
};

// The name is stringised as well as pasted: wav gives lumenFuzz_wav, lumenFuzzInit_wav and, in the
// test, the folder fuzz_wav.
#define LUMEN_ROW(name) Harness { #name, &lumenFuzz_##name, &lumenFuzzInit_##name }
// A harness needs a row here as well as its declaration above; declared alone, it compiles but is
// not run.
const Harness harnesses[] = {
    LUMEN_ROW (framing_a_replies), LUMEN_ROW (framing_b_replies), LUMEN_ROW (preset_files),
    LUMEN_ROW (settings_container), LUMEN_ROW (ir_cache_record), LUMEN_ROW (wav),
    LUMEN_ROW (display_documents), LUMEN_ROW (translation), LUMEN_ROW (capture_files),
    LUMEN_ROW (boot_picture),
};

struct FuzzRegression : ::testing::TestWithParam<Harness> {};
} // namespace

TEST_P (FuzzRegression, KnownInputsRunClean)
{
    const auto& h = GetParam();
    // Setup comes before the first input. There is no command line here, so init must cope with
    // both pointers being null.
    h.init (nullptr, nullptr);
    const auto fuzzDir = juce::File (juce::SystemStats::getEnvironmentVariable ("LUMEN_TEST_SOURCE_DIR", {})).getChildFile ("fuzz");
    // Counted over both folders: either may be empty or absent, but finding nothing in both fails
    // the test, so a wrong source folder cannot pass as a run without failures.
    int inputs = 0;
    for (const char* kind : { "regressions", "corpus" })
    {
        const auto folder = fuzzDir.getChildFile (kind).getChildFile (juce::String ("fuzz_") + h.name);
        // Not recursive: inputs placed in a subfolder are not run.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (f.loadFileAsData (bytes)) << f.getFullPathName();
            SCOPED_TRACE (f.getFullPathName().toStdString());
            EXPECT_EQ (h.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), 0);
            ++inputs;
        }
    }
    EXPECT_GT (inputs, 0) << "no inputs for " << h.name;
}

INSTANTIATE_TEST_SUITE_P (Harnesses, FuzzRegression, ::testing::ValuesIn (harnesses),
                          [] (const ::testing::TestParamInfo<Harness>& info) { return std::string (info.param.name); });
