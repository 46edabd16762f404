// Filling a capture slot: the info record and the data packets of the two filters as one
// transfer, sent again whole when its train had a message resent.

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/TransferRun.h"
#include "link/NotificationId.h"

#include <algorithm>

using namespace framingA;

/** One uploadCapture: what it sends, how often it went out, and the result. */
class KivMidiTransmissionFramingA::CaptureUploadTransfer final : public TransferRun
{
public:
    CaptureUploadTransfer (KivMidiTransmissionFramingA& owner, uint8_t header, uint8_t captureSlot, uint8_t captureType,
                           const uint8_t* info128, const float* filter1, const float* filter2, std::function<void (bool)> whenDone)
        : TransferRun (owner.runs), proto (owner), headerByte (header), slot (captureSlot), type (captureType),
          withInfo (info128 != nullptr), done (std::move (whenDone))
    {
        if (info128 != nullptr)
            std::copy (info128, info128 + 128, info.begin());
        first.assign (filter1, filter1 + 1024);
        second.assign (filter2, filter2 + 1024);
    }

    /** Queues the whole capture once more (any thread that may queue). */
    void send();

    void portsClosed() override { finish (false); }

private:
    /** The device answered the last packet of a sending whose train had a message `resent`
        or not (message thread). */
    void lastAnswered (bool resent);
    /** The device may lack part of the capture: it goes again whole, up to maxSendings in all,
        else the upload fails (message thread). */
    void sendAgainOrFail();
    void finish (bool ok)
    {
        if (end() && done)
            done (ok);
    }

    /** A capture whose train had a message resent is sent again whole, up to this many times in all. */
    static constexpr int maxSendings = 3;

    KivMidiTransmissionFramingA& proto;
    uint8_t headerByte = 0, slot = 0, type = 0;
    bool withInfo = false;
    std::array<uint8_t, 128> info {};
    std::vector<float> first, second;
    std::function<void (bool)> done;
    int sendings = 0;   ///< times the whole capture went out (message thread)
};

void KivMidiTransmissionFramingA::uploadCapture (uint8_t headerByte, uint8_t slot, uint8_t type, const uint8_t* info128,
                                                 const float* filter1, const float* filter2, std::function<void (bool)> done)
{
    if (! OperationGate::mayStart())
        return;
    runs.start (std::make_shared<CaptureUploadTransfer> (*this, headerByte, slot, type, info128, filter1, filter2, std::move (done)))->send();
}

void KivMidiTransmissionFramingA::loadBlackBox (uint8_t headerByte, uint8_t slot, uint8_t type, const float* filter1, const float* filter2)
{
    uploadCapture (headerByte, slot, type, nullptr, filter1, filter2, {});
}

void KivMidiTransmissionFramingA::CaptureUploadTransfer::send()
{
    ++sendings;
    auto self = shared_from_this();
    // The info record and the data are one transfer: a lost or refused message drops the rest,
    // so the slot's name is not sent without its filters. The link may report the failure after
    // the protocol object is gone: nothing is called then.
    auto failed = runs.whileAlive ([this, self] { finish (false); });
    juce::KIV_MIDI_IO::ScopedTransfer transfer ([failed] (juce::KIV_MIDI_IO::Transfer::Failure) { buspost::later (failed); });
    const std::weak_ptr<juce::KIV_MIDI_IO::Transfer> train (transfer.getTransfer());
    if (withInfo)
        proto.queue (request::setBlackBoxInfo (headerByte, slot, info.data()), &KivMidiTransmissionFramingA::setBlackBoxInfo_Check);
    const auto packets = request::loadBlackBox (headerByte, slot, type, first.data(), second.data());
    for (size_t i = 0; i < packets.size(); ++i)
    {
        Completion completion;
        // The acknowledgement of the last packet ends the upload.
        if (i + 1 == packets.size())
            completion = [this, self, train] (int, void*, unsigned long) {
                const auto sent = train.lock();
                const bool resent = sent != nullptr && sent->wasResent();
                later ([this, resent] { lastAnswered (resent); });
            };
        proto.queue (packets[i], &KivMidiTransmissionFramingA::loadBlackBox_Check, std::move (completion));
    }
}

void KivMidiTransmissionFramingA::CaptureUploadTransfer::lastAnswered (bool resent)
{
    if (hasEnded())
        return;
    // After a resend, an acknowledgement that does not name its packet may have stood in for one
    // the device never took. Nothing reads a slot's filters back, so the capture goes again
    // whole, until it goes through without one.
    if (resent)
    {
        sendAgainOrFail();
        return;
    }
    if (! withInfo)
    {
        buspost::now (NOTIFY_CAPTURE_LOADED);
        finish (true);
        return;
    }
    // The info record's answer names nothing: a repeat of an earlier one looks the same. The
    // record is read back (the program's copy of it takes the device's), and the capture holds
    // only when it reads as sent; else it goes again whole, into the same slot.
    auto self = shared_from_this();
    auto failed = runs.whileAlive ([this, self] { finish (false); });
    juce::KIV_MIDI_IO::ScopedTransfer reading ([failed] (juce::KIV_MIDI_IO::Transfer::Failure) { buspost::later (failed); });
    proto.queue (request::getBlackBoxInfo (slot), &KivMidiTransmissionFramingA::readBlackBoxInfoCheck,
                 [this, self] (int, void* data, unsigned long size) {
                     // MIDI input thread: the record as the device holds it.
                     std::vector<uint8_t> held;
                     if (data != nullptr)
                         held.assign (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size);
                     later ([this, held] {
                         if (hasEnded())
                             return;
                         if (held.size() == info.size() && std::equal (info.begin(), info.end(), held.begin()))
                         {
                             buspost::now (NOTIFY_CAPTURE_LOADED);
                             finish (true);
                         }
                         else
                             sendAgainOrFail();
                     });
                 });
}

void KivMidiTransmissionFramingA::CaptureUploadTransfer::sendAgainOrFail()
{
    if (sendings < maxSendings)
        send();
    else
        finish (false);
}
