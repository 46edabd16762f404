// LumenfoldSim: the real program, started over the virtual MIDI backend with a simulated device
// of a chosen model plugged in. Shows how the program looks and talks without hardware.
//
//   --model NAME       a model of the catalogue: Ostra, OstraPlus, Cindra, Borel, BorelPlus or
//                      Elvar (default Ostra); "none" plugs nothing in
//   --refuse-version   the device refuses the editor version
//   --minimal-answers  every acknowledgement of the device carries the least its message table
//                      allows (a bare F0 43 58 70 cmd op F7 where it names no byte)
//   --longest-answers  every acknowledgement in the 15-byte fixed form, the bytes its table
//                      leaves open filled with 55
//   --screenshot DIR   waits until the connect sequence has settled, writes DIR/LumenfoldSim.png
//                      of the whole window, walks the editing panel (one DIR/<model>_<state>.png
//                      per state: each block page, the amp chooser, the routing box, a scene
//                      change), the capture panel (opened, a slot chosen, an error, a
//                      conversion and its upload) and the preset overlays (list, save drop-down,
//                      save-as grid, save dialog, export, import, factory-restore message), the
//                      device-settings screens (settings, boot picture with crop and upload,
//                      custom MIDI map and picker, pedals with menu and range editor), the hints,
//                      the menus (language list, drum style, tempo editor, factory tab, export
//                      progress), and quits. Before the device is plugged in it shoots the
//                      disconnected window and the MIDI device panel; a refused version gives
//                      <model>_versionRefused.png
//   --language TAG     starts the program in another interface language (en, zh-Hans, zh-Hant,
//                      fr, de, it, ko, es, th, ru) instead of the system's. With --screenshot the
//                      walk covers every screen, each named <model>_<screen>_<TAG>.png
//                      (Cindra_settings_ko.png)
//                      Every text the program's look could not draw whole and clear while the
//                      walk ran is listed ("LumenfoldSim: text ..." or "LumenfoldSim: name ..."):
//                      a text of the program's own (cut, broken inside a word, lines touching,
//                      against a tick box, as close to another label's words as a word-space,
//                      a line starting with closing punctuation or with a number parted from
//                      its name) makes the walk exit 1; a name from the device or the
//                      catalogue cut visibly is only listed
//   --midi-log FILE    writes every message that crosses the virtual port as it crosses, in
//                      order, one per line: "> " program to device, "< " device to program,
//                      upper-case hex (a running session can be watched with tail -f)
//   --silent           the device answers nothing (its ports are there)
//   --answers N        the device answers its first N requests, then nothing more
//   --chatter MS       the device sends active sensing every MS milliseconds whatever it answers
//                      (with --silent: a device that speaks but does not answer)
//   --no-pedal-answer  an Elvar that takes its pedal writes without an answer
//   --on-swap-current keepsSlot|followsPreset|reloadsSlot  what the device does with its current
//                      preset when a swap moves it (keepsSlot by default)
//   --drag-current FROM:TO  with --screenshot, in place of the walk: a click on row FROM of the
//                      side list, its drag onto row TO, then the toolbar's Save, a picture after
//                      each step (<model>_swapCurrent_<step>.png); then prints what both slots
//                      held before and hold after, and the device's current slot
//   --swap-answer onTime|late|lost|dropped|garbled|chosen  how the device answers the drag's
//                      swap (late: after the link's wait; lost: it takes the swap and its answer
//                      is lost; dropped: the swap itself is lost, and nothing answers; chosen: its
//                      user chooses row TO as the swap arrives, so that the row is dragged onto
//                      the row the device stands on)
//   --equal-presets    with --drag-current: row TO holds row FROM's preset byte for byte, under
//                      the IR of another slot (only the IRs tell the two apart); the run prints
//                      each slot's IR as a fingerprint of its samples, before and after
//   --edit-before-drag  with --drag-current: the amp's first control of the current preset is
//                      turned before the drag (<model>_swapCurrent_edited.png)
//                      With --unplug-on (say swap:0:taking, the device vanishes once it took the
//                      swap) the cable goes under the drag's swap, reported as a USB event as the
//                      other cable pulls are: the device is plugged back in,
//                      the news card shown and its OK pressed before the Save (pictures pulled,
//                      news, newsClosed); the card's text and what the Save did are printed
//   --choose-during-drag  the device's user chooses the row the drag is headed for, halfway
//                      through the drag (<model>_swapCurrent_deviceChose.png): the list ends the
//                      drag without a swap
//   --unplug-on KIND[:N]  the device vanishes instead of answering its request of kind KIND
//                      (presetWrite, irSamplesWrite, bootPicture...: the names of tests/sim's
//                      requests) after answering N of them, as when the cable is pulled mid-save;
//                      with :taking (KIND:N:taking) the device takes that request before it vanishes
//   --cut-walk apply|importAll  with --screenshot and --unplug-on, in place of the walk: the
//                      IR library's first slot applied to the current preset (the device's library
//                      slot then holds the preset's IR under its name with other samples), or an
//                      all-presets backup whose IRs carry other samples under their names imported
//                      through the toolbar; the cable goes where --unplug-on says, the device is
//                      plugged back in, and the card is printed with, slot by slot, whether the
//                      program's cached IR holds the device's samples (<model>_cut<What>_<step>.png)
//   In an interactive run (no --screenshot, no --soak) SIGUSR1 unplugs the device and SIGUSR2
//   plugs it back in:  kill -USR1 <pid>  /  kill -USR2 <pid>  (the pid is printed at start);
//   each pull and plug, and the pull of --unplug-on, reaches the program as a USB event
//   --soak N           plugs nothing at start; runs N plug, connect, edit, unplug cycles over
//                      every model the program has, with faults drawn from --seed S (default 1),
//                      prints the process's memory, open files and threads after each cycle and a summary,
//                      and exits 1 on a hang or growth after the warm-up. Its files go to a
//                      folder of its own (HOME and TMPDIR point there), removed at the end

