/*
 * Builds the page of a block from its model's display record and fills the controls with the
 * device's current values. The amp page and the page of any other block are two layers with a
 * control list each: the amp page replaces both, while another block's page is laid over the amp
 * page behind a shade. showElement prepares the layer and walks the record's elements,
 * buildElement turns each into a control, and buildOwnElement makes the kinds that depend on the
 * device's traits. A stop flag passed by reference through these calls lets one element end the
 * page early. updateElementEnabled then matches the block page to the block's on state.
 */
#include "KivEditingPanel.h"
#include "catalogue/DeviceId.h"
#include "PilotLamp.h"
#include "panels/common/PanelServices.h"

#include "catalogue/SharedFonts.h"
#include "protocol/codec/FramingATraits.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/KivWarbleLightComponent.h"
#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Block pages.

void KivEditingPanel::clearBlockPage()
{
    clearPageControls (*this, blockPageControls);
}

void KivEditingPanel::setAmpPageInteractive (bool interactive)
{
    setPageInteractive (ampPageControls, interactive);
}

void KivEditingPanel::showSubpanel (int module, const juce::String& modelName)
{
    // An empty name leaves the current page as it is.
    if (modelName.isNotEmpty())
        showElement (module, modelName);
}

void KivEditingPanel::showElement (int module, const juce::String& modelName)
{
    const bool ampPage = module == MODULE_AMP;
    if (ampPage)
    {
        ampPageImage->setVisible (true);
        // The block page's image and the shade go too, so the amp page is not left covered by an
        // earlier block page.
        for (auto* c : { ampHeadImage.get(), ampImage.get(), pageShade.get(), blockPageImage.get() })
            c->setVisible (false);
        updateLoudspeaker();
        clearBlockPage();
        clearPageControls (*this, ampPageControls);
        // The test comes after both lists are cleared, so a bypassed amp leaves no controls of the
        // former model behind.
        if (modelName == "BYPASS")
        {
            ampPageImage->setVisible (false);
            ampHeadImage->setVisible (false);
            return;
        }
    }
    else
    {
        // Unlike the amp, a bypassed block returns before anything is touched, and the page on
        // show stays.
        if (modelName == "BYPASS")
            return;
        pageShade->setVisible (true);
        // The order of the two toFront calls matters: the shade covers the amp page, then the page
        // image goes above the shade. Controls added later come in front of both.
        pageShade->toFront (false);
        blockPageImage->setVisible (true);
        blockPageImage->toFront (false);
        clearBlockPage();
        // The amp page's controls still exist beneath the shade, so their interaction is switched
        // off here; showing the amp page again builds them anew.
        setAmpPageInteractive (false);
    }

    auto* record = getPanelServices().getDisplayConfig (modelName);
    if (record == nullptr)
    {
        // A model without a record gets no controls, and its page image is not placed afresh.
        scheduleElementEnabled();
        return;
    }

    auto* page = ampPage ? ampPageImage.get() : blockPageImage.get();
    // The page must be placed before the loop, because its position is the origin handed to every
    // element.
    placePage (*page, *record, getLocalBounds());

    // Modules outside 1 to 8 get no icon update here.
    if (module >= 1 && module <= 8)
        updateElementIcon (iconOfBlock (module), picture (record->icon), record->name);

    const auto binding = pageBinding (module);
    bool stop = false;
    for (auto& element : record->elements)
    {
        if (element != nullptr)
            buildElement (*element, module, ampPage, page->getPosition(), binding, stop);
        // Controls built before the stop remain on the page; the elements after it are left out.
        if (stop)
            break;
    }
    // This needs the finished list, so it follows the loop.
    followBlockSwitch (ampPage ? ampPageControls : blockPageControls);
    if (! stop)
        scheduleElementEnabled();
}

int KivEditingPanel::pageValue (const ElementDisplayConfig& e, int module) const
{
    // Entries of -1 or from 50 up are not looked up and read as 0. A caller cannot tell that from
    // a real 0, which is why buildOwnElement tests midiCC for -1 itself.
    if (e.midiCC == -1 || e.midiCC >= 50)
        return 0;
    // The record holds an entry within the block; the device turns it into a controller number,
    // and the value is read by that number. A negative number means there is none, and the value
    // is 0.
    const int cc = device().controlCC (module, (uint8_t) e.midiCC);
    return cc >= 0 ? device().ccValue (cc) : 0;
}

void KivEditingPanel::buildElement (const ElementDisplayConfig& e, int module, bool ampPage, juce::Point<int> origin,
                                    const PageBinding& binding, bool& stop)
{
    auto widget = buildPageControl (e, origin, binding);
    // The family is asked only when the common builder made nothing, so a control from the common
    // builder takes precedence.
    if (widget == nullptr)
        widget = family->ownElement (e, module, ampPage, origin, stop);
    // An element that yields no control is skipped without ending the page, unless stop was set as
    // well.
    if (widget == nullptr)
        return;
    // Adding a child does not pass ownership in JUCE. The release in the next statement hands the
    // control to the list of its page, which must be the right one for it to be cleared with that
    // page.
    addAndMakeVisible (widget.get());
    (ampPage ? ampPageControls : blockPageControls).add (widget.release());
}

