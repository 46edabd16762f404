#include "SoakRun.h"
#include "SoakFigures.h"

#include "MainWindow.h"
#include "StandaloneFilterWindow.h"
#include "link/HotPlugSource.h"
#include "link/KivMidi.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "device/PresetLibrary.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingATraits.h"
#include "tests/sim/SimRng.h"
#include "tests/sim/SimulatedDevice.h"
#include "widgets/KivKnob.h"

#include <atomic>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define LUMEN_SOAK_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define LUMEN_SOAK_SANITIZED 1
 #endif
#endif

namespace soak
{
namespace
{
using lumen::sim::SimFault;
using lumen::sim::SimRequest;

/** Every model of the program, each with the simulated device of its name: the framing-A rows,
    then Borel's. A model without a simulated device is named on the error output and the list
    comes back empty. */
std::vector<const lumen::sim::SimModelTraits*> soakModels()
{
    std::vector<const char*> names;
    for (const auto* row : traits::all())
        names.push_back (row->modelName);
    names.push_back (traits::borel.modelName);
    std::vector<const lumen::sim::SimModelTraits*> models;
    for (const char* name : names)
    {
        const auto* sim = lumen::sim::findSimModel (name);
        if (sim == nullptr)
        {
            std::cout << "soak: the model " << name << " has no simulated device" << std::endl;
            return {};
        }
        models.push_back (sim);
    }
    return models;
}

/** The requests a fault may hit: connect reads (armed before the plug) and the edits' requests. */
struct FaultSite
{
    SimRequest kind;
    int maxSkip;      ///< the fault hits after up to this many requests of the kind were answered
    bool duringConnect;
};

const FaultSite faultSites[] = {
    { SimRequest::presetRead, 40, true },
    { SimRequest::currentPresetRead, 1, true },
    { SimRequest::systemSettingsRead, 0, true },
    { SimRequest::currentPresetRead, 0, false },
    { SimRequest::presetWrite, 0, false },
    { SimRequest::presetWrite, 2, false },
    { SimRequest::saveAs, 0, false },
    { SimRequest::controlChange, 0, false },
    { SimRequest::programChange, 0, false },
};

struct ArmedFault
{
    bool any = false;
    FaultSite site {};
    SimFault fault {};

    juce::String describe() const
    {
        if (! any)
            return "none";
        return juce::String (lumen::sim::faultName (fault.type)) + "/" + lumen::sim::requestName (site.kind)
               + (site.duringConnect ? "@connect" : "@edit");
    }
};

/** Half the cycles get one fault: a type, a place and a count from the run's generator. A
    silence of five sends outlasts a request's bound and drops it; shorter ones are resent. */
ArmedFault drawFault (lumen::sim::Rng& rng)
{
    ArmedFault a;
    if (rng.below (2) == 0)
        return a;
    a.any = true;
    a.site = faultSites[rng.below ((int) std::size (faultSites))];
    const int skip = a.site.maxSkip > 0 ? rng.below (a.site.maxSkip + 1) : 0;
    switch (rng.below (7))
    {
        case 0: a.fault = SimFault::silence (1 + rng.below (juce::KIV_MIDI_IO::SendData::defaultMaxSends), skip); break;
        case 1: a.fault = SimFault::late (100 + rng.below (1400), 1, skip); break;
        case 2: a.fault = SimFault::duplicate (1, skip); break;
        case 3: a.fault = SimFault::corrupt (rng.below (2) == 0 ? -1 : 4 + rng.below (3), 1, skip); break;
        case 4: a.fault = SimFault::truncate (-1, 1, skip); break;
        case 5: a.fault = SimFault::refuse (1, skip); break;
        default: a.fault = SimFault::unplugAfter (skip); break;
    }
    return a;
}

juce::KIV_MIDI_IO* port()
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr ? midi->getMidiIO() : nullptr;
}

bool queueEmpty()
{
    auto* io = port();
    return io == nullptr || io->getNumPendingMessages() == 0;
}

bool portsClosed()
{
    auto* io = port();
    return io == nullptr || (! io->isInputOpen() && ! io->isOutputOpen());
}

/** The knobs of the editing panel that a user can turn now. */
juce::Array<KivKnob*> showingKnobs (juce::Component* root)
{
    juce::Array<KivKnob*> knobs;
    if (root == nullptr)
        return knobs;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        if (auto* k = dynamic_cast<KivKnob*> (&c); k != nullptr && k->isShowing() && k->isEnabled())
            knobs.add (k);
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (*root);
    return knobs;
}

class Cycle
{
public:
    Cycle (StandaloneFilterWindow& w, std::shared_ptr<juce::VirtualMidiPortBackend> b, juce::FakeHotPlugSource& h,
           lumen::sim::Rng& r, const Options& o)
        : window (w), backend (std::move (b)), hotPlug (h), rng (r), options (o)
    {
    }

