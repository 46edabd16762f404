// Preset files and the WAV export of the Borel protocol object. The export steps of a preset
// with an IR wait for the device to end the IR read of that preset; the bulk import goes on when
// the device acknowledges each preset write. Every step runs on the message thread.

#include "protocol/KivMidiTransmissionBorel.h"

#include "protocol/BusPost.h"
#include "protocol/IRWavExport.h"
#include "protocol/PresetFiles.h"
#include "protocol/ProtocolHost.h"
#include "link/ConfigLoader.h"
#include "link/NotificationId.h"

#include <cstring>

using namespace framingB;

namespace
{
// Nominal pause before the next export step; afterDelay passes it through KivDeviceTime::scaled,
// so the real wait can differ.
constexpr int exportStepMs = 5;

/** The payload of a container under the preset key, when its length is one of `lengths`. */
std::optional<std::vector<uint8_t>> readContainer (const juce::File& file, std::initializer_list<size_t> lengths)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;
    const auto path = file.getFullPathName();
    // The first call, with a null buffer of size 0, is there for the payload length alone; the
    // second one below fills the buffer.
    const int length = juce::ConfigLoader::loadConfigFromFile (borelfile::containerKey, nullptr, 0, path);
    // The length is checked before it sizes the vector, so a negative value is never cast to
    // size_t and an unexpected length allocates nothing.
    if (length <= 0 || std::find (lengths.begin(), lengths.end(), (size_t) length) == lengths.end())
        return std::nullopt;
    std::vector<uint8_t> payload ((size_t) length);
    // The second read must return the same length again; a file that changed or failed in between
    // counts as no payload.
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
    // Used by the bulk import, which has no result to return and so shows the hint here.
    // importPreset calls checkHead itself and hands the verdict to its caller.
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
    // The header stays zero and the IR starts at offset 100, so the record is 100 + irBytes long.
    std::vector<uint8_t> r (100 + (size_t) irBytes, 0);
    std::memcpy (r.data() + 100, ir, (size_t) irBytes);
    return r;
}
} // namespace

bool KivMidiTransmissionBorel::hasIR (int slot) const
{
    // An IR name length above irNameLength marks a preset without an IR. Length 0 still counts as
    // having one, and exportIRWavFile then falls back to a default name. A slot missing from the
    // mirror gives false.
    const auto p = mirror.getStoredPreset (slot);
    return p && (*p)[preset::irNameLengthByte] <= UserDataBorel::irNameLength;
}

// Last step for one preset of the single-file export, reached with or without an IR. Success
// schedules exportPresetLogic for the next slot; failure ends the whole export.
void KivMidiTransmissionBorel::writeSingleFile (const borelfile::Record& record, int slot)
{
    const auto name = borelfile::singleFileName (mirror.getUserPresetIndexName (slot).toStdString(),
                                                 mirror.getUserPresetName (slot).toStdString());
    // An empty File from exportTarget is treated like a failed write.
    const auto target = presetfile::exportTarget (exportFolder, juce::String::fromUTF8 (name.c_str()));
    if (target == juce::File()
        || ! juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, record.data(), (int) record.size(), target.getFullPathName()))
    {
        {
            // Dropping the queue and the slot under the lock leaves nothing for a later step to
            // continue with. The lock is released before the host is told.
            const juce::ScopedLock sl (stateLock);
            exportQueue.clear();
            transferSlot = -1;
        }
        ProtocolHost::get().exportWriteFailed();
        return;
    }
    // Going through afterDelay instead of calling directly keeps the stack flat however many
    // presets are queued, and drops the step if this object is gone by then.
    afterDelay (exportStepMs, [this] {
        exportPresetLogic();
        ProtocolHost::get().addPresetProgress();
    });
}

//==============================================================================
// Export into single files: the queue is worked from its end.

void KivMidiTransmissionBorel::exportPresetLogic()
{
    // Takes one slot per call: a queue of 3, 5, 9 is exported as 9, 5, 3. transferSlot carries the
    // slot over to exportPresetAndIRFile, and an empty queue leaves it at -1.
    int slot;
    {
        const juce::ScopedLock sl (stateLock);
        transferSlot = -1;
        if (exportQueue.isEmpty())
            return;
        slot = exportQueue.getLast();
        exportQueue.removeLast();
        transferSlot = slot;
    }
    const auto stored = mirror.getStoredPreset (slot);
    if (! stored)
    {
        // No such slot: passed over and counted.
        afterDelay (exportStepMs, [this] {
            exportPresetLogic();
            ProtocolHost::get().addPresetProgress();
        });
        return;
    }
    // Without an IR nothing is needed from the device, so the file is written at once with a null
    // IR.
    if (! hasIR (slot))
    {
        writeSingleFile (borelfile::buildRecord (slot, *stored, nullptr), slot);
        return;
    }
    // The chain pauses here; it goes on when the IR read runs the callback.
    startIRRead (slot, {}, [this] { exportPresetAndIRFile(); });
}

