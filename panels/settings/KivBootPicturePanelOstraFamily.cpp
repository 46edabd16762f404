/*
 * Runs the boot picture popup and its crop editor. A file picked in the chooser is decoded on a
 * background worker, comes back to the message thread, and is then refused, uploaded at once or
 * handed to the editor, whose OK button returns a window position for the same upload routine. The
 * upload reports back through notifications, which drive the counts behind the bar and the
 * percentage, while a timer watches for silence. The flags `reading` and `uploading` keep a second
 * import from starting on top of one under way. Callbacks that arrive late hold a SafePointer,
 * because either component can be gone by then.
 */
#include "KivBootPicturePanelOstraFamily.h"
#include "link/BackgroundWork.h"
#include "link/DelayedCalls.h"
#include "SettingsLogic.h"
#include "SettingsPanelParts.h"

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "app/ShellFileChooser.h"
#include "link/KivMessageManager.h"
#include "device/BootPictureDevice.h"
#include "device/ModelDevice.h"
#include "link/NotificationId.h"
#include "panels/common/PanelServices.h"

#include <cmath>
#include <utility>

using namespace settingslogic;

namespace
{
/** A fraction of a size, in single precision, to the nearest integer (halves to even). */
int nearest (float fraction, int size) { return (int) std::nearbyint (fraction * (float) size); }

juce::Image artwork (const char* name) { return getPanelServices().getImage (juce::String (name) + "_png"); }

// The face depends on the current language, so the font is asked for when a label is made and not
// kept as a constant.
juce::Font labelFont (float height, bool bold)
{
    return LanguageManager::getLabelFont (LanguageManager::GetInstancePtr()->getType(), bold).withHeight (height);
}

// The key becomes the component's name and the translated text its content. pictureRead relies on
// this: it gets the note's text back by translating the label's name.
std::unique_ptr<juce::Label> makeLabel (const char* key, const char* text, float height, bool bold, juce::Colour colour,
                                        juce::Justification just)
{
    auto l = std::make_unique<juce::Label> (key, juce::translate (text));
    l->setEditable (false, false, false);
    l->setFont (labelFont (height, bold));
    l->setColour (juce::Label::textColourId, colour);
    l->setJustificationType (just);
    return l;
}

const juce::Colour darkText (0xff4a4a4a), greyText (0xff999999);

/** Lets go of a picture on the background worker. Freeing the memory of a large one holds the
    thread that does it for tens of milliseconds (256 MiB for 8192 x 8192), so a picture the
    message thread no longer needs goes there; the caller keeps no other hold on it. The worker
    empties the holder itself: copies of the work are let go on either thread. */
void releaseOnWorker (juce::Image&& picture)
{
    // An invalid image holds no pixels, so no work is queued for it.
    if (! picture.isValid())
        return;
    // The work must be copyable, and copying an Image would add a hold on its pixels. With the
    // shared holder the copies of the lambda point at one Image, and emptying that one drops the
    // hold.
    auto held = std::make_shared<juce::Image> (std::move (picture));
    juce::KivBackgroundWork::start ([held] (const juce::KivBackgroundWork::ShouldStop&) { *held = {}; });
}
} // namespace

