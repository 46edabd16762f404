/*
 * Walks the capture panel through a slot selection, a file that is no capture and a model import,
 * taking a picture of the window along the way. The model is generated as text, so no outside file
 * is needed. Every pause runs the message loop, since the walk itself occupies the message thread
 * and would otherwise hold up the panel. The slot is selected before the import, which depends on
 * that order.
 */
#include "tools/LumenfoldSim/walks/CaptureWalk.h"
#include "panels/capture/KivImagePanel.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

#include "app/StandaloneFilterWindow.h"
#include "capture/NFileUtility.h"
#include "link/KivMidi.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace capturepanel
{
juce::String smallWaveNetModelText()
{
    // One array: 2 channels, kernel 3, dilations 1 2 4, tanh, a head with bias.
    std::vector<double> weights;
    // The count follows from the shape: 2 weights for the input, 22 for each of the three layers
    // (14 convolution, 2 condition, 6 for the 1x1), 3 for the head and 1 for the scale, so 2 + 66
    // + 3 + 1 = 72. Other channels, kernel or dilations need another count.
    for (int i = 0; i < 72; ++i)
        weights.push_back (0.4 * std::sin (1.7 * i + 0.3));
    weights.back() = 0.8;   // head_scale
    const nlohmann::json layer = { { "input_size", 1 }, { "condition_size", 1 }, { "channels", 2 }, { "kernel_size", 3 },
                                   { "dilations", { 1, 2, 4 } }, { "activation", "Tanh" }, { "gated", false },
                                   { "head_bias", true }, { "head_size", 1 } };
    const nlohmann::json doc = { { "version", "0.5.4" }, { "architecture", "WaveNet" },
                                 { "config", { { "layers", { layer } }, { "head", nullptr }, { "head_scale", 0.8 } } },
                                 { "weights", weights }, { "sample_rate", 48000 } };
    return juce::String (doc.dump());
}

namespace
{
void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

bool settleUntil (const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (done())
            return true;
        settle (20);
    }
    // Tests once more, so a condition met during the last turn still counts; with a limit of 0
    // this is the only test.
    return done();
}
} // namespace

juce::Array<juce::File> walkCapturePanel (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix)
{
    juce::Array<juce::File> written;
    auto shoot = [&] (const char* state)
    {
        auto file = folder.getChildFile (prefix + "_" + state + ".png");
        // FileOutputStream appends to an existing file, so an older shot has to go first.
        file.deleteFile();
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true);
        juce::FileOutputStream out (file);
        if (juce::PNGImageFormat().writeImageToStream (image, out))
            written.add (file);
    };

    folder.createDirectory();
    window.closePanel();
    window.buttonClicked (window.getToolbar().capture);
    settle (200);
    auto* panel = dynamic_cast<KivImagePanel*> (window.getToolbarPanel (shell::ToolbarPanel::capture));
    if (panel == nullptr)
        return written;
    juce::Component::SafePointer<KivImagePanel> safe (panel);
    shoot ("capture");

    editing::clickAt (*panel, panel->getSlotLabel (2)->getBounds().getCentre());
    settle (100);
    shoot ("captureSelected");

    const auto files = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("lumenfold-capture-walk", "", false);
    files.createDirectory();
    const auto notes = files.getChildFile ("notes.txt");
    notes.replaceWithText ("not a capture");
    panel->importFile (notes);
    settle (100);
    shoot ("captureError");

    const auto model = files.getChildFile ("Walk Model.nam");
    model.replaceWithText (smallWaveNetModelText());
    panel->importFile (model);
    // The notice's bar part of the way along (it eases towards the conversion's progress).
    settleUntil ([&] { return safe == nullptr || safe->isConverting() || safe->isPanelEnabled(); }, 30000);   // past the file check
    // Also ends when the conversion is already over or the panel is gone, so a quick conversion
    // does not use up the limit.
    settleUntil ([&] { return safe == nullptr || ! safe->isConverting() || safe->getConversionProgress() >= 0.5; }, 30000);
    shoot ("captureConverting");
    auto* io = KivMidi::GetInstancePtr()->getMidiIO();
    // The end of the conversion is not enough: the messages still queued for the device must have
    // gone too.
    settleUntil ([&] { return safe == nullptr || (! safe->isConverting() && io->getNumPendingMessages() == 0); }, 60000);
    settle (300);
    if (safe != nullptr)
        shoot ("captureImported");

    files.deleteRecursively();
    window.closePanel();
    settle (100);
    return written;
}
} // namespace capturepanel
