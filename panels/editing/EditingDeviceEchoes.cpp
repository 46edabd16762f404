#include "KivEditingPanel.h"
#include "link/DelayedCalls.h"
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

#include <algorithm>

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Notifications.

void KivEditingPanel::applyKnobMode()
{
    const int mode = (int8_t) device().knobMode();
    for (auto* list : { &ampPageControls, &blockPageControls })
        for (auto* c : *list)
            if (auto* k = dynamic_cast<KivKnob*> (c))
                k->setKnobMode (mode);
}

void KivEditingPanel::refreshCaptureLabels()
{
    auto& d = device();
    const int model = d.presetByte (MODULE_AMP) & 0xBF;
    if (model < traits.firstCaptureModel)
        return;
    const int slot = model - traits.firstCaptureModel;
    const auto names = d.captureNames();
    for (auto* c : ampPageControls)
        if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getName() == "NamLabel")
            l->setText (captureSlotText (names, slot), juce::dontSendNotification);
}

void KivEditingPanel::handleNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_CONNECTION_STATE:
            if (size >= 1 && data != nullptr && *static_cast<uint8_t*> (data) == 0)
                hideSubPanels();
            break;
        case NOTIFY_KNOB_MODE_CHANGED:
            applyKnobMode();
            break;
        case NOTIFY_PRESET_NAME_EDITED:
            (this->*policy().nameEdited)();
            break;
        case NOTIFY_TEMPO_VOLUME_CHANGED:
            if (wahSwitch != nullptr)
                wahSwitch->setToggleState (device().stateByte (traits.wahSwitchStateByte) > 0, juce::dontSendNotification);
            break;
        case NOTIFY_PRESET_EDITED:
            updateIsEditPreset();
            break;
        case NOTIFY_CURRENT_PRESET_LOADED:
            updateCurrentPreset();
            updateCurrentPresetPanel();
            updateMic();
            updateMicPoint (false);
            updateIsEditPreset();
            hideSubPanels();
            break;
        case NOTIFY_SCENE_CHANGED:
            updateIcon();
            updateStomp();
            break;
        case NOTIFY_IR_NAME_CHANGED:
            (this->*policy().irNameChanged)();
            break;
        case NOTIFY_DEVICE_CC:
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc))
                handleDeviceCC (cc.controller, cc.value);
            break;
        case NOTIFY_CAPTURE_SLOT_INFO:
            juce::KivDelayedCalls::callAfterDelay (1000, [safe = juce::Component::SafePointer<KivEditingPanel> (this)]
            {
                if (safe != nullptr)
                    safe->refreshCaptureLabels();
            });
            break;
        default:
            break;
    }
}

void KivEditingPanel::irNameChangedFramingA()
{
    auto& d = device();
    _IRCrcAndName record;
    d.presetIR (record);
    if (record.crc != 0 && (d.presetByte (MODULE_IR) & 0xBF) == d.customIRCabinet())
    {
        irNameLabel->setVisible (true);
        const auto text = irNameOf (record);
        irNameLabel->setText (text, juce::dontSendNotification);
        irNameText = text;
    }
    else
    {
        irNameLabel->setVisible (false);
    }
}

