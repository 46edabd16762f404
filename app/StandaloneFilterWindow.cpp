/*
 * Builds and runs the editor's top-level window: a toolbar placed straight on the window, a cover
 * shown while no device is connected, and a scaled content area holding the main window and the
 * panels. Bus notifications drive it: the connection state switches between two looks, and device
 * values are copied into the tempo, name and volume controls. User input goes the other way, from
 * button and label callbacks to the connected device's facets or into a panel slot. The zoom,
 * connection and shown-name fields are shared by these paths. Construction and teardown both
 * follow a fixed order, because children, services and process-wide instances refer to one
 * another.
 */
#include "StandaloneFilterWindow.h"
#include "IdleWindowPeer.h"
#include "CommonCode.h"
#include "KivHintPanel.h"
#include "KivPresetProgressPanel.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "MidiDevicePanel.h"
#include "ShellFileChooser.h"
#include "ShellModels.h"
#include "ShellWiring.h"
#include "ToolbarLayout.h"
#include "catalogue/ModelCatalogueData.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "device/ModelDevice.h"
#include "device/Operations.h"
#include "device/PresetLibrary.h"
#include "protocol/LocalUserConfig.h"
#include "widgets/KivCustomMenu.h"
#include "widgets/WidgetServices.h"
#include "widgets/TextFit.h"

using shell::ToolbarPanel;

namespace
{
/** A hint that takes itself down after a while. Its timer lives and dies with it, so nothing
    waits for it once the window (or the hint) has gone. */
class ExpiringHint final : public KivHintPanel,
                           private juce::Timer
{
public:
    ExpiringHint (int milliseconds, std::function<void()> expired) : onExpired (std::move (expired))
    {
        startTimer (milliseconds);
    }

private:
    void timerCallback() override
    {
        stopTimer();
        // The callback given to this hint resets the pointer that owns it, which destroys
        // onExpired along with the hint. Moving the function into a local first keeps it alive
        // until it returns, and nothing after the call may touch a member. Stopping the timer
        // beforehand makes this a one-shot.
        auto expired = std::move (onExpired);
        expired();   // may delete this hint
    }

    std::function<void()> onExpired;
};

juce::Image picture (const juce::String& name)
{
    // Resource names carry their extension as a suffix, so "Toolbar_NameBox" is looked up as
    // "Toolbar_NameBox_png".
    return CommonCode::GetInstancePtr()->getImageFromMemory (name + "_png");
}

/** Normal, hover and pressed pictures "<stem>_N", "_O", "_D". The Preset button shows its
    normal picture on hover too, the capture button its normal picture when pressed. */
void setButtonPictures (juce::ImageButton& button, const juce::String& stem)
{
    // The stem's ending picks the exceptions. "Toolbar_Preset" loads only _N and _D, and
    // "Toolbar_Capture" loads only _N and _O, so the third picture of those two is never asked
    // for. Any new stem ending in either word falls under the same rule.
    const auto normal = picture (stem + "_N");
    const auto over = stem.endsWith ("Preset") ? normal : picture (stem + "_O");
    const auto down = stem.endsWith ("Capture") ? normal : picture (stem + "_D");
    setKivImageButtonImages (button, normal, over, down);
}

int connectedDeviceId()
{
    return ModelerConfig::GetInstancePtr()->getDeviceID();
}

/** The volume bar's model of a device: where its master volume lives, or nothing. */
std::optional<KivVolumeComponent::Model> volumeModelOf (device::ModelDevice& d)
{
    // A device without a master volume yields an empty optional, which callers pass on to setModel
    // as it is; they need no test of their own.
    const auto v = d.toolbar().volume();
    if (! v)
        return std::nullopt;
    return KivVolumeComponent::Model { d.id(), v->maximum, v->ccTableEntry, v->fixedCC };
}

// buildToolbar picks these by number, for example 3 for Export and 2 for Import, so changing the
// order gives buttons the wrong pictures. The last two entries also trigger the exceptions in
// setButtonPictures through their endings.
const char* const panelButtonStems[] { "Settings", "Save", "Import", "Export", "Pedal", "DrumLoop", "Preset", "Capture" };
} // namespace

//==============================================================================
struct StandaloneFilterWindow::CutNewsCloser final : device::Operations::Listener
{
    CutNewsCloser()
    {
        // The listener is registered with the operations of each model in the catalogue, not just
        // the connected one, so it needs no update when another model is plugged in.
        for (auto& model : lumen::catalogue::models())
            device::operationsFor (model.deviceId).addListener (this);
    }
    ~CutNewsCloser() override
    {
        for (auto& model : lumen::catalogue::models())
            device::operationsFor (model.deviceId).removeListener (this);
    }
    // The news would cover what the new operation shows, or read as its result.
    void operationStarted (device::Operations::Kind) override { CommonCode::GetInstancePtr()->closeCutNews(); }
};

StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour, bool onDesktop)
    : DocumentWindow (title, backgroundColour, 0, false), cutNewsCloser (std::make_unique<CutNewsCloser>())
{
    // The window goes on the desktop here, not in the base class, so that createNewPeer is ours.
    if (onDesktop)
        addToDesktop();

    zoomMenu = std::make_unique<KivCustomMenu>();
    juce::KivMessageManager::getInstance()->addListener (this);

    auto* common = CommonCode::GetInstancePtr();
    common->setStandaloneFilterWindow (this);
    common->setOverlayHost (this);
    shell::installServices();

    // The toolbar is built after the services are installed, because its widgets take their
    // images, tips and language through them. It is built before setSize, because resized lays out
    // these children and reads some of their sizes back.
    buildToolbar();

    setSize (980, 735);
    setTitleBarHeight (33);
    // The unscaled size of the whole window: 980 wide and 735 + 33 = 768 high. The main window and
    // the panels are laid out at this size whatever the zoom is, and the magnifier's transform
    // does the scaling.
    baseSize = { getWidth(), getHeight() + getTitleBarHeight() };

    contentHolder = std::make_unique<juce::Component>();
    contentHolder->setBounds (0, 0, baseSize.x, baseSize.y);
    blackComponent = std::make_unique<BlackComponent>();
    blackComponent->setBounds (0, 0, 980, getTitleBarHeight() + 1);
    Component::addChildComponent (blackComponent.get());
    magnifier = std::make_unique<MagnifierComponent>();
    magnifier->setBounds (0, 0, baseSize.x, baseSize.y);
    contentHolder->addAndMakeVisible (magnifier.get());

    mainWindow = std::make_unique<MainWindow>();
    common->setMainWindow (mainWindow.get());
    mainWindow->setBounds (mainWindow->getX(), mainWindow->getY(), baseSize.x, baseSize.y);
    magnifier->addAndMakeVisible (mainWindow.get());

    // The window does not take ownership, since contentHolder is a unique_ptr member and the
    // destructor frees it at a chosen point. The false keeps the window from resizing itself to
    // the content.
    setContentNonOwned (contentHolder.get(), false);
    centreWithSize (baseSize.x, baseSize.y);

    for (auto* b : { closeButton.get(), minimiseButton.get() })
        b->setSize (26, 26);

    contentBackdrop->setImage (picture ("Connect_Backdrop"), juce::RectanglePlacement::stretchToFit);
    // The content holder was added after the toolbar's children and so lies above the cover.
    // Bringing the parts forward one by one restores the stacking: backdrop, connect picture,
    // notice, and the version error on top.
    contentBackdrop->toFront (false);
    placeConnectPicture (picture ("Connect_Generic"));
    connectPicture->toFront (false);
    connectNotice->toFront (false);
    versionErrorPicture->setImage (picture ("Connect_VersionError"), juce::RectanglePlacement::stretchToFit);
    versionErrorPicture->setSize (versionErrorPicture->getImage().getWidth() / 2, versionErrorPicture->getImage().getHeight() / 2);
    versionErrorPicture->toFront (false);
    versionErrorPicture->setVisible (false);

    auto& menuLook = zoomMenu->lookAndFeel;
    menuLook.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff81ecc0));
    menuLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff565656));
    menuLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfe2f393f));
    menuLook.setColour (juce::PopupMenu::textColourId, juce::Colour (0xffffffff));
    menuLook.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff81ecc0));
    menuLook.setFont (fontPlain.withHeight (18.0f), fontBold.withHeight (18.0f), 18);

    // Any byte other than 1 means disconnected to handleNotification, so this 0 starts the window
    // in its disconnected look through the same path that a real disconnect takes.
    uint8_t state = 0;
    juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &state, 1);
    setVisible (true);
}

