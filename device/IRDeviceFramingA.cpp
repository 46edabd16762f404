// The framing-A edition of the IR facet: preset IRs and the IR library over the model's data
// mirror and protocol object.

#include "device/IRDevice.h"
#include "device/ConfirmedWrite.h"
#include "device/FramingAInstances.h"
#include "device/MirrorReads.h"
#include "device/ModelDeviceEditions.h"
#include "device/Operations.h"
#include "device/WriteRegions.h"
#include "protocol/codec/WriteLists.h"

#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/BusPost.h"
#include "protocol/IRImport.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"
#include "protocol/codec/FramingATraits.h"

#include <cstring>

namespace device
{
int IRDevice::librarySlotOf (int preset) const
{
    // An empty record (crc 0) is no IR: a preset without one matches no slot, not an empty one.
    const auto own = presetIRRecord (preset);
    if (own.crc == 0)
        return -1;
    const auto library = libraryRecords();
    for (int i = 0; i < (int) library.size() && i < librarySlotCount(); ++i)
        if (library[(size_t) i].crc != 0 && library[(size_t) i].name == own.name)
            return i;
    return -1;
}

IRDevice::Start importStart (const juce::String& error)
{
    if (error.isEmpty())
        return IRDevice::Start::started;
    if (error == irimport::silentFileError)
        return IRDevice::Start::silent;
    if (error == irimport::busyError)
        return IRDevice::Start::busy;
    return error == irimport::fileFormatError ? IRDevice::Start::notAudio : IRDevice::Start::unreadable;
}

namespace
{
class FramingAIRs final : public IRDevice
{
public:
    FramingAIRs (const FramingATraits& r, Operations& o) : row (r), ops (o) {}

    int librarySlotCount() const override { return juce::jmax (0, (int) m().traits.collectionIRCount); }
    int irNameLength() const override { return m().traits.irNameLength; }
    int presetSlotCount (bool userOnly) const override { return userOnly ? m().traits.userPresetCount : m().traits.presetCount; }
    int currentPreset() const override { return device::currentSlot (m()); }
    juce::String presetLabel (int slot) const override { return m().getUserPresetIndexName (slot); }
    juce::String presetName (int slot) const override { return m().getUserPresetName (slot); }

    bool presetHasIR (int preset) const override { return m().hasPresetIR (preset); }
    juce::String presetIRName (int preset) const override
    {
        return preset >= 0 && preset < m().traits.presetCount ? m().getIRName ((uint8_t) preset) : juce::String();
    }
    _IRCrcAndName presetIRRecord (int preset) const override { return m().getPresetIRRecord (preset); }
    LocalIRRecord presetIRCache (int preset) const override
    {
        return preset >= 0 && preset < m().traits.presetCount ? m().loadLocalIRData ((uint8_t) preset) : LocalIRRecord();
    }

    std::vector<_IRCrcAndName> libraryRecords() const override { return m().getCollectionIRRecords(); }
    juce::String libraryName (int slot) const override { return m().getCollectionIRName (slot); }
    LocalIRRecord libraryCache (int slot) const override
    {
        return slot >= 0 && slot < librarySlotCount() ? m().loadCollectionLocalIRData ((uint8_t) slot) : LocalIRRecord();
    }
    int librarySlotCC() const override { return device::ccEntry (m(), m().traits.cc.micOrLibrarySlotEntry); }

    bool chooseLibrarySlot (int slot, bool send) override
    {
        if (slot < 0 || slot >= librarySlotCount())
            return false;
        const int cc = librarySlotCC();
        if (cc < 0)
            return false;
        m().setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) slot);
        if (send)
            if (auto* io = port())
                io->addControllerEvent (cc, slot, 5);
        return true;
    }

