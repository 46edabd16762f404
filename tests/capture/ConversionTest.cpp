/*
 * Checks the conversion of a sample-by-sample model into two 1024-tap filters, first by calling
 * the converter directly, then through the worker that NFileUtility starts. FunctionModel wraps a
 * plain function as a model, so a wire, a clip or silence has levels that can be worked out by
 * hand, and a sleep can make it slow. The worker tests call Received::reset(), start a conversion,
 * then pump messages until the static counters in Received and isConverting() show the end. Those
 * counters outlive a test, hence the reset.
 */
#include "capture/NFileUtility.h"
#include "capture/NamConversion.h"
#include "capture/NamDsp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace
{
/** A model of the test's making: a sample function, optionally slow. */
class FunctionModel : public nam::DSP
{
public:
    // The sleep is taken once in each processBlock call, whatever its length, so a conversion's
    // duration grows with the number of blocks; 0 means no sleep.
    explicit FunctionModel (std::function<float (float)> f, int sleepMsPerBlock = 0)
        : DSP (48000.0), fn (std::move (f)), sleepMs (sleepMsPerBlock) {}
    // The function is given one sample at a time and no history, so there is nothing to settle
    // before the first one.
    long prewarmSamples() const override { return 0; }

protected:
    // No buffer depends on the block size: processBlock works straight from in to out.
    void setMaxBlock (int) override {}
    void processBlock (const float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = fn (in[i]);
        if (sleepMs > 0)
            juce::Thread::sleep (sleepMs);
    }

private:
    std::function<float (float)> fn;
    int sleepMs;
};

/** Level in dB of a filter (last tap first) at transform bin `bin` of 8192. */
double levelDb (const std::array<float, 1024>& lastTapFirst, int bin)
{
    // Tap i stands at index 1023 - i, so this is the transform of the filter in time order, padded
    // with zeros to 8192. At 48 kHz bin 170 is 170 x 48000 / 8192 = 996 Hz. A sum of exactly 0
    // would give minus infinity.
    std::complex<double> sum;
    for (int i = 0; i < 1024; ++i)
        sum += (double) lastTapFirst[(size_t) (1023 - i)] * std::polar (1.0, -2.0 * 3.14159265358979 * bin * i / 8192.0);
    return 20.0 * std::log10 (std::abs (sum));
}

// Reset gives the model its rate and largest block before convert runs it. The result is returned
// by value, so it outlives the local model.
namConversion::Result convertWith (std::function<float (float)> f)
{
    FunctionModel model (std::move (f));
    model.Reset (48000.0, namConversion::maxBlock);
    return namConversion::convert (model);
}

// The callbacks are plain function pointers and can carry no state, so what they deliver is
// gathered in statics. The counts are ints without a lock: they rely on the callbacks running in
// the message loop that the test itself pumps.
struct Received
{
    static inline int infos = 0, datas = 0, errors = 0;
    static inline std::array<uint8_t, 112> info {};
    static inline std::string error;
    // Copies the 112 bytes so that the test can read them after the callback has returned.
    static void onInfo (char* i) { ++infos; std::memcpy (info.data(), i, 112); }
    static void onData (float*, float*, float* factor) { ++datas; EXPECT_EQ (*factor, 1.0f); }
    static void onError (const char* m) { ++errors; error = m; }
    // Zeroes the counts and installs the callbacks. info keeps its old bytes, so it means
    // something only once infos has been checked.
    static void reset()
    {
        infos = datas = errors = 0;
        error.clear();
        NFileUtility::namInfoCallBackFunc = &onInfo;
        NFileUtility::callBackFunc = &onData;
        NFileUtility::namErrorCallBackFunc = &onError;
    }
};
} // namespace

TEST (NamConversion, MultisineIsTheSpecifiedLowLevelSignal)
{
    const auto& x = namConversion::BLA_x();
    double sum = 0, squares = 0, peak = 0;
    for (float v : x)
    {
        sum += v;
        squares += (double) v * v;
        peak = std::max (peak, (double) std::fabs (v));
    }
    // This is about -102 dB relative to 1. It includes the small offset checked next, whose square
    // is about 1% of the mean square. The peak bound keeps the signal far below the 0.1 limit of
    // the hard clip in the next test, which therefore passes it unchanged.
    EXPECT_NEAR (std::sqrt (squares / x.size()), 7.945e-6, 0.01e-6);
    EXPECT_NEAR (sum / x.size(), 7.9e-7, 0.05e-7);
    EXPECT_LT (peak, 6e-5);
}

