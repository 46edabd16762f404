#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An image button that shows its translated hint text in a bubble below itself when the
    mouse enters it. Its owner sets the pictures with setKivImageButtonImages. */
class KivImageButton : public juce::ImageButton
{
public:
    explicit KivImageButton (const juce::String& hintText = {});
    ~KivImageButton() override;

    void setTips (const juce::String& text) { tips = text; }
    const juce::String& getTips() const noexcept { return tips; }

    void mouseEnter (const juce::MouseEvent&) override;
    /** The hint goes once the button is pressed: what it opens lies where the bubble stands. */
    void clicked (const juce::ModifierKeys&) override;

private:
    juce::String tips;
};
