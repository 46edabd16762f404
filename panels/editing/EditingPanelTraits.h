#pragma once

#include "catalogue/ModelerConfig.h"
#include "protocol/codec/FramingATraits.h"
#include "protocol/codec/RowField.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "CabinetView.h"
#include "PanelFamily.h"
#include "SwapRules.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace editing
{
/** Where construction places a block's chain icon and its caption (the caption at `labelX`,
    50 x 20 on the caption row); the first chain layout then moves the icons. */
struct ChainIconPlace
{
    int x = 0, y = 0, width = 0, height = 0, labelX = 0;
};
} // namespace editing
class KivMultiPatchLevelComponent;
class KivSendReturnComponent;
class KivEditingPanel;

/** Everything in which the models' editing panels differ, as data, and the family of the
    model's protocol for what the panel does differently (editing::PanelFamily). The panel family (KivEditingPanel, its chooser, routing box and side list) takes
    every count and switch from one constant row; the per-model classes only name their row.
    Rows are written with named fields (panels/editing/EditingPanelTraits.cpp), none has a
    default. */
struct EditingPanelTraits : CheckedRow<EditingPanelTraits>
{
    static constexpr const char* rowKind = "editing panel";

    RowField<const char*> modelName;       ///< "Ostra"
    RowField<int> deviceId;                ///< DEVICE_ID_*

    /** Amp models from this index on are the user amp captures, shown with the "NAM" record;
        the amp chooser lists this many amp entries before the capture rows. */
    RowField<int> ampModelCount;
    /** Rows of the model chooser: ampModelCount + the capture rows. */
    RowField<int> chooserRows;
    /** Block byte of capture slot 0. */
    RowField<int> firstCaptureModel;

    /** Top edge of the header buttons (scene toggles, copy button, USER <--> FACTORY). */
    RowField<int> headerButtonY;
    /** The three footswitch-function buttons of the header. */
    RowField<bool> hasFootswitches;
    /** The list menus (scene copy, footswitch functions) take one row's width each time they
        open; otherwise they keep the width of the card shown before. */
    RowField<bool> listMenuTakesRowWidth;

    /** What the panel does where the protocol families differ (PanelFamily.h): the chain in
        the device's order or in four fixed arrangements, the model chooser, the device's echoes,
        the cabinet and microphone rules. */
    RowField<editing::PanelFamily::Maker> family;

    //==============================================================================
    // Chain and header.

    /** Block 10: the send/return loop (record "SR", label "S/R") or the patch level ("PL"), and
        the catalogue list its chooser offers. */
    RowField<const char*> block10Record, block10Label, block10Hint;
    RowField<juce::StringArray ModelerConfig::*> block10List;
    /** The caption of block 5 ("GATE", "NR"). */
    RowField<const char*> gateLabel;
    /** The controller of the wah switch that stands in the wah icon's place, and the device-state
        byte that reports it (-1: the wah is a block icon). */
    RowField<int> wahSwitchCC, wahSwitchStateByte;
    /** Scene toggles and scene copy; the USER <--> FACTORY switch. */
    RowField<bool> hasScenes, hasUserFactory;
    /** Chain icons can be dragged into another order and held to swap a slot's category; the
        routing marks show the serial/parallel pairs. */
    RowField<bool> reordersChain;
    /** The chain row: the first icon's left edge and the last icon's centre, as fractions of the width. */
    RowField<float> chainLeft, chainLastCentre;
    /** The category swaps: which slots can be held to swap, where the flag lives, the lists. */
    RowField<editing::SwapRules> swapRules;
    /** Amp models that put the cabinet before the amp in the chain (-1: none). */
    RowField<std::array<int, 2>> cabinetFirstAmps;
    /** The block selected when a click on the dimmed area closes a block page. */
    RowField<int> blockAfterPageClose;
    /** A scene toggle reads the whole preset again (else the panel refreshes from the mirror). */
    RowField<bool> sceneChangeRereadsPreset;
    RowField<bool> hasEditedMark;
    /** First of the patch level's CC-table entries and how many follow in this order: minimum,
        maximum, master, pre/post position. */
    RowField<int> patchLevelEntry, patchLevelEntryCount;
    /** The CC-table entries of footswitches A, B and C from this one (-1: no footswitch buttons). */
    RowField<int> footswitchFirstEntry;
    /** The patch-level page controls of element types 96 (the volume block's) and 97 (the
        patch-level block's) for the model's device id, or null on models without one. */
    RowField<std::unique_ptr<KivMultiPatchLevelComponent> (*) (int deviceId)> makePatchLevel, makePatchLevelPlus;
    /** The send/return page control of element type 91, for the model's device id. */
    RowField<std::unique_ptr<KivSendReturnComponent> (*) (int deviceId)> makeSendReturn;
    /** The parametric EQ page control sends its bands and reads them from the preset (else
        only its view follows the drag). */
    RowField<bool> parametricEqSends;
    /** The compressor page's curve follows the preset's threshold, ratio and gain. */
    RowField<bool> compressorViewFollows;
    /** Page element 94, the pedal's lamps, is built (else skipped). */
    RowField<bool> hasPedalLights;
    /** The amp pages' tube picture follows its amp parameter. */
    RowField<bool> tubeFollowsParameter;
    /** The key pictures of the harmony key display. */
    RowField<KivHarmonyLEDComponent::KeyPictures> keyPictures;

