#include "MainWindow.h"
#include "link/DelayedCalls.h"
#include "CommonCode.h"
#include "device/ModelDevice.h"
#include "ShellConstants.h"
#include "ShellPanels.h"
#include "StandaloneFilterWindow.h"
#include "catalogue/ModelCatalogueData.h"
#include "catalogue/ModelerConfig.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "protocol/BusPost.h"

namespace
{
juce::String portNameFor (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
{
    // An identifier no longer listed has no name.
    for (auto& p : ports)
        if (identifier.isNotEmpty() && p.identifier == identifier)
            return p.name;
    return {};
}
} // namespace

namespace shell
{
juce::String currentApplicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();
    return applicationVersion;
}
} // namespace shell

MainWindow::MainWindow()
{
    CommonCode::GetInstancePtr();
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();

    // The catalogue's names: every model's ports, and those of the maker's further devices.
    const auto names = lumen::catalogue::autoConnectPortNames();
    midiIO->setAutoConnectMidiDevice (names[0], names[0], this);
    for (int i = 1; i < names.size(); ++i)
        midiIO->addAutoConnectMidiDevcie (names[i], names[i]);
    midiIO->portListeners.addIfNotAlreadyThere (this);
    midiIO->startAutoConnect();
    for (auto ids : juce::KivLibUSBManager::supportedDevices)
        midiIO->addUSBListener (ids.vendorId, ids.productId);

    juce::KivMessageManager::getInstance()->addListener (this);
    setSize (980, 735);
}

MainWindow::~MainWindow()
{
    // Normally the port object and the bus are gone by now (teardown order); when the window
    // is destroyed earlier (tests), no callback may reach it afterwards.
    if (auto* bus = juce::KivMessageManager::manager)
        bus->removeListener (this);
    if (auto& midiIO = juce::KIV_MIDI_IO_Manager::sharedMidiIO)
        midiIO->portListeners.remove (this);

    removePanels();
}

void MainWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1f2932));
}

void MainWindow::resized()
{
    if (editingPanel != nullptr)
        editingPanel->setTopLeftPosition (246, 0);
    if (sidePanel != nullptr)
        sidePanel->setTopLeftPosition (0, 0);
}

void MainWindow::handleNotification (juce::String name, void*, int)
{
    if (name != NOTIFY_NAME_MIDI_DEVICE_CHANGE)
        return;

    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    if (! midiIO->isInputOpen() || ! midiIO->isOutputOpen())
    {
        performPortLoss();
        return;
    }

    auto& backend = midiIO->getBackend();
    const auto inputName = portNameFor (backend.getInputDevices(), midiIO->getInputIdentifier());
    const auto outputName = portNameFor (backend.getOutputDevices(), midiIO->getOutputIdentifier());

    if (auto* model = shell::recogniseModel (inputName, outputName))
    {
        // A repeated notice for the ports already connected, not opened since, must not queue
        // the whole burst again. A port opened again (the same one picked by hand in the MIDI
        // device panel) emptied the queue: that connection starts over.
        // A connect that ended because the device did not answer starts afresh on any port event.
        if (connection.model == model && connection.inputId == midiIO->getInputIdentifier()
            && connection.outputId == midiIO->getOutputIdentifier()
            && connection.portChanges == midiIO->getPortChangeCount() && ! connection.unanswered)
            return;

        connection = { midiIO->getInputIdentifier(), midiIO->getOutputIdentifier(), model, midiIO->getPortChangeCount(), inputName };
        connectModel (*model, inputName);
        return;
    }

    // Ports that name no model: nothing is done, but the ports of the last connection are no
    // longer the open ones, so picking them again connects afresh.
    connection = {};
    stopTimer();
}

