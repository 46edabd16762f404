#pragma once

#include "link/KivMessageManagerListener.h"

namespace juce
{
/** The program-wide notification bus.

    A post calls every registered listener synchronously, on the posting thread, in
    registration order, before it returns; nothing is queued. Posts are made on the message
    thread (threads that decode device input defer to it first), so handlers may touch
    components.

    During a delivery a handler may post (the nested delivery runs to its end first), add
    listeners (they are called in the same delivery) and remove listeners, itself included:
    a removed listener is not called after its removal, and the listeners behind it are
    neither skipped nor called twice.

    The lock guards only the listener array and the positions of running deliveries; it is
    never held during a call.
*/
class KivMessageManager
{
public:
    /** The bus, created on first use. The program's first call is made on the message thread
        before the device link starts its threads. */
    static KivMessageManager* getInstance();

    /** Deletes the bus (the last step of teardown). A later use creates a new, empty one. */
    static void deleteInstance();

    /** The bus, or null before the first use and after deleteInstance(). */
    static KivMessageManager* manager;

    /** Appends a listener. No check for null or for duplicates: a listener added twice is
        called twice per post. Any thread. */
    void addListener (KivMessageManagerListener* listener);

    /** Removes every entry equal to `listener`; the others keep their order. Removing a
        listener that is not registered changes nothing. Any thread. */
    void removeListener (KivMessageManagerListener* listener);

    /** Delivers a NotificationId to the id handler of every listener. Creates the bus if needed.
        `data` (size bytes) stays owned by the caller. */
    static void postNotification (int id, void* data, int size);

    /** Delivers a named notification to the name handler of every listener. */
    static void postNotification (String name, void* data, int size);

    ~KivMessageManager();

private:
    KivMessageManager() = default;

    /** The position of one running delivery: the index of the next entry to call. Lives on the
        posting thread's stack; removals shift it so that no entry is skipped. */
    struct Delivery
    {
        int next = 0;
        Delivery* outer = nullptr;
    };

    template <typename Call>
    void deliver (Call&& call);

    CriticalSection lock;
    Array<KivMessageManagerListener*> listeners;
    Delivery* runningDeliveries = nullptr;

    JUCE_DECLARE_NON_COPYABLE (KivMessageManager)
};
} // namespace juce
