#pragma once

#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/UserDataFramingA.h"

#include <memory>

namespace editing { class EditingDevice; }
class KivMultiPatchLevelComponent;

/** Everything in which the editing panels of the framing-A models differ, as data.
    The panel family (KivEditingPanel, its chooser, routing box and side list) takes
    every count and switch from one constant row; the per-model classes only name their row. */
struct EditingPanelTraits
{
    const char* modelName;       ///< "Ostra"
    int deviceId;                ///< DEVICE_ID_OSTRA 1, DEVICE_ID_OSTRAPLUS 7

    /** The model's data mirror and protocol object (process-wide singletons). */
    UserDataFramingA& (*mirror)();
    KivMidiTransmissionFramingA& (*protocol)();
    /** The panel's way to the device data and protocol (editing::makeFramingADevice on framing A). */
    std::unique_ptr<editing::EditingDevice> (*makeDevice) (const EditingPanelTraits&);

    /** Amp models from this index on are the user amp captures, shown with the "NAM" record;
        the amp chooser lists this many amp entries before the capture rows. */
    int ampModelCount;
    /** Rows of the model chooser: ampModelCount + the capture rows. */
    int chooserRows;
    /** Block byte of capture slot 0. */
    int firstCaptureModel;

    /** Top edge of the header buttons (scene toggles, copy button, USER <--> FACTORY). */
    int headerButtonY;
    /** The three footswitch-function buttons of the header. */
    bool hasFootswitches;
    /** The list menus (scene copy, footswitch functions) take one row's width each time they
        open; otherwise they keep the width of the card shown before. */
    bool listMenuTakesRowWidth;

    /** The pedal panel's mode row (the mode switch byte of the pedal settings). */
    bool pedalModeRow;
    /** The pedal name table's six further amp models (OstraPlus's longer amp list). */
    bool pedalAmpExtra;
    /** Top edges of the pedal panel's device drawing and pedal-state picture. */
    int pedalDeviceY, pedalStateY;

    /** The side list shows one bank at a time, chosen by its USER and FACTORY tabs, one row
        per user slot (otherwise one row per slot, every bank at once). A press recalls a
        preset of the shown bank; only the user bank is reordered. */
    bool sideListTabs = false;

    //==============================================================================
    // Chain and header (defaults: the Ostra family).

    /** Blocks 0 (wah) and 11 (volume) stand in the chain. */
    bool hasWahAndVolume = true;
    /** Block 10: the send/return loop (record "SR", label "S/R") or the patch level ("PL"). */
    const char* block10Record = "SR";
    const char* block10Label = "S/R";
    const char* block10Hint = "ICON_SR";
    /** Scene toggles and scene copy; the USER <--> FACTORY switch. */
    bool hasScenes = true;
    bool hasUserFactory = true;
    /** Chain icons can be dragged into another order and held to swap a slot's category; the
        routing marks show the serial/parallel pairs. */
    bool reordersChain = true;
    /** The chain row: the first icon's left edge and the last icon's centre, as fractions of the width. */
    float chainLeft = 0.03f, chainLastCentre = 0.92f;
    /** The chain is the fixed ten blocks 1..10 with the patch level (10) first or last, as the
        patch-level position byte says; the device names the selected block by chain position. */
    bool fixedChainWithPatchLevel = false;

    //==============================================================================
    // The models whose chain order the user sets and whose swap slots carry their category in
    // their own block byte (defaults: the Ostra family).

    /** The device names the selected block by its position in the stored chain order. */
    bool selectsByChainPosition = false;
    /** A category swap is bit 0x20 of the slot's block byte (else a bit of the routing byte). */
    bool swapInBlockByte = false;
    /** The blocks that can be held to swap their category, as a bit per block number. */
    int swapSlots = (1 << 1) | (1 << 2) | (1 << 6) | (1 << 8);
    /** Routing marks between the routable pairs; the chain-order message carries the routing byte. */
    bool hasRoutingPairs = true;
    /** Amp models that put the cabinet before the amp in the chain (-1: none). */
    int cabinetFirstAmps[2] = { 29, 30 };
    /** The block selected when a click on the dimmed area closes a block page. */
    int blockAfterPageClose = 3;
    /** A scene toggle reads the whole preset again (else the panel refreshes from the mirror). */
    bool sceneChangeRereadsPreset = true;
    bool hasEditedMark = true;
    /** First of the patch level's CC-table entries (minimum, maximum, then master). */
    int patchLevelEntry = 75;
    /** The patch-level page control of element type 97, or null on models without one. */
    std::unique_ptr<KivMultiPatchLevelComponent> (*makePatchLevelPlus)() = nullptr;

    //==============================================================================
    // Chain row and chooser geometry (defaults: the Ostra family).

