#pragma once

#include <atomic>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ShellModels.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"

/** The main content window: holds the connected model's editing panel and side preset list
    and runs the connect sequence on "MIDI Device Change".

    Its construction creates the dispatcher KivMidi (and with it the device link), registers
    the automatic-connection names and the USB pairs, and joins the bus as its second listener.
    Message thread, except afterMidiDataComming (MIDI input thread). */
class MainWindow : public juce::Component,
                   public juce::KivMessageManagerListener,
                   public juce::KIV_MIDI_IO::Listener,
                   private juce::Timer
{
public:
    MainWindow();
    ~MainWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** "MIDI Device Change": examines both ports; connects a recognised model or performs the
        port-loss steps. */
    void handleNotification (juce::String name, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;

    /** Completion of the connect sequence's current-preset read. MIDI input thread, inside the
        reply check: with type 2 and the editor not locked, schedules the after-read burst 1 ms
        later on the message thread. Touches no member. */
    void afterMidiDataComming (int type, void* data, int size);

    /** Replaces the editing panel and the side panel with those of the catalogue's model. */
    void loadPanel();

    juce::Component* getEditingPanel() const noexcept { return editingPanel.get(); }
    juce::Component* getSidePanel() const noexcept { return sidePanel.get(); }

    /** The model of the connection being set up or held, or null while none is. */
    const shell::ModelRow* getConnectedModel() const noexcept { return connection.model; }

private:
    /** Removes and deletes the editing panel and the side panel, where present. */
    void removePanels();

    /** Queues the connect burst. `retry`: the same ports and model again after a connect that
        was not answered; the panels stay, nothing is announced, and its first request goes out
        once (the retry timer paces the tries). */
    void connectModel (const shell::ModelRow& model, const juce::String& inputName, bool retry = false);
    /** A request of connect `attempt` went unanswered after its last send: the rest of the burst
        was dropped, the window shows the device as not connected and says it does not answer;
        the connect is tried again at the polling period while the ports stay, and starts afresh
        on a port event. Message thread. */
    void connectUnanswered (juce::uint32 attempt);
    void performPortLoss();
    /** The retry of a connect that was not answered. */
    void timerCallback() override;

    static void postAfterReadBurstLater (int type);

    std::unique_ptr<juce::Component> editingPanel, sidePanel;

    /** The ports and model the last connect sequence ran for, and the port object's change
        count then. A repeated "MIDI Device Change" for the same open ports does not run it
        again; a port opened anew, even the same one picked again by hand, emptied the queue
        and so runs the whole sequence again. */
    struct Connection
    {
        juce::String inputId, outputId;
        const shell::ModelRow* model = nullptr;
        juce::uint32 portChanges = 0;
        juce::String inputName;
        bool unanswered = false;   ///< a request of its burst went unanswered: tried again at the polling period
    } connection;

    juce::uint32 connectAttempts = 0;   ///< counts connect bursts queued (message thread)

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
