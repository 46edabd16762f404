// The boot picture upload: the picture's chunks go out one at a time, each from the MIDI input
// thread as the device's acknowledgement of the one before is taken. The acknowledgements name
// no chunk: one that reached the port before a chunk was handed to the link answers an earlier
// chunk (a repeat right behind its answer, or an answer the input thread of a loaded machine
// takes late), whenever the input thread gets to it; a chunk that went out more than once (its
// answer came after the link's wait) keeps the next one back until the answers to all its
// sendings are in, so that none of them is taken for a later chunk's. A train whose end leaves a
// doubt (a repeat stood in for the last chunk's answer and the closing one did not follow) sends
// its last chunk once more, alone: the device's answer to it settles the train, and only an
// answer that says the picture is still incomplete sends it again whole.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/codec/FramingAReplies.h"
#include "protocol/framingA/FramingARequestHead.h"
#include "protocol/RequestHold.h"
#include "protocol/TransferRun.h"
#include "link/NotificationId.h"
#include "link/PortArrival.h"

#include <limits>
#include <utility>

using namespace framingA;

/** One uploadBootPicture: the picture, the train of chunks under way and the progress shown. */
class KivMidiTransmissionFramingA::BootPictureTransfer final : public TransferRun
{
public:
    BootPictureTransfer (KivMidiTransmissionFramingA& owner, std::vector<uint8_t> picture, std::shared_ptr<void> holds)
        : TransferRun (owner.runs), proto (owner), data (std::move (picture)), chunks ((int) (data.size() / chunkBytes)),
          held (std::move (holds))
    {
    }

    int total() const noexcept { return (int) data.size(); }

    /** Sends the whole picture once more, from its first chunk (message thread). */
    void send();
    /** Ends the upload when no acknowledgement is taken for saveStepLimitMs (message thread). */
    void watch (int takenBefore = 0);
    /** Ends the upload without a word: nothing more is queued, answers still coming are taken
        and ignored. */
    void cancel()
    {
        if (end())
            letGo();
    }
    /** An acknowledgement no chunk's check claimed, with its status (-1: none) (MIDI input
        thread). */
    void unclaimedAck (int status);

    void portsClosed() override { finish (false); }

    static constexpr int chunkBytes = 128;

private:
    /** The check of chunk `index` of train `sending`, handed to the link when the millisecond
        counter read `queuedMs` (MIDI input thread, the link's lock held). */
    int check (int sending, int index, double queuedMs, const juce::MidiMessage& m, const SendData* head);
    /** Queues chunk `index` of train `sending` (any thread). */
    void queueChunk (int sending, int index);
    /** The wait after the end of an unclear train is over: its last chunk goes once more, alone
        (message thread). */
    void trainOver (int sending);
    /** The train's end stays in doubt after its last chunk went again: the whole picture goes
        once more, or the upload fails after maxBootPictureSendings trains (message thread). */
    void sendAgain (int sending);
    /** A wait after the last chunk's answer, whose status said nothing, is over: `seenBefore`
        is the count of answers seen when it began (message thread). */
    void settle (int sending, int seenBefore);
    /** A wait for the answers still owed to chunk `index`, which went out more than once, is
        over: `seenBefore` is the count of answers seen when it began (message thread). */
    void holdOver (int sending, int index, int seenBefore);
    /** Lets chunk `index + 1` go once chunk `index` is held no longer: its owed answers came, or
        stopped coming (any thread, not under the link's lock). */
    void release (int sending, int index);
    /** Shows the progress of train `sending` if it rose since the last post (message thread). */
    void postProgress (int sending);
    void finish (bool ok);
    void letGo()
    {
        const juce::ScopedLock sl (lock);
        held.reset();
    }

    KivMidiTransmissionFramingA& proto;
    const std::vector<uint8_t> data;
    const int chunks;

