/*
 * Reads capture sources and turns them into filter pairs or checked weights. An image file is
 * unpacked and delivered through callbacks during the call itself. The lite-model check returns a
 * LoadResult whose status tells which stage failed. A conversion runs on one worker thread that
 * shares the model, path, info block and start flag held here: the caller fills these while no
 * conversion runs, raises the flag and starts the thread. The worker posts progress, errors and
 * the result to the message thread, where the callbacks run, and finally lowers the flag and has
 * itself joined.
 */
#include "capture/NFileUtility.h"
#include "capture/NamDsp.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>

using json = nlohmann::json;

// Each layer of a model keeps two of the conversion's blocks besides its history.
static_assert (nam::limits::workingFrames >= 2 * namConversion::maxBlock);

// The callbacks are plain pointers that may be null. The worker's messages read them when they are
// delivered, not when they are posted, so a callback cleared in between is not called.
NFileUtility::InfoCallback NFileUtility::imageInfoCallBackFunc = nullptr;
NFileUtility::DataCallback NFileUtility::imageCallBackFunc = nullptr;
NFileUtility::InfoCallback NFileUtility::namInfoCallBackFunc = nullptr;
NFileUtility::DataCallback NFileUtility::callBackFunc = nullptr;
NFileUtility::ProgressCallback NFileUtility::namProgressCallBackFunc = nullptr;
NFileUtility::ErrorCallback NFileUtility::namErrorCallBackFunc = nullptr;
// Filled before the worker starts and copied by it into the message that delivers the result.
std::array<uint8_t, blackboxinfo_t_image::infoBlockSize> NFileUtility::namBuffer {};
// Raised by the caller before the thread starts and lowered by the worker at its end, or by
// stopConversion().
std::atomic<bool> NFileUtility::startThread { false };

namespace
{
// Each byte is widened before its shift, since shifting a promoted int by 24 could reach the sign
// bit. Bytes 00 00 80 3F give 0x3F800000.
uint32_t readU32 (const uint8_t* p) { return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24); }

std::string utf8 (const std::wstring& path) { return juce::String (path.c_str()).toStdString(); }

/** A file as bytes; status 1 with the loader's own message when there is no regular file or it cannot
    be read whole, status 5 when it is larger than any model file the loader reads. */
bool readWholeFile (const std::wstring& path, juce::MemoryBlock& data, LoadResult& r)
{
    const juce::String p (path.c_str());
    // juce::File expects an absolute path, so a relative one is never handed to its constructor;
    // the test below then refuses it.
    const juce::File file = juce::File::isAbsolutePath (p) ? juce::File (p) : juce::File();
    if (p.isEmpty() || ! juce::File::isAbsolutePath (p) || ! file.existsAsFile())
    {
        r.status = 1;
        r.message = "Cannot open file: " + utf8 (path);
        return false;
    }
    // No model file the loader builds is larger: a larger one is refused before it is read.
    if (file.getSize() > (juce::int64) nam::limits::fileBytes)
    {
        r.status = 5;
        r.message = "bytes " + std::to_string (file.getSize()) + " (at most " + std::to_string (nam::limits::fileBytes) + ")";
        return false;
    }
    // The size is compared again after reading, so a short read or a file that changed meanwhile
    // is not taken as whole.
    if (! file.loadFileAsData (data) || (juce::int64) data.getSize() != file.getSize())
    {
        r.status = 1;
        r.message = "Cannot read file: " + utf8 (path);
        return false;
    }
    return true;
}

