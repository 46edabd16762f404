// Reply checks and device-message handler of the framing-A protocol object, every model: a
// protocol object whose queue holds its connect burst and a request of every other kind is fed
// the input's messages, as replies to a queued request or as the device's own messages. Each
// input has a fresh protocol object; each model's data mirror is made once and put back as it
// was made after every input. The requests that depend on nothing an input changes are made
// once per model and process, and the WAV export's and capture upload's chunk trains only by
// the inputs whose messages may reach them.
#include "OfflineProtocols.h"

namespace
{
const auto models = traits::all();
std::vector<lumen::fuzz::RequestsMadeOnce> madeOnce ((size_t) models.size());

/** A model's data mirror, and what it holds when made: making one reads the editor's settings
    file and fills every stored preset, which cost more than most inputs' parsing. */
struct Mirror
{
    std::unique_ptr<UserDataFramingA> mirror;
    std::unique_ptr<FramingAMirrorFields> asMade;
};
std::vector<Mirror> mirrors ((size_t) models.size());
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    lumen::fuzz::startJuce();
    lumen::fuzz::openVirtualPorts();   // the boot picture upload starts only on open ports
    lumen::fuzz::settleAtExit (KivMidiTransmissionFramingA::saveStepLimitMs + 500);
    for (size_t i = 0; i < mirrors.size(); ++i)
    {
        mirrors[i].mirror = std::make_unique<UserDataFramingA> (*models[i]);
        mirrors[i].asMade = std::make_unique<FramingAMirrorFields> (*models[i]);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t model = data[0] % mirrors.size();
    const auto& traits = *models[model];
    {
        const auto messages = lumen::fuzz::splitMessages (data + 1, size - 1);
        auto& mirror = *mirrors[model].mirror;
        lumen::fuzz::OfflineFramingA proto (traits, mirror);
        madeOnce[model].input = &messages;
        proto.queueEveryKind (&madeOnce[model]);
        proto.queued.feed (proto, messages);
        lumen::fuzz::drainMessages();
        madeOnce[model].begin (nullptr);
        madeOnce[model].input = nullptr;
    }
    lumen::fuzz::endInput();
    // Put back by the input itself, after whatever it posted has run, so that it frees what its
    // replies made the mirror hold (the fuzzer looks for leaks after an input that allocated
    // more than it freed).
    mirrors[model].mirror->reset (*mirrors[model].asMade);
    return 0;
}
