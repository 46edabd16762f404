/*
 * Drives the shell window through its toolbar, panels, notifications and file choosers, and checks
 * what the user would see and what lands in the model's data. A typical case connects a model with
 * connectAs, acts through a click or a bus notification, then reads the controls, the model's
 * mirror or the counts of a BusRecorder. Some effects are complete when the call returns and
 * others are deferred, so the message loop is drained or pumped before those are read. Mirrors,
 * language, panel factory and chooser are reached through shared accessors, not owned by a test,
 * so the order of set-up and clean-up matters. The last two tests need no window and exercise the
 * file chooser alone.
 */
#include "ShellFixture.h"
#include "KivHintPanel.h"
#include "MidiDevicePanel.h"
#include "protocol/BusPost.h"
#include "device/ModelDevice.h"
#include "device/FramingAInstances.h"
#include "catalogue/ModelCatalogueData.h"
#include "protocol/framingA/UserDataOstra.h"
#include "protocol/borel/UserDataBorel.h"
#include "protocol/borel/KivMidiTransmissionBorel.h"
#include "protocol/framingA/KivMidiTransmissionOstra.h"
#include "protocol/LocalUserConfig.h"

using shell::ToolbarPanel;

namespace
{
// These controls must all be hidden without a connection. The reverse does not hold: a connected
// model may still hide some of them, such as the volume bar.
std::vector<juce::Component*> connectedOnlyControls (const StandaloneFilterWindow::Toolbar& t)
{
    return { t.nameBox, t.presetName, t.preset, t.expPedal, t.drumLoop, t.capture, t.importButton, t.exportButton,
             t.tempo, t.bpm, t.volume, t.save, t.settings };
}

juce::Colour pixelAt (juce::Component& c, int x, int y)
{
    // Renders just the one asked-for pixel, so the image is 1 by 1 and the wanted colour lies at
    // its own origin, not at x, y.
    return c.createComponentSnapshot ({ x, y, 1, 1 }, false).getPixelAt (0, 0);
}

/** A settings panel that counts its cancel steps. */
struct CountingSettingsPanel final : juce::Component, shell::ToolbarSettingsPanel
{
    explicit CountingSettingsPanel (int& counter) : cancels (counter) {}
    void logicCancel() override { ++cancels; }
    // A reference to the test's counter, so the count can still be read after the window has
    // deleted the panel. The counter must outlive the panel.
    int& cancels;
};

// Calls the mouse handlers directly, so the point is in the target's own coordinates, and a child
// lying there does not get the click. Both handlers run before this returns, and the target must
// survive mouseDown because mouseUp follows on the same object.
void click (juce::Component& target, juce::Point<int> at)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto pos = at.toFloat();
    juce::MouseEvent down (source, pos, juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &target, &target, now, pos, now, 1, false);
    juce::MouseEvent up (source, pos, {}, 1.0f, 0, 0, 0, 0, &target, &target, now, pos, now, 1, false);
    target.mouseDown (down);
    target.mouseUp (up);
}
} // namespace

TEST_F (ShellFixture, StartsInTheDisconnectedLook)
{
    EXPECT_EQ (window->getWidth(), 980);
    EXPECT_EQ (window->getHeight(), 768);
    EXPECT_FALSE (window->isConnected());

    auto t = toolbar();
    for (auto* c : connectedOnlyControls (t))
        EXPECT_FALSE (c->isVisible()) << c->getName();
    // The controls have different pointer types, and a braced list in a for loop needs one common
    // type, hence the casts.
    for (juce::Component* c : { (juce::Component*) t.close, (juce::Component*) t.minimise, (juce::Component*) t.title,
                                (juce::Component*) t.zoom, (juce::Component*) t.midiIcon, (juce::Component*) t.backdrop,
                                (juce::Component*) t.connectPicture, (juce::Component*) t.connectNotice })
        EXPECT_TRUE (c->isVisible());
    EXPECT_FALSE (t.versionError->isVisible());
    EXPECT_EQ (t.connectNotice->getText(), "Please Connect The Modeler With USB");
    EXPECT_EQ (t.connectPicture->getBounds(), juce::Rectangle<int> (199, 301, 582, 90));
    // The same point is 0xff41484d once a model is connected, so this checks what is painted as
    // well as the visibility flags.
    EXPECT_EQ (pixelAt (*window, 220, 20), juce::Colour (0xff000000));
    EXPECT_NE (t.connectPicture->getImage().getWidth(), 0) << "the generic connect picture is embedded";
}

