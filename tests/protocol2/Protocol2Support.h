#pragma once

#include "ProtocolTestSupport.h"
#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/ProtocolHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace lumen::test
{
/** Writes a WAV file: `channels[c]` are the samples of channel c (all the same length). */
inline bool writeWav (const juce::File& file, double rate, int bits, const std::vector<std::vector<float>>& channels)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels.size(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());
    for (size_t c = 0; c < channels.size(); ++c)
        buffer.copyFrom ((int) c, 0, channels[c].data(), (int) channels[c].size());
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** The bytes of a WAV file of one channel, written in memory. */
inline juce::MemoryBlock wavBytes (double rate, int bits, const std::vector<float>& samples)
{
    juce::MemoryBlock block;
    auto* stream = new juce::MemoryOutputStream (block, false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, 1, bits, {}, 0));
    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    return block;
}

/** A protocol object whose requests are recorded instead of sent. */
struct RecordingProtocol : KivMidiTransmissionFramingA
{
    using KivMidiTransmissionFramingA::KivMidiTransmissionFramingA;
    /** One request as the link would get it, with the transfer open when it was queued. */
    struct Request { SysexBytes bytes; Check check; std::shared_ptr<juce::KIV_MIDI_IO::Transfer> transfer; Completion completion; };
    std::vector<Request> sent;

    bool portsOpen() const override { return true; }
    void submit (const SysexBytes& bytes, Check check, Completion completion) override
    {
        sent.push_back ({ bytes, check, juce::KIV_MIDI_IO::ScopedTransfer::current(), std::move (completion) });
    }

    /** Byte 4 (command) and byte 5 (op) of every request, as cmd << 8 | op. */
    std::vector<int> kinds() const
    {
        std::vector<int> k;
        for (auto& r : sent)
            k.push_back (r.bytes[4] << 8 | r.bytes[5]);
        return k;
    }
    int offer (Check check, const SysexBytes& message, const SysexBytes& head = {})
    {
        juce::KIV_MIDI_IO::SendData data;
        if (! head.empty())
            data.message = juce::MidiMessage (head.data(), (int) head.size());
        return (this->*check) (juce::MidiMessage (message.data(), (int) message.size()), head.empty() ? nullptr : &data);
    }
    /** Offers `message` as the answer to the recorded request `head`, with its own check and completion. */
    int answer (const Request& head, const SysexBytes& message)
    {
        juce::KIV_MIDI_IO::SendData data;
        data.message = juce::MidiMessage (head.bytes.data(), (int) head.bytes.size());
        data.completion = head.completion;
        return (this->*head.check) (juce::MidiMessage (message.data(), (int) message.size()), &data);
    }
};

/** A recognisable group the model can hold: every byte `fill`, except a tempo of 100 and a
    name in every scene (the imports refuse groups of other tempi or names). */
inline std::vector<uint8_t> fillGroup (const FramingATraits& t, uint8_t fill)
{
    std::vector<uint8_t> group ((size_t) t.groupSize(), fill);
    for (int s = 0; s < t.sceneCount; ++s)
    {
        auto* scene = group.data() + s * t.scene.size;
        scene[t.scene.tempoHigh] = 0;
        scene[t.scene.tempoLow] = 100;
        std::fill (scene + t.scene.name, scene + t.scene.name + t.presetNameLength, (uint8_t) 'N');
    }
    return group;
}

/** Counts what the protocol objects ask of the shell. */
struct HostRecorder : ProtocolHost
{
    int progressSteps = 0, popupCloses = 0, progressCloses = 0, loadHints = 0;
    std::vector<std::pair<int, int>> progressPanels;  // total, type
    std::vector<Failure> failures;
    std::function<void()> onProgress;

    void addPresetProgress() override
    {
        ++progressSteps;
        if (onProgress)
            onProgress();
    }
    void closePopupPanel() override { ++popupCloses; }
    void closePresetProgressPanel() override { ++progressCloses; }
    void showLoadPresetHint() override { ++loadHints; }
    void showPresetProgressPanel (int total, int type) override { progressPanels.push_back ({ total, type }); }
    void showFailure (Failure kind) override { failures.push_back (kind); }
    std::vector<std::pair<int, juce::String>> unfitRecords;   // position, preset label
    void showUnfitPresetRecord (int position, const juce::String& label) override { unfitRecords.push_back ({ position, label }); }
    /** What a save dialog answers (none: cancelled). */
    juce::File saveTo;
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
    {
        done (saveTo);
    }
};

/** Installs a HostRecorder for the life of the object. */
struct ScopedHost
{
    ScopedHost() : host (std::make_shared<HostRecorder>()) { ProtocolHost::set (host); }
    ~ScopedHost() { ProtocolHost::set (nullptr); }
    HostRecorder* operator->() const { return host.get(); }
    std::shared_ptr<HostRecorder> host;
};

/** F0 43 58 70 cmd op, body, F7. */
inline SysexBytes replyOf (uint8_t cmd, uint8_t op, std::vector<uint8_t> body)
{
    SysexBytes m { 0xF0, 0x43, 0x58, 0x70, cmd, op };
    for (auto b : body)
        m.push_back (b);
    m.push_back (0xF7);
    return m;
}
} // namespace lumen::test
