#pragma once

#include <memory>

namespace juce
{
/** The seam under the USB hot-plug watcher: registers arrival and leave callbacks for USB
    vendor/product ids and runs them while handleEvents() is called.

    The real edition uses libusb's hot-plug notification and never opens a device; the fake
    edition lets tests fire arrivals and departures. Callbacks run inside handleEvents(), on
    the thread that calls it (the watcher's "libusb" thread).
*/
class HotPlugSource
{
public:
    /** Id value that matches every vendor or product (libusb's match-any wildcard). */
    static constexpr int matchAny = -1;

    /** Event values given to a Handler (the same as libusb's). */
    enum Event { deviceArrived = 1, deviceLeft = 2 };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        /** A registered device arrived (1) or left (2). Called inside handleEvents(). */
        virtual void hotPlugFired (int event) = 0;
    };

    virtual ~HotPlugSource() = default;

    /** False where the system offers no hot-plug notification (or libusb failed to start);
        then nothing can be registered and handleEvents() returns at once. */
    virtual bool hasHotPlug() const = 0;

    /** Registers `handler` for one event on devices with these ids (matchAny for either).
        Devices already plugged in produce no event. Returns a handle > 0, or 0 on failure. */
    virtual int registerCallback (int event, int vendorId, int productId, Handler* handler) = 0;

    /** Removes a registration; 0 and unknown handles are ignored. Call while no thread is in
        handleEvents(). */
    virtual void deregisterCallback (int handle) = 0;

    /** Runs the pending events' callbacks, waiting at most `timeoutMs` for one. */
    virtual void handleEvents (int timeoutMs) = 0;

    /** Makes a handleEvents() in progress (or the next one) return soon. Any thread. */
    virtual void interruptEvents() = 0;

    /** A new source for a watcher: the override set by setDefault(), else a new libusb edition. */
    static std::shared_ptr<HotPlugSource> getDefault();
    /** Makes every later watcher use `source` (tests); null restores the libusb edition. */
    static void setDefault (std::shared_ptr<HotPlugSource> source);
};

/** The real edition over a libusb context of its own. If libusb cannot initialise, the
    context stays null and the source behaves as one without hot-plug support. */
class LibUsbHotPlugSource final : public HotPlugSource
{
public:
    LibUsbHotPlugSource();
    ~LibUsbHotPlugSource() override;

    bool hasHotPlug() const override;
    int registerCallback (int event, int vendorId, int productId, Handler* handler) override;
    void deregisterCallback (int handle) override;
    void handleEvents (int timeoutMs) override;
    void interruptEvents() override;

private:
    struct Context;
    std::unique_ptr<Context> context;
};

/** The fake edition: fire() queues an event that the next handleEvents() delivers to every
    registration whose event and ids match. Thread-safe. */
class FakeHotPlugSource final : public HotPlugSource
{
public:
    explicit FakeHotPlugSource (bool hotPlugAvailable = true);
    ~FakeHotPlugSource() override;

    /** A device with these ids arrived (deviceArrived) or left (deviceLeft). */
    void fire (int event, int vendorId, int productId);

    /** Number of callbacks registered now. */
    int getNumRegistrations() const;

    bool hasHotPlug() const override;
    int registerCallback (int event, int vendorId, int productId, Handler* handler) override;
    void deregisterCallback (int handle) override;
    void handleEvents (int timeoutMs) override;
    void interruptEvents() override;

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace juce
