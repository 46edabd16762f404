#include "KivEditingPanel.h"
#include "PanelPictures.h"
#include "PanelServices.h"

#include "app/CommonCode.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/FramingARequests.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/KivWarbleLightComponent.h"
#include "widgets/WidgetServices.h"
#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Block pages.

void KivEditingPanel::clearBlockPage()
{
    for (auto* c : blockPageControls)
        removeChildComponent (c);
    blockPageControls.clear();
}

void KivEditingPanel::setAmpPageInteractive (bool interactive)
{
    for (auto* c : ampPageControls)
    {
        c->setEnabled (interactive);
        c->setInterceptsMouseClicks (interactive, interactive);
    }
}

void KivEditingPanel::showSubpanel (int module, const juce::String& modelName)
{
    if (modelName.isNotEmpty())
        showElement (module, modelName);
}

void KivEditingPanel::showElement (int module, const juce::String& modelName)
{
    const bool ampPage = module == MODULE_AMP;
    if (ampPage)
    {
        ampPageImage->setVisible (true);
        for (auto* c : { ampHeadImage.get(), ampImage.get(), pageShade.get(), blockPageImage.get() })
            c->setVisible (false);
        updateLoudspeaker();
        clearBlockPage();
        for (auto* c : ampPageControls)
            removeChildComponent (c);
        ampPageControls.clear();
        if (modelName == "BYPASS")
        {
            ampPageImage->setVisible (false);
            ampHeadImage->setVisible (false);
            return;
        }
    }
    else
    {
        if (modelName == "BYPASS")
            return;
        pageShade->setVisible (true);
        pageShade->toFront (false);
        blockPageImage->setVisible (true);
        blockPageImage->toFront (false);
        clearBlockPage();
        setAmpPageInteractive (false);
    }

    auto* record = getPanelServices().getDisplayConfig (modelName);
    if (record == nullptr)
    {
        scheduleElementEnabled();
        return;
    }

    auto* page = ampPage ? ampPageImage.get() : blockPageImage.get();
    const auto pagePicture = picture (record->image);
    page->setImage (pagePicture, page->getPlacement());
    const auto size = halfSize (pagePicture);
    const int X = nearest ((float) getWidth() * record->x), Y = nearest ((float) getHeight() * record->y);
    if (record->pointType == 1)
        page->setBounds (X - size.getWidth() / 2, Y - size.getHeight() / 2, size.getWidth(), size.getHeight());
    else
        page->setBounds (X - size.getWidth() / 2, Y, size.getWidth(), size.getHeight());

    if (module >= 1 && module <= 8)
        updateElementIcon (iconOfBlock (module), picture (record->icon), record->name);

    bool stop = false;
    for (auto& element : record->elements)
    {
        if (element != nullptr)
            buildElement (*element, module, ampPage, page->getPosition(), stop);
        if (stop)
            return;
    }
    scheduleElementEnabled();
}

