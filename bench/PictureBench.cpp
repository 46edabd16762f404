#include <benchmark/benchmark.h>

#include <vector>

#include "app/CommonCode.h"
#include "app/ServiceBridges.h"

namespace
{
// Pictures an editing panel shows, among them its largest.
const char* const panelPictures[] = {
    "Panel_Background_png", "Knob_Amp_png", "Knob_Pedal_png", "Panel_Shade_png", "Panel_User_png",
    "Panel_Scene1_On_png", "Panel_Scene1_Off_png", "Panel_Scene2_On_png", "Panel_Scene2_Off_png",
    "Panel_Icon_WAH_png", "Panel_Icon_EQ_png", "Panel_Icon_IR_png",
};

/** A panel opened again: its pictures are looked up, shown, and let go when it closes. */
void BM_PanelPicturesOpenedAgain (benchmark::State& state)
{
    auto* services = Singleton<CommonCode>::GetInstancePtr();
    for (auto _ : state)
    {
        std::vector<juce::Image> shown;
        for (const auto* name : panelPictures)
            shown.push_back (services->getImageFromMemory (name));
        benchmark::DoNotOptimize (shown.data());
    }
}
BENCHMARK (BM_PanelPicturesOpenedAgain)->Unit (benchmark::kMicrosecond);

/** The same pictures decoded from their resources each time: what a panel opened again costs
    without the kept pictures. */
void BM_PanelPicturesDecoded (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<juce::Image> shown;
        for (const auto* name : panelPictures)
        {
            int size = 0;
            const auto* data = services::getNamedResource (name, size);
            shown.push_back (juce::ImageFileFormat::loadFrom (data, (size_t) size));
        }
        benchmark::DoNotOptimize (shown.data());
    }
}
BENCHMARK (BM_PanelPicturesDecoded)->Unit (benchmark::kMicrosecond);
} // namespace
