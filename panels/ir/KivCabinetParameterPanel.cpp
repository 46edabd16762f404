/*
 * Joins the three cabinet faders to the edit buffer in both directions. A drag arrives at
 * irFaderValueChanged and leaves through faders.userMoved, while overlayNotification moves the
 * faders to match the buffer or a device control change. setVisible does not read the buffer
 * itself: it posts the notification that makes overlayNotification reload the faders.
 */
#include "panels/ir/KivCabinetParameterPanel.h"

#include "app/LanguageManager.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "widgets/WidgetServices.h"

using namespace irpanel;

// The first fader row is at y 585 and rows are 48 pixels apart, so the third is at 681, inside the
// card, which ends at 731.
KivCabinetParameterPanel::KivCabinetParameterPanel (const IRPanelTraits& t)
    : IROverlayPanel (t, Ownership::hiddenByOwner, { 480, 539, 482, 192 }),
      faders (*this, { 485, 130, 601, 865, 617, 900, 585 }, this)
{
    title = makeLabel ("IR", juce::translate ("IR"), unchooseColour, juce::Justification::centred,
                       getWidgetServices().fontBold().boldened().withHeight (18.0f));
    title->setBounds (t.stockTitleX, 547, 300, 23);
    addAndMakeVisible (title.get());
    setSize (980, 768);
    resized();   // the base already has this size, so setSize alone lays nothing out
    LanguageManager::GetInstancePtr()->addChildLabel (this);
}

KivCabinetParameterPanel::~KivCabinetParameterPanel()
{
    if (LanguageManager::getInstanceWithoutCreating() != nullptr)
        LanguageManager::GetInstancePtr()->removeChildLabel (this);
}

void KivCabinetParameterPanel::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    juce::KivMessageManager::postNotification (NOTIFY_CABINET_PARAMS_CHANGED, nullptr, 0);
    if (shouldBeVisible)
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
}

void KivCabinetParameterPanel::resized()
{
    // At 980 x 768 the factors round to 480 and 539, the same corner the constructor hands to the
    // base.
    setCardBounds ({ juce::roundToInt ((float) getWidth() * 0.4898f), juce::roundToInt ((float) getHeight() * 0.7018f), 482, 192 });
}

void KivCabinetParameterPanel::overlayNotification (int id, void* data, int size)
{
    if (id == NOTIFY_CABINET_PARAMS_CHANGED)
        faders.loadFromEditBuffer (editingDevice());
    else if (ControlChangePayload cc; id == NOTIFY_DEVICE_CC && ControlChangePayload::read (data, size, cc))
        faders.followDeviceCC (editingDevice(), cc);
}

void KivCabinetParameterPanel::irFaderValueChanged (KivIRFaderComponent* fader)
{
    const int i = faders.indexOf (fader);
    if (i >= 0)
        faders.userMoved (editingDevice(), i);
}
