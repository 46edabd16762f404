/*
 * Walks the drum and looper panel through its states by clicking its own buttons and taking a
 * picture after the steps of interest. Each click goes through one helper, which runs the message
 * loop until the outgoing queue is empty and the device's mirrored looper byte shows the expected
 * state. The steps build on each other: the looper must be idle first, and recording, playing and
 * overdubbing must come before undo and redo.
 */
#include "tools/LumenfoldSim/walks/DrumLoopWalk.h"
#include "panels/drumloop/KivDrumLoopPanel.h"
#include "tools/LumenfoldSim/walks/PanelWalk.h"

#include "app/CommonCode.h"
#include "app/StandaloneFilterWindow.h"
#include "link/KivMidi.h"
#include "device/DrumLoopDevice.h"
#include "device/ModelDevice.h"

namespace drumlooppanel
{
namespace
{
// Dispatching messages rather than sleeping lets timers, repaints and device replies go on during
// the wait.
void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
using editing::settleUntil;
juce::Button& drumButton (KivDrumLoopPanel& p) { return p.getDrumOnOffButton(); }
juce::Button& mainButton (KivDrumLoopPanel& p) { return p.getLoopMainButton(); }
juce::Button& stopButton (KivDrumLoopPanel& p) { return p.getLoopStopButton(); }
juce::Button& clearButton (KivDrumLoopPanel& p) { return p.getLoopClearButton(); }
juce::Button& undoButton (KivDrumLoopPanel& p) { return p.getLoopUndoButton(); }
juce::Button& recordModeToggle (KivDrumLoopPanel& p) { return p.getLoopRecordModeToggle(); }
} // namespace

juce::Array<juce::File> walkDrumLoopPanel (StandaloneFilterWindow& window, const juce::File& folder, const juce::String& prefix)
{
    juce::Array<juce::File> written;
    auto shoot = [&] (const char* state) { editing::writeShot (window, folder.getChildFile (prefix + "_" + state + ".png"), written); };

    folder.createDirectory();
    window.closePanel();
    // A hint of an earlier screen goes first.
    settleUntil ([] { return CommonCode::GetInstancePtr()->getHintPanel() == nullptr; }, 5000);
    window.buttonClicked (window.getToolbar().drumLoop);
    settle (200);
    // Weak pointer, because the panel may be deleted while a nested message loop runs; it is
    // checked again after such waits.
    juce::Component::SafePointer<KivDrumLoopPanel> panel (dynamic_cast<KivDrumLoopPanel*> (window.getToolbarPanel (shell::ToolbarPanel::drumLoop)));
    if (panel == nullptr)
        return written;

    auto* io = KivMidi::GetInstancePtr()->getMidiIO();
    auto& drumLoop = *device::forId (panel->edition.deviceId)->drumLoop();
    auto looperState = [&drumLoop] { return drumLoop.loopByte (1); };
    // Clicks a button and waits until the device has taken the message and reported back.
    auto press = [&] (juce::Button& (*button) (KivDrumLoopPanel&), int expectState)
    {
        if (panel == nullptr)
            return false;
        panel->clickButton (button (*panel));
        settleUntil ([&] { return io->getNumPendingMessages() == 0 && (expectState < 0 || looperState() == expectState); }, 3000);
        settle (100);
        return panel != nullptr;
    };
    auto toIdle = [&]
    {
        if (looperState() != 0)
            press (clearButton, 0);
    };

    toIdle();
    shoot ("drumLoop");

    if (press (drumButton, -1))
        shoot ("drumLoopDrumOn");
    press (drumButton, -1);

    // The redo state is the other one of the pair 34 and 18: with an undo state of 34, the fourth
    // main press waits for 34 and the undo press for 18.
    const int undoState = panel->edition.undoOfferedState, redoState = undoState == 34 ? 18 : 34;
    // One button drives all four steps, so the rows must stay in the order in which the looper
    // moves on.
    const std::pair<int, const char*> mainSteps[] = { { 1, "drumLoopRecording" }, { 2, "drumLoopPlaying" },
                                                      { 3, "drumLoopOverdubbing" }, { undoState, "drumLoopUndoOffered" } };
    for (auto& [state, name] : mainSteps)
        if (press (mainButton, state))
            shoot (name);
    if (press (undoButton, redoState))
        shoot ("drumLoopRedoOffered");
    press (stopButton, 0);

    // Automatic recording waits for the signal before it records.
    if (panel != nullptr)
    {
        auto& toggle = panel->getLoopRecordModeToggle();
        const bool wasAuto = toggle.getToggleState();
        if (! wasAuto)
        {
            toggle.setToggleState (true, juce::dontSendNotification);
            press (recordModeToggle, -1);
        }
        if (press (mainButton, 9))
            shoot ("drumLoopWaitRec");
        press (stopButton, 0);
        // Only a mode that this walk switched on is switched back.
        if (! wasAuto && panel != nullptr)
        {
            panel->getLoopRecordModeToggle().setToggleState (false, juce::dontSendNotification);
            press (recordModeToggle, -1);
        }
    }

    window.closePanel();
    settle (100);
    return written;
}
} // namespace drumlooppanel
