#pragma once

#include "panels/common/PanelEdition.h"
#include "panels/settings/OstraSettingsRow.h"
#include "link/KivMessageManagerListener.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivToggle.h"
#include "panels/settings/PictureDecoders.h"

#include <atomic>
#include <memory>

namespace device { class BootPictureDevice; }

/** The boot picture panel of Ostra and OstraPlus: chooses between the device's default and the
    user picture (byte 5 of the system settings), imports a PNG or JPEG picture of at least
    800 x 480 (larger ones through the crop editor) and uploads it with a progress bar. The
    picture file is read and decoded on the background worker, never on the message thread.

    The upload is the protocol object's one-unit transfer; the panel refuses to start it while
    the device's ports are closed. An upload the protocol object ends as failed shows the
    picture-upload-failed hint, one that stalls (no acknowledgement for `stallMs`) the
    device-not-answering hint; both enable the buttons again. Lives in the shell's popup slot; message thread only. */
class KivCustomBootUpPicturePanelOstraFamily : public juce::Component,
                                            private juce::KivMessageManagerListener,
                                            private juce::Button::Listener,
                                            private juce::Timer
{
public:
    explicit KivCustomBootUpPicturePanelOstraFamily (const OstraSettingsRow& modelTraits);
    ~KivCustomBootUpPicturePanelOstraFamily() override;

    /** Reads and decodes a chosen picture file on the background worker: meanwhile the note
        says so and Import is disabled; then takePicture, or the error hint that names why the
        file was refused (too large a file, no PNG or JPEG picture, too large or too small a
        picture, a damaged one). A file that cannot be opened shows nothing. */
    void readPicture (const juce::File& file);
    /** Takes a picture read from a file: refused below 800 x 480 (error hint), uploaded at
        once at exactly that size, otherwise shown in the crop editor. */
    void takePicture (const juce::Image& newPicture);
    /** Converts the 800 x 480 window at (x, y) of the picture and starts the upload; nothing
        when the window does not fit. */
    void loadCutImageToDevice (int x, int y);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const OstraSettingsRow& traits;
    bool reading = false;   ///< a picture file is being read and decoded
    bool uploading = false;
    int uploadTotal = 0, uploadAcked = 0;
    juce::Image picture;

    std::unique_ptr<juce::Component> cardArea;
    std::unique_ptr<juce::Label> titleLabel, defaultPictureLabel, userPictureLabel;
    std::unique_ptr<KivToggle> pictureToggle;
    std::unique_ptr<juce::Label> progressLabel, importHintLabel;
    std::unique_ptr<KivButtonLanguage> cancelButton, importButton;
    /** The open crop editor, which deletes itself when it closes; deleted with this panel. */
    juce::Component::SafePointer<juce::Component> cropEditor;

    /** The progress bar's width for the present counts (0 before anything was sent). */
    int barWidth() const;
    /** The percentage text for the present counts ("0.00%" while the total is unknown). */
    juce::String percentText() const;

    /** No acknowledgement for this long ends an upload in an error. */
    static constexpr int stallMs = 8000;

private:
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void importPicture();
    /** The end of readPicture (message thread). */
    void pictureRead (const settingslogic::PictureRead& read);
    void leaveUploadMode();
    /** The model's boot picture facet. */
    device::BootPictureDevice& bootPicture() const;
    /** Ends an upload that stopped; `announce` posts the device-not-answering hint. */
    void uploadFailed (bool announce);

    /** Set when the panel goes: the reading under way stops and delivers nothing. */
    std::shared_ptr<std::atomic<bool>> readStop;
    juce::Image progressTrackImage;
    int barFullWidth = 0;
    juce::uint32 lastProgressTime = 0;
};

/** The crop editor: shows a larger picture behind a fixed 800 x 480 window; dragging moves the
    window over the picture, OK uploads the part inside it through the boot picture panel,
    Cancel or a press outside the controls closes. Deletes itself. Message thread only. */
class KivCustomBootUpPictureEditorPanelOstraFamily : public juce::Component,
                                                 private juce::Button::Listener
{
public:
    KivCustomBootUpPictureEditorPanelOstraFamily();
    ~KivCustomBootUpPictureEditorPanelOstraFamily() override;

    void setImage (const juce::Image& picture);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The component inside the viewport that holds the picture and turns drags into view moves. */
    class ImageRoot : public juce::Component
    {
    public:
        explicit ImageRoot (KivCustomBootUpPictureEditorPanelOstraFamily& owner);
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        juce::ImageComponent pictureComponent;

    private:
        KivCustomBootUpPictureEditorPanelOstraFamily& editor;
        juce::Point<int> dragStartViewPosition;
    };

    std::unique_ptr<ImageRoot> imageRoot;
    std::unique_ptr<juce::Viewport> cropViewport;
    std::unique_ptr<juce::ImageComponent> cropFrame;
    std::unique_ptr<juce::Label> cropHintLabel;
    std::unique_ptr<KivButtonLanguage> cropCancelButton, cropOkButton;

private:
    void buttonClicked (juce::Button*) override;
    void closeEditor();
    bool closing = false;
};

using KivCustomBootUpPicturePanelOstra = PanelEdition<KivCustomBootUpPicturePanelOstraFamily, ostraSettingsRows::ostra>;
using KivCustomBootUpPicturePanelOstraPlus = PanelEdition<KivCustomBootUpPicturePanelOstraFamily, ostraSettingsRows::ostraPlus>;
