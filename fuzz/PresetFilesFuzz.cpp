// Preset files of every model, by size and by content, through the protocol objects' imports.
// Input: byte 0 picks the model, byte 1 the file's size (one the model accepts, padded with the
// content repeated, or the content's own size), the rest is the content.
#include "FuzzSupport.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/PresetFiles.h"

#include <algorithm>
#include <cstring>

namespace
{
const auto models = traits::all();

struct OfflineA final : KivMidiTransmissionFramingA
{
    using KivMidiTransmissionFramingA::KivMidiTransmissionFramingA;
    bool portsOpen() const override { return true; }
    void submit (const SysexBytes&, Check, Completion) override {}
    void submitProgramChange (int) override {}
};

struct OfflineB final : KivMidiTransmissionBorel
{
    void submit (const framingB::Bytes&, Check, Completion, int, Failed, int) override {}
};

/** The file's bytes, in a buffer kept for the process: a file of all presets is a megabyte,
    and a fresh one every input had the allocator map and fault in new pages each time. */
const std::vector<uint8_t>& fileBytes (const uint8_t* content, size_t n, uint8_t sizeChoice, const std::vector<size_t>& sizes)
{
    static std::vector<uint8_t> b;
    if (sizeChoice >= sizes.size() || sizes[sizeChoice] == 0)
    {
        b.assign (content, content + n);
        return b;
    }
    b.assign (sizes[sizeChoice], 0);
    if (n == 0)
        return b;
    // The content repeated: one copy, then the bytes filled so far doubled until the size.
    size_t filled = std::min (n, b.size());
    std::memcpy (b.data(), content, filled);
    while (filled < b.size())
    {
        const size_t more = std::min (filled, b.size() - filled);
        std::memcpy (b.data() + filled, b.data(), more);
        filled += more;
    }
    return b;
}
} // namespace

LUMEN_FUZZ_STARTS_JUCE

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // One choice per framing-A row, and the last for Borel.
    const int model = data[0] % (models.size() + 1);
    const uint8_t sizeChoice = data[1] & 7;
    if (model < models.size())
    {
        const auto& t = *models[(size_t) model];
        const auto& bytes = fileBytes (data + 2, size - 2, sizeChoice,
                                      { presetfile::recordSizeOf (t), presetfile::oldRecordSizeOf (t),
                                        presetfile::allFileSizeOf (t), presetfile::oldAllFileSizeOf (t) });
        const auto file = lumen::fuzz::writeScratch ("preset" + presetfile::extension (t), bytes.data(), bytes.size());
        {
            UserDataFramingA mirror (t);
            OfflineA proto (t, mirror);
            proto.importPreset (1, file);
            proto.importAllPresetList (file);
            lumen::fuzz::drainMessages();
        }
    }
    else
    {
        // Borel's files are settings containers around the records.
        const auto& payload = fileBytes (data + 2, size - 2, sizeChoice,
                                        { borelfile::recordSize, borelfile::oldRecordSize,
                                          borelfile::allFileSize, borelfile::oldAllFileSize });
        const auto file = lumen::fuzz::scratchFolder().getChildFile (juce::String ("preset") + borelfile::extension);
        if ((data[1] & 8) != 0)
            lumen::fuzz::writeInPlace (file, payload.data(), payload.size());
        else
            juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(),
                                                  file.getFullPathName());
        {
            OfflineB proto;
            proto.prepareConnect();
            proto.importPreset (1, file);
            proto.importAllPresetList (file);
            lumen::fuzz::drainMessages();
        }
        UserDataBorel::DestroyInstance();
    }
    lumen::fuzz::endInput();
    return 0;
}
