/*
 * Keeps the program's copy of one device's data: the edit buffer with the scenes of the preset
 * being played, the stored presets, the device state, the controller table and the capture list.
 * Edits write the current scene and are then stamped, so that a later read or save can tell which
 * bytes changed after it began. Loading or storing a preset also anchors editOrigin, the record of
 * which slot the edit buffer comes from. One lock guards the shared state; it has to be
 * re-entrant, because locked methods call other locked methods. Notifications go out after the
 * lock is released.
 */
#include "protocol/framingA/UserDataFramingA.h"

#include "protocol/BusPost.h"
#include "protocol/codec/WriteCheck.h"
#include "link/NotificationId.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace
{

// Callers run this after the scope of their lock has closed, so posting is no part of the locked
// work.
void presetEditedLater() { buspost::laterIds ({ NOTIFY_PRESET_EDITED }); }

/** Whether a block byte switches its block on (bit 0x40 clear). */
bool blockOn (uint8_t blockByte) { return (blockByte & 0x40) == 0; }
} // namespace

// Sizes every table from the model's traits, so index checks elsewhere can rely on the traits and
// the vector sizes agreeing. The edit buffer starts as a blank preset rather than empty, which
// keeps the current scene readable before the device has sent anything.
FramingAMirrorFields::FramingAMirrorFields (const FramingATraits& t)
{
    systemSettings.assign ((size_t) t.systemSettingsSize, 0);
    settingsUnsent.assign ((size_t) t.systemSettingsSize, 0);
    settingsStamps = ReadStamps ((size_t) t.systemSettingsSize);
    midiMapStamps = ReadStamps ((size_t) t.ccTableSize);
    drumStamps = ReadStamps ((size_t) drumBlockSize);
    loopStamps = ReadStamps ((size_t) loopBlockSize);
    editBufferStamps = ReadStamps ((size_t) t.groupSize());
    deviceState.assign ((size_t) t.deviceStateSize, 0);
    ccTable.resize ((size_t) t.ccTableSize);
    // Until a table is set, entry i carries controller i: entry 7 answers to controller 7.
    for (size_t i = 0; i < ccTable.size(); ++i)
        ccTable[i] = (uint8_t) i;
    editBuffer = blankGroupOf (t);
    makeTables (t);
}

// Without a template the group stays all zeros; with one, every scene begins as the same template
// bytes.
std::vector<uint8_t> FramingAMirrorFields::blankGroupOf (const FramingATraits& t)
{
    std::vector<uint8_t> g ((size_t) t.groupSize(), 0);
    if (t.presetTemplate != nullptr)
        for (int s = 0; s < t.sceneCount; ++s)
            std::memcpy (g.data() + s * t.scene.size, t.presetTemplate, (size_t) t.scene.size);
    return g;
}

// Stored presets lie end to end in one flat vector, in slot order. With a group of 378 bytes, slot
// 2 starts at byte 756. Running this again blanks every stored preset and empties both IR tables.
void FramingAMirrorFields::makeTables (const FramingATraits& t)
{
    const auto blank = blankGroupOf (t);
    storedCount = t.presetCount;
    storedGroups.resize ((size_t) storedCount * blank.size());
    // The product is taken in size_t and only then turned into an iterator offset, so it is not
    // computed in int.
    for (int slot = 0; slot < storedCount; ++slot)
        std::copy (blank.begin(), blank.end(), storedGroups.begin() + (std::ptrdiff_t) ((size_t) slot * blank.size()));
    presetIRs.assign ((size_t) t.presetCount, {});
    collectionIRs.assign ((size_t) t.collectionIRCount, {});
}

UserDataFramingA::UserDataFramingA (const FramingATraits& t)
    : FramingAMirrorFields (t), traits (t)
{
    LocalUserConfig::loadAndRewrite();
}

// The cast assigns the mirrored fields alone. The traits reference and the lock belong to the
// derived object and stay as they are, which is why the lock can be held across the assignment.
void UserDataFramingA::reset (const FramingAMirrorFields& asMade)
{
    const juce::ScopedLock sl (lock);
    static_cast<FramingAMirrorFields&> (*this) = asMade;
}

UserDataFramingA::~UserDataFramingA() = default;

// The getters return by value from under the lock, so a caller keeps a consistent copy while
// another thread writes.
juce::String UserDataFramingA::getName() const { const juce::ScopedLock sl (lock); return name; }
void UserDataFramingA::setName (juce::String n) { const juce::ScopedLock sl (lock); name = std::move (n); }
juce::String UserDataFramingA::getVersion() const { const juce::ScopedLock sl (lock); return version; }
void UserDataFramingA::setVersion (juce::String v) { const juce::ScopedLock sl (lock); version = std::move (v); }
int UserDataFramingA::getCPU1() const { const juce::ScopedLock sl (lock); return cpu1; }
void UserDataFramingA::setCPU1 (int v) { const juce::ScopedLock sl (lock); cpu1 = v; }
int UserDataFramingA::getCPU2() const { const juce::ScopedLock sl (lock); return cpu2; }
void UserDataFramingA::setCPU2 (int v) { const juce::ScopedLock sl (lock); cpu2 = v; }
uint8_t UserDataFramingA::getTempResetPresetID() const { const juce::ScopedLock sl (lock); return tempResetPresetID; }
void UserDataFramingA::setTempResetPresetID (uint8_t s) { const juce::ScopedLock sl (lock); tempResetPresetID = s; }
bool UserDataFramingA::getTempResetPresetIR() const { const juce::ScopedLock sl (lock); return ! resetPresetIRs.empty(); }
void UserDataFramingA::addResetPresetIR (uint8_t slot) { const juce::ScopedLock sl (lock); resetPresetIRs.insert (slot); }
void UserDataFramingA::removeResetPresetIR (uint8_t slot) { const juce::ScopedLock sl (lock); resetPresetIRs.erase (slot); }

// The range is tested before the cast to one byte; otherwise slot 256 would wrap to 0 and answer
// for slot 0.
bool UserDataFramingA::isResetPresetIR (int slot) const
{
    const juce::ScopedLock sl (lock);
    return slot >= 0 && slot <= 0xFF && resetPresetIRs.count ((uint8_t) slot) != 0;
}