    Start importToPreset (const juce::File& file, const juce::String& name, Done done) override
    {
        const int slot = currentPreset();
        if (slot < 0)
            return Start::noSlot;
        if (ops.refuse())
            return Start::busy;
        KivMidiTransmissionFramingA::IRUpload upload;
        upload.slot = slot;
        upload.name = name;
        const auto start = importStart (p().readIRFromAudioFile (file, upload.block.data()));
        if (start != Start::started)
            return start;
        // Cut by a lost connection, the upload is told after the reconnect from what the device
        // then holds of what it wrote: the samples, the record and the curve, read back.
        // What never left the link (a cut before the curve went) is judged as it was.
        const SentCount sent;
        auto reads = framingAReads (m(), p());
        reads.messagesSent = sent.reader();
        auto ticket = ops.start (Operations::Kind::irUpload, writesReport (uploadWrites (false, slot, upload.block, name), std::move (reads)));
        if (! ticket)
            return Start::busy;
        const Operations::Ticket::Open open (ticket);
        const auto watch = sent.watch();
        juce::KivMessageManager::postNotification (NOTIFY_PRESET_IR_SAMPLES, upload.block.data(), (int) (upload.block.size() * sizeof (float)));
        p().uploadIR (std::move (upload), [ticket, done] (bool ok, const KivMidiTransmissionFramingA::IRUpload& sent) mutable {
            if (ok)
                ticket.told();
            ticket.finish();
            if (done)
                done (ok, sent.slot);
        });
        return Start::started;
    }

    std::vector<Start> importToLibrary (const std::vector<LibraryImport>& files, Done done) override
    {
        std::vector<Start> starts (files.size(), Start::noSlot);
        for (const auto& f : files)
            if (f.slot < 0 || f.slot >= librarySlotCount())
                return starts;
        if (files.empty())
            return starts;
        // Another operation runs: every file is refused, nothing is read, sent or stored.
        if (ops.refuse())
            return std::vector<Start> (files.size(), Start::busy);
        // One ticket for every file: the operation ends with the last upload.
        struct Batch
        {
            Operations::Ticket ticket;
            int running = 0;   // message thread
        };
        // Cut by a lost connection, each slot the import wrote to is read back after the
        // reconnect (the device may hold some of a new IR's chunks under the old name), and the
        // user is told what the slots hold.
        Operations::Writes writes;
        for (const auto& f : files)
        {
            std::array<float, irSampleCount> block {};
            if (p().readIRFromAudioFile (f.file, block.data()).isEmpty())
                for (auto& w : uploadWrites (true, f.slot, block, f.name))
                    writes.push_back (std::move (w));
        }
        auto batch = std::make_shared<Batch>();
        batch->ticket = ops.start (Operations::Kind::irUpload, writesReport (std::move (writes), framingAReads (m(), p())));
        if (! batch->ticket)
            return std::vector<Start> (files.size(), Start::busy);
        const Operations::Ticket::Open open (batch->ticket);
        ++batch->running;   // held until every upload has been started
        for (size_t i = 0; i < files.size(); ++i)
        {
            const auto& f = files[i];
            ++batch->running;
            const auto error = p().importCollectionIR ((uint8_t) f.slot, f.file, f.name,
                                                       [batch, done] (bool ok, const KivMidiTransmissionFramingA::IRUpload& sent) {
                if (--batch->running == 0)
                    batch->ticket.finish();
                if (done)
                    done (ok, sent.slot);
            });
            starts[i] = importStart (error);
            if (starts[i] != Start::started)
                --batch->running;
        }
        if (--batch->running == 0)
            batch->ticket.finish();
        return starts;
    }

    /** What an upload of `block` under `name` into preset `slot` (or library slot) writes:
        samples, record, and the curve where one is sent, each against what the slot held. */
    Operations::Writes uploadWrites (bool library, int slot, const std::array<float, irSampleCount>& block, const juce::String& name) const
    {
        const auto& t = m().traits;
        writelist::IRContent sent;
        sent.samples = writelist::bytesOf (block.data(), block.size());
        sent.record = writelist::bytesOf (irimport::namedRecord (name));
        if (! library || t.libraryIRCurve)
        {
            const auto curve = irimport::displayCurve (block.data());
            sent.curve = writelist::bytesOf (curve.data(), (size_t) juce::jmin (irCurvePoints, t.irCurvePointCount.get()));
        }
        return writelist::irUpload (library, slot, irContentOf (m(), library, slot), sent);
    }