    juce::CriticalSection lock;
    std::shared_ptr<void> held;   ///< the RequestHold shares open at the start, let go at the end
    int train = 0;                ///< trains begun; the number of the one under way
    int answered = 0;             ///< chunks of the train under way acknowledged
    int taken = 0;                ///< acknowledgements taken over every train (the backstop's measure)
    int progress = 0;             ///< bytes acknowledged in this train, to be shown
    int progressShown = 0;        ///< the value of the last PROGRESS posted in this train
    bool progressPending = false; ///< a PROGRESS post is on its way to the message thread
    /** Every chunk of a train without a resend is counted, but the answer taken for the last
        said "progress": the device's closing acknowledgement may still come. */
    bool awaitingClose = false;
    /** The last chunk went once more, alone, after the train's end left a doubt (trainOver):
        the answer its check takes settles the train. */
    bool confirming = false;
    /** Acknowledgements of the train under way seen, claimed by a chunk or not. */
    int seen = 0;
    /** The chunk whose answer was taken while further sendings of it were still unanswered: the
        next chunk waits until they are answered (`owed` reaches 0) or their answers stop, or a
        late answer to it would be taken for the next chunk's. -1 while none is held. */
    int holding = -1;
    int owed = 0;
    /** The train's one link transfer: a chunk dropped unanswered drops what is queued of it. */
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> link;
};

bool KivMidiTransmissionFramingA::uploadBootPicture (std::vector<uint8_t> data)
{
    if (! OperationGate::mayStart())
        return false;
    constexpr size_t chunk = BootPictureTransfer::chunkBytes;
    auto* midi = KivMidi::GetInstancePtr();
    if (data.empty() || data.size() % chunk != 0 || data.size() > (size_t) std::numeric_limits<int32_t>::max()
        || midi == nullptr || midi->getMidiIO() == nullptr || ! midi->getMidiIO()->isInputOpen() || ! midi->getMidiIO()->isOutputOpen())
        return false;
    if (runs.find<BootPictureTransfer>() != nullptr)
        return false;

    auto run = runs.start (std::make_shared<BootPictureTransfer> (*this, std::move (data), RequestHold::current()));
    run->watch();
    run->send();
    return true;
}

bool KivMidiTransmissionFramingA::isBootPictureUploading() const
{
    return runs.find<BootPictureTransfer>() != nullptr;
}

void KivMidiTransmissionFramingA::cancelBootPicture()
{
    if (auto run = runs.find<BootPictureTransfer>())
        run->cancel();
}

void KivMidiTransmissionFramingA::bootAckUnclaimed (int status)
{
    if (auto run = runs.find<BootPictureTransfer>())
        run->unclaimedAck (status);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::send()
{
    auto chunkTransfer = std::make_shared<juce::KIV_MIDI_IO::Transfer>();
    int sending = 0;
    {
        const juce::ScopedLock sl (lock);
        sending = ++train;
        answered = progress = progressShown = seen = owed = 0;
        holding = -1;
        progressPending = awaitingClose = confirming = false;
        link = chunkTransfer;
    }
    queueChunk (sending, 0);
    buspost::nowInt (NOTIFY_BOOT_PICTURE_START, total());
}

void KivMidiTransmissionFramingA::BootPictureTransfer::watch (int takenBefore)
{
    // A port that closes drops the queued chunk unsent without a word, so the upload also ends
    // when no chunk was acknowledged for as long as a chunk may stay unanswered in all.
    afterDelay (saveStepLimitMs, [this, takenBefore]
    {
        int now = 0;
        {
            const juce::ScopedLock sl (lock);
            now = taken;
        }
        if (hasEnded())
            return;
        if (now == takenBefore)
            finish (false);
        else
            watch (now);
    });
}

void KivMidiTransmissionFramingA::BootPictureTransfer::queueChunk (int sending, int index)
{
    std::shared_ptr<juce::KIV_MIDI_IO::Transfer> chunkTransfer;
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded() || sending != train)
            return;
        chunkTransfer = link;
    }
    const auto offset = (uint32_t) index * (uint32_t) chunkBytes;
    auto self = std::static_pointer_cast<BootPictureTransfer> (shared_from_this());
    // Read before the chunk reaches the link, so no answer to it can have reached the port earlier.
    const double queuedMs = juce::Time::getMillisecondCounterHiRes();
    auto check = [self, sending, index, queuedMs] (const juce::MidiMessage& m, const SendData* head)
    {
        return self->check (sending, index, queuedMs, m, head);
    };
    // The link may drop the chunk after the protocol object is gone: nothing is called then.
    auto dropped = runs.whileAlive ([self] { self->finish (false); });
    proto.submitChunk (request::bootPictureChunk (offset, data.data() + offset), std::move (check),
                       [dropped] (const SendData&) { dropped(); }, std::move (chunkTransfer));
}

