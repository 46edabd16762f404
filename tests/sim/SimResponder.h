#pragma once

#include "tests/sim/SimDeviceState.h"
#include "tests/sim/SimRequest.h"

#include <memory>

namespace lumen::sim
{
/** What the device does with one incoming message. */
struct SimResponse
{
    SimRequest kind = SimRequest::unknown;
    std::vector<Bytes> replies; ///< first the answer (if any), then messages the device sends after it (notices)
    std::string note;           ///< why a message was ignored, for the log
};

/** The device side of one framing: recognises a message, applies it to the state and builds the
    exact replies. Pure with respect to threads: the caller holds the device's state lock. */
class SimResponder
{
public:
    virtual ~SimResponder() = default;

    /** What the message is, without changing anything. */
    virtual SimRequest classify (const Bytes& message) const = 0;

    /** Applies the message to `state` and returns the device's answer. With `refuse` a request
        that carries a status in its answer gets a negative status and is not applied. */
    virtual SimResponse respond (SimDeviceState& state, const Bytes& message, bool refuse) = 0;
};

/** The responder for the model's framing. */
std::unique_ptr<SimResponder> makeResponder (const SimModelTraits& traits);
} // namespace lumen::sim
