#include "protocol/codec/WriteCheck.h"

#include <algorithm>

namespace writecheck
{
Holds deviceHolds (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read)
{
    return deviceHolds (before, sent, read, 1);
}

Holds deviceHolds (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read,
                   size_t partSize)
{
    if (read == sent)
        return Holds::asSent;
    if (read.size() != sent.size() || before.size() != sent.size())
        return Holds::notLanded;
    const size_t part = std::max<size_t> (partSize, 1);
    for (size_t from = 0; from < sent.size(); from += part)
    {
        bool changed = false, took = false;
        for (size_t i = from; i < std::min (from + part, sent.size()); ++i)
            if (sent[i] != before[i])
            {
                changed = true;
                took = took || read[i] != before[i];
            }
        if (changed && ! took)
            return Holds::notLanded;
    }
    return Holds::ownForm;
}
} // namespace writecheck