// Both kinds of reset are dropped under one lock, so no reader sees one cleared and the other not.
// The preset ID goes to 0xFF, which is above the last slot, 127, of a 128-slot model.
void UserDataFramingA::clearResets()
{
    const juce::ScopedLock sl (lock);
    resetPresetIRs.clear();
    tempResetPresetID = 0xFF;
}

// The argument is ignored. Stored presets and IR tables return to blank, while the edit buffer,
// the device state and the controller table keep their contents.
void UserDataFramingA::initEffectorParameter (juce::String)
{
    const juce::ScopedLock sl (lock);
    makeTables (traits);
}

//==============================================================================
bool UserDataFramingA::setCurrentScene (int s)
{
    // Moves only the mirror's own scene index, the one the scene byte methods work on. The scene
    // recorded in the device state is left alone; setCurrentSceneIndex changes both.
    const juce::ScopedLock sl (lock);
    if (s < 0 || s >= traits.sceneCount)
        return false;
    currentScene = s;
    return true;
}

// Takes no lock; callers hold it. The count is compared with the room left instead of adding first
// and count, so a huge count cannot wrap round. In a 126-byte scene, 6 bytes from 120 fit (6 <= 6)
// and 7 do not. The last test makes sure the edit buffer really reaches the end of the current
// scene.
bool UserDataFramingA::inScene (int first, size_t count) const
{
    const auto size = (size_t) traits.scene.size;
    return first >= 0 && (size_t) first <= size && count <= size - (size_t) first
           && (size_t) (currentScene + 1) * size <= editBuffer.size();
}

// An index outside the scene reads as 0, which a caller cannot tell from a stored 0.
uint8_t UserDataFramingA::getCurrentSceneByte (int index) const
{
    const juce::ScopedLock sl (lock);
    return inScene (index) ? scene()[index] : 0;
}

bool UserDataFramingA::setCurrentSceneByte (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    if (! inScene (index))
        return false;
    scene()[index] = value;
    // The stamp comes after the write because stampEdit copies the new value out of the edit
    // buffer.
    stampEdit (index);
    return true;
}

// The whole range is checked first, so a range that does not fit changes nothing. All the bytes
// share one stamp, as a single edit.
bool UserDataFramingA::setCurrentSceneBytes (int first, const uint8_t* bytes, size_t count)
{
    const juce::ScopedLock sl (lock);
    if (! inScene (first, count))
        return false;
    std::memcpy (scene() + first, bytes, count);
    stampEdit (first, count);
    return true;
}

// An index outside the scene, such as -1 for a byte the model lacks, does nothing;
// setByteInAllScenes relies on that for its companion byte. The loop ends at the last scene that
// fits whole in the edit buffer.
void UserDataFramingA::copyCurrentSceneByteToAllScenes (int index)
{
    const juce::ScopedLock sl (lock);
    if (! inScene (index))
        return;
    const int size = traits.scene.size;
    for (int s = 0; (size_t) ((s + 1) * size) <= editBuffer.size(); ++s)
        editBuffer[(size_t) (s * size + index)] = scene()[index];
    stampEdit (index, 1, true);
}

// Keeps the device state's scene byte and the mirror's scene index in step. The notification is
// posted even when the scene was not kept.
void UserDataFramingA::setCurrentSceneIndex (uint8_t scene)
{
    {
        const juce::ScopedLock sl (lock);
        // A scene the device cannot have would later be taken as an index: it is not kept.
        if (traits.sceneStateByte >= 0 && scene < traits.sceneCount)
        {
            deviceState[(size_t) traits.sceneStateByte] = scene;
            currentScene = scene;
        }
    }
    presetEditedLater();
}

// A choice made by the program: the loaded bytes are not stamped as changed, and no condition is
// asked before the load.
bool UserDataFramingA::changeCurrentPreset (int slot, bool evenIfCurrent)
{
    return loadStoredPreset (slot, evenIfCurrent, false, {});
}

// A choice made on the device: the loaded bytes are stamped, and stillDue can call the load off.
bool UserDataFramingA::takeDeviceChoice (int slot, bool evenIfCurrent, const std::function<bool()>& stillDue)
{
    return loadStoredPreset (slot, evenIfCurrent, true, stillDue);
}

// Common path of both preset changes. It returns false and changes nothing when the load is no
// longer due, when the slot is not a stored one, or when the slot is already current and
// evenIfCurrent is not set.
bool UserDataFramingA::loadStoredPreset (int slot, bool evenIfCurrent, bool deviceChose, const std::function<bool()>& stillDue)
{
    {
        const juce::ScopedLock sl (lock);
        // Asked under the lock, so nothing can change the mirror between the answer and the load.
        if (stillDue && ! stillDue())
            return false;
        if (slot < 0 || (slot == deviceState[0] && ! evenIfCurrent) || ! isStoredSlot (slot))
            return false;
        deviceState[0] = (uint8_t) slot;
        // Slots below userPresetCount give 1, the rest 2; a slot equal to the count is already in
        // the second bank.
        bankFlag = slot < traits.userPresetCount ? 1 : 2;
        editBuffer.assign (storedGroup (slot), storedGroup (slot) + traits.groupSize());
        // Must follow the assignment above, since it marks the bytes of the newly loaded edit
        // buffer.
        if (deviceChose)
            stampLoad();
        // From here on the edit buffer counts as coming from this slot, with the stored bytes as
        // they are now.
        editOrigin.anchor (slot, storedBytes (slot));
        if (traits.sceneStateByte >= 0)
            deviceState[(size_t) traits.sceneStateByte] = 0;
        // A freshly loaded preset starts on its first scene, both in the device state, where the
        // model has a scene byte, and in the mirror's index.
        currentScene = 0;
        if (traits.userFactoryStateByte >= 0)
            deviceState[(size_t) traits.userFactoryStateByte] = 0;
    }
    if (traits.presetChangePostsEdited)
        presetEditedLater();
    return true;
}