    //==============================================================================
    // Block pages and cabinet view.

    /** A combo amp (one without a head picture) is drawn while the cabinet is off; otherwise the
        view stays empty until a cabinet is chosen. */
    RowField<bool> comboAmpWithoutCabinet;
    /** The tip a control shows after the user moves it: its translated name and value outside
        English (a control with a language key), else the value formatted by its controller, or
        the bare number; or always the value formatted by its controller. */
    enum class ChangeTip { namedElseByKind, namedElseNumber, byKind };
    struct ChangeTips
    {
        RowField<ChangeTip> knob, fader, sideKnob;
    };
    ChangeTips changeTips;
    /** The microphone position tips and where they stand. */
    editing::MicRow mic;
    /** The CC-table entry of the wah pedal that page element 8 moves, or -1 where the page binds
        the pedal to its block parameter like any other control. */
    RowField<int> wahPedalEntry;
    /** The CC-table entry of the send/return page's serial/parallel switch, or -1 where the page
        has none. */
    RowField<int> sendReturnRoutingEntry;
    /** Where the send/return control stands in the panel; (-1, -1): at its element's position. */
    RowField<juce::Point<int>> sendReturnAt;

    //==============================================================================
    // Chain row and chooser geometry.

    /** Where the panel's fixed pictures stand, as fractions of its width (x) or height (y): the
        amp head's centre y, the amp page's centre x, the captions' centre y, the cabinet head's
        centre x, the preset name's width (height 26 or 24), and the IR name's centre and width. */
    struct Layout
    {
        RowField<float> ampHeadY, ampPageX, captionY, cabinetHeadX, presetNameWidth;
        RowField<float> presetNameFont;
        /** Chain icons show their picture at 1/chainIconShrink of its size. */
        RowField<double> chainIconShrink;
        RowField<juce::Point<float>> irNameCentre;
        RowField<int> irNameWidth;
    };
    Layout layout;
    /** A knob's hover tip on the EQ page is its value as its controller formats it (else the number). */
    RowField<bool> eqKnobTipsByKind;

    /** Bottom edge of every chain icon after it takes its picture. */
    RowField<int> chainIconBottom;
    /** Each block's chain icon and caption as construction places them, by block 0..11; an
        empty place for a block the model has not. */
    RowField<std::array<editing::ChainIconPlace, 12>> chainIconPlaces;
    /** Blocks whose chain icon shows its name as a hover tip in languages other than English,
        as a bit per block number (every caption does; swap slots show their hold tip). */
    RowField<int> iconTipBlocks;

    /** Where the model chooser puts its rows and card. */
    struct ChooserLayout
    {
        /** Amp rows from this index on stand in a second column, starting at its second row. */
        RowField<int> secondColumnFrom;
        /** Left edge of the amp's first column, relative to the anchor. */
        RowField<int> ampColumnX;
        /** Width of a second-column row, and the characters of its text that are shown. */
        RowField<int> secondColumnWidth, secondColumnChars;
        /** Card of a list longer than secondColumnFrom: width for the amp and for any other
            block, and height. */
        RowField<int> ampCardWidth, wideCardWidth, wideCardHeight;
        /** The cabinet list shows at most this many rows on a card of this height (0: like
            every other list). */
        RowField<int> cabinetRows, cabinetCardHeight;
        /** The width kept clear right of the anchor is the card's present width (else one row's). */
        RowField<bool> clearsCardWidth;
        /** Top of the cabinet list opened from the cabinet picture, as a fraction of the panel height. */
        RowField<float> cabinetAnchorY;
        /** The list of the cabinet icon opens at the icon's top edge (else its bottom edge). */
        RowField<bool> irIconAnchorAtTop;
    };
    ChooserLayout chooser;

