#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The harmony key display (51 x 79): an LED panel showing the key C..B and two arrow buttons
    that step it. Each step is queued to the device and stored in the connected model's data
    mirror. The control id ("block parameter") names the parameter, unless the panel binds a
    fixed controller (bindController). Message thread only. */
class KivHarmonyLEDComponent : public juce::Component,
                               public juce::Button::Listener
{
public:
    static constexpr int numKeys = 12;

    /** The key pictures of the model's display (its panel row's choice). */
    enum class KeyPictures { none, setA, setB };

    explicit KivHarmonyLEDComponent (KeyPictures keyPictures);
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

    /** Sends and stores every step as control change `cc`, whatever the control id says. */
    void bindController (int cc);

    /** CC number sent on a step; -1 until known (nothing is sent without it). */
    int ccNumber = -1;

private:
    void showIndex();

    const KeyPictures keyPictures;
    bool fixedController = false;
    int currentIndex = 0, minIndex = 0, maxIndex = numKeys - 1;
    juce::Array<juce::Image> keyImages;
    juce::ImageComponent background;
    juce::ImageButton downButton, upButton;
    juce::ImageComponent ledImage;
};
