#include "KivEditingPanel.h"
#include "PanelPictures.h"
#include "PanelServices.h"

#include "app/CommonCode.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/FramingARequests.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivPatchLevelComponentOstra.h"
#include "widgets/KivPatchLevelComponentOstraPlus.h"
#include "widgets/KivSendReturnComponentOstra.h"
#include "widgets/KivSendReturnComponentOstraPlus.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/WidgetServices.h"
#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Cabinet view.

void KivEditingPanel::updateLoudspeakerFront (const juce::String& cabinetName)
{
    for (auto* c : { ampHeadImage.get(), ampImage.get(), cabinetHeadImage.get(), cabinetImage.get() })
        c->setVisible (false);
    auto* r = getPanelServices().getAmpCabinetDisplayConfig (cabinetName);
    if (r == nullptr)
        return;
    const int W = getWidth(), H = getHeight();
    const auto full = picture (r->image);
    if (full.isValid())
    {
        const int w = (int) ((float) (full.getWidth() / 2) * r->scale), h = (int) (r->scale * (float) (full.getHeight() / 2));
        cabinetImage->setImage (full, juce::RectanglePlacement::stretchToFit);
        cabinetImage->setBounds (nearest ((float) W * r->x) - w / 2, nearest ((float) H * r->y) - h, w, h);
        cabinetImage->setVisible (true);
    }
    const auto head = picture (r->imageHead);
    if (head.isValid())
    {
        cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
        cabinetHeadImage->setBounds ((int) ((float) cabinetImage->getX() + r->xHead), (int) ((float) cabinetImage->getY() + r->yHead),
                                     head.getWidth() / 2, head.getHeight() / 2);
        cabinetHeadImage->setVisible (true);
    }
}

void KivEditingPanel::updateLoudspeaker()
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
    const int W = getWidth(), H = getHeight();
    auto* cr = services.getAmpCabinetDisplayConfig (cabinetName);

    [&]
    {
        if (cr != nullptr && cr->sameAmp == a)
        {
            updateLoudspeakerFront (cabinetName);
            return;
        }
        if (cabinetName == "BYPASS" && ampName == "NAM")
        {
            for (auto* x : { ampHeadImage.get(), ampImage.get(), cabinetHeadImage.get(), cabinetImage.get() })
                x->setVisible (false);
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
            return;
        }

        updateLoudspeakerFront (cabinetName);
        cabinetHeadImage->setVisible (false);
        ampHeadImage->setVisible (false);
        ampImage->setVisible (false);
        auto* ar = services.getAmpCabinetDisplayConfig (ampName);
        if (ar == nullptr)
            return;
        const auto head = picture (ar->imageHead);
        if (! head.isValid())
        {
            if (cabinetName == "BYPASS")
                return;
            const auto full = picture (ar->image);
            if (! full.isValid())
                return;
            const int w = (int) ((float) (full.getWidth() / 2) * ar->scale), h = (int) (ar->scale * (float) (full.getHeight() / 2));
            cabinetHeadImage->setVisible (false);
            ampImage->setImage (full, juce::RectanglePlacement::stretchToFit);
            ampImage->setBounds (nearest ((float) W * ar->x) - w / 2, nearest ((float) H * ar->y) - h, w, h);
            ampImage->setVisible (true);
            return;
        }
        if (cr == nullptr)
            return;
        const auto half = halfSize (head);
        if (cr->yHead != 0.0f)
        {
            cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
            if (cr->smallHead != 0.0f)
            {
                const int w1 = (int) (cr->smallHead * (float) head.getWidth()), h1 = (int) (cr->smallHead * (float) head.getHeight());
                cabinetHeadImage->setBounds ((int) ((float) cabinetImage->getX() + cr->xHead + (float) (half.getWidth() - w1) * 0.5f),
                                             (int) ((float) cabinetImage->getY() + cr->yHead + (float) (half.getHeight() - h1)), w1, h1);
            }
            else
            {
                cabinetHeadImage->setBounds ((int) (cr->xHead + (float) cabinetImage->getX()), (int) (cr->yHead + (float) cabinetImage->getY()),
                                             half.getWidth(), half.getHeight());
            }
            cabinetHeadImage->setVisible (true);
        }
        else
        {
            ampHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
            ampHeadImage->setBounds (nearest ((float) W * ar->xHeadBack) - half.getWidth() / 2,
                                     nearest ((float) H * ar->yHeadBack) - half.getHeight(), half.getWidth(), half.getHeight());
            ampHeadImage->setVisible (true);
        }
    }();

    cabinetViewOverlay->setVisible (c != 0 && a != 0);
}

void KivEditingPanel::updateMic()
{
    auto& d = device();
    const int c = d.presetByte (MODULE_IR) & 0xBF;
    const int model = d.ccEntryValue (66), position = d.ccEntryValue (67);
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
            if (position >= 0 && position <= 2)
                micImage->setTopLeftPosition (micStage->getX() + micOffsets[c == 2 ? 1 : 0][position], micStage->getY() + 41);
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

void KivEditingPanel::updateMicPoint (bool showHint)
{
    if (micDisplayConfig == nullptr)
        return;
    auto& d = device();
    const int position = d.ccEntryValue (67);
    if (position < 0 || position > 2)
        return;
    const bool cab2 = (d.presetByte (MODULE_IR) & 0xBF) == 2;
    micStage->setImage (picture (panelart::micStage (position, cab2)));
    micImage->setTopLeftPosition (micStage->getX() + micOffsets[cab2 ? 1 : 0][position], micStage->getY() + 41);
    if (showHint && micImage->isVisible())
        getPanelServices().showTipText (micImage.get(), juce::translate (traits.micTipKeys[(size_t) position]), 2);
}

void KivEditingPanel::showCabinetSubPanel()
{
    auto& d = device();
    const int t = d.presetByte (MODULE_IR) & 0xBF;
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
    (*member)->toFront (false);
}
