#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace juce
{
/** A list of plain listener pointers with its own recursive lock; it does not own them.

    The lock is held only to change the list or to read it, never while a listener is called.
    call() and callInReverse() walk a snapshot taken at the start of the walk: a listener
    removed meanwhile (also by the listener being called) is skipped, the others are neither
    skipped nor called twice, and one added meanwhile waits for the next walk. Null entries
    are skipped. Any thread.
*/
template <typename ListenerType>
class ListenerManager
{
public:
    /** Appends, without a null or duplicate check. */
    void add (ListenerType* listener)
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        listeners.push_back (listener);
    }

    /** Appends unless the same pointer is listed already. Returns true if it was appended. */
    bool addIfNotAlreadyThere (ListenerType* listener)
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            return false;
        listeners.push_back (listener);
        return true;
    }

    /** Removes every entry equal to `listener`; the others keep their order. */
    void remove (ListenerType* listener)
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
    }

    /** Empties the list and releases its storage. */
    void clear()
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        std::vector<ListenerType*>().swap (listeners);
    }

    int size() const
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        return (int) listeners.size();
    }

    /** The entry at `index`, or null when out of range. */
    ListenerType* get (int index) const
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        return index >= 0 && index < (int) listeners.size() ? listeners[(size_t) index] : nullptr;
    }

    bool contains (ListenerType* listener) const
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    /** Calls fn (ListenerType&) for each listener in registration order. */
    template <typename Fn>
    void call (Fn&& fn)
    {
        const auto entries = snapshot();
        callEach (entries.begin(), entries.end(), fn);
    }

    /** Calls fn (ListenerType&) for each listener, the last registered first. */
    template <typename Fn>
    void callInReverse (Fn&& fn)
    {
        const auto entries = snapshot();
        callEach (entries.rbegin(), entries.rend(), fn);
    }

private:
    template <typename Iterator, typename Fn>
    void callEach (Iterator begin, Iterator end, Fn& fn)
    {
        for (auto it = begin; it != end; ++it)
            if (*it != nullptr && contains (*it))
                fn (**it);
    }

    std::vector<ListenerType*> snapshot() const
    {
        std::lock_guard<std::recursive_mutex> l (lock);
        return listeners;
    }

    mutable std::recursive_mutex lock;
    std::vector<ListenerType*> listeners;
};
} // namespace juce