KivCustomBootUpPicturePanelOstraFamily::KivCustomBootUpPicturePanelOstraFamily (const OstraSettingsRow& modelTraits)
    : traits (modelTraits)
{
    // Undone in the destructor; otherwise the bus would keep calling a deleted panel.
    juce::KivMessageManager::getInstance()->addListener (this);

    cardArea = std::make_unique<juce::Component>();
    addAndMakeVisible (*cardArea);
    titleLabel = makeLabel ("Boot Up Picture", "Boot-Up Picture", 21.0f, true, juce::Colour (0xff333333), juce::Justification::centred);
    defaultPictureLabel = makeLabel ("Default Picture", "Default Picture", 18.0f, false, darkText, juce::Justification::centredRight);
    userPictureLabel = makeLabel ("User Picture", "User Picture", 18.0f, false, greyText, juce::Justification::centredLeft);
    for (auto* l : { titleLabel.get(), defaultPictureLabel.get(), userPictureLabel.get() })
        addAndMakeVisible (*l);
    // The switch's two words keep their margin in the layout: their whole box is text.
    defaultPictureLabel->setBorderSize ({});
    // With no border the label's full width is available to the word, which matters because
    // resized gives the two labels just the room left beside the switch.
    userPictureLabel->setBorderSize ({});
    pictureToggle = std::make_unique<KivToggle>();
    addAndMakeVisible (*pictureToggle);
    // The name stays empty because this text is composed from the upload counts and has no
    // translation key to return to.
    progressLabel = makeLabel ("", "100.00%", 18.0f, false, darkText, juce::Justification::centred);
    importHintLabel = makeLabel ("Boot Up Note", "Please import the photo larger than 800*480 in PNG/JPEG format.", 18.0f, true,
                                 juce::Colour (0xff333333), juce::Justification::centred);
    addAndMakeVisible (*progressLabel);
    addAndMakeVisible (*importHintLabel);
    cancelButton = std::make_unique<KivButtonLanguage>();
    importButton = std::make_unique<KivButtonLanguage>();
    // Buttons are placed once in panel coordinates for the 980 x 768 size set below; resized does
    // not move them.
    cancelButton->setBounds (330, 408, 124, 33);
    importButton->setBounds (526, 408, 124, 33);
    addAndMakeVisible (*cancelButton);
    addAndMakeVisible (*importButton);

    pictureToggle->addListener (this);
    pictureToggle->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    pictureToggle->setImages (artwork ("Boot_Toggle_Off"), artwork ("Boot_Toggle_On"));
    progressTrackImage = artwork ("UI_Progress_Track");
    // The track artwork is drawn at half its pixel size, so the full bar is half the image's
    // width: an image 512 wide gives a bar of 256. Without the image the width is 0 and barWidth
    // falls back to its minimum.
    barFullWidth = progressTrackImage.isValid() ? progressTrackImage.getWidth() / 2 : 0;
    progressLabel->setVisible (false);

    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    cancelButton->addListener (this);
    importButton->addListener (this);
    cancelButton->setImages ("UI_Button_Cancel_N", "UI_Button_Cancel_O", "UI_Button_Cancel_D", suffix);
    importButton->setImages ("UI_Button_Import_N", "UI_Button_Import_O", "UI_Button_Import_D", suffix);
    LanguageManager::GetInstancePtr()->addChildLabel (this);

    // This calls resized at once, which dereferences the card, the labels and the switch, so it
    // has to come after they are created.
    setSize (980, 768);
    // The card serves as a rectangle for layout and hit testing. Clicks pass through it to the
    // panel, and mouseUp compares their position with its bounds.
    cardArea->setInterceptsMouseClicks (false, false);
    // Every listener refreshes from the settings block, this panel's switch among them: the
    // settings panel beneath takes what it shows now as the values its Cancel returns to.
    juce::KivMessageManager::postNotification (NOTIFY_SYSTEM_SETTINGS, nullptr, 0);
}

KivCustomBootUpPicturePanelOstraFamily::~KivCustomBootUpPicturePanelOstraFamily()
{
    // The flag is shared with the worker, so it can be set here and still be read there after this
    // panel is gone.
    if (readStop != nullptr)
        readStop->store (true);
    // An editor still open when the panel is deleted from outside goes with it, and with it
    // its hold on the picture, so that the last one goes to the worker.
    delete cropEditor.getComponent();
    // The editor shares the picture's pixels, so this comes after its deletion; in the other order
    // the editor's release could be the last one and free the memory on the message thread.
    releaseOnWorker (std::move (picture));
    // The manager pointer is read directly, and the language manager below is fetched without
    // creating it, so that closing the application does not bring either back to life.
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
    if (auto* lm = LanguageManager::getInstanceWithoutCreating())
        lm->removeChildLabel (this);
}

