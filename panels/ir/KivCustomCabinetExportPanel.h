#pragma once

#include "panels/ir/IRPanelSupport.h"
#include "widgets/KivToggle.h"

/** The IR library export dialog, over the whole library panel: the library slots' names in two
    columns, ticked by a click or by Select All, and the export button, which asks for a folder
    and writes one 6188-byte WAV file per ticked slot whose IR is cached, named after the slot
    (made a legal file name). Each file is written to a temporary file beside it and then
    replaces an existing one, so a failed write leaves the old file whole (and shows the
    file-write error hint). A release outside the
    card closes the dialog, which deletes itself. Message thread only. */
class KivCustomCabinetExportPanel : public irpanel::IROverlayPanel,
                                    private juce::Button::Listener
{
public:
    explicit KivCustomCabinetExportPanel (const IRPanelTraits& traits);
    ~KivCustomCabinetExportPanel() override;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Writes the ticked, cached slots into `folder` (created when missing), then clears every
        tick. Returns the files written. A path naming a file is left alone and reported. */
    juce::Array<juce::File> exportTo (const juce::File& folder);
    /** The file name of a slot's row text: a legal name followed by ".wav". */
    static juce::String fileNameFor (const juce::String& rowText);

    bool isTicked (int slot) const { return selection[(size_t) slot] != 0; }

    std::unique_ptr<juce::Label> title, selectAllCaption;
    std::vector<std::unique_ptr<juce::Label>> rows;
    std::unique_ptr<juce::ImageButton> exportButton;
    std::unique_ptr<KivToggle> selectAll;

private:
    void buttonClicked (juce::Button*) override;
    void selectAllChanged();
    void tick (int slot, bool ticked);
    void updateExportButton();
    int rowAt (juce::Point<int> p) const;

    std::vector<juce::uint8> selection;
    juce::Label* pressedRow = nullptr;
};
