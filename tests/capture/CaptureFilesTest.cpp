/*
 * Exercises the capture file readers end to end: fixtures are built in memory, written to a
 * temporary folder or passed as text, loaded, and the results compared exactly. The image tests go
 * through callbacks held in static members of NFileUtility, so each test installs its receivers,
 * clears the shared record in ImageCapture and puts the callbacks back to null. The model tests
 * instead get a LoadResult by value and check its status, message, channel count and weights
 * together. Between them, two tests pin the byte layout of the info block and the way names are
 * cut to fit it.
 */
#include "capture/NFileUtility.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

using json = nlohmann::json;

namespace
{
// Returns an owned copy, so a call such as widePath (f).c_str() stays valid until the end of the
// full expression that passes it on.
std::wstring widePath (const juce::File& f) { return f.getFullPathName().toWideCharPointer(); }

// Replaces a file of the same name. With no bytes, JUCE's replaceWithData deletes the target
// instead of leaving an empty file, so size 0 ends as a missing file.
juce::File writeBytes (const juce::File& dir, const juce::String& name, const std::vector<uint8_t>& bytes)
{
    auto f = dir.getChildFile (name);
    EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
    return f;
}

// Writes low byte first whatever the host's byte order: 267 at offset 16 becomes 0B 01 00 00. The
// vector is not grown, so at + 4 must lie within it.
void putU32 (std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (uint8_t) (v >> (8 * i));
}

/** Every word of the image holds its own index as a float, the factor word 0.75. */
std::vector<uint8_t> indexedImage()
{
    // 2297 words of 4 bytes make 9188 bytes: indexes 0 to 2295 here, and the factor as word 2296.
    // Floats hold whole numbers this small exactly, so a tap's value names the word it was read
    // from.
    std::vector<uint8_t> b (NFileUtility::imageFileSize);
    for (uint32_t w = 0; w < 2296; ++w)
    {
        const float v = (float) w;
        std::memcpy (b.data() + 4 * w, &v, 4);
    }
    const float factor = 0.75f;
    std::memcpy (b.data() + 4 * 2296, &factor, 4);
    return b;
}

// Receivers for the two image callbacks. Everything is static because the callbacks are set
// without an object, which also means the contents outlive a test and order has to be cleared
// before each use.
struct ImageCapture
{
    static inline std::vector<std::string> order;
    static inline std::array<uint8_t, 112> info {};
    static inline std::vector<float> g1, g2;
    static inline float factor = 0;
    static void onInfo (char* i) { order.push_back ("info"); std::memcpy (info.data(), i, 112); }
    // Copies both arrays during the call, so the later checks do not depend on how long the loader
    // keeps its buffers. Each pointer must cover 1024 floats.
    static void onData (float* a, float* b, float* f)
    {
        order.push_back ("data");
        g1.assign (a, a + 1024);
        g2.assign (b, b + 1024);
        factor = *f;
    }
};

/** A lite-family ".nam" document with `channels` and `weights` weights. */
json liteModel (int channels, size_t weights)
{
    // The two lists run in parallel with 23 entries each; the two kernels of 15 pair with
    // dilations 1 and 13. The weight count has to agree with channels for the document to load,
    // but the caller chooses both so that a mismatch can be built.
    json layer = { { "kernel_sizes", { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6 } },
                   { "dilations", { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13, 1, 3, 7, 17, 41, 101, 239 } },
                   { "head", { { "kernel_size", 16 }, { "out_channels", 1 }, { "bias", true } } },
                   { "layer1x1", { { "active", true } } },
                   { "head1x1", { { "active", false } } },
                   { "activation", { { "type", "LeakyReLU" }, { "negative_slope", 0.01 } } },
                   { "channels", channels } };
    std::vector<double> w (weights);
    // Distinct values per index, so a shifted or reordered weight would show: index 6 holds 0.006.
    for (size_t i = 0; i < weights; ++i)
        w[i] = 0.001 * (double) i;
    return { { "version", "0.5.4" }, { "architecture", "WaveNet" }, { "config", { { "layers", { layer } } } }, { "weights", w } };
}

// Passes the length explicitly, as the loader takes a byte range and not a terminated string.
LoadResult checkJson (const json& doc)
{
    const auto text = doc.dump();
    return NFileUtility::load_from_json (reinterpret_cast<const unsigned char*> (text.data()), text.size());
}

// Zeroed file with the version at bytes 4 and 5, the weight offset at 12 and the weight count at
// 16. The size is independent of offset and count, which lets a case promise more weights than the
// file holds. Below 32 bytes the header fields are left out, since they might not fit.
std::vector<uint8_t> nambFile (uint16_t version, uint32_t offset, uint32_t count, size_t size)
{
    std::vector<uint8_t> b (size, 0);
    if (size >= 32)
    {
        b[4] = (uint8_t) version;
        b[5] = (uint8_t) (version >> 8);
        putU32 (b, 12, offset);
        putU32 (b, 16, count);
    }
    return b;
}
} // namespace