TEST_F (ShellFixture, ConnectedLookAdaptsTheToolbarToTheModel)
{
    struct Case { int device; std::vector<const char*> hidden; const char* expTip; int volumeX; };
    // The volume bar is expected at x 650 where capture is hidden (Borel and Cindra) and at 614
    // where it is shown, even on models that hide the bar itself. The order of the rows matters:
    // Borel's expected tip is the one the Ostra row before it left behind.
    const Case cases[] = {
        { DEVICE_ID_OSTRA, {}, "EXP & Pedal1", 614 },
        { DEVICE_ID_BOREL, { "pedal", "drum", "capture" }, "EXP & Pedal1", 650 },   // tip unchanged from before
        { DEVICE_ID_ELVAR, { "volume" }, "EXP & Pedal2", 614 },
        { DEVICE_ID_CINDRA, { "volume", "capture" }, "EXP", 650 },
        { DEVICE_ID_BORELPLUS, { "volume" }, "EXP & FS", 614 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        connectAs (c.device);
        auto t = toolbar();
        EXPECT_TRUE (window->isConnected());
        EXPECT_FALSE (t.backdrop->isVisible());
        EXPECT_FALSE (t.connectNotice->isVisible());

        // Converts to juce::String to compare the text; comparing two const char pointers would
        // compare addresses.
        auto hidden = [&c] (const char* name) { return std::find_if (c.hidden.begin(), c.hidden.end(), [name] (auto* h) { return juce::String (h) == name; }) != c.hidden.end(); };
        EXPECT_EQ (t.expPedal->isVisible(), ! hidden ("pedal"));
        EXPECT_EQ (t.drumLoop->isVisible(), ! hidden ("drum"));
        EXPECT_EQ (t.capture->isVisible(), ! hidden ("capture"));
        EXPECT_EQ (t.volume->isVisible(), ! hidden ("volume"));
        EXPECT_TRUE (t.settings->isVisible() && t.save->isVisible() && t.preset->isVisible());
        EXPECT_EQ (t.expPedal->getTips(), c.expTip);
        EXPECT_EQ (t.volume->getX(), c.volumeX);
        EXPECT_EQ (pixelAt (*window, 220, 20), juce::Colour (0xff41484d));

        // Returns to the disconnected look before the next model. The pointers in t, taken while
        // connected, are used again here, so the controls have to be hidden and shown, not
        // rebuilt.
        postConnectionState (0);
        EXPECT_TRUE (t.backdrop->isVisible());
        EXPECT_FALSE (t.settings->isVisible());
    }
}

TEST_F (ShellFixture, VersionRefusalShowsTheErrorUntilTheNextConnectionState)
{
    // Takes effect before the call returns: the error is checked on the next lines without pumping
    // the message loop.
    juce::KivMessageManager::postNotification (NOTIFY_VERSION_REFUSED, nullptr, 0);
    auto t = toolbar();
    EXPECT_TRUE (t.versionError->isVisible());
    EXPECT_TRUE (t.connectNotice->getText().contains ("firmware version"));

    // State 0 has to be handled even though nothing was connected, because it is what clears the
    // error and brings the usual notice back.
    postConnectionState (0);
    EXPECT_FALSE (t.versionError->isVisible());
    EXPECT_EQ (t.connectNotice->getText(), "Please Connect The Modeler With USB");
}

TEST_F (ShellFixture, ZoomScalesTheContentAndResizesTheWindow)
{
    // Menu id 1 is 80%. The width follows the factor, 980 x 0.8 = 784, but the height and the
    // title do not: plain scaling would give 614.4 and 48, while 623 and 50 are expected. The
    // toolbar and the window height therefore have values of their own at this zoom.
    StandaloneFilterWindow::scaleMenuSelectCallback (1, window.get());
    EXPECT_EQ (window->getWidth(), 784);
    EXPECT_EQ (window->getHeight(), 623);
    EXPECT_EQ (toolbar().title->getX(), 50);
    EXPECT_EQ (toolbar().zoom->getText(), "80%");
    EXPECT_EQ (window->getMagnifier()->getTransform(), juce::AffineTransform::scale (0.8f));
    EXPECT_EQ (window->getBlackComponent()->getWidth(), 784);

    // A popup menu closed without a choice reports 0, which must not be taken as a zoom id; id 1
    // and its size stay.
    StandaloneFilterWindow::scaleMenuSelectCallback (0, window.get());   // dismissed
    EXPECT_EQ (window->getZoomId(), 1);
    EXPECT_EQ (window->getWidth(), 784);

    // Id 3 is full size, so every measure must return to its starting value rather than be scaled
    // from the 80% one.
    StandaloneFilterWindow::scaleMenuSelectCallback (3, window.get());
    EXPECT_EQ (window->getWidth(), 980);
    EXPECT_EQ (window->getHeight(), 768);
    EXPECT_EQ (toolbar().title->getX(), 60);
    EXPECT_EQ (toolbar().zoom->getX(), 145);
}

TEST_F (ShellFixture, PanelButtonsToggleOnePanelAtATime)
{
    connectAs (DEVICE_ID_OSTRA);
    auto t = toolbar();

    // Calling buttonClicked directly runs the handler at once, so the panel can be checked on the
    // next line; triggerClick would need the message loop.
    window->buttonClicked (t.preset);
    EXPECT_NE (window->getToolbarPanel (ToolbarPanel::presetList), nullptr);
    EXPECT_TRUE (window->havePanel());
    // The panel is laid out at the unscaled 980 x 768 and sits inside the magnifier, whose
    // transform carries the zoom, so it scales together with the content.
    EXPECT_EQ (window->getToolbarPanel (ToolbarPanel::presetList)->getBounds(), juce::Rectangle<int> (0, 0, 980, 768));
    EXPECT_EQ (window->getToolbarPanel (ToolbarPanel::presetList)->getParentComponent(), window->getMagnifier());

    // A different button closes the open panel and opens its own in one click. The same button
    // pressed again, as below, only closes.
    window->buttonClicked (t.exportButton);
    EXPECT_EQ (window->getToolbarPanel (ToolbarPanel::presetList), nullptr);
    EXPECT_NE (window->getToolbarPanel (ToolbarPanel::exportPanel), nullptr);

    window->buttonClicked (t.exportButton);
    EXPECT_FALSE (window->havePanel());

    window->showPresetSaveAsPanel();
    EXPECT_TRUE (window->havePanel());
    window->closePanel();
    EXPECT_FALSE (window->havePanel());

    // Borel has no pedal, drum & loop or capture panel: the click only closes the open one.
    connectAs (DEVICE_ID_BOREL);
    // The preset panel is opened first so that the pedal click has something to close. The capture
    // click then comes with nothing open and must leave it that way.
    window->buttonClicked (t.preset);
    window->buttonClicked (t.expPedal);
    EXPECT_FALSE (window->havePanel());
    window->buttonClicked (t.capture);
    EXPECT_FALSE (window->havePanel());
}

TEST_F (ShellFixture, SettingsPanelCancelsOnCloseButNotOnDeviceLoss)
{
    int cancels = 0;
    // The factory is keyed by panel and device id, so this has to be registered for the model that
    // is connected, and before the click that builds the panel.
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, DEVICE_ID_OSTRA,
                                               [&cancels] { return std::make_unique<CountingSettingsPanel> (cancels); });
    connectAs (DEVICE_ID_OSTRA);
    auto t = toolbar();

    window->buttonClicked (t.settings);
    ASSERT_NE (window->getToolbarPanel (ToolbarPanel::settings), nullptr);
    window->buttonClicked (t.preset);                 // another button closes it with its cancel step
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (window->getToolbarPanel (ToolbarPanel::settings), nullptr);

    // Opens a second counting panel. The count staying at 1 after it has gone shows that losing
    // the device removes a panel by a path that skips logicCancel.
    window->buttonClicked (t.settings);
    postConnectionState (0);                          // the device is gone: nothing may be sent
    EXPECT_EQ (cancels, 1);
    EXPECT_FALSE (window->havePanel());
}

