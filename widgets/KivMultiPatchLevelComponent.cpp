/*
 * Builds a panel of horizontal thumbs from a Layout and links each thumb to one entry of the
 * model's data mirror. The thumbs and background let clicks through, so the mouse handlers here
 * get positions in panel coordinates and pass them to the ThumbTrack, which decides which thumb
 * moves. A drag stores and sends a value; the update methods only move a thumb and show its tip. A
 * thumb's index is the same in the layout, the track and the display ranges.
 */
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

namespace
{
// Used for the tip text only, indexed by thumb; stored values stay 0..100. A stored 50 on the max
// thumb therefore reads 51 + 49 * 0.5 = 75.50.
const juce::NormalisableRange<float> displayRanges[3] = { { 0.0f, 50.0f }, { 51.0f, 100.0f }, { -12.0f, 12.0f } };

std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const juce::String& name, const juce::String& key,
                                        juce::Rectangle<int> bounds, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (name, juce::translate (key));
    parent.addAndMakeVisible (*label);
    label->setEditable (false, false);
    label->setFont (juce::Font (20.0f).withTypefaceStyle ("Regular"));
    label->setJustificationType (justification);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label->setBounds (bounds);
    return label;
}
} // namespace

KivMultiPatchLevelComponent::Layout KivMultiPatchLevelComponent::twoThumbLayout (int deviceId)
{
    // The -1 among the entries fills the master slot, which two thumbs leave unused.
    return { deviceId, 500, 247, 2, { 63, 155, 0 }, 63.0f, 395.0f, WidgetArtwork::patchTwoBackground, { 75, 76, -1 }, -1,
             { { "VOL_MIN", "MIN", 24, 24 }, { "VOL_MAX", "MAX", 24, 120 } } };
}

KivMultiPatchLevelComponent::Layout KivMultiPatchLevelComponent::threeThumbLayout (int deviceId, bool withPrePostToggle)
{
    Layout l { deviceId, 569, 305, 3, { 58, 145, 234 }, 93.0f, 435.0f, WidgetArtwork::patchThreeBackground, { 74, 75, 76 }, -1,
               { { "VOL_MIN", "MIN", 24, 24 }, { "VOL_MAX", "MAX", 24, 111 }, { "VOL_LEVEL", "LEVEL", 24, 200 } } };
    // The toggle needs a fourth row, so the height, the background, the entry and the caption
    // change together.
    if (withPrePostToggle)
    {
        l.height = 394;
        l.background = WidgetArtwork::patchThreeTallBackground;
        l.toggleEntry = 77;
        l.labels.push_back ({ "VOL_POSITION", "POSITION", 24, 287 });
    }
    return l;
}

KivMultiPatchLevelComponent::KivMultiPatchLevelComponent (const Layout& l)
    : layout (l), track (true, l.minThumbX, l.maxThumbX)
{
    // Added before the thumbs and captions so that it stays behind them.
    addAndMakeVisible (background);
    for (int t = 0; t < layout.numThumbs; ++t)
    {
        thumbs.push_back (std::make_unique<juce::ImageComponent>());
        addAndMakeVisible (*thumbs.back());
        thumbs.back()->setBounds (104, layout.thumbYs[t], 30, 30);
        // Thumbs join the track in layout order, which makes the index it returns usable for
        // ccEntries and displayRanges.
        track.addThumb (*thumbs.back());
    }

    // Each caption's box reaches two pixels above and below its 23-px line: the Thai face stacks
    // marks past its font's height, which the box would cut.
    for (const auto& labelSpec : layout.labels)
    {
        labels.push_back (makeLabel (*this, labelSpec.name, labelSpec.textKey, { labelSpec.x, labelSpec.y - 2, 100, 27 },
                                     juce::Justification::centredLeft));
        // The toggle is created right after the LEVEL caption and only when the layout names an
        // entry for it; elsewhere the pointer stays null and is tested before use.
        if (layout.toggleEntry >= 0 && juce::String (labelSpec.name) == "VOL_LEVEL")
        {
            prePostToggle = std::make_unique<KivToggleLanguage>();
            addAndMakeVisible (*prePostToggle);
            prePostToggle->setBounds (130, 328, 300, 30);
        }
    }

    // Triggers resized, which stretches the background over the panel.
    setSize (layout.width, layout.height);
    track.setPictures (widgetServices::image (WidgetArtwork::patchThumb), widgetServices::image (WidgetArtwork::patchThumbOver),
                       widgetServices::image (WidgetArtwork::patchThumbDown));
    background.setImage (widgetServices::image (layout.background));
    background.setInterceptsMouseClicks (false, false);
    for (auto& t : thumbs)
        t->setInterceptsMouseClicks (false, false);

    // Every caption at one height, the position's too: in the embedded faces its English word
    // fits the box at that height.
    for (auto& label : labels)
        label->setFont (widgetServices::plainFontForLanguage (23.0f));

    if (prePostToggle != nullptr)
        prePostToggle->initLanguageImages ("PatchLevel_Toggle_Pre", "PatchLevel_Toggle_Post",
                                           widgetServices::languageSuffix(), this);
    getWidgetServices().addChildLabel (this);
}