// Finds the channel count by searching for the one whose lite weight count equals the count in the
// header, then copies the weights. Status 2 means too few bytes, 3 another version, 4 a count that
// fits no lite model.
LoadResult checkNamb (const uint8_t* d, size_t size)
{
    LoadResult r;
    // The header fields read below end at byte 19, so this test also covers them.
    if (size < 32)
        return { 2, "Failed to read namb header: file too small" };
    const unsigned version = (unsigned) d[4] | ((unsigned) d[5] << 8);
    if (version != 1)
        return { 3, "Unsupported namb version: " + std::to_string (version) };
    const uint32_t offset = readU32 (d + 12), count = readU32 (d + 16);
    // Stops at the first match; channels still at 0 after the loop means that none of 1 to 128
    // fits.
    for (uint32_t c = 1; c <= 128 && r.channels == 0; ++c)
        if (NFileUtility::liteWeightCount (c) == count)
            r.channels = (int) c;
    if (r.channels == 0)
        return { 4, "Binary num_weights (" + std::to_string (count) + ") does not match any lite-family architecture" };
    // Summed in 64 bits: offset 0xFFFFFFF0 plus 16 bytes of weights would wrap to 0 in 32 bits and
    // pass the test.
    if ((uint64_t) offset + 4u * (uint64_t) count > (uint64_t) size)
    {
        r.status = 2;
        r.message = "Failed to read weights data from namb: bounds check failed";
        return r;
    }
    r.weights.resize (count);
    std::memcpy (r.weights.data(), d + offset, 4u * (size_t) count);   // little-endian float32
    r.num_weights = (int) count;
    return r;
}

// Kernel sizes and dilations are parallel lists with one entry per layer, 23 in each. A model must
// match both exactly, in order.
const std::vector<int> liteKernels { 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 15, 15, 6, 6, 6, 6, 6, 6, 6 };
const std::vector<int> liteDilations { 1, 3, 7, 17, 41, 101, 239, 1, 3, 7, 17, 41, 101, 239, 1, 13,
                                       1, 3, 7, 17, 41, 101, 239 };

bool isLiteActivation (const json& a)
{
    // An activation given as a bare string is refused, and a missing slope reads as 0.0 and fails
    // too. The exact comparison works because 0.01 in the file parses to the same double as the
    // literal.
    return a.is_object() && a.value ("type", std::string()) == "LeakyReLU" && a.value ("negative_slope", 0.0) == 0.01;
}
} // namespace

//==============================================================================
bool NFileUtility::loadImageFile (const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return false;
    const juce::String p (path);
    if (! juce::File::isAbsolutePath (p))
        return false;
    const juce::File file (p);
    // The exact size is what makes the fixed word indices below valid: the highest, 2296, needs
    // 9188 bytes.
    if (! file.existsAsFile() || file.getSize() != imageFileSize)
        return false;
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() != (size_t) imageFileSize)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    auto word = [bytes] (int index) { return readU32 (bytes + 4 * index); };
    // Start word of each 128-word block, in the order in which the blocks are joined. The second
    // filter uses the same order 1148 words further on, so its last word is 1020 + 1148 + 127 =
    // 2295, just before the factor at 2296.
    static constexpr int g1Blocks[8] = { 144, 426, 16, 718, 590, 1020, 892, 298 };
    constexpr int g2Distance = 1148;

    std::array<uint32_t, 1024> g1Words {}, g2Words {};
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 128; ++i)
        {
            g1Words[(size_t) (128 * k + i)] = word (g1Blocks[k] + i);
            g2Words[(size_t) (128 * k + i)] = word (g1Blocks[k] + g2Distance + i);
        }
    // Reversed in time: final tap i is assembled tap 1023 - i. Bits are kept as stored.
    std::array<float, 1024> g1 {}, g2 {};
    for (int i = 0; i < 1024; ++i)
    {
        // Tap 0 comes from assembled word 1023, the last of block 7, which is file word 298 + 127
        // = 425. Copying the bytes moves the bit pattern without any numeric conversion.
        std::memcpy (&g1[(size_t) i], &g1Words[(size_t) (1023 - i)], 4);
        std::memcpy (&g2[(size_t) i], &g2Words[(size_t) (1023 - i)], 4);
    }
    const uint32_t factorBits = word (2296);
    float factor;
    std::memcpy (&factor, &factorBits, 4);

    auto info = makeCaptureInfoBlock (p.toStdString(), CAPTURE_TYPE_IMAGE, factorBits);
    // The info goes out before the filters. Both calls run on the caller's thread with pointers to
    // local arrays, so a callback must copy what it wants to keep.
    if (imageInfoCallBackFunc != nullptr)
        imageInfoCallBackFunc (reinterpret_cast<char*> (info.data()));
    if (imageCallBackFunc != nullptr)
        imageCallBackFunc (g1.data(), g2.data(), &factor);
    return true;
}