TEST (NamConversion, IdentityAndHardClipGiveTheirG1Levels)
{
    // Identity: the full-scale level is pi/4 of the small-signal gain: G1 = 20 log10 (4/pi).
    // Hard clip at 0.1: small signals pass, a full-scale tone becomes a square of 0.1: +20 dB.
    // G1 then G2 is the measured small-signal response (the DC blocker's, about 0 dB at 1 kHz).
    struct Case { const char* what; std::function<float (float)> f; double g1Db; };
    // The clipped tone is not quite a square: its fundamental is 0.1271 against 0.1273 for a true
    // one. That is 0.015 dB, well inside the 0.2 dB allowed. The identity's G1 comes to 2.1 dB.
    const Case cases[] = {
        { "identity", [] (float v) { return v; }, 20.0 * std::log10 (4.0 / 3.14159265358979) },
        { "hard clip", [] (float v) { return juce::jlimit (-0.1f, 0.1f, v); }, 20.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto r = convertWith (c.f);
        ASSERT_TRUE (r.error.empty()) << r.error;
        // From about 586 Hz to 11.7 kHz. Both functions are memoryless, so the level must be the
        // same at each bin.
        for (int bin : { 100, 170, 700, 2000 })
        {
            EXPECT_NEAR (levelDb (r.g1, bin), c.g1Db, 0.2) << bin;
            // Gains of filters in series multiply, so their levels in dB add: for the clip G1
            // gives +20, and G2 must take the 20 away again.
            EXPECT_NEAR (levelDb (r.g1, bin) + levelDb (r.g2, bin), 0.0, 0.2) << bin;
        }
    }
}

TEST (NamConversion, SilentModelIsReportedNotTurnedIntoInfiniteGain)
{
    // The gain is a ratio to the measured output, which is 0 here. The refusal carries a kind,
    // from which a translated text can be chosen, as well as an English text.
    const auto r = convertWith ([] (float) { return 0.0f; });
    EXPECT_EQ (r.failure, namConversion::Result::Failure::silent);
    EXPECT_EQ (r.error, "The model gives no output for the test tone at 59 Hz");
}

// Every refusal of a model file is told in the user's language, naming the file.
TEST (NamConversion, RefusalsAreToldInTheUsersLanguage)
{
    const auto german = juce::File (juce::SystemStats::getEnvironmentVariable ("LUMEN_TEST_SOURCE_DIR", {}))
                            .getChildFile ("resources/translations/lang_german.txt");
    // Asserted before the mappings are set, so an early return here leaves the language as it was.
    ASSERT_TRUE (german.existsAsFile());
    // JUCE takes ownership of the object. The mappings hold for the whole process, and the texts
    // have to be built while they are set, so the cases below store finished strings.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (german.loadFileAsString(), false));
    using K = nam::ModelError::Kind;
    using F = namConversion::Result::Failure;
    const std::pair<juce::String, const char*> cases[] = {
        { NFileUtility::modelRefusalText ("/m/a.nam", nam::ModelError ("x", K::unreadable)), "\"a.nam\" ist keine Modelldatei, die dieses Programm lesen kann." },
        { NFileUtility::modelRefusalText ("/m/a.nam", nam::ModelError ("x", K::unsupported)), "\"a.nam\" ist eine Modellart, die dieses Programm nicht umwandeln kann." },
        { NFileUtility::modelRefusalText ("/m/a.nam", nam::ModelError ("x", K::damaged)), "\"a.nam\" ist beschädigt: Beschreibung und Gewichte passen nicht zusammen." },
        { NFileUtility::modelRefusalText ("/m/a.nam", nam::ModelError ("x", K::tooLarge)), "\"a.nam\" ist ein größeres Modell, als dieses Programm umwandeln kann." },
        { NFileUtility::modelRefusalText ("/m/a.nam", nam::ModelError ("x", K::sampleRate)), "\"a.nam\" wurde mit einer Abtastrate erstellt, die dieses Programm nicht umwandeln kann." },
        { NFileUtility::conversionRefusalText ("/m/a.nam", F::silent), "\"a.nam\" gibt auf die Testtöne keinen Klang aus: Daraus lässt sich kein Capture erstellen." },
        { NFileUtility::conversionRefusalText ("/m/a.nam", F::notFinite), "Die Umwandlung ergab Filterwerte, die keine Zahlen sind." },
    };
    // Dropped before the comparisons, as other tests in this program expect the English texts.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    for (const auto& [told, expected] : cases)
        EXPECT_EQ (told, juce::String::fromUTF8 (expected)) << told;
}

TEST (NamConversion, WorkerDeliversOnTheMessageThreadAndRefusesASecondStart)
{
    Received::reset();
    lumen::test::TempFolder tmp;
    const auto path = tmp.dir.getChildFile ("Slow Clip.nam").getFullPathName();
    // 2 ms a block keeps this conversion running while the lines below ask for another.
    ASSERT_EQ (NFileUtility::startConversion (std::make_unique<FunctionModel> ([] (float v) { return v; }, 2),
                                              path.toWideCharPointer()), "");
    EXPECT_TRUE (NFileUtility::isConverting());
    // Nothing was written at this path, so the busy answer has to come before any complaint about
    // the file.
    EXPECT_EQ (NFileUtility::loadNamFile (path.toWideCharPointer()), "A model is being converted already; wait until it has finished");
    EXPECT_EQ (NFileUtility::startConversion (std::make_unique<FunctionModel> ([] (float v) { return v; }), path.toWideCharPointer()),
               "A model is being converted already; wait until it has finished");

    // Both conditions are awaited, so the test does not depend on which of them changes first.
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return Received::datas > 0 && ! NFileUtility::isConverting(); }, 30000));
    EXPECT_EQ (Received::infos, 1);
    EXPECT_EQ (Received::errors, 0);
    // The name is the file's without its extension. It must end in a zero byte, which std::string
    // relies on here.
    EXPECT_EQ (std::string ((const char*) Received::info.data()), "Slow Clip");
    EXPECT_EQ (Received::info[32], CAPTURE_TYPE_CONVERTED);
}