// Makes the control for one element and returns it to the caller, or null for an element to be
// skipped. Null alone lets the page go on; only setting stop ends it. Each case creates its
// control, places it, then loads the current values.
std::unique_ptr<juce::Component> KivEditingPanel::buildOwnElement (const ElementDisplayConfig& e, int module, bool ampPage,
                                                                  juce::Point<int> origin, bool& stop)
{
    auto& d = device();
    const auto im1 = picture (e.elementImage1);
    // Element positions count from the page's corner: a page at (100, 50) and an element at (20,
    // 30) give (120, 80). Several cases below use elementX and elementY directly instead, which
    // makes them panel positions.
    const juce::Rectangle<int> pageBounds (origin.x + e.elementX, origin.y + e.elementY, e.elementWidth, e.elementHeight);
    const bool bound = e.midiCC != -1;
    // The identifier is the module and the entry with a space between, such as "3 12" for entry 12
    // of module 3.
    const juce::String parameterId = juce::String (module) + " " + juce::String ((int) e.midiCC);
    const int v = pageValue (e, module);
    auto defaultFor = [&e, v] (double lo, double hi)
    {
        // A parameter3 of -1 means the record names no default, and the value at building time
        // takes its place. The result is held in the range: 120 becomes 100 for a range of 0 to
        // 100.
        return juce::jlimit (lo, hi, e.parameter3 == -1.0 ? (double) v : e.parameter3);
    };

    std::unique_ptr<juce::Component> widget;
    switch (e.elementType)
    {
        case ELEMENT_TYPE_WAH:
        {
            auto* w = new KivWahComponent();
            w->loadWahImage (e.parameter1, e.elementImage1);
            // The element's position is the centre of the wah, not its top left corner, and the
            // element's width and height are not used.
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
            // Without a picture there is no knob. The test precedes the raw new, so returning here
            // leaks nothing.
            if (! im1.isValid())
                return nullptr;
            auto* s = new KivSideKnob();
            s->setName (e.languageKey);
            s->setKnobImage (im1);
            s->setBounds (pageBounds);
            s->addListener (this);
            if (bound)
            {
                s->setComponentID (parameterId);
                s->setMidiValue (v, false);
                // An unbound knob gets no identifier, value or default.
                s->setDefaultValue (defaultFor (0.0, 100.0));
            }
            widget.reset (s);
            break;
        }
        case ELEMENT_TYPE_NAM_LABEL:
        {
            // A model without captures has no capture label: the element is skipped and the
            // page goes on.
            if (! ampPage || traits.protocolRow().captureSlotLimit <= 0)
                return nullptr;
            const int model = d.blockModel (MODULE_AMP);
            // A model below the first capture model has no capture to name. This ends the whole
            // page, whereas the test above skips just the label.
            if (model < traits.firstCaptureModel)
            {
                stop = true;
                return nullptr;
            }
            // Slots count from 0: with the first capture model at 40, model 42 shows slot 2. A
            // slot without a name shows its number.
            const int slot = model - traits.firstCaptureModel;
            const auto names = d.captureNames();
            auto* l = new juce::Label ("NamLabel");
            l->setJustificationType (juce::Justification::centred);
            l->setEditable (false, false, false);
            l->setColour (juce::Label::textColourId, juce::Colours::white);
            // The text is 2 units lower than parameter1, and the limit keeps the height positive
            // when parameter1 is 2 or less.
            l->setFont (fontBold.withHeight ((float) juce::jlimit (0.1, 10000.0, e.parameter1 - 2.0)));
            l->setText (captureSlotText (names, slot), juce::dontSendNotification);
            l->setBounds (pageBounds);
            widget.reset (l);
            break;
        }
        case ELEMENT_TYPE_SEND_RETURN:
        {
            auto s = traits.makeSendReturn (traits.deviceId);
            if (s == nullptr)
                return nullptr;
            const juce::Point<int> at = traits.sendReturnAt;
            // A position in the traits with x of 0 or more overrides the one in the record.
            s->setTopLeftPosition (at.x >= 0 ? at : juce::Point<int> (e.elementX, e.elementY));
            s->updateSendValue (d.ccValue (d.sendLevelCC()));
            s->updateReturnValue (d.ccValue (d.returnLevelCC()));
            // The leading :: is needed because the panel's own member named traits hides the
            // namespace.
            if (const auto* row = ::traits::forDeviceId (traits.deviceId))
                s->setEntries ({ row->cc.sendLevelEntry, row->cc.returnLevelEntry, traits.sendReturnRoutingEntry });
            // Both the switch and its entry are optional; any value other than 0 turns the switch
            // on.
            if (auto* sw = s->getRoutingSwitch(); sw != nullptr && traits.sendReturnRoutingEntry >= 0)
                sw->setToggleState (d.ccEntryValue (traits.sendReturnRoutingEntry) != 0, juce::dontSendNotification);
            widget = std::move (s);
            break;
        }
        case ELEMENT_TYPE_PARA_EQ:
        {
            const auto* row = ::traits::forDeviceId (traits.deviceId);
            // Without parametricEqSends the component is given DEVICE_ID_NONE in place of the
            // device, and a device without a protocol row gives -1 as the first entry.
            auto* q = new KivParaEQComponent (traits.parametricEqSends ? traits.deviceId : (int) DEVICE_ID_NONE,
                                              row != nullptr ? (int) row->cc.eqFirstEntry : -1);
            q->setTopLeftPosition (e.elementX, e.elementY);
            q->updateAllMidiCCValue();
            widget.reset (q);
            break;
        }
        case ELEMENT_TYPE_STUDIO_COMPRESS:
        {
            auto* c = new KivStudioCompressComponent (traits.compressorViewFollows ? traits.deviceId : (int) DEVICE_ID_NONE);
            c->setTopLeftPosition (e.elementX, e.elementY);
            c->updateAllMidiCCValue();
            widget.reset (c);
            break;
        }
        case ELEMENT_TYPE_PEDAL_LIGHTS:
        {
            if (! traits.hasPedalLights)
                return nullptr;
            // Two block parameters drive the lamps: the level and the direction.
            auto* l = new KivWarbleLightComponent();
            l->setTopLeftPosition (pageBounds.getPosition());
            // For the lamps parameter1 and parameter2 are entries within the block, resolved to
            // controller numbers here. A negative result leaves that lamp value at 0.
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
            auto* t = new KivAmpTubeComponent (traits.tubeFollowsParameter ? traits.deviceId : (int) DEVICE_ID_NONE);
            t->loadPlistImage (e.parameter1, e.elementImage1);
            t->setTopLeftPosition (pageBounds.getPosition());
            if (bound)
            {
                // Only a bound tube gets an identifier and the updatePlist call; an unbound one
                // keeps what loadPlistImage gave it.
                t->setComponentID (parameterId);
                t->updatePlist();
            }
            widget.reset (t);
            break;
        }
        case ELEMENT_TYPE_PATCH_LEVEL:
        {
            auto p = traits.makePatchLevel != nullptr ? traits.makePatchLevel (traits.deviceId) : nullptr;
            if (p == nullptr)
                return nullptr;
            p->setTopLeftPosition (e.elementX, e.elementY);
            // Minimum and maximum are neighbouring entries, the minimum first.
            p->updateMinValue (d.ccEntryValue (traits.patchLevelEntry));
            p->updateMaxValue (d.ccEntryValue (traits.patchLevelEntry + 1));
            widget = std::move (p);
            break;
        }
        case ELEMENT_TYPE_PATCH_LEVEL_PLUS:
        {
            // The patch level as a block of its own: minimum, maximum, master and the pre/post
            // switch (position 0 puts the patch level last, after the chain).
            auto p = traits.makePatchLevelPlus != nullptr ? traits.makePatchLevelPlus (traits.deviceId) : nullptr;
            if (p == nullptr)
                return nullptr;
            const int first = traits.patchLevelEntry;
            p->setTopLeftPosition (e.elementX, e.elementY);
            p->updateMinValue (d.ccEntryValue (first));
            p->updateMaxValue (d.ccEntryValue (first + 1));
            // The entries are consecutive: with first at 20, the minimum is 20, the maximum 21,
            // the master 22 and the switch 23. The last two are read only when the device's entry
            // count reaches them, since a smaller count means those entries are not part of the
            // patch level.
            if (traits.patchLevelEntryCount >= 3)
                p->updateMasterValue (d.ccEntryValue (first + 2));
            if (auto* t = p->getPrePostToggle(); t != nullptr && traits.patchLevelEntryCount >= 4)
                t->setToggleState (d.ccEntryValue (first + 3) == 0, juce::dontSendNotification);
            // The component is moved into widget only after its last use here, because p is empty
            // afterwards.
            widget = std::move (p);
            break;
        }
        default:
            // An unknown element type leaves widget null, so buildElement skips it.
            break;
    }
    return widget;
}

void KivEditingPanel::updateElementEnabled()
{
    // A negative number means no block is selected.
    const int block = device().selectedBlock();
    if (block < 0)
        return;
    // A fader of a block that is off is dimmed but keeps following the user: people set up a
    // bypassed effect before switching it on.
    const bool on = blockOn (block);
    // Only the block page's list is walked, so amp page controls are not changed here. Faders are
    // dimmed, harmony lights are disabled, and other kinds of control are left alone.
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
    // A block without an icon also skips the layout call below.
    if (icon == nullptr)
        return;
    // Icons at their picture's size / 2.5.
    setChainIcon (*icon, pic, modelName, traits.layout.chainIconShrink, traits.chainIconBottom);
    // The layout runs after the new picture is set, since a different picture can change the
    // icon's size.
    updateElementIconLayout (nullptr, nullptr);
}
