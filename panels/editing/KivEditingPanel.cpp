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
#include "widgets/KivPatchLevelComponentOstra.h"
#include "widgets/KivPatchLevelComponentOstraPlus.h"
#include "widgets/KivSendReturnComponentOstra.h"
#include "widgets/KivSendReturnComponentOstraPlus.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/WidgetServices.h"

using namespace editing;

namespace
{
const juce::Colour presetNameColour (0xFFFBA800);   // Kiv_Label_Normal_Preset_User_Instrument_Panel_Colour
const char* const micHintKeys[3] = { "MIC CENTER", "MIC MIDDLE", "MIC EDGE" };
constexpr int micOffsets[2][3] = { { 93, 122, 150 }, { 153, 182, 210 } };   // other cabinets, cabinet model 2
constexpr int popupModifiers = juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;

juce::Image picture (const juce::String& resource) { return getPanelServices().getImage (resource); }

juce::Label* makeLabel (const juce::String& text, float height)
{
    auto* l = new juce::Label ({}, text);
    l->setFont (juce::Font (plainTypeface).withHeight (height));
    l->setJustificationType (juce::Justification::centred);
    l->setEditable (false, false, false);
    l->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0));
    return l;
}

juce::Rectangle<int> halfSize (const juce::Image& im)
{
    return im.isValid() ? juce::Rectangle<int> (im.getWidth() / 2, im.getHeight() / 2) : juce::Rectangle<int>();
}

bool popupClick (const juce::MouseEvent& e)
{
    return (e.mods.getRawFlags() & popupModifiers) != 0;
}
} // namespace

//==============================================================================
KivEditingPanel::KivEditingPanel (const EditingPanelTraits& t) : traits (t)
{
    juce::KivMessageManager::getInstance()->addListener (this);

    auto add = [this] (auto* c) { addAndMakeVisible (c); return c; };
    auto image = [&add] (std::unique_ptr<KivImage>& member, const juce::String& name = {})
    {
        member.reset (add (new KivImage (name)));
    };
    auto label = [&add] (std::unique_ptr<juce::Label>& member, const juce::String& text, float height = 12.0f)
    {
        member.reset (add (makeLabel (text, height)));
    };
    auto toggle = [&add] (std::unique_ptr<KivToggle>& member)
    {
        member.reset (add (new KivToggle()));
        member->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    };

    image (backgroundImage);
    image (chainLineImage);
    chainLineImage->setBounds (57, 135, 629, 11);
    image (ampImage);
    image (ampHeadImage);
    image (cabinetViewOverlay);
    image (ampPageImage);
    image (cabinetImage);
    label (presetNameLabel, juce::translate ("Preset Name"), 30.0f);
    presetNameLabel->setColour (juce::Label::textColourId, presetNameColour);
    image (cmpIcon); image (efxIcon); image (gateIcon); image (ampIcon);
    image (eqIcon); image (modIcon); image (dlyIcon); image (rvbIcon);
    label (wahLabel, juce::translate ("WAH")); label (cmpLabel, juce::translate ("CMP"));
    label (efxLabel, juce::translate ("EFX")); label (gateLabel, juce::translate ("GATE"));
    label (ampLabel, juce::translate ("AMP")); label (eqLabel, juce::translate ("EQ"));
    label (modLabel, juce::translate ("MOD")); label (dlyLabel, juce::translate ("DLY"));
    label (rvbLabel, juce::translate ("RVB"));
    image (micStage);
    image (micImage);
    micImage->setBounds (470, 528, 111, 81);
    image (cabinetHeadImage);
    image (pageShade);
    pageShade->setBounds (0, 204, 734, 531);
    image (blockPageImage);
    image (wahIcon);
    label (irNameLabel, juce::translate ("User1"), 25.0f);
    irNameLabel->setEditable (true, true, false);
    irNameLabel->addListener (this);
    image (irIcon, "IR");
    label (irLabel, juce::translate ("IR"));
    image (srIcon, "SR");
    label (srLabel, juce::translate ("S/R"));
    image (routingMark0);
    image (routingMark1);
    toggle (userFactoryToggle);
    toggle (scene2Toggle);
    toggle (scene1Toggle);
    toggle (scene3Toggle);
    image (volIcon, "VOL");
    label (volLabel, juce::translate ("VOL"));
    toggle (copySceneButton);
    toggle (editedMark);
    if (traits.hasFootswitches)
    {
        image (footswitchLabelA); image (footswitchLabelB); image (footswitchLabelC);
        for (auto* b : { &footswitchButtonA, &footswitchButtonB, &footswitchButtonC })
            b->reset (add (new KivImageButton()));
    }

    icons = { wahIcon.get(), cmpIcon.get(), efxIcon.get(), ampIcon.get(), eqIcon.get(), gateIcon.get(),
              modIcon.get(), dlyIcon.get(), rvbIcon.get(), irIcon.get(), srIcon.get(), volIcon.get() };
    labels = { wahLabel.get(), cmpLabel.get(), efxLabel.get(), ampLabel.get(), eqLabel.get(), gateLabel.get(),
               modLabel.get(), dlyLabel.get(), rvbLabel.get(), irLabel.get(), srLabel.get(), volLabel.get() };

    // Final fonts: this file's copies of the shared fonts.
    presetNameLabel->setFont (fontBold.withHeight (26.0f));
    for (auto* l : labels)
        l->setFont (fontPlain.withHeight (13.0f));
    irLabel->setText ("IR", juce::dontSendNotification);
    volLabel->setText ("VOL", juce::dontSendNotification);
    irNameLabel->setFont (fontBold.withHeight (22.0f));

    pageShade->setVisible (false);
    pageShade->setImage (picture (panelart::shade), juce::RectanglePlacement::stretchToFit);
    blockPageImage->setImage ({}, juce::RectanglePlacement::stretchToFit);
    backgroundImage->setImage (picture (panelart::background));
    chainLineImage->setImage (picture (panelart::chainLine));
    micStage->setImage (picture (panelart::micStage (0, false)));

    const int hy = traits.headerButtonY;
    userFactoryToggle->setImages (picture (panelart::user), picture (panelart::factory));
    scene1Toggle->setImages (picture (panelart::scene (1, false)), picture (panelart::scene (1, true)));
    scene2Toggle->setImages (picture (panelart::scene (2, false)), picture (panelart::scene (2, true)));
    scene3Toggle->setImages (picture (panelart::scene (3, false)), picture (panelart::scene (3, true)));
    for (auto* s : { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() })
        s->setRadioGroupId (1, juce::dontSendNotification);
    scene2Toggle->setBounds (632, hy, 30, 22);
    scene1Toggle->setBounds (600, hy, 30, 22);
    scene3Toggle->setBounds (664, hy, 30, 22);
    copySceneButton->setImages (picture (panelart::copyScene), picture (panelart::copyScene));
    copySceneButton->setBounds (696, hy, 30, 22);
    editedMark->setImages (picture (panelart::editedMark), picture (panelart::editedMark));
    editedMark->setEnabled (false);
    editedMark->setBounds (205, 12, 18, 17);

    if (traits.hasFootswitches)
    {
        const char letters[3] = { 'A', 'B', 'C' };
        KivImage* captions[3] = { footswitchLabelA.get(), footswitchLabelB.get(), footswitchLabelC.get() };
        KivImageButton* buttons[3] = { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() };
        for (int i = 0; i < 3; ++i)
        {
            captions[i]->setBounds (503 + 76 * i - (i == 2 ? 2 : 0), 30, 40, 22);
            captions[i]->setImage (picture (panelart::footswitchCaption (letters[i])));
            buttons[i]->setBounds (536 + 76 * i - (i == 2 ? 2 : 0), 30, 40, 22);
            buttons[i]->addListener (this);
            const auto unassigned = picture (panelart::stompFunction (0));
            setKivImageButtonImages (*buttons[i], unassigned, unassigned, unassigned);
        }
    }

    modelChooser = std::make_unique<KivPopupMenuFramingA> (traits);
    if (auto* holder = getPanelServices().magnifier())
    {
        holder->addAndMakeVisible (modelChooser.get());
        modelChooser->setSize (holder->getWidth(), holder->getHeight());
    }
    modelChooser->setVisible (false);

    setSize (734, 735);

    for (auto* child : getChildren())
        child->setInterceptsMouseClicks (false, false);
    blockPageImage->setInterceptsMouseClicks (true, false);
    irNameLabel->setInterceptsMouseClicks (true, false);

    for (auto* icon : { wahIcon.get(), cmpIcon.get(), efxIcon.get(), gateIcon.get(), ampIcon.get(), eqIcon.get(),
                        modIcon.get(), dlyIcon.get(), rvbIcon.get(), irIcon.get(), srIcon.get(), volIcon.get() })
        chainIcons.add (icon);
    for (int b = 0; b < 12; ++b)
        iconLabels[icons[(size_t) b]] = labels[(size_t) b];

    const auto amp = picture (panelart::defaultAmp);
    for (auto* c : { ampImage.get(), cabinetImage.get() })
    {
        c->setImage (amp, juce::RectanglePlacement::stretchToFit);
        c->setSize (amp.getWidth() / 2, amp.getHeight() / 2);
    }
    cabinetViewOverlay->setImage ({}, juce::RectanglePlacement::stretchToFit);

    // Placeholders until the first preset is shown; every icon at its picture size / 2.5.
    const int bottom = 69 + 93;
    for (int b = 0; b < 12; ++b)
    {
        auto* icon = icons[(size_t) b];
        const auto im = picture (panelart::defaultIcon (b));
        icon->setImage (im, juce::RectanglePlacement::stretchToFit);
        if (b == MODULE_WAH)
            icon->setBounds (29, 69, 40, 93);
        else
            icon->setBounds (icon->getX(), bottom - (int) (im.getHeight() / 2.5), (int) (im.getWidth() / 2.5), (int) (im.getHeight() / 2.5));
    }

    const auto mark = picture (panelart::routingMark);
    for (auto* m : { routingMark0.get(), routingMark1.get() })
    {
        m->setImage (mark, juce::RectanglePlacement::stretchToFit);
        m->setSize (mark.getWidth() / 2, mark.getHeight() / 2);
    }

    updateElementIconLayout (nullptr, nullptr);
    juce::KivMessageManager::postNotification (NOTIFY_KNOB_MODE_CHANGED, nullptr, 0);
}

