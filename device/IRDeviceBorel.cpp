// Borel's edition of the IR facet: the current preset's own IR (no IR library), over Borel's
// data mirror and protocol object.

#include "device/IRDevice.h"
#include "device/ModelDeviceEditions.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"

#include "protocol/IRImport.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "protocol/codec/WriteLists.h"

#include <array>

namespace device
{
namespace
{
/** Borel's controllers of the preset IR. */
constexpr int irLevelCC = framingB::controller::irLevel;
constexpr int deleteIRCC = framingB::controller::deleteIR;
constexpr int selectedBlockCC = framingB::controller::selectedBlock;
constexpr int cabinetCC = framingB::preset::cabinet;   ///< the cabinet block's model: block byte 9's controller
/** The cabinet's block number. */
constexpr int cabinetBlock = 9;

class BorelIRs final : public IRDevice
{
public:
    explicit BorelIRs (Operations& o) : ops (o) {}

    /** An upload: the slot it goes to, the name its IR takes, who waits for it. */
    struct Pending
    {
        int slot = -1;
        juce::String name;
        Done done;
    };

    int irNameLength() const override { return traits::borel.irNameLength; }
    int presetSlotCount (bool userOnly) const override { return userOnly ? traits::borel.userPresetCount : traits::borel.totalPresetCount; }
    int currentPreset() const override { return m().getCurrentPresetSlot(); }
    juce::String presetLabel (int slot) const override { return m().getUserPresetIndexName (slot); }
    juce::String presetName (int slot) const override { return m().getUserPresetName (slot); }

    /** Only the current preset is known here: it holds an IR of its own when its IR name's
        length byte is at most the IR name length. */
    bool presetHasIR (int preset) const override
    {
        return preset == currentPreset()
            && m().getEditBufferByte (framingB::preset::irNameLengthByte) <= traits::borel.irNameLength;
    }
    juce::String presetIRName (int preset) const override
    {
        return preset == currentPreset() ? m().getCurrentPresetIRName() : m().getUserPresetIRName (preset);
    }

    Start importToPreset (const juce::File& file, const juce::String& name, Done done) override
    {
        const int slot = currentPreset();
        std::array<float, irSampleCount> block {};
        // A silent band or a non-finite sample is refused, so nothing but finite samples is
        // ever uploaded.
        const auto error = irimport::readIRFromAudioFile (file, block.data(), p().fft);
        if (error.isNotEmpty())
            return importStart (error);
        if (slot < 0)
            return Start::noSlot;
        const auto irName = name.substring (0, traits::borel.irNameLength);
        // Cut by a lost connection, the slot's IR is read back after the reconnect and judged:
        // the device takes an IR at its final packet or not at all. The steps that follow a
        // confirmed upload (the name, the cabinet) are not sent then: the device reports what it
        // holds, and the window shows it.
        const auto* bytes = reinterpret_cast<const uint8_t*> (block.data());
        auto report = borelWritesReport (writelist::borelIRUpload (slot, std::vector<uint8_t> (bytes, bytes + block.size() * sizeof (float)),
                                                                   framingB::irTrainPackets),
                                         p(), [] (int s) {
                                             const auto stored = m().getStoredPreset (s);
                                             return stored ? std::vector<uint8_t> (stored->begin(), stored->end()) : std::vector<uint8_t>();
                                         }, [] (int s) { return m().getUserPresetIndexName (s).toStdString(); });
        report.check = [this, judge = report.check] (Operations::CutReport::FoundFn found) {
            // An upload the device took whole before the cut, but whose confirmation did not
            // arrive, went without its name and cabinet: the news says so.
            const bool unconfirmed = pending.slot >= 0;
            pending = {};
            judge ([unconfirmed, found = std::move (found)] (Operations::CutReport::Found f) {
                if (unconfirmed && f.holds == Operations::Holds::done)
                    f.unsent = Operations::Unsent::irNameAndCabinet;
                found (std::move (f));
            });
        };
        auto ticket = ops.start (Operations::Kind::irUpload, std::move (report));
        if (! ticket)
            return Start::busy;
        {
            // The upload is the packets queued now: it runs until the device has taken the last.
            const Operations::Ticket::Open open (ticket);
            p().importIR (reinterpret_cast<const uint8_t*> (block.data()), slot);
        }
        lastName = irName;
        pending = Pending { slot, lastName, std::move (done) };
        return Start::started;
    }

    void presetUploadConfirmed() override
    {
        // A confirmation that no upload of ours waits for names the current preset and the
        // last imported name.
        auto confirmed = pending.slot >= 0 ? std::move (pending) : Pending { currentPreset(), lastName, {} };
        pending = {};
        confirm (std::move (confirmed));
    }

    /** What follows an upload the device took whole. */
    void confirm (Pending confirmed)
    {
        if (confirmed.slot < 0)
            return;
        auto& mm = m();
        // The preset the IR went to takes it; the stored copy of the slot changes only when the
        // preset is saved. The cabinet and its level follow only while it is still current: the
        // control changes act on the device's current preset.
        const bool current = mm.setPresetOwnIR (confirmed.slot);
        if (current)
            mm.setGlobalParameter (framingB::global::selectedBlock, (uint8_t) cabinetBlock);
        p().setIRName (confirmed.name, confirmed.slot, true);
        if (current)
        {
            sendCC (irLevelCC, traits::borel.irLevelDefault, 20);
            sendCC (selectedBlockCC, cabinetBlock, 20);
            sendCC (cabinetCC, traits::borel.customIRCabinetIndex, 20);
        }
        if (confirmed.done)
            confirmed.done (true, confirmed.slot);
    }

    /** One control change, gone with its send: refused only while another operation runs. */
    bool deletePresetIR (int preset) override
    {
        if (preset != currentPreset() || ops.refuse())
            return false;
        sendCC (deleteIRCC, 0, 20);
        m().removeCurrentPresetOwnIR();
        return true;
    }

    void exportPresetIR (int preset) override
    {
        if (preset >= 0)
            p().exportIR ({}, preset);
    }

    int presetIRLevel() const override { return m().getEditBufferByte (framingB::preset::irLevel); }
    int presetIRLevelCC() const override { return irLevelCC; }
    void setPresetIRLevel (int level) override
    {
        const int v = juce::jlimit (0, 40, level);
        sendCC (irLevelCC, v, 5);
        m().setEditBufferByte (framingB::preset::irLevel, (uint8_t) v);
    }

private:
    static UserDataBorel& m() { return *UserDataBorel::GetInstancePtr(); }
    static KivMidiTransmissionBorel& p() { return *KivMidiTransmissionBorel::GetInstancePtr(); }
    static void sendCC (int cc, int value, int waitMs)
    {
        if (auto* io = port())
            io->addControllerEvent (cc, value, waitMs);
    }

    Operations& ops;
    Pending pending;
    juce::String lastName;
};
} // namespace

std::unique_ptr<IRDevice> makeBorelIRDevice (Operations& operations)
{
    return std::make_unique<BorelIRs> (operations);
}
} // namespace device