void StandaloneFilterWindow::buildToolbar()
{
    // Adds a child directly to the window, outside the content component. Component:: is named
    // because ResizableWindow has its own version that objects to this in debug builds. Empty
    // bounds mean that the child gets its place later, as the connect picture does in
    // placeConnectPicture.
    auto add = [this] (juce::Component& c, juce::Rectangle<int> bounds)
    {
        Component::addAndMakeVisible (c);
        if (! bounds.isEmpty())
            c.setBounds (bounds);
    };
    // Creates the button into the given member, so the pointer is valid before the window is
    // registered as its listener. buttonClicked later recognises the button by comparing against
    // that same member.
    auto makeButton = [this, &add] (std::unique_ptr<KivImageButton>& b, const char* tip, const char* stem,
                                    juce::Rectangle<int> bounds)
    {
        b = std::make_unique<KivImageButton> (tip);
        add (*b, bounds);
        b->addListener (this);
        setButtonPictures (*b, juce::String ("Toolbar_") + stem);
    };

    nameBoxPicture = std::make_unique<juce::ImageComponent>();
    add (*nameBoxPicture, { 245, 1, 200, 33 });
    closeButton = std::make_unique<juce::ImageButton>();
    add (*closeButton, { 945, 1, 36, 33 });
    minimiseButton = std::make_unique<juce::ImageButton>();
    add (*minimiseButton, { 908, 1, 36, 33 });
    for (auto* b : { closeButton.get(), minimiseButton.get() })
        b->addListener (this);
    setButtonPictures (*closeButton, "Window_Close");
    setButtonPictures (*minimiseButton, "Window_Minimise");

    // The bounds given here are only starting values, because resized places every button again
    // from the computed layout.
    makeButton (settingsButton, "Settings", panelButtonStems[0], { 865, 1, 36, 33 });
    makeButton (saveButton, "Save", panelButtonStems[1], { 826, 1, 36, 33 });
    makeButton (exportButton, "Export", panelButtonStems[3], { 748, 1, 36, 33 });
    makeButton (importButton, "Import", panelButtonStems[2], { 787, 1, 36, 33 });
    masterVolume = std::make_unique<KivVolumeComponent>();
    add (*masterVolume, { 620, 1, 84, 33 });
    makeButton (presetButton, "Preset", panelButtonStems[6], { 413, 1, 36, 33 });
    makeButton (expPedalButton, "EXP & Pedal", panelButtonStems[4], { 709, 1, 36, 33 });
    makeButton (drumLoopButton, "Drum & Loop", panelButtonStems[5], { 0, 1, 36, 33 });
    makeButton (captureButton, "", panelButtonStems[7], { 0, 1, 36, 33 });

    auto makeLabel = [this, &add] (std::unique_ptr<juce::Label>& l, const char* text, float height,
                                   juce::Justification just, bool editable, std::optional<juce::Colour> colour,
                                   juce::Rectangle<int> bounds, bool listen)
    {
        l = std::make_unique<juce::Label> (juce::String(), juce::translate (text));
        l->setFont (fontPlain.withHeight (height));
        l->setJustificationType (just);
        // The last argument keeps an edit when the label loses focus, so clicking elsewhere
        // commits the text and reaches labelTextChanged just as Return does.
        l->setEditable (editable, editable, false);
        if (colour)
            l->setColour (juce::Label::textColourId, *colour);
        l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        l->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        add (*l, bounds);
        if (listen)
            l->addListener (this);
    };
    makeLabel (tempoLabel, "120", 18.0f, juce::Justification::centred, true, std::nullopt, { 548, 1, 37, 33 }, true);
    makeLabel (bpmLabel, "BPM", 15.0f, juce::Justification::centredLeft, false, std::nullopt, { 579, 1, 37, 33 }, false);
    // The sizes of the title, the zoom label and the MIDI icon are more than starting values:
    // resized reads them back as input to the layout, so changing 80 x 33 here changes what the
    // layout works with.
    makeLabel (titleLabel, "Lumenfold", 15.0f, juce::Justification::centred, false, juce::Colours::black, { 0, 1, 80, 33 }, false);
    makeLabel (zoomLabel, "100%", 15.0f, juce::Justification::centred, false, juce::Colours::black, { 76, 1, 50, 33 }, false);
    makeLabel (presetNameLabel, "Preset Name", 15.0f, juce::Justification::centred, true, std::nullopt, { 248, 1, 175, 33 }, true);
    textfit::markAsName (*presetNameLabel);

    midiDeviceIcon = std::make_unique<juce::ImageComponent>();
    add (*midiDeviceIcon, { 132, 7, 20, 19 });

    contentBackdrop = std::make_unique<KivImage>();
    add (*contentBackdrop, { 0, 33, 985, 736 });
    connectPicture = std::make_unique<KivImage>();
    add (*connectPicture, {});
    versionErrorPicture = std::make_unique<KivImage>();
    add (*versionErrorPicture, {});

    connectNotice = std::make_unique<juce::Label> (juce::String(), juce::translate ("Please Connect The Modeler With USB"));
    connectNotice->setJustificationType (juce::Justification::centred);
    connectNotice->setEditable (false, false, false);
    connectNotice->setColour (juce::Label::textColourId, juce::Colour (0xffb3adab));
    connectNotice->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    connectNotice->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    connectNotice->setFont (fontPlain.withHeight (21.0f));
    Component::addAndMakeVisible (*connectNotice);
    applyConnectNoticeFont();
    connectNotice->setText (juce::translate ("USB Connect"), juce::dontSendNotification);

    // These children let the mouse through to the window. The window's own mouseDown and mouseUp
    // then test the zoom label and the MIDI icon by their bounds, and a press on the title or
    // "BPM" acts as one on the title bar. If they took clicks themselves, the zoom menu could not
    // open from its label.
    for (juce::Component* c : { (juce::Component*) titleLabel.get(), (juce::Component*) zoomLabel.get(),
                                (juce::Component*) midiDeviceIcon.get(), (juce::Component*) bpmLabel.get() })
        c->setInterceptsMouseClicks (false, false);

    nameBoxPicture->setImage (picture ("Toolbar_NameBox"), juce::RectanglePlacement::stretchToFit);
    midiDeviceIcon->setImage (picture ("Toolbar_Midi_Off"), juce::RectanglePlacement::centred);
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    // 1. The device link stops first: no MIDI input, send or USB thread calls into anything below.
    juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();

    // 2. The content holder goes; the magnifier stays with the main window.
    clearContentComponent();
    // A JUCE parent does not own its children, and both objects are separate members here.
    // Detaching the magnifier first lets the holder go while the magnifier, the main window and
    // any open panels live on until steps 4 and 5.
    if (contentHolder != nullptr && magnifier != nullptr)
        contentHolder->removeChildComponent (magnifier.get());
    contentHolder.reset();

    // The MIDI device panel and the hint of a dropped request are not part of the teardown order.
    midiDevicePanel.reset();
    notAnsweringHint.reset();

    // 3. The toolbar's children.
    nameBoxPicture.reset();
    closeButton.reset();
    minimiseButton.reset();
    masterVolume.reset();
    for (auto* l : { &bpmLabel, &tempoLabel, &titleLabel, &presetNameLabel })
        l->reset();
    midiDeviceIcon.reset();
    contentBackdrop.reset();
    connectPicture.reset();
    connectNotice.reset();
    zoomLabel.reset();
    versionErrorPicture.reset();
    for (auto* b : { &settingsButton, &saveButton, &importButton, &exportButton, &expPedalButton, &drumLoopButton,
                     &presetButton, &captureButton })
        b->reset();

    // 4. Toolbar panels, deleted directly: a settings panel's cancel step sends nothing at quit.
    for (auto kind : { ToolbarPanel::saveAs, ToolbarPanel::presetList, ToolbarPanel::exportPanel, ToolbarPanel::saveSelect,
                       ToolbarPanel::settings, ToolbarPanel::pedal, ToolbarPanel::drumLoop, ToolbarPanel::capture })
        panelSlots[(size_t) kind].reset();

    // 5. The strip, the magnifier (with any import panel still on it), the main window.
    if (auto* common = CommonCode::getInstanceWithoutCreating())
        common->setOverlayHost (nullptr);
    blackComponent.reset();
    importPanelSlot.reset();
    if (magnifier != nullptr && mainWindow != nullptr)
        magnifier->removeChildComponent (mainWindow.get());
    magnifier.reset();
    mainWindow.reset();

    // 6. The process-wide instances that exist, in order; the seams that point at them first.
    shell::uninstallServices();
    ModelerConfig::DestroyInstance();
    device::destroyInstances();
    KivMidi::DestroyInstance();
    CommonCode::DestroyInstance();
    LanguageManager::DestroyInstance();

    // 7. The bus last.
    juce::KivMessageManager::deleteInstance();
}

//==============================================================================
void StandaloneFilterWindow::paint (juce::Graphics& g)
{
    g.fillAll (connected ? juce::Colour (0xff41484d) : juce::Colour (0xff000000));
}