void KivCustomBootUpPicturePanelOstraFamily::resized()
{
    // Positions are fractions of the panel's size less half of the item's own. At 980 x 768 the
    // card starts at 490 - 200 = 290 and 346 - 120 = 226, and so covers 290 to 690 across and 226
    // to 466 down.
    const int w = getWidth(), h = getHeight();
    cardArea->setBounds (nearest (0.5f, w) - 200, nearest (0.4505f, h) - 120, 400, 240);
    titleLabel->setBounds (nearest (0.5184f, w) - 125, 247, 250, 28);   // room for accents and descenders past the font's height
    // The picture switch and its two labels sit on the card, between the title and the note:
    // each label takes the room between the switch and the card's edge, less a margin.
    pictureToggle->setBounds (nearest (0.4995f, w) - 27, 280, 55, 28);
    const auto card = cardArea->getBounds().reduced (10, 0);
    const auto toggle = pictureToggle->getBounds().expanded (8, 0);
    defaultPictureLabel->setBounds (card.getX(), 282, toggle.getX() - card.getX(), 24);
    userPictureLabel->setBounds (toggle.getRight(), 282, card.getRight() - toggle.getRight(), 24);
    progressLabel->setBounds (nearest (0.5f, w) - 55, nearest (0.4505f, h) - 12, 110, 24);
    importHintLabel->setBounds (nearest (0.5f, w) - 150, 318, 300, 50);
}

// Scales the full width by the acknowledged share and lifts the result to at least 15. With a full
// width of 256, 500 of 1000 gives 128, while 10 of 1000 gives 2.56 and is drawn as 15.
int KivCustomBootUpPicturePanelOstraFamily::barWidth() const
{
    // Both counts are 0 between the start of an upload and its first notification, and no bar is
    // shown then.
    if (uploadTotal <= 0 && uploadAcked <= 0)
        return 0;
    // Clamping keeps the bar inside its track if the acknowledged count passes the total. An
    // unknown total counts as a share of 0 and avoids a division by zero.
    const float share = uploadTotal > 0 ? juce::jlimit (0.0f, 1.0f, (float) uploadAcked / (float) uploadTotal) : 0.0f;
    return (int) juce::jmax (15.0f, (float) barFullWidth * share);
}

juce::String KivCustomBootUpPicturePanelOstraFamily::percentText() const
{
    // The total is tested first because it is 0 until the START notification brings it. 1 of 3
    // gives "33.33%".
    const float p = uploadTotal > 0 ? (float) uploadAcked / (float) uploadTotal * 100.0f : 0.0f;
    return juce::String::formatted ("%.2f%%", (double) p);
}

void KivCustomBootUpPicturePanelOstraFamily::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The fill is translucent, so the panel beneath stays visible, dimmed, around the card.
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle ((float) (nearest (0.5f, w) - 200), (float) (nearest (0.45f, h) - 112), 400.0f, 225.0f, 5.0f);
    if (! uploading)
        return;
    // The bar starts 128 left of the centre, which centres a track of 256. The track is drawn
    // first and the filled part over it.
    const int x0 = nearest (0.5f, w) - 128, y0 = nearest (0.45f, h) - 13;
    g.drawImage (progressTrackImage, juce::Rectangle<float> ((float) x0, (float) y0, progressTrackImage.getWidth() / 2.0f,
                                                             progressTrackImage.getHeight() / 2.0f));
    // Both ends have the same x, so the colours run from top to bottom, between 8 and 20 below the
    // bar's upper edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc8f5b1), 0.0f, (float) y0 + 8.0f, juce::Colour (0xff52e6cb), 0.0f,
                                             (float) y0 + 20.0f, false));
    g.fillRoundedRectangle ((float) x0, (float) y0, (float) barWidth(), 26.0f, 13.0f);
}

