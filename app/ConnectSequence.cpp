/*
 * Selects the request list by the model's framing; framing B takes only the number of preset
 * slots, while framing A takes all counts and the version text.
 */
#include "ConnectSequence.h"
#include "protocol/codec/FramingB.h"

namespace shell
{
std::vector<ConnectRequest> buildConnectBurst (const ModelRow& model, const ConnectCounts& counts,
                                               const juce::String& versionText)
{
    if (model.framing == Framing::B)
        return framingB::connectBurst (counts.presetSlots);
    return framingA::connectBurst (counts, versionText.toStdString());
}
} // namespace shell