void StandaloneFilterWindow::resized()
{
    DocumentWindow::resized();
    if (closeButton == nullptr)
        return;   // during construction and teardown

    // Everything the layout depends on is collected in this struct, and computeToolbarLayout
    // returns only rectangles. A new dependency has to be added here, and whoever changes it must
    // call resized afterwards.
    shell::ToolbarLayoutInput in;
    in.width = getWidth();
    in.height = getHeight();
    in.zoomId = zoomId;
    in.zoomFactor = zoomFactor;
    // The layout depends on whether the capture button is shown. A change of visibility does not
    // make the framework call resized, so the connection handler does so itself after switching
    // the look.
    in.captureVisible = captureButton->isVisible();
    in.connectPictureSize = connectPictureSize;
    in.titleSize = { titleLabel->getWidth(), titleLabel->getHeight() };
    in.zoomLabelSize = { zoomLabel->getWidth(), zoomLabel->getHeight() };
    in.midiIconSize = { midiDeviceIcon->getWidth(), midiDeviceIcon->getHeight() };
    const auto l = shell::computeToolbarLayout (in);

    nameBoxPicture->setBounds (l.nameBox);
    presetNameLabel->setBounds (l.presetName);
    presetButton->setBounds (l.presetButton);
    tempoLabel->setBounds (l.tempo);
    bpmLabel->setBounds (l.bpm);
    masterVolume->setBounds (l.volume);
    captureButton->setBounds (l.capture);
    drumLoopButton->setBounds (l.drumLoop);
    expPedalButton->setBounds (l.expPedal);
    exportButton->setBounds (l.exportButton);
    importButton->setBounds (l.importButton);
    saveButton->setBounds (l.save);
    settingsButton->setBounds (l.settings);
    minimiseButton->setBounds (l.minimise);
    closeButton->setBounds (l.close);
    titleLabel->setBounds (l.title);
    zoomLabel->setBounds (l.zoom);
    midiDeviceIcon->setBounds (l.midiIcon);
    contentBackdrop->setBounds (l.backdrop);
    connectNotice->setBounds (l.notice);
    versionErrorPicture->setBounds (l.versionError);
    connectPicture->setBounds (l.connectPicture);

    // The framework asks for the repaint of a resized window before its native window has taken
    // the new size, which cuts the request to the old size: the part a zoom adds (the right of
    // the toolbar) stayed white until the mouse passed over it.
    repaint();
}

StandaloneFilterWindow::Toolbar StandaloneFilterWindow::getToolbar() const
{
    // The fields are filled by position, so this order has to match the declaration of Toolbar.
    // The pointers stay owned by the window and are dead once its destructor has reset the
    // members.
    return { nameBoxPicture.get(), closeButton.get(), minimiseButton.get(), settingsButton.get(), saveButton.get(),
             importButton.get(), exportButton.get(), expPedalButton.get(), drumLoopButton.get(), presetButton.get(),
             captureButton.get(), masterVolume.get(), bpmLabel.get(), tempoLabel.get(), titleLabel.get(), zoomLabel.get(),
             presetNameLabel.get(), connectNotice.get(), midiDeviceIcon.get(), contentBackdrop.get(), connectPicture.get(),
             versionErrorPicture.get() };
}

//==============================================================================
void StandaloneFilterWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getEventRelativeTo (this).getPosition();
    // The press is remembered so that a release counts only if it began on the same spot. A press
    // on the zoom label, or on the MIDI icon while disconnected, is kept from the base class,
    // which would otherwise take it as the start of a window drag.
    pressOnZoomLabel = zoomLabel->getBounds().contains (pos);
    pressOnMidiIcon = ! connected && midiDeviceIcon->getBounds().contains (pos);
    if (! pressOnZoomLabel && ! pressOnMidiIcon)
        DocumentWindow::mouseDown (e);
}

void StandaloneFilterWindow::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.getEventRelativeTo (this).getPosition();
    // A click needs press and release on the same target. If a device connects between a press on
    // the MIDI icon and its release, none of the branches applies: the panel does not open, and
    // the base class gets no release for a press it never saw.
    if (pressOnZoomLabel && zoomLabel->getBounds().contains (pos))
        openZoomMenu();
    else if (! connected && pressOnMidiIcon && midiDeviceIcon->getBounds().contains (pos))
        openMidiDevicePanel();
    else if (! pressOnZoomLabel && ! pressOnMidiIcon)
        DocumentWindow::mouseUp (e);

    pressOnZoomLabel = pressOnMidiIcon = false;
}

void StandaloneFilterWindow::openZoomMenu()
{
    // The menu is refilled on each opening so that the tick follows the current zoomId.
    zoomMenu->clear();
    for (auto& step : shell::zoomSteps())
        zoomMenu->addItem (step.id, step.label, true, step.id == zoomId);

    // The menu runs asynchronously, so the window may be gone when it answers. forComponent then
    // hands the callback a null window, which is why the callback tests for it.
    zoomMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (zoomLabel.get()),
                             juce::ModalCallbackFunction::forComponent (scaleMenuSelectCallback, this));
}

void StandaloneFilterWindow::openMidiDevicePanel()
{
    const bool wasOpen = midiDevicePanel != nullptr;
    closePanel();
    if (wasOpen)
        return;

    midiDevicePanel = std::make_unique<MidiDevicePanel>();
    midiDevicePanel->setVisible (true);
    // The panel goes on the window itself, not on the magnifier where the toolbar panels go. It
    // opens only while disconnected, when the opaque-looking cover lies above the content, so it
    // has to stand in front of that cover to be seen.
    Component::addAndMakeVisible (*midiDevicePanel);
    midiDevicePanel->setBounds (midiDevicePanel->getX(), midiDevicePanel->getY(), baseSize.x, baseSize.y);
    midiDevicePanel->toFront (false);
}

bool StandaloneFilterWindow::closeImportPanel (juce::Component* panel)
{
    // Only the panel that is in the slot now is closed. A late call for a panel that another
    // import has already replaced returns false and leaves the new one alone. After true the panel
    // has been deleted, so the caller must not use its pointer again.
    if (panel == nullptr || importPanelSlot.get() != panel)
        return false;
    importPanelSlot.reset();
    return true;
}

