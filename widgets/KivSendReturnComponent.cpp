/*
 * Runs two vertical faders and an optional switch whose positions become CC-table entries. A drag
 * moves a handle on the thumb track, and applyHandle() then reads the handle's place back, derives
 * the level, stores and sends it, and shows the gain as a tip. Levels coming from outside only
 * move the handle and send nothing. Proportions grow downwards while levels grow upwards, so each
 * conversion between them flips the direction.
 */
#include "widgets/KivSendReturnComponent.h"
#include "widgets/WidgetArtwork.h"
#include "widgets/WidgetServices.h"

namespace
{


void addLabel (juce::Component& parent, std::vector<std::unique_ptr<juce::Label>>& labels, const char* name,
               const char* key, int x, int y)
{
    // The vector owns the label and the parent only refers to it. Moving the pointer into the
    // vector leaves the label's address unchanged, so the parent's reference stays good.
    auto label = std::make_unique<juce::Label> (name, juce::translate (key));
    parent.addAndMakeVisible (*label);
    label->setFont (juce::Font (20.0f).withTypefaceStyle ("Regular"));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label->setBounds (x, y, 100, 23);
    labels.push_back (std::move (label));
}
} // namespace

KivSendReturnComponent::Layout KivSendReturnComponent::plainLayout (int deviceId)
{
    // The values follow the field order of Layout. Each label x is its handle's x less 35 (117 -
    // 35 = 82), which centres a 100 wide label on a 30 wide handle.
    return { deviceId, 377, 117, 258, 82, 223, false, WidgetArtwork::sendReturnPanel };
}

KivSendReturnComponent::Layout KivSendReturnComponent::switchLayout (int deviceId)
{
    return { deviceId, 426, 107, 220, 72, 185, true, WidgetArtwork::sendReturnPanelWide };
}

KivSendReturnComponent::KivSendReturnComponent (const Layout& l) : layout (l)
{
    addAndMakeVisible (background);
    // The order here fixes the indices: send becomes handle 0 and return handle 1, as in the
    // Handle enum.
    for (int x : { layout.sendX, layout.returnX })
    {
        handles.push_back (std::make_unique<juce::ImageComponent>());
        addAndMakeVisible (*handles.back());
        handles.back()->setBounds (x, 33, 30, 61);
        track.addThumb (*handles.back());
    }

    addLabel (*this, labels, "SR_SEND", "SEND", layout.sendLabelX, 304);
    addLabel (*this, labels, "SR_RETURN", "RETURN", layout.returnLabelX, 304);
    if (layout.hasRoutingSwitch)
    {
        routingSwitch = std::make_unique<KivToggle>();
        addAndMakeVisible (*routingSwitch);
        routingSwitch->setBounds (318, 160, 60, 60);
        addLabel (*this, labels, "SR_SERIAL", "SERIAL", 298, 240);
        addLabel (*this, labels, "SR_BRANCH", "BRANCH", 298, 120);
    }

    setSize (layout.width, 355);

    track.setPictures (widgetServices::image (WidgetArtwork::sendReturnHandle), widgetServices::image (WidgetArtwork::sendReturnHandleOver),
                       widgetServices::image (WidgetArtwork::sendReturnHandleDown));
    if (routingSwitch != nullptr)
    {
        routingSwitch->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
        routingSwitch->setImages (widgetServices::image (WidgetArtwork::sendReturnSwitchOff),
                                  widgetServices::image (WidgetArtwork::sendReturnSwitchOn));
        routingSwitch->addListener (this);
        routingSwitch->setBounds (318, 160, 60, 60);
    }
    background.setImage (widgetServices::image (layout.panel));
    // The panel and the handles let the mouse through, so that presses reach this component, which
    // finds the handle from the position itself.
    background.setInterceptsMouseClicks (false, false);
    for (auto& h : handles)
        h->setInterceptsMouseClicks (false, false);

    // Runs after the switch labels are added, so they get the language font too; it replaces the
    // font set in addLabel().
    for (auto& label : labels)
        label->setFont (widgetServices::plainFontForLanguage (23.0f));
    getWidgetServices().addChildLabel (this);
}

KivSendReturnComponent::~KivSendReturnComponent()
{
    getWidgetServices().removeChildLabel (this);
}

juce::String KivSendReturnComponent::tipText (float p)
{
    // The sign is flipped because proportion 0 is the top: 0.25 maps to -7.5 and reads "7.50dB".
    const float gain = -juce::NormalisableRange<float> (-15.0f, 15.0f).convertFrom0to1 (ThumbTrack::clamp01 (p));
    // Negating zero at the middle gives -0.0, which would print as "-0.00dB"; the comparison swaps
    // it for plain zero.
    return juce::String::formatted ("%.2fdB", gain == 0.0f ? 0.0 : (double) gain);
}

WidgetDataMirror* KivSendReturnComponent::mirror() const
{
    return layout.deviceId >= 0 ? widgetServices::mirrorFor (layout.deviceId) : nullptr;
}

void KivSendReturnComponent::updateLevel (int handle, int level)
{
    // Level 25 gives proportion 0.75, three quarters of the way down.
    track.place (handle, ThumbTrack::clamp01 ((float) (100 - level) / 100.0f));
}

void KivSendReturnComponent::applyHandle (int handle)
{
    const float p = track.proportionOf (handle);
    // The stored level is truncated but the tip uses the full proportion: 0.333 stores 66 and
    // shows "5.01dB".
    const int level = levelForProportion (p);
    const int entry = handle == SEND ? entries.send : entries.ret;
    // Without a mirror or an entry nothing is sent, yet the tip still appears.
    if (auto* m = mirror(); m != nullptr && entry >= 0)
        widgetServices::storeAndSendEntry (*m, entry, level);
    widgetServices::showTips (handles[(size_t) handle].get(), tipText (p), 4);
}

void KivSendReturnComponent::buttonClicked (juce::Button* button)
{
    if (routingSwitch == nullptr || button != routingSwitch.get())
        return;
    if (auto* m = mirror(); m != nullptr && entries.routing >= 0)
        widgetServices::storeAndSendEntry (*m, entries.routing, routingSwitch->getToggleState() ? 1 : 0);
}

void KivSendReturnComponent::mouseMove (const juce::MouseEvent& e) { track.hover (e.getPosition()); }

void KivSendReturnComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        track.press (e.getPosition());
}

void KivSendReturnComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    const int handle = track.drag (e.getPosition());
    if (handle >= 0)
        applyHandle (handle);
}

void KivSendReturnComponent::mouseUp (const juce::MouseEvent& e) { track.release (e.getPosition()); }

void KivSendReturnComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    for (int h : { SEND, RETURN })
        if (handles[(size_t) h]->getBounds().contains (e.getPosition()))
        {
            // The handle must move first, because applyHandle() takes the level from its place.
            // The default 50 is the middle of the track, 0 dB.
            updateLevel (h, (int) defaultLevel);
            applyHandle (h);
        }
}

void KivSendReturnComponent::resized()
{
    background.setBounds (getLocalBounds());
}