//==============================================================================
LoadResult NFileUtility::load_and_validate_nam_model (const std::wstring& path)
{
    LoadResult r;
    juce::MemoryBlock data;
    if (! readWholeFile (path, data, r))
        return r;
    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    // Only the extension picks the parser: anything not ending in .namb, in either case, is read
    // as JSON.
    if (juce::String (path.c_str()).endsWithIgnoreCase (".namb"))
        return checkNamb (bytes, data.getSize());
    return load_from_json (bytes, data.getSize());
}

// Reports a mismatch by throwing, as do the at() and get() calls on missing or mistyped keys. The
// caller turns each of these into status 3 with the exception's text.
void NFileUtility::validate_nano_topology_internal (const json& layer)
{
    std::vector<int> kernels;
    if (layer.contains ("kernel_sizes") && ! layer.at ("kernel_sizes").is_null())
        kernels = layer.at ("kernel_sizes").get<std::vector<int>>();
    else if (layer.contains ("kernel_size") && ! layer.at ("kernel_size").is_null())
        kernels.assign (layer.at ("dilations").size(), layer.at ("kernel_size").get<int>());
    else
        throw std::runtime_error ("layer config has neither kernel_sizes nor kernel_size");
    if (kernels != liteKernels)
        throw std::runtime_error ("kernel pattern mismatch");
    if (layer.at ("dilations").get<std::vector<int>>() != liteDilations)
        throw std::runtime_error ("dilation pattern mismatch");

    const json head = layer.value ("head", json::object());
    // The defaults in these checks are values that fail, so a missing key is refused just like a
    // wrong one.
    if (head.value ("kernel_size", 0) != 16)
        throw std::runtime_error ("head kernel_size != 16");
    if (head.value ("out_channels", 0) != 1)
        throw std::runtime_error ("head out_channels != 1");
    if (! head.value ("bias", false))
        throw std::runtime_error ("head bias must be true");
    if (! layer.value ("layer1x1", json::object()).value ("active", false))
        throw std::runtime_error ("layer1x1.active must be true");
    // Here the default is true: a layer that does not mention head1x1 counts as having it active
    // and is refused.
    if (layer.value ("head1x1", json::object()).value ("active", true))
        throw std::runtime_error ("head1x1.active must be false");

    const auto& activation = layer.at ("activation");
    bool ok = true;
    if (activation.is_array())
    {
        for (const auto& a : activation)
            ok = ok && isLiteActivation (a);
    }
    else
        ok = isLiteActivation (activation);
    if (! ok)
        throw std::runtime_error ("activation must be LeakyReLU(0.01)");

    const auto channels = layer.at ("channels").get<uint32_t>();
    // The bottleneck may be left out, but when present it must equal the channel count.
    if (layer.contains ("bottleneck") && layer.at ("bottleneck").get<uint32_t>() != channels)
        throw std::runtime_error ("bottleneck != channels");
}

// Bad JSON gives status 2, a wrong or incomplete structure status 3, and a weight count that does
// not fit the channels status 4.
LoadResult NFileUtility::load_from_json (const unsigned char* data, size_t size)
{
    LoadResult r;
    json root;
    try
    {
        root = json::parse (data, data + size);
    }
    catch (const std::exception& e)
    {
        return { 2, std::string ("JSON parse failed: ") + e.what() };
    }
    try
    {
        // value() throws on anything but an object, so a file holding just [] parses well and
        // still ends as status 3.
        const auto architecture = root.value ("architecture", std::string());
        const json* model = &root;
        if (architecture == "SlimmableContainer")
        {
            const auto& submodels = root.at ("config").at ("submodels");
            if (submodels.empty())
                throw std::runtime_error ("submodel index out of range");
            // Only the first submodel of a container is examined and loaded; the others are
            // ignored.
            model = &submodels.at (0).at ("model");
            if (model->value ("architecture", std::string()) != "WaveNet")
                throw std::runtime_error ("expected WaveNet submodel");
        }
        else if (architecture != "WaveNet")
            throw std::runtime_error ("Unsupported root architecture: " + architecture);

        const auto& layer = model->at ("config").at ("layers").at (0);
        const auto weights = model->at ("weights").get<std::vector<double>>();
        validate_nano_topology_internal (layer);

        const auto channels = layer.at ("channels").get<uint32_t>();
        r.channels = (int) channels;
        // The count can be judged only after the topology check, because the formula holds for the
        // lite layout alone.
        if (weights.size() != (size_t) liteWeightCount (channels))
        {
            r.status = 4;
            r.message = "Weight count mismatch for CHANNELS=" + std::to_string (channels);
            return r;
        }
        r.num_weights = (int) weights.size();
        r.weights.reserve (weights.size());
        for (double w : weights)
            r.weights.push_back ((float) w);
        return r;
    }
    catch (const std::exception& e)
    {
        // A fresh result is returned because r may already hold a channel count when something
        // throws.
        LoadResult failed;
        failed.status = 3;
        failed.message = e.what();
        return failed;
    }
}