void StandaloneFilterWindow::closeMidiDevicePanelLater()
{
    // The deletion waits for the message loop, so a call made from inside the panel can return
    // before the panel goes. The safe pointer covers the case that the window is destroyed before
    // the message arrives.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<StandaloneFilterWindow> (this)]
    {
        if (safe != nullptr)
            safe->midiDevicePanel.reset();
    });
}

bool StandaloneFilterWindow::keyPressed (const juce::KeyPress& key)
{
    // Only the key code is passed on, without the modifier keys. Returning true marks every key as
    // handled, so it goes no further up the component chain.
    int code = key.getKeyCode();
    juce::KivMessageManager::postNotification (NOTIFY_KEY_PRESSED, &code, (int) sizeof (code));
    return true;
}

void StandaloneFilterWindow::closeButtonPressed()
{
    // Quitting in the middle of an operation that changes the device (a save, an import, an
    // upload...) would leave it half written without a word: the user is told and quits once
    // it has ended. A device that has gone takes nothing more.
    if (auto* d = device::connected(); d != nullptr && isConnected() && d->operations().refuse())
        return;
    // Ends the message loop rather than deleting the window, so the button callback that led here
    // still returns into live objects.
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

void StandaloneFilterWindow::scaleMenuSelectCallback (int result, StandaloneFilterWindow* window)
{
    auto* step = shell::zoomStep (result);
    if (window == nullptr || step == nullptr)
        return;

    // The new zoom is stored before setBounds, because setBounds leads to resized, which reads
    // zoomId and zoomFactor for the layout. The other way round, the toolbar would be laid out for
    // the previous step.
    window->zoomId = step->id;
    window->zoomFactor = step->factor;
    window->zoomLabel->setText (step->label, juce::dontSendNotification);

    // One transform on the magnifier scales the main window and every panel placed on it, so none
    // of them has to know the zoom. The toolbar is not inside it and gets its scaled places from
    // the layout.
    window->magnifier->scaleFactor = step->factor;
    window->magnifier->setTransform (juce::AffineTransform::scale (step->factor));

    const auto size = shell::windowSizeForZoom (*step);
    window->setBounds (window->getX(), window->getY(), size.x, size.y);
    // The strip lies outside the magnifier, so its width is scaled by hand: a factor of 1.5 would
    // give 1470. Its height stays as it is.
    window->blackComponent->setBounds (0, 0, (int) (980.0f * step->factor), window->blackComponent->getHeight());
}

//==============================================================================
void StandaloneFilterWindow::handleNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_CONNECTION_STATE:
        {
            // Missing data counts as disconnected. The flag is set before anything else because
            // paint, mouseDown and mouseUp choose their behaviour by it.
            connected = data != nullptr && *static_cast<const uint8_t*> (data) == 1;
            if (connected)
                showConnectedLook();
            else
                showDisconnectedLook();

            applyConnectNoticeFont();
            // A refused version belongs to one connection, so each new connection state takes its
            // picture down again and puts back the normal notice text.
            versionErrorPicture->setVisible (false);
            connectNotice->setText (juce::translate ("USB Connect"), juce::dontSendNotification);
            repaint();
            // The window's size has not changed, so the framework would not call this by itself,
            // yet the capture button may have appeared or gone and the row has to close up or make
            // room.
            resized();
            break;
        }

        case NOTIFY_DEVICE_MODEL_READY:
            // The data pointer is read as a juce::String holding the port name, so a sender must
            // pass exactly that type; size is not checked.
            if (data != nullptr)
                showModelPicture (*static_cast<const juce::String*> (data));
            connectNotice->setText (juce::translate ("USB Connect"), juce::dontSendNotification);
            break;

        case NOTIFY_CONNECT_UNANSWERED:
            // Stays until a connect reads the device: the main window tries the connect again at
            // the polling period while the ports stay open, and afresh on a port event.
            connectNotice->setText (juce::translate ("The device is not answering."), juce::dontSendNotification);
            break;

        case NOTIFY_TEMPO_VOLUME_CHANGED:
            // Tempo and volume news leaves the name label's text alone. Only a loaded preset asks
            // for the name as well.
            updateTempoVolume (false);
            break;

        case NOTIFY_CURRENT_PRESET_LOADED:
            updateTempoVolume (true);
            break;

        case NOTIFY_DEVICE_CC:
            if (ControlChangePayload cc; ControlChangePayload::read (data, size, cc))
                onDeviceController (cc);
            break;

        case NOTIFY_VERSION_REFUSED:
            versionErrorPicture->setVisible (true);
            connectNotice->setText (juce::translate ("USB Connect Error"), juce::dontSendNotification);
            break;

        case NOTIFY_DEVICE_NOT_ANSWERING:
        {
            // A request was dropped after its last send: tell the user plainly, for 2000 ms.
            auto hint = std::make_unique<ExpiringHint> (2000, [this] { notAnsweringHint.reset(); });
            hint->getIcon().setImage (CommonCode::GetInstancePtr()->getImageFromMemory (KivHintPanel::errorIconName));
            hint->getTextLabel().setText (juce::translate ("The device is not answering."), juce::dontSendNotification);
            // A second notification replaces the hint that is still showing, and its timer goes
            // with it. With drops at 0 and 1500 ms, the first hint is deleted at 1500 and the
            // second stays until about 3500, not cut short by the first timer.
            notAnsweringHint = std::move (hint);
            magnifier->addAndMakeVisible (notAnsweringHint.get());
            notAnsweringHint->setBounds (0, 0, baseSize.x, baseSize.y);
            break;
        }

        default:
            break;
    }
}

/** The controls shown only while connected, in the order they are shown and hidden. */
static std::vector<juce::Component*> connectedControls (const StandaloneFilterWindow::Toolbar& t)
{
    return { t.nameBox, t.presetName, t.preset, t.expPedal, t.drumLoop, t.capture, t.importButton, t.exportButton,
             t.tempo, t.bpm, t.volume, t.save, t.settings };
}

