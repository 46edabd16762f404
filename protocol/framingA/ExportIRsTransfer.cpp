// The IRs a preset export needs: the local IR cache of the exported slots brought in step with
// the device before their files are written.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/TransferRun.h"

namespace
{
/** Rounds of record reads before the wait gives up on a slot whose IR did not arrive. */
constexpr int irWaitRounds = 3;
/** How often a running wait looks whether its ports are still open, ms. */
constexpr int portWatchMs = 250;
} // namespace

/** One readPresetIRsForExport: the slots it waits for and its round of record reads. */
class KivMidiTransmissionFramingA::ExportIRsTransfer final : public TransferRun
{
public:
    ExportIRsTransfer (KivMidiTransmissionFramingA& owner, std::vector<int> exported, std::function<void (std::vector<int>)> whenDone)
        : TransferRun (owner.runs), proto (owner), slots (std::move (exported)), done (std::move (whenDone))
    {
    }

    /** Reads the records of the slots still missing again, or ends (message thread). */
    void nextRound();

private:
    /** Ends the wait when the ports closed during round `of` (message thread). */
    void watch (int of);
    void finish()
    {
        if (end() && done)
            done (proto.presetIRsNotCached (slots));
    }

    KivMidiTransmissionFramingA& proto;
    std::vector<int> slots;
    std::function<void (std::vector<int>)> done;
    int round = 0;
};

std::vector<int> KivMidiTransmissionFramingA::presetIRsNotCached (const std::vector<int>& slots) const
{
    std::vector<int> missing;
    for (int slot : slots)
    {
        const auto record = mirror.getPresetIRRecord (slot);   // empty outside the table
        if (record.crc == 0)
            continue;
        const auto cached = mirror.loadLocalIRData ((uint8_t) slot);
        if (cached.irValid == 0 || cached.nameText() != record.nameText())
            missing.push_back (slot);
    }
    return missing;
}

bool KivMidiTransmissionFramingA::readPresetIRsForExport (std::vector<int> slots, std::function<void (std::vector<int>)> done)
{
    if (isWaitingForExportIRs())
        return false;
    std::vector<int> exported;
    for (int slot : slots)
        if (slot >= 0 && slot < traits.presetCount)
            exported.push_back (slot);
    runs.start (std::make_shared<ExportIRsTransfer> (*this, std::move (exported), std::move (done)))->nextRound();
    return true;
}

bool KivMidiTransmissionFramingA::isWaitingForExportIRs() const
{
    return runs.find<ExportIRsTransfer>() != nullptr;
}

void KivMidiTransmissionFramingA::ExportIRsTransfer::nextRound()
{
    if (hasEnded())
        return;
    // Each round reads the records of the slots still missing again: its answers come after
    // every read-back queued before it, and start another read-back where one failed.
    const auto targets = proto.presetIRsNotCached (slots);
    if (targets.empty() || round >= irWaitRounds || ! proto.portsOpen())
    {
        finish();
        return;
    }
    const int current = ++round;
    auto self = shared_from_this();
    // Behind the background read-backs, whose end these answers must follow.
    juce::KIV_MIDI_IO::ScopedBackground background;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        Completion last;
        if (i + 1 == targets.size())
            last = [this, self, current] (int, void*, unsigned long) {
                later ([this, current] {
                    if (round == current)
                        nextRound();
                });
            };
        proto.getIRCrcAndName ((uint8_t) targets[i], std::move (last));
    }

    watch (current);
}

void KivMidiTransmissionFramingA::ExportIRsTransfer::watch (int of)
{
    // A closing port empties the queue without calling anything: the wait looks for itself.
    afterDelay (portWatchMs, [this, of] {
        if (hasEnded() || round != of)
            return;
        if (proto.portsOpen())
            watch (of);
        else
            finish();
    });
}