// Keeps the panel in step with the device. The upload notifications go out to every listener on
// the bus, so those cases return early unless this panel has an upload of its own running.
void KivCustomBootUpPicturePanelOstraFamily::handleNotification (int id, void* data, int size)
{
    // The payload is read as an int after its pointer and size are checked; a notification without
    // one counts as 0.
    const int value = data != nullptr && size >= (int) sizeof (int) ? *static_cast<const int*> (data) : 0;
    switch (id)
    {
        case NOTIFY_SYSTEM_SETTINGS:
        {
            // A negative choice leaves the switch as it is. The state is set without a click,
            // since buttonClicked would send the choice straight back to the device.
            if (const int picture = bootPicture().choice(); picture >= 0)
                pictureToggle->setToggleState (picture != 0, juce::dontSendNotification);
            break;
        }
        case NOTIFY_BOOT_PICTURE_START:
            // Once per train of the picture: a train sent again starts from 0.
            if (! uploading)
                return;
            uploadTotal = value;
            uploadAcked = 0;
            // The stall limit is measured from here and from each progress message, not from the
            // start of the upload, so a long transfer that keeps moving is not cut off.
            lastProgressTime = juce::Time::getMillisecondCounter();
            progressLabel->setText (percentText(), juce::dontSendNotification);
            // With both buttons disabled mouseUp ignores presses as well, so the popup stays open
            // during the transfer.
            cancelButton->setEnabled (false);
            importButton->setEnabled (false);
            repaint();
            break;
        case NOTIFY_BOOT_PICTURE_PROGRESS:
            if (! uploading)
                return;
            uploadAcked = value;
            lastProgressTime = juce::Time::getMillisecondCounter();
            progressLabel->setText (percentText(), juce::dontSendNotification);
            // The number changes at once and the bar follows 50 ms later. The panel may be deleted
            // in between, which the SafePointer turns into a null check.
            juce::KivDelayedCalls::callAfterDelay (50, [safe = juce::Component::SafePointer<juce::Component> (this)]
            {
                if (safe != nullptr)
                    safe->repaint();
            });
            break;
        case NOTIFY_BOOT_PICTURE_DONE:
            if (! uploading)
                return;
            // The timer has to stop before the 100 ms wait below, during which `uploading` is
            // still true.
            stopTimer();
            uploadAcked = uploadTotal;
            cancelButton->setEnabled (true);
            importButton->setEnabled (true);
            // The text is written as a constant because percentText would give "0.00%" if the
            // total were 0.
            progressLabel->setText (juce::String::formatted ("%.2f%%", 100.0), juce::dontSendNotification);
            // The finished state stays visible for 100 ms. Import is enabled meanwhile, but
            // readPicture and loadCutImageToDevice still refuse work until leaveUploadMode clears
            // `uploading`.
            juce::KivDelayedCalls::callAfterDelay (100, [safe = juce::Component::SafePointer<KivCustomBootUpPicturePanelOstraFamily> (this)]
            {
                if (safe == nullptr)
                    return;
                safe->leaveUploadMode();
                CommonCode::GetInstancePtr()->showHints (HINT_PICTURE);
            });
            break;
        case NOTIFY_BOOT_PICTURE_FAILED:
            if (! uploading)
                return;
            // The device may hold part of the picture: the user learns that it did not go through.
            uploadFailed (false);
            // This hint replaces the device-not-answering one, which is why uploadFailed was
            // called without an announcement.
            CommonCode::GetInstancePtr()->showHints (LUMENFOLD_PICTURE_UPLOAD_FAILED);
            break;
        default:
            break;
    }
}

// The assertion is active in debug builds alone, so the panel must be created for a model whose
// device has a boot picture facet; the pointer is dereferenced regardless.
device::BootPictureDevice& KivCustomBootUpPicturePanelOstraFamily::bootPicture() const
{
    auto* d = device::forId (traits.deviceId);
    jassert (d != nullptr && d->bootPicture() != nullptr);
    return *d->bootPicture();
}

// The single way back to the idle layout, used after success, failure and a busy refusal. It also
// runs when the timer has not been started yet, where stopTimer does nothing. The counts stay as
// they are; the next upload resets them.
void KivCustomBootUpPicturePanelOstraFamily::leaveUploadMode()
{
    stopTimer();
    uploading = false;
    for (auto* c : { static_cast<juce::Component*> (defaultPictureLabel.get()), static_cast<juce::Component*> (userPictureLabel.get()),
                     static_cast<juce::Component*> (importHintLabel.get()), static_cast<juce::Component*> (pictureToggle.get()) })
        c->setVisible (true);
    progressLabel->setVisible (false);
    cancelButton->setEnabled (true);
    importButton->setEnabled (true);
    repaint();
}

