#pragma once

#include "device/PresetLibrary.h"
#include "PresetPanelLayout.h"
#include "app/CommonCode.h"
#include "app/ShellPanels.h"
#include "widgets/KivButtonLanguage.h"

/** The preset overlays of every model: the preset list, the save drop-down, the save-as grid,
    the save dialog, the factory-restore message, the export panel and the import panel. Each is
    one class; what differs between the models is the layout data (PresetPanelLayout) and the
    model's PresetLibrary. All of them run on the message thread. */
namespace presetpanels
{
/** Row text colours of every preset overlay. */
constexpr juce::uint32 rowColour = 0xff333333, rowHoverColour = 0xfff4cc10, rowHeadColour = 0xff4a4a4a,
                       cardColour = 0xffebebebu, lineColour = 0xffddddddu;

/** An overlay with one text row per preset slot. Rows and card let the mouse through; the panel
    hit-tests the rows itself. A release outside the card closes the panel. */
class PresetGridPanel : public shell::KivOverlayPanel
{
public:
    PresetGridPanel (GridKind kind, int deviceId, Ownership ownership);
    ~PresetGridPanel() override;

    const GridLayout& getLayout() const noexcept { return layout; }
    juce::Label* getRow (int slot) const { return rows[slot]; }
    int getNumRows() const noexcept { return rows.size(); }

    /** Sets every row's text from the library ("1A Name"); bold marks the current preset when
        the panel shows it. */
    void relabel();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;
    void overlayNotification (int id, void* data, int size) override;

    /** A release on row `released` after a press on row `pressed` (either may be -1). Returns
        true when the panel is done with the release (it may have asked to close). */
    virtual bool rowReleased (int pressed, int released) = 0;
    /** Whether moves colour the row under the pointer. */
    virtual bool hoverColours() const { return true; }
    /** Whether the current preset's row is bold. */
    virtual bool marksCurrent() const { return false; }

    GridLayout layout;
    device::PresetLibrary* library = nullptr;
    juce::OwnedArray<juce::Label> rows;
    int pressedRow = -1;
};

/** The overlay list of every preset; a click recalls one. */
class PresetListPanel final : public PresetGridPanel
{
public:
    explicit PresetListPanel (int deviceId);

protected:
    bool rowReleased (int pressed, int released) override;
    bool marksCurrent() const override { return true; }
};

/** The grid of user slots from which a save under a new name picks its target. */
class PresetSaveAsPanel final : public PresetGridPanel
{
public:
    explicit PresetSaveAsPanel (int deviceId);
    ~PresetSaveAsPanel() override;

    bool keyPressed (const juce::KeyPress& key) override;

    /** The grid opened instead of a Save in place (the current slot no longer holds the preset
        being edited, or the program cannot tell that it still does, as after a reconnect that
        finds an edit it cannot place): one line under the rows, on a card grown to hold it,
        tells the user so. */
    void tellWhy();

protected:
    bool rowReleased (int pressed, int released) override;

private:
    juce::Label why;
};

/** The export panel: presets are selected by a click (or all at once) and written to files in
    a chosen folder. */
class PresetExportPanel final : public PresetGridPanel,
                                private juce::Button::Listener
{
public:
    explicit PresetExportPanel (int deviceId);
    ~PresetExportPanel() override;

    juce::ToggleButton& getSelectAll() noexcept { return selectAll; }
    juce::Button& getExportButton() noexcept { return exportButton; }
    juce::Array<int> getSelection() const;
    /** Selects or deselects a slot as a click on its row does. */
    void toggleRow (int slot);

    /** Writes the selection into `folder`. One preset: its own file; every preset: the
        all-presets file where the model has one, else one file each. The model first gathers
        what the files need from the device (PresetLibrary::prepareExport); the files are then
        written on the message thread, each to a temporary file first that then replaces any
        file of that name; two presets of one export never share a file name. `done` gets the
        files written, or an empty array when one could not be written or the model could not
        gather them (the failure hint shows; files written before it stay). False, with nothing
        started, while an export runs or with nothing selected; also while the model still
        gathers for another export, which shows the busy hint. */
    bool startExport (const juce::File& folder, std::function<void (juce::Array<juce::File>)> done);
    /** startExport for the models that are ready at once: the files written (empty while the
        model still gathers). */
    juce::Array<juce::File> exportTo (const juce::File& folder);
    bool isExporting() const noexcept { return exporting; }

protected:
    bool rowReleased (int pressed, int released) override;
    bool hoverColours() const override { return false; }

private:
    void buttonClicked (juce::Button*) override;
    void updateButtons();
    void selectEverything (bool on);

    juce::Array<bool> selected;
    juce::ToggleButton selectAll;
    KivButtonLanguage exportButton;
    bool choosing = false, exporting = false;
};

/** The import panel for one single-preset file: the user picks the target slot. The window's
    import-panel slot holds it; it closes when the connection drops. */
class PresetImportPanel final : public PresetGridPanel,
                                private juce::Button::Listener
{
public:
    PresetImportPanel (int deviceId, juce::File file);
    ~PresetImportPanel() override;

    int getTarget() const noexcept { return target; }
    juce::Button& getImportButton() noexcept { return importButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }
    const juce::File& getFile() const noexcept { return file; }

protected:
    bool rowReleased (int pressed, int released) override;
    bool hoverColours() const override { return false; }

private:
    void buttonClicked (juce::Button*) override;
    void resized() override;

    juce::File file;
    juce::Label title;
    KivButtonLanguage importButton, cancelButton;
    int target = -1;
};

//==============================================================================
/** The save drop-down under the toolbar's save button: "Save" stores the edit buffer into the
    current user slot (a factory preset opens the save-as grid instead), "Save As" opens the
    save-as grid. */
class PresetSaveDropDown final : public shell::KivOverlayPanel
{
public:
    explicit PresetSaveDropDown (int deviceId);
    ~PresetSaveDropDown() override;

