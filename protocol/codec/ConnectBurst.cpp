/*
 * Composes the ordered list of requests for a new connection, each tagged with the step that tells
 * which check takes its reply. The device-wide requests come first, then loops over the slot
 * counts of the shape, and the current preset closes the list. Nothing is sent here; the caller
 * gets the finished messages.
 */
#include "protocol/codec/ConnectBurst.h"
#include "protocol/codec/FramingARequests.h"

namespace framingA
{
std::vector<ConnectRequest> connectBurst (const ConnectShape& shape, const std::string& versionText)
{
    std::vector<ConnectRequest> burst;
    auto add = [&burst] (SysexBytes bytes, ConnectStep step, bool completion = false)
    {
        burst.push_back ({ std::move (bytes), step, completion });
    };

    add (request::versionQuery(), ConnectStep::version);
    // A text that yields no message leaves this step out, and the burst goes on with the next one.
    if (auto editor = request::editorVersion (versionText))
        add (*editor, ConnectStep::editorVersion);
    add (request::getSystemSet(), ConnectStep::systemSet);
    add (request::getDeviceState(), ConnectStep::deviceState);
    add (request::getMidiPara(), ConnectStep::midiPara);
    add (request::getLoop(), ConnectStep::loop);
    add (request::getDrum(), ConnectStep::drum);

    for (int slot = 0; slot < shape.presetSlots; ++slot)
        add (request::getIRCrcAndName (SYX_CMD_IR_CRC_NAME, (uint8_t) slot), ConnectStep::irCrcAndName);

    // All parts of a slot are asked before the next slot: 36 slots of 3 parts make 108 requests.
    for (int slot = 0; slot < shape.presetSlots; ++slot)
    {
        if (shape.presetParts == 1)
            add (fixedForm (SYX_CMD_PRESET, SYX_OP_GET, { (uint8_t) slot }), ConnectStep::onePreset);
        else
            for (uint8_t part = 0; part < shape.presetParts; ++part)
                add (request::getOnePresetPart ((uint8_t) slot, part), ConnectStep::onePreset);
    }

    for (int slot = 0; slot < shape.irLibrarySlots; ++slot)
        add (request::getIRCrcAndName (SYX_CMD_COLLECTION_IR_CRC_NAME, (uint8_t) slot), ConnectStep::collectionIr);

    if (shape.hasCaptures)
    {
        add (request::blackBoxGenQuery(), ConnectStep::blackBoxGen);
        for (int slot = 0; slot < shape.captureSlots; ++slot)
            add (request::getBlackBoxInfo ((uint8_t) slot), ConnectStep::blackBoxInfo);
    }

    // Each part of the current preset is flagged, not just the last; the requests before it keep
    // the default false.
    if (shape.presetParts != 1)
        for (uint8_t part = 0; part < shape.presetParts; ++part)
            add (request::getCurrentPresetPart (part), ConnectStep::currentPreset, true);
    else
        add (shortGet (SYX_CMD_CURRENT_PRESET), ConnectStep::currentPreset, true);

    return burst;
}
} // namespace framingA