// The transfer is cancelled before the buttons come back, so that a new import cannot meet the
// remains of the old one.
void KivCustomBootUpPicturePanelOstraFamily::uploadFailed (bool announce)
{
    bootPicture().cancel();
    leaveUploadMode();
    // A message dropped by the link was announced by the link itself.
    if (announce)
        juce::KivMessageManager::postNotification (NOTIFY_DEVICE_NOT_ANSWERING, nullptr, 0);
}

// Runs every 500 ms during an upload, so a stall is noticed up to half a second after the limit.
// The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
// 0x100 gives 512.
void KivCustomBootUpPicturePanelOstraFamily::timerCallback()
{
    // No acknowledgement for stallMs: the device went silent or its ports closed and the
    // queue dropped the transfer unannounced.
    if (uploading && juce::Time::getMillisecondCounter() - lastProgressTime > (juce::uint32) stallMs)
        uploadFailed (true);
}

void KivCustomBootUpPicturePanelOstraFamily::buttonClicked (juce::Button* b)
{
    if (b == pictureToggle.get())
    {
        // On means the user picture. The label of the chosen side turns dark and the other grey,
        // then the choice goes to the device.
        const bool user = pictureToggle->getToggleState();
        defaultPictureLabel->setColour (juce::Label::textColourId, user ? greyText : darkText);
        userPictureLabel->setColour (juce::Label::textColourId, user ? darkText : greyText);
        bootPicture().choose (user);
    }
    else if (b == importButton.get())
        importPicture();
    else if (b == cancelButton.get())
    {
        getPanelServices().closePopupPanel();
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    }
}

void KivCustomBootUpPicturePanelOstraFamily::importPicture()
{
    auto* common = CommonCode::GetInstancePtr();
    // The chooser answers through a callback, possibly after this panel was closed, so the
    // callback reaches the panel through a SafePointer alone.
    ShellFileChooser::get().chooseFileToOpenFor (*this, "Import the Startup Picture", juce::File (common->getLastFileChooserDirectory()),
                                                 "*.jpg;*.jpeg;*.png",
                                                 [safe = juce::Component::SafePointer<KivCustomBootUpPicturePanelOstraFamily> (this)] (juce::File file)
    {
        // The refresh goes first: it gives the note its own text again, which the reading replaces.
        juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
        // An empty File means that the user cancelled the chooser.
        if (file != juce::File())
        {
            // The directory is remembered even when the panel has gone, because it belongs to the
            // application and not to the panel.
            CommonCode::GetInstancePtr()->setLastFileChooserDirectory (file.getParentDirectory().getFullPathName());
            if (safe != nullptr)
                safe->readPicture (file);
        }
    });
}

void KivCustomBootUpPicturePanelOstraFamily::readPicture (const juce::File& file)
{
    // A second read would replace `readStop`, and the destructor could then no longer stop the
    // first one.
    if (reading || uploading)
        return;
    reading = true;
    importButton->setEnabled (false);
    importHintLabel->setText (TRANS ("Reading the picture..."), juce::dontSendNotification);
    // A fresh flag for each read: the worker keeps its own reference, so neither side depends on
    // the other's lifetime.
    readStop = std::make_shared<std::atomic<bool>> (false);
    juce::KivBackgroundWork::start ([file, stop = readStop, safe = juce::Component::SafePointer<KivCustomBootUpPicturePanelOstraFamily> (this)]
                                    (const juce::KivBackgroundWork::ShouldStop& shouldStop)
    {
        // Reading asks this callback whether to give up, and it answers yes when the panel was
        // destroyed or when the worker itself is told to stop.
        auto read = readPictureFile (file, { bootWidth, bootHeight }, [&] { return stop->load() || shouldStop(); });
        if (read.problem == PictureProblem::stopped)
            return;
        // Components belong to the message thread, so the SafePointer is tested there and not on
        // the worker. The lambda is mutable because the picture is moved out of it when the panel
        // has gone.
        juce::MessageManager::callAsync ([safe, read = std::move (read)]() mutable
        {
            if (safe != nullptr)
                safe->pictureRead (read);
            else
                releaseOnWorker (std::move (read.picture));
        });
    });
}

