#include "ShellFixture.h"
#include "MidiDevicePanel.h"
#include "ShellModels.h"
#include "protocol/framingA/UserDataOstra.h"
#include "tests/sim/SimulatedDevice.h"

using lumen::sim::SimRequest;

namespace
{
bool logHas (lumen::sim::SimulatedDevice& device, const std::vector<uint8_t>& bytes)
{
    for (auto& e : device.getLog())
        if (! e.fromDevice && e.bytes == bytes)
            return true;
    return false;
}

/** The user picks, in a box of the MIDI device panel, the port that is open. The box shows
    nothing selected, as when the panel was opened before automatic connection opened the port
    (the boxes change only on refresh), so the pick is a real choice that opens the port anew. */
void pickOpenPortAgain (juce::ComboBox& box)
{
    const int id = box.getSelectedId();
    ASSERT_NE (id, 0) << "the open port is listed";
    box.setSelectedId (0, juce::dontSendNotification);
    box.setSelectedId (id, juce::sendNotificationSync);
}

/** Waits without pumping the message loop, so no timer (no port poll) runs meanwhile. */
bool waitOffMessageLoop (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) lumen::test::giveUpMs (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

class ShellWithDevice : public ShellFixture
{
protected:
    lumen::sim::SimulatedOstra device;

    void TearDown() override
    {
        device.unplug();
        ShellFixture::TearDown();
    }

    bool waitConnected (int timeoutMs = 20000)
    {
        return lumen::test::pumpUntil ([this] { return window->isConnected(); }, timeoutMs);
    }
};

TEST_F (ShellWithDevice, PluggingAnOstraConnectsAndUnpluggingShowsTheConnectNotice)
{
    BusRecorder bus;
    device.plugInto (backend);
    ASSERT_TRUE (waitConnected()) << device.dumpLog();

    auto* main = window->getMainWindow();
    ASSERT_NE (main->getConnectedModel(), nullptr);
    EXPECT_EQ (main->getConnectedModel()->deviceId, DEVICE_ID_OSTRA);
    EXPECT_EQ (ModelerConfig::GetInstancePtr()->getDeviceID(), DEVICE_ID_OSTRA);
    ASSERT_NE (main->getEditingPanel(), nullptr);
    EXPECT_EQ (main->getEditingPanel()->getPosition(), juce::Point<int> (246, 0));
    ASSERT_NE (main->getSidePanel(), nullptr);
    EXPECT_EQ (main->getSidePanel()->getBounds(), juce::Rectangle<int> (0, 0, 246, 735));

    // The whole burst went out once, in order, the current preset last.
    EXPECT_EQ (device.requestCount (SimRequest::versionQuery), 1);
    EXPECT_EQ (device.requestCount (SimRequest::editorVersion), 1);
    EXPECT_EQ (device.requestCount (SimRequest::irRecordRead), 128);
    EXPECT_EQ (device.requestCount (SimRequest::presetRead), 384);
    EXPECT_EQ (device.requestCount (SimRequest::libraryRecordRead), 24);
    EXPECT_EQ (device.requestCount (SimRequest::currentPresetRead), 3);
    EXPECT_EQ (bus.count (NOTIFY_DEVICE_MODEL_READY), 1);
    const int after[] = { NOTIFY_PRESET_NAMES_CHANGED, NOTIFY_TEMPO_VOLUME_CHANGED, NOTIFY_PRESET_LIST_CHANGED,
                          NOTIFY_SIDE_LIST_SCROLL, NOTIFY_CURRENT_PRESET_LOADED, NOTIFY_CONNECTION_STATE };
    const int first = bus.ids.indexOf (NOTIFY_PRESET_NAMES_CHANGED);
    ASSERT_GE (first, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (bus.ids[first + i], after[i]);

    // The toolbar shows the device's current preset.
    const auto expectedName = device.withState ([this] (auto& s) { return s.presetName (s.currentPreset(), device.traits()); });
    EXPECT_EQ (toolbar().presetName->getText(), juce::String (expectedName));
    EXPECT_EQ (toolbar().tempo->getText(),
               juce::String (device.withState ([this] (auto& s) { return s.tempo (device.traits()); })));

    // A repeated "MIDI Device Change" for the same ports queues nothing again. The IR read-backs
    // that the connect queued for a fresh cache may still run: let them end first.
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }, 20000));
    juce::KivMessageManager::postNotification (juce::String (NOTIFY_NAME_MIDI_DEVICE_CHANGE), nullptr, 0);
    lumen::test::pumpFor (50);
    EXPECT_EQ (KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages(), 0);
    EXPECT_EQ (device.requestCount (SimRequest::versionQuery), 1);