TEST (CaptureImage, ReadsTheBlocksInTheirOrderAndReversesThem)
{
    lumen::test::TempFolder tmp;
    const auto file = writeBytes (tmp.dir, "My Amp.image", indexedImage());
    ImageCapture::order.clear();
    NFileUtility::imageInfoCallBackFunc = &ImageCapture::onInfo;
    NFileUtility::imageCallBackFunc = &ImageCapture::onData;
    // Asserted, not just expected, because the indexing below would read empty vectors if the load
    // had failed before the data callback.
    ASSERT_TRUE (NFileUtility::loadImageFile (widePath (file).c_str()));

    // The info block must arrive before the data, so a receiver knows the name and type by the
    // time the taps come.
    EXPECT_EQ (ImageCapture::order, (std::vector<std::string> { "info", "data" }));
    // Block k of G1 starts at words 144, 426, 16, 718, 590, 1020, 892, 298; G2 1148 words later;
    // then reversed: tap i is assembled tap 1023 - i.
    EXPECT_EQ (ImageCapture::g1[1023], 144.0f);
    // 1023 - 767 is assembled tap 256, the first word of block 2, which starts at word 16.
    // Checking inside the array catches swapped blocks that the two ends would miss.
    EXPECT_EQ (ImageCapture::g1[767], 16.0f);
    // Assembled tap 1023 is the last of the 128 words in block 7: 298 + 127 = 425.
    EXPECT_EQ (ImageCapture::g1[0], 298.0f + 127.0f);
    // The same tap as in G1, 1148 words on: 16 + 1148 = 1164.
    EXPECT_EQ (ImageCapture::g2[767], 1164.0f);
    EXPECT_EQ (ImageCapture::g2[1023], 1292.0f);
    EXPECT_EQ (ImageCapture::factor, 0.75f);

    // The factor sits at byte 52 of the info block as a raw float and must equal the one given to
    // the data callback.
    float infoFactor;
    std::memcpy (&infoFactor, ImageCapture::info.data() + 52, 4);
    EXPECT_EQ (infoFactor, ImageCapture::factor);
    EXPECT_EQ (std::string ((const char*) ImageCapture::info.data()), "My Amp");
    EXPECT_EQ (ImageCapture::info[32], CAPTURE_TYPE_IMAGE);
    EXPECT_EQ (ImageCapture::info[33], 1);

    NFileUtility::imageInfoCallBackFunc = nullptr;
    NFileUtility::imageCallBackFunc = nullptr;
    EXPECT_TRUE (NFileUtility::loadImageFile (widePath (file).c_str())) << "no receivers: still read";
}

TEST (CaptureImage, RefusesEverySizeButTheOneAndMissingFiles)
{
    lumen::test::TempFolder tmp;
    ImageCapture::order.clear();
    NFileUtility::imageInfoCallBackFunc = &ImageCapture::onInfo;
    NFileUtility::imageCallBackFunc = &ImageCapture::onData;
    // One byte short and one byte long surround the accepted 9188, so the size test has to be an
    // exact match.
    for (size_t size : { 9187u, 9189u, 0u })
        EXPECT_FALSE (NFileUtility::loadImageFile (widePath (writeBytes (tmp.dir, "x.image", std::vector<uint8_t> (size, 0x7F))).c_str())) << size;
    EXPECT_FALSE (NFileUtility::loadImageFile (L""));
    EXPECT_FALSE (NFileUtility::loadImageFile (widePath (tmp.dir.getChildFile ("none.image")).c_str()));
    EXPECT_FALSE (NFileUtility::loadImageFile (widePath (tmp.dir).c_str()));
    // A refused load must not call either receiver, not even with the info block.
    EXPECT_TRUE (ImageCapture::order.empty());
    NFileUtility::imageInfoCallBackFunc = nullptr;
    NFileUtility::imageCallBackFunc = nullptr;
}