// Returns the panel to its idle state before acting on the result: takePicture may start an upload
// at once, which disables the buttons again and must have the last word.
void KivCustomBootUpPicturePanelOstraFamily::pictureRead (const PictureRead& read)
{
    reading = false;
    readStop.reset();
    importButton->setEnabled (true);
    // The label's name is its translation key, so this brings back the original note in the
    // language in use now.
    importHintLabel->setText (juce::translate (importHintLabel->getName()), juce::dontSendNotification);
    auto* common = CommonCode::GetInstancePtr();
    switch (read.problem)
    {
        case PictureProblem::none:         takePicture (read.picture); break;
        case PictureProblem::tooSmall:     common->showHints (LUMENFOLD_BOOT_UP_PICTURE_ERROR); break;
        case PictureProblem::fileTooLarge: common->showHints (LUMENFOLD_PICTURE_FILE_TOO_LARGE); break;
        case PictureProblem::notAPicture:  common->showHints (LUMENFOLD_NOT_A_PICTURE); break;
        case PictureProblem::tooLarge:     common->showHints (LUMENFOLD_PICTURE_TOO_LARGE); break;
        case PictureProblem::damaged:      common->showHints (LUMENFOLD_PICTURE_DAMAGED); break;
        case PictureProblem::unreadable:   // a file that did not open: nothing is shown
        case PictureProblem::stopped:      break;
    }
}

void KivCustomBootUpPicturePanelOstraFamily::takePicture (const juce::Image& newPicture)
{
    // The editor showing the picture before goes first, so that this panel holds it last; it is
    // let go once the new one is shown.
    delete cropEditor.getComponent();
    // The old picture is kept in a local until the end, so that its memory is released on the
    // worker and not by this assignment.
    auto before = std::exchange (picture, newPicture);
    // An invalid picture is classified as 0 x 0.
    const int w = picture.isValid() ? picture.getWidth() : 0, h = picture.isValid() ? picture.getHeight() : 0;
    switch (classifyPicture (w, h))
    {
        case PictureFit::refused:
            CommonCode::GetInstancePtr()->showHints (LUMENFOLD_BOOT_UP_PICTURE_ERROR);
            break;
        case PictureFit::exact:
            // The picture is the window itself, so it is taken from the top left corner.
            loadCutImageToDevice (0, 0);
            break;
        case PictureFit::crop:
        {
            auto* editor = new KivCustomBootUpPictureEditorPanelOstraFamily();   // deletes itself, or goes with this panel
            // The SafePointer turns null when the editor deletes itself, so the deletes here and
            // in the destructor then do nothing.
            cropEditor = editor;
            // The size goes first: resized gives the viewport its standard place, from which
            // setImage works out the layout for this picture.
            editor->setSize (getWidth(), getHeight());
            editor->setImage (picture);
            addAndMakeVisible (editor);
            break;
        }
    }
    releaseOnWorker (std::move (before));
}

