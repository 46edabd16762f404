#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Which bytes of a mirror region changed since a read of that region was asked.

    A read crosses what happens while it is out: the user's change of a value, stored and sent
    after the read went out, reaches the device after the read's answer (the link sends in
    order), and a change the device reports of its own may be newer than the answer. Each such
    change stamps the bytes it sets; a read takes the stamp when it is asked (before it is
    queued), and its answer leaves every byte stamped later as the mirror holds it.

    Not locked: the mirror that keeps it guards it with its own lock. */
class ReadStamps
{
public:
    using Stamp = std::uint64_t;

    explicit ReadStamps (std::size_t size = 0) : at (size, 0) {}

    /** The stamp a read asked now carries. */
    Stamp asked() const noexcept { return clock; }

    /** Byte `index` changed now (by the user's or the device's own change). */
    void changed (std::size_t index) noexcept
    {
        if (index < at.size())
            at[index] = ++clock;
    }

    /** Whether byte `index` changed after a read carrying `asked` was asked. */
    bool movedSince (std::size_t index, Stamp asked) const noexcept { return index < at.size() && at[index] > asked; }

    /** Copies `answer` into `mirror`, byte by byte, but for the bytes that moved since `asked`
        and those `keep` names; both hold at least the stamped size. */
    template <typename Mirror, typename Answer, typename Keep>
    void take (Mirror& mirror, const Answer& answer, Stamp asked, Keep&& keep) const
    {
        for (std::size_t i = 0; i < at.size(); ++i)
            if (! movedSince (i, asked) && ! keep (i))
                mirror[i] = answer[i];
    }

    /** A new connection: what it reads is what the device holds. */
    void forget() noexcept
    {
        for (auto& s : at)
            s = 0;
    }

private:
    Stamp clock = 0;
    std::vector<Stamp> at;
};
