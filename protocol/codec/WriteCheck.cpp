#include "protocol/codec/WriteCheck.h"

#include <algorithm>

namespace writecheck
{
namespace
{
bool isOwn (const std::vector<OwnForm>& own, size_t i)
{
    return std::any_of (own.begin(), own.end(), [i] (const OwnForm& r) { return i >= r.first && i <= r.last; });
}

std::vector<uint8_t> part (const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    if (from >= bytes.size())
        return {};
    const auto end = std::min (bytes.size(), from + count);
    return { bytes.begin() + (std::ptrdiff_t) from, bytes.begin() + (std::ptrdiff_t) end };
}
} // namespace

bool alikeBeyondOwnForm (const uint8_t* a, const uint8_t* b, size_t size, const std::vector<OwnForm>& own)
{
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i] && ! isOwn (own, i))
            return false;
    return true;
}

Reads judge (const Region& region, const std::vector<uint8_t>* read)
{
    if (read == nullptr)
        return Reads::unread;
    if (region.byDevice)
    {
        // Only what it held before is known: as before, or the device's own content.
        if (read->size() != region.before.size())
            return Reads::ownContent;
        for (size_t i = 0; i < read->size(); ++i)
            if (! isOwn (region.ownForm, i) && (*read)[i] != region.before[i])
                return Reads::ownContent;
        return Reads::asBefore;
    }
    const auto& sent = region.sent;
    if (read->size() != sent.size())
        return Reads::other;
    const bool knowBefore = region.before.size() == sent.size();
    const bool withInterim = region.interim.size() == sent.size();
    bool changed = false, allSent = true, allBefore = knowBefore, allInterim = withInterim, tookChange = false, other = false;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        if (isOwn (region.ownForm, i))
            continue;
        const uint8_t r = (*read)[i];
        const bool asSent = r == sent[i];
        const bool asBefore = knowBefore && r == region.before[i];
        const bool asInterim = withInterim && r == region.interim[i];
        changed = changed || ! knowBefore || region.before[i] != sent[i];
        allSent = allSent && asSent;
        allBefore = allBefore && asBefore;
        allInterim = allInterim && asInterim;
        tookChange = tookChange || (asSent && ! asInterim && knowBefore && region.before[i] != sent[i]);
        other = other || ! (asSent || asBefore || asInterim);
    }
    if (allSent)
        return changed ? Reads::asSent : Reads::unchanged;
    if (allBefore)
        return Reads::asBefore;
    if (allInterim)
        return Reads::asInterim;
    if (! knowBefore && ! withInterim && region.partSize > 0)
    {
        // Nothing to compare with but the order of the messages.
        for (size_t i = 0; i < std::min (region.partSize, sent.size()); ++i)
            if (! isOwn (region.ownForm, i) && (*read)[i] != sent[i])
                return Reads::asBefore;
        return Reads::part;
    }
    if (other || ! knowBefore)
        return Reads::other;
    return tookChange ? Reads::part : Reads::asInterim;   // as before in places, as the copy elsewhere
}

