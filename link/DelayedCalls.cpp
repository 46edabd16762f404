#include "link/DelayedCalls.h"

#include <cmath>

namespace juce
{
namespace
{
class DelayedCall final : private Timer
{
public:
    explicit DelayedCall (std::function<void()> f) : fn (std::move (f)) {}

    void start (int ms)
    {
        dueMs = Time::getMillisecondCounterHiRes() + jmax (0, ms);
        startTimer (ms);
    }

    double due() const noexcept { return dueMs; }

private:
    void timerCallback() override;

    std::function<void()> fn;
    double dueMs = 0.0;
};

/** The calls that are waiting; freed, with what they hold, when the framework shuts down. */
class WaitingCalls final : public DeletedAtShutdown
{
public:
    ~WaitingCalls() override
    {
        clear();
        clearSingletonInstance();
    }

    /** Lists the call and starts its timer, both under the lock, so no shutdown slips between. */
    void add (DelayedCall* call, int ms)
    {
        const ScopedLock sl (lock);
        calls.add (call);
        call->start (ms);
    }

    /** Takes the call off the list and hands it over; null when the list no longer has it. */
    std::unique_ptr<DelayedCall> take (DelayedCall* call)
    {
        const ScopedLock sl (lock);
        const int index = calls.indexOf (call);
        return std::unique_ptr<DelayedCall> (index >= 0 ? calls.removeAndReturn (index) : nullptr);
    }

    void clear()
    {
        OwnedArray<DelayedCall> dropped;   // deleted outside the lock
        const ScopedLock sl (lock);
        dropped.swapWith (calls);
    }

    int size() const
    {
        const ScopedLock sl (lock);
        return calls.size();
    }

    double firstDue() const
    {
        const ScopedLock sl (lock);
        double first = -1.0;
        for (auto* call : calls)
            if (first < 0.0 || call->due() < first)
                first = call->due();
        return first;
    }

    JUCE_DECLARE_SINGLETON (WaitingCalls, false)

private:
    CriticalSection lock;
    OwnedArray<DelayedCall> calls;
};

JUCE_IMPLEMENT_SINGLETON (WaitingCalls)

void DelayedCall::timerCallback()
{
    // The framework's timer thread takes the time it had been waiting before a timer started
    // off that timer's first period (up to 100 ms), so a call can come early: it runs no sooner
    // than it was asked for, or a step timed from an event (how long a device may still be
    // loading a preset it chose) would look before its time.
    const double left = dueMs - Time::getMillisecondCounterHiRes();
    if (left > 0.0)
    {
        startTimer (jmax (1, (int) std::ceil (left)));
        return;
    }
    stopTimer();
    auto* waiting = WaitingCalls::getInstanceWithoutCreating();
    auto self = waiting != nullptr ? waiting->take (this) : nullptr;
    if (self == nullptr)
        return;   // dropped meanwhile
    auto f = std::move (fn);
    self.reset();   // this call is gone from here on
    f();
}
} // namespace

void KivDelayedCalls::callAfterDelay (int ms, std::function<void()> fn)
{
    if (fn == nullptr)
        return;
    WaitingCalls::getInstance()->add (new DelayedCall (std::move (fn)), ms);
}

void KivDelayedCalls::dropAll()
{
    if (auto* waiting = WaitingCalls::getInstanceWithoutCreating())
        waiting->clear();
}

int KivDelayedCalls::numWaiting()
{
    auto* waiting = WaitingCalls::getInstanceWithoutCreating();
    return waiting != nullptr ? waiting->size() : 0;
}
double KivDelayedCalls::firstDueMs()
{
    auto* waiting = WaitingCalls::getInstanceWithoutCreating();
    return waiting != nullptr ? waiting->firstDue() : -1.0;
}
} // namespace juce
