// Writes seed inputs for the protocol and preset-file fuzz harnesses from the simulated devices:
// every request the harness's protocol object queues is answered by the simulated device of its
// model, and the answers are grouped by kind of request into inputs in the harness's format;
// preset files are records of the simulated devices' presets.
//
// Usage: fuzz_seed_corpus <folder>   (writes <folder>/fuzz_framing_a_replies, ...b_replies,
// ...preset_files). Minimise the result into fuzz/corpus with the harness's -merge=1.
#include "OfflineProtocols.h"
#include "protocol/codec/BorelPresetFiles.h"
#include "protocol/framingA/PresetFiles.h"
#include "tests/sim/SimResponder.h"

#include <cstdio>
#include <map>

using namespace lumen;

namespace
{
struct Model
{
    const FramingATraits* traits;   // null: Borel
    const sim::SimModelTraits* sim;
};

/** Every framing-A row in the harnesses' order (a seed's first byte picks the row by its index),
    then Borel, each with the simulated device of its name; empty when a model has none. */
std::vector<Model> seedModels()
{
    std::vector<Model> models;
    for (const auto* row : traits::all())
        models.push_back ({ row, sim::findSimModel ((const char*) row->modelName) });
    models.push_back ({ nullptr, sim::findSimModel ((const char*) traits::borel.modelName) });
    for (const auto& m : models)
        if (m.sim == nullptr)
        {
            std::fprintf (stderr, "fuzz_seed_corpus: the model %s has no simulated device\n",
                          m.traits != nullptr ? (const char*) m.traits->modelName : (const char*) traits::borel.modelName);
            return {};
        }
    return models;
}

constexpr size_t maxSeedBytes = 24 * 1024;   // a whole IR read-back fits

void write (const juce::File& folder, const juce::String& name, const std::vector<uint8_t>& bytes)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());
}

/** Answers every queued request from a device in its seeded state and writes, per kind of
    request (its first `keyBytes` bytes: the framing's head and command), one input: `prefix` then each answer as a piece offered to
    every queued request (head 0xFE). */
void answerAll (const juce::File& folder, const juce::String& name, uint8_t prefix, size_t keyBytes,
                fuzz::QueuedRequests& queued, const sim::SimModelTraits& simTraits)
{
    auto state = sim::seedState (simTraits, 7);
    auto responder = sim::makeResponder (simTraits);
    std::vector<std::pair<sim::Bytes, std::vector<uint8_t>>> groups;   // kind, input
    for (size_t i = 0; i < queued.size(); ++i)
    {
        const auto* r = queued.requestAt (i);
        const auto* raw = r->message.getRawData();
        const sim::Bytes bytes (raw, raw + r->message.getRawDataSize());
        const sim::Bytes key (bytes.begin(), bytes.begin() + (long) std::min (keyBytes, bytes.size()));
        const auto response = responder->respond (state, bytes, false);
        if (response.replies.empty())
            continue;
        if (groups.empty() || groups.back().first != key)
            groups.push_back ({ key, { prefix } });
        auto& input = groups.back().second;
        for (const auto& reply : response.replies)
        {
            if (input.size() + reply.size() + 1 > maxSeedBytes)
                break;
            input.push_back (fuzz::FuzzMessage::anyHead);
            input.insert (input.end(), reply.begin(), reply.end());
            if (input.back() != 0xF7)
                input.push_back (0xF7);
        }
    }
    std::map<sim::Bytes, int> seen;
    for (const auto& [key, input] : groups)
        write (folder, name + "-" + juce::String::toHexString (key.data() + keyBytes - 3, (int) key.size() - (int) keyBytes + 3, 0) + "-"
                           + juce::String (seen[key]++), input);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: fuzz_seed_corpus <folder>\n");
        return 2;
    }
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    fuzz::startJuce();
    fuzz::openVirtualPorts();

    const auto models = seedModels();
    if (models.empty())
        return 1;
    for (size_t m = 0; m < models.size(); ++m)
    {
        const auto& model = models[m];
        const auto& simTraits = *model.sim;
        const juce::String name (simTraits.modelName);
        if (model.traits != nullptr)
        {
            const auto& t = *model.traits;
            {
                UserDataFramingA mirror (t);
                fuzz::OfflineFramingA proto (t, mirror);
                proto.queueEveryKind();
                answerAll (out.getChildFile ("fuzz_framing_a_replies"), name, (uint8_t) m, 6, proto.queued, simTraits);
            }
            // A single-patch record of a seeded preset with its IR, at the record's size and
            // repeated to the all-patch file's size.
            const auto state = sim::seedState (simTraits, 7);
            LocalIRRecord ir;
            ir.irIndex = 1;
            ir.irValid = state.presetIrs[1].crc();
            std::copy_n (state.presetIrs[1].record.begin() + 4, 32, ir.irName.begin());
            std::copy (state.presetIrs[1].samples.begin(), state.presetIrs[1].samples.end(), ir.irData.begin());
            const auto record = presetfile::recordBytes (t, 1, state.presets[1], ir);
            for (uint8_t sizeChoice : { 0, 2 })
            {
                std::vector<uint8_t> input { (uint8_t) m, sizeChoice };
                input.insert (input.end(), record.begin(), record.end());
                write (out.getChildFile ("fuzz_preset_files"), name + "-record-" + juce::String (sizeChoice), input);
            }
        }
        else
        {
            for (bool exportRead : { false, true })
            {
                fuzz::OfflineBorel proto;
                proto.queueEveryKind (exportRead);
                answerAll (out.getChildFile ("fuzz_framing_b_replies"), name + (exportRead ? "-export" : "-read"),
                           exportRead ? 1 : 0, 8, proto.queued, simTraits);
                UserDataBorel::DestroyInstance();
            }
            const auto state = sim::seedState (simTraits, 7);
            framingB::Preset preset {};
            std::copy_n (state.presets[1].begin(), std::min (preset.size(), state.presets[1].size()), preset.begin());
            std::vector<uint8_t> irBytes (8192);
            for (size_t i = 0; i < irBytes.size(); ++i)
                irBytes[i] = (uint8_t) (i * 37);
            const auto record = borelfile::buildRecord (1, preset, irBytes.data());
            for (uint8_t sizeChoice : { 0, 2, 8 })   // in a container (at two sizes) and bare
            {
                std::vector<uint8_t> input { (uint8_t) m, sizeChoice };
                input.insert (input.end(), record.begin(), record.end());
                write (out.getChildFile ("fuzz_preset_files"), name + "-record-" + juce::String (sizeChoice), input);
            }
        }
        fuzz::drainMessages();
    }
    return 0;
}