    /** Bottom edge of every chain icon after it takes its picture. */
    int chainIconBottom = 162;
    /** Blocks whose chain icon shows its name as a hover tip in languages other than English,
        as a bit per block number (every caption does; swap slots show their hold tip). */
    int iconTipBlocks = (1 << 0) | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 10) | (1 << 11);

    /** Where the model chooser puts its rows and card. */
    struct ChooserLayout
    {
        /** Amp rows from this index on stand in a second column, starting at its second row. */
        int secondColumnFrom = 36;
        /** Left edge of the amp's first column, relative to the anchor. */
        int ampColumnX = -155;
        /** Width of a second-column row, and the characters of its text that are shown. */
        int secondColumnWidth = 155;
        int secondColumnChars = 20;
        /** Card of a list longer than secondColumnFrom: width for the amp and for any other
            block, and height. */
        int ampCardWidth = 319, wideCardWidth = 259, wideCardHeight = 558;
        /** The cabinet list shows at most this many rows on a card of this height (0: like
            every other list). */
        int cabinetRows = 0, cabinetCardHeight = 0;
        /** The width kept clear right of the anchor is the card's present width (else one row's). */
        bool clearsCardWidth = false;
        /** Top of the cabinet list opened from the cabinet picture, as a fraction of the panel height. */
        float cabinetAnchorY = 0.4f;
        /** The list of the cabinet icon opens at the icon's top edge (else its bottom edge). */
        bool irIconAnchorAtTop = false;
    };
    ChooserLayout chooser;

    bool isSwapSlot (int block) const { return block >= 0 && block < 12 && (swapSlots & (1 << block)) != 0; }
    bool cabinetFirst (int ampModel) const { return ampModel >= 0 && (ampModel == cabinetFirstAmps[0] || ampModel == cabinetFirstAmps[1]); }
};

namespace panelTraits
{
extern const EditingPanelTraits ostra;
extern const EditingPanelTraits ostraPlus;
extern const EditingPanelTraits borelPlus;
extern const EditingPanelTraits elvar;
extern const EditingPanelTraits cindra;

/** The row of a device id, or null. */
const EditingPanelTraits* forDevice (int deviceId);
} // namespace panelTraits

/** Reads and writes of the data mirror that the panels make, each under the mirror's lock and
    each checked against the mirror's table sizes (a device-state byte or index from the device
    is never trusted to lie inside a table). */
namespace editing
{
/** Byte `i` of the current scene; 0 outside the scene. */
inline uint8_t sceneByte (UserDataFramingA& m, int i)
{
    const juce::ScopedLock sl (m.getLock());
    return m.currentScene != nullptr && i >= 0 && i < m.traits.scene.size ? m.currentScene[i] : 0;
}

/** The whole current scene. */
inline std::vector<uint8_t> sceneBytes (UserDataFramingA& m) { return m.getCurrentSceneBytes(); }

/** Byte `i` of the device state block; -1 outside it. */
inline int deviceStateByte (UserDataFramingA& m, int i)
{
    const juce::ScopedLock sl (m.getLock());
    return i >= 0 && i < (int) m.deviceState.size() ? m.deviceState[(size_t) i] : -1;
}

inline void setDeviceStateByte (UserDataFramingA& m, int i, int value)
{
    const juce::ScopedLock sl (m.getLock());
    if (i >= 0 && i < (int) m.deviceState.size())
        m.deviceState[(size_t) i] = (uint8_t) value;
}

/** The CC number in CC-table entry `i`; -1 outside the table (matches no controller). */
inline int ccEntry (UserDataFramingA& m, int i)
{
    const juce::ScopedLock sl (m.getLock());
    return i >= 0 && i < (int) m.ccTable.size() ? m.ccTable[(size_t) i] : -1;
}

/** The current preset slot when it lies inside the preset tables, else -1. */
inline int currentSlot (UserDataFramingA& m)
{
    const int slot = deviceStateByte (m, 0);
    return slot >= 0 && slot < m.presetCount ? slot : -1;
}

/** The selected block (device state byte 1) when it names a block 0..11, else -1. */
inline int selectedBlock (UserDataFramingA& m)
{
    const int b = deviceStateByte (m, 1);
    return b >= 0 && b < 12 ? b : -1;
}

/** The value the current scene holds for a controller (low nibble of flagged bytes). */
inline int ccValue (UserDataFramingA& m, int cc)
{
    return cc < 0 ? 0 : m.getCurrentPresetMidiCCValue ((uint8_t) cc, false);
}

/** The value of the controller in CC-table entry `i`. */
inline int ccEntryValue (UserDataFramingA& m, int i) { return ccValue (m, ccEntry (m, i)); }
} // namespace editing