#include "LumenApplication.h"
#include "panels/PanelFamilies.h"
#include "MainWindow.h"
#include "StandaloneFilterWindow.h"
#include "link/KivMidi.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "tools/LumenfoldSim/walks/BorelPanelWalk.h"
#include "panels/common/PanelServices.h"
#include "tools/LumenfoldSim/walks/CaptureWalk.h"
#include "tools/LumenfoldSim/walks/DrumLoopWalk.h"
#include "tests/sim/SimMidiLogFile.h"
#include "tools/LumenfoldSim/walks/PresetPanelWalk.h"
#include "tools/LumenfoldSim/walks/SettingsWalk.h"
#include "tools/LumenfoldSim/walks/SwapWalk.h"
#include "tools/LumenfoldSim/walks/SaveTwiceWalk.h"
#include "tools/LumenfoldSim/walks/CutWalk.h"
#include "tests/sim/SimulatedDevice.h"
#include "tests/sim/FramingBResponder.h"
#include "ScreenWalks.h"
#include "SoakRun.h"
#include "link/HotPlugSource.h"
#include "widgets/TextFit.h"

#include <optional>
#include <functional>
#include <string>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{
juce::String optionValue (const juce::StringArray& args, const juce::String& name)
{
    const int i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
}

/** A folder of the process's own under TMPDIR (else /tmp), made atomically; HOME and TMPDIR
    point into it so that the program's application data stays there. Empty on failure. */