void KivMidiTransmissionBorel::exportPresetAndIRFile()
{
    int slot;
    {
        const juce::ScopedLock sl (stateLock);
        slot = transferSlot;
    }
    // The preset is fetched from the mirror again after the read, so the file holds what the
    // mirror has now, not what it had when the read began.
    const auto stored = mirror.getStoredPreset (slot);
    if (slot < 0 || ! stored)
        return;
    // An incomplete IR writes no file and schedules no next step from here.
    if (! irReadComplete())
    {
        irReadFailed();
        return;
    }
    const auto ir = receivedIR();
    writeSingleFile (borelfile::buildRecord (slot, *stored, ir.data()), slot);
}

//==============================================================================
// Export into the all-preset file: the queue is worked from its front.

void KivMidiTransmissionBorel::exportAllPresetLogic()
{
    // Takes one slot per call and collects its record in exportRecordMap; a queue of 3, 5 is
    // worked as 3, 5. slot stays -1 when the queue is empty, which means that all records are in
    // and the file can be written.
    int slot = -1;
    {
        const juce::ScopedLock sl (stateLock);
        if (! exportQueue.isEmpty())
        {
            slot = exportQueue.getFirst();
            exportQueue.remove (0);
            transferSlot = slot;
        }
    }

    if (slot < 0)
    {
        std::vector<uint8_t> payload;
        {
            const juce::ScopedLock sl (stateLock);
            // The payload is built under the lock, but the file is written after its release so
            // that disk access does not hold up other threads.
            payload = borelfile::allPayload (exportRecordMap);
        }
        const auto target = presetfile::exportTarget (exportFolder, borelfile::allPresetFileName);
        if (target == juce::File()
            || ! juce::ConfigLoader::saveConfigToFile (borelfile::containerKey, payload.data(), (int) payload.size(), target.getFullPathName()))
        {
            ProtocolHost::get().exportWriteFailed();
        }
        // No further step is scheduled, so the chain ends here whether or not the write succeeded.
        return;
    }

    const auto stored = mirror.getStoredPreset (slot);
    // A slot that is not stored, or lies at or beyond userSlots, fails both tests below: it adds
    // no record but is still counted as progress.
    if (stored && slot < borelfile::userSlots && hasIR (slot))
    {
        startIRRead (slot, {}, [this] { exportAllPresetAndIRFile(); });
        return;
    }
    if (stored && slot < borelfile::userSlots)
    {
        const juce::ScopedLock sl (stateLock);
        exportRecordMap[(size_t) slot] = borelfile::buildRecord (slot, *stored, nullptr);
    }
    afterDelay (1, [this] {
        exportAllPresetLogic();
        ProtocolHost::get().addPresetProgress();
    });
}

// Continues exportAllPresetLogic once the IR read has ended. It stores the record with its IR and
// schedules the next slot; an incomplete read stops the chain before the file is written.
void KivMidiTransmissionBorel::exportAllPresetAndIRFile()
{
    int slot;
    {
        const juce::ScopedLock sl (stateLock);
        slot = transferSlot;
    }
    if (slot < 0)
        return;
    if (! irReadComplete())
    {
        irReadFailed();
        return;
    }
    const auto stored = mirror.getStoredPreset (slot);
    if (stored && slot < borelfile::userSlots)
    {
        const auto ir = receivedIR();
        const juce::ScopedLock sl (stateLock);
        exportRecordMap[(size_t) slot] = borelfile::buildRecord (slot, *stored, ir.data());
    }
    afterDelay (exportStepMs, [this] {
        exportAllPresetLogic();
        ProtocolHost::get().addPresetProgress();
    });
}

//==============================================================================
// Import.

