#include "ConnectSequence.h"

namespace shell
{
namespace
{
std::vector<uint8_t> framingB (uint8_t command, uint8_t argument)
{
    return { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, command, argument, 0x00, 0xF7 };
}

std::vector<ConnectRequest> borelBurst (const ConnectCounts& counts)
{
    std::vector<ConnectRequest> burst;
    burst.push_back ({ { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x00, 0x00, 0x00, 0xF7 }, ConnectReply::version });
    burst.push_back ({ framingB (0x70, 0x19), ConnectReply::globalParameter });
    for (int slot = 0; slot < counts.presetSlots; ++slot)
        burst.push_back ({ { 0xF0, 0x00, 0x11, 0x22, 0x66, 0x00, 0x70, 0x07, (uint8_t) slot, 0xF7 },
                           ConnectReply::onePreset });
    burst.push_back ({ framingB (0x70, 0x13), ConnectReply::currentPreset, true });
    return burst;
}
} // namespace

std::vector<ConnectRequest> buildConnectBurst (const ModelRow& model, const ConnectCounts& counts,
                                               const juce::String& versionText)
{
    if (model.framing == Framing::B)
        return borelBurst (counts);
    return framingA::connectBurst (counts, versionText.toStdString());
}
} // namespace shell