juce::File isolateInOwnFolder()
{
    const auto* tmp = std::getenv ("TMPDIR");
    auto pattern = juce::File (tmp != nullptr && juce::File::isAbsolutePath (tmp) ? juce::String (tmp) : juce::String ("/tmp"))
                       .getChildFile ("lumenfold-soak-XXXXXX").getFullPathName().toStdString();
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back (0);
    if (::mkdtemp (buffer.data()) == nullptr)
        return {};
    const juce::File folder (juce::String (buffer.data()));
    if (! folder.getChildFile ("home/.config").createDirectory().wasOk() || ! folder.getChildFile ("tmp").createDirectory().wasOk())
        return {};
    // The X server's cookie is found through HOME unless XAUTHORITY names it: keep it reachable.
    if (std::getenv ("XAUTHORITY") == nullptr)
        if (const auto* home = std::getenv ("HOME"))
            ::setenv ("XAUTHORITY", (std::string (home) + "/.Xauthority").c_str(), 1);
    ::setenv ("HOME", folder.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", folder.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    return folder;
}

/** What the last plug signal asked: 0 nothing, 1 unplug, 2 plug back in. Written by the signal
    handler, taken on the message thread. */
volatile std::sig_atomic_t plugAsked = 0;

/** The write end of PlugControl's wake-up pipe while one exists, else -1. */
volatile std::sig_atomic_t plugWakeFd = -1;

/** Wakes the message thread through the pipe: one byte (a full pipe already holds a wake-up).
    Async-signal-safe. */
void wakePlugControl()
{
    const int fd = plugWakeFd;
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
}

extern "C" void askPlug (int signal)
{
    const int saved = errno;
    plugAsked = signal == SIGUSR1 ? 1 : 2;
    wakePlugControl();
    errno = saved;
}

/** The request kind named like tests/sim's requests ("presetWrite"), or unknown. */
lumen::sim::SimRequest requestNamed (const juce::String& name)
{
    for (int k = 0; k < (int) lumen::sim::SimRequest::count_; ++k)
        if (name == lumen::sim::requestName ((lumen::sim::SimRequest) k))
            return (lumen::sim::SimRequest) k;
    return lumen::sim::SimRequest::unknown;
}

/** Unplugs and plugs back the simulated device when a plug signal asked for it. Every departure
    of the device (a signal, or a fault that pulls the cable mid-transfer) and every return is
    reported to the program as the USB watcher reports a real cable. Nothing runs while nothing
    happens: the signal handler and the device's plug observer write a byte into a pipe whose
    read end the message loop watches, and the message thread then looks at both. */
class PlugControl final
{
public:
    PlugControl (lumen::sim::SimulatedDevice& d, std::shared_ptr<juce::VirtualMidiPortBackend> b,
                 std::shared_ptr<juce::FakeHotPlugSource> h)
        : device (d), backend (std::move (b)), hotPlug (std::move (h)), wasPlugged (device.isPlugged())
    {
        if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) == 0)
        {
            plugWakeFd = wakePipe[1];
            juce::LinuxEventLoop::registerFdCallback (wakePipe[0], [this] (int) { woken(); });
        }
        else
        {
            wakePipe[0] = wakePipe[1] = -1;
            std::cerr << "LumenfoldSim: no pipe for the plug signals; they are not followed\n";
        }
        device.setPlugObserver ([] { wakePlugControl(); });
        std::signal (SIGUSR1, askPlug);
        std::signal (SIGUSR2, askPlug);
        std::cout << "LumenfoldSim: pid " << ::getpid() << ": kill -USR1 unplugs the device, kill -USR2 plugs it back in" << std::endl;
    }

    ~PlugControl()
    {
        std::signal (SIGUSR1, SIG_DFL);
        std::signal (SIGUSR2, SIG_DFL);
        device.setPlugObserver (nullptr);
        plugWakeFd = -1;
        if (wakePipe[0] >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (wakePipe[0]);
            ::close (wakePipe[0]);
            ::close (wakePipe[1]);
        }
    }

private:
    void woken()
    {
        char bytes[64];
        while (::read (wakePipe[0], bytes, sizeof (bytes)) > 0) {}

        const int asked = plugAsked;
        plugAsked = 0;
        if (asked == 1 && device.isPlugged())
            device.unplug();
        else if (asked == 2 && ! device.isPlugged())
            device.plugInto (backend);

        const bool plugged = device.isPlugged();
        if (plugged == wasPlugged)
            return;
        wasPlugged = plugged;
        hotPlug->fire (plugged ? juce::HotPlugSource::deviceArrived : juce::HotPlugSource::deviceLeft, 0x1234, 0x0001);
        std::cout << (plugged ? "LumenfoldSim: device plugged in" : "LumenfoldSim: device unplugged") << std::endl;
    }

    lumen::sim::SimulatedDevice& device;
    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    std::shared_ptr<juce::FakeHotPlugSource> hotPlug;
    bool wasPlugged;
    int wakePipe[2] { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE (PlugControl)
};
} // namespace

