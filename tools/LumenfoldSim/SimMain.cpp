// LumenfoldSim: the real program, started over the virtual MIDI backend with a simulated device
// of a chosen model plugged in. Shows how the program looks and talks without hardware.
//
//   --model NAME       Ostra, OstraPlus, Cindra, BorelPlus or Elvar (default Ostra); "none" plugs
//                      nothing in
//   --refuse-version   the device refuses the editor version
//   --screenshot DIR   waits until the connect sequence has settled, writes DIR/LumenfoldSim.png
//                      of the whole window, walks the editing panel (one DIR/<model>_<state>.png
//                      per state: each block page, the amp chooser, the routing box, a scene
//                      change), the capture panel (opened, a slot chosen, an error, a
//                      conversion and its upload) and the preset overlays (list, save drop-down,
//                      save-as grid, save dialog, export, import, factory-restore message) and the
//                      device-settings screens (settings, boot picture with crop and upload,
//                      custom MIDI map and picker, pedals with menu and range editor) and quits
//   --midi-log FILE    writes every message that crosses the virtual port as it crosses, in
//                      order, one per line: "> " program to device, "< " device to program,
//                      upper-case hex (a running session can be watched with tail -f)

#include "LumenApplication.h"
#include "MainWindow.h"
#include "StandaloneFilterWindow.h"
#include "link/KivMidi.h"
#include "panels/common/PanelWalk.h"
#include "panels/Borel/BorelPanelWalk.h"
#include "panels/editing/PanelServices.h"
#include "panels/capture/CaptureWalk.h"
#include "panels/drumloop/DrumLoopWalk.h"
#include "tests/sim/SimMidiLogFile.h"
#include "panels/presets/PresetPanelWalk.h"
#include "panels/settings/SettingsWalk.h"
#include "tests/sim/SimulatedDevice.h"

#include <iostream>

namespace
{
juce::String optionValue (const juce::StringArray& args, const juce::String& name)
{
    const int i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
}

} // namespace

class LumenfoldSimApplication final : public LumenApplication,
                                      private juce::Timer
{
public:
    void initialise (const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens (commandLine, true);
        model = optionValue (args, "--model").isNotEmpty() ? optionValue (args, "--model") : juce::String ("Ostra");
        screenshotFolder = optionValue (args, "--screenshot");
        midiLogFile = optionValue (args, "--midi-log");

        backend = std::make_shared<juce::VirtualMidiPortBackend>();
        juce::MidiPortBackend::setDefault (backend);

        if (model != "none")
        {
            auto* traits = lumen::sim::findSimModel (model.toStdString());
            if (traits == nullptr)
            {
                std::cerr << "LumenfoldSim: no simulated device of model " << model << "\n";
                setApplicationReturnValue (2);
                quit();
                return;
            }
            device = std::make_unique<lumen::sim::SimulatedDevice> (*traits);
            device->refuseEditorVersion (args.contains ("--refuse-version"));
        }

        LumenApplication::initialise (commandLine);

        if (device != nullptr && midiLogFile.isNotEmpty())
        {
            midiLog = std::make_unique<lumen::sim::SimMidiLogFile> (
                *device, juce::File::getCurrentWorkingDirectory().getChildFile (midiLogFile));
            if (! midiLog->isOpen())
                std::cerr << "LumenfoldSim: cannot write the MIDI log " << midiLogFile << "\n";
        }

        if (device != nullptr)
            device->plugInto (backend);

        if (screenshotFolder.isNotEmpty())
            startTimer (100);
    }

    void shutdown() override
    {
        LumenApplication::shutdown();
        midiLog.reset();
    }

private:
    /** Settled: connected (or refused, or no device at all) and nothing left in the queue for
        a second. Gives up after two minutes and takes the picture anyway. */
    void timerCallback() override
    {
        elapsedMs += getTimerInterval();
        auto* w = getWindow();
        auto* midi = KivMidi::getInstanceWithoutCreating();
        const bool queueEmpty = midi == nullptr || midi->midiIO->getNumPendingMessages() == 0;
        const bool refused = w != nullptr && w->getToolbar().versionError->isVisible();
        const bool done = (device == nullptr && elapsedMs >= 3000)
                          || (device != nullptr && w != nullptr && (w->isConnected() || refused) && queueEmpty);

        quietMs = done ? quietMs + getTimerInterval() : 0;
        if (quietMs < 1000 && elapsedMs < 120000)
            return;

        stopTimer();
        const bool ok = quietMs >= 1000;
        bool walked = false;
        if (w != nullptr)
        {
            auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (screenshotFolder);
            folder.createDirectory();
            auto file = folder.getChildFile ("LumenfoldSim.png");
            file.deleteFile();
            auto snapshot = w->createComponentSnapshot (w->getLocalBounds(), true);
            {
                juce::FileOutputStream out (file);
                juce::PNGImageFormat().writeImageToStream (snapshot, out);
            }
            std::cout << "LumenfoldSim: wrote " << file.getFullPathName() << (ok ? "" : " (not settled)") << "\n";

            walked = ok && device != nullptr && w->isConnected();
            if (walked)
            {
                auto shots = editing::walkEditingPanel (w->getMainWindow()->getEditingPanel(), *w, folder, model);
                if (shots.isEmpty())
                    shots = borelpanel::walkBorelPanel (w->getMainWindow()->getEditingPanel(), *w, folder, model);
                // A model whose editing panel is not built yet: its IR panels on their own.
                if (shots.isEmpty())
                    if (auto* holder = getPanelServices().magnifier())
                        shots = editing::walkIRPanels (model, *holder, *w, folder, model);
                for (auto& shot : shots)
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
                for (auto& shot : capturepanel::walkCapturePanel (*w, folder, model))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
                for (auto& shot : presetpanels::walkPresetPanels (*w, folder, model))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
                for (auto& shot : settingspanels::walkSettingsPanels (*w, folder, model))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
                for (auto& shot : drumlooppanel::walkDrumLoopPanel (*w, folder, model))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
            }
        }
        setApplicationReturnValue (ok ? 0 : 1);
        quit();
        // The walk ran nested message loops inside this callback, after which the outer loop
        // on Linux may not wake for the quit message: take it in a nested loop of our own.
        if (walked)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    }

    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    std::unique_ptr<lumen::sim::SimMidiLogFile> midiLog;
    juce::String model, screenshotFolder, midiLogFile;
    int elapsedMs = 0, quietMs = 0;
};

START_JUCE_APPLICATION (LumenfoldSimApplication)
