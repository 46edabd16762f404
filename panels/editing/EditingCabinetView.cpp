#include "KivEditingPanel.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "app/CommonCode.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/codec/FramingARequests.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/WidgetServices.h"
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
    hideCabinetView (cabinetViewParts());
    if (auto* r = getPanelServices().getAmpCabinetDisplayConfig (cabinetName))
        placeCabinet (cabinetViewParts(), *r, getLocalBounds());
}

void KivEditingPanel::updateLoudspeakerFramingA()
{
    auto& d = device();
    auto& services = getPanelServices();
    const int a = d.presetByte (MODULE_AMP) & 0xBF, c = d.presetByte (MODULE_IR) & 0xBF;
    juce::String cabinetName, ampName = modelNameOfBlock (MODULE_AMP);
    if (auto* catalogue = ModelerConfig::getInstanceWithoutCreating())
    {
        // Models without a display order list their cabinets by cabinet number.
        const auto& order = catalogue->cabinetOrder;
        const int p = order.isEmpty() ? c : juce::jmax (0, order.indexOf (c));
        cabinetName = p < catalogue->cabinetNameList.size() ? catalogue->cabinetNameList[p] : juce::String();
    }
    auto* cr = services.getAmpCabinetDisplayConfig (cabinetName);

    if (cr != nullptr && cr->sameAmp == a)
    {
        updateLoudspeakerFront (cabinetName);
    }
    else if (cabinetName == "BYPASS" && ampName == "NAM")
    {
        // A capture without a cabinet: the capture's head alone, where the cabinet stood.
        hideCabinetView (cabinetViewParts());
        if (auto* nam = services.getAmpCabinetDisplayConfig ("NAM"))
        {
            const auto head = picture (nam->imageHead);
            if (head.isValid())
            {
                cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
                const auto s = halfSize (head);
                cabinetHeadImage->setBounds (cabinetImage->getX(), cabinetImage->getY() + s.getHeight(), s.getWidth(), s.getHeight());
                cabinetHeadImage->setVisible (true);
            }
        }
    }
    else
    {
        updateLoudspeakerFront (cabinetName);
        placeAmpBesideCabinet (cabinetViewParts(), services.getAmpCabinetDisplayConfig (ampName), cr,
                               cabinetName == "BYPASS" && ! traits.comboAmpWithoutCabinet,
                               getLocalBounds());
    }

    cabinetViewOverlay->setVisible (c != 0 && a != 0);
}

void KivEditingPanel::updateMicFramingA()
{
    auto& d = device();
    const int c = d.presetByte (MODULE_IR) & 0xBF;
    const int model = d.ccValue (d.micOrLibrarySlotCC()), position = d.ccValue (d.micPositionCC());
    juce::String micName;
    if (auto* catalogue = ModelerConfig::getInstanceWithoutCreating())
        micName = model < catalogue->micNameList.size() ? catalogue->micNameList[model] : juce::String();

    micDisplayConfig = getPanelServices().getMicDisplayConfig (micName);
    if (micDisplayConfig != nullptr)
    {
        const auto pic = picture (micDisplayConfig->image);
        if (pic.isValid())
        {
            micImage->setImage (pic);
            micImage->setSize (pic.getWidth() / 2, pic.getHeight() / 2);
            // The stand stands in front of the cabinet shown, the microphone's middle place before its middle.
            micStage->setTopLeftPosition (micStageX (*cabinetImage, c == 2 ? 1 : 0, micImage->getWidth(), nearest ((float) getWidth() * 0.3924f), getWidth()), micStageTop);
            if (position >= 0 && position <= 2)
                micImage->setTopLeftPosition (micStage->getX() + micStandOffsets[c == 2 ? 1 : 0][position], micStage->getY() + micStandDrop);
        }
    }

    irNameLabel->setVisible (false);
    micStage->setVisible (false);
    micImage->setVisible (false);

    if (c == d.customIRCabinet())
    {
        _IRCrcAndName record;
        const bool have = d.presetIR (record);
        auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
        if (have && record.crc != 0 && (catalogue == nullptr || ! catalogue->currentPresetDynamicRevise()))
        {
            irNameLabel->setText (irNameOf (record), juce::dontSendNotification);
            irNameLabel->setVisible (true);
            irNameText = irNameLabel->getText();
        }
    }
    else if (c > 0 && c < d.micCabinetLimit())
    {
        micStage->setVisible (true);
        micImage->setVisible (true);
    }
}

void KivEditingPanel::updateMicPointFramingA (bool showHint)
{
    if (micDisplayConfig == nullptr)
        return;
    auto& d = device();
    const int position = d.ccValue (d.micPositionCC());
    if (position < 0 || position > 2)
        return;
    const bool cab2 = (d.presetByte (MODULE_IR) & 0xBF) == 2;
    micStage->setImage (picture (panelart::micStage (position, cab2)));
    micImage->setTopLeftPosition (micStage->getX() + micStandOffsets[cab2 ? 1 : 0][position], micStage->getY() + micStandDrop);
    if (showHint && micImage->isVisible())
        showMicTip (*micImage, traits.mic, position);
}

void KivEditingPanel::showCabinetSubPanel()
{
    auto& d = device();
    const int t = (this->*policy().cabinet)();
    auto kind = CabinetSubPanel::cabinetParameters;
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