void StandaloneFilterWindow::showConnectedLook()
{
    contentBackdrop->setVisible (false);
    connectPicture->setVisible (false);
    connectNotice->setVisible (false);
    // All controls are shown first, and those the model lacks are hidden afterwards. This order
    // lets a control come back when a model that has it follows one that has not.
    for (auto* c : connectedControls (getToolbar()))
        c->setVisible (true);
    titleLabel->setColour (juce::Label::textColourId, juce::Colours::black);
    zoomLabel->setColour (juce::Label::textColourId, juce::Colours::black);
    midiDeviceIcon->setImage (picture ("Toolbar_Midi_On"), juce::RectanglePlacement::centred);
    midiDevicePanel.reset();

    // The model is looked up by the id held in ModelerConfig, so that id has to be set before the
    // connected state is announced. For an id without a row, all controls stay visible and the
    // stored language is not applied.
    auto* row = shell::modelForDeviceId (connectedDeviceId());
    if (row == nullptr)
        return;

    if (row->expPedalTip != nullptr)
        expPedalButton->setTips (row->expPedalTip);
    if (! row->panels.pedal)
        expPedalButton->setVisible (false);
    if (! row->panels.drumLoop)
        drumLoopButton->setVisible (false);
    if (! row->panels.capture)
        captureButton->setVisible (false);
    if (row->hideVolume)
        masterVolume->setVisible (false);

    if (auto* d = device::forId (row->deviceId))
        masterVolume->setModel (volumeModelOf (*d));

    // The language chosen in any model's settings is the editor's own and applies to every model.
    const uint8_t language = LocalUserConfig::languageType();
    auto* languages = LanguageManager::GetInstancePtr();
    // The interface texts are refreshed only if a language has been stored and setType accepts it;
    // otherwise the current one stays.
    if (language != LocalUserConfig::noLanguage && languages->setType ((int8_t) language))
        languages->updateCurrentLanguage();
}

void StandaloneFilterWindow::showDisconnectedLook()
{
    contentBackdrop->setVisible (true);
    placeConnectPicture (picture ("Connect_Generic"));
    connectPicture->setVisible (true);
    connectNotice->setVisible (true);
    for (auto* c : connectedControls (getToolbar()))
        c->setVisible (false);

    // The device is gone: panels close without their cancel step, so nothing is sent into
    // a closing port.
    deleteToolbarPanels (false);

    titleLabel->setColour (juce::Label::textColourId, juce::Colour (0xffb3adab));
    zoomLabel->setColour (juce::Label::textColourId, juce::Colour (0xffb3adab));
    midiDeviceIcon->setImage (picture ("Toolbar_Midi_Off"), juce::RectanglePlacement::centred);
    CommonCode::GetInstancePtr()->closePopupPanel();
}

void StandaloneFilterWindow::applyConnectNoticeFont()
{
    // Only the typeface depends on the language. The height is taken from the font in use and
    // handed on, so the notice set up at 21 stays at 21 through any number of switches. The limits
    // keep the value within a usable range for a font.
    const float height = juce::jlimit (0.1f, 10000.0f, connectNotice->getFont().getHeight());
    switch (LanguageManager::GetInstancePtr()->getType())
    {
        case 1: break;
        case 7: connectNotice->setFont (fontPlainSY_Korean.withHeight (height)); break;
        case 9: connectNotice->setFont (fontPlainSY_Thai.withHeight (height)); break;
        default: connectNotice->setFont (fontPlainSY.withHeight (height)); break;
    }
}

void StandaloneFilterWindow::placeConnectPicture (const juce::Image& image)
{
    // Pictures are shown at half their pixel size, so 400 x 300 pixels take 200 x 150; an odd
    // width of 401 also gives 200. The size is kept because resized needs it to centre the picture
    // again after a change of zoom.
    connectPictureSize = { image.getWidth() / 2, image.getHeight() / 2 };
    connectPicture->setImage (image, juce::RectanglePlacement::stretchToFit);
    connectPicture->setBounds (shell::centredConnectPicture (getWidth(), getHeight(), connectPictureSize));
}

void StandaloneFilterWindow::showModelPicture (const juce::String& portName)
{
    // A port name that the catalogue does not know leaves the picture that is already there.
    if (const auto* name = lumen::catalogue::connectPictureForPortName (portName))
        placeConnectPicture (picture (name));
}

void StandaloneFilterWindow::setNameEditable (bool editable)
{
    presetNameLabel->setEditable (editable, editable, false);
}

void StandaloneFilterWindow::updateTempoVolume (bool withName)
{
    auto* d = device::connected();
    if (d == nullptr)
        return;

    const auto values = d->toolbar().read (withName);
    // The model goes in before the value further down, because it carries the bar's maximum and
    // the controller it belongs to, and both differ between devices.
    masterVolume->setModel (volumeModelOf (*d));
    // These texts come from the device, so they are set without notification. Otherwise
    // labelTextChanged would treat them as edits by the user and send them straight back.
    tempoLabel->setText (juce::String (values.tempo), juce::dontSendNotification);
    if (values.name)
    {
        presetNameLabel->setText (*values.name, juce::dontSendNotification);
        // Remembers the name as the label shows it. applyNameEdit later hands it to rename as the
        // name from before the edit, since by then the label already holds the new text.
        shownPresetName = presetNameLabel->getText();
    }
    setNameEditable (values.nameEditable);
    // Models without a master volume leave the (hidden) bar alone.
    if (values.volume)
        masterVolume->setVolume ((float) *values.volume);
}

void StandaloneFilterWindow::onDeviceController (const ControlChangePayload& cc)
{
    const int controller = cc.controller, value = cc.value;
    auto* d = device::connected();
    if (d == nullptr)
        return;

    // The device's toolbar facet decides what a controller number means, so no numbers are fixed
    // here. A volume echo carries its value with it and is shown at once. A scene change posts a
    // notification, which returns through handleNotification as a fresh read of tempo and volume
    // without the name.
    switch (d->toolbar().controller (controller, value))
    {
        case device::ToolbarDevice::Echo::volume:
            masterVolume->setModel (volumeModelOf (*d));
            masterVolume->setVolume ((float) value);
            break;
        case device::ToolbarDevice::Echo::scene:
            juce::KivMessageManager::postNotification (NOTIFY_TEMPO_VOLUME_CHANGED, nullptr, 0);
            break;
        case device::ToolbarDevice::Echo::none:
            break;
    }
}