int KivMidiTransmissionFramingA::BootPictureTransfer::check (int sending, int index, double queuedMs, const juce::MidiMessage& m,
                                                               const SendData* head)
{
    // Any 61 03 answers a chunk; its status (byte 6), when there is one, says only whether the
    // device holds the whole picture.
    const auto bytes = framingA::head::view (m);
    if (! reply::ack (bytes, SYX_CMD_BOOTUP_PICTURE, SYX_OP_ACK))
        return juce::SEND_CHECK_NOT_MINE;
    // An acknowledgement that reached the port before this chunk was handed to the link answers
    // an earlier one, however late the input thread takes it: the device's repeat of the answer
    // just taken, which arrived right behind it, or the answer to another sending of the chunk
    // before. Taken here, it would let the chunks run ahead of the device's answers.
    if (head == nullptr || head->sendCount == 0 || juce::portReceivedBefore (m, queuedMs))
        return juce::SEND_CHECK_NOT_MINE;
    const auto status = reply::ackStatus (bytes, SYX_CMD_BOOTUP_PICTURE, SYX_OP_ACK, 6);
    const bool saysProgress = status && *status == 2;
    const bool saysComplete = status && *status == 3;

    enum class Next { chunk, hold, done, unclear, settle, again } next = Next::chunk;
    bool showNow = false, showLater = false;
    int acked = 0, seenNow = 0;
    {
        const juce::ScopedLock sl (lock);
        if (sending == train)
            ++seen;
        // Each chunk counts one answer, once, and only while its train runs.
        if (hasEnded() || sending != train || (! confirming && answered != index))
            return juce::SEND_CHECK_DONE;
        if (confirming)
        {
            // The last chunk, sent alone after an unclear end: nothing else of the train is out,
            // and the device answers its last chunk with "complete".
            ++taken;
            confirming = awaitingClose = false;
            next = saysComplete ? Next::done : Next::again;
        }
        else
        {
            answered = index + 1;
            ++taken;
            acked = answered * chunkBytes;
            seenNow = seen;
            if (answered == chunks)
            {
                // Every chunk before went on only once all its sendings were answered (or their
                // answers stopped), so no late answer stands in for this one; a repeated answer
                // that left the device after this chunk went out may. The answer taken for the
                // last chunk is the device's unless it says the device still waits for more (a
                // repeat did: the closing one may still come). An answer whose status says
                // neither may be a repeat of an earlier chunk's, taken for this one: the device
                // has answered the last chunk once its answers stop. A further sending of the
                // last chunk answers as it does.
                if (saysProgress)
                {
                    next = Next::unclear;
                    awaitingClose = true;
                }
                else if (saysComplete)
                    next = Next::done;
                else
                {
                    next = Next::settle;
                    awaitingClose = true;
                }
            }
            else
            {
                // The progress follows the chunks acknowledged, whatever their status says. The
                // first one is shown at once, with its own value (an upload faster than the post
                // interval still shows one before its end); after it one post carries every
                // acknowledgement that arrives until it runs.
                progress = acked;
                showNow = progressShown == 0 && ! progressPending;
                if (showNow)
                    progressShown = acked;
                else
                    showLater = ! std::exchange (progressPending, true);
                // The chunk went out again after the link's wait: the answer taken may be the
                // first sending's, late, and the device answers each sending. The next chunk goes
                // once the rest are in, or have stopped coming.
                if (head->sendCount > 1)
                {
                    next = Next::hold;
                    holding = index;
                    owed = head->sendCount - 1;
                }
            }
        }
    }

    switch (next)
    {
        case Next::done:
            finish (true);
            break;
        case Next::again:
            afterDelay (0, [this, sending] { sendAgain (sending); });
            break;
        case Next::unclear:
            // Stray answers of this train arrive meanwhile and are ignored, so none is taken for
            // a chunk of the next one.
            afterDelay (bootChunkWaitMs, [this, sending] { trainOver (sending); });
            break;
        case Next::settle:
            afterDelay (bootChunkWaitMs, [this, sending, seenNow] { settle (sending, seenNow); });
            break;
        case Next::chunk:
        case Next::hold:
            if (showNow)
                buspost::later ([acked] { buspost::nowInt (NOTIFY_BOOT_PICTURE_PROGRESS, acked); });
            if (showLater)
            {
                auto self = std::static_pointer_cast<BootPictureTransfer> (shared_from_this());
                buspost::afterDelay (bootProgressIntervalMs, runs.whileAlive ([self, sending] { self->postProgress (sending); }));
            }
            if (next == Next::hold)
                afterDelay (bootChunkWaitMs, [this, sending, index, seenNow] { holdOver (sending, index, seenNow); });
            else
                queueChunk (sending, index + 1);
            break;
    }
    return juce::SEND_CHECK_DONE;
}

