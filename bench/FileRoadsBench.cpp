// The files the user brings, hostile ones among them: how long each road holds the message
// thread (the longest single stretch between two turns of its loop while the file is read,
// checked and decoded) and how long the road takes to its answer. The roads run as the panels
// run them: the reading on the background worker, the answer posted back to the message thread.
#include <benchmark/benchmark.h>

#include "capture/NFileUtility.h"
#include "capture/NamDsp.h"
#include "link/BackgroundWork.h"
#include "panels/settings/PictureDecoders.h"

#include <juce_events/juce_events.h>

#include <filesystem>
#include <memory>

namespace
{
// The static is filled on the first call, so the folder is created once and shared by each
// benchmark of the run; getNonexistentChildFile picks an unused name, so files left by an earlier
// run are not picked up.
juce::File benchFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("lumen-file-roads", "", false);
        f.createDirectory();
        return f;
    }();
    return folder;
}

// Calls `make` only when the file is not there yet, so a benchmark entered again reuses its file.
// The callers run it before runRoad starts its loop, which keeps the cost of making the file out
// of the measured time.
juce::File writeOnce (const char* name, const std::function<void (const juce::File&)>& make)
{
    const auto f = benchFolder().getChildFile (name);
    if (! f.existsAsFile())
        make (f);
    return f;
}

void writeImage (const juce::File& f, juce::ImageFileFormat&& format, int side)
{
    juce::Image image (juce::Image::RGB, side, side, false);
    {
        // The inner scope ends the write access to the pixels before the image is encoded below.
        // The casts keep the low eight bits, so the pattern repeats every 256 pixels: x = 300, y =
        // 5 gives red 44, green 5 and blue 41 (300 ^ 5 = 297, less 256).
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                d.setPixelColour (x, y, juce::Colour ((juce::uint8) x, (juce::uint8) y, (juce::uint8) (x ^ y)));
    }
    juce::FileOutputStream out (f);
    format.writeImageToStream (image, out);
}

void sparse (const juce::File& f, std::uintmax_t bytes, const char* start)
{
    f.replaceWithText (start);
    // Growing the file fills the rest with zero bytes without writing them here, so a file of
    // hundreds of megabytes is made quickly: 400u << 20 is 419430400 bytes, which still fits an
    // unsigned int.
    std::filesystem::resize_file (f.getFullPathName().toStdString(), bytes);
}

/** Runs `road` (the background part) as a panel does and pumps the message loop until its
    answer arrives; reports the longest stretch the loop was held and the time to the answer. */
void runRoad (benchmark::State& state, const std::function<void()>& road)
{
    auto* mm = juce::MessageManager::getInstance();
    double longestHold = 0, answerMs = 0;
    for (auto _ : state)
    {
        // Held by shared pointer because the worker's function and the posted message each keep a
        // copy, and neither ends at a time this loop controls.
        auto answered = std::make_shared<std::atomic<bool>> (false);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::KivBackgroundWork::start ([road, answered] (const juce::KivBackgroundWork::ShouldStop&)
        {
            road();
            juce::MessageManager::callAsync ([answered] { answered->store (true); });
        });
        // Taken after the start call, so that whatever starting the work costs the message thread
        // counts as the first stretch.
        auto last = juce::Time::getMillisecondCounterHiRes();
        longestHold = std::max (longestHold, last - start);
        // The flag is set by the posted message, which is delivered inside the dispatch call
        // below; without pumping here the answer would never arrive.
        while (! answered->load())
        {
            mm->runDispatchLoopUntil (1);
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // A turn is asked to last 1 ms, so that much is taken off: a turn that took 6.5 ms
            // counts as a hold of 5.5 ms.
            longestHold = std::max (longestHold, now - last - 1.0);
            last = now;
        }
        answerMs += juce::Time::getMillisecondCounterHiRes() - start;
    }
    state.counters["message_thread_held_ms_max"] = std::max (0.0, longestHold);
    // The hold above is the worst over the whole run, while this is the mean: answers after 10, 20
    // and 30 ms report 20.
    state.counters["answer_ms"] = answerMs / (double) state.iterations();
}

void pictureRoad (benchmark::State& state, const juce::File& file)
{
    // The file is captured by value since the road runs on the worker's thread; DoNotOptimize
    // keeps the reading from being dropped as unused.
    runRoad (state, [file] { benchmark::DoNotOptimize (settingslogic::readPictureFile (file, { 800, 480 }).problem); });
}

void modelRoad (benchmark::State& state, const juce::File& file)
{
    // The temporary path string lives until the end of the full expression, so the wide pointer
    // stays valid throughout the call.
    runRoad (state, [file] { benchmark::DoNotOptimize (NFileUtility::load_and_validate_nam_model (file.getFullPathName().toWideCharPointer()).status); });
}
} // namespace

void BM_PictureRoadPng8192 (benchmark::State& s) { pictureRoad (s, writeOnce ("8192.png", [] (auto& f) { writeImage (f, juce::PNGImageFormat(), 8192); })); }
void BM_PictureRoadJpeg8192 (benchmark::State& s) { pictureRoad (s, writeOnce ("8192.jpg", [] (auto& f) { writeImage (f, juce::JPEGImageFormat(), 8192); })); }
void BM_PictureRoad400MiBNoPicture (benchmark::State& s) { pictureRoad (s, writeOnce ("noise.png", [] (auto& f) { sparse (f, 400u << 20, "no picture"); })); }
// The content starts with a GIF signature under a .png name, so extension and content disagree.
void BM_PictureRoadGif16384AsPng (benchmark::State& s)
{
    pictureRoad (s, writeOnce ("gif.png", [] (auto& f) {
        const uint8_t gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0, 0x40, 0, 0x40, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x2C, 0, 0, 0, 0,
                                0, 0x40, 0, 0x40, 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B };
        f.replaceWithData (gif, sizeof (gif));
    }));
}
void BM_ModelRoad300MBFile (benchmark::State& s) { modelRoad (s, writeOnce ("big.nam", [] (auto& f) { sparse (f, 300u << 20, "{\"weights\": ["); })); }
void BM_ModelRoadJsonList (benchmark::State& s) { modelRoad (s, writeOnce ("list.nam", [] (auto& f) { f.replaceWithText ("[1,2,3]"); })); }
void BM_ModelRoad32MBOfWeights (benchmark::State& s)
{
    modelRoad (s, writeOnce ("weights.nam", [] (auto& f) {
        juce::FileOutputStream out (f);
        out << "{\"architecture\": \"WaveNet\", \"weights\": [0";
        // Each step adds two bytes and the closing brackets two more, so the finished file ends 13
        // or 14 bytes below the limit: as large as the loop can make it while still complete JSON.
        while (out.getPosition() < (juce::int64) nam::limits::fileBytes - 16)
            out << ",0";
        out << "]}";
    }));
}

// Real time is used because the work happens on another thread, whose CPU time the benchmark
// thread's own clock would miss.
BENCHMARK (BM_PictureRoadPng8192)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (BM_PictureRoadJpeg8192)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK (BM_PictureRoad400MiBNoPicture)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_PictureRoadGif16384AsPng)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_ModelRoad300MBFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_ModelRoadJsonList)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_ModelRoad32MBOfWeights)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
