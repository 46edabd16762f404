#include <benchmark/benchmark.h>

#include "panels/settings/KivBootPicturePanelOstraFamily.h"

#include <map>
#include <memory>

// The boot picture panel's crop editor with a large decoded picture: what the message thread
// does when the worker hands the picture over (the editor is built, the picture given to it,
// the picture read before let go), and the editor's first paint into an image of the size the
// window shows it at. Sides 1024,
// 4096 and 8192; the picture in the format each decoder gives (ARGB from a PNG, RGB from a
// JPEG); the window at 100 %, and at the 80 % and 150 % zoom steps, where the picture is drawn
// through a scale.
namespace
{
/** A decoded picture of `side` x `side` with every pixel written (as the decoders write them),
    kept for the whole run: building one takes longer than what is measured. */
const juce::Image& decodedPicture (int side, juce::Image::PixelFormat format)
{
    static std::map<std::pair<int, int>, juce::Image> pictures;
    auto& picture = pictures[{ side, (int) format }];
    if (! picture.isValid())
    {
        picture = juce::Image (format, side, side, false);
        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                data.setPixelColour (x, y, juce::Colour ((uint8_t) (x * 7), (uint8_t) (y * 3), (uint8_t) (x + y), (uint8_t) 255));
    }
    return picture;
}

juce::Image::PixelFormat formatArg (const benchmark::State& state) { return state.range (1) == 0 ? juce::Image::ARGB : juce::Image::RGB; }

void deleteEditor (KivCustomBootUpPicturePanelOstraFamily& panel)
{
    delete panel.cropEditor.getComponent();
}

// The hand-over: takePicture as the panel runs it when the worker's picture arrives, as the
// first picture of the panel or replacing one of the same size read before (whose memory is
// then released).
void BM_CropEditorHandOver (benchmark::State& state)
{
    const auto& picture = decodedPicture ((int) state.range (0), formatArg (state));
    const bool replaces = state.range (2) != 0;
    KivCustomBootUpPicturePanelOstra panel;
    panel.setSize (980, 768);
    for (auto _ : state)
    {
        state.PauseTiming();
        if (replaces)
            panel.picture = picture.createCopy();
        state.ResumeTiming();
        panel.takePicture (picture);
        state.PauseTiming();
        if (panel.cropEditor == nullptr)
        {
            state.SkipWithError ("the crop editor did not open");
            return;
        }
        deleteEditor (panel);
        panel.picture = {};
        state.ResumeTiming();
    }
}

// The first paint of the panel with its new crop editor, as the window paints it: opaque, at
// the zoom step's scale (a percentage).
void BM_CropEditorFirstPaint (benchmark::State& state)
{
    const auto& picture = decodedPicture ((int) state.range (0), formatArg (state));
    const float zoom = (float) state.range (2) / 100.0f;
    KivCustomBootUpPicturePanelOstra panel;
    panel.setSize (980, 768);
    juce::Image window (juce::Image::RGB, (int) (980.0f * zoom), (int) (768.0f * zoom), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        panel.takePicture (picture);
        if (panel.cropEditor == nullptr)
        {
            state.SkipWithError ("the crop editor did not open");
            return;
        }
        state.ResumeTiming();
        {
            juce::Graphics g (window);
            g.addTransform (juce::AffineTransform::scale (zoom));
            panel.paintEntireComponent (g, false);
        }
        state.PauseTiming();
        deleteEditor (panel);
        state.ResumeTiming();
    }
}

void pictureArgs (benchmark::internal::Benchmark* b, std::initializer_list<int> lastArg)
{
    for (int side : { 1024, 4096, 8192 })
        for (int format : { 0, 1 })
            for (int last : lastArg)
                b->Args ({ side, format, last });
}
} // namespace

BENCHMARK (BM_CropEditorHandOver)->Apply ([] (auto* b) { pictureArgs (b, { 0, 1 }); })->ArgNames ({ "side", "rgb", "replaces" })->Iterations (20)
    ->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_CropEditorFirstPaint)->Apply ([] (auto* b) { pictureArgs (b, { 100, 80, 150 }); })->ArgNames ({ "side", "rgb", "zoom" })
    ->Unit (benchmark::kMillisecond)->UseRealTime();
