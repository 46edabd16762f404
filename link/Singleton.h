#pragma once

#include <atomic>
#include <mutex>

/** A lazily created process-wide instance of T, reached with GetInstancePtr().

    Creation is guarded, so the first GetInstancePtr() may race with another thread's. The
    instance lives until DestroyInstance() (the shell's teardown) and is never created again
    by teardown: DestroyInstance() on an absent instance does nothing. T's constructor must not
    ask for its own instance.
*/
template <typename T>
class Singleton
{
public:
    /** The instance, created on first use. Any thread. */
    static T* GetInstancePtr()
    {
        if (auto* existing = _instance.load (std::memory_order_acquire))
            return existing;

        std::lock_guard<std::mutex> lock (creationLock);
        if (auto* existing = _instance.load (std::memory_order_relaxed))
            return existing;

        auto* created = new T();
        _instance.store (created, std::memory_order_release);
        return created;
    }

    /** The instance, or null when none exists; never creates one. */
    static T* getInstanceWithoutCreating() { return _instance.load (std::memory_order_acquire); }

    /** Deletes the instance if there is one and empties the holder. Message thread, with every
        thread that could reach the instance already stopped. */
    static void DestroyInstance()
    {
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock (creationLock);
            old = _instance.exchange (nullptr, std::memory_order_acq_rel);
        }
        delete old;
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;

    static inline std::atomic<T*> _instance { nullptr };

private:
    static inline std::mutex creationLock;

    Singleton (const Singleton&) = delete;
    Singleton& operator= (const Singleton&) = delete;
};
