#include "EditingPanelTraits.h"
#include "EditingDevice.h"
#include "catalogue/DeviceId.h"
#include "protocol/KivMidiTransmissionOstra.h"
#include "protocol/KivMidiTransmissionOstraPlus.h"
#include "protocol/KivMidiTransmissionBorelPlus.h"
#include "protocol/KivMidiTransmissionElvar.h"
#include "protocol/KivMidiTransmissionCindra.h"
#include "widgets/KivPatchLevelComponentBorelPlus.h"
#include "widgets/KivPatchLevelComponentElvar.h"

namespace
{
UserDataFramingA& ostraMirror() { return *Singleton<UserDataOstra>::GetInstancePtr(); }
UserDataFramingA& ostraPlusMirror() { return *Singleton<UserDataOstraPlus>::GetInstancePtr(); }
KivMidiTransmissionFramingA& ostraProtocol() { return *Singleton<KivMidiTransmissionOstra>::GetInstancePtr(); }
KivMidiTransmissionFramingA& ostraPlusProtocol() { return *Singleton<KivMidiTransmissionOstraPlus>::GetInstancePtr(); }
UserDataFramingA& borelPlusMirror() { return *Singleton<UserDataBorelPlus>::GetInstancePtr(); }
UserDataFramingA& elvarMirror() { return *Singleton<UserDataElvar>::GetInstancePtr(); }
KivMidiTransmissionFramingA& borelPlusProtocol() { return *Singleton<KivMidiTransmissionBorelPlus>::GetInstancePtr(); }
KivMidiTransmissionFramingA& elvarProtocol() { return *Singleton<KivMidiTransmissionElvar>::GetInstancePtr(); }
UserDataFramingA& cindraMirror() { return *Singleton<UserDataCindra>::GetInstancePtr(); }
KivMidiTransmissionFramingA& cindraProtocol() { return *Singleton<KivMidiTransmissionCindra>::GetInstancePtr(); }

/** Cindra: ten fixed blocks with the patch level first or last, no scenes, no USER/FACTORY
    switch, no captures (every amp list entry is a model), no footswitch buttons. */
EditingPanelTraits cindraRow()
{
    EditingPanelTraits t { "Cindra", DEVICE_ID_CINDRA, cindraMirror, cindraProtocol, editing::makeFramingADevice,
                           1000, 39, 1000, 10, false, false, false, false, 0, 0 };
    t.hasWahAndVolume = false;
    t.block10Record = "PL";
    t.block10Label = "PL";
    t.block10Hint = "ICON_PL";
    t.hasScenes = false;
    t.hasUserFactory = false;
    t.reordersChain = false;
    t.chainLeft = 0.06f;
    t.chainLastCentre = 0.9f;
    t.fixedChainWithPatchLevel = true;
    t.patchLevelEntry = 74;
    t.chainIconBottom = 170;
    t.iconTipBlocks = 0x7FE;   // blocks 1 to 10
    // One column of at most 39 rows, at the anchor.
    t.chooser.secondColumnFrom = 39;
    t.chooser.ampColumnX = 0;
    t.chooser.clearsCardWidth = true;
    t.chooser.cabinetAnchorY = 0.15f;
    t.chooser.irIconAnchorAtTop = true;
    return t;
}
} // namespace