TEST_F (ShellFixture, ImportDispatchesTheChosenFileBySize)
{
    lumen::test::TempFolder temp;
    juce::Array<juce::File> singles;
    shell::PanelFactory::registerImportPanel (DEVICE_ID_OSTRA, [&singles] (juce::File f)
    {
        // Records the file where the real import panel would be built, so the size of this array
        // tells how many files were taken as single presets.
        singles.add (f);
        return std::make_unique<shell::KivOverlayPanel> (shell::KivOverlayPanel::Ownership::importSlot);
    });
    // An all-presets file goes to the model's device, whose import starts as its operation.
    struct BulkImports final : device::Operations::Listener
    {
        // Adds 1 when the comparison is true and 0 otherwise, so operations of other kinds do not
        // count.
        void operationStarted (device::Operations::Kind kind) override { starts += kind == device::Operations::Kind::allPresetsImport; }
        int size() const { return starts; }
        int starts = 0;
    } alls;
    auto& operations = device::operationsFor (DEVICE_ID_OSTRA);
    operations.addListener (&alls);
    // Declared after alls and so destroyed before it: the listener is removed while it still
    // exists, even when a failed ASSERT leaves the test early.
    struct Detach { device::Operations& o; device::Operations::Listener* l; ~Detach() { o.removeListener (l); } } detach { operations, &alls };
    connectAs (DEVICE_ID_OSTRA);

    // The content is all zeros because the choice under test depends on the size alone. The size
    // is also the file name, which gives each case its own file.
    auto fileOfSize = [&temp] (int size)
    {
        auto f = temp.dir.getChildFile (juce::String (size) + ".ostrapatch");
        juce::MemoryBlock zeros ((size_t) size, true);
        f.replaceWithData (zeros.getData(), zeros.getSize());
        return f;
    };

    // The expected pairs are running totals of single and all-presets imports, not counts per
    // file. 9902 gives 1,0; 9903 is refused and leaves 1,0; 1267456 adds an all-presets import for
    // 1,1; 9616 adds a single for 2,1.
    const std::pair<int, std::pair<int, int>> cases[] = {
        { 9902, { 1, 0 } }, { 9903, { 1, 0 } }, { 1267456, { 1, 1 } }, { 9616, { 2, 1 } },
    };
    auto hintText = []
    {
        auto* hint = CommonCode::GetInstancePtr()->getHintPanel();
        return hint != nullptr ? hint->getTextLabel().getText() : juce::String();
    };
    for (auto& [size, expected] : cases)
    {
        // Equal totals before and after mean that the file went nowhere, which happens for 9903
        // only. The empty hint is checked just for 9902, the first file, since the refusal's hint
        // may still be showing when the later ones are accepted.
        const auto before = std::make_pair (singles.size(), alls.size());
        // The answer has to be in place before the click that asks for it. The dispatch is
        // deferred, so the totals are read only after the drain.
        chooser->answer = fileOfSize (size);
        window->buttonClicked (toolbar().importButton);
        ASSERT_TRUE (lumen::test::drainDeferred());
        EXPECT_EQ (singles.size(), expected.first) << size;
        EXPECT_EQ (alls.size(), expected.second) << size;
        // A file of no preset file's size is refused with a word to the user.
        if (before == std::make_pair (singles.size(), alls.size()))
            EXPECT_EQ (hintText(), juce::translate ("Not A Preset File")) << size;
        else if (size == 9902)
            EXPECT_TRUE (hintText().isEmpty());
    }
    // The pattern comes from the connected model. The folder of a chosen file is remembered and
    // handed to the next request as its starting place, so the last request began in the temporary
    // folder.
    EXPECT_EQ (chooser->lastPattern, "*.ostrapatch");
    EXPECT_EQ (CommonCode::GetInstancePtr()->getLastFileChooserDirectory(), temp.dir.getFullPathName());
    EXPECT_EQ (chooser->lastInitial, temp.dir);

    // An empty File stands for a cancelled chooser, so the totals must stay at 2 and 1.
    chooser->answer = juce::File();   // cancelled
    window->buttonClicked (toolbar().importButton);
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_EQ (singles.size(), 2);
    EXPECT_EQ (alls.size(), 1);
}