Finding judgeList (const std::vector<Written>& list, const std::vector<const std::vector<uint8_t>*>& reads,
                   std::optional<size_t> messagesSent)
{
    std::vector<Reads> each;
    std::vector<size_t> message;   // the message group each region goes out in
    size_t firstMessage = 0, start = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (! list[i].withPrevious || i == 0)
            start = firstMessage;
        message.push_back (i > 0 && list[i].withPrevious ? message.back() : i);
        each.push_back (judge (list[i].bytes, i < reads.size() ? reads[i] : nullptr));
        // What never left cannot have landed: it holds what it held.
        if (each.back() == Reads::unread && messagesSent && start >= *messagesSent)
            each.back() = Reads::asBefore;
        firstMessage += (size_t) std::max (0, list[i].messages);
    }

    // The regions of one message landed together or not at all: one that cannot be read back
    // reads as its message's others do.
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (each[i] != Reads::unread)
            continue;
        for (size_t j = 0; j < list.size(); ++j)
            if (j != i && message[j] == message[i])
            {
                if (each[j] == Reads::asSent || each[j] == Reads::part)
                    each[i] = Reads::asSent;
                else if (each[j] == Reads::asBefore && each[i] == Reads::unread)
                    each[i] = Reads::asBefore;
            }
    }

    // The device takes the messages in order: a region that shows a message of it landed shows
    // that every region before it was taken whole, and one that is untouched that none after it
    // was.
    const auto landed = [] (Reads r) { return r == Reads::asSent || r == Reads::part || r == Reads::asInterim; };
    size_t lastLanded = list.size();
    for (size_t i = list.size(); i-- > 0;)
        if (landed (each[i]))
        {
            lastLanded = i;
            break;
        }
    // Where a region's answer names nothing, the program may have gone on after a repeat of
    // an earlier answer: its own reading decides, or its message's other regions. A region
    // written over whole by later ones shows nothing of itself: its message's other regions
    // tell whether it landed, and without any it changes nothing the device holds.
    const auto fromMessage = [&] (size_t i) {
        bool any = false, allHeld = true, anyBefore = false;
        for (size_t j = 0; j < list.size(); ++j)
            if (j != i && message[j] == message[i])
            {
                any = true;
                allHeld = allHeld && holds (each[j]);
                anyBefore = anyBefore || each[j] == Reads::asBefore || each[j] == Reads::asInterim;
            }
        if (! any || allHeld)
            return Reads::asSent;
        return anyBefore ? Reads::asBefore : Reads::unread;
    };
    if (lastLanded < list.size())
        for (size_t i = 0; i < lastLanded; ++i)
        {
            if (list[i].namedAnswer)
            {
                if (each[i] == Reads::unread || list[i].overwrittenLater)
                    each[i] = Reads::asSent;
            }
            else if (list[i].overwrittenLater)
                each[i] = fromMessage (i);
        }
    for (size_t i = 0; i < list.size(); ++i)
        if (each[i] == Reads::asBefore && list[i].namedAnswer)
        {
            for (size_t j = i + 1; j < list.size(); ++j)
                if (each[j] == Reads::unread)
                    each[j] = Reads::asBefore;
            break;
        }

    Finding found;
    const auto all = [&] (auto pred) { return std::all_of (each.begin(), each.end(), pred); };
    const auto any = [&] (Reads r) { return std::find (each.begin(), each.end(), r) != each.end(); };
    if (any (Reads::ownContent))
        found.holds = Finding::Holds::shown;
    else if (all ([] (Reads r) { return holds (r); }))
        found.holds = Finding::Holds::done;
    else if (all ([] (Reads r) { return r == Reads::asBefore || r == Reads::unchanged; }))
        found.holds = Finding::Holds::untouched;
    else if (any (Reads::unread) && ! any (Reads::part) && ! any (Reads::asInterim) && ! any (Reads::other)
             && ! (any (Reads::asSent) && any (Reads::asBefore)))
        found.holds = Finding::Holds::unknown;
    else
        found.holds = Finding::Holds::part;
    if (found.holds == Finding::Holds::part || found.holds == Finding::Holds::unknown)
        for (size_t i = 0; i < each.size(); ++i)
            if (! holds (each[i]))
                found.notHeld.push_back (i);
    return found;
}

Settle::Step Settle::afterRead (bool held)
{
    if (held)
        return Step::held;
    if (wroteAgain)
        return Step::lost;
    wroteAgain = true;
    return Step::writeAgain;
}

std::vector<OwnForm> repeated (const std::vector<OwnForm>& ranges, size_t blockSize, int blocks)
{
    std::vector<OwnForm> all;
    for (int b = 0; b < blocks; ++b)
        for (const auto& r : ranges)
            all.push_back ({ r.first + (size_t) b * blockSize, r.last + (size_t) b * blockSize, r.reason });
    return all;
}

Region slice (const Region& region, size_t from, size_t count)
{
    Region s;
    s.before = part (region.before, from, count);
    s.sent = part (region.sent, from, count);
    s.interim = part (region.interim, from, count);
    s.partSize = region.partSize;
    for (const auto& r : region.ownForm)
        if (r.last >= from && r.first < from + count)
            s.ownForm.push_back ({ std::max (r.first, from) - from, std::min (r.last, from + count - 1) - from, r.reason });
    return s;
}
} // namespace writecheck
