#pragma once

#include "capture/CaptureInfo.h"
#include "capture/NamConversion.h"

#include <juce_core/juce_core.h>
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace nam { class DSP; class ModelError; }

/** The result of the lite-family check of a ".nam" or ".namb" file. */
struct LoadResult
{
    /** 0 a lite-family model; 1 no readable file; 2 content cut short or not parseable;
        3 not of the lite family; 4 a weight count that fits no lite-family model; 5 a file
        larger than any model file this program reads (nam::limits::fileBytes), refused before
        it is read. */
    int status = 0;
    std::string message;         ///< UTF-8; empty on success
    int channels = 0;            ///< once known (also on a status-4 ".nam" and a bounds failure)
    int num_weights = 0;         ///< on success only
    std::vector<float> weights;  ///< in file order; on success only
};

/** The conversion worker: measures NFileUtility's model and delivers the filter pair. */
class NamFileThread : public juce::Thread
{
public:
    NamFileThread() : juce::Thread ("Nam File Thread") {}
    ~NamFileThread() override;
    void run() override;
};

/** Capture files: the capture image reader, the lite-family check of model files and the
    conversion of other neural amp models into a capture filter pair. All static.

    Results go to plain function pointers that the caller registers just before a call; they
    run on the message thread. The receiver finds its object through a static pointer of its
    own (it must ignore results while it has none). */
class NFileUtility
{
public:
    NFileUtility() = delete;

    using InfoCallback = void (*) (char* info);                          ///< 112-byte info block
    using DataCallback = void (*) (float* g1, float* g2, float* factor);  ///< 1024 + 1024 taps, factor
    using ProgressCallback = void (*) (float done);                       ///< 0..1
    using ErrorCallback = void (*) (const char* message);                 ///< UTF-8

    static InfoCallback imageInfoCallBackFunc;
    static DataCallback imageCallBackFunc;
    static InfoCallback namInfoCallBackFunc;
    static DataCallback callBackFunc;
    /** Conversion progress after each tone, and the failure of a conversion that started. */
    static ProgressCallback namProgressCallBackFunc;
    static ErrorCallback namErrorCallBackFunc;

    static constexpr int imageFileSize = 9188;

    //==========================================================================
    /** Reads a 9188-byte capture image file: on success calls the image info callback, then the
        image data callback (both inside this call) and returns true; otherwise calls neither.
        Caller's thread. */
    static bool loadImageFile (const wchar_t* path);

    /** The lite-family check of a ".namb" (name ending ".namb" in any case) or JSON file.
        Reads and parses the whole file (up to nam::limits::fileBytes): pure, but it takes as
        long as the file is large, so callers run it off the message thread. Any thread. */
    static LoadResult load_and_validate_nam_model (const std::wstring& path);
    static LoadResult load_from_json (const unsigned char* data, size_t size);
    /** Throws std::runtime_error with the failed check's text. */
    static void validate_nano_topology_internal (const nlohmann::json& layerArray);
    /** Weights of a lite-family model of this many channels: 179 c^2 + 86 c + 2. */
    static uint32_t liteWeightCount (uint32_t channels) { return 179u * channels * channels + 86u * channels + 2u; }

    //==========================================================================
    /** Starts the conversion of a ".nam" model file (message thread): builds the info block
        and starts the worker, which loads, resets (prewarms) and measures the model and later
        posts the info callback, then the data callback, or the error callback with a text for
        the user (modelRefusalText, or the conversion's failure naming the file), to the message
        thread. Returns "" when the worker started, else why nothing started: an empty path or
        a conversion already running. */
    static juce::String loadNamFile (const wchar_t* path);
    /** What the user is told of a model file the loader refused: the file's name and why, in
        the user's language. */
    static juce::String modelRefusalText (const juce::String& path, const nam::ModelError& error);
    /** The same for a model the loader built but whose measurement gave no filters. */
    static juce::String conversionRefusalText (const juce::String& path, namConversion::Result::Failure failure);

    /** True from a started conversion until its worker has ended. */
    static bool isConverting();
    /** Asks a running conversion to stop after its current tone; it then delivers nothing. */
    static void cancelConversion();
    /** Stops a running conversion and waits for the worker (program exit, tests). */
    static void stopConversion();
    /** Hands the joining of the worker to the message thread. */
    static void threadEnd();

    /** For tests: converts with a model of the caller's making instead of a file's. */
    static juce::String startConversion (std::unique_ptr<nam::DSP> model, const wchar_t* path);

private:
    friend class NamFileThread;
    static std::unique_ptr<nam::DSP>& namModel();
    /** The file of the conversion under way (set before the worker starts). */
    static juce::String& namPath();
    static NamFileThread& thread();
    static std::array<uint8_t, blackboxinfo_t_image::infoBlockSize> namBuffer;
    static std::atomic<bool> startThread;
};
