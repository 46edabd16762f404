#pragma once

#include <memory>
#include <vector>
#include <juce_core/juce_core.h>

#include "link/HotPlugSource.h"
#include "link/ListenerManager.h"

namespace juce
{
/** Tells the port object when a USB device of a supported model is plugged in or pulled out,
    so that it polls the MIDI ports again for a while. It never opens a USB device.

    Its thread, "libusb", handles the hot-plug source's events with a 500 ms time-out; the
    listeners' hotPlugEvent() runs there. Where the source has no hot-plug support the thread
    ends at once and registrations only record their ids.
*/
class KivLibUSBManager : public Thread
{
public:
    /** 1: a registered device arrived, 2: it left (libusb's values). */
    enum HotPlugEvent : int
    {
        HotPlugArrived = HotPlugSource::deviceArrived,
        HotPlugLeft = HotPlugSource::deviceLeft
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called on the "libusb" thread. */
        virtual void hotPlugEvent (HotPlugEvent event) = 0;
    };

    /** One vendor/product id pair; HotPlugSource::matchAny where the id is unknown. */
    struct UsbIds
    {
        int vendorId, productId;
    };

    /** The USB ids of the supported devices, one pair per USB product. The real ids are not
        known, so every pair matches any device: any USB arrival or departure restarts the port
        name poll, which is harmless because polling only looks at port names. Identical pairs
        are registered once. */
    static constexpr UsbIds supportedDevices[3] = { { HotPlugSource::matchAny, HotPlugSource::matchAny },
                                                    { HotPlugSource::matchAny, HotPlugSource::matchAny },
                                                    { HotPlugSource::matchAny, HotPlugSource::matchAny } };

    /** Starts the "libusb" thread over `source` (the process default when null). Message thread. */
    explicit KivLibUSBManager (std::shared_ptr<HotPlugSource> source = nullptr);

    /** Stops the thread and waits until it has ended, deregisters every callback, then lets the
        source (and its libusb context) go. Message thread. */
    ~KivLibUSBManager() override;

    /** Appends a listener, without checks. Message thread. */
    void addListener (Listener* listener);

    /** Registers arrival and leave callbacks for a pair (the leave callback only when the
        arrival one succeeded) and records the pair; a pair already recorded is ignored.
        Message thread. */
    void registerDevice (int vendorId, int productId);

    struct Registration
    {
        int vendorId, productId;
        int arriveHandle, leaveHandle; // 0 when not registered
    };

    /** The recorded pairs. Message thread. */
    const std::vector<Registration>& getRegistrations() const { return hotPlugRegistrations; }

    /** The shared manager, created by the port object; null when none exists. Message thread. */
    static KivLibUSBManager* shardManager;

    void run() override;

private:
    struct Dispatch;

    std::shared_ptr<HotPlugSource> source;
    std::unique_ptr<Dispatch> dispatch;
    ListenerManager<Listener> usbListeners;
    std::vector<Registration> hotPlugRegistrations;

    JUCE_DECLARE_NON_COPYABLE (KivLibUSBManager)
};
} // namespace juce
