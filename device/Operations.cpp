#include "device/Operations.h"
#include "protocol/ProtocolHost.h"
#include "protocol/RequestHold.h"
#include "link/KivMidi.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace device
{
struct Operations::Shared
{
    mutable std::mutex lock;
    const void* holder = nullptr;           ///< the running ticket's state; null when idle  (lock)
    Kind kind = Kind::save;                 ///< what the holder runs  (lock)
    std::vector<std::function<void()>> waiting;   // message thread
    /** What an operation that ended with the connection lost leaves to tell after the
        reconnect  (lock). */
    std::function<void()> cut;
    juce::ListenerList<Listener> listeners;       // message thread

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

struct Operations::Ticket::State
{
    std::weak_ptr<Operations::Shared> shared;
    Kind kind;
    std::atomic<bool> finished { false };
    /** The device was there when the operation started: only then can a lost connection cut it. */
    const bool connectedAtStart = portsOpen();
    std::function<void()> tellWhenCut;   // the shared lock

    State (std::weak_ptr<Operations::Shared> s, Kind k) : shared (std::move (s)), kind (k) {}
    ~State() { end(); }

    void end()
    {
        if (finished.exchange (true))
            return;
        auto s = shared.lock();
        if (s == nullptr)
            return;
        // An operation that ends with a port of its device closed was cut by the lost
        // connection (a port closing empties the link's queue, which ends every operation under
        // way): what it left is told once the device is back.
        const bool cut = connectedAtStart && ! portsOpen();
        {
            const std::lock_guard<std::mutex> l (s->lock);
            if (s->holder != this)
                return;
            s->holder = nullptr;
            if (cut && tellWhenCut)
                s->cut = std::move (tellWhenCut);
            tellWhenCut = nullptr;
        }
        // Listeners and waiting calls run on the message thread, after the caller's own step
        // (a transfer's last answer) has returned.
        juce::MessageManager::callAsync ([weak = shared, k = kind] {
            if (auto alive = weak.lock())
            {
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

void Operations::Ticket::whenCut (std::function<void()> tell)
{
    if (state == nullptr)
        return;
    if (auto s = state->shared.lock())
    {
        const std::lock_guard<std::mutex> l (s->lock);
        if (! state->finished)
            state->tellWhenCut = std::move (tell);
    }
}

void Operations::Ticket::finish()
{
    if (state != nullptr)
        state->end();
}

Operations::Operations() : shared (std::make_shared<Shared>()) {}
Operations::~Operations() = default;

Operations::Ticket Operations::tryStart (Kind kind)
{
    Ticket ticket;
    auto state = std::make_shared<Ticket::State> (shared, kind);
    {
        const std::lock_guard<std::mutex> l (shared->lock);
        if (shared->holder != nullptr)
        {
            state->finished = true;   // never held: its end changes nothing
            return ticket;
        }
        shared->holder = state.get();
        shared->kind = kind;
    }
    ticket.state = std::move (state);
    shared->listeners.call ([kind] (Listener& l) { l.operationStarted (kind); });
    return ticket;
}

Operations::Ticket Operations::start (Kind kind)
{
    auto ticket = tryStart (kind);
    if (! ticket)
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
    return ticket;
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

bool Operations::runQueued (Kind kind, const std::function<void()>& queue)
{
    auto ticket = start (kind);
    if (! ticket)
        return false;
    const RequestHold hold (ticket.hold());
    queue();
    return true;
}

void Operations::queueWhenIdle (Kind kind, std::function<void()> queue)
{
    // Refused when an operation started between the wait's end and this start (only from
    // another thread): its requests then stay unsent, as those of any refused start do.
    whenIdle ([this, kind, queue = std::move (queue)] { runQueued (kind, queue); });
}

void Operations::reconnected()
{
    std::function<void()> tell;
    {
        const std::lock_guard<std::mutex> l (shared->lock);
        std::swap (tell, shared->cut);
    }
    if (tell)
        tell();
}

bool Operations::cutPending() const
{
    const std::lock_guard<std::mutex> l (shared->lock);
    return shared->cut != nullptr;
}

void Operations::forgetCut()
{
    std::function<void()> dropped;
    {
        const std::lock_guard<std::mutex> l (shared->lock);
        std::swap (dropped, shared->cut);
    }
}

void Operations::addListener (Listener* l) { shared->listeners.add (l); }
void Operations::removeListener (Listener* l) { shared->listeners.remove (l); }

} // namespace device
