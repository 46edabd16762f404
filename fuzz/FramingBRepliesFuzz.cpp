// Reply checks and device-message handler of Borel's protocol object (framing B): its queue
// holds the connect burst and a request of every other kind, and is fed the input's messages.
#include "FuzzSupport.h"
#include "protocol/KivMidiTransmissionBorel.h"

namespace
{
struct Offline final : KivMidiTransmissionBorel
{
    lumen::fuzz::QueuedRequests<KivMidiTransmissionBorel> queued;

    void submit (const framingB::Bytes& bytes, Check check, Completion completion, int, Failed, int) override
    {
        queued.add (bytes.data(), bytes.size(), check, std::move (completion));
    }

    void queueEveryKind()
    {
        prepareConnect();
        queueConnectRequests ([] (int, void*, unsigned long) {});
        getAllPreset();
        framingB::Preset preset {};
        sendSavePreset (preset, 1, false, [] (int, void*, unsigned long) {});
        sendLoadPreset (preset, 2);
        switchPreset (1, 2);
        std::vector<uint8_t> record (100 + 8192, 0);   // an IR record: 100-byte header, 8192 IR bytes
        record[100] = 1;
        importIRSilent (record.data(), 0);
        importIR (record.data() + 100, 1);
        exportIR ([] (int, void*, unsigned long) {}, 0);
    }
};
} // namespace

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    {
        Offline proto;
        proto.queueEveryKind();
        proto.queued.feed (proto, data, size);
        lumen::fuzz::drainMessages();
    }
    lumen::fuzz::drainMessages();
    UserDataBorel::DestroyInstance();
    return 0;
}
