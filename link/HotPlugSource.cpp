/*
 * Delivers USB arrivals and departures to registered handlers, either from libusb or from an
 * in-memory queue filled by fire(). In both editions a handler is registered first, and a thread
 * then calls handleEvents(), which runs the callbacks on that same thread; interruptEvents() cuts
 * its wait short from elsewhere. getDefault() picks the edition: a shared override when one is
 * set, otherwise a fresh libusb source with its own context.
 */
#include "link/HotPlugSource.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include <libusb.h>

namespace juce
{
namespace
{
std::mutex defaultSourceMutex;
// Null means no override. A set override is shared by its callers, while the libusb edition is
// made anew at each request.
std::shared_ptr<HotPlugSource> defaultSource;
} // namespace

std::shared_ptr<HotPlugSource> HotPlugSource::getDefault()
{
    {
        std::lock_guard<std::mutex> lock (defaultSourceMutex);
        if (defaultSource != nullptr)
            return defaultSource;
    }
    return std::make_shared<LibUsbHotPlugSource>();
}

void HotPlugSource::setDefault (std::shared_ptr<HotPlugSource> source)
{
    std::lock_guard<std::mutex> lock (defaultSourceMutex);
    defaultSource = std::move (source);
}

//==============================================================================
struct LibUsbHotPlugSource::Context
{
    libusb_context* usb = nullptr; // null when libusb could not initialise

    // Bridges libusb's C callback to the Handler that was passed as user data at registration.
    // Only the raw pointer is kept, so the handler must outlive its registration.
    static int LIBUSB_CALL callback (libusb_context*, libusb_device*, libusb_hotplug_event event, void* userData)
    {
        static_cast<Handler*> (userData)->hotPlugFired (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? deviceArrived
                                                                                                     : deviceLeft);
        return 0; // keep the callback registered
    }
};

LibUsbHotPlugSource::LibUsbHotPlugSource() : context (std::make_unique<Context>())
{
    // The null pointer is the mark of a failed start that the other methods test.
    if (libusb_init (&context->usb) != LIBUSB_SUCCESS)
        context->usb = nullptr;
}

LibUsbHotPlugSource::~LibUsbHotPlugSource()
{
    if (context->usb != nullptr)
        libusb_exit (context->usb);
}

bool LibUsbHotPlugSource::hasHotPlug() const
{
    return context->usb != nullptr && libusb_has_capability (LIBUSB_CAP_HAS_HOTPLUG) != 0;
}

int LibUsbHotPlugSource::registerCallback (int event, int vendorId, int productId, Handler* handler)
{
    if (! hasHotPlug() || handler == nullptr)
        return 0;

    // A value other than deviceArrived registers for departures.
    const auto usbEvent = event == deviceArrived ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    libusb_hotplug_callback_handle handle = 0;
    // No flags are passed, so libusb does not report devices that are already attached. Negative
    // ids become its wildcard.
    const int result = libusb_hotplug_register_callback (context->usb, usbEvent, (libusb_hotplug_flag) 0,
                                                         vendorId < 0 ? LIBUSB_HOTPLUG_MATCH_ANY : vendorId,
                                                         productId < 0 ? LIBUSB_HOTPLUG_MATCH_ANY : productId,
                                                         LIBUSB_HOTPLUG_MATCH_ANY, Context::callback, handler, &handle);
    // Handles from libusb are positive, which leaves 0 free to mean failure.
    return result == LIBUSB_SUCCESS && handle > 0 ? handle : 0;
}

void LibUsbHotPlugSource::deregisterCallback (int handle)
{
    if (context->usb != nullptr && handle > 0)
        libusb_hotplug_deregister_callback (context->usb, handle);
}

void LibUsbHotPlugSource::handleEvents (int timeoutMs)
{
    if (! hasHotPlug())
        return;
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs.
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    libusb_handle_events_timeout_completed (context->usb, &timeout, nullptr);
}

void LibUsbHotPlugSource::interruptEvents()
{
    if (context->usb != nullptr)
        libusb_interrupt_event_handler (context->usb);
}

//==============================================================================
struct FakeHotPlugSource::State
{
    struct Registration
    {
        int event, vendorId, productId;
        Handler* handler;
    };
    struct Fired
    {
        int event, vendorId, productId;
    };

    bool available = true;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::map<int, Registration> registrations;
    std::deque<Fired> pending;
    // Starts at 1 because 0 reports a failed registration.
    int nextHandle = 1;
    // Stays set until a handleEvents() consumes it, so an interrupt that comes before the wait is
    // not lost.
    bool interrupted = false;

    // The wildcard counts only on the registered side.
    static bool matches (int registered, int actual) { return registered == matchAny || registered == actual; }
};

FakeHotPlugSource::FakeHotPlugSource (bool hotPlugAvailable) : state (std::make_unique<State>())
{
    state->available = hotPlugAvailable;
}

FakeHotPlugSource::~FakeHotPlugSource() = default;

void FakeHotPlugSource::fire (int event, int vendorId, int productId)
{
    {
        std::lock_guard<std::mutex> l (state->mutex);
        state->pending.push_back ({ event, vendorId, productId });
    }
    // Notified after the mutex is released, so the woken thread need not wait for it.
    state->wake.notify_all();
}

int FakeHotPlugSource::getNumRegistrations() const
{
    std::lock_guard<std::mutex> l (state->mutex);
    return (int) state->registrations.size();
}

bool FakeHotPlugSource::hasHotPlug() const { return state->available; }

int FakeHotPlugSource::registerCallback (int event, int vendorId, int productId, Handler* handler)
{
    if (! state->available || handler == nullptr)
        return 0;
    std::lock_guard<std::mutex> l (state->mutex);
    const int handle = state->nextHandle++;
    state->registrations[handle] = { event, vendorId, productId, handler };
    return handle;
}

void FakeHotPlugSource::deregisterCallback (int handle)
{
    std::lock_guard<std::mutex> l (state->mutex);
    state->registrations.erase (handle);
}

void FakeHotPlugSource::handleEvents (int timeoutMs)
{
    if (! state->available)
        return;

    std::unique_lock<std::mutex> lock (state->mutex);
    // The predicate looks at the stored state, so an event fired before the wait begins ends it at
    // once, and a spurious wake-up does not.
    state->wake.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                          [this] { return state->interrupted || ! state->pending.empty(); });
    // One interrupt ends one wait. Events already queued are still delivered below.
    state->interrupted = false;

    while (! state->pending.empty())
    {
        const auto fired = state->pending.front();
        state->pending.pop_front();

        // Matching handlers are gathered under the lock but called without it: a handler may call
        // fire() or registerCallback(), which take the same non-recursive mutex. An event fired
        // from a handler is delivered by this same loop, since the queue is checked again after
        // relocking.
        std::vector<Handler*> targets;
        for (auto& [handle, r] : state->registrations)
            if (r.event == fired.event && State::matches (r.vendorId, fired.vendorId) && State::matches (r.productId, fired.productId))
                targets.push_back (r.handler);

        lock.unlock();
        for (auto* handler : targets)
            handler->hotPlugFired (fired.event);
        lock.lock();
    }
}

void FakeHotPlugSource::interruptEvents()
{
    {
        std::lock_guard<std::mutex> l (state->mutex);
        state->interrupted = true;
    }
    state->wake.notify_all();
}
} // namespace juce
