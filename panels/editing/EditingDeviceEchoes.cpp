/*
 * Reacts to notifications by refreshing the parts of the panel they affect. handleNotification is
 * the entry point: it checks the payload where it reads one, then calls an update method or the
 * protocol family, which read the new state from the device.
 */
#include "KivEditingPanel.h"
#include "link/DelayedCalls.h"

#include "link/NotificationId.h"

#include <algorithm>

using namespace editing;

//==============================================================================
// Notifications.

void KivEditingPanel::applyKnobMode()
{
    // The cast makes the mode signed: a raw 0xFF becomes -1.
    const int mode = (int8_t) device().knobMode();
    for (auto* list : { &ampPageControls, &blockPageControls })
        for (auto* c : *list)
            if (auto* k = dynamic_cast<KivKnob*> (c))
                k->setKnobMode (mode);
}

void KivEditingPanel::refreshCaptureLabels()
{
    auto& d = device();
    const int model = d.blockModel (MODULE_AMP);
    if (model < traits.firstCaptureModel)
        return;
    // Capture models are numbered from firstCaptureModel, so with a first of 100, model 102 is
    // slot 2.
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
            // Size and pointer are checked before the byte is read; a first byte other than 0
            // leaves the sub-panels open.
            if (size >= 1 && data != nullptr && *static_cast<uint8_t*> (data) == 0)
                hideSubPanels();
            break;
        case NOTIFY_KNOB_MODE_CHANGED:
            applyKnobMode();
            break;
        case NOTIFY_PRESET_NAME_EDITED:
            family->nameEdited();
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
            // Follows updateMic, which looks up the microphone's display record that the position
            // drawing may depend on. No hint is shown, since the user did not move the microphone.
            updateMicPoint (false);
            updateIsEditPreset();
            hideSubPanels();
            break;
        case NOTIFY_SCENE_CHANGED:
            updateIcon();
            updateStomp();
            break;
        case NOTIFY_IR_NAME_CHANGED:
            family->irNameChanged();
            break;
        case NOTIFY_DEVICE_CC:
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc))
                handleDeviceCC (cc.controller, cc.value);
            break;
        case NOTIFY_CAPTURE_SLOT_INFO:
            // The labels are read one second later; by then the panel may be gone, hence the weak
            // pointer.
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