void KivCustomBootUpPicturePanelOstraFamily::loadCutImageToDevice (int x, int y)
{
    // An empty result means that the 800 x 480 window at (x, y) does not fit the picture. No state
    // has changed yet, so returning here leaves the panel idle.
    auto data = bootPictureData (picture, x, y);
    if (! data || uploading)
        return;
    // Has to be set before upload is called, because the START notification arrives inside that
    // call and is ignored while this is false.
    uploading = true;
    uploadTotal = uploadAcked = 0;
    for (auto* c : { static_cast<juce::Component*> (defaultPictureLabel.get()), static_cast<juce::Component*> (userPictureLabel.get()),
                     static_cast<juce::Component*> (importHintLabel.get()), static_cast<juce::Component*> (pictureToggle.get()) })
        c->setVisible (false);
    progressLabel->setVisible (true);
    progressLabel->setText (juce::String::formatted ("%.2f%%", 0.0), juce::dontSendNotification);
    // Starts the stall clock for the case that no notification follows at all.
    lastProgressTime = juce::Time::getMillisecondCounter();

    // START arrives synchronously from the upload; one refused as busy (with its hint) returns
    // the panel to its idle state, one that could not start (ports closed) with the error hint.
    switch (bootPicture().upload (std::move (*data)))
    {
        case device::BootPictureDevice::Start::started: break;
        case device::BootPictureDevice::Start::busy: leaveUploadMode(); return;
        case device::BootPictureDevice::Start::failed: uploadFailed (true); return;
    }
    // Reached for an accepted upload alone; both refusals have returned to the idle state above.
    startTimer (500);
    repaint();
}

// A release outside the card closes the popup. It is ignored during an upload and while both
// buttons are disabled.
void KivCustomBootUpPicturePanelOstraFamily::mouseUp (const juce::MouseEvent& e)
{
    if (uploading || cardArea->getBounds().contains (e.getPosition())
        || (! cancelButton->isEnabled() && ! importButton->isEnabled()))
        return;
    getPanelServices().closePopupPanel();
}

//==============================================================================
KivCustomBootUpPictureEditorPanelOstraFamily::KivCustomBootUpPictureEditorPanelOstraFamily()
{
    cropViewport = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*cropViewport);
    cropFrame = std::make_unique<juce::ImageComponent>();
    // The frame lies over the viewport but takes no clicks, so drags reach the picture beneath it.
    cropFrame->setImage (artwork ("Boot_Crop_Frame"));
    cropFrame->setSize (bootWidth, bootHeight);
    cropFrame->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*cropFrame);
    cropHintLabel = makeLabel ("Drag the control to crop the picture", "Drag the control to crop the picture", 18.0f, true,
                               juce::Colour (0xff333333), juce::Justification::centredLeft);
    addAndMakeVisible (*cropHintLabel);
    cropCancelButton = std::make_unique<KivButtonLanguage>();
    cropOkButton = std::make_unique<KivButtonLanguage>();
    cropCancelButton->setBounds (604, 610, 124, 33);
    cropOkButton->setBounds (751, 610, 124, 33);
    addAndMakeVisible (*cropCancelButton);
    addAndMakeVisible (*cropOkButton);
    cropCancelButton->addListener (this);
    cropOkButton->addListener (this);
    const auto suffix = CommonCode::GetInstancePtr()->getCurrentLanguageSuffix();
    cropCancelButton->setImages ("UI_Button_Cancel_N", "UI_Button_Cancel_O", "UI_Button_Cancel_D", suffix);
    cropOkButton->setImages ("UI_Button_OK_N", "UI_Button_OK_O", "UI_Button_OK_D", suffix);
    // Keeps a reference to this editor and uses its viewport while dragging, so it must not
    // outlive the editor.
    imageRoot = std::make_unique<ImageRoot> (*this);
    // The false leaves ownership with `imageRoot`; the viewport would otherwise delete the
    // component as well.
    cropViewport->setViewedComponent (imageRoot.get(), false);
    LanguageManager::GetInstancePtr()->addChildLabel (this);
    setSize (980, 768);
}

KivCustomBootUpPictureEditorPanelOstraFamily::~KivCustomBootUpPictureEditorPanelOstraFamily()
{
    if (auto* lm = LanguageManager::getInstanceWithoutCreating())
        lm->removeChildLabel (this);
    // Detaches the component before the members are destroyed, so that the viewport holds no
    // pointer to something it does not own.
    cropViewport->setViewedComponent (nullptr, false);
}

void KivCustomBootUpPictureEditorPanelOstraFamily::resized()
{
    // At 980 x 768 this gives (86, 117). The frame and the viewport share that corner, so the view
    // position is also the frame's offset in the picture.
    const int x = nearest (0.0878f, getWidth()), y = nearest (0.1523f, getHeight());
    cropViewport->setBounds (x, y, 808, 488);
    cropFrame->setBounds (x, y, bootWidth, bootHeight);
    cropHintLabel->setBounds (x, 616, 320, 25);
}