// The import chooser answers whenever the user is done: by then the device may be gone or
// another model connected, and the file must not reach the model that asked.
TEST_F (ShellFixture, AnImportFileArrivingAfterTheConnectionChangedIsNotSent)
{
    lumen::test::TempFolder temp;
    int singles = 0;
    // Both models share one counter, so a file that wrongly reached the newly connected model
    // would be counted too, not just one sent to the model that asked.
    for (int id : { DEVICE_ID_OSTRA, DEVICE_ID_OSTRAPLUS })
        shell::PanelFactory::registerImportPanel (id, [&singles] (juce::File)
        {
            ++singles;
            return std::make_unique<shell::KivOverlayPanel> (shell::KivOverlayPanel::Ownership::importSlot);
        });
    auto file = temp.dir.getChildFile ("one.ostrapatch");
    // 9902 bytes is a size accepted as a single preset, so a count of 0 below can only come from
    // the changed connection, not from a refused file.
    juce::MemoryBlock zeros ((size_t) 9902, true);
    ASSERT_TRUE (file.replaceWithData (zeros.getData(), zeros.getSize()));
    // Makes the chooser keep its callback in held instead of answering, so that each case can
    // change the connection between the request and the answer.
    chooser->holdOpen = true;

    struct Case { const char* what; std::function<void()> meanwhile; int sent; };
    const Case cases[] = {
        { "unchanged", [] {}, 1 },
        { "disconnected", [] { postConnectionState (0); }, 0 },
        { "another model", [this] { postConnectionState (0); connectAs (DEVICE_ID_OSTRAPLUS); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        singles = 0;
        // Every case starts from Ostra again, since the one before may have ended disconnected or
        // on the other model.
        connectAs (DEVICE_ID_OSTRA);
        window->buttonClicked (toolbar().importButton);
        ASSERT_TRUE (chooser->held != nullptr);
        c.meanwhile();
        // Takes the callback out before calling it, which leaves held empty, so the next case's
        // check proves that a new request was made.
        auto done = std::exchange (chooser->held, nullptr);
        done (file);
        ASSERT_TRUE (lumen::test::drainDeferred());
        EXPECT_EQ (singles, c.sent);
    }
}

// The after-read burst goes out a moment after the last read; a port lost in that moment has
// already said "not connected", and the burst must not undo it.
TEST_F (ShellFixture, TheAfterReadBurstClaimsNoConnectionWithoutOpenPorts)
{
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    // The premise of the test: with both ports open the burst would be free to report a
    // connection, and the zero count below would mean nothing.
    ASSERT_FALSE (midiIO->isInputOpen() && midiIO->isOutputOpen());
    BusRecorder bus;
    buspost::afterReadBurst();
    ASSERT_TRUE (lumen::test::drainDeferred());
    EXPECT_EQ (bus.count (NOTIFY_CURRENT_PRESET_LOADED), 1) << "the panels still fill from the mirror";
    EXPECT_EQ (bus.count (NOTIFY_CONNECTION_STATE), 0);
    EXPECT_FALSE (window->isConnected());
}

TEST_F (ShellFixture, ValueTipsShowTheConnectedModelsStoredValue)
{
    connectAs (DEVICE_ID_OSTRA);
    auto* mirror = UserDataOstra::GetInstancePtr();
    const auto cc = mirror->getCurrentPresetMidiCC (MODULE_AMP, 0);
    ASSERT_NE (cc, 0);
    // Stores 63 under the controller number that the tip is then asked for. The call is given only
    // that number, so the text "63" has to come from the mirror.
    mirror->setCurrentPresetMidiCCValue (cc, 63);
    juce::Component knob;
    knob.setSize (40, 40);
    auto* services = CommonCode::GetInstancePtr();
    services->lastBlockChangeTime = 0;
    services->showGlobalTips (&knob, cc, 2);
    ASSERT_NE (services->getTipsComponent(), nullptr);
    EXPECT_EQ (services->getTipsComponent()->getText(), "63");
    // Takes the tip down while the local component it points at still exists.
    services->removeGlobalTips();
}

TEST_F (ShellFixture, AToolbarButtonsHintGoesWhenItsPanelOpens)
{
    // The hint stands below the button, where the panel it opens shows its first entry.
    connectAs (DEVICE_ID_OSTRA);
    auto t = toolbar();
    auto* services = CommonCode::GetInstancePtr();
    for (auto* button : { t.save, t.exportButton, t.preset })
    {
        const auto now = juce::Time::getCurrentTime();
        // Calls the handler directly, as if the pointer had just entered, and the tip is up when
        // it returns. The asserts make sure there is a hint to remove, or the later check would
        // pass for nothing.
        button->mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                                              button, button, now, {}, now, 0, false));
        ASSERT_NE (services->getTipsComponent(), nullptr);
        ASSERT_EQ (services->getTipsComponent()->getTarget(), button);
        // triggerClick posts a message instead of running the handler, so the panel opens only
        // during the drain.
        button->triggerClick();
        ASSERT_TRUE (lumen::test::drainDeferred());
        EXPECT_TRUE (window->havePanel()) << button->getTips();
        EXPECT_EQ (services->getTipsComponent(), nullptr) << button->getTips();
        window->closePanel();
    }

    // Another component's bubble stays when a button is pressed.
    juce::Component knob;
    knob.setSize (40, 40);
    // The tip now belongs to another component. Pressing a button may remove only a tip whose
    // target is that button, so this one has to survive the panel opening.
    services->showGlobalTips (&knob, "63", 2);
    t.preset->triggerClick();
    ASSERT_TRUE (lumen::test::drainDeferred());
    ASSERT_NE (services->getTipsComponent(), nullptr);
    EXPECT_EQ (services->getTipsComponent()->getTarget(), &knob);
    services->removeGlobalTips();
    window->closePanel();
}