class LumenfoldSimApplication final : public LumenApplication,
                                      private juce::Timer
{
public:
    LumenfoldSimApplication() : LumenApplication (registerPanelFamilies) {}

    void initialise (const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens (commandLine, true);
        model = optionValue (args, "--model").isNotEmpty() ? optionValue (args, "--model") : juce::String ("Ostra");
        screenshotFolder = optionValue (args, "--screenshot");
        midiLogFile = optionValue (args, "--midi-log");
        soakOptions.cycles = optionValue (args, "--soak").getIntValue();
        if (optionValue (args, "--seed").isNotEmpty())
            soakOptions.seed = (uint32_t) optionValue (args, "--seed").getLargeIntValue();
        if (args.contains ("--language"))
        {
            languageTag = optionValue (args, "--language");
            if ((language = screenwalks::languageForTag (languageTag)) == 0)
            {
                std::cerr << "LumenfoldSim: --language takes one of " << screenwalks::languageTagList() << "\n";
                setApplicationReturnValue (2);
                quit();
                return;
            }
        }

        if (args.contains ("--soak"))
        {
            if (soakOptions.cycles <= 0 || (soakFolder = isolateInOwnFolder()) == juce::File())
            {
                std::cerr << "LumenfoldSim: --soak needs a number of cycles and a folder of its own\n";
                setApplicationReturnValue (2);
                quit();
                return;
            }
            model = "none";
        }

        // The simulated device's cable is watched by a fake USB watcher: the soak, the plug
        // signals of an interactive run and a screenshot walk's late plug report each plug and
        // pull through it, as the system reports a real device's.
        hotPlug = std::make_shared<juce::FakeHotPlugSource>();
        juce::HotPlugSource::setDefault (hotPlug);

        if (args.contains ("--minimal-answers"))
            lumen::sim::SimulatedDevice::setDefaultAnswerForm (lumen::sim::SimAnswerForm::minimal);
        else if (args.contains ("--longest-answers"))
            lumen::sim::SimulatedDevice::setDefaultAnswerForm (lumen::sim::SimAnswerForm::longest);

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
            if (! applyDeviceSwitches (args))
            {
                setApplicationReturnValue (2);
                quit();
                return;
            }
        }

        LumenApplication::initialise (commandLine);

        if (device != nullptr && midiLogFile.isNotEmpty())
        {
            midiLog = std::make_unique<lumen::sim::SimMidiLogFile> (
                *device, juce::File::getCurrentWorkingDirectory().getChildFile (midiLogFile));
            if (! midiLog->isOpen())
                std::cerr << "LumenfoldSim: cannot write the MIDI log " << midiLogFile << "\n";
        }

        // A screenshot walk shows the window before the device is plugged in first (see timerCallback).
        if (device != nullptr && screenshotFolder.isEmpty())
            device->plugInto (backend);
        if (device != nullptr && screenshotFolder.isEmpty() && soakOptions.cycles <= 0)
            plugControl = std::make_unique<PlugControl> (*device, backend, hotPlug);

        if (screenshotFolder.isNotEmpty() || soakOptions.cycles > 0)
            startTimer (100);
        if (screenshotFolder.isNotEmpty())
            textfit::setRecording (true);
    }

    void shutdown() override
    {
        plugControl.reset();
        LumenApplication::shutdown();
        midiLog.reset();
    }

    ~LumenfoldSimApplication() override
    {
        // After the window (and with it the whole program) is gone.
        window.reset();
        if (soakFolder != juce::File())
            soakFolder.deleteRecursively();
    }

