#include "protocol/codec/WriteCheck.h"

namespace writecheck
{
Holds deviceHolds (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read)
{
    if (read == sent)
        return Holds::asSent;
    if (read.size() != sent.size() || before.size() != sent.size())
        return Holds::notLanded;
    for (size_t i = 0; i < sent.size(); ++i)
        if (sent[i] != before[i] && read[i] == before[i])
            return Holds::notLanded;
    return Holds::ownForm;
}
} // namespace writecheck
