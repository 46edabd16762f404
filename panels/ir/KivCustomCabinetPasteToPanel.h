#pragma once

#include "panels/ir/IRPanelSupport.h"

/** The dialog that copies the current preset's own IR to other preset slots, over the whole
    preset IR panel: the slots it may go to (every preset slot, or the user presets only, as
    the model's row says) as "<bank label> <name>" in the row's grid, the current preset greyed
    out. A click on another slot queues one paste request (source the current
    preset, target the slot); the device's confirmation shows the success hint and closes the
    dialog, which deletes itself. A release outside the box closes it too. Message thread only. */
class KivCustomCabinetPasteToPanel : public irpanel::IROverlayPanel
{
public:
    explicit KivCustomCabinetPasteToPanel (const IRPanelTraits& traits);
    ~KivCustomCabinetPasteToPanel() override;

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Fills the labels from the mirror's preset names and greys the current preset's. */
    void fillLabels();

    std::unique_ptr<juce::Label> title;
    std::vector<std::unique_ptr<juce::Label>> presetLabels;
    std::unique_ptr<juce::ImageComponent> divider;   ///< null on models without one

private:
    void overlayNotification (int id, void* data, int size) override;
    int labelAt (juce::Point<int> p) const;

    juce::Label* pressed = nullptr;
};
