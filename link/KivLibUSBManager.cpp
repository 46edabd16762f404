#include "link/KivLibUSBManager.h"

namespace juce
{
KivLibUSBManager* KivLibUSBManager::shardManager = nullptr;

/** Receives the source's callbacks on the "libusb" thread and hands them to the listeners. */
struct KivLibUSBManager::Dispatch final : HotPlugSource::Handler
{
    explicit Dispatch (ListenerManager<Listener>& l) : listeners (l) {}

    void hotPlugFired (int event) override
    {
        listeners.call ([event] (Listener& l) { l.hotPlugEvent ((HotPlugEvent) event); });
    }

    ListenerManager<Listener>& listeners;
};

KivLibUSBManager::KivLibUSBManager (std::shared_ptr<HotPlugSource> s)
    : Thread ("libusb"),
      source (s != nullptr ? std::move (s) : HotPlugSource::getDefault()),
      dispatch (std::make_unique<Dispatch> (usbListeners))
{
    startThread();
}

KivLibUSBManager::~KivLibUSBManager()
{
    signalThreadShouldExit();
    source->interruptEvents();
    // The thread may be inside the source's event handling, which uses the context and our
    // callbacks: wait until it has left before tearing either down.
    waitForThreadToExit (-1);

    for (auto& r : hotPlugRegistrations)
    {
        source->deregisterCallback (r.arriveHandle);
        source->deregisterCallback (r.leaveHandle);
    }
    hotPlugRegistrations.clear();
    usbListeners.clear();
}

void KivLibUSBManager::addListener (Listener* listener)
{
    usbListeners.add (listener);
}

void KivLibUSBManager::registerDevice (int vendorId, int productId)
{
    for (auto& r : hotPlugRegistrations)
        if (r.vendorId == vendorId && r.productId == productId)
            return;

    Registration r { vendorId, productId, 0, 0 };
    if (source->hasHotPlug())
    {
        r.arriveHandle = source->registerCallback (HotPlugSource::deviceArrived, vendorId, productId, dispatch.get());
        if (r.arriveHandle != 0)
            r.leaveHandle = source->registerCallback (HotPlugSource::deviceLeft, vendorId, productId, dispatch.get());
    }
    hotPlugRegistrations.push_back (r);
}

void KivLibUSBManager::run()
{
    if (! source->hasHotPlug())
        return;

    // Stopping interrupts the wait, so the thread may sleep long between events.
    while (! threadShouldExit())
        source->handleEvents (60000);
}
} // namespace juce
