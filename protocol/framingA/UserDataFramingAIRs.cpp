#include "protocol/framingA/UserDataFramingA.h"

#include "protocol/IRImport.h"
#include "link/ConfigLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The local IR cache and the IR record tables of the framing-A data mirror.

// The cache's names are plain (no separator, no dots to resolve) and the application-data root's
// path is whole, so the cache's paths are joined as text and need no parsing: a connect asks for
// every slot's file, twice.
namespace
{
/** "<root>/<model>[/IRCollection][/IR<slot>.bin]", built in one string with one allocation. */
juce::String cachePath (const char* modelName, bool library, int slot = -1)
{
    const auto root = juce::ConfigLoader::getApplicationDataRoot().getFullPathName();
    const auto separator = juce::File::getSeparatorChar();
    juce::String path;
    path.preallocateBytes ((size_t) root.getNumBytesAsUTF8() + std::strlen (modelName) + 40);
    // Appended, not assigned: an empty string given another takes that one's text and drops
    // the room made for the rest.
    path.appendCharPointer (root.getCharPointer());
    path << separator << modelName;
    if (library)
        path << separator << "IRCollection";
    if (slot >= 0)
    {
        char number[16];
        std::snprintf (number, sizeof (number), "%d", slot);
        path << separator << "IR" << number << ".bin";
    }
    return path;
}

/** A file of the cache: its path is whole and needs no parsing. */
juce::File cacheFile (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path);
}
} // namespace

juce::File UserDataFramingA::presetCacheFolder() const
{
    return cacheFile (cachePath (traits.modelName.get(), false));
}

juce::File UserDataFramingA::collectionCacheFolder() const
{
    return cacheFile (cachePath (traits.modelName.get(), true));
}

juce::String UserDataFramingA::getLocalIRDataFullPath (uint8_t slot) const
{
    return cachePath (traits.modelName.get(), false, slot);
}

juce::String UserDataFramingA::getCollectionLocalIRDataFullPath (uint8_t slot) const
{
    return cachePath (traits.modelName.get(), true, slot);
}

LocalIRRecord UserDataFramingA::loadRecord (const juce::File& file, size_t size)
{
    // A missing file does not open, and a folder opens but gives no bytes: no look first.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    std::vector<uint8_t> bytes (std::min (size, LocalIRRecord::byteSize), 0);
    const int got = in.read (bytes.data(), (int) bytes.size());
    if (got <= 0)
        return {};
    return LocalIRRecord::fromBytes (bytes.data(), (size_t) got);
}

