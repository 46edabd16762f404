#pragma once

#include "DeviceId.h"
#include "link/Singleton.h"
#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

/** What the catalogue needs to know of Borel's data mirror: its current preset slot and the
    stored record of that slot. Slots 0-35 are user presets, 36-71 factory presets. */
struct BorelPresetSlotState
{
    int currentSlot = 0;        // 0..255
    int recordCount = 0;        // preset records the mirror holds
    bool hasRecord = false;     // the mirror holds a record for currentSlot
    int irNameLength = 0;       // IR-name length stored in that record
    int maxIrNameLength = 10;   // the mirror's model constant

    /** True unless a stored record's IR-name length exceeds the maximum. */
    bool slotTestHolds() const noexcept
    {
        return currentSlot >= recordCount || ! hasRecord || irNameLength <= maxIrNameLength;
    }
};

/** The model catalogue: which model is connected and the block-model lists it offers, one
    juce::StringArray per block category, indexed by the model number of a preset's block byte
    (labels "BYPASS", "n. NAME", "USER", "COLLECTION"). Panels read the lists directly.

    Threads: everything on the message thread, except dynamicRevise(), which the protocol
    objects also call from reply checks on the MIDI input thread; the list change it makes is
    then carried out on the message thread. */
class ModelerConfig : public Singleton<ModelerConfig>
{
public:
    ModelerConfig();
    ~ModelerConfig() override;

    virtual int getDeviceID() const;
    virtual void setDeviceID (int id);

    /** Rebuilds every list for the device whose MIDI input port has this name; a name that
        contains no model's text leaves the lists empty and the id unchanged. */
    void initConfig (juce::String portName);

    /** Borel, port named exactly "KIV DOVAN": the last cabinet entry names the built-in IR of
        factory slots 36-39, else "USER". Any thread (see class comment). */
    void dynamicRevise();

    /** True when Borel's current preset sits in one of the four slots with a built-in cabinet
        IR (36-39) and its record passes the slot test. Message thread. */
    bool currentPresetDynamicRevise();

    /** How Borel's data mirror is read. The Borel protocol side installs it; until then the
        mirror counts as empty with current slot 0. Any thread. */
    static void setBorelSlotReader (std::function<BorelPresetSlotState()> reader);

    juce::StringArray wahNameList;
    juce::StringArray cmpNameList;
    juce::StringArray efxNameList;
    juce::StringArray efxNameListForCmp;
    juce::StringArray efxNameListForMod;
    juce::StringArray ampNameList;
    juce::StringArray cabinetNameList;
    juce::StringArray micNameList;
    juce::StringArray eqNameList;
    juce::StringArray gateNameList;
    juce::StringArray modNameList;
    juce::StringArray modNameListForEfx;
    juce::StringArray dlyNameList;
    juce::StringArray dlyNameListForRvb;
    juce::StringArray rvbNameList;
    juce::StringArray srNameList;
    juce::StringArray volNameList;
    juce::Array<int> cabinetOrder;   // Ostra and OstraPlus: the cabinet number of each cabinet row; empty on the other models
    juce::String deviceName;
    int deviceID = DEVICE_ID_NONE;

private:
    static BorelPresetSlotState readBorelSlot();
    void clearLists();

    std::atomic<bool> reviseEnabled { false };      // the recognised model is Borel
    std::atomic<unsigned> listGeneration { 0 };     // bumped by every initConfig
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ModelerConfig)
};
