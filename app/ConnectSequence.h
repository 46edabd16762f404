#pragma once

#include "ShellModels.h"
#include "protocol/codec/ConnectBurst.h"
#include <vector>

/** The connect burst: the read requests the main window queues when it has recognised a model,
    in queue order. Pure: building the list touches no port. */
namespace shell
{
/** Which reply check of the model's protocol object answers a request. */
using ConnectReply = framingA::ConnectStep;
using ConnectRequest = framingA::ConnectRequest;
/** The loop counts, read from the model's data mirror, and the model's request forms. */
using ConnectCounts = framingA::ConnectShape;

/** The burst of a model: framing A as the protocol's connect burst for `counts` (the
    editor-version request only for an "a.b.c.d" version text); framing B as version, global
    parameters, one read per stored preset and the current preset. */
std::vector<ConnectRequest> buildConnectBurst (const ModelRow& model, const ConnectCounts& counts,
                                               const juce::String& versionText);
} // namespace shell
