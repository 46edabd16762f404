#pragma once

// What the running device-changing operation lists as its writes, which the program keeps for
// its cut report only.

#include "device/Operations.h"

namespace lumen::test
{
struct OperationsProbe
{
    /** The regions the running operation writes, as its cut report lists them; null when none
        runs or it lists none. */
    static std::shared_ptr<const device::Operations::Writes> writes (const device::Operations& operations)
    {
        return operations.writes();
    }
};
} // namespace lumen::test