TEST (NamConversion, CancelledOrFailedConversionsDeliverNoFilters)
{
    Received::reset();
    lumen::test::TempFolder tmp;
    const auto path = tmp.dir.getChildFile ("m.nam").getFullPathName();
    // 20 ms a block leaves the conversion unfinished when the cancel comes.
    ASSERT_EQ (NFileUtility::startConversion (std::make_unique<FunctionModel> ([] (float v) { return v; }, 20),
                                              path.toWideCharPointer()), "");
    NFileUtility::cancelConversion();
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return ! NFileUtility::isConverting(); }, 10000));
    // A delivery already queued when the worker ended would arrive in this extra time.
    lumen::test::pumpFor (50);
    EXPECT_EQ (Received::infos + Received::datas + Received::errors, 0);

    // Needs no reset, as the counts are still 0. A silent model is accepted at the start and fails
    // later, through the error callback.
    ASSERT_EQ (NFileUtility::startConversion (std::make_unique<FunctionModel> ([] (float) { return 0.0f; }), path.toWideCharPointer()), "");
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return Received::errors > 0 && ! NFileUtility::isConverting(); }, 10000));
    EXPECT_EQ (Received::infos + Received::datas, 0);

    // The loader runs on the worker: its refusal comes back through the error callback, naming
    // the file, and nothing else is delivered.
    Received::reset();
    // With the error count back at 0, the wait below cannot be satisfied by the silent model's
    // error.
    const auto bad = tmp.dir.getChildFile ("bad.nam");
    ASSERT_TRUE (bad.replaceWithText ("{\"version\": \"0.7.0\", \"architecture\": \"WaveNet\", \"config\": {}, \"weights\": []}"));
    EXPECT_EQ (NFileUtility::loadNamFile (bad.getFullPathName().toWideCharPointer()), "");
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return Received::errors > 0 && ! NFileUtility::isConverting(); }, 10000));
    EXPECT_EQ (Received::error, "\"bad.nam\" is a kind of model this program cannot convert.");
    EXPECT_EQ (Received::infos + Received::datas, 0);
    EXPECT_NE (NFileUtility::loadNamFile (L""), "");
}