KivMidiTransmissionBorel::FileCheck KivMidiTransmissionBorel::importPreset (int slot, const juce::File& file)
{
    {
        const juce::ScopedLock sl (stateLock);
        singleImport = 1;
    }
    // Both the current and the old record size are accepted; readSingle gets the size along with
    // the data.
    const auto payload = readContainer (file, { borelfile::recordSize, borelfile::oldRecordSize });
    const auto record = payload ? borelfile::readSingle (payload->data(), payload->size()) : std::nullopt;
    if (! record)
        return FileCheck::unreadable;
    const auto f = borelfile::fields (record->data());
    if (const auto check = checkHead (f.version, f.product); check != FileCheck::ok)
        return check;
    // A target slot missing from the mirror gives the same result as a bad file, and nothing is
    // sent.
    if (! mirror.getStoredPreset (slot))
        return FileCheck::unreadable;
    // The record goes to the slot the caller chose, not to the one named in the file. The vector
    // from irDataRecord lives until the end of this statement, so its pointer is valid only during
    // the call.
    sendImportRecord (f.preset, f.hasIR ? irDataRecord (f.ir).data() : nullptr, slot);
    return FileCheck::ok;
}

void KivMidiTransmissionBorel::importAllPresetList (const juce::File& file)
{
    // The import's steps would take over a running read's pending step.
    if (transferRunning())
    {
        ProtocolHost::get().showFailure (ProtocolHost::Failure::transferBusy);
        return;
    }
    const auto payload = readContainer (file, { borelfile::allFileSize, borelfile::oldAllFileSize });
    if (! payload)
        return;
    auto all = borelfile::readAll (payload->data(), payload->size());
    if (! all || ! acceptHead (all->version, all->product))
        return;
    {
        // All of the import's state is set before the first step runs. Here transferSlot is an
        // index into importRecords, not a preset slot as in the exports.
        const juce::ScopedLock sl (stateLock);
        importRecords = std::move (all->records);
        transferSlot = 0;
        bulkImportRunning = true;
    }
    ProtocolHost::get().showPresetProgressPanel (borelfile::userSlots, 1);
    importAllPresetLogic();
}

// Sends one record per call and returns; pendingStep brings control back here for the next. The
// loop repeats only to pass over records that cannot be sent.
void KivMidiTransmissionBorel::importAllPresetLogic()
{
    for (;;)
    {
        borelfile::Record record;
        {
            const juce::ScopedLock sl (stateLock);
            singleImport = 0;
            if (! bulkImportRunning)
                return;
            // The import ends at the end of importRecords or at userSlots, whichever comes first.
            // Clearing pendingStep and the flag lets transferRunning stop counting this import.
            if (transferSlot < 0 || transferSlot >= (int) importRecords.size() || transferSlot >= borelfile::userSlots)
            {
                transferSlot = -1;
                pendingStep = nullptr;
                bulkImportRunning = false;
                return;
            }
            // The index moves on before the send: with transferSlot at 4, record 4 is taken and
            // the next step finds 5.
            record = importRecords[(size_t) transferSlot++];
            // Set before the send below, so that an answer arriving quickly finds the step in
            // place.
            pendingStep = [this] { importAllPresetLogic(); };
        }
        const auto f = borelfile::fields (record.data());
        // A record naming a slot outside the table (a damaged file) is passed over and counted.
        if (! mirror.getStoredPreset (f.slot))
        {
            ProtocolHost::get().addPresetProgress();
            continue;
        }
        // Unlike the single import, each record goes back to the slot it names itself.
        sendImportRecord (f.preset, f.hasIR ? irDataRecord (f.ir).data() : nullptr, f.slot);
        return;
    }
}

//==============================================================================
// WAV export of one IR.

void KivMidiTransmissionBorel::exportIRWavFile()
{
    int slot;
    {
        const juce::ScopedLock sl (stateLock);
        // The slot comes from the IR read itself, since this export does not use transferSlot.
        slot = irReadSlot;
    }
    // A read that missed packets writes no file: the user's file stays as it was.
    if (! irReadComplete())
    {
        irReadFailed();
        return;
    }
    juce::String name;
    if (const auto p = mirror.getStoredPreset (slot))
    {
        // The name follows its length byte directly. Length 0 gives the name "ir"; a slot missing
        // from the mirror leaves the name empty.
        const uint8_t length = (*p)[preset::irNameLengthByte];
        name = length == 0 ? juce::String ("ir")
                           : juce::String (decodeIrName (length, p->data() + preset::irNameLengthByte + 1).c_str());
    }
    const auto ir = receivedIR();
    std::array<float, irSampleCount> samples {};
    // The IR bytes are copied unchanged as the bit patterns of floats, so irBytes must not exceed
    // the size of samples.
    std::memcpy (samples.data(), ir.data(), (size_t) irBytes);
    irwav::saveAs (samples, name);
}