TEST (CaptureInfoRecord, NamesAreCutOnCharactersWithinTheField)
{
    struct Case { std::string path, field; };
    const std::string forty (40, 'x');
    const std::string e = "\xC3\xA9";   // é, two bytes
    std::string twentyAccents;
    for (int i = 0; i < 20; ++i)
        twentyAccents += e;
    // Covers the three steps in turn: take what follows the last slash or backslash, drop the last
    // extension unless nothing would be left (".image" stays whole), then cut to 32 bytes without
    // splitting a UTF-8 character.
    const Case cases[] = {
        { "/a/b/Clean.image", "Clean" },
        { "/a/b/two.dots.nam", "two.dots" },
        { "/a/b/.image", ".image" },
        { "C:\\caps\\Win.NAM", "Win" },
        { "/a/" + forty + ".nam", std::string (32, 'x') },
        // 20 two-byte characters: only 16 fit whole into 32 bytes.
        { "/a/" + twentyAccents + ".nam", twentyAccents.substr (0, 32) },
        // 31 ASCII then a two-byte character: the character would straddle the field, so it goes.
        { "/a/" + std::string (31, 'y') + e + ".nam", std::string (31, 'y') },
    };
    for (const auto& c : cases)
    {
        const auto field = captureNameField (captureNameFromPath (c.path));
        std::string stored ((const char*) field.data(), field.size());
        // A name that fills all 32 bytes has no terminator. find then returns npos and substr
        // keeps the whole field, so both cases work.
        stored = stored.substr (0, stored.find ('\0'));
        EXPECT_EQ (stored, c.field) << c.path;
    }
}

TEST (CaptureInfoRecord, TheInfoBlockOfEveryProducerHasOneLayout)
{
    const auto block = makeCaptureInfoBlock ("/m/ab.nam", CAPTURE_TYPE_LITE_MODEL, captureFactorOne);
    // Starts from zeros and compares all 112 bytes, so any stray value outside the fields set
    // below fails too.
    std::array<uint8_t, 112> expected {};
    expected[0] = 0x61;
    expected[1] = 0x62;
    expected[32] = 3;
    expected[33] = 1;
    // With the zeros at 52 and 53 these bytes are 1.0f stored low byte first, the factor passed in
    // above.
    expected[54] = 0x80;
    expected[55] = 0x3F;
    for (int i = 100; i <= 104; ++i)
        expected[(size_t) i] = 0x32;
    EXPECT_EQ (block, expected);
    // The record is 128 bytes, 16 more than the block it is built from; that tail must be zero and
    // not leftover memory.
    const auto record = blackboxinfo_t_image::fromInfoBlock (block.data());
    for (int i = 112; i < 128; ++i)
        EXPECT_EQ (record.bytes[(size_t) i], 0) << i;
}

TEST (LiteFamily, WeightCountFormula)
{
    // The counts fit 179 * c * c + 86 * c + 2. For 2 channels that is 716 + 172 + 2 = 890. The
    // square term dominates, so a wrong layer size shows most at the wide end.
    const std::pair<uint32_t, uint32_t> table[] = { { 1, 267 }, { 2, 890 }, { 4, 3210 }, { 8, 12146 }, { 16, 47202 },
                                                    { 32, 186050 }, { 64, 738690 }, { 128, 2943746 } };
    for (const auto& [channels, weights] : table)
        EXPECT_EQ (NFileUtility::liteWeightCount (channels), weights) << channels;
}

