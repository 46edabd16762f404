/*
 * Shows a message on a card in the middle of a dimmed panel, with a title and an OK button. The
 * constructor fills the children and sets the size, which makes resized() place them. Painting and
 * layout both start from getCardBounds(), so the card and its contents move together. The button
 * only asks CommonCode to close the panel.
 */
#include "KivCutNewsPanel.h"
#include "CommonCode.h"
#include "LanguageManager.h"

namespace
{
// A fraction of the size plus a pixel offset: at (980, 0.5, -230) is 490 - 230 = 260.
int at (int size, double fraction, int offset) { return juce::roundToInt (size * fraction) + offset; }
} // namespace

KivCutNewsPanel::KivCutNewsPanel (const juce::String& text)
{
    auto* services = CommonCode::GetInstancePtr();
    const int language = LanguageManager::GetInstancePtr()->getType();

    titleLabel.setText (juce::translate ("Connection Lost"), juce::dontSendNotification);
    titleLabel.setFont (LanguageManager::getLabelFont (language, true).withHeight (18.0f));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
    addAndMakeVisible (titleLabel);

    // A box of several lines: the news wraps rather than shrinks.
    textLabel.setText (text, juce::dontSendNotification);
    textLabel.setFont (LanguageManager::getLabelFont (language, false).withHeight (16.0f));
    textLabel.setJustificationType (juce::Justification::centred);
    textLabel.setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
    // A scale of 1 forbids squeezing the letters to fit a line.
    textLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (textLabel);

    okButton.setImages ("UI_Button_OK_N", "UI_Button_OK_O", "UI_Button_OK_D", services->getCurrentLanguageSuffix());
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    setSize (980, 768);
}

KivCutNewsPanel::~KivCutNewsPanel() = default;

juce::Rectangle<int> KivCutNewsPanel::getCardBounds() const
{
    // The offsets are half the card's size, which centres it: at 980 x 768 it starts at (260,
    // 274).
    return { at (getWidth(), 0.5, -230), at (getHeight(), 0.5, -110), 460, 220 };
}

void KivCutNewsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colour (0xffebebeb));
    g.fillRoundedRectangle (getCardBounds().toFloat(), 5.0f);
}

void KivCutNewsPanel::resized()
{
    const auto card = getCardBounds();
    titleLabel.setBounds (card.getX() + 20, card.getY() + 16, card.getWidth() - 40, 30);
    // The text ends 162 pixels below the card's top and the button starts at 172, so a taller text
    // box would soon run into it.
    textLabel.setBounds (card.getX() + 24, card.getY() + 52, card.getWidth() - 48, 110);
    okButton.setBounds (card.getCentreX() - 62, card.getBottom() - 48, 124, 33);
}

void KivCutNewsPanel::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        CommonCode::GetInstancePtr()->closeCutNews();
}