    /** Empty when the cycle ended; else the wait that ran out. `note` says what happened. */
    juce::String run (const lumen::sim::SimModelTraits& model, juce::String& note)
    {
        device = std::make_unique<lumen::sim::SimulatedDevice> (model, rng.next());
        const auto fault = drawFault (rng);
        note = juce::String (model.modelName).paddedRight (' ', 9) + " fault=" + fault.describe();
        if (fault.any && fault.site.duringConnect)
            device->setFault (fault.site.kind, fault.fault);

        device->plugInto (backend);
        hotPlug.fire (juce::HotPlugSource::deviceArrived, 0x1234, 0x0001);

        // Connected, or the attempt is over: the device vanished, refused, or the link went quiet
        // unconnected (a read dropped for good).
        int quietUnconnectedMs = 0;
        if (! wait ([&] {
                if (window.isConnected() || ! device->isPlugged())
                    return true;
                const bool ports = ! portsClosed();
                quietUnconnectedMs = ports && queueEmpty() ? quietUnconnectedMs + 20 : 0;
                return quietUnconnectedMs >= 3000;
            }))
            return "connect";

        const bool connected = window.isConnected();
        note << (connected ? " connected" : " not-connected");
        if (connected && ! settleLink())
            return "connect burst";

        if (connected && device->isPlugged())
        {
            if (fault.any && ! fault.site.duringConnect)
                device->setFault (fault.site.kind, fault.fault);
            if (auto reason = edit (note); reason.isNotEmpty())
                return reason;
        }

        if (device->isPlugged())
        {
            device->unplug();
            hotPlug.fire (juce::HotPlugSource::deviceLeft, 0x1234, 0x0001);
        }
        if (! wait ([&] { return portsClosed() && ! window.isConnected() && queueEmpty(); }))
            return "unplug noticed";

        device.reset();
        // Deferred deletions (closed popups) and posted notices run before the sample.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return {};
    }

    /** The last messages between the program and the device, for a hang's report. */
    juce::String deviceLog() const { return device != nullptr ? device->dumpLog (30) : juce::String(); }

private:
    /** Pumps the message loop until `done`; an unplug that a fault caused is reported as the USB
        watcher would. False when the wait limit ran out. */
    bool wait (const std::function<bool()>& done)
    {
        return editing::settleUntil ([&] {
            if (device != nullptr && ! device->isPlugged() && ! departureReported)
            {
                departureReported = true;
                hotPlug.fire (juce::HotPlugSource::deviceLeft, 0x1234, 0x0001);
            }
            return done();
        }, options.waitLimitMs);
    }

    /** The queue stays empty for a little while (a reply may queue a follow-up read). */
    bool settleLink()
    {
        int quietMs = 0;
        return wait ([&] {
            quietMs = queueEmpty() ? quietMs + 20 : 0;
            return quietMs >= 200;
        });
    }

    juce::String edit (juce::String& note)
    {
        auto* main = window.getMainWindow();
        auto* model = main != nullptr ? main->getConnectedModel() : nullptr;
        auto* library = model != nullptr ? device::PresetLibrary::forDevice (model->deviceId) : nullptr;
        if (library == nullptr)
            return {};

        // Recall another user preset.
        const int users = library->userPresetCount();
        if (users > 1)
        {
            int slot = rng.below (users);
            if (slot == library->currentSlot())
                slot = (slot + 1) % users;
            note << " recall=" << slot;
            library->recall (slot, PresetRecallOrigin::toolbarList);
            if (! settleLink())
                return "recall";
        }

        // Turn a knob of the editing panel.
        const auto knobs = showingKnobs (main->getEditingPanel());
        if (! knobs.isEmpty())
        {
            auto* knob = knobs[rng.below (knobs.size())];
            const auto& range = knob->getRange();
            const auto value = (float) KivKnob::snapToRange (range, range.start + rng.unit() * (range.end - range.start));
            knob->setValue (value, true);
            note << " knob";
            if (! settleLink())
                return "knob";
        }

        // Save the edited preset in place.
        const int slot = library->currentSlot();
        if (library->isUserSlot (slot) && ! library->isSaving())
        {
            auto result = std::make_shared<std::atomic<int>> (-1);
            const bool started = library->save (slot, false, library->currentName(),
                                                [result] (writecheck::Ending e) { result->store (e == writecheck::Ending::done ? 1 : 0); });
            if (started)
            {
                // The save reports its outcome, or the port it ran on closed (a fault's unplug).
                if (! wait ([&] { return result->load() >= 0 || portsClosed(); }))
                    return "save";
                note << " save=" << (result->load() == 1 ? "ok" : result->load() == 0 ? "failed" : "cut");
            }
            if (! settleLink())
                return "after save";
        }
        return {};
    }