//==============================================================================
void StandaloneFilterWindow::buttonStateChanged (juce::Button* button)
{
    const auto state = button->getState();
    // A pressed state is not passed on, so pressing one button does not make the other look
    // pressed. Setting the states below may call this method again, but that ends by itself,
    // because a button already in the given state reports no change.
    if (state == juce::Button::buttonDown)
        return;
    closeButton->setState (state);
    minimiseButton->setState (state);
}

void StandaloneFilterWindow::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        closeButtonPressed();
    else if (button == minimiseButton.get())
        minimiseButtonPressed();
    else if (button == settingsButton.get())
        toggleToolbarPanel (ToolbarPanel::settings);
    else if (button == saveButton.get())
        showSaveDropDown();
    else if (button == importButton.get())
        importPresetFile();
    else if (button == presetButton.get())
        toggleToolbarPanel (ToolbarPanel::presetList);
    else if (button == exportButton.get())
        toggleToolbarPanel (ToolbarPanel::exportPanel);
    else if (button == expPedalButton.get())
        toggleToolbarPanel (ToolbarPanel::pedal);
    else if (button == drumLoopButton.get())
        toggleToolbarPanel (ToolbarPanel::drumLoop);
    else if (button == captureButton.get())
        toggleToolbarPanel (ToolbarPanel::capture);
}

void StandaloneFilterWindow::openInSlot (ToolbarPanel kind, std::unique_ptr<juce::Component> panel)
{
    // The slot takes ownership, and a panel still in it is deleted by the assignment. The panel
    // must not be null. It keeps its own position but gets the unscaled window size, as the
    // magnifier does the scaling.
    auto& slot = panelSlots[(size_t) kind];
    slot = std::move (panel);
    slot->setVisible (true);
    magnifier->addAndMakeVisible (slot.get());
    slot->setBounds (slot->getX(), slot->getY(), baseSize.x, baseSize.y);
}

void StandaloneFilterWindow::toggleToolbarPanel (ToolbarPanel kind)
{
    // This has to be read before closePanel, which empties all slots. With the pedal panel open, a
    // click on Pedal finds true, closes it and stops; a click on Settings finds false, closes the
    // pedal panel and goes on to open the settings.
    const bool wasOpen = panelSlots[(size_t) kind] != nullptr;
    closePanel();
    if (wasOpen)
        return;

    // The factory may return null for this model. The panels that were open are closed by then,
    // and nothing takes their place.
    auto panel = shell::PanelFactory::createToolbarPanel (kind, connectedDeviceId());
    if (panel == nullptr)
        return;

    openInSlot (kind, std::move (panel));
    // What the panel starts (an export, a picture or capture import) is the next operation: a
    // finished transfer's panel, hidden beneath it, would come back as its result. The news of a
    // cut operation stays: the panel starts nothing yet, and its user may have opened it to look
    // at what the news names (it goes when an operation starts).
    auto* common = CommonCode::GetInstancePtr();
    common->closeFinishedProgressPanel();
    if (kind == ToolbarPanel::settings)
    {
        // A transfer's progress stays above the settings until the transfer has ended.
        auto* progress = dynamic_cast<KivPresetProgressPanel*> (common->getCurrentPopupPanel());
        // A finished progress panel has just been closed above, so one found here still belongs to
        // a running transfer. It is raised over the settings panel that was added after it, while
        // any other popup is closed.
        if (progress != nullptr)
            progress->toFront (false);
        else
            common->closePopupPanel();
    }
}

void StandaloneFilterWindow::showPresetSaveAsPanel()
{
    // Unlike the toolbar buttons this does not toggle: a call while the panel is open deletes it
    // and opens a new one.
    closePanel();
    if (auto panel = shell::PanelFactory::createToolbarPanel (ToolbarPanel::saveAs, connectedDeviceId()))
        openInSlot (ToolbarPanel::saveAs, std::move (panel));
}

void StandaloneFilterWindow::showSaveDropDown()
{
    if (panelSlots[(size_t) ToolbarPanel::saveSelect] != nullptr)
    {
        closePanel();
        return;
    }

    const int deviceId = connectedDeviceId();
    // An unknown model returns before closePanel, so whatever panel is open stays open.
    auto* row = shell::modelForDeviceId (deviceId);
    if (row == nullptr)
        return;

    closePanel();
    if (auto panel = shell::PanelFactory::createToolbarPanel (ToolbarPanel::saveSelect, deviceId))
    {
        openInSlot (ToolbarPanel::saveSelect, std::move (panel));
        CommonCode::GetInstancePtr()->closeFinishedProgressPanel();
    }
}

void StandaloneFilterWindow::deleteToolbarPanels (bool runSettingsCancel)
{
    // The settings panel goes first, and its cancel step runs while the panel still exists. The
    // cast gives null for an empty slot, so nothing is cancelled then. The MIDI device panel and
    // the import panel are held outside these slots and are not touched.
    auto& settings = panelSlots[(size_t) ToolbarPanel::settings];
    if (runSettingsCancel)
        if (auto* panel = dynamic_cast<shell::ToolbarSettingsPanel*> (settings.get()))
            panel->logicCancel();
    settings.reset();

    for (auto kind : { ToolbarPanel::saveAs, ToolbarPanel::presetList, ToolbarPanel::exportPanel, ToolbarPanel::saveSelect,
                       ToolbarPanel::pedal, ToolbarPanel::drumLoop, ToolbarPanel::capture })
        panelSlots[(size_t) kind].reset();
}

void StandaloneFilterWindow::closePanel()
{
    deleteToolbarPanels (true);
}

void StandaloneFilterWindow::closePanelWithoutCancel()
{
    // For callers that must drop the panels without the settings panel's cancel step, which
    // closePanel would run.
    deleteToolbarPanels (false);
}