KivEditingPanel::~KivEditingPanel()
{
    juce::KivMessageManager::getInstance()->removeListener (this);
    irNameLabel->removeListener (this);
    ampPageControls.clear();
    blockPageControls.clear();
    modelChooser.reset();
    customIRPanel.reset();
    irLibraryPanel.reset();
    cabinetParameterPanel.reset();
}

//==============================================================================
void KivEditingPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1A2630));
}

void KivEditingPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    auto fx = [W] (float f) { return nearest ((float) W * f); };
    auto fy = [H] (float f) { return nearest ((float) H * f); };

    backgroundImage->setBounds (0, 0, W, H);
    ampImage->setBounds (fx (0.4496f) - 150, fy (0.8f) - 192, 300, 192);
    ampHeadImage->setBounds (fx (0.3869f) - 100, fy (0.536f) - 50, 200, 50);
    cabinetViewOverlay->setBounds (fx (0.5f) - 367, H - 399, 734, 399);
    ampPageImage->setBounds (fx (0.5014f) - 150, fy (0.615f) - 250, 300, 500);
    cabinetImage->setBounds (fx (0.7194f) - 150, fy (0.8395f) - 192, 300, 192);
    const int nameWidth = fx (0.4496f);
    presetNameLabel->setBounds (fx (0.5f) - nameWidth / 2, 4, nameWidth, fy (0.0503f));

    cmpIcon->setBounds (90, 113, 45, 59);
    efxIcon->setBounds (203, 108, 45, 64);
    gateIcon->setBounds (152, 106, 45, 66);
    ampIcon->setBounds (255, 55, 45, 117);
    eqIcon->setBounds (362, 106, 45, 66);
    modIcon->setBounds (468, 106, 45, 66);
    dlyIcon->setBounds (526, 107, 45, 65);
    rvbIcon->setBounds (583, 107, 45, 65);
    wahIcon->setBounds (29, 69, 45, 103);
    irIcon->setBounds (307, 107, 45, 65);
    srIcon->setBounds (413, 107, 45, 65);
    volIcon->setBounds (658, 107, 45, 65);

    const int labelY = fy (0.2476f) - 10;
    const int labelX[12] = { 26, 88, 200, 252, 360, 150, 466, 524, 580, 304, 410, 656 };
    for (int b = 0; b < 12; ++b)
        labels[(size_t) b]->setBounds (labelX[b], labelY, 50, 20);

    micStage->setBounds (fx (0.3924f), 553, 264, 182);
    cabinetHeadImage->setBounds (fx (0.7248f) - 100, fy (0.5796f) - 50, 200, 50);
    blockPageImage->setBounds (fx (0.5f) - 150, fy (0.6503f) - 250, 300, 500);
    irNameLabel->setBounds (fx (0.7207f) - 100, fy (0.7415f) - 12, 200, 24);
    routingMark0->setBounds (76, 123, 12, 33);
    routingMark1->setBounds (137, 123, 12, 33);
    userFactoryToggle->setBounds (19, traits.headerButtonY, 44, 22);
}

//==============================================================================
bool KivEditingPanel::english() const
{
    return getPanelServices().languageType() == 1;
}

int KivEditingPanel::blockOfIcon (const juce::Component* icon) const
{
    for (int b = 0; b < 12; ++b)
        if (icons[(size_t) b] == icon)
            return b;
    return -1;
}

juce::String KivEditingPanel::modelNameOfBlock (int block) const
{
    auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    if (catalogue == nullptr || block < 0 || block > 8)
        return {};
    auto& m = mirror();
    return blockModelName (*catalogue, block, sceneByte (m, block), sceneByte (m, m.traits.scene.routing), traits.ampModelCount);
}

int KivEditingPanel::resolveControlId (const juce::String& id) const
{
    if (id.isEmpty())
        return -1;
    const auto parts = juce::StringArray::fromTokens (id, " ", {});
    const int module = parts.size() > 0 ? parts[0].getIntValue() : 0;
    const int index = parts.size() > 1 ? parts[1].getIntValue() : 0;
    if (index < 0)
        return -1;   // a control without binding ("m -1") addresses no controller
    const auto parameter = (uint8_t) index;
    return mirror().getCurrentPresetMidiCC ((iMODULE) module, parameter);
}

void KivEditingPanel::queueController (int cc, int value, int pacing)
{
    if (cc < 0)
        return;
    if (auto* io = getPanelServices().port())
        io->addControllerEvent (cc, value, pacing);
}

void KivEditingPanel::sendValue (int cc, int value, int pacing)
{
    if (cc < 0)
        return;
    mirror().setCurrentPresetMidiCCValue ((uint8_t) cc, (uint8_t) (value & 0xFF));
    queueController (cc, value, pacing);
}