    // A tempo edit goes to the device.
    toolbar().tempo->setText ("500", juce::sendNotificationSync);
    EXPECT_TRUE (lumen::test::pumpUntil ([this] {
        return logHas (device, { 0xF0, 0x43, 0x58, 0x70, 0x03, 0x01, 0x03, 0x60, 0x03, 0, 0, 0, 0, 0, 0xF7 });
    }));

    // A rename goes to the device's current preset and is acknowledged.
    const int current = device.withState ([] (auto& s) { return s.currentPreset(); });
    const int namesBefore = bus.ids.size();
    toolbar().presetName->setText ("Clean Tone", juce::sendNotificationSync);
    EXPECT_TRUE (lumen::test::pumpUntil ([this, current] {
        return logHas (device, { 0xF0, 0x43, 0x58, 0x70, 0x12, 0x01, (uint8_t) current, 'C', 'l', 'e', 'a', 'n', ' ', 'T', 'o',
                                 'n', 'e', 0, 0, 0, 0, 0, 0, 0xF7 });
    }));
    EXPECT_TRUE (lumen::test::pumpUntil ([] { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }));
    EXPECT_EQ (device.requestCount (SimRequest::rename), 1);
    // Once the device confirmed it, the stored preset has the new name and the preset lists hear of it.
    EXPECT_TRUE (lumen::test::pumpUntil ([current] {
        return UserDataOstra::GetInstancePtr()->getUserPresetName (current) == "Clean Tone";
    }));
    EXPECT_TRUE (lumen::test::pumpUntil ([&bus, namesBefore] {
        for (int i = namesBefore; i < bus.ids.size(); ++i)
            if (bus.ids[i] == NOTIFY_PRESET_NAMES_CHANGED)
                return true;
        return false;
    }));

    device.unplug();
    ASSERT_TRUE (lumen::test::pumpUntil ([this] { return ! window->isConnected(); }, 5000));
    EXPECT_TRUE (toolbar().backdrop->isVisible());
    EXPECT_TRUE (toolbar().connectNotice->isVisible());
    EXPECT_FALSE (toolbar().settings->isVisible());
    EXPECT_EQ (KivMidi::GetInstancePtr()->getNumListeners(), 0);
    EXPECT_NE (main->getEditingPanel(), nullptr) << "the last model's panels stay";
}

TEST_F (ShellWithDevice, ARefusedVersionLocksOnlyThatConnection)
{
    device.refuseEditorVersion (true);
    device.plugInto (backend);
    ASSERT_TRUE (lumen::test::pumpUntil ([this] { return toolbar().versionError->isVisible(); }, 20000)) << device.dumpLog();
    lumen::test::pumpUntil ([this] { return device.requestCount (SimRequest::currentPresetRead) == 3; }, 20000);
    lumen::test::pumpFor (50);
    EXPECT_FALSE (window->isConnected());
    EXPECT_TRUE (CommonCode::GetInstancePtr()->getLockApp());

    device.unplug();
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return ! KivMidi::GetInstancePtr()->getMidiIO()->isInputOpen(); }, 5000));
    device.refuseEditorVersion (false);
    device.replug();
    ASSERT_TRUE (waitConnected()) << device.dumpLog();
    EXPECT_FALSE (CommonCode::GetInstancePtr()->getLockApp());
}

// A device whose ports open but that answers nothing: the connect ends at its first request
// instead of sending every request of the burst five times, the toolbar says that the device
// does not answer, and the connect is tried again (its first request once per try) until the
// device answers; a port event starts it afresh.
TEST_F (ShellWithDevice, ASilentDeviceEndsTheConnectWithItsHintAndIsConnectedOnceItAnswers)
{
    for (const bool byPortEvent : { false, true })
    {
        SCOPED_TRACE (byPortEvent ? "a port event" : "the next try");
        BusRecorder bus;
        device.clearLog();
        const int versionsBefore = device.requestCount (SimRequest::versionQuery);
        device.setGlobalFault (lumen::sim::SimFault::silence());
        device.plugInto (backend);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return bus.count (NOTIFY_CONNECT_UNANSWERED) == 1; }, 20000)) << device.dumpLog();
        EXPECT_GE (device.requestCount (SimRequest::versionQuery) - versionsBefore, juce::KIV_MIDI_IO::SendData::defaultMaxSends);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return device.requestCount (SimRequest::versionQuery) - versionsBefore
                                                              > juce::KIV_MIDI_IO::SendData::defaultMaxSends + 1; }, 20000));
        for (const auto& e : device.getLog())
            EXPECT_TRUE (e.fromDevice || e.kind == SimRequest::versionQuery) << "nothing after the unanswered first request";
        EXPECT_EQ (bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 1);
        EXPECT_TRUE (toolbar().connectNotice->isVisible());
        EXPECT_EQ (toolbar().connectNotice->getText(), juce::translate ("The device is not answering."));
        EXPECT_FALSE (window->isConnected());

        device.clearFaults();
        if (byPortEvent)
            juce::KivMessageManager::postNotification (juce::String (NOTIFY_NAME_MIDI_DEVICE_CHANGE), nullptr, 0);
        ASSERT_TRUE (waitConnected (30000)) << device.dumpLog();
        EXPECT_EQ (toolbar().connectNotice->getText(), juce::translate ("USB Connect"));

        device.unplug();
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return ! window->isConnected() && ! KivMidi::GetInstancePtr()->getMidiIO()->isInputOpen(); }, 5000));
    }
}