TEST_F (ShellFixture, EditsOfTempoAndNameReachTheMirror)
{
    connectAs (DEVICE_ID_OSTRA);
    BusRecorder bus;
    auto t = toolbar();

    // 500 is above the upper limit and is cut to 480. The scene stores it as two 7-bit parts, high
    // first: 480 = 3 x 128 + 96, so byte 91 holds 3 and byte 92 holds 0x60. The synchronous
    // notification completes the edit before the next line reads it.
    t.tempo->setText ("500", juce::sendNotificationSync);
    EXPECT_EQ (t.tempo->getText(), "480");
    const auto scene = UserDataOstra::GetInstancePtr()->getCurrentSceneBytes();
    EXPECT_EQ (scene[91], 3);
    EXPECT_EQ (scene[92], 0x60);
    EXPECT_EQ (scene[90], 3);

    // Two edits give two notifications, because the empty one is also reported even though it
    // restores "Lead". The name's first character lies at byte 106 of the scene.
    t.presetName->setText ("Lead", juce::sendNotificationSync);
    t.presetName->setText ("", juce::sendNotificationSync);   // an empty name brings the last one back
    EXPECT_EQ (t.presetName->getText(), "Lead");
    EXPECT_EQ (bus.count (NOTIFY_PRESET_NAME_EDITED), 2);
    EXPECT_EQ (UserDataOstra::GetInstancePtr()->getCurrentSceneBytes()[106], 'L');
}

TEST_F (ShellFixture, RenamesAndSceneControllersPostOnlyWhatTheModelPosts)
{
    // A rename marks the preset edited where the model's name store does (not on Cindra, which
    // writes the name into its one scene silently); a scene controller from the device shows the
    // new scene's tempo and volume only on the models whose presets hold a master volume.
    const struct { int device; int editedOnRename, tempoOnScene; } cases[] = {
        { DEVICE_ID_OSTRA, 1, 1 }, { DEVICE_ID_OSTRAPLUS, 1, 1 }, { DEVICE_ID_ELVAR, 1, 0 },
        { DEVICE_ID_BORELPLUS, 1, 0 }, { DEVICE_ID_CINDRA, 0, 0 },
    };
    constexpr int sceneController = 70;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        auto* mirror = device::framingAMirror (c.device);
        ASSERT_NE (mirror, nullptr);
        // A negative entry means this model has no place to assign the scene controller, so
        // nothing is set. Otherwise controller 70 is assigned to it before connecting, so that the
        // message below is recognised.
        if (const int entry = mirror->traits.cc.sceneEntry; entry >= 0)
            ASSERT_TRUE (mirror->setCCOfEntry (entry, (uint8_t) sceneController));
        connectAs (c.device);
        lumen::test::pumpFor (20);   // what earlier steps posted for later
        BusRecorder bus;
        // The device id in the name makes each rename differ from the one before it, so it is a
        // real change in every case.
        toolbar().presetName->setText ("Renamed " + juce::String (c.device), juce::sendNotificationSync);
        // A controller message travels as one int, controller number in the high byte and value in
        // the low: (70 << 8) | 1 = 17921. The size passed along is the 4 bytes of that int.
        int scene = (sceneController << 8) | 1;
        juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &scene, 4);
        lumen::test::pumpFor (20);
        EXPECT_EQ (bus.count (NOTIFY_PRESET_NAME_EDITED), 1);
        EXPECT_EQ (bus.count (NOTIFY_PRESET_EDITED), c.editedOnRename);
        EXPECT_EQ (bus.count (NOTIFY_TEMPO_VOLUME_CHANGED), c.tempoOnScene);
        KivMidi::GetInstancePtr()->getMidiIO()->removeAllMsgInList();
        postConnectionState (0);
    }
}

TEST_F (ShellFixture, MidiDevicePanelSpeaksEveryLanguage)
{
    auto* languages = LanguageManager::GetInstancePtr();
    // Walks the component tree depth first, which gives the same order for every panel, so index i
    // is the same label in each language. The text of the empty input box is added separately
    // because it is not the text of a label. The walker is a std::function so that it can call
    // itself.
    auto textsOf = [] (MidiDevicePanel& panel)
    {
        juce::StringArray texts;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c))
                texts.add (label->getText());
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (panel);
        texts.add (panel.getInputBox().getTextWhenNoChoicesAvailable());
        return texts;
    };
    ASSERT_TRUE (languages->setType (1));
    MidiDevicePanel englishPanel;
    const auto english = textsOf (englishPanel);
    ASSERT_TRUE (english.contains ("MIDI Device") && english.contains ("(no choices)")) << english.joinIntoString (", ");

    for (int type = 2; type <= 10; ++type)
    {
        ASSERT_TRUE (languages->setType (type));
        // A new panel is built after each switch, so its texts are fetched with that language set.
        // Differing from English is all that is checked, not whether the translation is right;
        // labels that are empty in English are skipped.
        MidiDevicePanel panel;
        const auto texts = textsOf (panel);
        ASSERT_EQ (texts.size(), english.size());
        for (int i = 0; i < texts.size(); ++i)
            if (english[i].isNotEmpty())
                EXPECT_NE (texts[i], english[i]) << "language " << type;
    }
    languages->setType (1);
}

TEST_F (ShellFixture, MidiDevicePanelOpensFromTheIconAndClosesOnConnect)
{
    backend->addInputPort ("Some Synth");
    // Read before the panel exists. The white popup colour has to live in the panel's own look and
    // feel, or opening the panel would recolour every other popup menu.
    const auto defaultBackground = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId);

    auto icon = toolbar().midiIcon->getBounds().getCentre();
    // The click goes to the window, not to the icon, because the window's own mouse handler opens
    // the panel.
    click (*window, icon);
    auto* panel = window->getMidiDevicePanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 980, 768));
    EXPECT_EQ (panel->getInputBox().getNumItems(), 1);
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), defaultBackground);
    EXPECT_EQ (panel->getPopupLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colours::white);
    lumen::test::keepSnapshot (window->createComponentSnapshot (window->getLocalBounds()), "midi-device-panel.png");

    click (*window, icon);   // a second panel is never opened
    EXPECT_EQ (window->getMidiDevicePanel(), panel);

    click (*panel, { 100, 100 });   // on the card: nothing
    // Closing is deferred, so time is given for a wrong close to happen before the panel is
    // checked.
    lumen::test::pumpFor (10);
    EXPECT_NE (window->getMidiDevicePanel(), nullptr);
    // The panel must still exist right after the click. Deleting it inside its own mouseDown would
    // leave the helper calling mouseUp on a dead component.
    click (*panel, { 900, 700 });   // outside the card: closed on the next turn
    EXPECT_NE (window->getMidiDevicePanel(), nullptr);
    ASSERT_TRUE (lumen::test::drainMessageThread());
    EXPECT_EQ (window->getMidiDevicePanel(), nullptr);

    click (*window, icon);
    ASSERT_NE (window->getMidiDevicePanel(), nullptr);
    // Not being connected is the state the panel was opened in, so state 0 leaves it alone. A
    // connection removes it at once, without pumping.
    postConnectionState (0);
    EXPECT_NE (window->getMidiDevicePanel(), nullptr);
    connectAs (DEVICE_ID_OSTRA);
    EXPECT_EQ (window->getMidiDevicePanel(), nullptr);
}

