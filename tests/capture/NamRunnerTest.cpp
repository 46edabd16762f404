/*
 * Checks that nam::get_dsp turns a model description, from a file or a JSON value, into a model
 * that computes the right samples, and that it throws a ModelError for what it cannot run.
 * Recorded fixtures cover larger models; tiny hand-made ones have outputs worked out on paper. The
 * tests that run a model build it, call Reset with the rate and the largest block, then feed it
 * through run(), which leaves the model's history in place between blocks. The refusal tests
 * change one thing in a good description, or use builders that compute exact weight counts, so
 * that a case has one known reason to fail.
 */
#include "capture/NamDsp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <vector>

using json = nlohmann::json;

namespace
{
// Reads raw 32-bit floats in the machine's own byte order. A missing file fails the test and gives
// an empty vector; bytes beyond the last whole float are dropped.
std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    std::vector<float> v (data.getSize() / 4);
    std::memcpy (v.data(), data.getData(), v.size() * 4);
    return v;
}

// Feeds the input in blocks, the last one shorter where the length does not divide: 12000 samples
// in blocks of 4096 go as 4096, 4096 and 3808. The model carries on from the state it is in, so
// Reset has to come before.
std::vector<float> run (nam::DSP& model, const std::vector<float>& input, int block)
{
    std::vector<float> out (input.size());
    for (size_t i = 0; i < input.size(); i += (size_t) block)
        model.process (input.data() + i, out.data() + i, (int) std::min<size_t> ((size_t) block, input.size() - i));
    return out;
}

// Compares the length that both vectors have, so a difference in length does not show in the
// result.
float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::fabs (a[i] - b[i]));
    return worst;
}

juce::File fixture (const char* name) { return lumen::test::fixturesDir().getChildFile ("nam").getChildFile (name); }

/** A one-array, one-channel WaveNet with kernel 2, dilation 1 and the chosen weights. */
json oneChannelWaveNet (bool gated)
{
    // The weights are one flat list read by position, so their order and number must follow these
    // settings: 10 of them, or 14 when gated, since the convolution, its bias and the mixin then
    // have a second row. The 1x1's weights must be present, but no layer follows to use its
    // result, so they do not show in the output.
    json arr = { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 1 }, { "kernel_size", 2 },
                 { "dilations", { 1 } }, { "activation", "ReLU" }, { "gated", gated }, { "head_bias", true },
                 { "head_size", 1 } };
    // rechannel 2; conv taps (oldest, current) 0.5, 1; bias 0.1; mixin 0.25; 1x1 3, bias 1;
    // head 1.5, bias -0.2; head_scale 0.5. Gated: the gate row has taps 0, 0, bias ln 3 (sigmoid 0.75).
    std::vector<double> w = gated ? std::vector<double> { 2, 0.5, 1, 0, 0, 0.1, std::log (3.0), 0.25, 0, 3, 1, 1.5, -0.2, 0.5 }
                                  : std::vector<double> { 2, 0.5, 1, 0.1, 0.25, 3, 1, 1.5, -0.2, 0.5 };
    // The head scale stands both in the config and as the last weight, with the same value of 0.5.
    return { { "version", "0.5.2" }, { "architecture", "WaveNet" },
             { "config", { { "layers", { arr } }, { "head", nullptr }, { "head_scale", 0.5 } } },
             { "weights", w }, { "sample_rate", 48000 } };
}
} // namespace

TEST (NamRunner, FixturesMatchTheReferenceOutputs)
{
    const auto input = readFloats (fixture ("input_48k.f32"));
    // Asserted, because with an empty input the comparisons below would have nothing to compare.
    ASSERT_EQ (input.size(), 48000u);
    for (const char* name : { "wavenet", "lstm" })
    {
        SCOPED_TRACE (name);
        auto model = nam::get_dsp (std::filesystem::path (fixture ((std::string (name) + ".nam").c_str()).getFullPathName().toStdString()));
        EXPECT_EQ (model->GetExpectedSampleRate(), 48000.0);
        // Sets the largest block before the first process call, here the same as the blocks that
        // run() sends.
        model->Reset (48000.0, 4096);
        const auto expected = readFloats (fixture ((std::string (name) + ".out.f32").c_str()));
        // 1e-5 is 100 dB below full scale: room for rounding, not for a different computation.
        EXPECT_LT (maxDifference (run (*model, input, 4096), expected), 1e-5f);
    }
}