// Refresh in the MIDI device panel while the connect burst runs lists the ports again and
// leaves the connection and its queue alone, so the connect still ends.
TEST_F (ShellWithDevice, RefreshDuringTheConnectBurstStillConnects)
{
    // The burst waits at its first preset read, unanswered until the Refresh has run: the
    // link's whole wait keeps the read from running out of sendings before then on a loaded
    // machine, which would start the connect again.
    const lumen::test::ScopedFullDeviceTime fullWait;
    device.setFault (SimRequest::presetRead, lumen::sim::SimFault::silence());
    device.plugInto (backend);
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return device.requestCount (SimRequest::presetRead) > 0; }, 20000));

    MidiDevicePanel panel;
    panel.getRefreshButton().triggerClick();
    ASSERT_TRUE (lumen::test::drainMessageThread());   // the click has run
    EXPECT_GT (midiIO->getNumPendingMessages(), 0) << "the burst is still queued";
    device.clearFaults();
    ASSERT_TRUE (waitConnected (30000)) << device.dumpLog();
    EXPECT_EQ (device.requestCount (SimRequest::versionQuery), 1);
}

// Picking the open port again by hand opens it anew, and closing the old one empties the queue:
// the whole connect runs again, so the program never sits connected with its burst lost.
TEST_F (ShellWithDevice, PickingTheOpenPortAgainDuringTheBurstRunsTheWholeConnectAgain)
{
    device.plugInto (backend);
    const int presets = device.traits().presetCount;

    for (bool input : { true, false })
    {
        SCOPED_TRACE (input ? "input picked again" : "output picked again");
        // The burst stops at its first preset read, which the device leaves unanswered until the
        // port has been picked, however slow the machine is.
        device.setFault (SimRequest::presetRead, lumen::sim::SimFault::silence());
        const int versions = device.requestCount (SimRequest::versionQuery);
        const int readsBefore = device.requestCount (SimRequest::presetRead);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return device.requestCount (SimRequest::presetRead) > readsBefore; }, 20000))
            << device.dumpLog();

        MidiDevicePanel panel;
        ASSERT_FALSE (window->isConnected()) << "the burst still runs";
        pickOpenPortAgain (input ? panel.getInputBox() : panel.getOutputBox());
        const int readsAtPick = device.requestCount (SimRequest::presetRead);
        device.clearFaults();

        ASSERT_TRUE (waitConnected (30000)) << device.dumpLog();
        EXPECT_EQ (device.requestCount (SimRequest::versionQuery), versions + 2);
        EXPECT_GE (device.requestCount (SimRequest::presetRead) - readsAtPick, presets * 3) << "every preset read again";
        EXPECT_TRUE (window->isConnected());
        for (int slot = 0; slot < presets; ++slot)
            EXPECT_EQ (UserDataOstra::GetInstancePtr()->getUserPresetName (slot),
                       juce::String (device.withState ([&] (auto& s) { return s.presetName (slot, device.traits()); })))
                << "slot " << slot;

        // The next round starts from a fresh plug, whose burst runs while the port is picked.
        device.unplug();
        ASSERT_TRUE (lumen::test::pumpUntil ([this] { return ! window->isConnected(); }, 5000));
        device.replug();
    }
}

// A device pulled and plugged in again under the same port names has new ports; the handles the
// program holds are dead. Picking the ports by hand opens the new ones, so the connect reaches it.
TEST_F (ShellWithDevice, PickingThePortsOfADeviceThatCameBackOpensItsNewPorts)
{
    device.plugInto (backend);
    ASSERT_TRUE (waitConnected()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }, 20000));
    const int versions = device.requestCount (SimRequest::versionQuery);

    // From here until the connect reached the device the message loop is not pumped, so no port
    // poll can notice the dead handles and open the new ports itself.
    device.unplug();
    device.replug();
    MidiDevicePanel panel;
    pickOpenPortAgain (panel.getInputBox());
    pickOpenPortAgain (panel.getOutputBox());
    EXPECT_TRUE (waitOffMessageLoop ([&] { return device.requestCount (SimRequest::versionQuery) == versions + 1; }, 20000))
        << device.dumpLog();
}