void MainWindow::connectModel (const shell::ModelRow& model, const juce::String& inputName, bool retry)
{
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();

    // A new connection starts from an empty queue and an unlocked editor: what an earlier
    // device left queued or refused does not carry over.
    stopTimer();
    midiIO->removeAllMsgInList();
    if (! retry)
        connection.unanswered = false;
    const auto attempt = ++connectAttempts;
    CommonCode::GetInstancePtr()->setLockApp (false);

    auto* device = device::forId (model.deviceId);
    jassert (device != nullptr);   // every recognised model has one
    if (device == nullptr)
        return;
    auto* target = &device->connect();
    target->prepareMirror (inputName);
    ModelerConfig::GetInstancePtr()->initConfig (inputName);
    target->registerListener();

    // The connect ends connected only when every request of its burst was answered: a dropped
    // one ends it as not answering, and the completion of the current preset's read, which the
    // protocol object still calls then, no longer counts.
    auto dropped = std::make_shared<std::atomic<bool>> (false);
    auto burst = target->connectBurst (shell::currentApplicationVersion().toStdString());
    // One transfer: the link drops the rest of the burst, unsent, with the request that went
    // unanswered, so a device that stopped answering does not see every later request sent and
    // dropped in turn.
    {
        juce::KIV_MIDI_IO::ScopedTransfer transfer;
        transfer.getTransfer()->quiet = true;   // the connect tells of its silence itself, once
        for (size_t i = 0; i < burst.size(); ++i)
        {
            auto& request = burst[i];
            juce::KIV_MIDI_IO::SendData::Completion completion;
            if (request.carriesCompletion)
                completion = [dropped, needsData = request.completionCarriesRead] (int type, void* data, unsigned long)
                {
                    // MIDI input thread (or the send thread, from a drop).
                    if (dropped->load() || (needsData && data == nullptr))
                        return;
                    postAfterReadBurstLater (type);
                };

            auto failed = [inner = std::move (request.failed), dropped, safe = juce::Component::SafePointer<MainWindow> (this), attempt] (const juce::KIV_MIDI_IO::SendData& d)
            {
                // Send thread; the rest of the burst is gone already.
                dropped->store (true);
                if (inner)
                    inner (d);
                juce::MessageManager::callAsync ([safe, attempt] {
                    if (safe != nullptr)
                        safe->connectUnanswered (attempt);
                });
            };
            const int sends = retry && i == 0 ? 1 : juce::KIV_MIDI_IO::SendData::defaultMaxSends;
            midiIO->addOutputMessageFromData (request.bytes.data(), (int) request.bytes.size(),
                                              std::move (request.check), std::move (completion), 1000,
                                              std::move (failed), sends);
        }
    }

    if (retry)
        return;

    loadPanel();

    juce::String portName (inputName);
    juce::KivMessageManager::postNotification (NOTIFY_DEVICE_MODEL_READY, &portName, (int) sizeof (juce::String));
}

void MainWindow::connectUnanswered (juce::uint32 attempt)
{
    if (attempt != connectAttempts || connection.model == nullptr)
        return;   // a later connect, or the ports went meanwhile
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    midiIO->removeAllMsgInList();
    if (! connection.unanswered)
    {
        // A window still showing an earlier connect of these ports shows it as not connected:
        // nothing can be saved over the device from a connect that could not read it. One that
        // was not connected keeps the model's picture.
        connection.unanswered = true;
        auto* shell = findParentComponentOfClass<StandaloneFilterWindow>();
        if (shell == nullptr || shell->isConnected())
        {
            uint8_t state = 0;
            juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &state, 1);
        }
        juce::KivMessageManager::postNotification (NOTIFY_CONNECT_UNANSWERED, nullptr, 0);
        juce::KivMessageManager::postNotification (NOTIFY_DEVICE_NOT_ANSWERING, nullptr, 0);
    }
    startTimer (juce::jmax (1, midiIO->getTimings().pollInterval));
}

void MainWindow::timerCallback()
{
    stopTimer();
    if (! connection.unanswered || connection.model == nullptr)
        return;
    auto* midiIO = KivMidi::GetInstancePtr()->getMidiIO();
    if (! midiIO->isInputOpen() || ! midiIO->isOutputOpen())
        return;
    connectModel (*connection.model, connection.inputName, true);
}

void MainWindow::performPortLoss()
{
    connection = {};
    stopTimer();

    uint8_t state = 0;
    juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &state, 1);
    CommonCode::GetInstancePtr()->closePopupPanel();
    KivMidi::GetInstancePtr()->removeAllListeners();
}

void MainWindow::afterMidiDataComming (int type, void*, int)
{
    postAfterReadBurstLater (type);
}

void MainWindow::postAfterReadBurstLater (int type)
{
    if (type != 2 || CommonCode::GetInstancePtr()->getLockApp())
        return;

    juce::KivDelayedCalls::callAfterDelay (1, [] { buspost::afterReadBurst(); });
}

void MainWindow::removePanels()
{
    if (editingPanel != nullptr)
        removeChildComponent (editingPanel.get());
    if (sidePanel != nullptr)
        removeChildComponent (sidePanel.get());
    editingPanel.reset();
    sidePanel.reset();
}

void MainWindow::loadPanel()
{
    removePanels();

    const int deviceId = ModelerConfig::GetInstancePtr()->getDeviceID();
    if (shell::modelForDeviceId (deviceId) != nullptr)
    {
        editingPanel = shell::PanelFactory::createEditingPanel (deviceId);
        addAndMakeVisible (editingPanel.get());
        sidePanel = shell::PanelFactory::createSidePanel (deviceId);
        addAndMakeVisible (sidePanel.get());
    }
    resized();
}
