#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/KivButtonLanguage.h"

/** The news of an operation that a lost connection cut: a card over the dimmed window with a
    title, what the operation left on the device, and an OK button. It stays until the user
    closes it. Owned by CommonCode; message thread only. */
class KivCutNewsPanel : public juce::Component,
                        public juce::Button::Listener
{
public:
    /** `text`: the news, already in the user's language. */
    explicit KivCutNewsPanel (const juce::String& text);
    ~KivCutNewsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The card as painted, in the panel's coordinates. */
    juce::Rectangle<int> getCardBounds() const;

    juce::Label& getTitleLabel() { return titleLabel; }
    juce::Label& getTextLabel() { return textLabel; }
    juce::Button& getOkButton() { return okButton; }

private:
    juce::Label titleLabel;
    juce::Label textLabel;
    KivButtonLanguage okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivCutNewsPanel)
};