void KivMidiTransmissionFramingA::BootPictureTransfer::unclaimedAck (int status)
{
    int sending = 0, released = -1;
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded())
            return;
        // The device still answers: the upload is not silent.
        ++seen;
        ++taken;
        // An answer owed to the held chunk (nothing else is out while it is held).
        if (holding >= 0)
        {
            if (--owed > 0)
                return;
            sending = train;
            released = holding;
        }
        else
        {
            if (! awaitingClose || status != 3)
                return;
            awaitingClose = false;
        }
    }
    if (released >= 0)
    {
        release (sending, released);
        return;
    }
    // The device's closing acknowledgement: it holds the last chunk.
    finish (true);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::holdOver (int sending, int index, int seenBefore)
{
    int seenNow = 0;
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded() || sending != train || holding != index)
            return;
        seenNow = seen;
    }
    // Answers to it still came during the wait: wait for the rest.
    if (seenNow != seenBefore)
    {
        afterDelay (bootChunkWaitMs, [this, sending, index, seenNow] { holdOver (sending, index, seenNow); });
        return;
    }
    // A sending whose answer was lost: one answer came after the chunk went out, and none of the
    // chunk before was still owed, so it was this chunk's.
    release (sending, index);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::release (int sending, int index)
{
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded() || sending != train || holding != index)
            return;
        holding = -1;
        owed = 0;
    }
    queueChunk (sending, index + 1);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::trainOver (int sending)
{
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded() || sending != train || ! awaitingClose || confirming)
            return;
        confirming = true;
    }
    // The closing acknowledgement has not come, or a loaded machine has not taken it yet: the
    // chunk in doubt is the last one, whose own answer was not seen. It goes again alone; a
    // closing acknowledgement that reached the port before it still ends the upload
    // (unclaimedAck), and the device's answer to it settles the train (check). Unanswered after
    // the link's sends, the upload fails.
    queueChunk (sending, chunks - 1);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::sendAgain (int sending)
{
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded() || sending != train)
            return;
    }
    // The device says it does not hold the whole picture, and nothing reads it back: the
    // picture goes again whole, until a train goes through without doubt.
    if (sending < maxBootPictureSendings)
        send();
    else
        finish (false);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::settle (int sending, int seenBefore)
{
    int seenNow = 0;
    {
        const juce::ScopedLock sl (lock);
        if (hasEnded() || sending != train)
            return;
        seenNow = seen;
    }
    // Answers still came during the wait (repeats, or the device still working through chunks
    // whose answers were taken early): wait for them to stop.
    if (seenNow != seenBefore)
    {
        afterDelay (bootChunkWaitMs, [this, sending, seenNow] { settle (sending, seenNow); });
        return;
    }
    finish (true);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::postProgress (int sending)
{
    int shown = 0;
    {
        const juce::ScopedLock sl (lock);
        // An upload that has ended shows its end, never a progress after it; a train that
        // followed shows its own.
        if (hasEnded() || sending != train)
            return;
        progressPending = false;
        if (progress <= progressShown)
            return;
        shown = progressShown = progress;
    }
    buspost::nowInt (NOTIFY_BOOT_PICTURE_PROGRESS, shown);
}

void KivMidiTransmissionFramingA::BootPictureTransfer::finish (bool ok)
{
    if (! end())
        return;
    int acked = 0;
    {
        const juce::ScopedLock sl (lock);
        acked = answered * chunkBytes;
        held.reset();
    }
    const int value = ok ? total() : acked;
    buspost::later ([ok, value] { buspost::nowInt (ok ? NOTIFY_BOOT_PICTURE_DONE : NOTIFY_BOOT_PICTURE_FAILED, value); });
}