// Exchanges two slots in memory under the lock, then their cached IR records on disk with the lock
// released, so file work does not hold up other threads. The target becomes the current slot.
// Equal slots, or a slot missing from either table, are refused before anything moves.
bool UserDataFramingA::swapPresetSlots (int source, int target)
{
    {
        const juce::ScopedLock sl (lock);
        if (source == target || ! isStoredSlot (source) || ! isStoredSlot (target) || ! inTable (presetIRs, source)
            || ! inTable (presetIRs, target))
            return false;
        std::swap_ranges (storedGroup (source), storedGroup (source) + traits.groupSize(), storedGroup (target));
        std::swap (presetIRs[(size_t) source], presetIRs[(size_t) target]);
        editOrigin.exchanged (source, target);
        deviceState[0] = (uint8_t) target;
        bankFlag = target < traits.userPresetCount ? 1 : 2;
    }

    // Each slot's new record is complete on disk before the file of a slot left without an IR
    // goes, so an interrupted swap never loses a cached IR.
    auto fromSource = loadLocalIRData ((uint8_t) source), fromTarget = loadLocalIRData ((uint8_t) target);
    // Taken before the records are rewritten, as these flags decide below which slot gets a file
    // and which loses one.
    const bool sourceCached = fromSource.irValid != 0, targetCached = fromTarget.irValid != 0;
    // Each record carries its own slot number, so it has to be renumbered before it is saved under
    // the other slot.
    fromSource.irIndex = target;
    fromTarget.irIndex = source;
    if (sourceCached)
        saveLocalIRData (fromSource);
    if (targetCached)
        saveLocalIRData (fromTarget);
    if (! sourceCached)
        removeLocalIRData ((uint8_t) target);
    if (! targetCached)
        removeLocalIRData ((uint8_t) source);
    return true;
}

// The name belongs to the whole preset, so it is written in the current scene and then copied to
// every scene. A name longer than the field is cut.
void UserDataFramingA::setCurrentPresetName (const uint8_t* newName, uint8_t length)
{
    {
        const juce::ScopedLock sl (lock);
        const int at = traits.scene.name;
        // Clearing the field first keeps the tail of a longer old name from showing behind a
        // shorter new one.
        std::memset (scene() + at, 0, (size_t) traits.presetNameLength);
        std::memcpy (scene() + at, newName, (size_t) std::min<int> (length, traits.presetNameLength));
        // The loop also meets the current scene, where source and destination are the same bytes;
        // memmove allows that overlap and memcpy does not.
        for (int s = 0; s < traits.sceneCount; ++s)
            std::memmove (editBuffer.data() + s * traits.scene.size + at, scene() + at, (size_t) traits.presetNameLength);
        stampEdit (at, (size_t) traits.presetNameLength, true);
    }
    if (traits.nameStorePostsEdited)
        presetEditedLater();
}

// Copies one range of the current scene over the same range of every scene. A type other than the
// pedal or name one copies the chain order.
void UserDataFramingA::syncPresetGroup (SYNC_SCENE_TYPE type)
{
    {
        const juce::ScopedLock sl (lock);
        int from = traits.scene.chainOrder, count = traits.chainLength;
        if (type == SYNC_SCENE_PEDAL)
        {
            from = traits.scene.pedalFirst;
            // pedalLast is inclusive, hence the added one: bytes 10 to 14 make a count of 5.
            count = traits.scene.pedalLast - traits.scene.pedalFirst + 1;
        }
        else if (type == SYNC_SCENE_NAME)
        {
            from = traits.scene.name;
            count = traits.presetNameLength;
        }
        for (int s = 0; s < traits.sceneCount; ++s)
            std::memmove (editBuffer.data() + s * traits.scene.size + from, scene() + from, (size_t) count);
        stampEdit (from, (size_t) count, true);
    }
    presetEditedLater();
}

// An entry the table does not have gives 0, the same as an entry set to controller 0. Use
// getCCOfEntry where the difference matters; it answers -1.
uint8_t UserDataFramingA::getCurrentPresetMidiCC (iMODULE module, uint8_t parameter) const
{
    const int cc = getCCOfEntry (traits::ccEntryFor (traits, module, parameter));
    return cc >= 0 ? (uint8_t) cc : 0;
}

int UserDataFramingA::getCCTableSize() const
{
    const juce::ScopedLock sl (lock);
    return (int) ccTable.size();
}

std::vector<uint8_t> UserDataFramingA::getCCTable() const
{
    const juce::ScopedLock sl (lock);
    return ccTable;
}


int UserDataFramingA::getCCOfEntry (int entry) const
{
    const juce::ScopedLock sl (lock);
    return entry >= 0 && (size_t) entry < ccTable.size() ? (int) ccTable[(size_t) entry] : -1;
}

// The stamp on the entry marks it as changed here, so a table read that began earlier can be told
// from this newer value.
bool UserDataFramingA::setCCOfEntry (int entry, uint8_t cc)
{
    const juce::ScopedLock sl (lock);
    if (entry < 0 || (size_t) entry >= ccTable.size())
        return false;
    ccTable[(size_t) entry] = cc;
    midiMapStamps.changed ((size_t) entry);
    return true;
}

// Several entries may carry the same controller, so the result is a list in entry order, empty
// when none does.
std::vector<int> UserDataFramingA::getEntriesOfCC (int cc) const
{
    const juce::ScopedLock sl (lock);
    std::vector<int> entries;
    for (size_t e = 0; e < ccTable.size(); ++e)
        if (ccTable[e] == cc)
            entries.push_back ((int) e);
    return entries;
}

// Takes no lock; callers hold it for the whole walk over the entries. An entry outside the table
// carries nothing, so a negative entry number is harmless.
bool UserDataFramingA::entryCarries (int entry, int cc) const
{
    return entry >= 0 && (size_t) entry < ccTable.size() && ccTable[(size_t) entry] == cc;
}

uint8_t UserDataFramingA::getEntrySceneByte (int entry) const
{
    const juce::ScopedLock sl (lock);
    const auto* area = traits::areaOfEntry (traits, entry);
    if (area == nullptr || ! inScene (0, (size_t) traits.scene.size))
        return 0;
    // Entries of an area run in step with its scene bytes. If an area starts at entry 20 and scene
    // byte 40, entry 23 reads byte 43.
    const int byte = area->firstSceneByte + (entry - area->firstEntry);
    return byte >= 0 && byte < traits.scene.size ? scene()[byte] : 0;
}