void KivEditingPanel::scheduleElementEnabled()
{
    juce::Timer::callAfterDelay (1, [safe = juce::Component::SafePointer<KivEditingPanel> (this)]
    {
        if (safe != nullptr)
            safe->updateElementEnabled();
    });
}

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
    auto& m = mirror();
    const auto im1 = picture (e.elementImage1), im2 = picture (e.elementImage2), im3 = picture (e.elementImage3);
    const juce::Rectangle<int> pageBounds (origin.x + e.elementX, origin.y + e.elementY, e.elementWidth, e.elementHeight);
    const bool bound = e.midiCC != -1;
    const auto parameter = (uint8_t) e.midiCC;
    const bool blockSwitch = e.midiCC >= 50;
    const juce::String parameterId = juce::String (module) + " " + juce::String ((int) e.midiCC);
    const juce::String switchId = juce::String ((int) MODULE_SWITCH) + " " + juce::String (module);
    const int cc = bound && ! blockSwitch ? m.getCurrentPresetMidiCC ((iMODULE) module, parameter) : -1;
    const int v = cc >= 0 ? ccValue (m, cc) : 0;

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
            k->setKnobMode (m.localUserConfig.knobMode);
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
                t->setToggleState ((sceneByte (m, module) & 0x40) == 0, juce::dontSendNotification);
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
            w->setMidiValue (ccEntryValue (m, 79), false);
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
            const int model = sceneByte (m, MODULE_AMP) & 0xBF;
            if (model < traits.firstCaptureModel)
            {
                stop = true;
                return;
            }
            const int slot = model - traits.firstCaptureModel;
            const auto names = m.getCaptureNames();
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
            std::unique_ptr<KivSendReturnComponent> s;
            if (traits.hasFootswitches)
                s = std::make_unique<KivSendReturnComponentOstraPlus>();
            else
                s = std::make_unique<KivSendReturnComponentOstra>();
            s->setTopLeftPosition (155, 210);
            s->updateSendValue (ccEntryValue (m, 72));
            s->updateReturnValue (ccEntryValue (m, 73));
            if (auto* sw = s->getRoutingSwitch())
                sw->setToggleState (ccEntryValue (m, 74) != 0, juce::dontSendNotification);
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
            std::unique_ptr<KivMultiPatchLevelComponent> p;
            if (traits.hasFootswitches)
                p = std::make_unique<KivPatchLevelComponentOstraPlus>();
            else
                p = std::make_unique<KivPatchLevelComponentOstra>();
            p->setTopLeftPosition (e.elementX, e.elementY);
            p->updateMinValue (ccEntryValue (m, 75));
            p->updateMaxValue (ccEntryValue (m, 76));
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
    const int block = selectedBlock (mirror());
    if (block < 0)
        return;
    // A fader of a block that is off is dimmed but keeps following the user: people set up a
    // bypassed effect before switching it on.
    const bool on = (sceneByte (mirror(), block) & 0x40) == 0;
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
    icon->setBounds (icon->getX(), wahIcon->getBottom() - h, w, h);
    updateElementIconLayout (nullptr, nullptr);
}

//==============================================================================
// Chain row.

std::vector<ChainIcon> KivEditingPanel::rowOf (const juce::Array<juce::Component*>& list) const
{
    std::vector<ChainIcon> row;
    for (auto* c : list)
        row.push_back ({ blockOfIcon (c), c->getX(), c->getY(), c->getWidth(), c->getHeight() });
    return row;
}

void KivEditingPanel::updateIcon()
{
    auto& m = mirror();
    for (int block : { 0, 1, 2, 4, 5, 6, 7, 8, 3 })
    {
        auto* record = getPanelServices().getDisplayConfig (modelNameOfBlock (block));
        if (record == nullptr)
            continue;
        auto* icon = iconOfBlock (block);
        updateElementIcon (icon, picture (record->icon), record->name);
        icon->imageAlpha = (sceneByte (m, block) & 0x40) != 0 ? 0.3f : 1.0f;
        icon->repaint();
    }
    for (int block : { 9, 10, 11 })
    {
        iconOfBlock (block)->imageAlpha = (sceneByte (m, block) & 0x40) != 0 ? 0.3f : 1.0f;
        iconOfBlock (block)->repaint();
    }
}

void KivEditingPanel::updateIconLayout()
{
    const auto scene = sceneBytes (mirror());
    const int at = mirror().traits.scene.chainOrder;
    chainIcons.clear();
    if ((int) scene.size() >= at + mirror().chainLength)
        for (int b : blocksFromChainOrder (scene.data() + at, mirror().chainLength))
            chainIcons.add (iconOfBlock (b));
    updateElementIconLayout (nullptr, ampIcon.get());
}

void KivEditingPanel::updateElementIconLayout (juce::Component* draggedIcon, juce::Component* anchorIcon)
{
    auto row = rowOf (chainIcons);
    const int dragged = blockOfIcon (draggedIcon);
    if (draggedIcon != nullptr)
        orderAroundDraggedIcon (row, dragged);
    if (anchorIcon != nullptr)
        keepAmpAndCabinetTogether (row, blockOfIcon (anchorIcon), sceneByte (mirror(), MODULE_AMP) & 0xBF);

    const auto xs = spreadX (row, getWidth());
    chainIcons.clear();
    for (size_t j = 0; j < row.size(); ++j)
    {
        auto* icon = iconOfBlock (row[j].block);
        chainIcons.add (icon);
        if (icon == draggedIcon)
            continue;
        icon->setTopLeftPosition (xs[j], icon->getY());
        if (auto* l = labelOfBlock (row[j].block))
            l->setCentrePosition (icon->getX() + icon->getWidth() / 2, l->getBounds().getCentreY());
    }

    routingMark0->setVisible (false);
    routingMark1->setVisible (false);
    if (draggedIcon != nullptr)
        return;

    const auto pairs = routablePairs (rowOf (chainIcons));
    if (! pairs.valid)
        return;
    const int flags = sceneByte (mirror(), mirror().traits.scene.routing);
    auto place = [] (KivImage& mark, const ChainIcon& a, const ChainIcon& b, bool parallel)
    {
        mark.setCentrePosition (a.right() + (b.x - a.right()) / 2, mark.getBounds().getCentreY());
        mark.setVisible (true);
        mark.imageAlpha = parallel ? 1.0f : 0.3f;
        mark.repaint();
    };
    if (pairs.pair0Adjacent)
        place (*routingMark0, pairs.first, pairs.second, (flags & 1) != 0);
    if (pairs.pair1Adjacent)
        place (*routingMark1, pairs.second, pairs.third, (flags & 2) != 0);
}

void KivEditingPanel::updateTitle()
{
    auto& m = mirror();
    const int slot = deviceStateByte (m, 0);
    juce::String name;
    for (int i = 0; i < m.presetNameLength; ++i)
        if (auto c = sceneByte (m, m.traits.scene.name + i))
            name += juce::String::charToString ((juce::juce_wchar) c);
    presetNameLabel->setText (m.getUserPresetIndexName (juce::jmax (0, slot)) + " " + name, juce::dontSendNotification);
}

void KivEditingPanel::updateCurrentPreset()
{
    updateIcon();
    updateIconLayout();
    updateLoudspeaker();
    updateMic();
    userFactoryToggle->setToggleState (deviceStateByte (mirror(), 4) > 0, juce::dontSendNotification);
    updateScene();
    updateStomp();
    updateTitle();
    presetNameLabel->setColour (juce::Label::textColourId, presetNameColour);
}

void KivEditingPanel::updateCurrentPresetPanel()
{
    const auto ampName = modelNameOfBlock (MODULE_AMP);
    showElement (MODULE_AMP, ampName);

    const int b = deviceStateByte (mirror(), 1);
    juce::String name;
    if (b == MODULE_AMP)
    {
        ampIcon->setName (ampName);
        return;
    }
    if (b < 0 || b == MODULE_IR || b > 11)
        return;
    if (b == MODULE_SR || b == MODULE_VOL)
    {
        name = iconOfBlock (b)->getName();
    }
    else
    {
        name = modelNameOfBlock (b);
        iconOfBlock (b)->setName (name);
    }

    if (name != "BYPASS")
    {
        showElement (b, name);
        return;
    }
    pageShade->setVisible (false);
    blockPageImage->setVisible (false);
    clearBlockPage();
}

void KivEditingPanel::hideSubPanels()
{
    for (auto* p : { customIRPanel.get(), irLibraryPanel.get(), cabinetParameterPanel.get() })
        if (p != nullptr)
            p->setVisible (false);
    if (modelChooser != nullptr)
        modelChooser->setVisible (false);
}

void KivEditingPanel::hidePanel()
{
    hideSubPanels();
}

//==============================================================================
// Cabinet view.

