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

    Where the write went as messages of `partSize` bytes each (a preset's scenes, one message per
    preset), a message lands whole or not at all: a part did not land when it changed bytes and
    every one of them reads back as its earlier value. A changed byte that reads back as earlier
    beside one that took is then the device's own form, as when the slot already held the
    device's form of that byte (its flag) and the program sends its own. Only a part whose every
    change the device put back this way cannot be told from a lost one: it counts as lost.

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
    unknown, in which case only a read-back equal to `sent` counts as held. Each byte is judged
    on its own (parts of one byte). */
Holds deviceHolds (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read);

/** The same for a write that went as consecutive messages of `partSize` bytes (the last may be
    shorter); 0 is taken as one byte. */
Holds deviceHolds (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read,
                   size_t partSize);

/** deviceHolds(...) != Holds::notLanded. */
inline bool holdsWhatWasSent (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read)
{
    return deviceHolds (before, sent, read) != Holds::notLanded;
}

inline bool holdsWhatWasSent (const std::vector<uint8_t>& before, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& read,
                              size_t partSize)
{
    return deviceHolds (before, sent, read, partSize) != Holds::notLanded;
}
} // namespace writecheck
