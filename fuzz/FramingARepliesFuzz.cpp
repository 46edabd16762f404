// Reply checks and device-message handler of the framing-A protocol object, every model: a
// protocol object whose queue holds its connect burst and a request of every other kind is fed
// the input's messages, as replies to a queued request or as the device's own messages. Each
// input has a fresh protocol object and data mirror; the requests that depend on nothing an
// input changes are made once per model and process, and the WAV export's and capture upload's
// chunk trains only by the inputs whose messages may reach them.
#include "OfflineProtocols.h"

namespace
{
const FramingATraits* const models[] = { &traits::ostra, &traits::ostraPlus, &traits::cindra, &traits::borelPlus, &traits::elvar };
lumen::fuzz::RequestsMadeOnce madeOnce[std::size (models)];
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    lumen::fuzz::startJuce();
    lumen::fuzz::openVirtualPorts();   // the boot picture upload starts only on open ports
    lumen::fuzz::settleAtExit (KivMidiTransmissionFramingA::saveStepLimitMs + 500);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t model = data[0] % std::size (models);
    const auto& traits = *models[model];
    {
        const auto messages = lumen::fuzz::splitMessages (data + 1, size - 1);
        UserDataFramingA mirror (traits);
        lumen::fuzz::OfflineFramingA proto (traits, mirror);
        madeOnce[model].input = &messages;
        proto.queueEveryKind (&madeOnce[model]);
        proto.queued.feed (proto, messages);
        lumen::fuzz::drainMessages();
        madeOnce[model].begin (nullptr);
        madeOnce[model].input = nullptr;
    }
    lumen::fuzz::endInput();
    return 0;
}