//==============================================================================
std::unique_ptr<nam::DSP>& NFileUtility::namModel()
{
    static std::unique_ptr<nam::DSP> model;
    return model;
}

NamFileThread& NFileUtility::thread()
{
    // The model exists before the worker, so at exit the worker is stopped before the model goes.
    namModel();
    static NamFileThread worker;
    return worker;
}

bool NFileUtility::isConverting()
{
    // The flag falls shortly before the thread has really ended, so both are tested. Until run()
    // has returned, the shared model and path are still taken.
    return startThread.load() || thread().isThreadRunning();
}

void NFileUtility::cancelConversion()
{
    // Only raises the exit signal and returns at once. The worker may go on for a while, and
    // isConverting() stays true until it has ended.
    thread().signalThreadShouldExit();
}

void NFileUtility::stopConversion()
{
    // A negative timeout waits without limit, so the worker has returned before the flag falls.
    // This must not be called on the worker, which would wait for itself, and it can block the
    // caller for as long as a model takes to load.
    thread().stopThread (-1);
    startThread = false;
}

void NFileUtility::threadEnd()
{
    // A thread cannot wait for its own end, so the worker leaves this to the message thread. It
    // allows 100 ms for run() to return and then signals and waits without limit.
    juce::MessageManager::callAsync ([]
    {
        if (! thread().waitForThreadToExit (100))
            thread().stopThread (-1);
    });
}

// An empty string means only that the work was accepted. Failures in loading or converting come
// later through namErrorCallBackFunc.
juce::String NFileUtility::loadNamFile (const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return "No model file was given";
    if (isConverting())
        return "A model is being converted already; wait until it has finished";

    // Loading and prewarming a model takes as long as the model is large: the worker does both.
    namModel().reset();
    namPath() = juce::String (path);
    namBuffer = makeCaptureInfoBlock (namPath().toStdString(), CAPTURE_TYPE_CONVERTED, captureFactorOne);
    startThread = true;
    thread().startThread();
    return {};
}

// Takes a model that is already built, so run() skips loading and only resets and converts it. The
// model is owned here from the call on: if a conversion is running, it is destroyed on return.
juce::String NFileUtility::startConversion (std::unique_ptr<nam::DSP> model, const wchar_t* path)
{
    if (isConverting())
        return "A model is being converted already; wait until it has finished";
    if (model == nullptr)
        return "The model could not be built";
    namModel() = std::move (model);
    namPath() = juce::String (path);
    namBuffer = makeCaptureInfoBlock (namPath().toStdString(), CAPTURE_TYPE_CONVERTED, captureFactorOne);
    startThread = true;
    thread().startThread();
    return {};
}

juce::String NFileUtility::modelRefusalText (const juce::String& path, const nam::ModelError& error)
{
    // The loader's own words (keys, counts, limits) say nothing to a guitarist: the file is
    // named with what the user can do about it.
    const auto name = "\"" + juce::File::createFileWithoutCheckingPath (path).getFileName() + "\"";
    switch (error.kind)
    {
        case nam::ModelError::Kind::unreadable:
            // The name goes in after the translation, so the lookup key stays constant. A
            // translated text must keep the word FILE, or the name is lost.
            return TRANS ("FILE is not a model file this program can read.").replace ("FILE", name);
        case nam::ModelError::Kind::tooLarge:
            return TRANS ("FILE is a larger model than this program can convert.").replace ("FILE", name);
        case nam::ModelError::Kind::damaged:
            return TRANS ("FILE is damaged: its description and its weights do not fit together.").replace ("FILE", name);
        case nam::ModelError::Kind::sampleRate:
            return TRANS ("FILE was made at a sample rate this program cannot convert.").replace ("FILE", name);
        case nam::ModelError::Kind::unsupported:
            // Leaves the switch for the general text below, which also serves a kind that has no
            // case.
            break;
    }
    return TRANS ("FILE is a kind of model this program cannot convert.").replace ("FILE", name);
}

