/*
 * Turns the element records of a block page into live widgets, then keeps them up to date,
 * switches their input on or off, places them and removes them. A panel fills in a PageBinding and
 * calls buildPageControl for an element; the binding's callbacks supply the value and the
 * component ID, and its listener receives the control's events. Later values reach an existing
 * control through showPageValue, which picks the setter from the control's runtime type. Nothing
 * here keeps state between calls: pictures and tips come from the panel services, and ownership of
 * a built control passes to the caller.
 */
#include "PageBuilder.h"
#include "ChainLogic.h"
#include "PilotLamp.h"
#include "panels/common/PanelServices.h"

#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/WidgetServices.h"

namespace editing
{
juce::Image panelPicture (const juce::String& name)
{
    return name.isEmpty() ? juce::Image() : getPanelServices().getImage (name);
}

namespace
{
/** The default a control returns to on a double-click: the element's own, or the current value
    when it says -1; inside lo..hi either way. */
double defaultValueOf (const ElementDisplayConfig& e, int value, double lo, double hi)
{
    // With parameter3 at -1 and a value of 40 in 0..100 the default is 40; with parameter3 at 120
    // it is limited to 100.
    const double d = e.parameter3 == -1.0 ? (double) value : e.parameter3;
    // The ends are sorted first, so a range given backwards works too: lo 100, hi 0 and d 120
    // still give 100.
    return juce::jmax (juce::jmin (lo, hi), juce::jmin (juce::jmax (lo, hi), d));
}
} // namespace

void PageControlListener::kivToggleMouseEnter (KivToggle* toggle)
{
    auto& s = getPanelServices();
    // Without a languageType callback the language counts as English, so no tip appears.
    const bool english = ! s.languageType || s.languageType() == 1;
    if (! english && toggle->getName().isNotEmpty() && s.showTipText)
        s.showTipText (toggle, juce::translate (toggle->getName()), 2);
}

std::unique_ptr<juce::Component> buildPageControl (const ElementDisplayConfig& e, juce::Point<int> origin,
                                                   const PageBinding& binding)
{
    const auto im1 = panelPicture (e.elementImage1), im2 = panelPicture (e.elementImage2), im3 = panelPicture (e.elementImage3);
    const juce::Rectangle<int> bounds (origin.x + e.elementX, origin.y + e.elementY, e.elementWidth, e.elementHeight);
    // isBound must be set for every element, since calling an empty std::function throws. valueOf
    // is asked only for bound elements; the others go on with 0.
    const bool bound = binding.isBound (e);
    const int v = bound ? binding.valueOf (e) : 0;
    const bool carriesId = bound || binding.unboundControlsCarryId;
    auto* listener = binding.listener;

    switch (e.elementType)
    {
        case ELEMENT_TYPE_IMAGE:
        {
            if (! im1.isValid())
                return nullptr;
            // A second picture makes it a pilot lamp, lit or dark with the page's block switch.
            if (im2.isValid())
            {
                // The lamp gets neither a listener nor a component ID here, so a panel cannot find
                // it by ID as it finds the value controls.
                auto lamp = std::make_unique<PilotLamp> (im1, im2);
                lamp->setBounds (bounds);
                return lamp;
            }
            auto w = std::make_unique<KivImage>();
            w->setImage (im1);
            w->setBounds (bounds);
            return w;
        }
        case ELEMENT_TYPE_KNOB:
        {
            if (! im1.isValid())
                return nullptr;
            auto k = std::make_unique<KivKnob>();
            k->setName (e.languageKey);
            k->setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
            k->setKnobImage (im1);
            k->setKnobMode (binding.knobMode);
            k->setRotaryAngles (juce::jlimit (0.0f, 360.0f, e.elementStartAngle), juce::jlimit (0.0f, 360.0f, e.elementEndAngle));
            // The range has to be set before the default below, which is limited to the range read
            // back from the knob.
            k->setRange (e.parameter1, e.parameter2);
            k->setBounds (bounds);
            k->addListener (listener);
            if (carriesId)
                k->setComponentID (binding.idOf (e));
            if (bound)
            {
                k->setValue ((float) v, false);
                k->setDefaultValue (defaultValueOf (e, v, k->getRange().start, k->getRange().end));
            }
            return k;
        }
        case ELEMENT_TYPE_FADER:
        {
            if (! im1.isValid())
                return nullptr;
            auto f = std::make_unique<KivFaderComponent>();
            f->setName (e.languageKey);
            // The width comes from the first picture, not from elementWidth, and a missing second
            // picture is replaced by the first. That is why only the position of the bounds is
            // applied below.
            f->resetDisplay (im1.getWidth(), e.elementHeight, im1, im2.isValid() ? im2 : im1);
            if (binding.faderRangeFromElement)
                f->setRange ((float) e.parameter1, (float) e.parameter2);
            f->setTopLeftPosition (bounds.getPosition());
            f->addListener (listener);
            if (carriesId)
                f->setComponentID (binding.idOf (e));
            if (bound)
            {
                f->setValue ((float) v, false);
                // When the binding leaves the fader its own range, the default is limited to that
                // range and not to parameter1..parameter2.
                f->setDefaultValue (defaultValueOf (e, v, f->getRange().start, f->getRange().end));
            }
            return f;
        }
        case ELEMENT_TYPE_BUTTON:
        {
            if (! im1.isValid() || ! im2.isValid())
                return nullptr;
            auto b = std::make_unique<juce::ImageButton>();
            setKivImageButtonImages (*b, im1, {}, im2);
            b->setBounds (bounds);
            b->addListener (listener);
            // Set whether or not the element is bound, so idOf must be able to answer for unbound
            // image buttons as well.
            b->setComponentID (binding.idOf (e));
            return b;
        }
        case ELEMENT_TYPE_PLIST_BUTTON:
        {
            // Unlike the other picture-based kinds, this one is built even when its pictures are
            // missing.
            auto p = std::make_unique<KivPlistButton>();
            p->setPlistImage (im1, im2, im3);
            p->setViewSize (e.elementWidth, e.elementHeight);
            p->setBounds (bounds);
            p->addListener (listener);
            if (carriesId)
                p->setComponentID (binding.idOf (e));
            if (bound)
                p->setIndex ((short) v);
            return p;
        }
        case ELEMENT_TYPE_SWITCH:
        case ELEMENT_TYPE_TOGGLE:
        {
            if (! im1.isValid() || ! im2.isValid())
                return nullptr;
            auto t = std::make_unique<KivToggle>();
            t->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
            t->setElementType ((Element_Type) e.elementType);
            // The second picture goes first here, the reverse of the image button's order above.
            t->setImages (im2, im1);
            t->setBounds (bounds);
            t->addListener (listener);
            if (e.languageKey.isNotEmpty())
            {
                t->setName (e.languageKey);
                // Tips depend on this registration and on the name, so an element without a
                // language key never shows one.
                t->addKivListener (listener);
            }
            if (carriesId)
                t->setComponentID (binding.idOf (e));
            // toggleState is asked for unbound elements too, with a value of 0. The listener is
            // already attached, so dontSendNotification keeps the initial state from being
            // reported as a user's click.
            t->setToggleState (binding.toggleState (e, bound, v), juce::dontSendNotification);
            return t;
        }
        case ELEMENT_TYPE_HARMONY_LED:
        {
            auto l = std::make_unique<KivHarmonyLEDComponent> (binding.harmonyKeyPictures);
            l->setTopLeftPosition (bounds.getPosition());
            if (carriesId)
                l->setComponentID (binding.idOf (e));
            // Runs before the first value is shown, so the display already has whatever the panel
            // gives it when updatePlistIndex is called.
            if (binding.bindHarmonyLED != nullptr)
                binding.bindHarmonyLED (*l, e);
            if (bound)
                l->updatePlistIndex (v);
            return l;
        }
        default:
            return nullptr;
    }
}

bool showPageValue (juce::Component& c, int value)
{
    // A juce::ImageButton from buildPageControl matches none of these casts, so it yields false.
    if (auto* k = dynamic_cast<KivKnob*> (&c))
        k->setValue ((float) value, false);
    else if (auto* f = dynamic_cast<KivFaderComponent*> (&c))
        f->setValue ((float) value, false);
    else if (auto* p = dynamic_cast<KivPlistButton*> (&c))
        p->setIndex ((short) value);
    else if (auto* t = dynamic_cast<KivToggle*> (&c))
        t->setToggleState (value != 0, juce::dontSendNotification);
    else if (auto* l = dynamic_cast<KivHarmonyLEDComponent*> (&c))
        l->updatePlistIndex (value);
    else
        return false;
    return true;
}

void clearPageControls (juce::Component& panel, juce::OwnedArray<juce::Component>& controls)
{
    for (auto* c : controls)
        panel.removeChildComponent (c);
    // Deletes the controls, so a pointer to one of them kept elsewhere dangles from here on.
    controls.clear();
}

void setPageInteractive (const juce::OwnedArray<juce::Component>& controls, bool interactive)
{
    for (auto* c : controls)
    {
        c->setEnabled (interactive);
        // A disabled JUCE component still catches clicks; turning interception off lets them
        // through to whatever lies beneath. Turning it on again applies to every control in the
        // array, replacing any setting a control had of its own.
        c->setInterceptsMouseClicks (interactive, interactive);
    }
}

void setChainIcon (KivImage& icon, const juce::Image& pic, const juce::String& modelName, double shrink, int bottom)
{
    if (modelName.isNotEmpty())
        icon.setName (modelName);
    icon.setImage (pic, juce::RectanglePlacement::stretchToFit);
    // A 120 x 91 picture with shrink 2 and bottom 100 gives 60 x 45, fractions dropped, with its
    // top at 55; x stays as it was. Shrink must not be 0. Without a valid picture the icon
    // collapses to 0 x 0.
    const int w = pic.isValid() ? (int) (pic.getWidth() / shrink) : 0;
    const int h = pic.isValid() ? (int) (pic.getHeight() / shrink) : 0;
    icon.setBounds (icon.getX(), bottom - h, w, h);
}

void placePage (KivImage& page, const ImageDisplayConfig& record, juce::Rectangle<int> panelSize)
{
    const auto pagePicture = panelPicture (record.image);
    page.setImage (pagePicture, page.getPlacement());
    const int w = pagePicture.isValid() ? pagePicture.getWidth() / 2 : 0, h = pagePicture.isValid() ? pagePicture.getHeight() / 2 : 0;
    // The record's x and y are fractions of the panel size. On an 800 x 600 panel, 0.5 and 0.5
    // give the point (400, 300); a 600 x 400 picture is shown at 300 x 200 with its left edge at
    // 250, and its top at 200 for pointType 1 or at 300 otherwise.
    const int x = nearest ((float) panelSize.getWidth() * record.x), y = nearest ((float) panelSize.getHeight() * record.y);
    page.setBounds (x - w / 2, record.pointType == 1 ? y - h / 2 : y, w, h);
}
} // namespace editing