void KivEditingPanel::updateLoudspeakerFront (const juce::String& cabinetName)
{
    for (auto* c : { ampHeadImage.get(), ampImage.get(), cabinetHeadImage.get(), cabinetImage.get() })
        c->setVisible (false);
    auto* r = getPanelServices().getAmpCabinetDisplayConfig (cabinetName);
    if (r == nullptr)
        return;
    const int W = getWidth(), H = getHeight();
    const auto full = picture (r->image);
    if (full.isValid())
    {
        const int w = (int) ((float) (full.getWidth() / 2) * r->scale), h = (int) (r->scale * (float) (full.getHeight() / 2));
        cabinetImage->setImage (full, juce::RectanglePlacement::stretchToFit);
        cabinetImage->setBounds (nearest ((float) W * r->x) - w / 2, nearest ((float) H * r->y) - h, w, h);
        cabinetImage->setVisible (true);
    }
    const auto head = picture (r->imageHead);
    if (head.isValid())
    {
        cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
        cabinetHeadImage->setBounds ((int) ((float) cabinetImage->getX() + r->xHead), (int) ((float) cabinetImage->getY() + r->yHead),
                                     head.getWidth() / 2, head.getHeight() / 2);
        cabinetHeadImage->setVisible (true);
    }
}

void KivEditingPanel::updateLoudspeaker()
{
    auto& m = mirror();
    auto& services = getPanelServices();
    const int a = sceneByte (m, MODULE_AMP) & 0xBF, c = sceneByte (m, MODULE_IR) & 0xBF;
    juce::String cabinetName, ampName = modelNameOfBlock (MODULE_AMP);
    if (auto* catalogue = ModelerConfig::getInstanceWithoutCreating())
    {
        const int p = juce::jmax (0, catalogue->cabinetOrder.indexOf (c));
        cabinetName = p < catalogue->cabinetNameList.size() ? catalogue->cabinetNameList[p] : juce::String();
    }
    const int W = getWidth(), H = getHeight();
    auto* cr = services.getAmpCabinetDisplayConfig (cabinetName);

    [&]
    {
        if (cr != nullptr && cr->sameAmp == a)
        {
            updateLoudspeakerFront (cabinetName);
            return;
        }
        if (cabinetName == "BYPASS" && ampName == "NAM")
        {
            for (auto* x : { ampHeadImage.get(), ampImage.get(), cabinetHeadImage.get(), cabinetImage.get() })
                x->setVisible (false);
            if (auto* nam = services.getAmpCabinetDisplayConfig ("NAM"))
            {
                const auto head = picture (nam->imageHead);
                if (head.isValid())
                {
                    cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
                    const auto s = halfSize (head);
                    cabinetHeadImage->setBounds (cabinetImage->getX(), cabinetImage->getY() + s.getHeight(), s.getWidth(), s.getHeight());
                    cabinetHeadImage->setVisible (true);
                }
            }
            return;
        }

        updateLoudspeakerFront (cabinetName);
        cabinetHeadImage->setVisible (false);
        ampHeadImage->setVisible (false);
        ampImage->setVisible (false);
        auto* ar = services.getAmpCabinetDisplayConfig (ampName);
        if (ar == nullptr)
            return;
        const auto head = picture (ar->imageHead);
        if (! head.isValid())
        {
            if (cabinetName == "BYPASS")
                return;
            const auto full = picture (ar->image);
            if (! full.isValid())
                return;
            const int w = (int) ((float) (full.getWidth() / 2) * ar->scale), h = (int) (ar->scale * (float) (full.getHeight() / 2));
            cabinetHeadImage->setVisible (false);
            ampImage->setImage (full, juce::RectanglePlacement::stretchToFit);
            ampImage->setBounds (nearest ((float) W * ar->x) - w / 2, nearest ((float) H * ar->y) - h, w, h);
            ampImage->setVisible (true);
            return;
        }
        if (cr == nullptr)
            return;
        const auto half = halfSize (head);
        if (cr->yHead != 0.0f)
        {
            cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
            if (cr->smallHead != 0.0f)
            {
                const int w1 = (int) (cr->smallHead * (float) head.getWidth()), h1 = (int) (cr->smallHead * (float) head.getHeight());
                cabinetHeadImage->setBounds ((int) ((float) cabinetImage->getX() + cr->xHead + (float) (half.getWidth() - w1) * 0.5f),
                                             (int) ((float) cabinetImage->getY() + cr->yHead + (float) (half.getHeight() - h1)), w1, h1);
            }
            else
            {
                cabinetHeadImage->setBounds ((int) (cr->xHead + (float) cabinetImage->getX()), (int) (cr->yHead + (float) cabinetImage->getY()),
                                             half.getWidth(), half.getHeight());
            }
            cabinetHeadImage->setVisible (true);
        }
        else
        {
            ampHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
            ampHeadImage->setBounds (nearest ((float) W * ar->xHeadBack) - half.getWidth() / 2,
                                     nearest ((float) H * ar->yHeadBack) - half.getHeight(), half.getWidth(), half.getHeight());
            ampHeadImage->setVisible (true);
        }
    }();

    cabinetViewOverlay->setVisible (c != 0 && a != 0);
}

void KivEditingPanel::updateMic()
{
    auto& m = mirror();
    const int c = sceneByte (m, MODULE_IR) & 0xBF;
    const int model = ccEntryValue (m, 66), position = ccEntryValue (m, 67);
    juce::String micName;
    if (auto* catalogue = ModelerConfig::getInstanceWithoutCreating())
        micName = model < catalogue->micNameList.size() ? catalogue->micNameList[model] : juce::String();

    micDisplayConfig = getPanelServices().getMicDisplayConfig (micName);
    if (micDisplayConfig != nullptr)
    {
        const auto pic = picture (micDisplayConfig->image);
        if (pic.isValid())
        {
            micImage->setImage (pic);
            micImage->setSize (pic.getWidth() / 2, pic.getHeight() / 2);
            if (position >= 0 && position <= 2)
                micImage->setTopLeftPosition (micStage->getX() + micOffsets[c == 2 ? 1 : 0][position], micStage->getY() + 41);
        }
    }

    irNameLabel->setVisible (false);
    micStage->setVisible (false);
    micImage->setVisible (false);

    if (c == m.customIRCabinetIndex)
    {
        _IRCrcAndName record;
        bool have = false;
        {
            const juce::ScopedLock sl (m.getLock());
            const int slot = currentSlot (m);
            if (slot >= 0 && slot < (int) m.irInfoTable.size())
            {
                record = m.irInfoTable[(size_t) slot];
                have = true;
            }
        }
        auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
        if (have && record.crc != 0 && (catalogue == nullptr || ! catalogue->currentPresetDynamicRevise()))
        {
            irNameLabel->setText (juce::String (record.nameText()), juce::dontSendNotification);
            irNameLabel->setVisible (true);
            irNameText = irNameLabel->getText();
        }
    }
    else if (c > 0 && c < m.micCabinetLimit)
    {
        micStage->setVisible (true);
        micImage->setVisible (true);
    }
}

void KivEditingPanel::updateMicPoint (bool showHint)
{
    if (micDisplayConfig == nullptr)
        return;
    auto& m = mirror();
    const int position = ccEntryValue (m, 67);
    if (position < 0 || position > 2)
        return;
    const bool cab2 = (sceneByte (m, MODULE_IR) & 0xBF) == 2;
    micStage->setImage (picture (panelart::micStage (position, cab2)));
    micImage->setTopLeftPosition (micStage->getX() + micOffsets[cab2 ? 1 : 0][position], micStage->getY() + 41);
    if (showHint && micImage->isVisible())
        getPanelServices().showTipText (micImage.get(), juce::translate (micHintKeys[position]), 2);
}

//==============================================================================
// Header.

void KivEditingPanel::updateScene()
{
    const int s = deviceStateByte (mirror(), 3);
    KivToggle* toggles[3] = { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() };
    if (s >= 0 && s <= 2)
        toggles[s]->setToggleState (true, juce::dontSendNotification);
}

void KivEditingPanel::updateStomp()
{
    if (! traits.hasFootswitches)
        return;
    KivImageButton* buttons[3] = { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() };
    for (int i = 0; i < 3; ++i)
    {
        const int v = ccEntryValue (mirror(), 86 + i);
        const auto pic = picture (panelart::stompFunction (v <= 9 ? v : 0));
        setKivImageButtonImages (*buttons[i], pic, pic, pic);
    }
}

void KivEditingPanel::updateIsEditPreset()
{
    auto& m = mirror();
    bool edited = false;
    {
        const juce::ScopedLock sl (m.getLock());
        const int slot = currentSlot (m);
        if (slot >= 0 && slot < (int) m.presetGroups.size())
            edited = m.presetGroups[(size_t) slot] != m.editBuffer;
    }
    editedMark->setEnabled (edited);
}

