#pragma once

#include <array>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "MagnifierComponent.h"
#include "OverlayHost.h"
#include "ShellPanels.h"
#include "link/KivMessageManager.h"
#include "widgets/KivImage.h"
#include "widgets/KivImageButton.h"
#include "widgets/KivVolumeComponent.h"

class KivCustomMenu;
class MainWindow;
class MidiDevicePanel;

/** The program's one top-level window: the 33-pixel toolbar drawn in its own title-bar area,
    the main content window inside the zoom magnifier, the overlays of the disconnected look,
    the toolbar panels and the MIDI device panel.

    Its constructor builds everything, creates the main window (and with it the device link)
    and shows itself in the disconnected look; its destructor tears the whole program down in
    order. Message thread only. */
class StandaloneFilterWindow : public juce::DocumentWindow,
                               public juce::KivMessageManagerListener,
                               public juce::Button::Listener,
                               public juce::Label::Listener,
                               public OverlayHost
{
public:
    /** `onDesktop` false keeps the window off the desktop (tests without a window manager). */
    StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour, bool onDesktop = true);
    ~StandaloneFilterWindow() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void closeButtonPressed() override;

    /** Notifications 10, 11, 25, 26, 31, 46 and the shell's hint for a device that does not answer. */
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

    //==============================================================================
    /** Closes the open toolbar panel: the settings panel's cancel step first, then the others
        are deleted. Safe to call from a panel's own handler only through a deferred call. */
    void closePanel();
    /** Deletes the toolbar panels like closePanel, without the settings panel's cancel step:
        nothing is sent back to the device (it is busy with work of its own, a factory restore). */
    void closePanelWithoutCancel();
    /** Closes the open toolbar panel and opens the connected model's save-as grid. */
    void showPresetSaveAsPanel();
    /** True while one of the eight toolbar panel slots is occupied. */
    bool havePanel() const override;

    /** Applies a zoom menu result (0: dismissed). */
    static void scaleMenuSelectCallback (int result, StandaloneFilterWindow* window);

    // OverlayHost
    juce::Component* getMagnifier() override { return magnifier.get(); }
    juce::Component* getBlackComponent() override { return blackComponent.get(); }

    //==============================================================================
    // Read by tests and the harness.
    bool isConnected() const noexcept { return connected; }
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::Component* getToolbarPanel (shell::ToolbarPanel kind) const { return panelSlots[(size_t) kind].get(); }
    MidiDevicePanel* getMidiDevicePanel() const noexcept { return midiDevicePanel.get(); }
    /** The single-preset import panel, or null. */
    juce::Component* getImportPanel() const noexcept { return importPanelSlot.get(); }
    /** Deletes `panel` when the import slot holds it; false (nothing done) otherwise. */
    bool closeImportPanel (juce::Component* panel);
    /** Empties the MIDI device panel slot on the next turn of the loop (the panel's own click). */
    void closeMidiDevicePanelLater();
    int getZoomId() const noexcept { return zoomId; }

    struct Toolbar
    {
        juce::ImageComponent* nameBox;
        juce::ImageButton *close, *minimise;
        KivImageButton *settings, *save, *importButton, *exportButton, *expPedal, *drumLoop, *preset, *capture;
        KivVolumeComponent* volume;
        juce::Label *bpm, *tempo, *title, *zoom, *presetName, *connectNotice;
        juce::ImageComponent* midiIcon;
        KivImage *backdrop, *connectPicture, *versionError;
    };
    /** The toolbar's children (owned by the window). */
    Toolbar getToolbar() const;

protected:
    /** The program's window stops its repaint timer while nothing changes on screen. */
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;

private:
    void buildToolbar();
    void showDisconnectedLook();
    void showConnectedLook();
    void applyConnectNoticeFont();
    void showModelPicture (const juce::String& portName);
    void placeConnectPicture (const juce::Image& picture);
    void updateTempoVolume (bool withName);
    void setNameEditable (bool editable);
    void onDeviceController (const ControlChangePayload& cc);
    void toggleToolbarPanel (shell::ToolbarPanel kind);
    void openInSlot (shell::ToolbarPanel kind, std::unique_ptr<juce::Component> panel);
    void showSaveDropDown();
    void importPresetFile();
    void dispatchImport (int deviceId, juce::File file);
    void applyTempoEdit();
    void applyNameEdit();
    void deleteToolbarPanels (bool runSettingsCancel);
    void openZoomMenu();
    void openMidiDevicePanel();

    bool connected = false;
    juce::String shownPresetName;
    std::unique_ptr<MidiDevicePanel> midiDevicePanel;
    std::unique_ptr<juce::Component> notAnsweringHint;
    std::array<std::unique_ptr<juce::Component>, 8> panelSlots;
    juce::Point<int> connectPictureSize { 582, 90 };
    juce::Point<int> baseSize { 980, 768 };

    std::unique_ptr<juce::Component> contentHolder;
    std::unique_ptr<BlackComponent> blackComponent;
    std::unique_ptr<MagnifierComponent> magnifier;
    std::unique_ptr<MainWindow> mainWindow;
    /** The single-preset import panel's slot: a second import replaces the panel in it. */
    std::unique_ptr<juce::Component> importPanelSlot;

    bool pressOnZoomLabel = false, pressOnMidiIcon = false;
    std::unique_ptr<KivCustomMenu> zoomMenu;
    float zoomFactor = 1.0f;
    int zoomId = 3;

    std::unique_ptr<juce::ImageComponent> nameBoxPicture;
    std::unique_ptr<juce::ImageButton> closeButton, minimiseButton;
    std::unique_ptr<KivVolumeComponent> masterVolume;
    std::unique_ptr<juce::Label> bpmLabel, tempoLabel, titleLabel, zoomLabel, presetNameLabel;
    std::unique_ptr<juce::ImageComponent> midiDeviceIcon;
    std::unique_ptr<KivImage> contentBackdrop, connectPicture, versionErrorPicture;
    std::unique_ptr<juce::Label> connectNotice;
    std::unique_ptr<KivImageButton> settingsButton, saveButton, importButton, exportButton, expPedalButton,
        drumLoopButton, presetButton, captureButton;

    /** Closes the news of a cut operation when the next operation starts on any model's device
        (message thread): opening a panel, which starts nothing, leaves it where it is. */
    struct CutNewsCloser;
    std::unique_ptr<CutNewsCloser> cutNewsCloser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StandaloneFilterWindow)
    JUCE_DECLARE_NON_COPYABLE (StandaloneFilterWindow)
};