// Compares one scene of the given group with the same scene of the edit buffer. A group of another
// size or a scene beyond the buffer gives an empty result, so both pointers below stay inside
// their vectors.
UserDataFramingA::LiveEdits UserDataFramingA::liveEditsFrom (const std::vector<uint8_t>& group, int sceneIndex) const
{
    const juce::ScopedLock sl (lock);
    const auto size = (size_t) traits.scene.size;
    if (group.size() != editBuffer.size() || sceneIndex < 0 || (size_t) (sceneIndex + 1) * size > editBuffer.size())
        return {};
    return liveedits::framingAScene (traits, ccTable, group.data() + (size_t) sceneIndex * size, editBuffer.data() + (size_t) sceneIndex * size);
}

bool UserDataFramingA::editedBeyondLiveEdits (const std::vector<uint8_t>& group) const
{
    const juce::ScopedLock sl (lock);
    return liveedits::framingABeyond (traits, ccTable, group, editBuffer);
}

// Looks through all entries that carry the controller and keeps one value for each readable kind;
// within a kind, the entry visited last wins. Block bytes and the master volume are not reported
// here. With nothing found the result is 0.
uint8_t UserDataFramingA::getCurrentPresetMidiCCValue (uint8_t cc, bool raw) const
{
    const juce::ScopedLock sl (lock);
    using Kind = traits::SceneEntry::Kind;
    // Where several entries carry the controller, a footswitch function reads before an entry
    // stored without notice, that before the wah position, that before a block parameter.
    std::optional<uint8_t> parameter, silent, footswitch;
    traits::forEachSceneEntry (traits, [&] (const traits::SceneEntry& e) {
        if (! entryCarries (e.entry, cc))
            return;
        switch (e.kind)
        {
            case Kind::parameter:    parameter = scene()[e.sceneByte]; break;
            case Kind::silent:       silent = scene()[e.sceneByte]; break;
            case Kind::footswitch:   footswitch = scene()[e.sceneByte]; break;
            case Kind::blockByte:
            case Kind::masterVolume: break;
        }
    });
    const int wahAt = traits.wahPositionStateByte;
    const bool wah = wahAt >= 0 && wahAt < (int) deviceState.size() && entryCarries (traits.cc.wahPositionEntry, cc);
    if (footswitch)
        return *footswitch;
    // The wah position lives in the device state, not in the scene, so it is the same whichever
    // scene is current.
    if (! silent && wah)
        return deviceState[(size_t) wahAt];
    const auto stored = silent ? silent : parameter;
    if (! stored)
        return 0;
    // A stored flag nibble is no part of the value.
    return raw ? *stored : traits::withoutFlagNibble (*stored);
}

// Stores the value in every place that carries the controller, since one controller may be mapped
// to several entries. Announcements are gathered while the lock is held and sent afterwards.
void UserDataFramingA::setCurrentPresetMidiCCValue (uint8_t cc, uint8_t value)
{
    std::vector<int> payloads;
    {
        const juce::ScopedLock sl (lock);
        using Kind = traits::SceneEntry::Kind;
        // Set when a block byte is stored, so the masks are rebuilt once, after the walk, from the
        // final block bytes.
        bool blockSwitched = false;
        traits::forEachSceneEntry (traits, [&] (const traits::SceneEntry& e) {
            if (! entryCarries (e.entry, cc))
                return;
            switch (e.kind)
            {
                case Kind::blockByte:
                    scene()[e.sceneByte] = value;
                    stampEdit (e.sceneByte);
                    blockSwitched = true;
                    break;
                case Kind::parameter:
                {
                    // The model as it is now: a block byte stored just before may have changed it.
                    const int block = e.area->block;
                    // 0xBF drops the on/off bit 0x40, so a block byte of 0x43 gives model 3, the
                    // same as when the block is on with 0x03.
                    const int model = block < traits.scene.blockCount ? scene()[block] & 0xBF : 0;
                    // Some parameters keep a flag nibble beside the value. It is put back here
                    // because getCurrentPresetMidiCCValue strips it unless the raw byte is asked
                    // for.
                    const auto stored = (uint8_t) (traits::flagNibble (traits, block, model, e.param) | value);
                    scene()[e.sceneByte] = stored;
                    stampEdit (e.sceneByte);
                    // Controller above, stored byte below: controller 20 with stored byte 0x45
                    // gives 20 * 256 + 69 = 5189.
                    payloads.push_back ((cc << 8) | stored);
                    break;
                }
                case Kind::footswitch:
                // These are stored and stamped, but add no payload, so no parameter notification
                // follows for them.
                case Kind::silent:
                    scene()[e.sceneByte] = value;
                    stampEdit (e.sceneByte);
                    break;
                case Kind::masterVolume:
                    break;   // setCurrentPresetMasterVolume's
            }
        });
        // A negative sceneMasks means the model's scenes have no masks to keep up.
        if (blockSwitched && traits.scene.sceneMasks >= 0)
            refreshSceneMasks();

        // Handled apart from the walk because the wah position is a device state byte; it takes no
        // edit stamp.
        if (const int at = traits.wahPositionStateByte; at >= 0 && at < (int) deviceState.size() && entryCarries (traits.cc.wahPositionEntry, cc))
        {
            deviceState[(size_t) at] = value;
            payloads.push_back ((cc << 8) | value);
        }
    }
    for (int payload : payloads)
        buspost::nowInt (NOTIFY_PARAMETER_CC, payload);
    if (traits.ccStorePostsEdited)
        presetEditedLater();
}

