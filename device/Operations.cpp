#include "device/Operations.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "link/KivMidi.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>

namespace device
{
struct Operations::Shared
{
    mutable std::mutex lock;
    const void* holder = nullptr;           ///< the running ticket's state; null when idle  (lock)
    Kind kind = Kind::save;                 ///< what the holder runs  (lock)
    std::shared_ptr<const Writes> writes;   ///< what the holder writes  (lock)
    std::vector<std::function<void()>> waiting;   // message thread
    /** What an operation that ended with the connection lost leaves to find and tell after
        the reconnect  (lock). */
    std::optional<CutNews> cutKind;   ///< the kind of the cut operation  (lock)
    CutReport cut;
    /** Operations that ended and whose cut is still being looked at on the message thread. */
    std::atomic<int> deciding { 0 };
    juce::ListenerList<Listener> listeners;       // message thread

    ~Shared()
    {
        // Gone with an operation still holding the device (teardown): the gate forgets it.
        if (holder != nullptr)
            OperationGate::released();
    }

    /** Runs what waits while no operation runs; stops at one that started another. Message thread. */
    void runWaiting()
    {
        while (! waiting.empty())
        {
            {
                const std::lock_guard<std::mutex> l (lock);
                if (holder != nullptr)
                    return;   // the next finish runs the rest
            }
            auto fn = std::move (waiting.front());
            waiting.erase (waiting.begin());
            fn();
        }
    }
};

struct Operations::Ticket::State final : OperationGate::Pass
{
    std::weak_ptr<Operations::Shared> shared;
    Kind kind;
    std::atomic<bool> finished { false };
    /** The device was there when the operation started: only then can a lost connection cut it. */
    const bool connectedAtStart = portsOpen();
    CutReport whenCut;   ///< empty once told  (the shared lock)

    State (std::weak_ptr<Operations::Shared> s, Kind k, CutReport r) : shared (std::move (s)), kind (k), whenCut (std::move (r)) {}
    ~State() override { end(); }

    bool holdsDevice() const override
    {
        auto s = shared.lock();
        if (s == nullptr)
            return false;
        const std::lock_guard<std::mutex> l (s->lock);
        return s->holder == this;
    }

    void end()
    {
        if (finished.exchange (true))
            return;
        auto s = shared.lock();
        if (s == nullptr)
            return;
        CutReport report;
        {
            const std::lock_guard<std::mutex> l (s->lock);
            if (s->holder != this)
                return;
            s->holder = nullptr;
            OperationGate::released();
            std::swap (report, whenCut);
        }
        const bool mayBeCut = connectedAtStart && report.check != nullptr;
        if (mayBeCut)
            ++s->deciding;
        // An operation that ends with a port of its device closed was cut by the lost
        // connection (a port closing empties the link's queue, which ends every operation under
        // way): what it left is told once the device is back. The ports are looked at on the
        // message thread, after the caller's own step (a transfer's last answer, or the port
        // closing that emptied the queue) has returned. Listeners and waiting calls run there
        // too.
        juce::MessageManager::callAsync ([weak = shared, k = kind, mayBeCut, report = std::move (report)]
        {
            if (auto alive = weak.lock())
            {
                if (mayBeCut)
                {
                    const std::lock_guard<std::mutex> l (alive->lock);
                    if (! portsOpen())
                    {
                        alive->cut = report;
                        alive->cutKind = CutNews { k };
                    }
                    --alive->deciding;
                }
                alive->listeners.call ([k] (Listener& l) { l.operationFinished (k); });
                alive->runWaiting();
            }
        });
    }
};

bool Operations::portsOpen()
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    auto* io = midi != nullptr ? midi->getMidiIO() : nullptr;
    return io != nullptr && io->isInputOpen() && io->isOutputOpen();
}

void Operations::Ticket::whenCut (CutReport report)
{
    if (state == nullptr)
        return;
    if (auto s = state->shared.lock())
    {
        const std::lock_guard<std::mutex> l (s->lock);
        if (! state->finished)
        {
            if (s->holder == state.get())
                s->writes = report.writes;
            state->whenCut = std::move (report);
        }
    }
}

void Operations::Ticket::told() { whenCut ({}); }

std::shared_ptr<const OperationGate::Pass> Operations::Ticket::pass() const { return state; }

Operations::CutReport Operations::CutReport::fixed (Holds holds)
{
    return { [holds] (FoundFn found) { found ({ holds }); } };
}

void Operations::afterReads (const std::function<void()>& queue, std::function<void()> then)
{
    struct WhenRead
    {
        std::function<void()> then;
        ~WhenRead() { juce::MessageManager::callAsync (std::move (then)); }
    };
    auto whenRead = std::make_shared<WhenRead>();
    whenRead->then = std::move (then);
    {
        const RequestHold hold (whenRead);
        whenRead = nullptr;   // held by the requests alone
        queue();
    }
}

void Operations::Ticket::finish()
{
    if (state != nullptr)
        state->end();
}

const char* Operations::nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::save:             return "save";
        case Kind::saveAs:           return "saveAs";
        case Kind::presetImport:     return "presetImport";
        case Kind::allPresetsImport: return "allPresetsImport";
        case Kind::irUpload:         return "irUpload";
        case Kind::irApply:          return "irApply";
        case Kind::irDelete:         return "irDelete";
        case Kind::irPaste:          return "irPaste";
        case Kind::captureUpload:    return "captureUpload";
        case Kind::captureDelete:    return "captureDelete";
        case Kind::presetSwap:       return "presetSwap";
        case Kind::sceneCopy:        return "sceneCopy";
        case Kind::bootPicture:      return "bootPicture";
        case Kind::settingsWrite:    return "settingsWrite";
        case Kind::midiMapApply:     return "midiMapApply";
        case Kind::factoryRestore:   return "factoryRestore";
    }
    return "unknown";
}

