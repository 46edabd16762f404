#include "protocol/OperationGate.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{
/** Operations holding a device now (one per device at most). */
std::atomic<int> holding { 0 };
/** The passes open on this thread, innermost last. */
thread_local std::vector<std::shared_ptr<const OperationGate::Pass>> openPasses;
} // namespace

void OperationGate::taken() { ++holding; }
void OperationGate::released() { --holding; }

OperationGate::Open::Open (std::shared_ptr<const Pass> pass) { openPasses.push_back (std::move (pass)); }
OperationGate::Open::~Open() { openPasses.pop_back(); }

bool OperationGate::mayStart()
{
    if (holding.load() <= 0)
        return true;
    return std::any_of (openPasses.begin(), openPasses.end(), [] (const auto& p) { return p != nullptr && p->holdsDevice(); });
}
