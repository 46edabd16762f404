// The WAV export of a preset's IR: its samples read back from the device as one transfer of its
// own, then saved as a WAV file where the user chooses.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/codec/FramingARequests.h"
#include "protocol/IRWavExport.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"
#include "link/NotificationId.h"

#include <cstring>

using namespace framingA;

/** One WAV export: the slot it reads, the samples read so far and which chunks of them came. */
class KivMidiTransmissionFramingA::WavExportTransfer final : public TransferRun
{
public:
    WavExportTransfer (KivMidiTransmissionFramingA& owner, uint16_t irSlot)
        : TransferRun (owner.runs), proto (owner), slot (irSlot)
    {
    }

    /** Queues the reads of the slot's 64 sample chunks (message thread). */
    void send();
    /** Ends the export when the link holds none of its reads any more and it has not ended
        (the backstop; a closing port or a new connect ends it at once). Message thread. */
    void watch();

    void portsClosed() override { finish (End::cut); }
    /** The reads are gone with the queue (a connect starts): the export ends without a file. */
    void cancel() { finish (End::cut); }

private:
    enum class End
    {
        read,       ///< every chunk came: the save dialog opens
        cut,        ///< the reads were dropped (the link told the user) or the ports closed
        incomplete  ///< the reads ended without every chunk: the user is told
    };

    /** Chunk `index` came with its 32 samples (MIDI input thread). */
    void chunkRead (int index, const void* data, unsigned long size);
    /** Ends the export once, from any thread; the rest happens on the message thread. */
    void finish (End how);

    static constexpr int chunks = irSampleCount / 32;

    KivMidiTransmissionFramingA& proto;
    const uint16_t slot;
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> transfer;
    std::array<float, irSampleCount> samples {};   ///< last sample first; MIDI input thread
    uint64_t seen = 0;                             ///< bit n: chunk n came; MIDI input thread
};

void KivMidiTransmissionFramingA::exportIRAsWav (uint16_t slot)
{
    if (slot >= traits.presetCount)
    {
        // Nothing to read: the export ends at once, and the panel offers it again.
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
        return;
    }
    // The running export goes on; this one ends at once.
    if (isExportingIR())
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
        return;
    }
    auto run = runs.start (std::make_shared<WavExportTransfer> (*this, slot));
    run->send();
    run->watch();
}

bool KivMidiTransmissionFramingA::isExportingIR() const
{
    return runs.find<WavExportTransfer>() != nullptr;
}

void KivMidiTransmissionFramingA::endWavExports()
{
    for (auto& run : runs.findAll<WavExportTransfer>())
        run->cancel();
}

void KivMidiTransmissionFramingA::WavExportTransfer::send()
{
    auto self = shared_from_this();
    // One transfer: a read the device leaves unanswered drops the rest (the link tells the
    // user). The link may report it after the protocol object is gone: nothing runs then. The
    // transfer keeps its failure call and this export keeps the transfer, so the call holds the
    // export weakly: a strong hold would keep both alive after the export ended.
    std::weak_ptr<TransferRun> weakSelf = self;
    auto failed = runs.whileAlive ([this, weakSelf] {
        if (const auto alive = weakSelf.lock())
            finish (End::cut);
    });
    juce::KIV_MIDI_IO::ScopedTransfer train ([failed] (juce::KIV_MIDI_IO::Transfer::Failure) { buspost::later (failed); });
    transfer = train.getTransfer();
    for (int i = 0; i < chunks; ++i)
        proto.queue (request::getIRChunk (SYX_CMD_IR_DATA, slot, (uint16_t) (i * 32)), &KivMidiTransmissionFramingA::readIRChunkCheck,
                     [this, self, i] (int, void* data, unsigned long size) { chunkRead (i, data, size); });
}

void KivMidiTransmissionFramingA::WavExportTransfer::watch()
{
    // A closing port empties the queue without a word to the transfer: an export none of whose
    // reads is queued any more, and that has not ended, never will.
    watchQueue (saveStepLimitMs, [this] { return transfer; }, [this] { finish (End::incomplete); });
}

void KivMidiTransmissionFramingA::WavExportTransfer::chunkRead (int index, const void* data, unsigned long size)
{
    if (hasEnded() || data == nullptr || size != 32 * sizeof (float))
        return;
    std::memcpy (samples.data() + 32 * index, data, size);
    seen |= uint64_t { 1 } << index;
    if (index + 1 == chunks)
        finish (seen == ~uint64_t { 0 } ? End::read : End::incomplete);
}

void KivMidiTransmissionFramingA::WavExportTransfer::finish (End how)
{
    if (! end())
        return;
    if (how != End::read)
    {
        later ([how] {
            if (how == End::incomplete)
                ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
            // The export is over: its end lets the panels offer Export again.
            buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
        });
        return;
    }
    // MIDI input thread, after the last chunk: nothing writes the samples any more.
    later ([this, read = samples] {
        irwav::saveAs (read, juce::String (proto.mirror.getPresetIRRecord ((int) slot).nameText()));
    });
}