Operations::Operations() : shared (std::make_shared<Shared>()) {}
Operations::~Operations() = default;

Operations::Ticket Operations::tryStart (Kind kind, CutReport whenCut)
{
    Ticket ticket;
    // An operation that cannot say what a lost connection left does not start.
    jassert (whenCut.check != nullptr);
    if (whenCut.check == nullptr)
        return ticket;
    auto state = std::make_shared<Ticket::State> (shared, kind, std::move (whenCut));
    {
        const std::lock_guard<std::mutex> l (shared->lock);
        if (shared->holder != nullptr)
        {
            state->finished = true;   // never held: its end changes nothing
            return ticket;
        }
        shared->holder = state.get();
        shared->kind = kind;
        OperationGate::taken();
        shared->writes = state->whenCut.writes;
    }
    ticket.state = std::move (state);
    shared->listeners.call ([kind] (Listener& l) { l.operationStarted (kind); });
    return ticket;
}

Operations::Ticket Operations::start (Kind kind, CutReport whenCut)
{
    auto ticket = tryStart (kind, std::move (whenCut));
    if (! ticket)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
    return ticket;
}

std::shared_ptr<const Operations::Writes> Operations::writes() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    return shared->holder != nullptr ? shared->writes : nullptr;
}

bool Operations::busy() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    return shared->holder != nullptr;
}

std::optional<Operations::Kind> Operations::running() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    if (shared->holder == nullptr)
        return std::nullopt;
    return shared->kind;
}

bool Operations::refuse() const
{
    if (! busy())
        return false;
    ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
    return true;
}

void Operations::whenIdle (std::function<void()> fn)
{
    shared->waiting.push_back (std::move (fn));
    shared->runWaiting();
}

bool Operations::runQueued (Kind kind, CutReport whenCut, const std::function<void()>& queue)
{
    auto ticket = start (kind, std::move (whenCut));
    if (! ticket)
        return false;
    const Ticket::Open open (ticket);
    queue();
    return true;
}

void Operations::queueWhenIdle (Kind kind, CutReport whenCut, std::function<void()> queue)
{
    // Refused when an operation started between the wait's end and this start (only from
    // another thread): its requests then stay unsent, as those of any refused start do.
    whenIdle ([this, kind, whenCut = std::move (whenCut), queue = std::move (queue)] { runQueued (kind, whenCut, queue); });
}

void Operations::queueWhenIdleWith (Kind kind, std::function<CutReport()> makeReport, std::function<void()> queue,
                                    std::function<void()> refused)
{
    whenIdle ([this, kind, makeReport = std::move (makeReport), queue = std::move (queue), refused = std::move (refused)] {
        if (! runQueued (kind, makeReport(), queue) && refused)
            refused();
    });
}

void Operations::reconnected (ShowNews show)
{
    CutReport report;
    std::optional<CutNews> news;
    {
        const std::lock_guard<std::mutex> l (shared->lock);
        std::swap (report, shared->cut);
        std::swap (news, shared->cutKind);
    }
    if (report.check == nullptr || ! news)
        return;
    // The cut operation runs again while its finding is read and its ending settles the
    // program on it: a Save meanwhile would aim at an origin the ending has yet to decide.
    // Cut once more, it leaves the same report.
    auto ticket = tryStart (news->kind, report);
    // What the check finds is shown on the message thread, once, however often and on
    // whichever thread it reports.
    auto once = std::make_shared<std::atomic<bool>> (false);
    // Slots are named only by a report that lists the regions the operation writes: an
    // operation that writes no slot (the picture, the settings) names none.
    const bool namesSlots = report.writes != nullptr && ! report.writes->empty();
    const Ticket::Open open (ticket);
    report.check ([once, namesSlots, show = std::move (show), base = *news, ending = report.ending, ticket] (CutReport::Found found)
    {
        if (once->exchange (true))
            return;
        auto told = base;
        told.holds = found.holds;
        told.held = found.held;
        told.total = found.total;
        told.unsent = found.unsent;
        if (namesSlots)
            told.slots = found.slots;
        auto run = [show, told, ending, found, ticket]() mutable
        {
            // The ending's requests hold the operation; it ends once they have left the queue.
            afterReads ([&]
            {
                const Ticket::Open endingOpen (ticket);
                if (ending)
                    ending (found);
            }, [ticket]() mutable { ticket.finish(); });
            ticket = {};
            if (show)
                show (told);
        };
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            run();
        else
            juce::MessageManager::callAsync (run);
    });
}

bool Operations::cutPending() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    return shared->cut.check != nullptr || shared->deciding > 0;
}

bool Operations::cutByLostConnection() const
{
    return ! portsOpen() && (busy() || cutPending());
}

void Operations::forgetCut()
{
    CutReport dropped;
    {
        const std::lock_guard<std::mutex> l (shared->lock);
        std::swap (dropped, shared->cut);
        shared->cutKind.reset();
    }
}

void Operations::addListener (Listener* l) { shared->listeners.add (l); }
void Operations::removeListener (Listener* l) { shared->listeners.remove (l); }

} // namespace device