TEST_F (ShellFixture, DeviceControllersForVolumeAndSceneOnOstra)
{
    auto* mirror = UserDataOstra::GetInstancePtr();
    // Assigns controller 7 to the volume entry and 70 to the scene entry, so the messages below
    // are matched through the mirror's own table.
    ASSERT_TRUE (mirror->setCCOfEntry (77, 7));
    ASSERT_TRUE (mirror->setCCOfEntry (80, 70));
    connectAs (DEVICE_ID_OSTRA);
    BusRecorder bus;

    // Carries value 64 for the volume. The scene byte changes before the call returns, while the
    // notification that the preset was edited comes later and has to be waited for.
    int volume = (7 << 8) | 64;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &volume, 4);
    EXPECT_EQ (mirror->getCurrentSceneBytes()[89], 64);
    EXPECT_TRUE (lumen::test::pumpUntil ([&bus] { return bus.count (NOTIFY_PRESET_EDITED) == 1; }));

    int scene = (70 << 8) | 1;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &scene, 4);
    EXPECT_EQ (bus.count (NOTIFY_TEMPO_VOLUME_CHANGED), 1);

    // Controller 9 is assigned to neither entry above, so the count has to stay at 1.
    int other = (9 << 8) | 1;
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &other, 4);
    EXPECT_EQ (bus.count (NOTIFY_TEMPO_VOLUME_CHANGED), 1);
}

TEST_F (ShellFixture, BorelsMasterVolumeFollowsController64)
{
    auto* borel = UserDataBorel::GetInstancePtr();
    // Starts from 50, a value no case expects, so the first 77 must come from the controller.
    borel->setCurrentPresetMasterVolume (50);
    connectAs (DEVICE_ID_BOREL);
    BusRecorder bus;
    // The neighbours 63 and 65 must be ignored, so 77 stays both in the data and on the bar. The
    // last row checks that 0 is taken as a real volume.
    const struct { int controller, value, shown; } cases[] = { { 64, 77, 77 }, { 63, 10, 77 }, { 65, 11, 77 }, { 64, 0, 0 } };
    for (const auto& c : cases)
    {
        int payload = (c.controller << 8) | c.value;
        juce::KivMessageManager::postNotification (NOTIFY_DEVICE_CC, &payload, 4);
        EXPECT_EQ (borel->getGlobalParameters()[2], c.shown) << c.controller;
        EXPECT_EQ (toolbar().volume->getCurrentVolume(), c.shown) << c.controller;
    }
    // Lets deferred notifications arrive before they are counted. A sum of zero means that neither
    // kind was posted.
    lumen::test::pumpFor (20);
    EXPECT_EQ (bus.count (NOTIFY_TEMPO_VOLUME_CHANGED) + bus.count (NOTIFY_PRESET_EDITED), 0);
}

TEST_F (ShellFixture, ModelsWithoutAMasterVolumeLeaveTheBarAndThePatchLevelAlone)
{
    // Cindra, BorelPlus and Elvar keep the patch level's master and (Cindra) its place in the
    // chain at bytes 88 and 89, where the Ostra family keeps its master volume: neither the
    // toolbar nor a store through the bar's path reads or writes them.
    for (const auto& model : lumen::catalogue::models())
    {
        // The models come from the catalogue, so one added with a hidden master volume is tested
        // without a change here. It must then have a mirror of this family, or the test stops.
        if (! lumen::catalogue::toolbarFactsFor (model.deviceId)->hidesMasterVolume)
            continue;   // the models without a master volume
        const int device = model.deviceId;
        SCOPED_TRACE (device);
        auto* mirror = device::framingAMirror (device);
        ASSERT_NE (mirror, nullptr);
        // 66 and 1 serve as markers. They differ from the 5 put on the bar and the 40 stored
        // below, so a read into the bar or a write into either byte would show.
        mirror->setCurrentSceneByte (88, 66);
        mirror->setCurrentSceneByte (89, 1);
        connectAs (device);
        auto t = toolbar();
        t.volume->setVolume (5.0f);
        // These two notifications normally refill the toolbar from the mirror. The bar staying at
        // 5 shows that neither marker was read as a volume.
        juce::KivMessageManager::postNotification (NOTIFY_TEMPO_VOLUME_CHANGED, nullptr, 0);
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        EXPECT_EQ (t.volume->getCurrentVolume(), 5);

        // On these models the call has to leave the scene untouched; 40 must appear in neither
        // byte.
        mirror->setCurrentPresetMasterVolume (40);
        const auto scene = mirror->getCurrentSceneBytes();
        EXPECT_EQ (scene[88], 66);
        EXPECT_EQ (scene[89], 1);
        postConnectionState (0);
    }
}