    StandaloneFilterWindow& window;
    std::shared_ptr<juce::VirtualMidiPortBackend> backend;
    juce::FakeHotPlugSource& hotPlug;
    lumen::sim::Rng& rng;
    const Options& options;
    std::unique_ptr<lumen::sim::SimulatedDevice> device;
    bool departureReported = false;
};

juce::String line (const ProcessSample& s)
{
    return "rss=" + juce::String (s.rssKb) + " kB fds=" + juce::String (s.fds) + " threads=" + juce::String (s.threads);
}
} // namespace

int run (StandaloneFilterWindow& window, std::shared_ptr<juce::VirtualMidiPortBackend> backend,
         std::shared_ptr<juce::FakeHotPlugSource> hotPlug, const Options& options)
{
    // Short polling so that a cycle takes seconds, not the minutes of the real timings.
    if (auto* io = port())
    {
        auto timings = io->getTimings();
        timings.pollDelay = 100;
        timings.pollInterval = 100;
        io->setTimings (timings);
    }

    const auto models = soakModels();
    if (models.empty())
        return 1;
    std::vector<ProcessSample> samples;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    std::cout << "soak: " << options.cycles << " cycles, seed " << options.seed << ", warm-up "
              << options.warmupCycles << " cycles; before: " << line (readProcessSample()) << std::endl;

    juce::String hang;
    for (int i = 0; i < options.cycles && hang.isEmpty(); ++i)
    {
        const auto cycleStart = juce::Time::getMillisecondCounterHiRes();
        juce::String note;
        lumen::sim::Rng cycleRng (options.seed * 1000003u + (uint32_t) i);
        Cycle cycle (window, backend, *hotPlug, cycleRng, options);
        hang = cycle.run (*models[(size_t) i % models.size()], note);
        if (hang.isNotEmpty())
        {
            std::cout << "soak: cycle " << (i + 1) << " " << note << ": HANG, the wait for \"" << hang
                      << "\" ran out after " << options.waitLimitMs / 1000 << " s\n" << cycle.deviceLog() << std::endl;
            break;
        }
        auto sample = readProcessSample();
        sample.cycle = i + 1;
        samples.push_back (sample);
        std::cout << "soak: cycle " << sample.cycle << " " << note << " "
                  << juce::String ((juce::Time::getMillisecondCounterHiRes() - cycleStart) / 1000.0, 1) << " s "
                  << line (sample) << std::endl;
    }

    const auto m = summarise (samples, options.warmupCycles);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::cout << "soak: summary: " << m.samples << " cycles in " << juce::String (seconds, 1) << " s; rss kB first "
              << m.rssFirst << " last " << m.rssLast << " max " << m.rssMax << " warm-up max " << m.rssWarmMax
              << " slope " << juce::String (m.rssSlopeKb, 2) << " kB/cycle; fds first " << m.fdsFirst << " last "
              << m.fdsLast << " max " << m.fdsMax << "; threads first " << m.threadsFirst << " last " << m.threadsLast
              << " max " << m.threadsMax << std::endl;

    Tolerance tolerance;
   #if LUMEN_SOAK_SANITIZED
    tolerance.judgeMemory = false;
    std::cout << "soak: built with a sanitizer: resident memory is not judged" << std::endl;
   #endif
    const auto verdict = judge (m, samples, options.warmupCycles, tolerance);
    if (hang.isNotEmpty() || verdict.isNotEmpty())
    {
        if (verdict.isNotEmpty())
            std::cout << "soak: FAILED: " << verdict << std::endl;
        return 1;
    }
    std::cout << "soak: passed" << std::endl;
    return 0;
}
} // namespace soak
