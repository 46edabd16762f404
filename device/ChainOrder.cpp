/*
 * Turns stored chain order bytes into block numbers and finds a block's place in such a list.
 */
#include "device/ChainOrder.h"

namespace device
{
std::vector<int> blocksFromChainOrder (const uint8_t* order, int length)
{
    std::vector<int> blocks;
    bool seen[12] = {};
    for (int k = 0; k < length; ++k)
    {
        const int b = order[k];
        // The range test comes first to keep b inside seen; 3, 3, 12, 5 gives 3, 5.
        if (b <= 11 && ! seen[b])
        {
            seen[b] = true;
            blocks.push_back (b);
        }
    }
    return blocks;
}

int chainPositionOf (const std::vector<int>& order, int block)
{
    for (size_t j = 0; j < order.size(); ++j)
        if (order[j] == block)
            return (int) j;
    return -1;
}
} // namespace device
