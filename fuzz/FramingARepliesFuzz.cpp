// Reply checks and device-message handler of the framing-A protocol object, every model: a
// protocol object whose queue holds its connect burst and a request of every other kind is fed
// the input's messages, as replies to a queued request or as the device's own messages.
#include "FuzzSupport.h"
#include "protocol/FramingATraits.h"
#include "protocol/KivMidiTransmissionFramingA.h"

namespace
{
const FramingATraits* const models[] = { &traits::ostra, &traits::ostraPlus, &traits::cindra, &traits::borelPlus, &traits::elvar };

/** The protocol object with its port replaced by a list of queued requests. */
struct Offline final : KivMidiTransmissionFramingA
{
    using KivMidiTransmissionFramingA::KivMidiTransmissionFramingA;
    lumen::fuzz::QueuedRequests<KivMidiTransmissionFramingA> queued;

    void submit (const SysexBytes& bytes, Check check, Completion completion) override
    {
        queued.add (bytes.data(), bytes.size(), check, std::move (completion));
    }
    void submitProgramChange (int) override {}

    void queueEveryKind()
    {
        queueConnectRequests ([] (int, void*, unsigned long) {});
        const uint8_t order[16] {};
        getBPM(); getModuleLink(); setModuleLink (0, order); setSystemSet(); setDeviceState (1, 2);
        setCMD (1); getPedalSet(); setPedalSet(); setLoop(); setDrum(); getAllPreset();
        std::vector<uint8_t> group ((size_t) traits.groupSize(), 0);
        sendSavePreset (group.data(), 1);
        sendLoadPreset (group.data(), 2);
        getAllIRCrcAndName(); getCollectionAllIRCrcAndName();
        exportIR (0, false); exportIR (1, true);
        std::array<float, irSampleCount> block {};
        block[0] = 1.0f;
        loadIR (0, block.data());
        std::array<int16_t, irCurvePoints> curve {};
        loadIRCurve (0, curve.data(), false);
        loadIRCurve (1, curve.data(), true);
        loadCollectionIRCurve (0, curve.data());
        setIRCrcAndName (0, "A");
        setCollectionIRCrcAndName (0, "B");
        deleteIR (1); deleteCollectionIR (1); applyCollectionIR (0); pasteToIR (0, 1);
        if (traits.hasCaptureSlots)
        {
            std::array<uint8_t, 128> info {};
            setBlackBoxInfo (0, 0, info.data());
            std::vector<float> filter (1024, 0.0f);
            loadBlackBox (0, 0, 1, filter.data(), filter.data());
            deleteBlackBox (0, 1);
            resetAllBlackBoxName();
        }
        PresetSave save;
        save.group.assign ((size_t) traits.groupSize(), 0);
        save.target = 1;
        save.copyFrom = 0;
        savePreset (std::move (save), [] (bool) {});
    }
};
} // namespace

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& traits = *models[data[0] % std::size (models)];
    {
        UserDataFramingA mirror (traits);
        Offline proto (traits, mirror);
        proto.queueEveryKind();
        proto.queued.feed (proto, data + 1, size - 1);
        lumen::fuzz::drainMessages();
    }
    lumen::fuzz::drainMessages();
    return 0;
}