private:
    /** Lists every text the look recorded while the walk drew its screens; false when one of
        them is the program's own (a name cut visibly is listed, and is no failure). */
    static bool reportDrawnTexts()
    {
        bool whole = true;
        for (auto& record : textfit::takeRecords())
        {
            std::cout << "LumenfoldSim: " << record.describe() << "\n";
            whole = whole && record.isName;
        }
        return whole;
    }

    /** The switches that make the device one that stops, chatters or vanishes. */
    bool applyDeviceSwitches (const juce::StringArray& args)
    {
        using lumen::sim::SimFault;
        using lumen::sim::SimRequest;
        if (args.contains ("--silent"))
            device->setGlobalFault (SimFault::silence());
        if (args.contains ("--answers"))
        {
            const int answers = optionValue (args, "--answers").getIntValue();
            if (answers < 0 || ! optionValue (args, "--answers").containsOnly ("0123456789"))
            {
                std::cerr << "LumenfoldSim: --answers takes a number of answers\n";
                return false;
            }
            device->setGlobalFault (SimFault::silence (-1, answers));
        }
        if (args.contains ("--chatter"))
        {
            const int periodMs = optionValue (args, "--chatter").getIntValue();
            if (periodMs <= 0)
            {
                std::cerr << "LumenfoldSim: --chatter takes a period in milliseconds\n";
                return false;
            }
            device->setChatter ({ 0xFE }, periodMs);
        }
        if (args.contains ("--no-pedal-answer"))
        {
            auto behaviour = device->getBehaviour();
            behaviour.answersUnlistedPedalWrite = false;
            device->setBehaviour (behaviour);
        }
        if (args.contains ("--on-swap-current"))
        {
            const auto value = optionValue (args, "--on-swap-current");
            auto behaviour = device->getBehaviour();
            bool known = false;
            for (auto how : { lumen::sim::SimSwapCurrent::keepsSlot, lumen::sim::SimSwapCurrent::followsPreset, lumen::sim::SimSwapCurrent::reloadsSlot })
                if (value.isNotEmpty() && lumen::sim::describe (how) == ("swap" + value.substring (0, 1).toUpperCase() + value.substring (1)).toStdString())
                {
                    behaviour.onSwapCurrent = how;
                    known = true;
                }
            if (! known)
            {
                std::cerr << "LumenfoldSim: --on-swap-current takes keepsSlot, followsPreset or reloadsSlot\n";
                return false;
            }
            device->setBehaviour (behaviour);
        }
        if (args.contains ("--after-write"))
        {
            // What the device does with its current preset after a stored-preset write.
            const auto value = optionValue (args, "--after-write");
            auto behaviour = device->getBehaviour();
            if (value == "keepsBuffer")
                behaviour.afterWrite = lumen::sim::SimReload::none;
            else if (value == "firstScene")
                behaviour.afterWrite = lumen::sim::SimReload::firstScene;
            else if (value == "sameScene")
                behaviour.afterWrite = lumen::sim::SimReload::sameScene;
            else
            {
                std::cerr << "LumenfoldSim: --after-write takes keepsBuffer, firstScene or sameScene\n";
                return false;
            }
            device->setBehaviour (behaviour);
        }
        if (args.contains ("--stores-own-form"))
        {
            // A written preset is stored in the device's own form (a flag byte of its own).
            auto behaviour = device->getBehaviour();
            behaviour.storesOwnFlag = true;
            device->setBehaviour (behaviour);
        }
        if (args.contains ("--save-twice"))
        {
            saveTwiceRow = optionValue (args, "--save-twice").getIntValue();
            if (saveTwiceRow < 0 || ! optionValue (args, "--save-twice").containsOnly ("0123456789") || optionValue (args, "--save-twice").isEmpty())
            {
                std::cerr << "LumenfoldSim: --save-twice takes a row of the side list\n";
                return false;
            }
        }
        if (args.contains ("--away-choice"))
        {
            const auto value = optionValue (args, "--away-choice");
            awayChoice = value.getIntValue();
            if (value.isEmpty() || ! value.containsOnly ("0123456789") || ! args.contains ("--save-twice"))
            {
                std::cerr << "LumenfoldSim: --away-choice takes a row of the side list, with --save-twice\n";
                return false;
            }
        }
        if (args.contains ("--drag-current"))
        {
            const auto value = optionValue (args, "--drag-current");
            dragFrom = value.upToFirstOccurrenceOf (":", false, false).getIntValue();
            dragTo = value.fromFirstOccurrenceOf (":", false, false).getIntValue();
            if (! value.containsChar (':') || dragFrom < 0 || dragTo < 0)
            {
                std::cerr << "LumenfoldSim: --drag-current takes two rows of the side list, FROM:TO\n";
                return false;
            }
        }
        if (args.contains ("--swap-answer"))
        {
            // How the device answers the drag's swap: on time, after the link's wait, never,
            // or garbled (its byte 7: framing A's target, Borel's command).
            const auto value = optionValue (args, "--swap-answer");
            if (value == "late")
                swapFault = SimFault::afterNext (1);
            else if (value == "lost")
                swapFault = SimFault::unanswered (1);
            else if (value == "dropped")
                swapFault = SimFault::silence (1);
            else if (value == "garbled")
                swapFault = SimFault::corrupt (7, 1);
            else if (value == "chosen")
                swapChoosesTarget = true;
            else if (value != "onTime")
            {
                std::cerr << "LumenfoldSim: --swap-answer takes onTime, late, lost, dropped, garbled or chosen\n";
                return false;
            }
        }
        equalPresets = args.contains ("--equal-presets") && dragFrom >= 0;
        if (equalPresets)
            device->withState ([from = dragFrom, to = dragTo] (lumen::sim::SimDeviceState& s) {
                if (from >= (int) s.presets.size() || to >= (int) s.presets.size() || from == to)
                    return;
                s.presets[(size_t) to] = s.presets[(size_t) from];
                for (size_t k = 0; k < s.presetIrs.size(); ++k)
                    if ((int) k != from && (int) k != to && s.presetIrs[k].samples != s.presetIrs[(size_t) from].samples)
                    {
                        s.presetIrs[(size_t) to] = s.presetIrs[k];
                        return;
                    }
            });
        chooseDuringDrag = args.contains ("--choose-during-drag");
        editBeforeDrag = args.contains ("--edit-before-drag");
        unplugGiven = args.contains ("--unplug-on");
        if (args.contains ("--cut-walk"))
        {
            cutWalk = optionValue (args, "--cut-walk");
            if (cutWalk != "apply" && cutWalk != "importAll")
            {
                std::cerr << "LumenfoldSim: --cut-walk takes apply or importAll\n";
                return false;
            }
            // Two IRs under one name: the library's first slot holds the current preset's IR
            // with other samples.
            if (cutWalk == "apply")
                device->withState ([] (lumen::sim::SimDeviceState& s) {
                    int withIR = -1;
                    for (int i = 0; i < (int) s.presetIrs.size() && withIR < 0; ++i)
                        if (s.presetIrs[(size_t) i].crc() != 0)
                            withIR = i;
                    if (withIR < 0 || s.libraryIrs.empty())
                        return;
                    auto& current = s.presetIrs[(size_t) s.currentPreset()];
                    current = s.presetIrs[(size_t) withIR];
                    s.libraryIrs[0] = current;
                    for (auto& x : s.libraryIrs[0].samples)
                        x = x * 0.5f + 0.001f;
                });
        }
        if (args.contains ("--unplug-on"))
        {
            const auto value = optionValue (args, "--unplug-on");
            const auto parts = juce::StringArray::fromTokens (value, ":", "");
            const auto kind = requestNamed (parts[0]);
            const int after = parts[1].getIntValue();
            const bool taking = parts[2] == "taking";
            if (kind == SimRequest::unknown || after < 0 || (parts.size() > 2 && ! taking))
            {
                std::cerr << "LumenfoldSim: --unplug-on takes a request kind of the simulated device, :N, and :taking\n";
                return false;
            }
            device->setFault (kind, taking ? SimFault::unplugAfterTaking (after) : SimFault::unplugAfter (after));
        }
        return true;
    }

    int startupLanguage() const override
    {
        return language != 0 ? language : LumenApplication::startupLanguage();
    }

    /** Settled: connected (or refused, or no device at all) and nothing left in the queue for
        a second. Gives up after two minutes and takes the picture anyway. */
    void timerCallback() override
    {
        if (soakOptions.cycles > 0)
        {
            stopTimer();
            const int result = getWindow() != nullptr ? soak::run (*getWindow(), backend, hotPlug, soakOptions) : 1;
            setApplicationReturnValue (result);
            quit();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            return;
        }

        elapsedMs += getTimerInterval();
        auto* w = getWindow();
        if (device != nullptr && ! pluggedIn)
        {
            // The disconnected window and the MIDI device panel, then the device arrives.
            if (elapsedMs < 1500 || w == nullptr)
                return;
            // The walk runs nested loops, in which this timer must not start it again.
            stopTimer();
            pluggedIn = true;
            for (auto& shot : screenwalks::walkDisconnected (*w, screenshotFolderFile(), model, languageSuffix()))
                std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
            // Plugged the way a device arrives: the USB event restarts the program's look at
            // the ports, whose first window may long have closed on a busy machine.
            device->plugInto (backend);
            hotPlug->fire (juce::HotPlugSource::deviceArrived, 0x1234, 0x0001);
            elapsedMs = 0;
            startTimer (100);
            return;
        }
        auto* midi = KivMidi::getInstanceWithoutCreating();
        const bool queueEmpty = midi == nullptr || midi->getMidiIO()->getNumPendingMessages() == 0;
        const bool refused = w != nullptr && w->getToolbar().versionError->isVisible();
        const bool done = (device == nullptr && elapsedMs >= 3000)
                          || (device != nullptr && w != nullptr && (w->isConnected() || refused) && queueEmpty);

        quietMs = done ? quietMs + getTimerInterval() : 0;
        if (quietMs < 1000 && elapsedMs < 120000)
            return;

        stopTimer();
        const bool ok = quietMs >= 1000;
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

            if (device != nullptr && ! w->isConnected())
                for (auto& shot : screenwalks::walkRefused (*w, folder, model))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";

            const bool walked = ok && device != nullptr && w->isConnected();
            if (walked && cutWalk.isNotEmpty())
            {
                // The cable the fault pulls goes as a real one does: the USB watcher reports it
                // at once, and the device's return. Without the report the program would see the
                // pull only as a write left unanswered, ending the operation as a failure of a
                // device still connected, with no news after the reconnect.
                if (plugControl == nullptr)
                    plugControl = std::make_unique<PlugControl> (*device, backend, hotPlug);
                const auto replug = [this] {
                    device->clearFaults();
                    device->plugInto (backend);
                };
                const auto deviceSamples = [this] (int slot) {
                    const auto s = device->getState();
                    const auto& ir = s.presetIrs[(size_t) slot];
                    return ir.crc() != 0 ? ir.samples : std::vector<float>();
                };
                for (auto& shot : cutwalk::walkCut (*w, folder, model, cutWalk, replug, deviceSamples,
                                                    [] (const juce::String& line) { std::cout << "LumenfoldSim: " << line << "\n"; }))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
            }
            else if (walked && saveTwiceRow >= 0)
            {
                // Only the two Saves, then what the device holds.
                const auto name = [this] (const lumen::sim::SimDeviceState& s, int slot) {
                    return device->traits().framing == lumen::sim::SimFraming::b ? lumen::sim::borel::presetName (s.presets[(size_t) slot])
                                                             : s.presetName (slot, device->traits());
                };
                // --away-choice: the cable goes; the device's user chooses that row on the device
                // and changes its tempo; the device is plugged back in.
                std::function<void()> pull, plugBack;
                if (awayChoice >= 0)
                {
                    if (plugControl == nullptr)
                        plugControl = std::make_unique<PlugControl> (*device, backend, hotPlug);
                    pull = [this] { device->unplug(); };
                    plugBack = [this] {
                        if (auto* b = dynamic_cast<lumen::sim::SimulatedBorel*> (device.get()))
                        {
                            b->choosePresetByControl (awayChoice);
                            b->changeBorelTempo (133);
                        }
                        else
                        {
                            device->choosePreset (awayChoice);
                            device->changeTempo (133);
                        }
                        device->plugInto (backend);
                    };
                }
                const auto before = device->getState();
                for (auto& shot : savetwicewalk::walkSaveTwice (*w, folder, model, saveTwiceRow, pull, plugBack))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
                const auto after = device->getState();
                for (size_t slot = 0; slot < after.presets.size(); ++slot)
                    if (after.presets[slot] != before.presets[slot])
                        std::cout << "LumenfoldSim: slot " << slot << " held \"" << name (before, (int) slot) << "\", holds \""
                                  << name (after, (int) slot) << "\" (written)\n";
                std::cout << "LumenfoldSim: the device's current slot is " << after.currentPreset() << "\n";
            }
            else if (walked && dragFrom >= 0)
            {
                // Only the drag of the current row and a Save, then what the device holds.
                const auto before = device->getState();
                if (swapFault)
                    device->setFault (lumen::sim::SimRequest::swap, *swapFault);
                if (swapChoosesTarget)
                    device->setFault (lumen::sim::SimRequest::swap, lumen::sim::SimFault::choose (dragTo));
                // The device's user chooses the row the drag is headed for while it is dragged.
                swapwalk::Extras extras;
                if (chooseDuringDrag)
                    extras.duringDrag = [this] { device->choosePreset (dragTo); };
                extras.editFirst = editBeforeDrag;
                // The cable goes where --unplug-on says, its pull and its return reported as the
                // USB watcher reports a real cable's (the cut walk's reason); the walk plugs the
                // device back in.
                if (unplugGiven)
                {
                    if (plugControl == nullptr)
                        plugControl = std::make_unique<PlugControl> (*device, backend, hotPlug);
                    extras.replug = [this] {
                        device->clearFaults();
                        device->plugInto (backend);
                    };
                }
                extras.report = [] (const juce::String& line) { std::cout << "LumenfoldSim: " << line << "\n"; };
                for (auto& shot : swapwalk::walkSwapCurrent (*w, folder, model, dragFrom, dragTo, extras))
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
                const auto after = device->getState();
                const auto name = [this] (const lumen::sim::SimDeviceState& s, int slot) {
                    return device->traits().framing == lumen::sim::SimFraming::b ? lumen::sim::borel::presetName (s.presets[(size_t) slot])
                                                             : s.presetName (slot, device->traits());
                };
                // An IR as a fingerprint of its samples (Borel keeps no IR record).
                const auto irOf = [] (const lumen::sim::SimDeviceState& s, int slot) {
                    const auto& samples = s.presetIrs[(size_t) slot].samples;
                    const std::string raw (reinterpret_cast<const char*> (samples.data()), samples.size() * sizeof (float));
                    return juce::String::toHexString ((juce::int64) (std::hash<std::string>() (raw) & 0xFFFFFF));
                };
                for (int slot : { dragFrom, dragTo })
                {
                    std::cout << "LumenfoldSim: slot " << slot << " held \"" << name (before, slot) << "\", holds \"" << name (after, slot) << "\"";
                    if (equalPresets)
                        std::cout << "; its IR was " << irOf (before, slot) << ", is " << irOf (after, slot);
                    std::cout << "\n";
                }
                std::cout << "LumenfoldSim: the device's current slot is " << after.currentPreset() << "\n";
            }
            else if (walked)
            {
                if (language != 0)
                    screenwalks::keepLanguage (languageTag);
                juce::Array<juce::File> shots;
                shots.addArray (editing::walkEditingPanel (w->getMainWindow()->getEditingPanel(), *w, folder, model));
                if (shots.isEmpty())
                    shots.addArray (borelpanel::walkBorelPanel (w->getMainWindow()->getEditingPanel(), *w, folder, model));
                // A model whose editing panel is not built yet: its IR panels on their own.
                if (shots.isEmpty())
                    if (auto* holder = getPanelServices().magnifier())
                        shots.addArray (editing::walkIRPanels (model, *holder, *w, folder, model));
                shots.addArray (capturepanel::walkCapturePanel (*w, folder, model));
                shots.addArray (presetpanels::walkPresetPanels (*w, folder, model));
                // The answer to the picture's middle chunk comes late, yet well within the link's
                // wait, so that the upload shot catches it under way without a resend.
                const auto slowUpload = [this] {
                    if (device != nullptr)
                        device->setFault (lumen::sim::SimRequest::bootPicture,
                                          lumen::sim::SimFault::late (600, 1, device->traits().bootPictureBytes / 256));
                };
                shots.addArray (settingspanels::walkSettingsPanels (*w, folder, model, slowUpload));
                shots.addArray (drumlooppanel::walkDrumLoopPanel (*w, folder, model));
                shots.addArray (screenwalks::walkHints (*w, folder, model));
                shots.addArray (screenwalks::walkMenus (*w, folder, model));
                // In another language every screen carries the language's tag in its name.
                if (language != 0)
                    shots = screenwalks::tagShots (shots, languageTag);
                for (auto& shot : shots)
                    std::cout << "LumenfoldSim: wrote " << shot.getFullPathName() << "\n";
            }
        }
        setApplicationReturnValue (ok && reportDrawnTexts() ? 0 : 1);
        quit();
        // The walks (the disconnected one before the device came, the refused one) ran nested
        // message loops, after which the outer loop on Linux may not wake for the quit message:
        // take it in a nested loop of our own.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    }

    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    std::unique_ptr<lumen::sim::SimMidiLogFile> midiLog;
    std::unique_ptr<PlugControl> plugControl;
    std::shared_ptr<juce::FakeHotPlugSource> hotPlug;
    soak::Options soakOptions;
    juce::File soakFolder;
    juce::File screenshotFolderFile() const
    {
        auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (screenshotFolder);
        folder.createDirectory();
        return folder;
    }

    juce::String languageSuffix() const { return language != 0 ? "_" + languageTag : juce::String(); }

    juce::String model, screenshotFolder, midiLogFile, languageTag;
    int language = 0;   // a LanguageType asked for by --language, 0 for the system's
    int elapsedMs = 0, quietMs = 0;
    juce::String cutWalk;   // --cut-walk: the IR operation cut by --unplug-on
    int dragFrom = -1, dragTo = -1;   // --drag-current: the rows of the side list's drag
    int saveTwiceRow = -1;            // --save-twice: the side-list row the two Saves start from
    int awayChoice = -1;              // --away-choice: the row the device's user chooses while the cable is out
    std::optional<lumen::sim::SimFault> swapFault; // --swap-answer: how the device answers the drag's swap
    bool chooseDuringDrag = false;     // --choose-during-drag
    bool equalPresets = false;         // --equal-presets
    bool swapChoosesTarget = false;    // --swap-answer chosen
    bool editBeforeDrag = false;       // --edit-before-drag
    bool unplugGiven = false;          // --unplug-on
    bool pluggedIn = false;
};

START_JUCE_APPLICATION (LumenfoldSimApplication)