TEST_F (ShellFixture, TheStoredLanguageIsAppliedOnConnect)
{
    auto* languages = LanguageManager::GetInstancePtr();
    for (int model : { DEVICE_ID_OSTRA, DEVICE_ID_BOREL, DEVICE_ID_CINDRA })
    {
        SCOPED_TRACE (model);
        languages->setType (1);
        languages->updateCurrentLanguage();
        postConnectionState (0);

        // 0xFF stands for no stored choice, so connecting keeps the current language.
        LocalUserConfig::setLanguageType (0xFF);
        connectAs (model);
        EXPECT_EQ (languages->getType(), 1);

        LocalUserConfig::setLanguageType (12);   // not a language: refused whole
        connectAs (model);
        EXPECT_EQ (languages->getType(), 1);

        // The model is still connected here, so connecting again without a disconnect is enough to
        // apply the stored language. The notice is translated too, although it is hidden while
        // connected; the second check rules out a translation that falls back to the English text.
        LocalUserConfig::setLanguageType (4);
        connectAs (model);
        EXPECT_EQ (languages->getType(), 4);
        EXPECT_EQ (toolbar().connectNotice->getText(), juce::translate ("USB Connect"));
        EXPECT_NE (toolbar().connectNotice->getText(), "Please Connect The Modeler With USB");
    }
    // The stored choice and the current language are shared, so both are put back for whatever
    // runs next.
    LocalUserConfig::setLanguageType (0xFF);
    languages->setType (1);
    languages->updateCurrentLanguage();
}

TEST_F (ShellFixture, ADroppedRequestShowsAHint)
{
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_NOT_ANSWERING, nullptr, 0);
    auto* magnifier = window->getMagnifier();
    KivHintPanel* hint = nullptr;
    for (auto* child : magnifier->getChildren())
        if (auto* h = dynamic_cast<KivHintPanel*> (child))
            hint = h;
    ASSERT_NE (hint, nullptr);
    EXPECT_TRUE (hint->isVisible());
    EXPECT_TRUE (hint->getTextLabel().getText().contains ("not answering"));
    // A SafePointer turns null when its component is deleted, so this waits for the hint to be
    // destroyed, not merely hidden. The longer limit leaves it time to do so.
    juce::Component::SafePointer<juce::Component> shown (hint);
    EXPECT_TRUE (lumen::test::pumpUntil ([&] { return shown == nullptr; }, 10000)) << "the hint takes itself down";
}