bool UserDataFramingA::saveRecord (const juce::File& file, const LocalIRRecord& record)
{
    if (! file.getParentDirectory().createDirectory() || file.isDirectory())
        return false;
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;
        const auto bytes = record.toBytes();
        if (! out.write (bytes.data(), bytes.size()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // Put in place in one step. The answer of a write and the device's notice may store the
    // same slot on the input thread while the click stores it here: every reader and writer
    // finds the old record or a new one, never no file (the framework's replacement first
    // removes a target that another writer put in place meanwhile).
    return std::rename (temp.getFile().getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
}

LocalIRRecord UserDataFramingA::loadLocalIRData (uint8_t slot) const
{
    return slot < traits.presetCount ? loadRecord (cacheFile (getLocalIRDataFullPath (slot))) : LocalIRRecord {};
}

LocalIRRecord UserDataFramingA::loadCollectionLocalIRData (uint8_t slot) const
{
    return slot < traits.collectionIRCount ? loadRecord (cacheFile (getCollectionLocalIRDataFullPath (slot))) : LocalIRRecord {};
}

namespace
{
/** The bytes of a record up to the end of its name. */
constexpr size_t recordNameEnd = 40;
} // namespace

std::optional<std::string> UserDataFramingA::cachedName (const juce::File& file)
{
    const auto record = loadRecord (file, recordNameEnd);
    if (record.irValid == 0)
        return std::nullopt;
    return record.nameText();
}

std::optional<std::string> UserDataFramingA::loadLocalIRName (uint8_t slot) const
{
    return slot < traits.presetCount ? cachedName (cacheFile (getLocalIRDataFullPath (slot))) : std::nullopt;
}

std::optional<std::string> UserDataFramingA::loadCollectionLocalIRName (uint8_t slot) const
{
    return slot < traits.collectionIRCount ? cachedName (cacheFile (getCollectionLocalIRDataFullPath (slot))) : std::nullopt;
}

bool UserDataFramingA::saveLocalIRData (const LocalIRRecord& record) const
{
    if (record.irIndex < 0 || record.irIndex >= traits.presetCount)
        return false;
    return saveRecord (cacheFile (getLocalIRDataFullPath ((uint8_t) record.irIndex)), record);
}

bool UserDataFramingA::saveCollectionLocalIRData (const LocalIRRecord& record) const
{
    if (record.irIndex < 0 || record.irIndex >= traits.collectionIRCount)
        return false;
    return saveRecord (cacheFile (getCollectionLocalIRDataFullPath ((uint8_t) record.irIndex)), record);
}

void UserDataFramingA::removeLocalIRData (uint8_t slot) const
{
    // Every connect removes the records of the device's empty slots: most are gone already.
    if (const auto file = cacheFile (getLocalIRDataFullPath (slot)); slot < traits.presetCount && file.exists())
        file.deleteFile();
}

void UserDataFramingA::removeCollectionLocalIRData (uint8_t slot) const
{
    if (const auto file = cacheFile (getCollectionLocalIRDataFullPath (slot)); slot < traits.collectionIRCount && file.exists())
        file.deleteFile();
}

//==============================================================================
bool UserDataFramingA::inTable (const std::vector<_IRCrcAndName>& table, int slot)
{
    return slot >= 0 && (size_t) slot < table.size();
}

_IRCrcAndName UserDataFramingA::recordAt (const std::vector<_IRCrcAndName>& table, int slot) const
{
    const juce::ScopedLock sl (lock);
    return inTable (table, slot) ? table[(size_t) slot] : _IRCrcAndName {};
}

bool UserDataFramingA::setRecordAt (std::vector<_IRCrcAndName>& table, int slot, const _IRCrcAndName& record)
{
    const juce::ScopedLock sl (lock);
    if (! inTable (table, slot))
        return false;
    table[(size_t) slot] = record;
    return true;
}

bool UserDataFramingA::forgetIR (bool library, int slot, const _IRCrcAndName& recordNow)
{
    if (! setRecordAt (library ? collectionIRs : presetIRs, slot, recordNow))
        return false;
    library ? removeCollectionLocalIRData ((uint8_t) slot) : removeLocalIRData ((uint8_t) slot);
    return true;
}

bool UserDataFramingA::storeIR (bool library, int slot, const juce::String& irName, const float* samples)
{
    auto& table = library ? collectionIRs : presetIRs;
    {
        const juce::ScopedLock sl (lock);
        if (! inTable (table, slot))
            return false;
    }
    // The cache first: whoever sees the new record finds its IR cached (the record's copy into a
    // preset, an export).
    const auto cache = irimport::cacheRecord (slot, irName, samples);
    library ? saveCollectionLocalIRData (cache) : saveLocalIRData (cache);
    return setRecordAt (table, slot, irimport::namedRecord (irName));
}

namespace
{
juce::String shownName (const _IRCrcAndName& record) { return irimport::nameFieldText (record.name.data(), record.name.size()); }
} // namespace

bool UserDataFramingA::setIRName (uint8_t slot, const juce::String& irName) { return setPresetIRRecord (slot, irimport::namedRecord (irName)); }
bool UserDataFramingA::setCollectionIRName (uint8_t slot, const juce::String& irName) { return setCollectionIRRecord (slot, irimport::namedRecord (irName)); }
juce::String UserDataFramingA::getIRName (uint8_t slot) const { return shownName (getPresetIRRecord (slot)); }

int UserDataFramingA::getPresetIRCount() const { const juce::ScopedLock sl (lock); return (int) presetIRs.size(); }
_IRCrcAndName UserDataFramingA::getPresetIRRecord (int slot) const { return recordAt (presetIRs, slot); }
bool UserDataFramingA::hasPresetIR (int slot) const { return getPresetIRRecord (slot).crc != 0; }
bool UserDataFramingA::setPresetIRRecord (int slot, const _IRCrcAndName& record) { return setRecordAt (presetIRs, slot, record); }

bool UserDataFramingA::storeReadPresetIRRecord (int slot, const _IRCrcAndName& record, bool& resetAwaited)
{
    const juce::ScopedLock sl (lock);
    resetAwaited = ! resetPresetIRs.empty();
    if (! inTable (presetIRs, slot))
        return false;
    presetIRs[(size_t) slot] = record;
    resetPresetIRs.erase ((uint8_t) slot);
    return true;
}

bool UserDataFramingA::copyPresetIR (int source, int target)
{
    {
        const juce::ScopedLock sl (lock);
        if (! inTable (presetIRs, source) || ! inTable (presetIRs, target))
            return false;
        if (source == target)
            return true;
        presetIRs[(size_t) target] = presetIRs[(size_t) source];
    }
    auto record = loadLocalIRData ((uint8_t) source);
    if (record.irValid == 0)
    {
        removeLocalIRData ((uint8_t) target);
        return true;
    }
    record.irIndex = target;
    saveLocalIRData (record);
    return true;
}

bool UserDataFramingA::forgetPresetIR (int slot, const _IRCrcAndName& recordNow) { return forgetIR (false, slot, recordNow); }

bool UserDataFramingA::forgetResetPresetIR (int slot)
{
    {
        const juce::ScopedLock sl (lock);
        if (! inTable (presetIRs, slot) || resetPresetIRs.count ((uint8_t) slot) == 0)
            return false;
        presetIRs[(size_t) slot] = {};
    }
    removeLocalIRData ((uint8_t) slot);
    return true;
}

bool UserDataFramingA::storePresetIR (int slot, const juce::String& irName, const float* samples) { return storeIR (false, slot, irName, samples); }

bool UserDataFramingA::copyCollectionIRToPreset (int librarySlot, int preset)
{
    {
        const juce::ScopedLock sl (lock);
        if (! inTable (presetIRs, preset) || ! inTable (collectionIRs, librarySlot))
            return false;
        presetIRs[(size_t) preset] = collectionIRs[(size_t) librarySlot];
    }
    auto record = loadCollectionLocalIRData ((uint8_t) librarySlot);
    record.irIndex = preset;
    saveLocalIRData (record);
    return true;
}

int UserDataFramingA::getCollectionIRCount() const { const juce::ScopedLock sl (lock); return (int) collectionIRs.size(); }
_IRCrcAndName UserDataFramingA::getCollectionIRRecord (int slot) const { return recordAt (collectionIRs, slot); }
std::vector<_IRCrcAndName> UserDataFramingA::getCollectionIRRecords() const { const juce::ScopedLock sl (lock); return collectionIRs; }
juce::String UserDataFramingA::getCollectionIRName (int slot) const { return shownName (getCollectionIRRecord (slot)); }
bool UserDataFramingA::setCollectionIRRecord (int slot, const _IRCrcAndName& record) { return setRecordAt (collectionIRs, slot, record); }
bool UserDataFramingA::forgetCollectionIR (int slot, const _IRCrcAndName& recordNow) { return forgetIR (true, slot, recordNow); }
bool UserDataFramingA::storeCollectionIR (int slot, const juce::String& irName, const float* samples) { return storeIR (true, slot, irName, samples); }