void KivCustomBootUpPictureEditorPanelOstraFamily::setImage (const juce::Image& pic)
{
    const int w = pic.isValid() ? pic.getWidth() : 0, h = pic.isValid() ? pic.getHeight() : 0;
    // The component gets the picture's own size, so it is shown unscaled and one unit of view
    // position equals one pixel. OK depends on this when it passes the view position on as the
    // cut.
    imageRoot->pictureComponent.setImage (pic, juce::RectanglePlacement::centred);
    imageRoot->pictureComponent.setBounds (0, 0, w, h);
    imageRoot->setBounds (0, 0, w, h);
    // Replaces the bounds set by resized with ones that suit this picture's size. A later resize
    // would put the standard ones back, so setImage comes after sizing.
    const auto layout = cropLayout (w, h, cropViewport->getPosition(), cropViewport->getScrollBarThickness());
    cropViewport->setBounds (layout.viewport);
    cropFrame->setBounds (layout.frame);
}

void KivCustomBootUpPictureEditorPanelOstraFamily::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle ((float) (nearest (0.5f, getWidth()) - 415), (float) (nearest (0.5f, getHeight()) - 275), 830.0f, 550.0f, 5.0f);
}

// Presses on the picture go to ImageRoot, so those that arrive here fell beside it.
void KivCustomBootUpPictureEditorPanelOstraFamily::mouseDown (const juce::MouseEvent&)
{
    closeEditor();
}

void KivCustomBootUpPictureEditorPanelOstraFamily::buttonClicked (juce::Button* b)
{
    if (b == cropOkButton.get())
    {
        // The editor finds its target through its parent; under any other parent OK does nothing.
        auto* panel = dynamic_cast<KivCustomBootUpPicturePanelOstraFamily*> (getParentComponent());
        if (panel == nullptr)
            return;
        // The position and the panel are taken before closing. With a view at (100, 60) the part
        // from 100 to 900 across and 60 to 540 down is uploaded.
        const auto view = cropViewport->getViewPosition();
        closeEditor();
        panel->loadCutImageToDevice (view.x, view.y);
    }
    else if (b == cropCancelButton.get())
        closeEditor();
}

void KivCustomBootUpPictureEditorPanelOstraFamily::closeEditor()
{
    // A second press before the posted deletion runs must not queue another one.
    if (closing)
        return;
    closing = true;
    setVisible (false);
    // The callers are this component's own mouse and button handlers, so deleting it here would
    // pull it away beneath them. The SafePointer covers the panel deleting it first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (this)] { delete safe.getComponent(); });
}

KivCustomBootUpPictureEditorPanelOstraFamily::ImageRoot::ImageRoot (KivCustomBootUpPictureEditorPanelOstraFamily& owner) : editor (owner)
{
    // The image lets presses through, so that they arrive at this component, which does the
    // dragging.
    pictureComponent.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (pictureComponent);
}

void KivCustomBootUpPictureEditorPanelOstraFamily::ImageRoot::mouseDown (const juce::MouseEvent&)
{
    // Drags are measured from the view at the press, not from the one the previous drag event
    // left.
    dragStartViewPosition = editor.cropViewport->getViewPosition();
}

void KivCustomBootUpPictureEditorPanelOstraFamily::ImageRoot::mouseDrag (const juce::MouseEvent& e)
{
    // This is the whole distance since the press, so rounding it to pixels does not add up over a
    // long drag.
    const auto delta = (e.position - e.mouseDownPosition);
    const juce::Point<int> d ((int) std::nearbyint (delta.x), (int) std::nearbyint (delta.y));
    // The picture's size goes in too, so that the result can be limited to positions inside it.
    const auto p = clampCropView (dragStartViewPosition, d, getWidth(), getHeight());
    editor.cropViewport->setViewPosition (p);
}