    /** The model's protocol row: the chain facts the device and the panel share (wah and volume
        blocks, the fixed chain, routing pairs) live there. */
    const FramingATraits& protocolRow() const { return *traits::forDeviceId (deviceId); }

    bool isSwapSlot (int block) const { return swapRules.get().isSwapSlot (block); }
    bool cabinetFirst (int ampModel) const { return ampModel >= 0 && (ampModel == cabinetFirstAmps[0] || ampModel == cabinetFirstAmps[1]); }

    /** Calls visit ("name", field) for every field (CheckedRow). */
    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const;
};

/** Every field of an EditingPanelTraits row, for the completeness checks. */
#define LUMEN_EDITING_ROW_FIELDS(X)                                                                          \
    X (modelName) X (deviceId) X (family) X (ampModelCount) X (chooserRows)      \
    X (gateLabel) X (wahSwitchCC) X (wahSwitchStateByte) X (layout.ampHeadY) X (layout.ampPageX)             \
    X (layout.captionY) X (layout.cabinetHeadX) X (layout.presetNameWidth) X (layout.presetNameFont) X (layout.chainIconShrink)        \
    X (layout.irNameCentre) X (layout.irNameWidth) X (eqKnobTipsByKind)                                      \
    X (firstCaptureModel) X (headerButtonY) X (hasFootswitches) X (listMenuTakesRowWidth)   \
    X (block10Record) X (block10Label) X (block10Hint) X (block10List) X (hasScenes) X (hasUserFactory)      \
    X (reordersChain) X (chainLeft) X (chainLastCentre)      \
    X (patchLevelEntryCount) X (footswitchFirstEntry)         \
    X (swapRules) X (cabinetFirstAmps)    \
    X (blockAfterPageClose) X (sceneChangeRereadsPreset) X (hasEditedMark) X (patchLevelEntry)               \
    X (makePatchLevel) X (makePatchLevelPlus) X (makeSendReturn) X (parametricEqSends)     \
    X (compressorViewFollows) X (hasPedalLights) X (tubeFollowsParameter) X (keyPictures) X (comboAmpWithoutCabinet) X (changeTips.knob) X (changeTips.fader) X (changeTips.sideKnob) X (mic.tipKeys) X (mic.tipPlacement)        \
    X (wahPedalEntry)                                                                                        \
    X (sendReturnRoutingEntry) X (sendReturnAt) X (chainIconBottom) X (chainIconPlaces) X (iconTipBlocks)    \
    X (chooser.secondColumnFrom) X (chooser.ampColumnX) X (chooser.secondColumnWidth)                        \
    X (chooser.secondColumnChars) X (chooser.ampCardWidth) X (chooser.wideCardWidth)                         \
    X (chooser.wideCardHeight) X (chooser.cabinetRows) X (chooser.cabinetCardHeight)                         \
    X (chooser.clearsCardWidth) X (chooser.cabinetAnchorY) X (chooser.irIconAnchorAtTop)

template <typename Visit>
constexpr void EditingPanelTraits::visitFields (Visit&& visit) const
{
    LUMEN_EDITING_ROW_FIELDS (LUMEN_VISIT_ROW_FIELD)
}

namespace panelTraits
{
extern const EditingPanelTraits ostra;
extern const EditingPanelTraits ostraPlus;
extern const EditingPanelTraits borelPlus;
extern const EditingPanelTraits elvar;
extern const EditingPanelTraits cindra;
/** Borel's row: the framing-B edition of the panel (not among all(), whose rows are framing A's). */
extern const EditingPanelTraits borel;

/** Every row, for the checks that hold them all. */
std::vector<const EditingPanelTraits*> all();

/** The row of a device id, or null. */
const EditingPanelTraits* forDevice (int deviceId);
} // namespace panelTraits
