/*
 * Builds one device object per catalogue model on first use and answers lookups by id from that
 * table. The connected device, a device's preset library and its operations are all found through
 * forId, so an unknown id gives null or, for operations, one shared object. The table owns the
 * devices and callers only borrow them. Calls that need the MIDI port fetch it anew each time, so
 * a missing port means a closed link or nothing sent.
 */
#include "device/ModelDevice.h"
#include "device/ModelDeviceEditions.h"
#include "device/PresetLibrary.h"
#include "device/SettingsDevice.h"

#include "catalogue/ModelCatalogueData.h"
#include "catalogue/ModelerConfig.h"
#include "link/KivMidi.h"
#include "protocol/BusPost.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/framingA/PresetFiles.h"

#include <climits>
#include <vector>

bool device::PresetLibrary::recall (int slot, PresetRecallOrigin from)
{
    if (! choose (slot))
        return false;
    // Posted only after choose has accepted the slot, so a refused recall announces nothing.
    buspost::presetRecalled (from);
    return true;
}

namespace device
{
namespace
{
/** One device per model the catalogue recognises on the ports, each of its protocol family. */
const std::vector<std::unique_ptr<ModelDevice>>& devices()
{
    static const auto table = []
    {
        std::vector<std::unique_ptr<ModelDevice>> made;
        for (auto& model : lumen::catalogue::models())
        {
            const int id = model.deviceId;
            auto device = id == traits::borel.deviceId ? makeBorelDevice() : makeFramingADevice (id);
            // The assertion is gone in release builds; the null test after it keeps out an entry
            // that forId would dereference.
            jassert (device != nullptr);   // every model of the catalogue has its protocol rows
            if (device != nullptr)
                made.push_back (std::move (device));
        }
        return made;
    }();
    return table;
}
} // namespace


ModelDevice* forId (int deviceId)
{
    for (auto& d : devices())
        if (d->id() == deviceId)
            return d.get();
    return nullptr;
}

ModelDevice* connected()
{
    return forId (ModelerConfig::GetInstancePtr()->getDeviceID());
}

juce::KIV_MIDI_IO* port()
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    return midi != nullptr ? midi->getMidiIO() : nullptr;
}

bool SettingsDevice::linkOpen() const
{
    auto* io = port();
    return io != nullptr && io->isInputOpen() && io->isOutputOpen();
}

void SettingsDevice::sendController (int controller, int value, int waitMs)
{
    // Controller numbers outside 0..127 are dropped, so a -1 standing for no controller sends
    // nothing.
    if (controller < 0 || controller > 127)
        return;
    if (auto* io = port())
        io->addControllerEvent (controller, value, waitMs);
}

PresetLibrary* PresetLibrary::forDevice (int deviceId)
{
    auto* d = device::forId (deviceId);
    return d != nullptr ? &d->presets() : nullptr;
}

bool PresetLibrary::writeFile (int slot, const juce::File& target) const
{
    // A negative slot selects the file of all presets. Empty bytes return false before the target
    // is touched.
    const auto bytes = slot < 0 ? allPresetsFileBytes() : presetFileBytes (slot);
    return ! bytes.isEmpty() && presetfile::writeFileReplacing (target, bytes.getData(), bytes.getSize());
}

Operations& operationsFor (int deviceId)
{
    if (auto* d = forId (deviceId))
        return d->operations();
    // An id that names no model (nothing recognised yet) has nothing to change: its operations
    // are shared and never meet a device's.
    static Operations none;
    return none;
}

int parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (long long) (p.getAndAdvance() - '0');
        // Capping at INT_MAX + 1 keeps long digit runs from overflowing, yet leaves room for
        // INT_MIN: "-2147483648" comes out exact, while "2147483648" is limited to 2147483647.
        // Text without leading digits gives 0, and "-12dB" gives -12.
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }

    value = negative ? -value : value;
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}
} // namespace device