TEST_F (ShellFixture, QuittingDeletesAnOpenSettingsPanelWithoutItsCancelStepAndEndsEveryInstance)
{
    int cancels = 0;
    shell::PanelFactory::registerToolbarPanel (ToolbarPanel::settings, DEVICE_ID_BOREL,
                                               [&cancels] { return std::make_unique<CountingSettingsPanel> (cancels); });
    connectAs (DEVICE_ID_BOREL);
    window->buttonClicked (toolbar().settings);
    ASSERT_NE (window->getToolbarPanel (ToolbarPanel::settings), nullptr) << "the settings panel is open at quit";
    // Both families' protocol objects and data mirrors exist at quit.
    ASSERT_NE (KivMidiTransmissionBorel::GetInstancePtr(), nullptr);
    ASSERT_NE (device::framingAProtocol (DEVICE_ID_OSTRA), nullptr);

    // Destroying the window is the quit. The checks below use getInstanceWithoutCreating because
    // asking in the creating way could bring a deleted object back.
    window.reset();
    lumen::test::pumpFor (20);
    EXPECT_EQ (cancels, 0) << "quitting deletes the panel without its cancel step";
    EXPECT_EQ (juce::KivMessageManager::manager, nullptr);
    EXPECT_EQ (CommonCode::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (KivMidi::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (juce::KIV_MIDI_IO_Manager::sharedMidiIO, nullptr);
    EXPECT_EQ (KivMidiTransmissionBorel::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (UserDataBorel::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (KivMidiTransmissionOstra::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (UserDataOstra::getInstanceWithoutCreating(), nullptr);
}

TEST_F (ShellFixture, AReplacedSidePanelTakesItsPresetRowsWithIt)
{
    auto* main = window->getMainWindow();
    // Setting the device id directly is enough for loadPanel to choose its panels; no connection
    // is needed.
    ModelerConfig::GetInstancePtr()->setDeviceID (DEVICE_ID_OSTRA);
    main->loadPanel();
    // Safe pointers let the test ask about rows that should have been deleted without touching
    // freed memory.
    std::vector<juce::Component::SafePointer<juce::Component>> rows;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (dynamic_cast<juce::Label*> (child) != nullptr)
                rows.emplace_back (child);
            collect (*child);
        }
    };
    collect (*main->getSidePanel());
    // Without at least one row the loop at the end would pass without checking anything.
    ASSERT_FALSE (rows.empty());
    // The model is unchanged, yet the panels must be rebuilt and the old ones deleted with all
    // their children.
    main->loadPanel();
    for (auto& row : rows)
        EXPECT_EQ (row.getComponent(), nullptr) << "a preset row outlived its list";
}

TEST_F (ShellFixture, LoadPanelKeepsOnePairOfPanelsForTheCataloguesModel)
{
    auto* main = window->getMainWindow();
    ModelerConfig::GetInstancePtr()->setDeviceID (DEVICE_ID_OSTRA);
    main->loadPanel();
    juce::Component::SafePointer<juce::Component> first (main->getEditingPanel());
    main->loadPanel();
    EXPECT_EQ (first.getComponent(), nullptr) << "the first pair was deleted";
    // Two children are one side panel and one editing panel; more would mean that an old pair had
    // been left behind. The editing panel starts at x 246, exactly where the side panel ends.
    EXPECT_EQ (main->getNumChildComponents(), 2);
    EXPECT_EQ (main->getEditingPanel()->getPosition(), juce::Point<int> (246, 0));
    EXPECT_EQ (main->getSidePanel()->getBounds(), juce::Rectangle<int> (0, 0, 246, 735));

    // With no model both panels must go, and the accessor must return null rather than the deleted
    // panel.
    ModelerConfig::GetInstancePtr()->setDeviceID (DEVICE_ID_NONE);
    main->loadPanel();
    EXPECT_EQ (main->getNumChildComponents(), 0);
    EXPECT_EQ (main->getEditingPanel(), nullptr);
}

TEST_F (ShellFixture, EveryKeyReachesTheBusAndIsConsumed)
{
    struct KeyRecorder final : juce::KivMessageManagerListener
    {
        // Overriding one overload hides the base class's others, so the using line below makes
        // them visible again. The size is checked before the data is read as an int.
        void handleNotification (int id, void* data, int size) override
        {
            if (id == NOTIFY_KEY_PRESSED && size == 4)
                codes.add (*static_cast<int*> (data));
        }
        using juce::KivMessageManagerListener::handleNotification;
        juce::Array<int> codes;
    } keys;
    juce::KivMessageManager::getInstance()->addListener (&keys);

    // Returning true tells JUCE that the key was used, so it is not offered to other components.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('t')));
    EXPECT_EQ (keys.codes, juce::Array<int> ({ juce::KeyPress::spaceKey, 't' }));
    // The recorder is a local object, so it has to leave the listener list before it goes out of
    // scope.
    juce::KivMessageManager::getInstance()->removeListener (&keys);
}

// A chooser asked to open in a folder that is not there (the IR export's desktop on a machine
// without one) opens where the user last was, else at home; a file to save keeps its name.
TEST (ShellFileChooserStart, AMissingFolderGivesTheLastFolderElseHome)
{
    lumen::test::TempFolder files;
    const auto last = files.dir.getChildFile ("last");
    ASSERT_TRUE (last.createDirectory());
    // Only the path is made; the folder is deliberately never created.
    const auto missing = files.dir.getChildFile ("Desktop");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    struct Case { juce::File named, lastFolder, expected; };
    // Existence alone does not decide. Neither Cab.wav nor Desktop exists in the temporary folder,
    // yet the first is kept as a file to save and the second is taken as a missing folder and
    // gives the last one. When a file's folder is missing, only the folder is replaced, so the
    // name Cab.wav survives; home is used when the last folder is missing or empty.
    const Case cases[] = {
        { files.dir, last, files.dir },                                                     // an existing folder
        { files.dir.getChildFile ("Cab.wav"), last, files.dir.getChildFile ("Cab.wav") },   // a file in one
        { missing.getChildFile ("Cab.wav"), last, last.getChildFile ("Cab.wav") },
        { missing.getChildFile ("Cab.wav"), missing, home.getChildFile ("Cab.wav") },
        { missing, last, last },
        { missing, juce::File(), home },
        { juce::File(), last, last },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ShellFileChooser::startingLocation (c.named, c.lastFolder), c.expected) << c.named.getFullPathName();
}

// A chooser asked for by a panel closes, unanswered, when the panel goes first; one answered
// before, or replaced by a later request (one chooser at a time), is not closed for it.
TEST (ShellFileChooserOwner, TheChooserClosesWithThePanelThatAskedForIt)
{
    /** One chooser at a time, as the system's: a request replaces the open one. */
    struct OneAtATime final : ShellFileChooser
    {
        // Holds the callback of the request now open and is empty when none is. Assigning a new
        // one drops the earlier request unanswered.
        std::function<void (juce::File)> open;
        int closes = 0;
        void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&, std::function<void (juce::File)> done) override
        {
            // Tells the base class about every new request, so that a panel whose request has been
            // replaced does not close the newer one. Saving goes through this function too and so
            // reports itself the same way.
            requestOpened();
            open = std::move (done);
        }
        void chooseFileToSave (const juce::String& t, const juce::File& f, const juce::String& p, std::function<void (juce::File)> done) override
        {
            chooseFileToOpen (t, f, p, std::move (done));
        }
        void closeChooser() override
        {
            ++closes;
            open = nullptr;
        }
    };
    struct Case { const char* what; std::function<void (OneAtATime&)> beforeThePanelGoes; int closes; bool chosenArrives; };
    // Still open: the panel's end closes the chooser once and nothing arrives. Answered first: the
    // callback is taken out and run, so one file arrives and nothing is left to close. Replaced:
    // the open request belongs to someone else, so it is not closed, and the late answer goes to
    // its callback and not to the panel's.
    const Case cases[] = {
        { "still open", [] (OneAtATime&) {}, 1, false },
        { "answered first", [] (OneAtATime& c) { std::exchange (c.open, nullptr) (juce::File ("/tmp/x.wav")); }, 0, true },
        { "replaced by a later request", [] (OneAtATime& c) { c.chooseFileToOpen ("other", {}, "*", [] (juce::File) {}); }, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Shared ownership keeps the chooser alive for the checks while it is also installed as
        // the current one.
        auto chooser = std::make_shared<OneAtATime>();
        ShellFileChooser::set (chooser);
        auto panel = std::make_unique<juce::Component>();
        int chosen = 0;
        ShellFileChooser::get().chooseFileToOpenFor (*panel, "wav", {}, "*.wav", [&chosen] (juce::File) { ++chosen; });
        c.beforeThePanelGoes (*chooser);
        // The panel's destruction is the event under test; nothing else tells the chooser that its
        // owner has gone.
        panel.reset();
        EXPECT_EQ (chooser->closes, c.closes);
        if (chooser->open != nullptr)
            chooser->open (juce::File ("/tmp/late.wav"));   // a late answer reaches no panel
        EXPECT_EQ (chosen, c.chosenArrives ? 1 : 0);
        // Uninstalls the local chooser, so that no later request reaches the one from this case.
        ShellFileChooser::set (nullptr);
    }
}
