#include "ConnectSequence.h"
#include "protocol/FramingARequests.h"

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

    namespace rq = framingA::request;
    std::vector<ConnectRequest> burst;
    auto add = [&burst] (std::vector<uint8_t> bytes, ConnectReply reply, bool completion = false)
    {
        burst.push_back ({ std::move (bytes), reply, completion });
    };

    add (rq::versionQuery(), ConnectReply::version);
    if (auto editor = rq::editorVersion (versionText.toStdString()))
        add (*editor, ConnectReply::editorVersion);
    add (rq::getSystemSet(), ConnectReply::systemSet);
    add (rq::getDeviceState(), ConnectReply::deviceState);
    add (rq::getMidiPara(), ConnectReply::midiPara);
    add (rq::getLoop(), ConnectReply::loop);
    add (rq::getDrum(), ConnectReply::drum);

    for (int slot = 0; slot < counts.presetSlots; ++slot)
        add (rq::getIRCrcAndName (SYX_CMD_IR_CRC_NAME, (uint8_t) slot), ConnectReply::irCrcAndName);

    const int presetParts = model.threePartCurrentPreset ? 3 : 1;
    for (int slot = 0; slot < counts.presetSlots; ++slot)
    {
        if (presetParts == 1)
            add (framingA::fixedForm (SYX_CMD_PRESET, SYX_OP_GET, { (uint8_t) slot }), ConnectReply::onePreset);
        else
            for (int part = 0; part < presetParts; ++part)
                add (rq::getOnePresetPart ((uint8_t) slot, (uint8_t) part), ConnectReply::onePreset);
    }

    for (int slot = 0; slot < counts.irLibrarySlots; ++slot)
        add (rq::getIRCrcAndName (SYX_CMD_COLLECTION_IR_CRC_NAME, (uint8_t) slot), ConnectReply::collectionIr);

    if (model.hasCaptures)
    {
        add (rq::blackBoxGenQuery(), ConnectReply::blackBoxGen);
        for (auto& read : counts.captureInfoReads)
            add (read, ConnectReply::blackBoxInfo);
    }

    if (model.threePartCurrentPreset)
        for (int part = 0; part < 3; ++part)
            add (rq::getCurrentPresetPart ((uint8_t) part), ConnectReply::currentPreset, true);
    else
        add (framingA::shortGet (SYX_CMD_CURRENT_PRESET), ConnectReply::currentPreset, true);

    return burst;
}
} // namespace shell