TEST (LiteFamily, JsonChecksWithTheirMessages)
{
    // Each case gets its own document: change receives references to the first layer and to the
    // whole copy, and the copy is returned. Edits therefore do not leak between cases.
    auto edit = [] (auto change) { auto d = liteModel (1, 267); change (d["config"]["layers"][0], d); return d; };
    struct Case { const char* what; json doc; int status; std::string message; int channels; };
    // Status 3 marks a structure that does not fit and leaves channels at 0; status 4 marks a
    // wrong weight count and still reports the channels, because they were read first. A missing
    // head, head1x1 or layer1x1 gives the same message as a wrong value in it, whereas a missing
    // bottleneck is accepted. The 129 channel case shows that JSON models are not held to the
    // widths in the table above.
    const Case cases[] = {
        { "valid", liteModel (1, 267), 0, "", 1 },
        { "129 channels", liteModel (129, NFileUtility::liteWeightCount (129)), 0, "", 129 },
        { "one weight too many", liteModel (1, 268), 4, "Weight count mismatch for CHANNELS=1", 1 },
        { "no architecture", [] { auto d = liteModel (1, 267); d.erase ("architecture"); return d; }(), 3, "Unsupported root architecture: ", 0 },
        { "empty container", json { { "architecture", "SlimmableContainer" }, { "config", { { "submodels", json::array() } } } }, 3, "submodel index out of range", 0 },
        { "container of an LSTM", json { { "architecture", "SlimmableContainer" }, { "config", { { "submodels", { { { "model", { { "architecture", "LSTM" } } } } } } } } }, 3, "expected WaveNet submodel", 0 },
        { "container of a lite model", json { { "architecture", "SlimmableContainer" }, { "config", { { "submodels", { { { "model", liteModel (1, 267) } } } } } } }, 0, "", 1 },
        { "single kernel_size", edit ([] (json& l, json&) { l.erase ("kernel_sizes"); l["kernel_size"] = 6; }), 3, "kernel pattern mismatch", 0 },
        { "no kernel sizes", edit ([] (json& l, json&) { l.erase ("kernel_sizes"); }), 3, "layer config has neither kernel_sizes nor kernel_size", 0 },
        { "dilations", edit ([] (json& l, json&) { l["dilations"][3] = 16; }), 3, "dilation pattern mismatch", 0 },
        { "no head", edit ([] (json& l, json&) { l.erase ("head"); }), 3, "head kernel_size != 16", 0 },
        { "head of two", edit ([] (json& l, json&) { l["head"]["out_channels"] = 2; }), 3, "head out_channels != 1", 0 },
        { "head without bias", edit ([] (json& l, json&) { l["head"]["bias"] = false; }), 3, "head bias must be true", 0 },
        { "no head1x1", edit ([] (json& l, json&) { l.erase ("head1x1"); }), 3, "head1x1.active must be false", 0 },
        { "no layer1x1", edit ([] (json& l, json&) { l.erase ("layer1x1"); }), 3, "layer1x1.active must be true", 0 },
        { "empty activation list", edit ([] (json& l, json&) { l["activation"] = json::array(); }), 0, "", 1 },
        { "slope 0.02", edit ([] (json& l, json&) { l["activation"]["negative_slope"] = 0.02; }), 3, "activation must be LeakyReLU(0.01)", 0 },
        { "no slope", edit ([] (json& l, json&) { l["activation"].erase ("negative_slope"); }), 3, "activation must be LeakyReLU(0.01)", 0 },
        { "bottleneck equal", edit ([] (json& l, json&) { l["bottleneck"] = 1; }), 0, "", 1 },
        { "bottleneck differs", edit ([] (json& l, json&) { l["bottleneck"] = 2; }), 3, "bottleneck != channels", 0 },
    };
    for (const auto& c : cases)
    {
        const auto r = checkJson (c.doc);
        EXPECT_EQ (r.status, c.status) << c.what << ": " << r.message;
        EXPECT_EQ (r.message, c.message) << c.what;
        EXPECT_EQ (r.channels, c.channels) << c.what;
        // A refused model must hand back no weights, so a caller cannot pick up a partial set.
        EXPECT_EQ (r.weights.size(), c.status == 0 ? (size_t) r.num_weights : 0u) << c.what;
    }

    // The leading object is valid by itself; the text after it must still make the parse fail.
    const std::string notJson = "{\"architecture\": \"WaveNet\"} trailing";
    const auto parsed = NFileUtility::load_from_json (reinterpret_cast<const unsigned char*> (notJson.data()), notJson.size());
    EXPECT_EQ (parsed.status, 2);
    // Tests the prefix alone, since the rest of the message is the parser's own wording.
    EXPECT_EQ (parsed.message.rfind ("JSON parse failed: ", 0), 0u) << parsed.message;

    auto integers = liteModel (1, 267);
    // JSON writes 3 without a decimal point, so the weights array mixes integers and floats. Both
    // kinds must convert, and the neighbour at index 6 must be unaffected.
    integers["weights"][5] = 3;
    const auto r = checkJson (integers);
    ASSERT_EQ (r.status, 0);
    EXPECT_EQ (r.weights[5], 3.0f);
    EXPECT_EQ (r.weights[6], 0.006f);
}

