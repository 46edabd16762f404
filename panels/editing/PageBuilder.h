#pragma once

#include "app/DisplayConfig.h"
#include "widgets/KivFaderComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivImage.h"
#include "widgets/KivKnob.h"
#include "widgets/KivPlistButton.h"
#include "widgets/KivToggle.h"

#include <functional>
#include <memory>


namespace editing
{
/** The picture of a resource name; none for an empty name. */
juce::Image panelPicture (const juce::String& name);

/** What an editing panel hears from the controls of its block pages: every control the page
    builder makes reports to one object of this kind. */
class PageControlListener : public juce::Button::Listener,
                            public KivKnob::Listener,
                            public KivFaderComponent::Listener,
                            public KivPlistButton::Listener,
                            public KivToggle::KivListener
{
public:
    /** A named switch or toggle shows its translated name as a tip, in any language but English. */
    void kivToggleMouseEnter (KivToggle* toggle) override;
};

/** How the controls of a block page are tied to the device, chosen by the panel: which elements
    drive a value, the value they show, the component ID by which the panel finds the value's
    controller again, and the few choices in which the panels differ. Message thread only. */
struct PageBinding
{
    PageControlListener* listener = nullptr;
    /** The element drives a device value. */
    std::function<bool (const ElementDisplayConfig&)> isBound;
    /** The value a bound element shows now (its controller's value in the current preset). */
    std::function<int (const ElementDisplayConfig&)> valueOf;
    /** The component ID of the element's control; the panel resolves it back to a controller. */
    std::function<juce::String (const ElementDisplayConfig&)> idOf;
    /** Controls of unbound elements carry their ID too (otherwise only image buttons do). */
    bool unboundControlsCarryId = false;
    /** The state a switch or toggle shows, from the element and its value (0 when unbound). */
    std::function<bool (const ElementDisplayConfig&, bool bound, int value)> toggleState;
    /** The drag mode of every knob (KivKnob's modes). */
    int knobMode = 0;
    /** Faders take the element's range (parameter1..parameter2); otherwise they keep their own. */
    bool faderRangeFromElement = true;
    /** The LED display's key pictures, and what else it learns of its controller besides its
        component ID. */
    KivHarmonyLEDComponent::KeyPictures harmonyKeyPictures = KivHarmonyLEDComponent::KeyPictures::none;
    std::function<void (KivHarmonyLEDComponent&, const ElementDisplayConfig&)> bindHarmonyLED;
};

/** The control of page element `e` on a page whose top-left corner is `origin` (panel
    coordinates), bound as `binding` says; null for an element of another kind or one whose
    pictures are missing. Handles the element kinds every editing panel has: picture (a pilot
    lamp when it has a second picture, see PilotLamp), knob, fader, image button, picture-list
    button, switch and toggle, LED display. */
std::unique_ptr<juce::Component> buildPageControl (const ElementDisplayConfig& e, juce::Point<int> origin,
                                                   const PageBinding& binding);

/** Shows a value the device sent on a control of a kind the page builder makes (knob, fader,
    picture-list button, switch or toggle: on for any value but 0, LED display); false, and
    nothing changed, for a control of another kind. */
bool showPageValue (juce::Component& control, int value);

/** Takes page controls off `panel` and deletes them. */
void clearPageControls (juce::Component& panel, juce::OwnedArray<juce::Component>& controls);

/** The amp page's controls take input, or lie inert under another block's page. */
void setPageInteractive (const juce::OwnedArray<juce::Component>& controls, bool interactive);

/** Gives a chain icon a block model's picture, shown at 1/`shrink` of the picture's size with its
    bottom edge at `bottom`, and the model's name (an empty name keeps the icon's). */
void setChainIcon (KivImage& icon, const juce::Image& picture, const juce::String& modelName, double shrink, int bottom);

/** Shows a block model's page picture in `page` at the place its record gives on a panel of
    `panelSize`: the picture at half size, (x, y) its centre (pointType 1) or its top centre. */
void placePage (KivImage& page, const ImageDisplayConfig& record, juce::Rectangle<int> panelSize);
} // namespace editing
