// The bulk import of an all-patch file into a framing-A device: one record after another, each
// sent once the device acknowledged the one before. Message thread; the acknowledgements reach it
// through the load reaction of the preset write check (ImportSteps).

#include "protocol/framingA/KivMidiTransmissionFramingA.h"

#include "protocol/OperationGate.h"
#include "protocol/framingA/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"

/** One importAllPresetList: the file's records, migrated, and the next one to send. */
class KivMidiTransmissionFramingA::BulkImportTransfer final : public TransferRun
{
public:
    BulkImportTransfer (KivMidiTransmissionFramingA& owner, std::vector<std::vector<uint8_t>> recordBytes, std::function<void (bool)> whenDone)
        : TransferRun (owner.runs), proto (owner), records (std::move (recordBytes)), done (std::move (whenDone))
    {
    }

    /** Sends the next record into its slot, or ends the import after the last one. */
    void next();
    /** Ends the import once: a failed one closes its progress and tells the user. */
    void finish (bool failed);

private:
    KivMidiTransmissionFramingA& proto;
    std::vector<std::vector<uint8_t>> records;   ///< the records' bytes, migrated
    std::function<void (bool)> done;
    int index = 0;                  ///< the next record
};

bool KivMidiTransmissionFramingA::importAllPresetList (const juce::File& file, std::function<void (bool)> done)
{
    if (! OperationGate::mayStart())
        return false;
    if (isBulkImportRunning())
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
        return false;
    }
    // The whole file is checked before its first record goes out; the user learns which
    // record holds what the device cannot store (by the slot it was exported from). The records
    // are read and kept one at a time: a file of them is a megabyte.
    std::vector<std::vector<uint8_t>> bytesToSend;
    bytesToSend.reserve ((size_t) traits.patchFiles.recordsPerAllFile);
    int index = 0, unfit = -1, unfitSlot = 0;
    const bool read = presetfile::forEachRecordOfFile (traits, file, { presetfile::FileKind::all, presetfile::FileKind::allOld },
                                                       [&] (const presetfile::PatchRecord& r) {
        if (presetfile::isSentRecord (traits, (size_t) index, r) && ! presetfile::recordFits (traits, r))
        {
            unfit = index;
            unfitSlot = r.slot;
            return false;
        }
        bytesToSend.push_back (presetfile::recordBytes (traits, r.slot, r.group, r.ir));
        ++index;
        return true;
    });
    if (! read)
        return false;   // not a file of all presets, or unreadable
    if (unfit >= 0)
    {
        ProtocolHost::get().showUnfitPresetRecord (unfit, juce::isPositiveAndBelow (unfitSlot, traits.presetCount)
                                                              ? mirror.getUserPresetIndexName (unfitSlot) : juce::String (unfit + 1));
        return false;
    }

    ProtocolHost::get().showPresetProgressPanel (traits.patchSlots(), 1);
    runs.start (std::make_shared<BulkImportTransfer> (*this, std::move (bytesToSend), std::move (done)));
    setCMD (1);
    importAllPresetLogic();
    watchImportPorts();
    return true;
}

bool KivMidiTransmissionFramingA::isBulkImportRunning() const
{
    return runs.find<BulkImportTransfer>() != nullptr;
}

void KivMidiTransmissionFramingA::importAllPresetLogic()
{
    if (auto bulk = runs.find<BulkImportTransfer>())
        bulk->next();
}

void KivMidiTransmissionFramingA::BulkImportTransfer::next()
{
    if (hasEnded())
        return;
    auto& owner = proto;
    proto.importSteps.beginStep ([&owner] { owner.importAllPresetLogic(); });
    const auto& t = proto.traits;
    const int available = (int) records.size();
    while (index < t.patchSlots() && index < available)
    {
        const auto record = presetfile::parseRecord (t, records[(size_t) index].data());
        ++index;
        const int slot = record.slot & 0xFF;
        if (slot >= t.presetCount)
        {
            // No such slot on this model: the record is passed over and counted.
            ProtocolHost::get().addPresetProgress();
            continue;
        }
        proto.importPatchRecord ((uint8_t) slot, record);
        return;
    }
    proto.setCMD (0);
    // The device may or may not have taken a written slot as its current preset: the program
    // follows where it stands.
    proto.readBackCurrentPreset();
    finish (false);
}

void KivMidiTransmissionFramingA::stopBulkImport()
{
    auto bulk = runs.find<BulkImportTransfer>();
    if (bulk == nullptr)
        return;
    setCMD (0);
    bulk->finish (true);
}

void KivMidiTransmissionFramingA::BulkImportTransfer::finish (bool failed)
{
    if (! end())
        return;
    proto.importSteps.clear();
    if (failed)
    {
        ProtocolHost::get().closePresetProgressPanel();
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    }
    if (done)
        done (! failed);
}
