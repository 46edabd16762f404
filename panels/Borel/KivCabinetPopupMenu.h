#pragma once

#include "link/KivMessageManagerListener.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivIRFaderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Borel's IR popup of the user cabinet: darkens the window and shows a white box with the IR
    level fader (control change 71, -20 dB .. +20 dB) and Import, Export and Delete for the
    current preset's own IR. It follows the data mirror and the device through the bus.

    An import remembers the slot it uploads to (Borel's IR facet keeps it): the device's
    confirmation names and selects the IR of that slot, also when another preset became current
    meanwhile (then only the name of the slot's stored preset changes and no control change is
    sent). Delete and the confirmation change the current preset, not its stored copy, which
    changes with a save as on the device.

    It is Borel's preset-IR sub-panel of the editing panel, which makes it on first use and owns
    it; its parent is the window's zoom holder. Message thread only. */
class KivCabinetPopupMenu : public juce::Component,
                            public juce::KivMessageManagerListener,
                            public KivIRFaderComponent::Listener,
                            public juce::Button::Listener
{
public:
    KivCabinetPopupMenu();
    ~KivCabinetPopupMenu() override;

    /** The model it serves (Borel). */
    static int modelId();

    void mouseUp (const juce::MouseEvent&) override;
    void setVisible (bool shouldBeVisible) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;
    void irFaderValueChanged (KivIRFaderComponent*) override;
    void buttonClicked (juce::Button*) override;

    /** The import after the file choice: converts, normalises and queues the upload for the
        current preset. False (error hint shown, nothing queued) when the file gives no IR. */
    bool importFile (const juce::File& file);

    //==============================================================================
    // What outside the popup reads of it, and the parts a user presses.

    /** The name the last import gives its IR (the file name without its extension). */
    const juce::String& getImportedIRName() const noexcept { return importedIRName; }
    /** The IR level fader (0..40 for -20 dB .. +20 dB) and the level it shows. */
    KivIRFaderComponent& getLevelFader() noexcept { return levelFader; }
    juce::String getLevelText() const { return levelValueLabel.getText(); }
    juce::Button& getImportButton() noexcept { return importButton; }
    juce::Button& getDeleteButton() noexcept { return deleteButton; }
    /** The white box; a click outside it closes the popup. */
    juce::Rectangle<int> getBoxBounds() const { return itemBg.getBounds(); }

private:
    void refresh();
    void showLevel (int v);
    void uploadConfirmed();
    void deleteIR();

    juce::String importedIRName;

    juce::Component itemBg { "itemBg" };
    juce::Label levelLabel, irLabel, scaleLowLabel, scaleMidLabel, scaleHighLabel;
    KivIRFaderComponent levelFader;
    juce::Label levelValueLabel;
    KivButtonLanguage importButton, exportButton, deleteButton;

    JUCE_DECLARE_NON_COPYABLE (KivCabinetPopupMenu)
};
