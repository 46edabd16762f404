#pragma once

#include "panels/common/PanelEdition.h"
#include "panels/settings/OstraSettingsRow.h"
#include "link/KivMessageManagerListener.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivImageLanguage.h"

#include <memory>

class KivMidiSettingPanelOstraFamily;

/** One row of the custom MIDI map: number, function, default CC, assigned CC (the only click
    target, handled by the row container) and the value range of the row's function.
    Follows the device's control changes of its CC to refresh the range. Message thread. */
class KivMidiSettingPanelCellOstraFamily : public juce::Component,
                                        private juce::KivMessageManagerListener
{
public:
    explicit KivMidiSettingPanelCellOstraFamily (const OstraSettingsRow& modelTraits);
    ~KivMidiSettingPanelCellOstraFamily() override;

    void updateInfo (int index, unsigned char cc);
    void updateRange();
    void resized() override;

    int entry = 0, ccNumber = 0;
    juce::ImageComponent backgroundImage;
    juce::Label idLabel, nameLabel, defaultCcLabel, newCcLabel, rangeLabel;

private:
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;
    const OstraSettingsRow& traits;
};

/** The CC picker: a grid of the CC numbers 0..127 with the free ones (used by no entry of the
    whole working table) as choosable items. A choice writes the row's entry and relabels all
    rows; a click outside the grid closes it. Child of the panel; deletes itself. */
class KivMidiSettingValuePanelOstraFamily : public juce::Component
{
public:
    KivMidiSettingValuePanelOstraFamily (KivMidiSettingPanelOstraFamily& panel, int row);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const int rowIndex;
    juce::ImageComponent gridImage, numbersImage;
    juce::OwnedArray<juce::ImageComponent> items;

private:
    void close();
    KivMidiSettingPanelOstraFamily& panel;
    bool closing = false;
};

/** The custom MIDI map panel of Ostra and OstraPlus: edits which CC number drives each preset
    function on a private copy of the CC table; Apply copies it into the data mirror and sends
    it whole, Default resets the copy to entry i = i, Cancel or a release outside the card
    discards it. Lives in the shell's popup slot. Message thread only. */
class KivMidiSettingPanelOstraFamily : public juce::Component,
                                    private juce::Button::Listener
{
public:
    explicit KivMidiSettingPanelOstraFamily (const OstraSettingsRow& modelTraits);
    ~KivMidiSettingPanelOstraFamily() override;

    /** Opens the CC picker for row `row`. */
    void openPicker (int row);
    /** Shows every row's entry of the working table again. */
    void updateRows();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const OstraSettingsRow& traits;
    std::vector<uint8_t> workingTable;

    /** The rows' container inside the viewport: a release on a row's assigned-CC cell opens
        the picker for that row. */
    class CellRoot : public juce::Component
    {
    public:
        explicit CellRoot (KivMidiSettingPanelOstraFamily& owner) : panel (owner) {}
        void mouseUp (const juce::MouseEvent&) override;
        juce::OwnedArray<KivMidiSettingPanelCellOstraFamily> cells;

    private:
        KivMidiSettingPanelOstraFamily& panel;
    };

    CustomLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Component> cardArea;
    std::unique_ptr<juce::ImageComponent> scrollTrack;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<KivImageLanguage> titleImage;
    std::unique_ptr<KivButtonLanguage> defaultButton, applyButton, cancelButton;
    /** The open CC picker, which deletes itself when it closes; deleted with this panel. */
    juce::Component::SafePointer<juce::Component> picker;
    std::unique_ptr<CellRoot> cellRoot;

private:
    void buttonClicked (juce::Button*) override;
    /** Applies the edited map; false when refused (another operation runs). */
    bool apply();
};

using KivMidiSettingPanelOstra = PanelEdition<KivMidiSettingPanelOstraFamily, ostraSettingsRows::ostra>;
using KivMidiSettingPanelOstraPlus = PanelEdition<KivMidiSettingPanelOstraFamily, ostraSettingsRows::ostraPlus>;
