// Preset imports of the Borel protocol object (the export panel writes preset
// files through PresetLibraryBorel). The bulk import goes on when the device acknowledges each
// preset write. Every step runs on the message thread.

#include "protocol/borel/KivMidiTransmissionBorel.h"

#include "protocol/OperationGate.h"
#include "protocol/BusPost.h"
#include "protocol/ProtocolHost.h"
#include "protocol/TransferRun.h"
#include "link/ConfigLoader.h"

#include <cstring>

using namespace framingB;

namespace
{
/** The payload of a container under the preset key, when its length is one of `lengths`. */
std::optional<std::vector<uint8_t>> readContainer (const juce::File& file, std::initializer_list<size_t> lengths)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;
    const auto path = file.getFullPathName();
    const int length = juce::ConfigLoader::loadConfigFromFile (borelfile::containerKey, nullptr, 0, path);
    if (length <= 0 || std::find (lengths.begin(), lengths.end(), (size_t) length) == lengths.end())
        return std::nullopt;
    std::vector<uint8_t> payload ((size_t) length);
    if (juce::ConfigLoader::loadConfigFromFile (borelfile::containerKey, payload.data(), length, path) != length)
        return std::nullopt;
    return payload;
}

/** The file head's verdict: the product is checked before the version. */
KivMidiTransmissionBorel::FileCheck checkHead (int32_t version, int32_t product)
{
    using C = KivMidiTransmissionBorel::FileCheck;
    if (product != borelfile::product)
        return C::wrongProduct;
    return version != borelfile::recordVersion ? C::wrongVersion : C::ok;
}

/** A file's product or version refused with its hint; true when the head is Borel's. */
bool acceptHead (int32_t version, int32_t product)
{
    switch (checkHead (version, product))
    {
        case KivMidiTransmissionBorel::FileCheck::wrongProduct:
            ProtocolHost::get().showFailure (ProtocolHost::Failure::presetWrongProduct);
            return false;
        case KivMidiTransmissionBorel::FileCheck::wrongVersion:
            ProtocolHost::get().showFailure (ProtocolHost::Failure::presetWrongVersion);
            return false;
        default:
            return true;
    }
}

/** An `_IR_data` record: a 100-byte header the upload does not read and the IR. */
std::vector<uint8_t> irDataRecord (const uint8_t* ir)
{
    std::vector<uint8_t> r (100 + (size_t) irBytes, 0);
    std::memcpy (r.data() + 100, ir, (size_t) irBytes);
    return r;
}
} // namespace

bool KivMidiTransmissionBorel::hasIR (int slot) const
{
    const auto p = mirror.getStoredPreset (slot);
    return p && (*p)[preset::irNameLengthByte] <= traits::borel.irNameLength;
}

//==============================================================================
// Import.

KivMidiTransmissionBorel::FileCheck KivMidiTransmissionBorel::importPreset (int slot, const juce::File& file)
{
    if (! OperationGate::mayStart() || transferRunning())
        return FileCheck::busy;
    const auto payload = readContainer (file, { borelfile::recordSize, borelfile::oldRecordSize });
    const auto record = payload ? borelfile::readSingle (payload->data(), payload->size()) : std::nullopt;
    if (! record)
        return FileCheck::unreadable;
    const auto f = borelfile::fields (record->data());
    if (const auto check = checkHead (f.version, f.product); check != FileCheck::ok)
        return check;
    if (! mirror.getStoredPreset (slot))
        return FileCheck::unreadable;
    importSteps.beginSingle();
    sendImportRecord (f.preset, f.hasIR ? irDataRecord (f.ir).data() : nullptr, slot);
    return FileCheck::ok;
}

std::vector<std::pair<int, framingB::Preset>> KivMidiTransmissionBorel::presetsOfFile (const juce::File& file, int slot)
{
    std::vector<std::pair<int, framingB::Preset>> presets;
    if (const auto one = readContainer (file, { borelfile::recordSize, borelfile::oldRecordSize }))
    {
        if (const auto record = borelfile::readSingle (one->data(), one->size()))
            presets.emplace_back (slot, borelfile::fields (record->data()).preset);
        return presets;
    }
    const auto payload = readContainer (file, { borelfile::allFileSize, borelfile::oldAllFileSize });
    if (const auto all = payload ? borelfile::readAll (payload->data(), payload->size()) : std::nullopt)
        for (size_t i = 0; i < all->records.size() && i < (size_t) borelfile::userSlots; ++i)
        {
            const auto f = borelfile::fields (all->records[i].data());
            presets.emplace_back (f.slot, f.preset);
        }
    return presets;
}