// A connected device whose ports are picked again and that then answers nothing: the window no
// longer shows the earlier connect as the device's, so nothing can be saved over it.
TEST_F (ShellWithDevice, AConnectedDeviceThatNoLongerAnswersItsNewConnectIsShownNotConnected)
{
    device.plugInto (backend);
    ASSERT_TRUE (waitConnected()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }, 20000));
    EXPECT_TRUE (toolbar().save->isVisible());

    BusRecorder bus;
    device.setGlobalFault (lumen::sim::SimFault::silence());
    MidiDevicePanel panel;
    pickOpenPortAgain (panel.getInputBox());
    ASSERT_TRUE (lumen::test::pumpUntil ([&] { return bus.count (NOTIFY_CONNECT_UNANSWERED) == 1; }, 20000)) << device.dumpLog();
    EXPECT_FALSE (window->isConnected());
    EXPECT_FALSE (toolbar().save->isVisible());
    EXPECT_EQ (toolbar().connectNotice->getText(), juce::translate ("The device is not answering."));
    EXPECT_EQ (bus.count (NOTIFY_DEVICE_NOT_ANSWERING), 1);
}

// Two units of one model show the same port names; each is picked by its identifier, so the
// unit picked in the MIDI device panel is the one that is opened and connected.
TEST_F (ShellWithDevice, TwoUnitsOfOneModelArePickedByTheirIdentifiers)
{
    lumen::sim::SimulatedOstra second (2);
    device.plugInto (backend, {}, "unit-1");
    second.plugInto (backend, {}, "unit-2");
    ASSERT_TRUE (waitConnected()) << device.dumpLog();
    ASSERT_TRUE (lumen::test::pumpUntil ([] { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }, 20000));
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();

    for (const juce::String wanted : { "unit-2", "unit-1" })
    {
        SCOPED_TRACE (wanted);
        if (midiIO->getInputIdentifier() == wanted && midiIO->getOutputIdentifier() == wanted)
            continue;   // auto-connect opened this one: the other round picks it back
        auto& unit = wanted == "unit-1" ? device : second;
        auto& other = wanted == "unit-1" ? second : device;
        const int reads = unit.requestCount (SimRequest::presetRead);

        MidiDevicePanel panel;
        for (auto* box : { &panel.getInputBox(), &panel.getOutputBox() })
        {
            ASSERT_EQ (box->getNumItems(), 2);
            EXPECT_NE (box->getItemText (0), box->getItemText (1)) << "the two units can be told apart";
            // The panel lists the ports in the backend's order: unit-1, then unit-2.
            box->setSelectedId (wanted == "unit-1" ? 1 : 2, juce::sendNotificationSync);
        }
        EXPECT_EQ (midiIO->getInputIdentifier(), wanted);
        EXPECT_EQ (midiIO->getOutputIdentifier(), wanted);
        // The connect of the pair picked reads every preset of the unit picked.
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return unit.requestCount (SimRequest::presetRead) >= reads + unit.traits().presetCount
                                                          && window->isConnected(); }, 30000))
            << unit.dumpLog();
        ASSERT_TRUE (lumen::test::pumpUntil ([] { return KivMidi::GetInstancePtr()->getMidiIO()->getNumPendingMessages() == 0; }, 20000));
        const int otherReads = other.requestCount (SimRequest::presetRead);
        // The toolbar shows the picked unit's own tempo once the connect's refresh has run; an
        // edit typed before that would be overwritten by it (or match the text already shown).
        const int shownTempo = unit.withState ([&] (auto& s) { return s.tempo (unit.traits()); });
        ASSERT_NE (shownTempo, 140);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return toolbar().tempo->getText() == juce::String (shownTempo); }, 20000))
            << "the toolbar shows the picked unit's tempo";
        toolbar().tempo->setText ("140", juce::sendNotificationSync);
        ASSERT_TRUE (lumen::test::pumpUntil ([&] { return unit.withState ([&] (auto& s) { return s.tempo (unit.traits()); }) == 140; }))
            << "an edit reaches the unit picked";
        EXPECT_EQ (other.requestCount (SimRequest::presetRead), otherReads);
    }
    second.unplug();
}
