#pragma once

#include <functional>
#include <memory>

/** While it lives, every request that the protocol objects queue on the constructing thread
    keeps `hold` until the request has left the link's queue: answered, dropped unanswered, or
    emptied with a closing port. A device-changing operation that consists of the requests it
    queues at once keeps its ticket this way, so it runs exactly as long as they are on their
    way. Holds nest (a request keeps every hold open on its thread); keep one on the stack.

    Requests queued later from another thread (a step queued by an answer) do not keep it:
    such operations end through their own completion instead.
*/
class RequestHold
{
public:
    explicit RequestHold (std::shared_ptr<void> hold);
    ~RequestHold();

    /** The holds open on this thread as one share (null when none is): a transfer whose later
        messages are queued from another thread keeps it for its whole run. */
    static std::shared_ptr<void> current();

    using Completion = std::function<void (int, void*, unsigned long)>;
    /** `completion`, also keeping the holds open on this thread; unchanged when none is. */
    static Completion keeping (Completion completion);

private:
    RequestHold (const RequestHold&) = delete;
    RequestHold& operator= (const RequestHold&) = delete;
};
