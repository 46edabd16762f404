// The WAV export of a Borel preset's IR: the IR read out of the device, then saved as a WAV file
// where the user chooses. Message thread; the read's end comes in on the MIDI input thread and
// is handed over.

#include "protocol/borel/KivMidiTransmissionBorel.h"

#include "protocol/BusPost.h"
#include "protocol/IRWavExport.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"
#include "link/NotificationId.h"

#include <cstring>

using namespace framingB;

/** One exportIR: the slot whose IR it reads. */
class KivMidiTransmissionBorel::WavExportTransfer final : public TransferRun
{
public:
    WavExportTransfer (KivMidiTransmissionBorel& owner, int irSlot) : TransferRun (owner.runs), proto (owner), slot (irSlot) {}

    /** Starts the read (message thread). */
    void start (Completion completion);
    /** Ends the export without a file and tells the user (message thread). */
    void fail();

private:
    /** The device ended the read (message thread). */
    void readEnded();

    KivMidiTransmissionBorel& proto;
    const int slot;
};

bool KivMidiTransmissionBorel::exportIR (Completion completion, int slot)
{
    if (slot < 0 || slot >= 128)
    {
        // Nothing to read: the export ends at once, and the popup offers it again.
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
        return false;
    }
    // A second read would take over the running one's pending step and receive buffer.
    if (transferRunning())
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
        buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
        return false;
    }
    runs.start (std::make_shared<WavExportTransfer> (*this, slot))->start (std::move (completion));
    return true;
}

void KivMidiTransmissionBorel::WavExportTransfer::start (Completion completion)
{
    const std::weak_ptr<TransferRun> weak (shared_from_this());
    proto.startIRRead (slot, std::move (completion), [this, weak] {
        if (auto held = weak.lock())
            readEnded();
    });
    // A read that is dropped, outlasts its time limit or whose port closes ends this run through
    // irReadFailed.
}

void KivMidiTransmissionBorel::WavExportTransfer::readEnded()
{
    if (hasEnded())
        return;
    // A read that missed packets writes no file: the user's file stays as it was.
    if (! proto.irReadComplete())
    {
        fail();
        return;
    }
    end();
    juce::String name;
    if (const auto p = proto.mirror.getStoredPreset (slot))
    {
        const uint8_t length = (*p)[preset::irNameLengthByte];
        name = length == 0 ? juce::String ("ir")
                           : juce::String (decodeIrName (length, p->data() + preset::irNameLengthByte + 1).c_str());
    }
    const auto ir = proto.receivedIR();
    std::array<float, irSampleCount> samples {};
    std::memcpy (samples.data(), ir.data(), (size_t) irBytes);
    irwav::saveAs (samples, name);
}

void KivMidiTransmissionBorel::WavExportTransfer::fail()
{
    if (! end())
        return;
    {
        const juce::ScopedLock sl (proto.stateLock);
        proto.pendingStep = nullptr;
    }
    ProtocolHost::get().closePopupPanel();
    ProtocolHost::get().showFailure (ProtocolHost::Failure::irReadIncomplete);
    // The export is over: its end lets the popup offer Export again.
    buspost::now (NOTIFY_CABINET_PARAMS_CHANGED);
}

bool KivMidiTransmissionBorel::isExportingIR() const
{
    return runs.find<WavExportTransfer>() != nullptr;
}

void KivMidiTransmissionBorel::endWavExport()
{
    if (auto run = runs.find<WavExportTransfer>())
        run->fail();
}
