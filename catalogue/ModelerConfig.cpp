#include "ModelerConfig.h"
#include "ModelCatalogueData.h"

#include <juce_events/juce_events.h>
#include <mutex>

namespace
{
std::mutex borelReaderLock;
std::function<BorelPresetSlotState()> borelReader;
} // namespace

ModelerConfig::ModelerConfig() = default;

ModelerConfig::~ModelerConfig()
{
    *alive = false;
}

int ModelerConfig::getDeviceID() const { return deviceID; }
void ModelerConfig::setDeviceID (int id) { deviceID = id; }

void ModelerConfig::clearLists()
{
    for (auto* list : { &wahNameList, &cmpNameList, &efxNameList, &efxNameListForCmp, &efxNameListForMod,
                        &ampNameList, &cabinetNameList, &micNameList, &eqNameList, &gateNameList, &modNameList,
                        &modNameListForEfx, &dlyNameList, &dlyNameListForRvb, &rvbNameList, &srNameList, &volNameList })
    {
        list->clear();
        list->minimiseStorageOverheads();
    }
    // The display order belongs to the model the lists were built for, like the lists.
    cabinetOrder.clear();
}

void ModelerConfig::initConfig (juce::String portName)
{
    deviceName = portName;
    ++listGeneration;
    clearLists();

    // The built-in cabinet IRs of the factory slots belong to the Borel model, whatever else its
    // port's name carries ("KIV DOVAN MIDI 1").
    const auto id = lumen::catalogue::deviceIdForPortName (deviceName);
    reviseEnabled = (id == DEVICE_ID_BOREL);
    if (id == DEVICE_ID_NONE)
        return;

    auto lists = lumen::catalogue::listsForDevice (id);
    setDeviceID (id);
    wahNameList = lists.wah;
    cmpNameList = lists.cmp;
    efxNameList = lists.efx;
    efxNameListForCmp = lists.efxForCmp;
    efxNameListForMod = lists.efxForMod;
    ampNameList = lists.amp;
    cabinetNameList = lists.cabinet;
    micNameList = lists.mic;
    eqNameList = lists.eq;
    gateNameList = lists.gate;
    modNameList = lists.mod;
    modNameListForEfx = lists.modForEfx;
    dlyNameList = lists.dly;
    dlyNameListForRvb = lists.dlyForRvb;
    rvbNameList = lists.rvb;
    srNameList = lists.sr;
    volNameList = lists.vol;
    cabinetOrder = lists.cabinetOrder;
}

void ModelerConfig::setBorelSlotReader (std::function<BorelPresetSlotState()> reader)
{
    std::lock_guard<std::mutex> lock (borelReaderLock);
    borelReader = std::move (reader);
}

BorelPresetSlotState ModelerConfig::readBorelSlot()
{
    std::function<BorelPresetSlotState()> reader;
    {
        std::lock_guard<std::mutex> lock (borelReaderLock);
        reader = borelReader;
    }
    return reader ? reader() : BorelPresetSlotState {};
}

void ModelerConfig::dynamicRevise()
{
    if (! reviseEnabled)
        return;

    const auto state = readBorelSlot();
    juce::String text ("USER");
    if (state.slotTestHolds())
    {
        if (state.currentSlot == 36 || state.currentSlot == 37)
            text = lumen::catalogue::borelBuiltInIrNames[0];
        else if (state.currentSlot == 38 || state.currentSlot == 39)
            text = lumen::catalogue::borelBuiltInIrNames[1];
    }

    // The panels read the cabinet list on the message thread without a lock, so the entry is
    // replaced there. A change queued before the next initConfig is dropped by it.
    auto apply = [this, alive = alive, generation = listGeneration.load(), text]
    {
        if (*alive && generation == listGeneration.load() && ! cabinetNameList.isEmpty())
            cabinetNameList.set (cabinetNameList.size() - 1, text);
    };

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        apply();
    else
        juce::MessageManager::callAsync (std::move (apply));
}

bool ModelerConfig::currentPresetDynamicRevise()
{
    // Only Borel has built-in IRs; another model's catalogue never reads (or creates) its mirror.
    if (! reviseEnabled)
        return false;
    const auto state = readBorelSlot();
    return state.slotTestHolds() && state.currentSlot >= 36 && state.currentSlot <= 39;
}