juce::Point<int> KivEditingPanel::menuAnchor (const juce::Component& c) const
{
    const auto corner = c.getBounds().getBottomRight();
    if (modelChooser != nullptr && modelChooser->getParentComponent() != nullptr)
        return modelChooser->getLocalPoint (this, corner);
    return corner + getPosition();
}

void KivEditingPanel::headerButtonReleased (juce::Button* button)
{
    auto& m = mirror();
    auto* io = getPanelServices().port();

    if (button == userFactoryToggle.get())
    {
        userFactoryToggle->setToggleState (! userFactoryToggle->getToggleState(), juce::dontSendNotification);
        const auto message = framingA::request::setUserFactory (deviceStateByte (m, 4) == 0 ? 1 : 0);
        if (io != nullptr)
            io->addOutputMessageFromData (message.data(), (int) message.size(), nullptr, nullptr, 1000);
        return;
    }

    KivToggle* scenes[3] = { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() };
    for (int i = 0; i < 3; ++i)
        if (button == scenes[i])
        {
            if (scenes[i]->getToggleState())
                return;
            scenes[i]->setToggleState (true, juce::dontSendNotification);
            m.setCurrentSceneIndex ((uint8_t) i);
            queueController (ccEntry (m, 80), i);
            traits.protocol().getCurrentPreset();
            return;
        }

    if (button == copySceneButton.get())
    {
        const int from = deviceStateByte (m, 3);
        juce::StringArray rows;
        for (auto& r : sceneCopyRows (from))
            rows.add (r.text);
        auto anchor = menuAnchor (*copySceneButton);
        anchor.x -= juce::jmax (0, anchor.x + KivPopupMenuFramingA::rowWidth - modelChooser->getWidth());
        modelChooser->updateCustomMenu (rows, anchor.x, anchor.y,
                                        [safe = juce::Component::SafePointer<KivEditingPanel> (this), from] (int row)
                                        {
                                            if (safe != nullptr)
                                                safe->copyScene (from, row);
                                        });
        return;
    }

    if (traits.hasFootswitches)
        for (auto* b : { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() })
            if (button == b)
                showStompMenu (b);
}

void KivEditingPanel::copyScene (int fromScene, int row)
{
    const auto rows = sceneCopyRows (fromScene);
    if (row < 0 || row >= (int) rows.size())
        return;
    const int target = rows[(size_t) row].target;
    auto& m = mirror();
    const int sceneSize = m.traits.scene.size;

    std::vector<uint8_t> group;
    {
        const juce::ScopedLock sl (m.getLock());
        if (m.currentScene == nullptr || (int) m.editBuffer.size() < sceneSize * 3)
            return;
        std::memmove (m.editBuffer.data() + sceneSize * target, m.currentScene, (size_t) sceneSize);
    }
    m.setCurrentSceneIndex ((uint8_t) target);
    group = m.getEditBuffer();

    if (auto* io = getPanelServices().port())
    {
        auto* proto = &traits.protocol();
        const auto preset = (uint8_t) juce::jmax (0, deviceStateByte (m, 0));
        for (int part = 0; part < m.traits.sceneCount; ++part)
        {
            const auto message = framingA::request::writeCurrentPresetPart (preset, (uint8_t) part, group.data() + sceneSize * part,
                                                                            (size_t) sceneSize);
            io->addOutputMessageFromData (message.data(), (int) message.size(),
                                          [proto] (const juce::MidiMessage& mm, const juce::KIV_MIDI_IO::SendData* sd)
                                          { return proto->setCurrentPresetCheck (mm, sd); },
                                          nullptr, 1000);
        }
        io->addControllerEvent (ccEntry (m, 80), target, 5);
    }
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
}

void KivEditingPanel::showStompMenu (KivImageButton* button)
{
    static const char* const functions[10] = { "- -", "TAP", "CMP", "GATE", "EFX", "EQ", "SR", "MOD", "DLY", "RVB" };
    juce::StringArray rows (functions, 10);
    const int entry = button == footswitchButtonA.get() ? 86 : button == footswitchButtonB.get() ? 87 : 88;
    auto anchor = menuAnchor (*button);
    anchor.x -= juce::jmax (0, anchor.x + KivPopupMenuFramingA::rowWidth - modelChooser->getWidth());
    modelChooser->updateCustomMenu (rows, anchor.x, anchor.y,
                                    [safe = juce::Component::SafePointer<KivEditingPanel> (this), entry] (int v)
                                    {
                                        if (safe == nullptr)
                                            return;
                                        safe->sendValue (ccEntry (safe->mirror(), entry), v);
                                        safe->updateStomp();
                                    });
}

//==============================================================================
// Mouse.

void KivEditingPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    mouseDownPosition = e.getMouseDownPosition().roundToInt();

    for (auto* icon : chainIcons)
        if (icon->getBounds().contains (p))
        {
            pressedIcon = icon;
            getProperties().set ("xDragStart", icon->getX());
            icon->toFront (false);
            break;
        }

    if (micStage->getBounds().contains (p) || micImage->getBounds().contains (p))
    {
        getProperties().set ("xDragStart_mic", p.x);
        micDragStartPosition = (uint8_t) ccEntryValue (mirror(), 67);
        micDragTarget = micStage.get();
    }

    pressedButton = nullptr;
    for (juce::Button* b : { (juce::Button*) userFactoryToggle.get(), (juce::Button*) scene1Toggle.get(), (juce::Button*) scene2Toggle.get(),
                             (juce::Button*) scene3Toggle.get(), (juce::Button*) copySceneButton.get(),
                             (juce::Button*) footswitchButtonA.get(), (juce::Button*) footswitchButtonB.get(),
                             (juce::Button*) footswitchButtonC.get() })
        if (b != nullptr && b->getBounds().contains (p))
        {
            pressedButton = b;
            break;
        }

    swapHoldArmed = false;
    const int token = ++pressToken;
    for (int block : { 1, 2, 6, 8 })
        if (iconOfBlock (block)->getBounds().contains (p))
        {
            swapHoldArmed = true;
            juce::Timer::callAfterDelay (1000, [safe = juce::Component::SafePointer<KivEditingPanel> (this), block, token]
            {
                if (safe != nullptr)
                    safe->holdTask (block, token);
            });
            break;
        }

    dragFirstEvent = true;
    dragMoved = false;
}

void KivEditingPanel::holdTask (int block, int token)
{
    if (! swapHoldArmed || token != pressToken)
        return;
    auto& m = mirror();
    auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    const uint8_t bit = swapBit (block);
    const int routing = m.traits.scene.routing;
    const bool wasSet = (sceneByte (m, routing) & bit) != 0;
    const int own = catalogue != nullptr ? modelList (*catalogue, block, false)->size() : 1;
    const int n = wasSet ? 1 : own;

    {
        const juce::ScopedLock sl (m.getLock());
        if (m.currentScene == nullptr)
            return;
        m.currentScene[routing] ^= bit;
    }
    m.syncPresetGroup (SYNC_SCENE_LINK);

    const int cc = ccEntry (m, block);
    if (cc < 0)
        return;
    const auto value = (uint8_t) (n | (sceneByte (m, block) & 0x40));
    m.setCurrentPresetMidiCCValue ((uint8_t) cc, value);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    queueController (cc, value);
}

