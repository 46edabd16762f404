/*
 * Steps a key number with two buttons, shows its picture and passes the step on. buttonClicked
 * finds the controller number, moves currentIndex, redraws through showIndex, then sends the value
 * and stores it in the connected mirror; updatePlistIndex takes the opposite direction and only
 * shows. Without a controller number or a connected mirror the step stays on the display.
 */
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

namespace
{
const char* keySetPattern (KivHarmonyLEDComponent::KeyPictures set)
{
    switch (set)
    {
        case KivHarmonyLEDComponent::KeyPictures::setA: return WidgetArtwork::harmonyKeySetA;
        case KivHarmonyLEDComponent::KeyPictures::setB: return WidgetArtwork::harmonyKeySetB;
        case KivHarmonyLEDComponent::KeyPictures::none: break;
    }
    return nullptr;
}
} // namespace

KivHarmonyLEDComponent::KivHarmonyLEDComponent (KeyPictures set) : keyPictures (set)
{
    addAndMakeVisible (background);
    background.setBounds (0, 0, 51, 61);

    const auto left = widgetServices::image (WidgetArtwork::harmonyLeft);
    const auto right = widgetServices::image (WidgetArtwork::harmonyRight);
    addAndMakeVisible (downButton);
    downButton.addListener (this);
    setKivImageButtonImages (downButton, left, left, widgetServices::image (WidgetArtwork::harmonyLeftDown));
    downButton.setBounds (0, 61, 26, 18);
    addAndMakeVisible (upButton);
    upButton.addListener (this);
    setKivImageButtonImages (upButton, right, right, widgetServices::image (WidgetArtwork::harmonyRightDown));
    upButton.setBounds (27, 61, 26, 18);

    addAndMakeVisible (ledImage);
    ledImage.setBounds (5, 15, 42, 32);
    background.setImage (widgetServices::image (WidgetArtwork::harmonyPanel));

    // With the set none no picture is loaded, so showIndex finds every index out of range and the
    // LED stays empty.
    if (const char* pattern = keySetPattern (keyPictures))
        for (int k = 0; k < numKeys; ++k)
            keyImages.add (widgetServices::image (juce::String::formatted (pattern, k)));
    setSize (51, 79);
}

KivHarmonyLEDComponent::~KivHarmonyLEDComponent() = default;

void KivHarmonyLEDComponent::bindController (int cc)
{
    ccNumber = cc;
    fixedController = true;
}

void KivHarmonyLEDComponent::showIndex()
{
    const auto picture = juce::isPositiveAndBelow (currentIndex, keyImages.size()) ? keyImages[currentIndex] : juce::Image();
    if (ledImage.getImage() != picture)
        ledImage.setImage (picture);
}

void KivHarmonyLEDComponent::updatePlistIndex (int index)
{
    // Kept as received, even outside 0..11; a later step brings it back into range.
    currentIndex = index;
    showIndex();
}

// An out-of-range value steps only toward the range and lands on its edge: 20 goes down to 11, -3
// goes up to 0, while the other button does nothing. There is no wrap at either end, and a press
// without a change returns before anything is sent.
void KivHarmonyLEDComponent::buttonClicked (juce::Button* button)
{
    // The controller follows the block's model, read from the control id at each step
    // unless the panel bound a fixed one.
    if (! fixedController && keyPictures != KeyPictures::none)
    {
        if (auto* mirror = widgetServices::connectedMirror())
        {
            // An id of "3 5" asks for block 3, parameter 5; a missing part reads as 0.
            const auto parts = juce::StringArray::fromTokens (getComponentID(), " ", {});
            ccNumber = mirror->getCurrentPresetMidiCC (parts[0].getIntValue(), (juce::uint8) (parts[1].getIntValue() & 0xff));
        }
    }

    // The key never leaves C..B, also when the display showed an out-of-range device value.
    if (button == &downButton && currentIndex > minIndex)
        currentIndex = juce::jmin (currentIndex - 1, maxIndex);
    else if (button == &upButton && currentIndex < maxIndex)
        currentIndex = juce::jmax (currentIndex + 1, minIndex);
    else
        return;

    showIndex();
    if (ccNumber < 0)
        return;
    if (auto* mirror = widgetServices::connectedMirror())
    {
        widgetServices::sendController (*mirror, ccNumber, currentIndex);
        mirror->setCurrentPresetMidiCCValue ((juce::uint8) ccNumber, (juce::uint8) currentIndex);
    }
}

void KivHarmonyLEDComponent::enablementChanged()
{
    // Only hides the picture; the index stays, so the same key returns on enabling.
    ledImage.setVisible (isEnabled());
}