juce::String NFileUtility::conversionRefusalText (const juce::String& path, namConversion::Result::Failure failure)
{
    // Only silence concerns the file itself and names it; any other failure gets the text about
    // the filter values.
    if (failure == namConversion::Result::Failure::silent)
        return TRANS ("FILE gives no sound for the test tones: no capture can be made from it.")
            .replace ("FILE", "\"" + juce::File::createFileWithoutCheckingPath (path).getFileName() + "\"");
    return TRANS ("The conversion gave filter values that are not numbers.");
}

juce::String& NFileUtility::namPath()
{
    static juce::String path;
    return path;
}

//==============================================================================
NamFileThread::~NamFileThread()
{
    // The base class must not be destroyed while run() is still active, so this waits without
    // limit.
    stopThread (-1);
}

// Loads the model if none was handed over, resets it, converts it and posts the outcome. Nothing
// here calls a callback directly: each goes through the message thread, with its data captured by
// value because the locals of run() may be gone by then.
void NamFileThread::run()
{
    if (! NFileUtility::startThread)
        return;

    auto fail = [this] (juce::String message)
    {
        if (threadShouldExit())
            return;   // cancelled: nothing is delivered
        juce::MessageManager::callAsync ([message]
        {
            if (auto* f = NFileUtility::namErrorCallBackFunc)
                f (message.toRawUTF8());
        });
    };
    const auto path = NFileUtility::namPath();
    // Building, resetting and prewarming are the loader's work: each of them may refuse the file.
    bool loaded = false;
    try
    {
        auto& model = NFileUtility::namModel();
        // startConversion() leaves a model here and loadNamFile() leaves none.
        if (model == nullptr)
            model = nam::get_dsp (std::filesystem::path (path.toStdString()));
        // Resets for the block size given to every conversion. It stands inside the try because it
        // may throw as the loading may.
        model->Reset (model->GetExpectedSampleRate(), namConversion::maxBlock);
        loaded = true;
    }
    catch (const nam::ModelError& e)
    {
        fail (NFileUtility::modelRefusalText (path, e));
    }
    catch (const std::bad_alloc&)
    {
        fail (NFileUtility::modelRefusalText (path, nam::ModelError ("not enough memory", nam::ModelError::Kind::tooLarge)));
    }
    catch (const std::exception& e)
    {
        fail (NFileUtility::modelRefusalText (path, nam::ModelError (e.what())));
    }
    if (! loaded)
    {
        // The model is dropped while the thread still counts as running, so isConverting() keeps a
        // new load from touching it at the same time.
        NFileUtility::namModel().reset();
        NFileUtility::startThread = false;
        NFileUtility::threadEnd();
        return;
    }

    auto result = namConversion::convert (*NFileUtility::namModel(),
                                          [] (float done)
                                          {
                                              juce::MessageManager::callAsync ([done]
                                              {
                                                  if (auto* f = NFileUtility::namProgressCallBackFunc)
                                                      f (done);
                                              });
                                          },
                                          [this] { return threadShouldExit(); });
    // A cancelled conversion posts neither result nor error, though progress messages posted
    // earlier may still arrive.
    if (! result.cancelled)
    {
        if (result.failure != namConversion::Result::Failure::none)
        {
            fail (NFileUtility::conversionRefusalText (path, result.failure));
        }
        else
        {
            // Info and filters travel in one message, so they arrive together and in that order.
            // The lambda is mutable because the callbacks take non-const pointers, which are valid
            // only during the call.
            juce::MessageManager::callAsync ([info = NFileUtility::namBuffer, g1 = result.g1, g2 = result.g2]() mutable
            {
                float factor = 1.0f;
                if (auto* f = NFileUtility::namInfoCallBackFunc)
                    f (reinterpret_cast<char*> (info.data()));
                if (auto* f = NFileUtility::callBackFunc)
                    f (g1.data(), g2.data(), &factor);
            });
        }
    }
    // Reached after success, failure and cancelling alike; without it isConverting() would stay
    // true. The model itself is kept until the next load or start replaces it.
    NFileUtility::startThread = false;
    NFileUtility::threadEnd();
}
