/*
 * Keeps the installed host behind a mutex that get and set both take, and builds failure handlers
 * that defer their work through buspost::later and look the host up only then.
 */
#include "protocol/ProtocolHost.h"
#include "protocol/BusPost.h"

#include <atomic>
#include <mutex>

namespace
{
std::mutex hostLock;
// Call with hostLock held; the first call creates the default host.
std::shared_ptr<ProtocolHost>& current()
{
    static std::shared_ptr<ProtocolHost> host = std::make_shared<ProtocolHost>();
    return host;
}
} // namespace

ProtocolHost& ProtocolHost::get()
{
    const std::lock_guard<std::mutex> l (hostLock);
    return *current();
}

void ProtocolHost::set (std::shared_ptr<ProtocolHost> host)
{
    const std::lock_guard<std::mutex> l (hostLock);
    current() = host != nullptr ? std::move (host) : std::make_shared<ProtocolHost>();
}

std::function<void (juce::KIV_MIDI_IO::Transfer::Failure)> ProtocolHost::transferFailed (std::function<void()> undo)
{
    return [undo = std::move (undo)] (juce::KIV_MIDI_IO::Transfer::Failure failure) {
        // undo is copied, so the handler can run again.
        buspost::later ([undo, failure] {
            if (undo)
                undo();
            if (failure == juce::KIV_MIDI_IO::Transfer::Failure::refused)
                get().showFailure (Failure::transferRefused);
        });
    };
}