namespace panelTraits
{
const EditingPanelTraits ostra {
    "Ostra", DEVICE_ID_OSTRA, ostraMirror, ostraProtocol, editing::makeFramingADevice,
    39,    // amp list entries before the captures
    49,    // 39 amps + 10 capture rows
    54,
    10,
    false,
    false,
    true, false, 165, 173   // pedal panel: mode row, 133 names
};

const EditingPanelTraits ostraPlus {
    "OstraPlus", DEVICE_ID_OSTRAPLUS, ostraPlusMirror, ostraPlusProtocol, editing::makeFramingADevice,
    45,
    55,
    54,
    5,
    true,
    true,
    false, true, 151, 159   // pedal panel: no mode row, 139 names
};

namespace
{
std::unique_ptr<KivMultiPatchLevelComponent> borelPlusPatchLevel() { return std::make_unique<KivPatchLevelComponentBorelPlus>(); }
std::unique_ptr<KivMultiPatchLevelComponent> elvarPatchLevel() { return std::make_unique<KivPatchLevelComponentElvar>(); }

/** BorelPlus and Elvar: ten blocks in the order the user drags them to, three scenes, category
    swaps in the slots' own block bytes, the patch level as block 10, captures after the amps. */
EditingPanelTraits threeSceneRow (const char* model, int deviceId, UserDataFramingA& (*mirror)(),
                                  KivMidiTransmissionFramingA& (*protocol)(), int firstCapture)
{
    EditingPanelTraits t {
        model, deviceId, mirror, protocol, editing::makeFramingADevice,
        firstCapture,          // amp list entries before the captures
        firstCapture + 10,     // + 10 capture rows
        firstCapture,
        10,
        false,
        false,                 // a list menu keeps the width of the card shown before
        false, false, 0, 0,    // no pedal panel of this family
    };
    t.sideListTabs = true;
    t.hasWahAndVolume = false;
    t.block10Record = "PL";
    t.block10Label = "PL";
    t.block10Hint = "ICON_PL";
    t.hasUserFactory = false;
    t.chainLeft = 0.06f;
    t.chainLastCentre = 0.9f;
    t.selectsByChainPosition = true;
    t.swapInBlockByte = true;
    t.hasRoutingPairs = false;
    t.patchLevelEntry = 74;
    t.chainIconBottom = 170;
    t.iconTipBlocks = (1 << 3) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 10);
    // The amp list in two columns: the amps on the left, the captures on the right from its
    // second row; the cabinet list in one column of 39 rows.
    t.chooser.secondColumnFrom = firstCapture;
    t.chooser.ampColumnX = -125;
    t.chooser.secondColumnWidth = 125;
    t.chooser.secondColumnChars = 16;
    t.chooser.ampCardWidth = t.chooser.wideCardWidth = 259;
    t.chooser.wideCardHeight = 15 * firstCapture + 18;   // 483, Elvar 513
    t.chooser.cabinetRows = 39;
    t.chooser.cabinetCardHeight = 603;
    t.chooser.cabinetAnchorY = 0.15f;
    t.chooser.irIconAnchorAtTop = true;
    return t;
}

EditingPanelTraits borelPlusRow()
{
    auto t = threeSceneRow ("BorelPlus", DEVICE_ID_BORELPLUS, borelPlusMirror, borelPlusProtocol, 31);
    t.swapSlots = (1 << 1) | (1 << 2) | (1 << 8);
    t.cabinetFirstAmps[0] = t.cabinetFirstAmps[1] = -1;
    t.iconTipBlocks |= 1 << 6;   // the modulation icon too
    t.blockAfterPageClose = 1;
    t.makePatchLevelPlus = borelPlusPatchLevel;
    return t;
}

EditingPanelTraits elvarRow()
{
    auto t = threeSceneRow ("Elvar", DEVICE_ID_ELVAR, elvarMirror, elvarProtocol, 33);
    t.cabinetFirstAmps[0] = 27;   // this amp puts the cabinet in front of it
    t.cabinetFirstAmps[1] = -1;
    t.chooser.clearsCardWidth = true;
    t.sceneChangeRereadsPreset = false;
    t.hasEditedMark = false;
    t.makePatchLevelPlus = elvarPatchLevel;
    return t;
}
} // namespace

const EditingPanelTraits borelPlus = borelPlusRow();
const EditingPanelTraits elvar = elvarRow();

const EditingPanelTraits cindra = cindraRow();

const EditingPanelTraits* forDevice (int deviceId)
{
    for (const auto* t : { &ostra, &ostraPlus, &cindra, &borelPlus, &elvar })
        if (t->deviceId == deviceId)
            return t;
    return nullptr;
}
} // namespace panelTraits