bool StandaloneFilterWindow::havePanel() const
{
    // Only the toolbar slots count. An open MIDI device panel or import panel does not make this
    // true.
    for (auto& slot : panelSlots)
        if (slot != nullptr)
            return true;
    return false;
}

//==============================================================================
void StandaloneFilterWindow::importPresetFile()
{
    importButton->setState (juce::Button::buttonNormal);
    closePanel();

    const int deviceId = connectedDeviceId();
    auto* d = device::forId (deviceId);
    if (d == nullptr)
        return;

    // The chooser starts in the directory that dispatchImport stored for the last chosen file. The
    // device id is captured by value, so the answer can be compared with the device connected at
    // that later moment. A cancelled chooser gives an empty File and starts nothing.
    const juce::File initial (CommonCode::GetInstancePtr()->getLastFileChooserDirectory());
    ShellFileChooser::get().chooseFileToOpen ("Import the Preset data.", initial, d->presets().filePattern(),
        [safe = juce::Component::SafePointer<StandaloneFilterWindow> (this), deviceId] (juce::File file)
        {
            // The chooser stays open as long as the user likes: the file goes only to the model
            // that asked for it, and only while it is still connected.
            if (safe != nullptr && file != juce::File() && safe->isConnected() && connectedDeviceId() == deviceId)
                safe->dispatchImport (deviceId, file);
        });
}

void StandaloneFilterWindow::dispatchImport (int deviceId, juce::File file)
{
    // A chooser opened before the device began restoring its factory presets may answer while
    // the restore message shows: the device is not taking presets then, and the message stays
    // until the device disconnects, so the file starts nothing.
    if (dynamic_cast<CommonCode::RestoreMessage*> (CommonCode::GetInstancePtr()->getCurrentPopupPanel()) != nullptr)
        return;

    // A file that has vanished since it was chosen counts as size 0, like an empty one, and so
    // ends in the "none" case with a hint. Its directory is remembered all the same.
    const auto size = file.existsAsFile() ? file.getSize() : (juce::int64) 0;
    CommonCode::GetInstancePtr()->setLastFileChooserDirectory (file.getParentDirectory().getFullPathName());
    // A transfer's "Finished!" left open would read as this import's result, or lie under its
    // refusal; the news of a cut operation would cover its result.
    CommonCode::GetInstancePtr()->clearForNextOperation();

    // The model's presets facet tells a single-preset file from an all-presets file by its size.
    using Kind = device::PresetLibrary::FileKind;
    auto* d = device::forId (deviceId);
    // The whole "&&" test is the condition of the "?:". Without a device, or with size 0, the kind
    // is none, so the cases that use d are reached only when it is not null.
    switch (d != nullptr && size > 0 ? d->presets().fileKindOfSize (size) : Kind::none)
    {
        case Kind::onePreset:
            if (auto panel = shell::PanelFactory::createImportPanel (deviceId, file))
            {
                // The import panel takes the place of a popup panel that nothing runs behind any
                // more (a finished transfer's progress, a dialog left open), which therefore does
                // not come back when the import panel goes; the panel of what still runs stays.
                auto* common = CommonCode::GetInstancePtr();
                auto* progress = dynamic_cast<KivPresetProgressPanel*> (common->getCurrentPopupPanel());
                // Two things keep the popup: a busy device, or a progress panel that is not
                // finished yet. A popup of another type leaves progress null, so it is closed as
                // soon as the device is idle.
                if (! device::operationsFor (deviceId).busy() && (progress == nullptr || progress->isFinished()))
                    common->closePopupPanel();
                importPanelSlot = std::move (panel);   // a panel already open gives way
                magnifier->addAndMakeVisible (importPanelSlot.get());
                importPanelSlot->setBounds (importPanelSlot->getX(), importPanelSlot->getY(), baseSize.x, baseSize.y);
            }
            break;

        case Kind::allPresets:
            d->presets().importAllPresets (file);
            break;

        case Kind::none:
            CommonCode::GetInstancePtr()->showHints (LUMENFOLD_NOT_A_PRESET_FILE);
            break;
    }
}

//==============================================================================
void StandaloneFilterWindow::labelTextChanged (juce::Label* label)
{
    // Only edits by the user arrive here, as the window sets its own label texts without
    // notification. The other labels have no listener.
    if (label == tempoLabel.get())
        applyTempoEdit();
    else if (label == presetNameLabel.get())
        applyNameEdit();
}

void StandaloneFilterWindow::applyTempoEdit()
{
    // The typed text goes to the device facet as it is, and the label then shows the tempo that
    // setTempo returns, so what stands there is the value the facet settled on and not necessarily
    // what was typed.
    if (auto* d = device::connected())
        tempoLabel->setText (juce::String (d->toolbar().setTempo (tempoLabel->getText())), juce::dontSendNotification);
}

void StandaloneFilterWindow::applyNameEdit()
{
    auto* d = device::connected();
    if (d == nullptr)
        return;

    // rename gets the new text and the previously shown name, and returns the name to display.
    // That result becomes both the label's text and the old name for the next edit, so the two
    // stay equal. The notification follows last, when both are up to date.
    shownPresetName = d->toolbar().rename (presetNameLabel->getText(), shownPresetName);
    presetNameLabel->setText (shownPresetName, juce::dontSendNotification);
    juce::KivMessageManager::postNotification (NOTIFY_PRESET_NAME_EDITED, nullptr, 0);
}

juce::ComponentPeer* StandaloneFilterWindow::createNewPeer (int styleFlags, void* nativeWindowToAttachTo)
{
    // addToDesktop leads here from the constructor body. Called from the base class constructor,
    // the virtual call would not reach this override, hence the false passed to DocumentWindow. If
    // no idle window peer can be made, the framework's standard peer is used.
    if (auto* peer = lumen::createIdleWindowPeer (*this, styleFlags, nativeWindowToAttachTo))
        return peer;
    return juce::DocumentWindow::createNewPeer (styleFlags, nativeWindowToAttachTo);
}