void KivEditingPanel::buildElement (const ElementDisplayConfig& e, int module, bool ampPage,
                                               juce::Point<int> origin, bool& stop)
{
    auto& d = device();
    const auto im1 = picture (e.elementImage1), im2 = picture (e.elementImage2), im3 = picture (e.elementImage3);
    const juce::Rectangle<int> pageBounds (origin.x + e.elementX, origin.y + e.elementY, e.elementWidth, e.elementHeight);
    const bool bound = e.midiCC != -1;
    const auto parameter = (uint8_t) e.midiCC;
    const bool blockSwitch = e.midiCC >= 50;
    const juce::String parameterId = juce::String (module) + " " + juce::String ((int) e.midiCC);
    const juce::String switchId = juce::String ((int) MODULE_SWITCH) + " " + juce::String (module);
    const int cc = bound && ! blockSwitch ? d.controlCC (module, parameter) : -1;
    const int v = cc >= 0 ? d.ccValue (cc) : 0;

    auto defaultFor = [&e, v] (double lo, double hi)
    {
        return juce::jlimit (lo, hi, e.parameter3 == -1.0 ? (double) v : e.parameter3);
    };

    std::unique_ptr<juce::Component> widget;
    switch (e.elementType)
    {
        case ELEMENT_TYPE_IMAGE:
        {
            if (! im1.isValid())
                return;
            auto* w = new KivImage();
            w->setImage (im1);
            w->setBounds (pageBounds);
            widget.reset (w);
            break;
        }
        case ELEMENT_TYPE_KNOB:
        {
            if (! im1.isValid())
                return;
            auto* k = new KivKnob();
            k->setName (e.languageKey);
            k->setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
            k->setKnobImage (im1);
            k->setKnobMode (d.knobMode());
            k->setRotaryAngles (juce::jlimit (0.0f, 360.0f, e.elementStartAngle), juce::jlimit (0.0f, 360.0f, e.elementEndAngle));
            k->setRange (e.parameter1, e.parameter2);
            k->setBounds (pageBounds);
            k->addListener (this);
            if (bound)
            {
                k->setComponentID (parameterId);
                k->setValue ((float) v, false);
                k->setDefaultValue (defaultFor (k->getRange().start, k->getRange().end));
            }
            widget.reset (k);
            break;
        }
        case ELEMENT_TYPE_FADER:
        {
            if (! im1.isValid())
                return;
            auto* f = new KivFaderComponent();
            f->setName (e.languageKey);
            f->resetDisplay (im1.getWidth(), e.elementHeight, im1, im2.isValid() ? im2 : im1);
            f->setRange ((float) e.parameter1, (float) e.parameter2);
            f->setTopLeftPosition (pageBounds.getPosition());
            f->addListener (this);
            if (bound)
            {
                f->setComponentID (parameterId);
                f->setValue ((float) v, false);
                f->setDefaultValue (defaultFor (juce::jmin (e.parameter1, e.parameter2), juce::jmax (e.parameter1, e.parameter2)));
            }
            widget.reset (f);
            break;
        }
        case ELEMENT_TYPE_BUTTON:
        {
            if (! im1.isValid() || ! im2.isValid())
                return;
            auto* b = new juce::ImageButton();
            setKivImageButtonImages (*b, im1, {}, im2);
            b->setBounds (pageBounds);
            b->addListener (this);
            b->setComponentID (blockSwitch ? switchId : parameterId);
            widget.reset (b);
            break;
        }
        case ELEMENT_TYPE_PLIST_BUTTON:
        {
            auto* p = new KivPlistButton();
            p->setPlistImage (im1, im2, im3);
            p->setViewSize (e.elementWidth, e.elementHeight);
            p->setBounds (pageBounds);
            p->addListener (this);
            if (bound)
            {
                p->setComponentID (parameterId);
                p->setIndex ((short) v);
            }
            widget.reset (p);
            break;
        }
        case ELEMENT_TYPE_SWITCH:
        case ELEMENT_TYPE_TOGGLE:
        {
            if (! im1.isValid() || ! im2.isValid())
                return;
            auto* t = new KivToggle();
            t->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
            t->setElementType ((Element_Type) e.elementType);
            t->setImages (im2, im1);
            t->setBounds (pageBounds);
            t->addListener (this);
            if (e.languageKey.isNotEmpty())
            {
                t->setName (e.languageKey);
                t->addKivListener (this);
            }
            if (bound && blockSwitch)
            {
                t->setComponentID (switchId);
                t->setToggleState ((d.presetByte (module) & 0x40) == 0, juce::dontSendNotification);
            }
            else if (bound)
            {
                t->setToggleState (v != 0, juce::dontSendNotification);
                t->setComponentID (parameterId);
            }
            widget.reset (t);
            break;
        }
        case ELEMENT_TYPE_WAH:
        {
            auto* w = new KivWahComponent();
            w->loadWahImage (e.parameter1, e.elementImage1);
            w->setCentrePosition (pageBounds.getPosition());
            w->addListener (this);
            // The wah pedal is a device controller of its own, or a bound block parameter.
            if (traits.wahPedalEntry >= 0)
                w->setMidiValue (d.ccEntryValue (traits.wahPedalEntry), false);
            else if (bound)
            {
                w->setComponentID (parameterId);
                w->setMidiValue (v, false);
            }
            widget.reset (w);
            break;
        }
        case ELEMENT_TYPE_SIDE_KNOB:
        {
            if (! im1.isValid())
                return;
            auto* s = new KivSideKnob();
            s->setName (e.languageKey);
            s->setKnobImage (im1);
            s->setBounds (pageBounds);
            s->addListener (this);
            if (bound)
            {
                s->setComponentID (parameterId);
                s->setMidiValue (v, false);
                s->setDefaultValue (defaultFor (0.0, 100.0));
            }
            widget.reset (s);
            break;
        }
        case ELEMENT_TYPE_NAM_LABEL:
        {
            if (! ampPage)
                return;
            const int model = d.presetByte (MODULE_AMP) & 0xBF;
            if (model < traits.firstCaptureModel)
            {
                stop = true;
                return;
            }
            const int slot = model - traits.firstCaptureModel;
            const auto names = d.captureNames();
            auto* l = new juce::Label ("NamLabel");
            l->setJustificationType (juce::Justification::centred);
            l->setEditable (false, false, false);
            l->setColour (juce::Label::textColourId, juce::Colours::white);
            l->setFont (fontBold.withHeight ((float) juce::jlimit (0.1, 10000.0, e.parameter1 - 2.0)));
            l->setText (slot < names.size() ? names[slot] : juce::String (slot), juce::dontSendNotification);
            l->setBounds (pageBounds);
            widget.reset (l);
            break;
        }
        case ELEMENT_TYPE_HARMONY_LED:
        {
            auto* h = new KivHarmonyLEDComponent (traits.deviceId);
            h->setTopLeftPosition (pageBounds.getPosition());
            if (bound)
            {
                h->setComponentID (parameterId);
                h->updatePlistIndex (v);
            }
            widget.reset (h);
            break;
        }
        case ELEMENT_TYPE_SEND_RETURN:
        {
            auto s = traits.makeSendReturn();
            if (s == nullptr)
                return;
            const juce::Point<int> at = traits.sendReturnAt;
            s->setTopLeftPosition (at.x >= 0 ? at : juce::Point<int> (e.elementX, e.elementY));
            s->updateSendValue (d.ccEntryValue (72));
            s->updateReturnValue (d.ccEntryValue (73));
            if (auto* sw = s->getRoutingSwitch(); sw != nullptr && traits.sendReturnRoutingEntry >= 0)
                sw->setToggleState (d.ccEntryValue (traits.sendReturnRoutingEntry) != 0, juce::dontSendNotification);
            widget = std::move (s);
            break;
        }
        case ELEMENT_TYPE_PARA_EQ:
        {
            auto* q = new KivParaEQComponent();
            q->setTopLeftPosition (e.elementX, e.elementY);
            q->updateAllMidiCCValue();
            widget.reset (q);
            break;
        }
        case ELEMENT_TYPE_STUDIO_COMPRESS:
        {
            auto* c = new KivStudioCompressComponent();
            c->setTopLeftPosition (e.elementX, e.elementY);
            c->updateAllMidiCCValue();
            widget.reset (c);
            break;
        }
        case ELEMENT_TYPE_PEDAL_LIGHTS:
        {
            // Two block parameters drive the lamps: the level and the direction.
            auto* l = new KivWarbleLightComponent();
            l->setTopLeftPosition (pageBounds.getPosition());
            l->levelCC = d.controlCC (module, (int) e.parameter1);
            l->directionCC = d.controlCC (module, (int) e.parameter2);
            l->levelValue = l->levelCC >= 0 ? d.ccValue (l->levelCC) : 0;
            l->updateAllMidiCCValue();
            l->directionValue = l->directionCC >= 0 ? d.ccValue (l->directionCC) : 0;
            l->updateAllMidiCCValue();
            widget.reset (l);
            break;
        }
        case ELEMENT_TYPE_AMP_TUBE:
        {
            auto* t = new KivAmpTubeComponent();
            t->loadPlistImage (e.parameter1, e.elementImage1);
            t->setTopLeftPosition (pageBounds.getPosition());
            if (bound)
            {
                t->setComponentID (parameterId);
                t->updatePlist();
            }
            widget.reset (t);
            break;
        }
        case ELEMENT_TYPE_PATCH_LEVEL:
        {
            auto p = traits.makePatchLevel != nullptr ? traits.makePatchLevel() : nullptr;
            if (p == nullptr)
                return;
            p->setTopLeftPosition (e.elementX, e.elementY);
            p->updateMinValue (d.ccEntryValue (traits.patchLevelEntry));
            p->updateMaxValue (d.ccEntryValue (traits.patchLevelEntry + 1));
            widget = std::move (p);
            break;
        }
        case ELEMENT_TYPE_PATCH_LEVEL_PLUS:
        {
            // The patch level as a block of its own: minimum, maximum, master and the pre/post
            // switch (position 0 puts the patch level last, after the chain).
            auto p = traits.makePatchLevelPlus != nullptr ? traits.makePatchLevelPlus() : nullptr;
            if (p == nullptr)
                return;
            const int first = traits.patchLevelEntry;
            p->setTopLeftPosition (e.elementX, e.elementY);
            p->updateMinValue (d.ccEntryValue (first));
            p->updateMaxValue (d.ccEntryValue (first + 1));
            if (traits.patchLevelEntryCount >= 3)
                p->updateMasterValue (d.ccEntryValue (first + 2));
            if (auto* t = p->getPrePostToggle(); t != nullptr && traits.patchLevelEntryCount >= 4)
                t->setToggleState (d.ccEntryValue (first + 3) == 0, juce::dontSendNotification);
            widget = std::move (p);
            break;
        }
        default:
            return;
    }

    addAndMakeVisible (widget.get());
    (ampPage ? ampPageControls : blockPageControls).add (widget.release());
}

void KivEditingPanel::updateElementEnabled()
{
    const int block = device().selectedBlock();
    if (block < 0)
        return;
    // A fader of a block that is off is dimmed but keeps following the user: people set up a
    // bypassed effect before switching it on.
    const bool on = (device().presetByte (block) & 0x40) == 0;
    for (auto* c : blockPageControls)
    {
        if (auto* f = dynamic_cast<KivFaderComponent*> (c))
            f->setDimmed (! on);
        else if (auto* h = dynamic_cast<KivHarmonyLEDComponent*> (c))
            h->setEnabled (on);
    }
}

void KivEditingPanel::updateElementIcon (KivImage* icon, const juce::Image& pic, const juce::String& modelName)
{
    if (icon == nullptr)
        return;
    if (modelName.isNotEmpty())
        icon->setName (modelName);
    icon->setImage (pic, juce::RectanglePlacement::stretchToFit);
    const int w = pic.isValid() ? (int) (pic.getWidth() / 2.5) : 0;
    const int h = pic.isValid() ? (int) (pic.getHeight() / 2.5) : 0;
    icon->setBounds (icon->getX(), traits.chainIconBottom - h, w, h);
    updateElementIconLayout (nullptr, nullptr);
}