void KivEditingPanel::deviceCCFramingA (int cc, int value)
{
    auto& d = device();
    auto& services = getPanelServices();
    const bool eq = d.selectedBlock() == MODULE_EQ;
    const auto entries = d.entriesOfCC (cc);
    // How many of the CC-table entries `first` .. `last` carry this controller.
    auto carriedIn = [&entries] (int first, int last)
    { return (int) std::count_if (entries.begin(), entries.end(), [=] (int e) { return e >= first && e <= last; }); };

    if (cc == d.selectedBlockCC())
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    else if (cc == d.micOrLibrarySlotCC())
    {
        updateMic();
        hideSubPanels();
    }
    else if (cc == d.micPositionCC())
    {
        updateMicPoint (true);
        hidePanel();
    }
    else if (cc == d.sceneCC())
    {
        updateScene();
        updateIcon();
        updateCurrentPresetPanel();
    }
    else if (const int fs = traits.footswitchFirstEntry;
             fs >= 0 && (cc == d.ccEntry (fs) || cc == d.ccEntry (fs + 1) || cc == d.ccEntry (fs + 2)))
        updateStomp();

    const juce::String valueString (value);
    for (int k = 0; k < blockPageControls.size(); ++k)
    {
        auto* c = blockPageControls[k];
        if (resolveControlId (c->getComponentID()) == cc && c->getComponentID().isNotEmpty())
        {
            if (showPageValue (*c, value))
            {
                if (auto* knob = dynamic_cast<KivKnob*> (c))
                    showNamedTip (knob, valueString, cc, 2, ! eq);
                else if (auto* fader = dynamic_cast<KivFaderComponent*> (c))
                    showNamedTip (fader, juce::String ((int) fader->getValue()), cc, 4, false);
            }
            else if (auto* side = dynamic_cast<KivSideKnob*> (c))
            {
                side->setMidiValue (value, false);
                showNamedTip (side, valueString, cc, 2, true);
            }
        }

        const int wahCC = traits.wahPedalEntry >= 0 ? d.ccEntry (traits.wahPedalEntry) : resolveControlId (c->getComponentID());
        if (auto* wah = dynamic_cast<KivWahComponent*> (c); wah != nullptr && cc == wahCC)
        {
            wah->setMidiValue (value, false);
            services.showTipCC (wah, cc, 4);
        }
        else if (auto* sr = dynamic_cast<KivSendReturnComponent*> (c))
        {
            if (cc == d.sendLevelCC())
                sr->updateSendValue (value);
            else if (cc == d.returnLevelCC())
                sr->updateReturnValue (value);
            else if (traits.sendReturnRoutingEntry >= 0 && cc == d.ccEntry (traits.sendReturnRoutingEntry))
                if (auto* sw = sr->getRoutingSwitch())
                    sw->setToggleState (value != 0, juce::dontSendNotification);
        }
        else if (auto* level = dynamic_cast<KivMultiPatchLevelComponent*> (c))
        {
            const int first = traits.patchLevelEntry;   // minimum, maximum, master (pre/post on Cindra)
            if (cc == d.ccEntry (first))
                level->updateMinValue (value);
            else if (cc == d.ccEntry (first + 1))
                level->updateMaxValue (value);
            else if (traits.patchLevelEntryCount >= 3 && cc == d.ccEntry (first + 2))
                level->updateMasterValue (value);
            else if (traits.patchLevelEntryCount >= 4 && cc == d.ccEntry (first + 3))
                if (auto* t = level->getPrePostToggle())
                    t->setToggleState (value == 0, juce::dontSendNotification);
        }
        else if (auto* eqView = dynamic_cast<KivParaEQComponent*> (c))
        {
            for (int n = carriedIn (32, 43); n > 0; --n)
                eqView->updateMidiCCValue ((unsigned char) cc);
        }
        else if (auto* comp = dynamic_cast<KivStudioCompressComponent*> (c))
        {
            for (int n = carriedIn (14, 17); n > 0; --n)
                comp->updateAllMidiCCValue();
        }
    }

    for (auto* c : ampPageControls)
    {
        if (c->getComponentID().isEmpty() || resolveControlId (c->getComponentID()) != cc)
            continue;
        if (auto* knob = dynamic_cast<KivKnob*> (c))
        {
            knob->setValue ((float) value, false);
            showNamedTip (knob, valueString, cc, 2, ! eq);
        }
        else if (auto* toggle = dynamic_cast<KivToggle*> (c))
        {
            if (toggle->getElementType() == ELEMENT_TYPE_TOGGLE)
                toggle->setToggleState (value != 0, juce::dontSendNotification);
        }
        else if (auto* plist = dynamic_cast<KivPlistButton*> (c))
            plist->setIndex ((short) value);
    }

    for (int n = carriedIn (0, 11); n > 0; --n)   // a block switch
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);

    updateIconLayout();
}