    bool apply (int slot) override
    {
        if (slot < 0 || slot >= librarySlotCount())
            return false;
        // What the Apply writes: the preset's IR becomes the library slot's, record, samples and
        // curve. Its answer names nothing (an earlier Apply's, repeated, reads the same), so the
        // preset is read back and judged against what the library slot holds; that slot's copy
        // is read again where the preset reads otherwise. It goes once more only into the preset
        // the user applied it to, while the device still plays it with no choice of its own since.
        const int preset = currentPreset();
        const uint32_t choices = p().deviceChoiceCount();
        auto ticket = ops.start (Operations::Kind::irApply, writesReport (applyWrites (preset, slot), framingAReads (m(), p())));
        if (! ticket)
            return false;
        Confirmation c;
        c.send = [this, slot, preset] (std::function<void()> answered) {
            p().applyCollectionIR ((uint8_t) slot, preset, [answered] (int type, void*, unsigned long) {
                if (type > 0)
                    answered();
            });
        };
        c.list = [this, slot, preset] { return applyWrites (preset, slot); };
        c.rereadSource = [this, slot] { p().rereadIR (true, slot); };
        c.mayWriteAgain = [this, preset, choices] { return p().deviceChoiceCount() == choices && currentPreset() == preset; };
        // Not held: the device may have put it into the preset it plays now, if it chose one.
        c.follow = [this, preset] (writecheck::Ending e) {
            if (e != writecheck::Ending::done && currentPreset() != preset)
                p().rereadIR (false, currentPreset());
        };
        confirm (std::move (ticket), std::move (c));
        return true;
    }

    /** What an Apply of library slot `slot` to preset `preset` writes, from the program's copy of
        the slot. Its answer names nothing: no region is shown landed by the order of messages. */
    Operations::Writes applyWrites (int preset, int slot) const
    {
        auto writes = moveWrites (preset, irContentOf (m(), true, slot));
        for (auto& w : writes)
            w.namedAnswer = false;
        return writes;
    }

    bool deletePresetIR (int preset) override
    {
        return preset >= 0 && preset < m().traits.presetCount && deleteSlotIR (false, preset);
    }

    bool deleteLibraryIR (int slot) override
    {
        return slot >= 0 && slot < librarySlotCount() && deleteSlotIR (true, slot);
    }

    /** Deletes the IR of preset `slot`, or of library slot `slot`, as the model's one
        operation. False when refused. */
    bool deleteSlotIR (bool library, int slot)
    {
        // What it writes: the slot's record becomes the deleted one.
        const auto before = library ? recordAt (slot) : m().getPresetIRRecord (slot);
        const auto writes = writelist::irDelete (library, slot, writelist::bytesOf (before), writelist::bytesOf (irimport::deletedRecord()));
        auto ticket = ops.start (Operations::Kind::irDelete, writesReport (writes, framingAReads (m(), p())));
        if (! ticket)
            return false;
        Confirmation c;
        c.send = [this, library, slot] (std::function<void()> answered) {
            Completion completion = [answered] (int type, void*, unsigned long) {
                if (type > 0)
                    answered();
            };
            if (library)
                p().deleteCollectionIR ((uint8_t) slot, std::move (completion));
            else
                p().deleteIR ((uint8_t) slot, std::move (completion));
        };
        c.list = [writes] { return writes; };
        // The answer moves nothing: the read-back brought the slot's record as the device holds
        // it (its IR gone from the cache). Only a deletion the device holds clears the views.
        c.done = [library, slot] {
            if (library)
                buspost::nowByte (NOTIFY_LIBRARY_IR_DELETED, (uint8_t) slot);
            else
                buspost::nowIds ({ NOTIFY_IR_NAME_CHANGED, NOTIFY_PRESET_IR_DELETED, NOTIFY_CABINET_PARAMS_CHANGED });
        };
        confirm (std::move (ticket), std::move (c));
        return true;
    }

