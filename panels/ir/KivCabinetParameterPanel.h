#pragma once

#include "panels/ir/IRPanelSupport.h"

/** The tuning overlay of a built-in cabinet: Level, Low Cut and High Cut faders on a white card
    in the lower right. A drag step stores the value in the edit buffer and queues its control
    change; the faders follow the edit buffer on every showing and the device's control changes
    (also while hidden). Kept by the editing panel; a click outside the card hides it.
    Message thread only. */
class KivCabinetParameterPanel : public irpanel::IROverlayPanel,
                                 private KivIRFaderComponent::Listener
{
public:
    explicit KivCabinetParameterPanel (const IRPanelTraits& traits);
    ~KivCabinetParameterPanel() override;

    /** Shows or hides; each call posts NOTIFY_CABINET_PARAMS_CHANGED (the faders reload), a
        showing also NOTIFY_LANGUAGE_REFRESH. */
    void setVisible (bool shouldBeVisible) override;
    void resized() override;

    std::unique_ptr<juce::Label> title;
    irpanel::CabinetFaders faders;

private:
    void overlayNotification (int id, void* data, int size) override;
    void irFaderValueChanged (KivIRFaderComponent* fader) override;
};