void KivEditingPanel::mouseDrag (const juce::MouseEvent& e)
{
    const int d = nearest ((float) e.getPosition().getDistanceFrom (e.getMouseDownPosition()));
    if (dragThreshold > (float) d)
        return;
    if (dragFirstEvent)
    {
        dragFirstEvent = false;
        return;
    }
    swapHoldArmed = false;
    pressedButton = nullptr;
    getPanelServices().clearTips();

    if (pressedIcon != nullptr && ! popupClick (e))
    {
        dragMoved = true;
        const int x = (int) getProperties()["xDragStart"] + nearest (e.position.x - e.mouseDownPosition.x);
        const int w = pressedIcon->getWidth();
        pressedIcon->setTopLeftPosition (x + w > getWidth() ? getWidth() - w : juce::jmax (x, 0), pressedIcon->getY());
        if (auto found = iconLabels.find (pressedIcon); found != iconLabels.end())
            found->second->setVisible (false);
        updateElementIconLayout (pressedIcon, nullptr);
        return;
    }

    if (micDragTarget == nullptr || ! micDragTarget->isVisible() || blockPageImage->isVisible() || popupClick (e))
        return;

    dragMoved = true;
    const int step = nearest ((float) getWidth() * 0.55f) - nearest ((float) getWidth() * 0.51f);
    const int dx = e.getPosition().x - (int) getProperties()["xDragStart_mic"];
    if (dx < 0 && -dx > step && micDragStartPosition > 0)
    {
        --micDragStartPosition;
        getProperties().set ("xDragStart_mic", e.getPosition().x);
    }
    else if (dx > 0 && dx > step && micDragStartPosition <= 1)
    {
        ++micDragStartPosition;
        getProperties().set ("xDragStart_mic", e.getPosition().x);
    }

    auto& m = mirror();
    const int cc = ccEntry (m, 67);
    if (cc >= 0 && ccValue (m, cc) != micDragStartPosition)
        sendValue (cc, micDragStartPosition);
    updateMicPoint (true);
}

void KivEditingPanel::dropChain()
{
    auto& m = mirror();
    const int f = sceneByte (m, m.traits.scene.routing);
    const auto row = rowOf (chainIcons);
    const auto order = chainOrderForRow (row, m.chainLength);
    const auto pairs = routablePairs (row);

    m.setCurrentPresetLink (order.data());
    m.setCurrentPresetSerialAndParallel (pairs.valid && pairs.pair0Adjacent ? (uint8_t) (f & 1) : 0, true);
    m.setCurrentPresetSerialAndParallel (pairs.valid && pairs.pair1Adjacent ? (uint8_t) ((f >> 1) & 1) : 0, false);
    traits.protocol().setModuleLink (sceneByte (m, m.traits.scene.routing), order.data());
}

void KivEditingPanel::mouseUp (const juce::MouseEvent& e)
{
    swapHoldArmed = false;
    const auto p = e.getPosition();

    if (popupClick (e))
    {
        openModelChooser (p);
        pressedButton = nullptr;
    }
    else if (pressedButton != nullptr)
    {
        auto* b = pressedButton;
        pressedButton = nullptr;
        headerButtonReleased (b);
        return;
    }
    else
    {
        updateElementIconLayout (nullptr, pressedIcon);
        if (pressedIcon != nullptr)
            if (auto found = iconLabels.find (pressedIcon); found != iconLabels.end())
                found->second->setVisible (true);

        if (dragMoved)
        {
            dropChain();
        }
        else
        {
            auto& m = mirror();
            for (auto* icon : chainIcons)
            {
                if (! icon->getBounds().contains (p))
                    continue;
                const int block = blockOfIcon (icon);
                if (block == MODULE_IR)
                    showSubpanel (MODULE_AMP, ampIcon->getName());
                else
                    showSubpanel (block, icon->getName());
                setDeviceStateByte (m, 1, block);
                queueController (ccEntry (m, 78), block);
                break;
            }

            if (pageShade->isVisible() && pageShade->getBounds().contains (p))
            {
                pageShade->setVisible (false);
                blockPageImage->setVisible (false);
                clearBlockPage();
                setAmpPageInteractive (true);
                setDeviceStateByte (m, 1, MODULE_AMP);
                queueController (ccEntry (m, 78), MODULE_AMP);
            }
            else if (cabinetImage->isVisible() && cabinetImage->getBounds().contains (p))
            {
                showCabinetSubPanel();
            }
            else if (routingMark0->isVisible() && routingMark0->getBounds().contains (p))
            {
                showSignalSerialAndParallelPanel (true, this);
            }
            else if (routingMark1->isVisible() && routingMark1->getBounds().contains (p))
            {
                showSignalSerialAndParallelPanel (false, this);
            }
        }
    }

    pressedIcon = nullptr;
    micDragTarget = nullptr;
}

void KivEditingPanel::showCabinetSubPanel()
{
    auto& m = mirror();
    const int t = sceneByte (m, MODULE_IR) & 0xBF;
    auto kind = CabinetSubPanel::cabinetParameters;
    auto* member = &cabinetParameterPanel;
    if (t == m.customIRCabinetIndex)
    {
        kind = CabinetSubPanel::presetIR;
        member = &customIRPanel;
    }
    else if (t == m.libraryIRCabinetIndex)
    {
        kind = CabinetSubPanel::irLibrary;
        member = &irLibraryPanel;
    }

    if (*member == nullptr)
    {
        *member = CabinetSubPanels::create (kind, traits.deviceId);
        if (*member == nullptr)
            return;
        if (auto* holder = getPanelServices().magnifier())
        {
            holder->addAndMakeVisible (member->get());
            (*member)->setSize (holder->getWidth(), holder->getHeight());
        }
    }
    (*member)->setVisible (true);
    (*member)->toFront (false);
}

void KivEditingPanel::openModelChooser (juce::Point<int> p)
{
    auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    if (catalogue == nullptr || modelChooser == nullptr)
        return;
    auto& m = mirror();

    int block = -1;
    juce::Point<int> anchor;
    const int order[12] = { 0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11 };
    for (int b : order)
        if (iconOfBlock (b)->getBounds().contains (p))
        {
            block = b;
            anchor = iconOfBlock (b)->getBounds().getBottomRight();
            break;
        }
    if (block < 0)
    {
        if (blockPageImage->isVisible())
            return;
        if (micImage->isVisible() && micImage->getBounds().contains (p))
        {
            block = MODULE_MIC;
            anchor = { micImage->getRight(), micImage->getY() - micImage->getHeight() / 4 };
        }
        else if (cabinetImage->getBounds().contains (p))
        {
            block = MODULE_IR;
            anchor = { cabinetImage->getX() + (int) (0.7f * (float) cabinetImage->getWidth()), nearest (0.4f * (float) getHeight()) };
        }
        else
        {
            return;
        }
    }

    const auto at0 = modelChooser->getParentComponent() != nullptr ? modelChooser->getLocalPoint (this, anchor) : anchor + getPosition();
    auto at = at0;
    at.x -= juce::jmax (0, at.x + KivPopupMenuFramingA::rowWidth - modelChooser->getWidth());

    juce::StringArray rows;
    juce::Array<int> values;
    int current = 0;
    const uint8_t byte = block <= 11 ? sceneByte (m, block) : 0;
    const bool swapped = (sceneByte (m, m.traits.scene.routing) & swapBit (block)) != 0;

    if (block == MODULE_MIC)
    {
        rows = catalogue->micNameList;
        current = ccEntryValue (m, 66);
    }
    else if (block == MODULE_IR)
    {
        rows = catalogue->cabinetNameList;
        for (int k = 0; k < rows.size(); ++k)
            values.add (k < catalogue->cabinetOrder.size() ? catalogue->cabinetOrder[k] : 0);
        current = byte & 0xBF;
    }
    else if (block == MODULE_AMP)
    {
        rows = ampChooserRows (catalogue->ampNameList, traits.ampModelCount, m.getCaptureNames(), m.captureSlotLimit);
        const int amps = rows.size() - m.captureSlotLimit;
        for (int k = 0; k < rows.size(); ++k)
            values.add (k < amps ? k : traits.firstCaptureModel + (k - amps));
        current = byte & 0xBF;
    }
    else if (block == MODULE_SR || block == MODULE_VOL)
    {
        rows = block == MODULE_SR ? catalogue->srNameList : catalogue->volNameList;
        current = chooserCurrentValue (block, byte, false, 0);
    }
    else
    {
        rows = *modelList (*catalogue, block, swapped);
        current = chooserCurrentValue (block, byte, swapped, modelList (*catalogue, block, false)->size());
    }

    if (values.isEmpty())
        for (int k = 0; k < rows.size(); ++k)
            values.add (k);
    modelChooser->showChooser (block, rows, values, current, at.x, at.y);
}

//==============================================================================
// Hover hints.

void KivEditingPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    auto& services = getPanelServices();
    auto tip = [&services] (juce::Component* c, const char* key, int placement)
    {
        services.showTipText (c, juce::translate (key), placement);
    };

    if (! english())
    {
        const std::pair<int, const char*> iconHints[] = { { 5, "ICON_NG" }, { 4, "ICON_EQ" }, { 10, "ICON_SR" }, { 9, "ICON_IR" },
                                                          { 0, "ICON_WAH" }, { 3, "ICON_AMP" }, { 7, "ICON_DLY" }, { 11, "ICON_VOL" } };
        for (auto& [block, key] : iconHints)
            if (iconOfBlock (block)->getBounds().contains (p))
            {
                tip (iconOfBlock (block), key, 2);
                break;
            }
        const std::pair<int, const char*> labelHints[] = { { 5, "ICON_NG" }, { 4, "ICON_EQ" }, { 10, "ICON_SR" }, { 9, "ICON_IR" },
                                                           { 0, "ICON_WAH" }, { 3, "ICON_AMP" }, { 7, "ICON_DLY" }, { 8, "ICON_RVB" },
                                                           { 11, "ICON_VOL" }, { 1, "ICON_CMP" }, { 2, "ICON_EFX" }, { 6, "ICON_MOD" } };
        for (auto& [block, key] : labelHints)
            if (labelOfBlock (block)->getBounds().contains (p))
            {
                tip (labelOfBlock (block), key, 2);
                break;
            }
        const std::tuple<juce::Component*, const char*, int> header[] = {
            { userFactoryToggle.get(), "USER <--> FACTORY", 2 }, { scene1Toggle.get(), "Scene 1", 4 },
            { scene2Toggle.get(), "Scene 2", 4 }, { scene3Toggle.get(), "Scene 3", 4 }, { copySceneButton.get(), "Copy Scene Tip", 4 } };
        for (auto& [c, key, placement] : header)
            if (c->getBounds().contains (p))
            {
                tip (c, key, placement);
                break;
            }
    }

    const std::pair<int, const char*> holdHints[] = { { 1, "Hold: CMP<-->EFX" }, { 2, "Hold: EFX<-->MOD" },
                                                      { 6, "Hold: MOD<-->EFX" }, { 8, "Hold: RVB<-->DLY" } };
    for (auto& [block, key] : holdHints)
    {
        auto* icon = iconOfBlock (block);
        if (icon->getBounds().contains (p))
        {
            tip (icon, key, icon->getX() + icon->getWidth() / 2 > nearest (0.9f * (float) getWidth()) ? 4 : 1);
            return;
        }
    }
    if (micImage->isVisible() && micImage->getBounds().contains (p))
    {
        const int position = ccEntryValue (mirror(), 67);
        if (position >= 0 && position <= 2)
            tip (micImage.get(), micHintKeys[position], 2);
    }
}

//==============================================================================
// Value road.

void KivEditingPanel::showNamedTip (juce::Component* c, const juce::String& value, int cc, int placement,
                                               bool fallbackIsNumber)
{
    auto& services = getPanelServices();
    if (! english() && c->getName().isNotEmpty())
        services.showTipText (c, juce::translate (c->getName()) + ":" + value, placement);
    else if (fallbackIsNumber)
        services.showTipText (c, value, placement);
    else
        services.showTipCC (c, cc, placement);
}

void KivEditingPanel::kivKnobValueChanged (KivKnob* knob)
{
    if (! ampPageControls.contains (knob) && ! blockPageControls.contains (knob))
        return;
    const int cc = resolveControlId (knob->getComponentID());
    sendValue (cc, (int) knob->getValue());
    showNamedTip (knob, knobValueText (knob->getValue()), cc, 2, false);
}

void KivEditingPanel::kivFaderValueChanged (KivFaderComponent* fader)
{
    const int cc = resolveControlId (fader->getComponentID());
    sendValue (cc, (int) fader->getValue());
    showNamedTip (fader, juce::String ((int) fader->getValue()), cc, 4, false);
}

void KivEditingPanel::kivPlistButtonValueChanged (KivPlistButton* button)
{
    sendValue (resolveControlId (button->getComponentID()), (uint16_t) button->getIndex());
}

void KivEditingPanel::kivWahValueChanged (KivWahComponent* wah)
{
    const int cc = ccEntry (mirror(), 79);
    sendValue (cc, wah->getMidiValue());
    getPanelServices().showTipCC (wah, cc, 4);
}

void KivEditingPanel::kivSideKnobValueChanged (KivSideKnob* knob)
{
    const int cc = resolveControlId (knob->getComponentID());
    sendValue (cc, knob->getMidiValue());
    showNamedTip (knob, juce::String (knob->getMidiValue()), cc, 2, true);
}

void KivEditingPanel::kivKnobMouseEnter (KivKnob* knob)
{
    const bool eq = selectedBlock (mirror()) == MODULE_EQ;
    showNamedTip (knob, knobValueText (knob->getValue()), resolveControlId (knob->getComponentID()), 2, ! eq);
}

void KivEditingPanel::kivToggleMouseEnter (KivToggle* toggle)
{
    if (! english() && toggle->getName().isNotEmpty())
        getPanelServices().showTipText (toggle, juce::translate (toggle->getName()), 2);
}

void KivEditingPanel::kivSideKnobMouseEnter (KivSideKnob* knob)
{
    showNamedTip (knob, juce::String (knob->getMidiValue()), 0, 2, true);
}

void KivEditingPanel::kivFaderMouseEnter (KivFaderComponent* fader)
{
    showNamedTip (fader, juce::String ((int) fader->getValue()), resolveControlId (fader->getComponentID()), 4, false);
}

void KivEditingPanel::buttonClicked (juce::Button* button)
{
    auto& m = mirror();
    auto blockOfSwitchCC = [&m] (int cc)
    {
        for (int b = 0; b < 12; ++b)
            if (ccEntry (m, b) == cc)
                return b;
        return -1;
    };
    auto setBoundToggles = [this] (juce::OwnedArray<juce::Component>& list, int cc, bool state)
    {
        for (auto* c : list)
            if (auto* t = dynamic_cast<KivToggle*> (c))
                if (resolveControlId (t->getComponentID()) == cc)
                    t->setToggleState (state, juce::dontSendNotification);
    };
    // A block switch flips the off bit of its own block's byte and sends the whole byte.
    auto flipBlock = [&] (juce::OwnedArray<juce::Component>& list, int cc)
    {
        const int block = blockOfSwitchCC (cc);
        const uint8_t byte = sceneByte (m, block);
        setBoundToggles (list, cc, (byte & 0x40) != 0);
        sendValue (cc, byte ^ 0x40);
        updateCurrentPreset();
    };

    [&]
    {
        for (auto* c : ampPageControls)
        {
            if (c != button)
                continue;
            auto* t = dynamic_cast<KivToggle*> (c);
            if (t == nullptr)
                return;   // image buttons of the amp page do nothing
            const int cc = resolveControlId (t->getComponentID());
            if (t->getElementType() == ELEMENT_TYPE_SWITCH && blockOfSwitchCC (cc) >= 0)
                flipBlock (ampPageControls, cc);
            else if (t->getElementType() == ELEMENT_TYPE_TOGGLE)
                sendValue (cc, t->getToggleState() ? m.switchOnValue : m.switchOffValue, 20);
            return;
        }

        for (auto* c : blockPageControls)
        {
            if (c != button)
                continue;
            const int cc = resolveControlId (c->getComponentID());
            if (blockOfSwitchCC (cc) >= 0)
            {
                flipBlock (blockPageControls, cc);
                return;
            }
            const int old = ccValue (m, cc);
            sendValue (cc, old != 0 ? 0 : 1);
            setBoundToggles (blockPageControls, cc, old == 0);
            return;
        }
    }();

    scheduleElementEnabled();
}