    bool paste (int source, int target) override
    {
        const int count = m().traits.presetCount;
        if (source < 0 || target < 0 || source >= count || target >= count || source == target)
            return false;
        // The target is judged against the source's IR as the program holds it, trusted by its
        // name since the connect: where the target reads otherwise, the source is read again.
        auto ticket = ops.start (Operations::Kind::irPaste, writesReport (moveWrites (target, irContentOf (m(), false, source)), framingAReads (m(), p())));
        if (! ticket)
            return false;
        Confirmation c;
        c.send = [this, source, target] (std::function<void()> answered) {
            p().pasteToIR ((uint8_t) source, (uint8_t) target, [answered] (int type, void*, unsigned long) {
                if (type > 0)
                    answered();
            });
        };
        c.list = [this, source, target] { return moveWrites (target, irContentOf (m(), false, source)); };
        c.rereadSource = [this, source] { p().rereadIR (false, source); };
        c.done = [] { juce::KivMessageManager::postNotification (NOTIFY_IR_PASTED, nullptr, 0); };
        confirm (std::move (ticket), std::move (c));
        return true;
    }

    using Completion = KivMidiTransmissionFramingA::Completion;
    using Confirmation = ConfirmedWrite;

    /** Runs `c` through the confirmation step under `ticket`, reading the IR slots back as the
        framing-A reads do. Message thread. */
    void confirm (Operations::Ticket ticket, Confirmation c)
    {
        confirmWrite (confirmations, ops, std::move (ticket), [this] { return framingAReads (m(), p()); }, std::move (c));
    }

    /** What moving `sent` into preset `preset`'s IR writes: its record, its samples and, where
        the model reads a preset's curve back, its curve. */
    Operations::Writes moveWrites (int preset, writelist::IRContent sent) const
    {
        if (! traits::irReadIncludesCurve (m().traits, false))
            sent.curve.clear();
        return writelist::irInto (preset, { irContentOf (m(), false, preset), std::move (sent) });
    }

    void exportPresetIR (int preset) override
    {
        if (preset >= 0 && preset < m().traits.presetCount)
            p().exportIR ((uint16_t) preset, true);
    }

    void renamePresetIR (int slot, const juce::String& name) override
    {
        auto& mm = m();
        if (slot < 0 || slot >= mm.traits.presetCount)
            return;
        mm.setIRName ((uint8_t) slot, name);
        p().setIRCrcAndName ((uint8_t) slot, name);

        auto record = mm.loadLocalIRData ((uint8_t) slot);
        if (record.irValid == 0)
            return;
        record.irName.fill (0);
        const auto utf8 = name.toStdString();
        std::memcpy (record.irName.data(), utf8.data(), juce::jmin (utf8.size(), (size_t) mm.traits.irNameLength));
        record.irIndex = slot;
        mm.saveLocalIRData (record);
    }

private:
    UserDataFramingA& m() const { return *framingAMirror (row.deviceId); }
    /** The record of IR library slot `slot` as the mirror holds it (empty outside the library). */
    _IRCrcAndName recordAt (int slot) const
    {
        const auto library = m().getCollectionIRRecords();
        return slot >= 0 && slot < (int) library.size() ? library[(size_t) slot] : _IRCrcAndName();
    }
    KivMidiTransmissionFramingA& p() const { return *framingAProtocol (row.deviceId); }

    const FramingATraits& row;
    Operations& ops;
    /** The confirmations under way (their delayed steps die with the facet). */
    TransferRuns confirmations;
};
} // namespace

std::unique_ptr<IRDevice> makeFramingAIRDevice (const FramingATraits& row, Operations& operations)
{
    return std::make_unique<FramingAIRs> (row, operations);
}
} // namespace device