// Rebuilds the block-on words in the current scene from its block bytes. The lock must be held and
// the model must have masks; callers test sceneMasks first.
void UserDataFramingA::refreshSceneMasks()
{
    // Word s holds bit b for every block 1..10 that is on in scene s; bit 0 (block 0) is
    // shared by the three scenes.
    uint16_t mask = 0;
    // With only blocks 1 and 3 on the mask is 2 + 8 = 0x000A; adding block 9 makes it 0x020A.
    for (int b = 1; b <= 10 && b < traits.scene.blockCount; ++b)
        if (blockOn (scene()[b]))
            mask = (uint16_t) (mask | (1u << b));
    const int at = traits.scene.sceneMasks;
    const int stateScene = traits.sceneStateByte >= 0 ? deviceState[(size_t) traits.sceneStateByte] : 0;
    if (stateScene < traits.sceneCount)
    {
        // Low byte first: 0x020A is stored as 0x0A, then 0x02. Bit 0 is still clear here and is
        // filled in by the loop below.
        scene()[at + 2 * stateScene] = (uint8_t) (mask & 0xFF);
        scene()[at + 2 * stateScene + 1] = (uint8_t) (mask >> 8);
    }
    const bool firstOn = blockOn (scene()[0]);
    // Only bit 0 of each low byte changes, so the other scenes keep the block bits they had.
    for (int s = 0; s < traits.sceneCount; ++s)
        scene()[at + 2 * s] = (uint8_t) (firstOn ? (scene()[at + 2 * s] | 1) : (scene()[at + 2 * s] & ~1));
}

// The tempo is split over two scene bytes, written under one lock so that a reader never gets a
// new high byte with an old low one. The extra byte is ignored unless the model both sends it and
// has a place for it.
void UserDataFramingA::setCurrentPresetBpm (uint8_t high, uint8_t low, uint8_t extra)
{
    {
        const juce::ScopedLock sl (lock);
        scene()[traits.scene.tempoHigh] = high;
        scene()[traits.scene.tempoLow] = low;
        stampEdit (traits.scene.tempoHigh);
        stampEdit (traits.scene.tempoLow);
        if (traits.tempoReplyHasExtra && traits.scene.tempoExtra >= 0)
        {
            scene()[traits.scene.tempoExtra] = extra;
            stampEdit (traits.scene.tempoExtra);
        }
    }
    if (traits.ccStorePostsEdited)
        presetEditedLater();
}

void UserDataFramingA::setCurrentPresetMasterVolume (uint8_t volume)
{
    // Without this test a model lacking the byte would write in front of the scene.
    if (traits.scene.masterVolume < 0)
        return;
    {
        const juce::ScopedLock sl (lock);
        scene()[traits.scene.masterVolume] = volume;
        stampEdit (traits.scene.masterVolume);
    }
    presetEditedLater();
}

// The order applies to the preset as a whole and is copied to every scene. A list of the wrong
// length is refused before the lock is taken, with no notification.
bool UserDataFramingA::setCurrentPresetLink (const std::vector<uint8_t>& order)
{
    if (order.size() != (size_t) traits.chainLength)
        return false;
    {
        const juce::ScopedLock sl (lock);
        const int at = traits.scene.chainOrder;
        std::memmove (scene() + at, order.data(), order.size());
        for (int s = 0; s < traits.sceneCount; ++s)
            std::memmove (editBuffer.data() + s * traits.scene.size + at, scene() + at, order.size());
        stampEdit (at, order.size(), true);
    }
    presetEditedLater();
    return true;
}

void UserDataFramingA::setCurrentPresetSerialAndParallel (uint8_t set, bool first)
{
    {
        const juce::ScopedLock sl (lock);
        if (traits.scene.routing < 0)
            return;
        const uint8_t bit = first ? 0x01 : 0x02;
        auto& routing = scene()[traits.scene.routing];
        // Only the lowest bit of set counts. With routing at 0x01, set 1 and first false, the
        // result is 0x03; set 0 then brings it back to 0x01.
        routing = (uint8_t) ((set & 1) ? (routing | bit) : (routing & ~bit));
        stampEdit (traits.scene.routing);
        const int at = traits.scene.chainOrder;
        for (int s = 0; s < traits.sceneCount; ++s)
            std::memmove (editBuffer.data() + s * traits.scene.size + at, scene() + at, (size_t) traits.chainLength);
        stampEdit (at, (size_t) traits.chainLength, true);
    }
    presetEditedLater();
}

juce::String UserDataFramingA::nameOfScene (const uint8_t* sceneBytes) const
{
    // One byte a character (Latin-1); the unused places hold zeros, and a zero is skipped
    // wherever it stands.
    juce::String result;
    for (int i = 0; i < traits.presetNameLength; ++i)
        if (auto c = sceneBytes[traits.scene.name + i])
            result += juce::String::charToString ((juce::juce_wchar) c);
    return result;
}

// The name is read from the first scene of the stored group; the length check keeps the name field
// inside that group.
juce::String UserDataFramingA::getUserPresetName (int slot) const
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot) || traits.groupSize() < traits.scene.name + traits.presetNameLength)
        return {};
    return nameOfScene (storedGroup (slot));
}

juce::String UserDataFramingA::getCurrentPresetName() const
{
    const juce::ScopedLock sl (lock);
    if (! inScene (traits.scene.name, (size_t) traits.presetNameLength))
        return {};
    return nameOfScene (scene());
}

// The label is a bank number counted from 1 and a letter for the place in the bank. With four
// presets a bank, slot 5 gives 5 / 4 + 1 = 2 and 'A' + 1, so "2B". Where factory labels repeat,
// the first factory slot is labelled like slot 0.
juce::String UserDataFramingA::getUserPresetIndexName (int slot) const
{
    const int perBank = traits.presetsPerBank;
    if (traits.factoryLabelsRepeat && slot >= traits.userPresetCount)
        slot -= traits.userPresetCount;
    return juce::String::formatted ("%01d%c", slot / perBank + 1, (char) ('A' + slot % perBank));
}

int UserDataFramingA::getCurrentPresetSlot() const { const juce::ScopedLock sl (lock); return deviceState[0]; }

// Records which slot is current without loading it: the edit buffer, scene and edit origin stay as
// they are. changeCurrentPreset is the call that loads.
void UserDataFramingA::setCurrentPresetSlot (uint8_t slot)
{
    const juce::ScopedLock sl (lock);
    deviceState[0] = slot;
    bankFlag = slot < traits.userPresetCount ? 1 : 2;
}

int UserDataFramingA::getBankFlag() const { const juce::ScopedLock sl (lock); return bankFlag; }
std::vector<uint8_t> UserDataFramingA::getDeviceState() const { const juce::ScopedLock sl (lock); return deviceState; }