std::vector<uint8_t> KivMidiTransmissionBorel::irOfFile (const juce::File& file)
{
    const auto one = readContainer (file, { borelfile::recordSize, borelfile::oldRecordSize });
    const auto record = one ? borelfile::readSingle (one->data(), one->size()) : std::nullopt;
    if (! record)
        return {};
    const auto f = borelfile::fields (record->data());
    return f.hasIR && f.ir != nullptr ? std::vector<uint8_t> (f.ir, f.ir + framingB::irBytes) : std::vector<uint8_t>();
}

/** One importAllPresetList: the file's records and the next one to send. Its steps run on the
    message thread; a failed write may end it from the send thread. */
class KivMidiTransmissionBorel::BulkImportTransfer final : public TransferRun
{
public:
    BulkImportTransfer (KivMidiTransmissionBorel& owner, std::vector<borelfile::Record> fileRecords, std::function<void (bool)> whenDone)
        : TransferRun (owner.runs), proto (owner), records (std::move (fileRecords)), done (std::move (whenDone))
    {
    }

    /** Sends the next record into its slot, or ends the import after the last one (message thread). */
    void next();
    /** A record's write was dropped or refused, or a port closed: the import ends once, told
        with its hint (any thread). */
    void fail();

private:
    /** Hands the end to `done` on the message thread. */
    void deliver (bool ok)
    {
        if (done)
            later ([f = std::move (done), ok] { f (ok); });
    }

    KivMidiTransmissionBorel& proto;
    std::vector<borelfile::Record> records;   ///< one per user slot
    std::function<void (bool)> done;
    size_t index = 0;                         ///< the next record
};

void KivMidiTransmissionBorel::importAllPresetList (const juce::File& file, std::function<void (bool)> done)
{
    if (! OperationGate::mayStart())
        return;
    // The import's steps would take over a running read's pending step.
    if (transferRunning())
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
        return;
    }
    const auto payload = readContainer (file, { borelfile::allFileSize, borelfile::oldAllFileSize });
    auto all = payload ? borelfile::readAll (payload->data(), payload->size()) : std::nullopt;
    if (! all)
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetFileUnreadable);
        return;
    }
    if (! acceptHead (all->version, all->product))
        return;
    runs.start (std::make_shared<BulkImportTransfer> (*this, std::move (all->records), std::move (done)));
    ProtocolHost::get().showPresetProgressPanel (borelfile::userSlots, 1);
    importAllPresetLogic();
}

bool KivMidiTransmissionBorel::isBulkImportRunning() const
{
    return runs.find<BulkImportTransfer>() != nullptr;
}

void KivMidiTransmissionBorel::importAllPresetLogic()
{
    if (auto bulk = runs.find<BulkImportTransfer>())
        bulk->next();
}

void KivMidiTransmissionBorel::BulkImportTransfer::next()
{
    auto& owner = proto;
    for (;;)
    {
        if (hasEnded())
            return;
        if (index >= records.size() || index >= (size_t) borelfile::userSlots)
        {
            if (! end())
                return;
            proto.importSteps.clear();
            deliver (true);
            // The writes may have changed the current slot's preset, or made another slot current
            // on the device: the program takes the current preset as the device has it.
            proto.readBackCurrentPreset();
            return;
        }
        const auto record = records[index++];
        proto.importSteps.beginStep ([&owner] { owner.importAllPresetLogic(); });
        const auto f = borelfile::fields (record.data());
        // A record naming a slot outside the table (a damaged file) is passed over and counted.
        if (! proto.mirror.getStoredPreset (f.slot))
        {
            ProtocolHost::get().addPresetProgress();
            continue;
        }
        proto.sendImportRecord (f.preset, f.hasIR ? irDataRecord (f.ir).data() : nullptr, f.slot);
        return;
    }
}

void KivMidiTransmissionBorel::BulkImportTransfer::fail()
{
    if (! end())
        return;
    proto.importSteps.clear();
    deliver (false);
    buspost::later ([] {
        ProtocolHost::get().closePresetProgressPanel();
        ProtocolHost::get().showFailure (ProtocolHost::Failure::presetImportStopped);
    });
}

void KivMidiTransmissionBorel::endBulkImport()
{
    if (auto bulk = runs.find<BulkImportTransfer>())
        bulk->fail();
}
