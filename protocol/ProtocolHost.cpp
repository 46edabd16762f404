#include "protocol/ProtocolHost.h"

#include <atomic>
#include <mutex>

namespace
{
std::mutex hostLock;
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