// Takes the state whole or not at all. The size has to match because the traits' byte positions
// index into it. The mirror's scene index and bank flag are not derived again here.
bool UserDataFramingA::setDeviceState (const std::vector<uint8_t>& state)
{
    const juce::ScopedLock sl (lock);
    if (state.size() != deviceState.size())
        return false;
    deviceState = state;
    return true;
}

// Outside the state the answer is -1, which no byte value can be.
int UserDataFramingA::getDeviceStateByte (int index) const
{
    const juce::ScopedLock sl (lock);
    return index >= 0 && index < (int) deviceState.size() ? deviceState[(size_t) index] : -1;
}

bool UserDataFramingA::setDeviceStateByte (int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= (int) deviceState.size())
        return false;
    deviceState[(size_t) index] = value;
    return true;
}

// A scene byte the model lacks, or one holding a number beyond its scenes, counts as scene 0, so
// the result can be used as an index.
int UserDataFramingA::getDeviceStateScene() const
{
    const juce::ScopedLock sl (lock);
    const int at = traits.sceneStateByte;
    const int scene = at >= 0 && at < (int) deviceState.size() ? deviceState[(size_t) at] : 0;
    return scene < traits.sceneCount ? scene : 0;
}

int UserDataFramingA::getCurrentSceneIndex() const { const juce::ScopedLock sl (lock); return currentScene; }

std::vector<uint8_t> UserDataFramingA::getEditBuffer() const { const juce::ScopedLock sl (lock); return editBuffer; }

// Replaces all scenes without stamping, so the new bytes do not count as edits made in the
// program. The edit origin is left alone too.
bool UserDataFramingA::setEditBuffer (const std::vector<uint8_t>& group)
{
    const juce::ScopedLock sl (lock);
    if (group.size() != (size_t) traits.groupSize())
        return false;
    editBuffer = group;
    return true;
}

bool UserDataFramingA::setEditBufferBytes (size_t at, const uint8_t* bytes, size_t count)
{
    const juce::ScopedLock sl (lock);
    // Written as a subtraction so that a large count cannot overflow past the test.
    if (at > editBuffer.size() || count > editBuffer.size() - at)
        return false;
    std::copy_n (bytes, count, editBuffer.begin() + (std::ptrdiff_t) at);
    return true;
}

std::vector<uint8_t> UserDataFramingA::getCurrentSceneBytes() const
{
    const juce::ScopedLock sl (lock);
    if (! inScene (0, (size_t) traits.scene.size))
        return {};
    return std::vector<uint8_t> (scene(), scene() + traits.scene.size);
}

//==============================================================================
int UserDataFramingA::getStoredPresetCount() const { const juce::ScopedLock sl (lock); return storedCount; }

std::vector<uint8_t> UserDataFramingA::getStoredPreset (int slot) const
{
    const juce::ScopedLock sl (lock);
    return isStoredSlot (slot) ? std::vector<uint8_t> (storedGroup (slot), storedGroup (slot) + traits.groupSize()) : std::vector<uint8_t> {};
}

// One lock spans the whole copy, so the list is a single snapshot even if presets are being stored
// meanwhile.
std::vector<std::vector<uint8_t>> UserDataFramingA::getStoredPresets() const
{
    const juce::ScopedLock sl (lock);
    std::vector<std::vector<uint8_t>> all;
    all.reserve ((size_t) storedCount);
    for (int slot = 0; slot < storedCount; ++slot)
        all.emplace_back (storedGroup (slot), storedGroup (slot) + traits.groupSize());
    return all;
}

// Changes the stored bytes only. Callers that know how the edit buffer relates to the slot update
// editOrigin themselves, as storeReadPreset and storeOwnForm do.
bool UserDataFramingA::setStoredPreset (int slot, const std::vector<uint8_t>& group)
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot) || group.size() != (size_t) traits.groupSize())
        return false;
    std::copy (group.begin(), group.end(), storedGroup (slot));
    return true;
}

// Stores a preset as read from the device. The edit buffer is tied to it only if the slot is
// current and the buffer still plays the same; a buffer with edits keeps the origin it had.
bool UserDataFramingA::storeReadPreset (int slot, const std::vector<uint8_t>& group)
{
    const juce::ScopedLock sl (lock);
    if (! setStoredPreset (slot, group))
        return false;
    if (slot == deviceState[0] && playsAsStored (slot))
        editOrigin.anchor (slot, storedBytes (slot));
    return true;
}

// The index counts through the whole group, not one scene: in 126-byte scenes, index 130 is byte 4
// of the second scene.
bool UserDataFramingA::setStoredPresetByte (int slot, int index, uint8_t value)
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot) || index < 0 || index >= traits.groupSize())
        return false;
    // Copied before the write, since editOrigin is told both the old and the new bytes.
    const auto before = storedBytes (slot);
    storedGroup (slot)[index] = value;
    editOrigin.storedChangedByProgram (slot, before, storedBytes (slot));
    return true;
}

// Writes the name into every scene of the stored preset, cut to the field and padded with zeros.
// The edit buffer keeps its own name.
bool UserDataFramingA::setStoredPresetName (int slot, const uint8_t* newName, size_t length)
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot))
        return false;
    const auto before = storedBytes (slot);
    auto* group = storedGroup (slot);
    const auto field = (size_t) traits.presetNameLength;
    for (int s = 0; s < traits.sceneCount; ++s)
    {
        const auto at = (size_t) (s * traits.scene.size + traits.scene.name);
        if (at + field > (size_t) traits.groupSize())
            continue;
        std::fill_n (group + at, field, (uint8_t) 0);
        std::copy_n (newName, std::min (length, field), group + at);
    }
    editOrigin.storedChangedByProgram (slot, before, storedBytes (slot));
    return true;
}

bool UserDataFramingA::storeEditBuffer (int slot)
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot) || editBuffer.size() != (size_t) traits.groupSize())
        return false;
    std::copy (editBuffer.begin(), editBuffer.end(), storedGroup (slot));
    // The device stored what it plays: the edit buffer is that slot's preset now.
    editOrigin.anchor (slot, storedBytes (slot));
    return true;
}

