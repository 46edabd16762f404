#include "EditingPanelTraits.h"
#include "catalogue/DeviceId.h"
#include "KivEditingPanel.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "panels/common/FramingARows.h"

#include <stdexcept>

namespace
{
using PatchLevel = KivMultiPatchLevelComponent;
std::unique_ptr<PatchLevel> twoThumbPatchLevel (int id) { return std::make_unique<PatchLevel> (PatchLevel::twoThumbLayout (id)); }
std::unique_ptr<PatchLevel> threeThumbPatchLevel (int id) { return std::make_unique<PatchLevel> (PatchLevel::threeThumbLayout (id, false)); }
std::unique_ptr<PatchLevel> threeThumbPatchLevelWithPosition (int id) { return std::make_unique<PatchLevel> (PatchLevel::threeThumbLayout (id, true)); }
std::unique_ptr<KivSendReturnComponent> sendReturnWithSwitch (int id) { return std::make_unique<KivSendReturnComponent> (KivSendReturnComponent::switchLayout (id)); }
std::unique_ptr<KivSendReturnComponent> plainSendReturn (int id) { return std::make_unique<KivSendReturnComponent> (KivSendReturnComponent::plainLayout (id)); }

constexpr int bit (int block) { return 1 << block; }

/** What every framing-A panel shares: the family of the device's chain order, a GATE block, the
    wah as a block icon, and the places of the fixed pictures. */
void framingA (EditingPanelTraits& t)
{
    t.family = &editing::PanelFamily::framingA;
    t.gateLabel = "GATE";
    t.wahSwitchCC = -1;
    t.wahSwitchStateByte = -1;
    t.layout.ampHeadY = 0.536f;
    t.layout.ampPageX = 0.5014f;
    t.layout.captionY = 0.2476f;
    t.layout.cabinetHeadX = 0.7248f;
    t.layout.presetNameWidth = 0.4496f;
    t.layout.presetNameFont = 26.0f;
    t.layout.chainIconShrink = 2.5;
    t.layout.irNameCentre = juce::Point<float> (0.7207f, 0.7415f);
    t.layout.irNameWidth = 200;
    t.eqKnobTipsByKind = true;
}

/** What Ostra and OstraPlus share: twelve blocks with wah and volume, send/return as block 10,
    three scenes, category swaps in the routing byte, the microphone's centre at position 0. */
void ostraFamily (EditingPanelTraits& t)
{
    framingA (t);

    t.block10Record = "SR";
    t.block10Label = "S/R";
    t.block10Hint = "ICON_SR";
    t.block10List = &ModelerConfig::srNameList;
    t.hasScenes = true;
    t.hasUserFactory = true;
    t.reordersChain = true;
    t.chainLeft = 0.03f;
    t.chainLastCentre = 0.92f;
    // The flags of byte 93: 0x08 compressor, 0x10 effect, 0x20 modulation, 0x40 reverb slot.
    t.swapRules = editing::SwapRules (editing::SwapRules::Flag::inRoutingByte,
                                      { { 1, &ModelerConfig::efxNameListForCmp, 0x08 },
                                        { 2, &ModelerConfig::modNameList, 0x10 },
                                        { 6, &ModelerConfig::efxNameList, 0x20 },
                                        { 8, &ModelerConfig::dlyNameListForRvb, 0x40 } });
    t.cabinetFirstAmps = std::array<int, 2> { 29, 30 };
    t.blockAfterPageClose = 3;
    t.sceneChangeRereadsPreset = true;
    t.hasEditedMark = true;
    t.patchLevelEntry = 75;          // the volume block's minimum and maximum
    t.patchLevelEntryCount = 2;
    t.makePatchLevelPlus = nullptr;
    t.parametricEqSends = true;
    t.compressorViewFollows = true;
    t.tubeFollowsParameter = true;
    t.keyPictures = KivHarmonyLEDComponent::KeyPictures::setA;
    t.comboAmpWithoutCabinet = false;
    t.hasPedalLights = false;
    t.changeTips.knob = EditingPanelTraits::ChangeTip::namedElseByKind;
    t.changeTips.fader = EditingPanelTraits::ChangeTip::namedElseByKind;
    t.changeTips.sideKnob = EditingPanelTraits::ChangeTip::namedElseNumber;

    t.mic.tipKeys = std::array<const char*, 3> { "MIC CENTER", "MIC MIDDLE", "MIC EDGE" };
    t.mic.tipPlacement = juce::BubbleComponent::below;
    t.wahPedalEntry = 79;
    t.sendReturnRoutingEntry = 74;
    t.sendReturnAt = juce::Point<int> (155, 210);

    t.chainIconBottom = 162;
    // Wah, CMP, EFX, AMP, EQ, GATE, MOD, DLY, RVB, IR, block 10, VOL.
    t.chainIconPlaces = std::array<editing::ChainIconPlace, 12> { {
        { 29, 69, 45, 103, 26 },   { 90, 113, 45, 59, 88 },   { 203, 108, 45, 64, 200 }, { 255, 55, 45, 117, 252 },
        { 362, 106, 45, 66, 360 }, { 152, 106, 45, 66, 150 }, { 468, 106, 45, 66, 466 }, { 526, 107, 45, 65, 524 },
        { 583, 107, 45, 65, 580 }, { 307, 107, 45, 65, 304 }, { 413, 107, 45, 65, 410 }, { 658, 107, 45, 65, 656 } } };
    t.iconTipBlocks = bit (0) | bit (3) | bit (4) | bit (5) | bit (7) | bit (9) | bit (10) | bit (11);
    t.chooser.secondColumnFrom = 36;
    t.chooser.ampColumnX = -155;
    t.chooser.secondColumnWidth = 155;
    t.chooser.secondColumnChars = 20;
    t.chooser.ampCardWidth = 319;
    t.chooser.wideCardWidth = 259;
    t.chooser.wideCardHeight = 558;
    t.chooser.cabinetRows = 0;
    t.chooser.cabinetCardHeight = 0;
    t.chooser.clearsCardWidth = false;
    t.chooser.cabinetAnchorY = 0.4f;
    t.chooser.irIconAnchorAtTop = false;
}

EditingPanelTraits ostraRow()
{
    EditingPanelTraits t;
    t.modelName = "Ostra";
    t.deviceId = DEVICE_ID_OSTRA;
    ostraFamily (t);
    t.ampModelCount = 39;
    t.chooserRows = 49;          // 39 amps + 10 capture rows
    t.firstCaptureModel = 54;
    t.headerButtonY = 10;
    t.hasFootswitches = false;
    t.listMenuTakesRowWidth = false;
    t.makePatchLevel = twoThumbPatchLevel;
    t.makeSendReturn = sendReturnWithSwitch;
    t.footswitchFirstEntry = -1;
    return EditingPanelTraits::checked (t);
}

EditingPanelTraits ostraPlusRow()
{
    EditingPanelTraits t;
    t.modelName = "OstraPlus";
    t.deviceId = DEVICE_ID_OSTRAPLUS;
    ostraFamily (t);
    t.ampModelCount = 45;
    t.chooserRows = 55;          // 45 amps + 10 capture rows
    t.firstCaptureModel = 54;
    t.headerButtonY = 5;
    t.hasFootswitches = true;
    t.listMenuTakesRowWidth = true;
    t.makePatchLevel = twoThumbPatchLevel;
    t.makeSendReturn = sendReturnWithSwitch;
    t.footswitchFirstEntry = 86;     // footswitches A, B, C: entries 86, 87, 88
    return EditingPanelTraits::checked (t);
}

/** What Cindra, BorelPlus and Elvar share: blocks 1 to 10 with the patch level as block 10, the
    side list behind USER and FACTORY tabs, no footswitch buttons or pedal panel of the Ostra
    kind, the microphone's edge at position 0, the send/return page without a routing switch at
    its document position, the wah pedal bound like any other page control. */
void blocksOneToTen (EditingPanelTraits& t)
{
    framingA (t);
    t.hasPedalLights = true;
    t.hasFootswitches = false;
    t.block10Record = "PL";
    t.block10Label = "PL";
    t.block10Hint = "ICON_PL";
    t.block10List = &ModelerConfig::volNameList;
    t.hasUserFactory = false;
    t.chainLeft = 0.06f;
    t.chainLastCentre = 0.9f;
    t.patchLevelEntry = 74;
    t.makePatchLevel = nullptr;
    t.footswitchFirstEntry = -1;
    t.makeSendReturn = plainSendReturn;
    t.parametricEqSends = false;
    t.tubeFollowsParameter = false;
    t.keyPictures = KivHarmonyLEDComponent::KeyPictures::setB;
    t.mic.tipKeys = std::array<const char*, 3> { "MIC EDGE", "MIC MIDDLE", "MIC CENTER" };
    t.mic.tipPlacement = juce::BubbleComponent::below;
    t.wahPedalEntry = -1;
    t.sendReturnRoutingEntry = -1;
    t.sendReturnAt = juce::Point<int> (-1, -1);
    t.chainIconBottom = 170;
    // No wah or volume block; CMP, EFX, AMP, EQ, GATE, MOD, DLY, RVB, IR, patch level.
    t.chainIconPlaces = std::array<editing::ChainIconPlace, 12> { {
        {},                        { 33, 113, 50, 59, 33 },   { 158, 108, 50, 64, 158 }, { 220, 55, 50, 117, 220 },
        { 341, 106, 50, 66, 341 }, { 99, 106, 50, 66, 100 },  { 402, 106, 50, 66, 402 }, { 463, 107, 50, 65, 463 },
        { 521, 107, 50, 65, 521 }, { 279, 107, 50, 65, 279 }, { 635, 107, 45, 65, 632 }, {} } };
    t.chooser.cabinetAnchorY = 0.15f;
    t.chooser.irIconAnchorAtTop = true;
}

/** Cindra: ten fixed blocks with the patch level first or last, no scenes, no USER/FACTORY
    switch, no captures (every amp list entry is a model), no category swaps. */
EditingPanelTraits cindraRow()
{
    EditingPanelTraits t;
    t.modelName = "Cindra";
    t.compressorViewFollows = false;   // its pages place no compressor view
    t.changeTips.knob = EditingPanelTraits::ChangeTip::byKind;   // in every language
    t.changeTips.fader = EditingPanelTraits::ChangeTip::byKind;
    t.changeTips.sideKnob = EditingPanelTraits::ChangeTip::byKind;
    t.comboAmpWithoutCabinet = true;   // a combo amp stands alone when the cabinet is off
    t.deviceId = DEVICE_ID_CINDRA;
    blocksOneToTen (t);
    t.ampModelCount = 1000;      // no capture entries
    t.chooserRows = 39;
    t.firstCaptureModel = 1000;
    t.headerButtonY = 10;
    t.listMenuTakesRowWidth = false;
    t.hasScenes = false;
    t.reordersChain = false;
    t.patchLevelEntryCount = 4;         // minimum, maximum, master, position
    t.swapRules = editing::SwapRules();
    t.cabinetFirstAmps = std::array<int, 2> { -1, -1 };
    t.blockAfterPageClose = 3;
    t.sceneChangeRereadsPreset = false;  // no scenes
    t.hasEditedMark = false;
    t.makePatchLevelPlus = threeThumbPatchLevelWithPosition;
    t.iconTipBlocks = 0x7FE;   // blocks 1 to 10
    // One column of at most 39 rows, at the anchor.
    t.chooser.secondColumnFrom = 39;
    t.chooser.ampColumnX = 0;
    t.chooser.secondColumnWidth = 155;
    t.chooser.secondColumnChars = 20;
    t.chooser.ampCardWidth = 319;
    t.chooser.wideCardWidth = 259;
    t.chooser.wideCardHeight = 558;
    t.chooser.cabinetRows = 0;
    t.chooser.cabinetCardHeight = 0;
    t.chooser.clearsCardWidth = true;
    return EditingPanelTraits::checked (t);
}

/** BorelPlus and Elvar: ten blocks in the order the user drags them to, three scenes, category
    swaps in the slots' own block bytes, captures after the amps. */
void threeScenes (EditingPanelTraits& t, int firstCapture)
{
    t.changeTips.knob = EditingPanelTraits::ChangeTip::namedElseByKind;
    t.changeTips.fader = EditingPanelTraits::ChangeTip::byKind;   // in every language
    t.changeTips.sideKnob = EditingPanelTraits::ChangeTip::byKind;
    blocksOneToTen (t);
    t.ampModelCount = firstCapture;          // amp list entries before the captures
    t.chooserRows = firstCapture + 10;       // + 10 capture rows
    t.firstCaptureModel = firstCapture;
    t.headerButtonY = 10;
    t.listMenuTakesRowWidth = false;         // a list menu keeps the width of the card shown before
    t.hasScenes = true;
    t.reordersChain = true;
    t.patchLevelEntryCount = 3;              // minimum, maximum, master
    t.iconTipBlocks = bit (3) | bit (4) | bit (5) | bit (7) | bit (9) | bit (10);
    // The amp list in two columns: the amps on the left, the captures on the right from its
    // second row; the cabinet list in one column of 39 rows.
    t.chooser.secondColumnFrom = firstCapture;
    t.chooser.ampColumnX = -125;
    t.chooser.secondColumnWidth = 125;
    t.chooser.secondColumnChars = 16;
    t.chooser.ampCardWidth = 259;
    t.chooser.wideCardWidth = 259;
    t.chooser.wideCardHeight = 15 * firstCapture + 18;   // 483, Elvar 513
    t.chooser.cabinetRows = 39;
    t.chooser.cabinetCardHeight = 603;
}

EditingPanelTraits borelPlusRow()
{
    EditingPanelTraits t;
    t.modelName = "BorelPlus";
    t.compressorViewFollows = false;   // its pages place no compressor view
    t.comboAmpWithoutCabinet = false;
    t.deviceId = DEVICE_ID_BORELPLUS;
    threeScenes (t, 31);
    t.swapRules = editing::SwapRules (editing::SwapRules::Flag::inBlockByte,
                                      { { 1, &ModelerConfig::efxNameListForCmp },
                                        { 2, &ModelerConfig::modNameListForEfx },
                                        { 8, &ModelerConfig::dlyNameListForRvb } });
    t.cabinetFirstAmps = std::array<int, 2> { -1, -1 };
    t.iconTipBlocks = t.iconTipBlocks.get() | bit (6);   // the modulation icon too
    t.blockAfterPageClose = 1;
    t.sceneChangeRereadsPreset = true;
    t.hasEditedMark = true;
    t.makePatchLevelPlus = threeThumbPatchLevel;
    t.chooser.clearsCardWidth = false;
    return EditingPanelTraits::checked (t);
}

EditingPanelTraits elvarRow()
{
    EditingPanelTraits t;
    t.modelName = "Elvar";
    t.compressorViewFollows = true;
    t.comboAmpWithoutCabinet = false;
    t.deviceId = DEVICE_ID_ELVAR;
    threeScenes (t, 33);
    t.swapRules = editing::SwapRules (editing::SwapRules::Flag::inBlockByte,
                                      { { 1, &ModelerConfig::efxNameListForCmp },
                                        { 2, &ModelerConfig::modNameListForEfx },
                                        { 6, &ModelerConfig::efxNameListForMod },
                                        { 8, &ModelerConfig::dlyNameListForRvb } });
    t.cabinetFirstAmps = std::array<int, 2> { 27, -1 };   // this amp puts the cabinet in front of it
    t.blockAfterPageClose = 3;
    t.sceneChangeRereadsPreset = false;
    t.hasEditedMark = false;
    t.makePatchLevelPlus = threeThumbPatchLevel;
    t.chooser.clearsCardWidth = true;
    return EditingPanelTraits::checked (t);
}
/** Borel: ten fixed blocks (the wah a switch, the patch level last) in four arrangements that
    the routing parameters of the modulation and delay blocks choose, no scenes, no USER/FACTORY
    switch, no captures; every control bound to its fixed controller. */
EditingPanelTraits borelRow()
{
    EditingPanelTraits t;
    t.modelName = "Borel";
    t.deviceId = DEVICE_ID_BOREL;
    t.family = &editing::PanelFamily::framingB;
    t.ampModelCount = 1000;   // no capture entries
    t.chooserRows = 101;      // one column, one row wide at each opening
    t.firstCaptureModel = 1000;
    t.headerButtonY = 10;
    t.hasFootswitches = false;
    t.listMenuTakesRowWidth = true;
    t.gateLabel = "NR";
    t.wahSwitchCC = 62;
    t.wahSwitchStateByte = 1;   // the global parameter of control change 62
    t.block10Record = "PL";
    t.block10Label = "P.L";
    t.block10Hint = "ICON_PL";
    t.block10List = &ModelerConfig::volNameList;
    t.hasScenes = false;
    t.hasUserFactory = false;
    t.reordersChain = false;
    t.chainLeft = 0.04f;
    t.chainLastCentre = 0.96f;
    t.swapRules = editing::SwapRules();
    t.cabinetFirstAmps = std::array<int, 2> { -1, -1 };
    t.blockAfterPageClose = 3;
    t.sceneChangeRereadsPreset = false;
    t.hasEditedMark = false;
    t.patchLevelEntry = 74;
    t.patchLevelEntryCount = 1;
    t.footswitchFirstEntry = -1;
    t.makePatchLevel = nullptr;
    t.makePatchLevelPlus = nullptr;
    t.makeSendReturn = nullptr;
    t.parametricEqSends = false;
    t.compressorViewFollows = false;
    t.hasPedalLights = false;
    t.tubeFollowsParameter = false;
    t.keyPictures = KivHarmonyLEDComponent::KeyPictures::setB;
    t.comboAmpWithoutCabinet = false;
    t.changeTips.knob = EditingPanelTraits::ChangeTip::namedElseByKind;
    t.changeTips.fader = EditingPanelTraits::ChangeTip::namedElseByKind;
    t.changeTips.sideKnob = EditingPanelTraits::ChangeTip::namedElseByKind;
    // The microphone stands on the window's lower edge: its tip goes above it, where the whole
    // word is seen.
    t.mic.tipKeys = std::array<const char*, 3> { "MIC EDGE", "MIC MIDDLE", "MIC CENTER" };
    t.mic.tipPlacement = juce::BubbleComponent::above;
    t.wahPedalEntry = -1;
    t.sendReturnRoutingEntry = -1;
    t.sendReturnAt = juce::Point<int> (-1, -1);
    t.layout.ampHeadY = 0.5347f;
    t.layout.ampPageX = 0.5f;
    t.layout.captionY = 0.2503f;
    t.layout.cabinetHeadX = 0.7234f;
    t.layout.presetNameWidth = 0.5995f;
    t.layout.presetNameFont = 24.0f;
    t.layout.chainIconShrink = 2.0;
    t.layout.irNameCentre = juce::Point<float> (0.7194f, 0.7401f);
    t.layout.irNameWidth = 150;
    t.eqKnobTipsByKind = false;
    t.chainIconBottom = 173;   // the wah switch's bottom edge
    // Wah, CMP, EFX, AMP, EQ, NR, MOD, DLY, RVB, no IR icon, patch level, no volume block.
    t.chainIconPlaces = std::array<editing::ChainIconPlace, 12> { {
        { 29, 59, 49, 113, 28 },   { 84, 113, 34, 59, 76 },   { 123, 108, 56, 64, 126 }, { 184, 55, 133, 117, 225 },
        { 323, 106, 38, 66, 317 }, { 366, 106, 39, 66, 361 }, { 408, 106, 95, 66, 430 }, { 506, 107, 42, 65, 502 },
        { 551, 107, 54, 65, 553 }, {},                        { 657, 105, 54, 65, 659 }, {} } };
    t.iconTipBlocks = 0x5FE;   // blocks 1 to 8 and the patch level
    t.chooser.secondColumnFrom = 101;
    t.chooser.ampColumnX = 0;
    t.chooser.secondColumnWidth = 125;
    t.chooser.secondColumnChars = 16;
    t.chooser.ampCardWidth = 125;
    t.chooser.wideCardWidth = 125;
    t.chooser.wideCardHeight = 0;
    t.chooser.cabinetRows = 0;
    t.chooser.cabinetCardHeight = 0;
    t.chooser.clearsCardWidth = false;
    t.chooser.cabinetAnchorY = 0.3f;
    t.chooser.irIconAnchorAtTop = false;
    return EditingPanelTraits::checked (t);
}
} // namespace

namespace panelTraits
{
const EditingPanelTraits ostra = ostraRow();
const EditingPanelTraits ostraPlus = ostraPlusRow();
const EditingPanelTraits cindra = cindraRow();
const EditingPanelTraits borelPlus = borelPlusRow();
const EditingPanelTraits elvar = elvarRow();
const EditingPanelTraits borel = borelRow();

std::vector<const EditingPanelTraits*> all() { return panelfamily::everyFramingARow ({ &ostra, &ostraPlus, &cindra, &borelPlus, &elvar }); }

const EditingPanelTraits* forDevice (int deviceId)
{
    for (const auto* t : all())
        if (t->deviceId == deviceId)
            return t;
    return nullptr;
}
} // namespace panelTraits
