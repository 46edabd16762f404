#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The harmony key display (51 x 79): an LED panel showing the key C..B and two arrow buttons
    that step it. Each step is queued to the device and stored in the connected model's data
    mirror. The control id ("block parameter") names the parameter on every model but Borel,
    whose panel writes the CC number into ccNumber. Message thread only. */
class KivHarmonyLEDComponent : public juce::Component,
                               public juce::Button::Listener
{
public:
    static constexpr int numKeys = 12;

    explicit KivHarmonyLEDComponent (int deviceId);
    ~KivHarmonyLEDComponent() override;

    /** Shows the key for a device value; sends nothing. Values outside 0..11 leave the LED empty. */
    void updatePlistIndex (int index);
    int getCurrentIndex() const noexcept { return currentIndex; }
    bool isShowingKey() const { return ledImage.getImage().isValid(); }
    /** True while a key is on the display and the digit is lit. */
    bool isDigitLit() const { return isShowingKey() && ledImage.isVisible(); }

    void buttonClicked (juce::Button*) override;
    /** The digit is lit only while the display counts as enabled (it and its parents). */
    void enablementChanged() override;

    juce::Button& getDownButton() noexcept { return downButton; }
    juce::Button& getUpButton() noexcept { return upButton; }

    /** CC number sent on a step; -1 until known (nothing is sent without it). */
    int ccNumber = -1;

private:
    void showIndex();

    const int deviceId;
    int currentIndex = 0, minIndex = 0, maxIndex = numKeys - 1;
    juce::Array<juce::Image> keyImages;
    juce::ImageComponent background;
    juce::ImageButton downButton, upButton;
    juce::ImageComponent ledImage;
};
