#pragma once

#include <gtest/gtest.h>
#include "CommonCode.h"
#include "LanguageManager.h"
#include "MainWindow.h"
#include "ShellFileChooser.h"
#include "ShellModels.h"
#include "ShellPanels.h"
#include "StandaloneFilterWindow.h"
#include "catalogue/ModelerConfig.h"
#include "link/HotPlugSource.h"
#include "link/KivMidi.h"
#include "link/NotificationId.h"
#include "support/TestSupport.h"

/** Answers the shell's file chooser with a fixed file (File() = cancelled) and records the request. */
struct FakeFileChooser final : ShellFileChooser
{
    juce::File answer;
    juce::String lastPattern;
    juce::File lastInitial;
    int requests = 0;

    /** When set, an open request is kept in `held` instead of being answered. */
    bool holdOpen = false;
    std::function<void (juce::File)> held;
    /** Held requests closed unanswered (their panel went). */
    int closed = 0;

    void chooseFileToOpen (const juce::String&, const juce::File& initial, const juce::String& pattern,
                           std::function<void (juce::File)> done) override
    {
        if (holdOpen)
        {
            ++requests;
            held = std::move (done);
            return;
        }
        answerLater (initial, pattern, std::move (done));
    }

    void chooseFileToSave (const juce::String&, const juce::File& initial, const juce::String& pattern,
                           std::function<void (juce::File)> done) override
    {
        ++saveRequests;
        answerLater (initial, pattern, std::move (done));
    }

    int saveRequests = 0;

protected:
    void closeChooser() override
    {
        if (held != nullptr)
            ++closed;
        held = nullptr;
    }

private:
    void answerLater (const juce::File& initial, const juce::String& pattern, std::function<void (juce::File)> done)
    {
        ++requests;
        lastPattern = pattern;
        lastInitial = initial;
        juce::MessageManager::callAsync ([done = std::move (done), f = answer] { done (f); });
    }
};

/** Records the ids posted on the bus. */
struct BusRecorder final : juce::KivMessageManagerListener
{
    BusRecorder() { juce::KivMessageManager::getInstance()->addListener (this); }
    ~BusRecorder() override
    {
        if (auto* bus = juce::KivMessageManager::manager)
            bus->removeListener (this);
    }
    void handleNotification (int id, void*, int) override { ids.add (id); }
    using juce::KivMessageManagerListener::handleNotification;
    int count (int id) const { return (int) std::count (ids.begin(), ids.end(), id); }
    juce::Array<int> ids;
};

/** The panels the shell tests open: the shell registers none of its own (the program's entry
    wires the real ones in), so every kind a model has gets a plain overlay, and each model an
    editing panel and a side list with one preset row. */
inline void registerPlainPanels()
{
    using shell::ToolbarPanel;
    struct SideList final : juce::Component
    {
        SideList()
        {
            setSize (246, 735);
            row.setBounds (0, 0, 235, 28);
            addAndMakeVisible (row);
        }
        juce::Label row { {}, "1" };
    };
    for (auto& model : shell::modelRows())
    {
        for (auto kind : { ToolbarPanel::settings, ToolbarPanel::saveAs, ToolbarPanel::presetList, ToolbarPanel::exportPanel,
                           ToolbarPanel::saveSelect, ToolbarPanel::pedal, ToolbarPanel::drumLoop, ToolbarPanel::capture })
            if (shell::modelHasToolbarPanel (kind, model.deviceId))
                shell::PanelFactory::registerToolbarPanel (kind, model.deviceId, [] { return std::make_unique<shell::KivOverlayPanel>(); });
        shell::PanelFactory::registerModelPanels (model.deviceId,
                                                  [] { auto c = std::make_unique<juce::Component>(); c->setSize (734, 735); return c; },
                                                  [] { return std::make_unique<SideList>(); });
    }
}

/** The whole shell over the virtual MIDI backend with fast port polling, torn down by the
    window's own destructor after each test. */
class ShellFixture : public ::testing::Test
{
protected:
    std::shared_ptr<juce::VirtualMidiPortBackend> backend = std::make_shared<juce::VirtualMidiPortBackend>();
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    std::unique_ptr<StandaloneFilterWindow> window;

    void SetUp() override
    {
        juce::MidiPortBackend::setDefault (backend);
        juce::HotPlugSource::setDefault (std::make_shared<juce::FakeHotPlugSource>());
        ShellFileChooser::set (chooser);
        LanguageManager::GetInstancePtr()->setType (1);

        // A dispatcher and port object left by a test of another fixture (the protocol links
        // keep theirs for the whole program) go first, in the shell's order, so that the
        // window's dispatcher is made with this test's port object.
        if (KivMidi::getInstanceWithoutCreating() != nullptr)
        {
            juce::KIV_MIDI_IO_Manager::sharedMidiIO.reset();
            KivMidi::DestroyInstance();
        }
        auto io = std::make_unique<juce::KIV_MIDI_IO>();
        juce::KIV_MIDI_IO::Timings fast;
        fast.pollInterval = 10;
        fast.pollDelay = 5;
        fast.pollWindow = 60000;
        io->setTimings (fast);
        juce::KIV_MIDI_IO_Manager::sharedMidiIO = std::move (io);

        registerPlainPanels();
        window = std::make_unique<StandaloneFilterWindow> ("Lumenfold", juce::Colours::black, false);
    }

    void TearDown() override
    {
        // What the test left posted runs with its own window: a notice handed over late
        // (a stored value's "preset edited") must not reach the next test's bus.
        lumen::test::drainMessageThread();
        window.reset();   // the program's teardown
        shell::PanelFactory::reset();
        ShellFileChooser::set (nullptr);
        juce::HotPlugSource::setDefault (nullptr);
        juce::MidiPortBackend::setDefault (nullptr);
    }

    StandaloneFilterWindow::Toolbar toolbar() const { return window->getToolbar(); }

    static void postConnectionState (uint8_t state)
    {
        juce::KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &state, 1);
    }

    /** The connected look for a model, as the after-read burst leaves it. */
    void connectAs (int deviceId)
    {
        ModelerConfig::GetInstancePtr()->setDeviceID (deviceId);
        postConnectionState (1);
    }
};
