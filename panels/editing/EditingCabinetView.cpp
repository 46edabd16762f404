/*
 * Shows the cabinet picture and opens the sub-panel that belongs to the loaded cabinet type. Both
 * paths work on shared panel state: the image components handed out by cabinetViewParts, and the
 * IR block's model number as the device holds it.
 */
#include "KivEditingPanel.h"
#include "panels/common/PanelServices.h"

#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Cabinet view.

CabinetViewParts KivEditingPanel::cabinetViewParts()
{
    return { *cabinetImage, *cabinetHeadImage, *ampImage, *ampHeadImage };
}

void KivEditingPanel::updateLoudspeakerFront (const juce::String& cabinetName)
{
    // Hiding comes first, so a cabinet name without a display record leaves the view empty instead
    // of showing the previous cabinet.
    hideCabinetView (cabinetViewParts());
    if (auto* r = getPanelServices().getAmpCabinetDisplayConfig (cabinetName))
        placeCabinet (cabinetViewParts(), *r, getLocalBounds());
}

void KivEditingPanel::showCabinetSubPanel()
{
    auto& d = device();
    const int t = d.blockModel (MODULE_IR);
    auto kind = CabinetSubPanel::cabinetParameters;
    // Points at the owning member itself, so the code below can create the chosen panel in place
    // on first use and reuse it afterwards.
    auto* member = &cabinetParameterPanel;
    if (t == d.customIRCabinet())
    {
        kind = CabinetSubPanel::presetIR;
        member = &customIRPanel;
    }
    else if (t == d.libraryIRCabinet())
    {
        kind = CabinetSubPanel::irLibrary;
        member = &irLibraryPanel;
    }

    if (*member == nullptr)
    {
        *member = CabinetSubPanels::create (kind, traits.deviceId);
        if (*member == nullptr)
            return;
        if (auto* holder = getPanelServices().magnifier())
        {
            holder->addAndMakeVisible (member->get());
            (*member)->setSize (holder->getWidth(), holder->getHeight());
        }
    }
    (*member)->setVisible (true);
    // The sub-panel takes the keys, so that Escape closes it.
    (*member)->toFront (true);
}
