/*
 * Keeps open holds on a per-thread stack, so they must be destroyed in reverse order on the thread
 * that made them.
 */
#include "protocol/RequestHold.h"

#include <vector>

namespace
{
thread_local std::vector<std::shared_ptr<void>> openHolds;
} // namespace

RequestHold::RequestHold (std::shared_ptr<void> hold)
{
    openHolds.push_back (std::move (hold));
}

RequestHold::~RequestHold()
{
    openHolds.pop_back();
}

std::shared_ptr<void> RequestHold::current()
{
    if (openHolds.empty())
        return nullptr;
    return std::make_shared<std::vector<std::shared_ptr<void>>> (openHolds);
}

RequestHold::Completion RequestHold::keeping (Completion completion)
{
    if (openHolds.empty())
        return completion;
    // The copied holds live as long as the returned callback, even when completion is empty.
    return [completion = std::move (completion), holds = openHolds] (int type, void* data, unsigned long size)
    {
        if (completion)
            completion (type, data, size);
    };
}