// Here the preset goes into both the slot and the edit buffer, so edits in the buffer are
// replaced. The scene index follows the device state, which this call does not change.
bool UserDataFramingA::storeLoadedPreset (int slot, const std::vector<uint8_t>& group)
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot) || group.size() != (size_t) traits.groupSize())
        return false;
    std::copy (group.begin(), group.end(), storedGroup (slot));
    editBuffer = group;
    currentScene = getDeviceStateScene();
    editOrigin.anchor (slot, storedBytes (slot));
    return true;
}

// Stores a finished save and returns what is needed to carry on: the edits made since the saved
// group was taken, the edit buffer, the scene and the latest edit stamp. All of it is read under
// one lock, so the stamp matches the buffer. A slot that is neither current nor selected only has
// its stored bytes replaced.
std::optional<UserDataFramingA::StoredSave> UserDataFramingA::storeSavedPreset (int slot, const std::vector<uint8_t>& group, bool select)
{
    const juce::ScopedLock sl (lock);
    if (! isStoredSlot (slot) || group.size() != (size_t) traits.groupSize())
        return std::nullopt;
    // Read before the slot is written below, while it still tells which preset was current.
    const bool isCurrent = deviceState[0] == slot;
    std::copy (group.begin(), group.end(), storedGroup (slot));
    if (isCurrent || select)
    {
        // The edit buffer keeps what was edited while the save ran; only the name it was saved
        // under (in every scene) comes from the stored preset.
        if (select)
            for (int s = 0; s < traits.sceneCount; ++s)
            {
                const auto at = (size_t) (s * traits.scene.size + traits.scene.name);
                setEditBufferBytes (at, group.data() + at, (size_t) traits.presetNameLength);
            }
        setCurrentPresetSlot ((uint8_t) slot);
        if (traits.userFactoryStateByte >= 0)
            setDeviceStateByte (traits.userFactoryStateByte, 0);
        // The slot holds the edit buffer as saved: it is the buffer's origin now.
        editOrigin.anchor (slot, storedBytes (slot));
    }
    // The messages and the stamp suit takeLostEdits as its edits and since, if the device loses
    // those edits when the save completes.
    return StoredSave { liveEditsFrom (group, currentScene).messages, editBuffer, getDeviceStateScene(), editStamps };
}

// For a device that keeps a preset in a form differing from what was sent: the slot takes what the
// device holds, and editOrigin learns of both forms.
bool UserDataFramingA::storeOwnForm (int slot, const std::vector<uint8_t>& sent, const std::vector<uint8_t>& held)
{
    const juce::ScopedLock sl (lock);
    if (! setStoredPreset (slot, held))
        return false;
    editOrigin.keptInOwnForm (slot, sent, held);
    return true;
}

// A slot that is not stored counts as unedited, as there is nothing to compare with. A stored slot
// with an edit buffer of another size counts as edited.
bool UserDataFramingA::isCurrentPresetEdited() const
{
    const juce::ScopedLock sl (lock);
    const int slot = deviceState.empty() ? -1 : deviceState[0];
    if (slot >= traits.presetCount || ! isStoredSlot (slot) || editBuffer.size() != (size_t) traits.groupSize())
        return slot < traits.presetCount && isStoredSlot (slot);
    return ! playsAsStored (slot);
}

// Bytes differing only by the device's own form of a preset count as alike. The size is tested
// first because the comparison runs over both buffers for the edit buffer's length. Callers hold
// the lock.
bool UserDataFramingA::playsAsStored (int slot) const
{
    return isStoredSlot (slot) && editBuffer.size() == (size_t) traits.groupSize()
        && writecheck::alikeBeyondOwnForm (editBuffer.data(), storedGroup (slot), editBuffer.size(), traits::ownFormOfGroup (traits));
}

//==============================================================================
int UserDataFramingA::getCaptureSlotCount() const { const juce::ScopedLock sl (lock); return captureSlotCount; }

void UserDataFramingA::setCaptureSlotCount (int count, int extra)
{
    const juce::ScopedLock sl (lock);
    captureSlotCount = count;
    captureGenExtra = extra;
}

int UserDataFramingA::getSelectedCaptureSlot() const { const juce::ScopedLock sl (lock); return selectedCaptureSlot; }
void UserDataFramingA::setSelectedCaptureSlot (int slot) { const juce::ScopedLock sl (lock); selectedCaptureSlot = slot; }
uint8_t UserDataFramingA::getCaptureHeaderByte() const { const juce::ScopedLock sl (lock); return captureHeaderByte; }

// Empties names and infos together, so both lists have the same length. A negative count is taken
// as 0. The slot count itself is set by setCaptureSlotCount.
void UserDataFramingA::resetCaptureNames (int count)
{
    const juce::ScopedLock sl (lock);
    captureNames.clear();
    for (int i = 0; i < std::max (0, count); ++i)
        captureNames.add ({});
    captureInfos.assign ((size_t) std::max (0, count), {});
}

// The slot must lie below both the slot count and the length of the name list, so
// setCaptureSlotCount and resetCaptureNames have to come first.
bool UserDataFramingA::setCaptureName (int slot, const juce::String& captureName, const std::vector<uint8_t>& info)
{
    const juce::ScopedLock sl (lock);
    if (slot < 0 || slot >= captureSlotCount || slot >= captureNames.size())
        return false;
    captureNames.set (slot, captureName);
    if ((size_t) slot < captureInfos.size())
        captureInfos[(size_t) slot] = info;
    return true;
}

std::vector<uint8_t> UserDataFramingA::getCaptureInfo (int slot) const
{
    const juce::ScopedLock sl (lock);
    return slot >= 0 && (size_t) slot < captureInfos.size() ? captureInfos[(size_t) slot] : std::vector<uint8_t>();
}

juce::StringArray UserDataFramingA::getCaptureNames() const
{
    const juce::ScopedLock sl (lock);
    return captureNames;
}

EditOrigin UserDataFramingA::getEditOrigin() const
{
    const juce::ScopedLock sl (lock);
    return editOrigin;
}