TEST (LiteFamily, FilesByNameAndBinaryHeader)
{
    lumen::test::TempFolder tmp;
    // The size is exactly header plus weights, 32 + 1068 = 1100 bytes, the smallest that passes
    // the bounds check.
    auto weightsAt32 = nambFile (1, 32, 267, 32 + 4 * 267);
    const float w0 = 0.5f;
    std::memcpy (weightsAt32.data() + 32, &w0, 4);
    // Offset 0 makes the header fields double as the first weights: the count at byte 16 is also
    // weight 4. The file must still load, as 0 + 1068 bytes just fits.
    auto offsetZero = nambFile (1, 0, 267, 4 * 267);   // weights overlap the header
    offsetZero[4] = 1;

    struct Case { const char* name; std::vector<uint8_t> bytes; int status; std::string message; int channels; };
    // The cases also fix the order of the checks. In bounds.namb the channels are already 1 when
    // the bounds fail, so the count is matched first; c129.NAMB is far too short for its weights
    // yet reports the count, not the bounds. Unlike JSON, the binary reader refuses 129 channels.
    // The mixed-case names show that the extension is compared without regard to case.
    const Case cases[] = {
        { "short.namb", std::vector<uint8_t> (31, 0), 2, "Failed to read namb header: file too small", 0 },
        { "bounds.namb", nambFile (1, 32, 267, 32), 2, "Failed to read weights data from namb: bounds check failed", 1 },
        { "v2.namb", nambFile (2, 32, 267, 32 + 4 * 267), 3, "Unsupported namb version: 2", 0 },
        { "count.namb", nambFile (1, 32, 268, 32 + 4 * 268), 4, "Binary num_weights (268) does not match any lite-family architecture", 0 },
        { "c129.NAMB", nambFile (1, 32, NFileUtility::liteWeightCount (129), 64), 4, "Binary num_weights (" + std::to_string (NFileUtility::liteWeightCount (129)) + ") does not match any lite-family architecture", 0 },
        { "ok.NaMb", weightsAt32, 0, "", 1 },
        { "zero.namb", offsetZero, 0, "", 1 },
        { "binary.json", weightsAt32, 2, "", 0 },   // not a ".namb" name: read as JSON
    };
    for (const auto& c : cases)
    {
        const auto r = NFileUtility::load_and_validate_nam_model (widePath (writeBytes (tmp.dir, c.name, c.bytes)));
        EXPECT_EQ (r.status, c.status) << c.name << ": " << r.message;
        // A status 2 case with an empty message skips the text comparison; binary.json uses this,
        // as its text comes from the JSON parser.
        if (c.status != 2 || ! c.message.empty())
            EXPECT_EQ (r.message, c.message) << c.name;
        EXPECT_EQ (r.channels, c.channels) << c.name;
    }
    // Reads the file the loop left in the folder, this time to check that the weights are taken
    // from byte 32 on.
    const auto ok = NFileUtility::load_and_validate_nam_model (widePath (tmp.dir.getChildFile ("ok.NaMb")));
    ASSERT_EQ (ok.num_weights, 267);
    EXPECT_EQ (ok.weights[0], 0.5f);

    const auto missing = tmp.dir.getChildFile ("missing.nam");
    // Failure to open has its own status, 1, apart from 2 for a file that opens but cannot be read
    // as a model.
    auto r = NFileUtility::load_and_validate_nam_model (widePath (missing));
    EXPECT_EQ (r.status, 1);
    EXPECT_EQ (r.message, "Cannot open file: " + missing.getFullPathName().toStdString());
    r = NFileUtility::load_and_validate_nam_model (widePath (tmp.dir));
    EXPECT_EQ (r.status, 1) << "a folder is no file";
}
