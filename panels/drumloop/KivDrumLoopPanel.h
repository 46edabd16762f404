#pragma once

#include "app/ShellPanels.h"
#include "device/DrumLoopDevice.h"
#include "panels/drumloop/DrumLoopLogic.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivCustomMenu.h"
#include "widgets/KivIRFaderComponent.h"
#include "widgets/KivKnob.h"
#include "widgets/KivToggleLanguage.h"

#include <functional>
#include <memory>

/** The drum machine and looper panel: style, start and stop, tempo (typed, tapped, stepped with
    the arrow keys and, where the edition allows, the mouse wheel), drum level and tone, and the
    looper's transport, level, record mode and mono/stereo. One implementation for the five
    models that have a drum machine; the per-model classes (KivDrumLoopPanelOstra, ...) only
    name their edition (KivDrumLoopPanelEditions.h).

    Every change is written into the data mirror's drum or loop block first and then sent: one
    control change on the field's CC-table entry, or the whole block through the protocol
    object. The panel never decides the looper's state: the transport buttons send a control
    change and the display follows what the device reports (NOTIFY_DEVICE_CC,
    NOTIFY_DRUM_LOOP_STATE). The panel keeps nothing between openings. Message thread. */
class KivDrumLoopPanel : public shell::KivOverlayPanel,
                         private juce::Timer,
                         private KivKnob::Listener,
                         private KivIRFaderComponent::Listener,
                         private juce::Label::Listener,
                         private juce::Button::Listener
{
public:
    explicit KivDrumLoopPanel (const drumloop::Edition& edition);
    ~KivDrumLoopPanel() override;

    const drumloop::Edition& edition;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    /** Clamps, shows, stores and sends a tempo (the whole drum block). */
    void changeBpm (int bpm);
    /** The drum button's pictures for the on/off state of the drum block. */
    void updateDrumEnable();
    /** Shows the looper state of the loop block: locks, pictures, captions, blinking. */
    void updateLoopState();

    /** Opens the style menu at the style name. */
    void showStyleMenu();
    /** Clears and refills the style menu from the style list and the current style. */
    void buildStyleMenu();
    /** The style menu's answer: the item id (style number + 1), 0 or less for none. */
    void chooseStyle (int result);
    static void menuCallback (int result, KivDrumLoopPanel* panel);

    /** The clock of tap tempo, in monotonic milliseconds (tests inject their own). */
    void setTapClock (std::function<juce::int64()> clock) { tapClock = std::move (clock); }
    /** One blink step of the main button (what the blink timer runs every 800 ms). */
    void blinkStep() { timerCallback(); }
    bool isBlinking() const { return isTimerRunning(); }
    bool getBlinkOn() const noexcept { return blinkOn; }

    // The controls, for tests and the harness.
    juce::Component& getPanelFrame() const { return *panelFrame; }
    juce::Label& getStyleLabel() const { return *styleLabel; }
    juce::Label& getTempoLabel() const { return *tempoLabel; }
    juce::ImageButton& getDrumOnOffButton() const { return *drumOnOffButton; }
    KivKnob& getLevelKnob() const { return *levelKnob; }
    KivKnob& getBassKnob() const { return *bassKnob; }
    KivKnob& getTrebleKnob() const { return *trebleKnob; }
    KivIRFaderComponent& getLoopLevelFader() const { return *loopLevelFader; }
    juce::ImageButton& getLoopMainButton() const { return *loopMainButton; }
    juce::ImageButton& getLoopStopButton() const { return *loopStopButton; }
    juce::ImageButton& getLoopClearButton() const { return *loopClearButton; }
    juce::ImageButton& getLoopUndoButton() const { return *loopUndoButton; }
    juce::Label& getLoopMainLabel() const { return *loopMainLabel; }
    juce::Label& getLoopUndoLabel() const { return *loopUndoLabel; }
    juce::Label& getDrumTitleLabel() const { return *drumTitleLabel; }
    juce::Label& getLoopTitleLabel() const { return *loopTitleLabel; }
    KivToggleLanguage& getLoopMonoStereoToggle() const { return *loopMonoStereoToggle; }
    KivToggleLanguage& getLoopRecordModeToggle() const { return *loopRecordModeToggle; }
    KivButtonLanguage& getTapButton() const { return *tapButton; }
    KivCustomMenu& getStyleMenu() noexcept { return styleMenu; }
    /** The transport pictures shown now (normal, pressed) of a transport button. */
    std::pair<drumloop::Picture, drumloop::Picture> shownPictures (const juce::Button& button) const;
    /** The style list's texts, translated. */
    const juce::StringArray& getStyleNames() const noexcept { return styleNames; }

    /** Simulates what the buttons do when clicked (tests and the harness). */
    void clickButton (juce::Button& button) { buttonClicked (&button); }
    void moveKnob (KivKnob& knob, float value);
    void moveLoopLevel (int value);
    void typeTempo (const juce::String& text);

protected:
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;
    void overlayNotification (int id, void* data, int size) override;

private:
    void timerCallback() override;
    void kivKnobValueChanged (KivKnob*) override;
    void kivKnobMouseEnter (KivKnob*) override {}
    void irFaderValueChanged (KivIRFaderComponent*) override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;

    void refresh();
    void deviceControlChange (int number, int value);
    void keyPressedOnWindow (int keyCode);
    void sendControl (device::DrumLoopDevice::Control control, int value);
    /** The model's drum and looper facet. */
    device::DrumLoopDevice& drumLoop() const;
    void setPictures (juce::ImageButton& button, drumloop::Picture normal, drumloop::Picture pressed);
    void setButtonImages (juce::ImageButton& button, const juce::String& normal, const juce::String& pressed);
    void tip (juce::Component* target, int value, int placement);

    uint8_t drumByte (int index) const;
    void setDrumByte (int index, int value);
    uint8_t loopByte (int index) const;
    void setLoopByte (int index, int value);

    juce::StringArray styleNames;
    KivCustomMenu styleMenu;
    drumloop::TapTempo tapTempo;
    std::function<juce::int64()> tapClock;
    bool blinkOn = true;
    std::map<const juce::Button*, std::pair<drumloop::Picture, drumloop::Picture>> shown;

    std::unique_ptr<juce::Component> panelFrame;
    std::unique_ptr<juce::Label> drumTitleLabel, tempoTitleLabel, loopTitleLabel, loopLevelTitleLabel;
    std::unique_ptr<juce::Label> styleLabel, tempoLabel;
    std::unique_ptr<juce::ImageButton> drumOnOffButton;
    std::unique_ptr<juce::Label> levelKnobLabel, bassKnobLabel, middleKnobLabel, trebleKnobLabel, volLabel;
    std::unique_ptr<KivKnob> levelKnob, bassKnob, middleKnob, trebleKnob;
    std::unique_ptr<KivIRFaderComponent> loopLevelFader;
    std::unique_ptr<juce::ImageButton> loopMainButton, loopStopButton, loopClearButton, loopUndoButton;
    std::unique_ptr<juce::Label> loopMainLabel, loopStopLabel, loopClearLabel, loopUndoLabel;
    std::unique_ptr<KivToggleLanguage> loopMonoStereoToggle, loopRecordModeToggle;
    std::unique_ptr<KivButtonLanguage> tapButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivDrumLoopPanel)
    JUCE_DECLARE_NON_COPYABLE (KivDrumLoopPanel)
};