void KivEditingPanel::labelTextChanged (juce::Label* label)
{
    if (label != irNameLabel.get())
        return;
    auto& m = mirror();
    auto name = CommonCode::censorStrWithOutSymbolIR (label->getText());
    if (name.length() > m.irNameLength)
        name = name.substring (0, m.irNameLength);
    if (name.isEmpty())
        name = irNameText;
    irNameText = name;
    irNameLabel->setText (name, juce::dontSendNotification);

    const int slot = currentSlot (m);
    if (slot < 0)
        return;
    m.setIRName ((uint8_t) slot, name);
    traits.protocol().setIRCrcAndName ((uint8_t) slot, name);

    auto record = m.loadLocalIRData ((uint8_t) slot);
    if (record.irValid == 0)
        return;
    record.irName.fill (0);
    const auto utf8 = name.toStdString();
    std::memcpy (record.irName.data(), utf8.data(), juce::jmin (utf8.size(), (size_t) m.irNameLength));
    record.irIndex = slot;
    m.saveLocalIRData (record);
}

//==============================================================================
// Notifications.

void KivEditingPanel::applyKnobMode()
{
    const int mode = (int8_t) mirror().localUserConfig.knobMode;
    for (auto* list : { &ampPageControls, &blockPageControls })
        for (auto* c : *list)
            if (auto* k = dynamic_cast<KivKnob*> (c))
                k->setKnobMode (mode);
}

void KivEditingPanel::refreshCaptureLabels()
{
    auto& m = mirror();
    const int model = sceneByte (m, MODULE_AMP) & 0xBF;
    if (model < traits.firstCaptureModel)
        return;
    const int slot = model - traits.firstCaptureModel;
    const auto names = m.getCaptureNames();
    for (auto* c : ampPageControls)
        if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getName() == "NamLabel")
            l->setText (slot < names.size() ? names[slot] : juce::String (slot), juce::dontSendNotification);
}

void KivEditingPanel::handleNotification (int id, void* data, int size)
{
    switch (id)
    {
        case NOTIFY_CONNECTION_STATE:
            if (size >= 1 && data != nullptr && *static_cast<uint8_t*> (data) == 0)
                hideSubPanels();
            break;
        case NOTIFY_KNOB_MODE_CHANGED:
            applyKnobMode();
            break;
        case NOTIFY_PRESET_NAME_EDITED:
            updateTitle();
            break;
        case NOTIFY_PRESET_EDITED:
            updateIsEditPreset();
            break;
        case NOTIFY_CURRENT_PRESET_LOADED:
            updateCurrentPreset();
            updateCurrentPresetPanel();
            updateMic();
            updateMicPoint (false);
            updateIsEditPreset();
            hideSubPanels();
            break;
        case NOTIFY_SCENE_CHANGED:
            updateIcon();
            updateStomp();
            break;
        case NOTIFY_IR_NAME_CHANGED:
        {
            auto& m = mirror();
            _IRCrcAndName record;
            {
                const juce::ScopedLock sl (m.getLock());
                const int slot = currentSlot (m);
                if (slot >= 0 && slot < (int) m.irInfoTable.size())
                    record = m.irInfoTable[(size_t) slot];
            }
            if (record.crc != 0 && (sceneByte (m, MODULE_IR) & 0xBF) == m.customIRCabinetIndex)
            {
                irNameLabel->setVisible (true);
                juce::String text;
                for (auto c : record.name)
                {
                    if (c == 0)
                        break;
                    text += juce::String::charToString ((juce::juce_wchar) c);   // ISO 8859-1
                }
                irNameLabel->setText (text, juce::dontSendNotification);
                irNameText = text;
            }
            else
            {
                irNameLabel->setVisible (false);
            }
            break;
        }
        case NOTIFY_DEVICE_CC:
            if (size == 4 && data != nullptr)
            {
                int payload = 0;
                std::memcpy (&payload, data, 4);
                handleDeviceCC ((payload >> 8) & 0xFF, payload & 0xFF);
            }
            break;
        case NOTIFY_CAPTURE_SLOT_INFO:
            juce::Timer::callAfterDelay (1000, [safe = juce::Component::SafePointer<KivEditingPanel> (this)]
            {
                if (safe != nullptr)
                    safe->refreshCaptureLabels();
            });
            break;
        default:
            break;
    }
}

void KivEditingPanel::handleDeviceCC (int cc, int value)
{
    auto& m = mirror();
    auto& services = getPanelServices();
    const bool eq = selectedBlock (m) == MODULE_EQ;

    if (cc == ccEntry (m, 78))
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    else if (cc == ccEntry (m, 66))
    {
        updateMic();
        hideSubPanels();
    }
    else if (cc == ccEntry (m, 67))
    {
        updateMicPoint (true);
        hidePanel();
    }
    else if (cc == ccEntry (m, 80))
    {
        updateScene();
        updateIcon();
        updateCurrentPresetPanel();
    }
    else if (traits.hasFootswitches && (cc == ccEntry (m, 86) || cc == ccEntry (m, 87) || cc == ccEntry (m, 88)))
        updateStomp();

    const juce::String valueString (value);
    for (int k = 0; k < blockPageControls.size(); ++k)
    {
        auto* c = blockPageControls[k];
        if (resolveControlId (c->getComponentID()) == cc && c->getComponentID().isNotEmpty())
        {
            if (auto* knob = dynamic_cast<KivKnob*> (c))
            {
                knob->setValue ((float) value, false);
                showNamedTip (knob, valueString, cc, 2, ! eq);
            }
            else if (auto* fader = dynamic_cast<KivFaderComponent*> (c))
            {
                fader->setValue ((float) value, false);
                showNamedTip (fader, juce::String ((int) fader->getValue()), cc, 4, false);
            }
            else if (auto* plist = dynamic_cast<KivPlistButton*> (c))
                plist->setIndex ((short) value);
            else if (auto* toggle = dynamic_cast<KivToggle*> (c))
                toggle->setToggleState (value != 0, juce::dontSendNotification);
            else if (auto* led = dynamic_cast<KivHarmonyLEDComponent*> (c))
                led->updatePlistIndex (value);
            else if (auto* side = dynamic_cast<KivSideKnob*> (c))
            {
                side->setMidiValue (value, false);
                showNamedTip (side, valueString, cc, 2, true);
            }
        }

        if (auto* wah = dynamic_cast<KivWahComponent*> (c); wah != nullptr && cc == ccEntry (m, 79))
        {
            wah->setMidiValue (value, false);
            services.showTipCC (wah, cc, 4);
        }
        else if (auto* sr = dynamic_cast<KivSendReturnComponent*> (c))
        {
            if (cc == ccEntry (m, 72))
                sr->updateSendValue (value);
            else if (cc == ccEntry (m, 73))
                sr->updateReturnValue (value);
            else if (cc == ccEntry (m, 74))
                if (auto* sw = sr->getRoutingSwitch())
                    sw->setToggleState (value != 0, juce::dontSendNotification);
        }
        else if (auto* level = dynamic_cast<KivMultiPatchLevelComponent*> (c))
        {
            if (cc == ccEntry (m, 75))
                level->updateMinValue (value);
            else if (cc == ccEntry (m, 76))
                level->updateMaxValue (value);
        }
        else if (auto* eqView = dynamic_cast<KivParaEQComponent*> (c))
        {
            for (int entry = 32; entry <= 43; ++entry)
                if (ccEntry (m, entry) == cc)
                    eqView->updateMidiCCValue ((unsigned char) cc);
        }
        else if (auto* comp = dynamic_cast<KivStudioCompressComponent*> (c))
        {
            for (int entry = 14; entry <= 17; ++entry)
                if (ccEntry (m, entry) == cc)
                    comp->updateAllMidiCCValue();
        }
    }

    for (auto* c : ampPageControls)
    {
        if (c->getComponentID().isEmpty() || resolveControlId (c->getComponentID()) != cc)
            continue;
        if (auto* knob = dynamic_cast<KivKnob*> (c))
        {
            knob->setValue ((float) value, false);
            showNamedTip (knob, valueString, cc, 2, ! eq);
        }
        else if (auto* toggle = dynamic_cast<KivToggle*> (c))
        {
            if (toggle->getElementType() == ELEMENT_TYPE_TOGGLE)
                toggle->setToggleState (value != 0, juce::dontSendNotification);
        }
        else if (auto* plist = dynamic_cast<KivPlistButton*> (c))
            plist->setIndex ((short) value);
    }

    for (int b = 0; b < 12; ++b)
        if (ccEntry (m, b) == cc)
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);

    updateIconLayout();
}
