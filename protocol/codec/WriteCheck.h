#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Whether the device holds what was written to it: the one judgement behind every read-back
    after a write, every check after a reconnect and every count of what an import left.

    A device may keep what it was sent in a form of its own (a flag it sets in each scene it
    stores, say), so a read-back that differs from what was sent does not by itself mean that
    the write was lost. What decides are the bytes the write changed, those where `sent` differs
    from what the slot held `before`: each must read back as sent, or as neither the sent nor the
    earlier value (the device's own form of a new value). A changed byte that reads back as its
    earlier value means that the part carrying it did not land.

    Pure; any thread. */
namespace writecheck
{
enum class Holds
{
    asSent,     ///< read back exactly as sent
    ownForm,    ///< every changed byte took; the device keeps the rest in a form of its own
    notLanded   ///< a changed byte kept its earlier value (or the read has another length)
};

/** `before`: what the slot held before the write, as the program last read it; empty when
    unknown, in which case only a read-back equal to `sent` counts as held. */
Holds deviceHolds (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read);

/** deviceHolds(...) != Holds::notLanded. */
inline bool holdsWhatWasSent (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read)
{
    return deviceHolds (before, sent, read) != Holds::notLanded;
}
} // namespace writecheck
