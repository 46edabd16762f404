#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Reading a stored chain order. Pure functions; any thread. */
namespace device
{
/** The blocks named by stored chain order bytes, in order; bytes above 11 and repeats are
    skipped. */
std::vector<int> blocksFromChainOrder (const uint8_t* order, int length);

/** The first position of `block` in a stored chain order, or -1. */
int chainPositionOf (const std::vector<int>& order, int block);
} // namespace device
