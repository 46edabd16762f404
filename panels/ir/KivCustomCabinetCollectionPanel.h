#pragma once

#include "panels/ir/IRPanelSupport.h"
#include "widgets/KivSpectrumComponent.h"

#include <set>

class KivCustomCabinetExportPanel;

/** The IR library overlay: the model's library slots (12 per column) with their names and an
    import, delete and apply button each, the response view of the chosen slot's cached IR, and
    the export button that opens the export dialog.

    Choosing a slot (a click on its name, a device control change of CC-table entry 66, an
    import the device has taken) stores it as the current preset's library slot; a choice made
    here is also sent to the device, a device's own choice is not echoed, and a device's choice
    beyond the library marks no row and shows no IR. Opening the panel and deleting a slot only
    show: they leave the preset's choice alone. Imports come from the file chooser or, where
    the model's row says so, from WAV files dropped on the panel, each one upload of the
    model's IR facet; the slot's row, record and cache change, and the success hint shows, when
    the device has acknowledged the upload's last message. Kept by the editing panel; a click
    outside the card hides it. Message thread only. */
class KivCustomCabinetCollectionPanel : public irpanel::IROverlayPanel,
                                        public juce::FileDragAndDropTarget,
                                        private juce::Button::Listener
{
public:
    explicit KivCustomCabinetCollectionPanel (const IRPanelTraits& traits);
    ~KivCustomCabinetCollectionPanel() override;

    /** Showing refreshes the rows and marks the first slot whose name is the current preset's
        IR name (none when no slot is); it stores and sends nothing. */
    void setVisible (bool shouldBeVisible) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Makes `slot` the current preset's library slot in the edit buffer, marks its row and,
        with `show`, displays its cached IR (zeros without a valid cache record). `send` queues
        its control change. A slot outside the library is ignored. */
    void displayIR (int slot, bool show, bool send = true);
    /** Marks `slot`'s row (none for -1) and, with `show`, displays its cached IR; stores and
        sends nothing. */
    void markSlot (int slot, bool show);
    /** The first library slot holding an IR named like the current preset's own IR; -1 when the
        preset has none or no slot holds it. */
    int librarySlotOfPresetIR() const;
    void updateSlotName();
    void updateSlot();
    /** The slot whose name row is marked, or -1. */
    int selectedSlot() const;

    /** Imports one audio file into a slot (the import road without the chooser); false after
        an error hint, or refused while another device-changing operation runs. */
    bool importFile (int slot, const juce::File& file);
    /** Opens the export dialog (replacing an open one). */
    void addExportPanel();
    KivCustomCabinetExportPanel* getExportPanel() const;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int slotCount() const { return (int) nameLabels.size(); }
    /** The empty library slots (crc word 0) that no upload of this panel is filling, ascending. */
    juce::Array<int> emptySlots() const;

    std::unique_ptr<juce::Label> title;
    std::unique_ptr<KivSpectrumComponent> responseView;
    std::unique_ptr<juce::ImageButton> exportButton;
    std::vector<std::unique_ptr<juce::Label>> numberLabels, nameLabels;
    std::vector<std::unique_ptr<juce::ImageButton>> importButtons, deleteButtons, applyButtons;
    juce::StringArray slotNames;
    int importSlot = 0;
    juce::String importName;

private:
    void overlayNotification (int id, void* data, int size) override;
    void buttonClicked (juce::Button*) override;
    void chooseAndImport (int slot);
    void deleteSlot (int slot);
    void applySlot (int slot);
    void libraryIRImported (const float* block);

    /** Imports (slot, file) pairs as one operation, which ends with the last upload; a file
        that gives no IR is skipped with an error hint. Returns the uploads started. */
    int importFiles (const std::vector<std::pair<int, juce::File>>& files);
    /** `preset` was current when the upload started: the imported slot becomes its choice only
        while it still is. */
    void uploadEnded (bool ok, int slot, int preset);

    juce::Component::SafePointer<juce::Component> exportPanel;
    /** Slots of uploads started here that have not ended (one entry per upload). */
    std::multiset<int> uploading;
};