// A slot that is not stored leaves the buffer without an origin instead of keeping the old one.
void UserDataFramingA::anchorEditOrigin (int slot)
{
    const juce::ScopedLock sl (lock);
    if (isStoredSlot (slot))
        editOrigin.anchor (slot, storedBytes (slot));
    else
        editOrigin.forget();
}

void UserDataFramingA::editOriginConnectionBegins()
{
    const juce::ScopedLock sl (lock);
    editOrigin.connectionBegins();
}

// The stored test comes first, so the bytes of a slot that does not exist are never fetched.
bool UserDataFramingA::editOriginHolds (int target) const
{
    const juce::ScopedLock sl (lock);
    return isStoredSlot (target) && editOrigin.holds (target, deviceState[0], storedBytes (target));
}

bool UserDataFramingA::setCurrentSceneBits (int index, uint8_t value, uint8_t mask)
{
    const juce::ScopedLock sl (lock);
    if (! inScene (index))
        return false;
    // Bits outside the mask survive: 0x53 with value 0x0A and mask 0x0F becomes 0x5A.
    scene()[index] = (uint8_t) ((scene()[index] & ~mask) | (value & mask));
    stampEdit (index);
    return true;
}

bool UserDataFramingA::flipCurrentSceneBits (int index, uint8_t bits)
{
    const juce::ScopedLock sl (lock);
    if (! inScene (index))
        return false;
    // Flipping 0x40 in a block byte switches the block and keeps its model: 0x03 becomes 0x43, and
    // 0x03 again the next time.
    scene()[index] ^= bits;
    stampEdit (index);
    return true;
}

// The companion is a second byte whose current value is spread with the first one. The lock is
// held over all three steps, so no reader finds the scenes half changed.
bool UserDataFramingA::setByteInAllScenes (int index, uint8_t value, int companion)
{
    const juce::ScopedLock sl (lock);
    if (! setCurrentSceneByte (index, value))
        return false;
    copyCurrentSceneByteToAllScenes (companion);   // nothing outside the scene
    copyCurrentSceneByteToAllScenes (index);
    return true;
}

// Records an edit: each byte gets the number of the edit and the value it has now, so call this
// after writing. The value is kept apart because the edit buffer may later be overwritten by a
// read, and takeLostEdits then still knows what was entered. The lock must be held.
void UserDataFramingA::stampEdit (int sceneByte, size_t count, bool everyScene)
{
    const auto size = (size_t) traits.scene.size;
    // First use, or a buffer of a new size: every byte starts at stamp 0, meaning not edited.
    if (editedAt.size() != editBuffer.size())
    {
        editedAt.assign (editBuffer.size(), 0);
        editedValue.assign (editBuffer.size(), 0);
    }
    if (sceneByte < 0)
        return;
    // One number for the whole call, raised before use, so bytes edited together compare alike
    // against a since value.
    ++editStamps;
    for (int s = 0; s < traits.sceneCount; ++s)
    {
        if (! everyScene && s != currentScene)
            continue;
        for (size_t i = 0; i < count && (size_t) sceneByte + i < size; ++i)
        {
            const size_t at = (size_t) s * size + (size_t) sceneByte + i;
            if (at >= editBuffer.size())
                break;
            editedAt[at] = editStamps;
            editedValue[at] = editBuffer[at];
            editBufferStamps.changed (at);
        }
    }
}

// Marks every byte as changed for edit buffer reads, but leaves editedAt alone: a loaded preset is
// not an edit to be sent again.
void UserDataFramingA::stampLoad()
{
    for (size_t at = 0; at < editBuffer.size(); ++at)
        editBufferStamps.changed (at);
}

uint32_t UserDataFramingA::lastEditStamp() const
{
    const juce::ScopedLock sl (lock);
    return editStamps;
}

// Puts edits lost in a save back into the current scene and returns the messages that bring the
// device to the same state. It does nothing if the device has since moved to another preset or
// scene, where the edits would not belong.
std::vector<liveedits::Message> UserDataFramingA::takeLostEdits (int slot, int sceneIndex, const std::vector<liveedits::Message>& edits, uint32_t since)
{
    const juce::ScopedLock sl (lock);
    const auto size = (size_t) traits.scene.size;
    if (deviceState.empty() || deviceState[0] != slot || getDeviceStateScene() != sceneIndex || ! inScene (0, size))
        return {};
    const size_t first = (size_t) currentScene * size;
    const bool stamped = editedAt.size() == editBuffer.size();
    // With since at 7, a byte stamped 9 counts as edited later and one stamped 7 does not. Without
    // stamps of the right size no byte does.
    const auto editedSince = [&] (size_t b) { return stamped && editedAt[first + b] > since; };

    // The scene the device is to end on: what it holds now, with the lost edits of the save,
    // and every byte edited since at its latest value.
    const std::vector<uint8_t> now (scene(), scene() + size);
    auto wanted = now;
    // A byte edited again after the save is skipped, so an older lost value does not replace the
    // newer one.
    for (const auto& m : liveedits::lostFrom (edits, now.data(), size))
        for (auto [byte, value] : m.sets)
            if (byte >= 0 && (size_t) byte < size && ! editedSince ((size_t) byte))
                wanted[(size_t) byte] = value;
    // Taken from the recorded values, not the buffer: if a read has put 0x10 where the user had
    // set 0x20, 0x20 is wanted again.
    for (size_t b = 0; b < size; ++b)
        if (editedSince (b))
            wanted[b] = editedValue[first + b];
    if (wanted == now)
        return {};

    // Worked out from the two copies before the masks are rebuilt, so the messages hold only the
    // step from now to wanted.
    auto messages = liveedits::framingAScene (traits, ccTable, now.data(), wanted.data()).messages;
    std::copy (wanted.begin(), wanted.end(), scene());
    // The block-on masks follow a block switched, as a control change switching it sets them.
    const bool blockSwitched = ! std::equal (now.begin(), now.begin() + std::min<size_t> ((size_t) traits.scene.blockCount, size), wanted.begin());
    // Has to follow the copy into the scene, as the masks are computed from the block bytes found
    // there.
    if (blockSwitched && traits.scene.sceneMasks >= 0)
        refreshSceneMasks();
    return messages;
}