    juce::Label& getSaveLabel() noexcept { return saveLabel; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The "Save" entry. */
    void saveInPlace();

    /** A factory preset cannot be stored in place: when the current preset of `deviceId` is
        one, the save-as grid is opened (after the caller's event) and true returned. */
    static bool opensSaveAsGridInstead (int deviceId);

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;

private:
    int deviceId;
    juce::Label saveLabel, saveAsLabel;
    juce::Label* pressed = nullptr;
};

/** The save dialog: a name for the edit buffer and OK to store it into the chosen slot. It
    sits in CommonCode's popup slot, over the save-as grid. The save counts only once the
    device has accepted it: then the success hint shows and the dialog and the grid close; a
    refused or unanswered save shows the failure hint and leaves the grid open. While the device
    has the save the dialog stays (Escape and Cancel do nothing); OK while another save runs
    shows the busy hint. The name is cleaned to what the device can store by the model's rule
    (dialogLayout's saveNameRule): on each committed edit, or on OK only; what OK stores of it
    may be empty (the device then holds a nameless preset). */
class PresetSaveDialog final : public shell::KivOverlayPanel,
                               private juce::Label::Listener,
                               private juce::Button::Listener
{
public:
    PresetSaveDialog (int deviceId, int targetSlot);
    ~PresetSaveDialog() override;

    /** Builds the dialog for the connected model and puts it into the popup slot. */
    static void show (int deviceId, int targetSlot);

    juce::Label& getNameField() noexcept { return nameField; }
    juce::Button& getOkButton() noexcept { return okButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }
    int getTarget() const noexcept { return target; }
    bool isWaitingForDevice() const noexcept { return waiting; }

    void resized() override;

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;

private:
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void saveFinished (writecheck::Ending ending);
    /** `typed` as the device can store it (empty when nothing of it can be stored). */
    juce::String storableName (const juce::String& typed) const;
    /** The hint of an ended save; a successful one also closes the save-as grid. */
    static void reportSave (writecheck::Ending ending);

    int deviceId, target;
    juce::String lastAccepted;
    juce::Label title, caption, question, nameField;
    KivButtonLanguage cancelButton, okButton;
    bool waiting = false;
};

/** The factory-restore message: covers the window while the device restores its presets, with
    dots that grow every 333 ms, and the finished text at the end. It cannot be dismissed. */
class RestoreMessagePanel final : public shell::KivOverlayPanel,
                                  public CommonCode::RestoreMessage,
                                  private juce::Timer
{
public:
    explicit RestoreMessagePanel (int deviceId);
    ~RestoreMessagePanel() override;

    void restoreEnd() override;
    juce::Label& getLabel() noexcept { return label; }
    bool isFinished() const noexcept { return finished; }
    /** One tick of the dot timer (tests call it directly). */
    void timerCallback() override;

    bool keyPressed (const juce::KeyPress&) override { return true; }
    void resized() override;

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;

private:
    juce::Label label;
    int ticks = 0;
    bool finished = false;
    const DialogLayout& dialog;
};

/** Registers every overlay above for the models that have a PresetLibrary. */
void registerPresetPanels();
} // namespace presetpanels
