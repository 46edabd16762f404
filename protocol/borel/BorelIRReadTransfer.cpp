// The IR read-outs of a Borel preset export: the IRs of the exported slots read out of the device
// one after another, as one transfer whose result reaches the caller only when the device
// delivered all of it. Message thread; the read's end comes in on the MIDI input thread and is
// handed over.

#include "protocol/borel/KivMidiTransmissionBorel.h"

#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"

/** One readPresetIRs: the slots, the read under way and what has been read. */
class KivMidiTransmissionBorel::IRReadTransfer final : public TransferRun
{
public:
    IRReadTransfer (KivMidiTransmissionBorel& owner, std::vector<int> toRead, std::function<void (std::optional<IRsBySlot>)> whenDone,
                    IRReadFor why)
        : TransferRun (owner.runs), proto (owner), slots (std::move (toRead)), done (std::move (whenDone)), purpose (why)
    {
    }

    /** Starts the read of the next slot, or ends when none is left (message thread). */
    void readNext();
    /** Ends the run; an incomplete one tells the user (message thread). */
    void finish (bool complete);

private:
    KivMidiTransmissionBorel& proto;
    std::vector<int> slots;
    std::function<void (std::optional<IRsBySlot>)> done;
    const IRReadFor purpose;
    size_t next = 0;
    IRsBySlot irs;
    int reading = -1;   ///< index into slots of the read under way
};

bool KivMidiTransmissionBorel::readPresetIRs (std::vector<int> slots, std::function<void (std::optional<IRsBySlot>)> done, IRReadFor purpose)
{
    if (transferRunning())
        return false;
    std::vector<int> withIR;
    for (int slot : slots)
        if (purpose == IRReadFor::judgement || hasIR (slot))
            withIR.push_back (slot);
    runs.start (std::make_shared<IRReadTransfer> (*this, std::move (withIR), std::move (done), purpose))->readNext();
    return true;
}

bool KivMidiTransmissionBorel::isReadingIRs() const
{
    return runs.find<IRReadTransfer>() != nullptr;
}

void KivMidiTransmissionBorel::IRReadTransfer::readNext()
{
    if (hasEnded())
        return;
    if (next >= slots.size())
    {
        finish (true);
        return;
    }
    if (! proto.portsOpen())
    {
        finish (false);
        return;
    }

    const int index = (int) next++;
    reading = index;
    const int slot = slots[(size_t) index];
    const std::weak_ptr<TransferRun> weak (shared_from_this());
    proto.startIRRead (slot, {}, [this, weak, index, slot]
    {
        auto held = weak.lock();
        if (held == nullptr || hasEnded() || reading != index)
            return;
        if (! proto.irReadComplete())
        {
            finish (false);
            return;
        }
        irs[slot] = proto.receivedIR();
        readNext();
    });
    // A read that is dropped, or outlasts its time limit, ends this run through irReadFailed.
}

void KivMidiTransmissionBorel::IRReadTransfer::finish (bool complete)
{
    if (! end())
        return;
    if (! complete)
    {
        {
            const juce::ScopedLock sl (proto.stateLock);
            proto.pendingStep = nullptr;
        }
        // The export that asked for the read closes its own progress panel; a judgement's caller
        // tells what the missing IR means in its own words.
        if (purpose == IRReadFor::exportFile)
            ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
    }
    if (done)
        done (complete ? std::optional<IRsBySlot> (std::move (irs)) : std::nullopt);
}

void KivMidiTransmissionBorel::endIRRead()
{
    if (auto run = runs.find<IRReadTransfer>())
        run->finish (false);
}