KivMultiPatchLevelComponent::~KivMultiPatchLevelComponent()
{
    // Done in the destructor body, while the labels and thumbs still exist.
    getWidgetServices().removeChildLabel (this);
}

// The thumb must be 0 to 2, as it indexes the table unchecked. The proportion is clamped first:
// for the master thumb 0.75 gives 6.00, and 1.3 gives 12.00.
juce::String KivMultiPatchLevelComponent::tipText (int thumb, float proportion)
{
    return juce::String::formatted ("%.2f", (double) displayRanges[thumb].convertFrom0to1 (ThumbTrack::clamp01 (proportion)));
}

void KivMultiPatchLevelComponent::showTip (int thumb)
{
    widgetServices::showTips (thumbs[(size_t) thumb].get(), tipText (thumb, track.proportionOf (thumb)), 2);
}

void KivMultiPatchLevelComponent::updateValue (int thumb, int value)
{
    // Makes a master update do nothing on a two-thumb layout.
    if (thumb >= layout.numThumbs)
        return;
    // Values outside 0..100 end at the track's ends: 150 becomes proportion 1. Nothing is stored
    // or sent here, so a value coming from the model is not echoed back.
    track.place (thumb, ThumbTrack::clamp01 ((float) value / 100.0f));
    showTip (thumb);
}

void KivMultiPatchLevelComponent::updateMasterValue (int value)
{
    updateValue (MASTER_THUMB, value);
}

void KivMultiPatchLevelComponent::buttonClicked (juce::Button* button)
{
    if (prePostToggle == nullptr || button != prePostToggle.get())
        return;
    // The stored value is the inverse of the button's state: on gives 0, off gives 1.
    if (auto* mirror = widgetServices::mirrorFor (layout.deviceId))
        widgetServices::storeAndSendEntry (*mirror, layout.toggleEntry, prePostToggle->getToggleState() ? 0 : 1);
}

void KivMultiPatchLevelComponent::mouseMove (const juce::MouseEvent& e) { track.hover (e.getPosition()); }

void KivMultiPatchLevelComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        track.press (e.getPosition());
}

void KivMultiPatchLevelComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    const int thumb = track.drag (e.getPosition());
    // A negative index means no thumb is being dragged.
    if (thumb < 0)
        return;
    // The entry gets the nearest whole value, 63 for a proportion of 0.634, while the tip is
    // worked out from the proportion itself. Without a mirror the tip still follows the thumb.
    const int value = valueForProportion (track.proportionOf (thumb));
    if (auto* mirror = widgetServices::mirrorFor (layout.deviceId))
        widgetServices::storeAndSendEntry (*mirror, layout.ccEntries[thumb], value);
    showTip (thumb);
}

// Runs while disabled too, because the press may have come before the panel was disabled.
void KivMultiPatchLevelComponent::mouseUp (const juce::MouseEvent& e) { track.release (e.getPosition()); }

void KivMultiPatchLevelComponent::resized()
{
    background.setBounds (getLocalBounds());
}
