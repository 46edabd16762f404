#include "link/KivMessageManager.h"

#include <mutex>

namespace juce
{
KivMessageManager* KivMessageManager::manager = nullptr;

static std::mutex& busCreationMutex()
{
    static std::mutex m;
    return m;
}

KivMessageManager* KivMessageManager::getInstance()
{
    std::lock_guard<std::mutex> guard (busCreationMutex());

    if (manager == nullptr)
        manager = new KivMessageManager();

    return manager;
}

void KivMessageManager::deleteInstance()
{
    std::lock_guard<std::mutex> guard (busCreationMutex());
    delete manager;
    manager = nullptr;
}

KivMessageManager::~KivMessageManager()
{
    // Deleting the bus from inside one of its own deliveries would leave that delivery
    // reading freed memory.
    jassert (runningDeliveries == nullptr);
}

void KivMessageManager::addListener (KivMessageManagerListener* listener)
{
    const ScopedLock sl (lock);
    listeners.add (listener);
}

void KivMessageManager::removeListener (KivMessageManagerListener* listener)
{
    const ScopedLock sl (lock);

    for (int i = listeners.size(); --i >= 0;)
    {
        if (listeners.getUnchecked (i) != listener)
            continue;

        listeners.remove (i);

        // Entries behind i moved one place forward: every delivery that has not reached
        // them yet steps back with them.
        for (auto* d = runningDeliveries; d != nullptr; d = d->outer)
            if (d->next > i)
                --d->next;
    }
}

template <typename Call>
void KivMessageManager::deliver (Call&& call)
{
    // Links this delivery's position into the bus for its duration, so that removals can
    // shift it; unlinked even if a handler throws.
    struct Registration
    {
        Registration (KivMessageManager& b, Delivery& d) : bus (b), delivery (d)
        {
            const ScopedLock sl (bus.lock);
            delivery.outer = bus.runningDeliveries;
            bus.runningDeliveries = &delivery;
        }

        ~Registration()
        {
            // Deliveries on one thread nest, but posts from different threads may end in any order.
            const ScopedLock sl (bus.lock);

            for (auto** d = &bus.runningDeliveries; *d != nullptr; d = &(*d)->outer)
            {
                if (*d == &delivery)
                {
                    *d = delivery.outer;
                    break;
                }
            }
        }

        KivMessageManager& bus;
        Delivery& delivery;
    };

    Delivery delivery;
    const Registration registration (*this, delivery);

    for (;;)
    {
        KivMessageManagerListener* listener = nullptr;

        {
            // The count is read again at every step, so listeners appended during this
            // delivery are called too.
            const ScopedLock sl (lock);

            if (delivery.next >= listeners.size())
                return;

            listener = listeners.getUnchecked (delivery.next++);
        }

        if (listener != nullptr)
            call (*listener);
    }
}

void KivMessageManager::postNotification (int id, void* data, int size)
{
    getInstance()->deliver ([&] (KivMessageManagerListener& l) { l.handleNotification (id, data, size); });
}

void KivMessageManager::postNotification (String name, void* data, int size)
{
    getInstance()->deliver ([&] (KivMessageManagerListener& l) { l.handleNotification (String (name), data, size); });
}
} // namespace juce