TEST (NamRunner, OutputDoesNotDependOnTheBlockSize)
{
    const auto input = readFloats (fixture ("input_48k.f32"));
    const auto path = std::filesystem::path (fixture ("wavenet_a1_standard.nam").getFullPathName().toStdString());
    // Two instances of one file, since each keeps its own history.
    auto a = nam::get_dsp (path), b = nam::get_dsp (path);
    // This fixture reports -1 where the two above report 48000, and it is still run at 48000.
    EXPECT_EQ (a->GetExpectedSampleRate(), -1.0);
    a->Reset (48000.0, 4096);
    b->Reset (48000.0, 64);
    // These are three calls for a and twelve for b. As 1000 = 15 x 64 + 40, a call to b does not
    // divide into full pieces either.
    const std::vector<float> part (input.begin(), input.begin() + 12000);
    // 1000-sample calls on a model whose maximum is 64 are run in pieces.
    EXPECT_LT (maxDifference (run (*a, part, 4096), run (*b, part, 1000)), 1e-5f);
}

TEST (NamRunner, HandMadeWaveNetsGiveTheirWorkedOutputs)
{
    // After prewarm the history is silence (h = 0). For x = 1, 0.5:
    //   ungated: z = 0.1 + 0.5 h[t-1] + 1 h[t] + 0.25 x, h = 2x; y = 0.5 (1.5 relu(z) - 0.2)
    //   gated:   the same z times sigmoid(ln 3) = 0.75 before the head.
    struct Case { bool gated; float silence, first, second; };
    // Traced without the gate: x = 1 gives h = 2 and z = 0.1 + 0 + 2 + 0.25 = 2.35, so y = 1.6625.
    // Then x = 0.5 gives h = 1 and z = 0.1 + 0.5 x 2 + 1 + 0.125 = 2.225, so y = 1.56875. Silence
    // gives 0.5 x (0.15 - 0.2) = -0.025 and not 0, because of the biases.
    const Case cases[] = {
        { false, 0.5f * (1.5f * 0.1f - 0.2f), 0.5f * (1.5f * 2.35f - 0.2f), 0.5f * (1.5f * 2.225f - 0.2f) },
        { true, 0.5f * (1.5f * 0.075f - 0.2f), 0.5f * (1.5f * 0.75f * 2.35f - 0.2f), 0.5f * (1.5f * 0.75f * 2.225f - 0.2f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gated ? "gated" : "not gated");
        auto model = nam::get_dsp (oneChannelWaveNet (c.gated));
        model->Reset (48000.0, 16);
        // The leading 0 shows the output at rest; the last value comes out right only if the
        // sample before it is remembered.
        const std::vector<float> in { 0.0f, 1.0f, 0.5f };
        const auto out = run (*model, in, 16);
        EXPECT_NEAR (out[0], c.silence, 1e-6f);
        EXPECT_NEAR (out[1], c.first, 1e-6f);
        EXPECT_NEAR (out[2], c.second, 1e-6f);
    }
}

TEST (NamRunner, HandMadeConvNetsGiveTheirWorkedOutputs)
{
    // One channel, dilation 1, ReLU: z = 0.5 h[t-1] + 2 h[t] then the bias 0.1, or a batch
    // normalisation (mean 0.1, var 3, gamma 2, beta 0.5, eps 1: z - 0.1 + 0.5); y = 3 relu(z) - 0.2.
    struct Case { bool batchnorm; std::vector<double> weights; float silence, first, second; };
    // The normalisation's scale is gamma / sqrt (var + eps) = 2 / sqrt (3 + 1) = 1, so it adds 0.4
    // in all. The convolution then has no bias of its own: the 0.1 in the second list is the mean.
    // For 0.5 after 1, z = 0.5 x 1 + 2 x 0.5 = 1.5, which becomes 1.6 with the bias or 1.9
    // normalised.
    const Case cases[] = {
        { false, { 0.5, 2, 0.1, 3, -0.2 }, 3 * 0.1f - 0.2f, 3 * 2.1f - 0.2f, 3 * 1.6f - 0.2f },
        { true, { 0.5, 2, 0.1, 3, 2, 0.5, 1, 3, -0.2 }, 3 * 0.4f - 0.2f, 3 * 2.4f - 0.2f, 3 * 1.9f - 0.2f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.batchnorm ? "batchnorm" : "bias");
        auto model = nam::get_dsp (json { { "version", "0.5.1" }, { "architecture", "ConvNet" },
                                          { "config", { { "channels", 1 }, { "dilations", { 1 } }, { "batchnorm", c.batchnorm },
                                                        { "activation", "ReLU" } } },
                                          { "weights", c.weights } });
        // With blocks of 2 the third sample falls in a second call, so its 0.5 h[t-1] must come
        // from history kept between calls.
        model->Reset (48000.0, 2);
        const auto out = run (*model, { 0.0f, 1.0f, 0.5f }, 2);
        EXPECT_NEAR (out[0], c.silence, 1e-6f);
        EXPECT_NEAR (out[1], c.first, 1e-6f);
        EXPECT_NEAR (out[2], c.second, 1e-6f);
    }
}

TEST (NamRunner, ZeroLstmGivesItsHeadBias)
{
    const int H = 2;
    // For H = 2 these are 24 gate weights, 8 gate biases, 4 starting state values and 2 head
    // weights, 38 zeros in all; the head bias comes last. With zero head weights the state cannot
    // reach the output, so each sample is 0.7 whatever the input.
    std::vector<double> w ((size_t) (4 * H * (1 + H) + 4 * H + 2 * H + H), 0.0);
    w.push_back (0.7);
    auto model = nam::get_dsp (json { { "version", "0.5.0" }, { "architecture", "LSTM" },
                                      { "config", { { "input_size", 1 }, { "hidden_size", H }, { "num_layers", 1 } } },
                                      { "weights", w } });
    model->Reset (44100.0, 8);
    const auto out = run (*model, { 0.3f, -1.0f, 0.9f }, 8);
    for (float y : out)
        EXPECT_FLOAT_EQ (y, 0.7f);
}

TEST (NamRunner, RefusesFilesItCannotRun)
{
    const auto good = oneChannelWaveNet (false);
    // Both helpers copy the good description and replace one key in the copy, so a refusal can
    // have just that cause.
    auto with = [&good] (const char* key, json value) { auto d = good; d[key] = std::move (value); return d; };
    auto layerWith = [&good] (const char* key, json value) { auto d = good; d["config"]["layers"][0][key] = std::move (value); return d; };
    auto weights = good["weights"];
    // The good model takes 10 weights. These lists have 11 and 9, so a count off by one in either
    // direction must be noticed.
    auto oneMore = weights;
    oneMore.push_back (1.0);
    auto oneLess = weights;
    oneLess.erase (oneLess.end() - 1);

    // The texts are fragments to be found in the message. Activation names are case-sensitive:
    // "tanh" is refused here, while the builder below uses "Tanh".
    const std::pair<json, const char*> cases[] = {
        { with ("version", "0.5"), "Malformed model version" },
        { with ("version", "0.6.0"), "Unsupported model version 0.6.0" },
        { with ("architecture", "Linear"), "Unsupported model architecture \"Linear\"" },
        { with ("weights", oneMore), "more weights" },
        { with ("weights", oneLess), "fewer weights" },
        { layerWith ("activation", "tanh"), "Unknown activation \"tanh\"" },
        { layerWith ("head_size", 2), "head_size 1" },
        { with ("config", json { { "layers", json::array() } }), "non-empty" },
        { [&] { auto d = good; d.erase ("weights"); return d; }(), "not a valid model" },
    };
    for (const auto& [doc, text] : cases)
    {
        try
        {
            // Must throw, or the failure on the next line is recorded. An exception of another
            // type is not caught here and fails the test as well.
            nam::get_dsp (doc);
            ADD_FAILURE() << "accepted: " << text;
        }
        catch (const nam::ModelError& e)
        {
            EXPECT_NE (std::string (e.what()).find (text), std::string::npos) << e.what();
        }
    }
    // A file that cannot be opened gives the same exception type as a bad description, so a caller
    // can handle both in one place.
    EXPECT_THROW (nam::get_dsp (std::filesystem::path ("/nonexistent/model.nam")), nam::ModelError);
}

namespace
{
/** A one-array WaveNet with its exact weight count, or `weights` weights when given. */
json waveNet (int channels, int kernel, std::vector<int> dilations, int weights = -1)
{
    json arr = { { "input_size", 1 }, { "condition_size", 1 }, { "channels", channels }, { "kernel_size", kernel },
                 { "dilations", dilations }, { "activation", "Tanh" }, { "gated", false }, { "head_bias", true },
                 { "head_size", 1 } };
    // A layer has c x c x kernel convolution weights, c biases and c mixin weights, then a 1x1 of
    // c x c weights and c biases. With one channel and kernel 2 that is 2 + 2 + 1 + 1 = 6.
    const size_t c = (size_t) channels, perLayer = c * c * (size_t) kernel + 2 * c + c * c + c;
    // A negative argument asks for the exact count: c rechannel weights, the layers, c head
    // weights, the head bias and the head scale. One channel, kernel 2 and one layer give 1 + 6 +
    // 1 + 1 + 1 = 10, the length of the ungated list above. The 9 passed by refused cases is
    // therefore too few.
    const size_t count = weights >= 0 ? (size_t) weights : c + dilations.size() * perLayer + c + 1 + 1;
    return { { "version", "0.5.2" }, { "architecture", "WaveNet" },
             { "config", { { "layers", { arr } }, { "head", nullptr }, { "head_scale", 1.0 } } },
             { "weights", std::vector<double> (count, 0.01) }, { "sample_rate", 48000 } };
}

json waveNetArrays (int arrays)
{
    auto doc = waveNet (1, 2, { 1 }, 9);
    // A copy, so it survives the replacement of the layer list on the next line. The weights stay
    // at 9 however many arrays are added.
    const auto one = doc["config"]["layers"][0];
    doc["config"]["layers"] = json::array();
    for (int i = 0; i < arrays; ++i)
        doc["config"]["layers"].push_back (one);
    return doc;
}

json lstm (int hidden, int layers, double rate, int weights = -1)
{
    const size_t h = (size_t) hidden;
    // Starts with the head's h weights and its bias. The first layer sees the single input, each
    // later one the h outputs of the layer before. One layer of hidden size 1 takes 2 + 8 + 4 + 2
    // = 16 weights.
    size_t count = h + 1;
    for (int n = 0; n < layers; ++n)
        count += 4 * h * ((n == 0 ? 1 : h) + h) + 4 * h + 2 * h;
    return { { "version", "0.5.0" }, { "architecture", "LSTM" },
             { "config", { { "input_size", 1 }, { "hidden_size", hidden }, { "num_layers", layers } } },
             { "weights", std::vector<double> (weights >= 0 ? (size_t) weights : count, 0.0) }, { "sample_rate", rate } };
}
} // namespace

// Each limit of the loader: a model just inside it is built; one just beyond it is refused with
// what is too large, before any weight is read (these carry too few weights, which a loader
// that built first would report instead) and so at once: unbounded, such files took minutes
// and hundreds of megabytes. The largest published architecture loads from its file.
TEST (NamRunner, ModelsBeyondTheLimitsAreRefusedBeforeTheyAreBuilt)
{
    // With kernel 2 a layer reaches back by its dilation, so eight of 16384 come to 131072,
    // exactly the limit, and a ninth makes 147456. Each dilation is allowed by itself; the sum is
    // what is refused.
    const std::vector<int> eightLongest (8, nam::limits::dilation);
    auto nineLongest = eightLongest;
    nineLongest.push_back (nam::limits::dilation);

    struct Case { const char* what; json doc; const char* refusal; };
    // A null refusal marks a model that must be built, and those carry their exact weight count.
    // Some limits bind on a combination: the two-layer LSTM has a permitted hidden size, but its
    // work is 1024 multiplications over the limit.
    const Case cases[] = {
        { "longest dilation", waveNet (1, 2, { nam::limits::dilation }), nullptr },
        { "dilation beyond", waveNet (1, 2, { 10000000 }, 9), "dilation 10000000 (at most 16384)" },
        { "longest reach", waveNet (1, 2, eightLongest), nullptr },
        { "reach beyond", waveNet (1, 2, nineLongest, 9), "a reach of samples 147456 (at most 131072)" },
        { "most channels", waveNet (nam::limits::channels, 1, { 1 }), nullptr },
        { "channels beyond", waveNet (nam::limits::channels + 1, 1, { 1 }, 9), "channels 129 (at most 128)" },
        { "largest kernel", waveNet (1, nam::limits::kernelSize, { 1 }), nullptr },
        { "kernel beyond", waveNet (1, nam::limits::kernelSize + 1, { 1 }, 9), "kernel size 65 (at most 64)" },
        { "most layers", waveNet (1, 2, std::vector<int> (nam::limits::layers, 1)), nullptr },
        { "layers beyond", waveNet (1, 2, std::vector<int> (nam::limits::layers + 1, 1), 9), "WaveNet layers 65 (at most 64)" },
        { "layer arrays beyond", waveNetArrays (nam::limits::layerArrays + 1), "layer arrays 17 (at most 16)" },
        { "state beyond", waveNet (32, 1, std::vector<int> (52, 1), 9), "state values" },
        { "largest LSTM", lstm (nam::limits::lstmHidden, 1, nam::limits::lowestSampleRate), nullptr },
        { "LSTM hidden beyond", lstm (nam::limits::lstmHidden + 1, 1, 48000.0, 9), "hidden size 129 (at most 128)" },
        { "LSTM work beyond", lstm (nam::limits::lstmHidden, 2, 48000.0, 9), "multiplications a sample 263168 (at most 262144)" },
        { "highest rate", lstm (1, 1, nam::limits::highestSampleRate), nullptr },
        { "rate beyond", lstm (1, 1, 2e7, 9), "sample rate 2e+07 Hz (from 8000 to 384000 Hz)" },
        { "rate zero", lstm (1, 1, 0.0, 9), "sample rate 0 Hz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew for each case, so that a large model built earlier does not count against the
        // next refusal.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        try
        {
            auto model = nam::get_dsp (c.doc);
            EXPECT_EQ (c.refusal, nullptr) << "accepted";
        }
        catch (const nam::ModelError& e)
        {
            // Asserted and not merely expected: the lines after it search for the refusal and make
            // a std::string of it, which a null pointer does not allow.
            ASSERT_NE (c.refusal, nullptr) << e.what();
            EXPECT_NE (std::string (e.what()).find (c.refusal), std::string::npos) << e.what();
            // A rate beyond the limits is not a larger model: its own cause is told.
            EXPECT_EQ (e.kind, std::string (c.refusal).find ("sample rate") == 0 ? nam::ModelError::Kind::sampleRate : nam::ModelError::Kind::tooLarge);
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0) << "refused at once";
        }
    }

    EXPECT_NO_THROW (nam::get_dsp (std::filesystem::path (fixture ("wavenet_a1_standard.nam").getFullPathName().toStdString())));

    // A file too large to be a model is not read at all.
    lumen::test::TempFolder tmp;
    const auto big = tmp.dir.getChildFile ("big.nam");
    {
        // The inner scope closes the stream, so the bytes are written out before the loader looks
        // at the file.
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        const std::vector<char> block (1 << 20, ' ');
        // Because of the <=, writing stops only when the size is above the limit, by at most one
        // block of 1 MiB. Blanks are no valid JSON either, so the kind tooLarge shows that the
        // size was judged before the content.
        for (size_t written = 0; written <= nam::limits::fileBytes; written += block.size())
            out.write (block.data(), block.size());
    }
    try
    {
        nam::get_dsp (std::filesystem::path (big.getFullPathName().toStdString()));
        ADD_FAILURE() << "accepted";
    }
    catch (const nam::ModelError& e)
    {
        EXPECT_EQ (e.kind, nam::ModelError::Kind::tooLarge) << e.what();
    }
}
