/*
 * Builds the window in which one modeler's preset is edited, places its parts and forwards input
 * to a family object that holds the protocol's own behaviour. The constructor creates the
 * children, sizes the panel, which runs resized(), then sets placeholder pictures and lets the
 * family finish and lay out the chain. The family is made in the initialiser list, before any
 * child exists, so work that touches children has to wait for finishConstruction(). Blocks are
 * numbered 0 to 11, and that number indexes the icon and caption arrays and the traits' places
 * alike. Edits leave through sendValue(), which updates the device's stored value and then queues
 * the controller.
 */
#include "KivEditingPanel.h"
#include "link/DelayedCalls.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "widgets/WidgetServices.h"
#include "EditingPanelDetail.h"
#include "widgets/TextFit.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
KivEditingPanel::KivEditingPanel (const EditingPanelTraits& t)
    : deviceLink (device::forId (t.deviceId)->editing()), traits (t), family (t.family (*this))
{
    juce::KivMessageManager::getInstance()->addListener (this);

    // The raw pointer returned here is handed to a unique_ptr member, so the panel owns the child
    // while JUCE's child list only refers to it.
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

    // Creation order is drawing order: JUCE puts each added child in front of the earlier ones.
    // Moving a line in this list changes what covers what.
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
    label (efxLabel, juce::translate ("EFX")); label (gateLabel, juce::translate (traits.gateLabel));
    label (ampLabel, juce::translate ("AMP")); label (eqLabel, juce::translate ("EQ"));
    label (modLabel, juce::translate ("MOD")); label (dlyLabel, juce::translate ("DLY"));
    label (rvbLabel, juce::translate ("RVB"));
    image (micStage);
    image (micImage);
    micImage->setBounds (470, 528, 111, 81);
    image (cabinetHeadImage);
    // Children created before the shade are dimmed where it overlaps them, while the block page
    // and all later children are drawn over it.
    image (pageShade);
    pageShade->setBounds (0, 204, 734, 531);
    image (blockPageImage);
    image (wahIcon);
    // Without a switch controller (-1) the pointer stays null, so every use of wahSwitch needs a
    // null check, as in resized().
    if (traits.wahSwitchCC >= 0)
        wahSwitch.reset (add (new KivToggle ("ICON_WAH")));
    label (irNameLabel, juce::translate ("User1"), 25.0f);
    // A single or double click starts editing, and the last false means that losing the focus
    // keeps the typed text instead of discarding it.
    irNameLabel->setEditable (true, true, false);
    irNameLabel->addListener (this);
    image (irIcon, "IR");
    label (irLabel, juce::translate ("IR"));
    image (block10Icon, juce::String (traits.block10Record.get()));
    label (block10Label, juce::translate (traits.block10Label));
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
    // On models without footswitches these six members stay null, so code that touches them has to
    // test the same trait first.
    if (traits.hasFootswitches)
    {
        image (footswitchLabelA); image (footswitchLabelB); image (footswitchLabelC);
        for (auto* b : { &footswitchButtonA, &footswitchButtonB, &footswitchButtonC })
            b->reset (add (new KivImageButton()));
    }

    // The position in this array is the block number, so gate stands at 5, after amp and EQ,
    // although the chain shows it earlier. blockOfIcon() and the placement loops rely on this
    // order, and the caption array must match it entry by entry.
    icons = { wahIcon.get(), cmpIcon.get(), efxIcon.get(), ampIcon.get(), eqIcon.get(), gateIcon.get(),
              modIcon.get(), dlyIcon.get(), rvbIcon.get(), irIcon.get(), block10Icon.get(), volIcon.get() };
    labels = { wahLabel.get(), cmpLabel.get(), efxLabel.get(), ampLabel.get(), eqLabel.get(), gateLabel.get(),
               modLabel.get(), dlyLabel.get(), rvbLabel.get(), irLabel.get(), block10Label.get(), volLabel.get() };

    // Final fonts: this file's copies of the shared fonts.
    presetNameLabel->setFont (fontBold.withHeight (traits.layout.presetNameFont));
    for (auto* l : labels)
        l->setFont (fontPlain.withHeight (13.0f));
    // Replaces the translated text given at creation, so these two captions read the same in every
    // language.
    irLabel->setText ("IR", juce::dontSendNotification);
    volLabel->setText ("VOL", juce::dontSendNotification);
    irNameLabel->setFont (fontBold.withHeight (22.0f));
    textfit::markAsName (*presetNameLabel);
    textfit::markAsName (*irNameLabel);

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
    // One radio group makes the three scenes exclusive: switching one on switches the others off.
    for (auto* s : { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get() })
        s->setRadioGroupId (1, juce::dontSendNotification);
    scene2Toggle->setBounds (632, hy, 30, 22);
    scene1Toggle->setBounds (600, hy, 30, 22);
    scene3Toggle->setBounds (664, hy, 30, 22);
    copySceneButton->setImages (picture (panelart::copyScene), picture (panelart::copyScene));
    copySceneButton->setBounds (696, hy, 30, 22);
    editedMark->setImages (picture (panelart::editedMark), picture (panelart::editedMark));
    // This toggle serves as a mark only: both states use the same picture, and being disabled it
    // cannot be clicked.
    editedMark->setEnabled (false);
    editedMark->setBounds (205, 12, 18, 17);

    if (traits.hasFootswitches)
    {
        const char letters[3] = { 'A', 'B', 'C' };
        KivImage* captions[3] = { footswitchLabelA.get(), footswitchLabelB.get(), footswitchLabelC.get() };
        KivImageButton* buttons[3] = { footswitchButtonA.get(), footswitchButtonB.get(), footswitchButtonC.get() };
        for (int i = 0; i < 3; ++i)
        {
            // The pairs stand 76 pixels apart, the third moved 2 to the left: captions start at x
            // = 503, 579 and 653, their buttons at 536, 612 and 686.
            captions[i]->setBounds (503 + 76 * i - (i == 2 ? 2 : 0), 30, 40, 22);
            captions[i]->setImage (picture (panelart::footswitchCaption (letters[i])));
            buttons[i]->setBounds (536 + 76 * i - (i == 2 ? 2 : 0), 30, 40, 22);
            buttons[i]->addListener (this);
            const auto unassigned = picture (panelart::stompFunction (0));
            setKivImageButtonImages (*buttons[i], unassigned, unassigned, unassigned);
        }
    }

    modelChooser = std::make_unique<KivEditingPopupMenu> (traits);
    // The chooser is owned here but shown inside the magnifier component, which covers more than
    // this panel's child list. If there is no magnifier, the chooser exists without a parent and
    // without a size.
    if (auto* holder = getPanelServices().magnifier())
    {
        holder->addAndMakeVisible (modelChooser.get());
        modelChooser->setSize (holder->getWidth(), holder->getHeight());
    }
    modelChooser->setVisible (false);

    // Calls resized() at once, which dereferences the child pointers and the icon and caption
    // arrays. All of them must therefore be filled by now, and bounds set earlier last only for
    // children that resized() leaves alone.
    setSize (734, 735);

    // With clicks switched off on the children, they fall through to the panel, whose mouse
    // methods pass them to the family. Only children present at this point are covered; one added
    // later keeps its own setting.
    for (auto* child : getChildren())
        child->setInterceptsMouseClicks (false, false);
    // The block page takes clicks itself but its children do not; the IR name needs clicks to open
    // its text editor.
    blockPageImage->setInterceptsMouseClicks (true, false);
    irNameLabel->setInterceptsMouseClicks (true, false);

    // Holds only the blocks this model has, listed in chain order rather than by block number:
    // gate comes between EFX and amp.
    for (auto* icon : { wahIcon.get(), cmpIcon.get(), efxIcon.get(), gateIcon.get(), ampIcon.get(), eqIcon.get(),
                        modIcon.get(), dlyIcon.get(), rvbIcon.get(), irIcon.get(), block10Icon.get(), volIcon.get() })
        if (hasBlock (blockOfIcon (icon)))
            chainIcons.add (icon);
    for (int b = 0; b < 12; ++b)
        iconLabels[icons[(size_t) b]] = labels[(size_t) b];

    const auto amp = picture (panelart::defaultAmp);
    // Only the size changes here; the top left corner stays where resized() put it.
    for (auto* c : { ampImage.get(), cabinetImage.get() })
    {
        c->setImage (amp, juce::RectanglePlacement::stretchToFit);
        c->setSize (amp.getWidth() / 2, amp.getHeight() / 2);
    }
    cabinetViewOverlay->setImage ({}, juce::RectanglePlacement::stretchToFit);

    // Placeholders until the first preset is shown; every icon at its picture size / 2.5.
    const int bottom = traits.chainIconBottom;
    for (int b = 0; b < 12; ++b)
    {
        auto* icon = icons[(size_t) b];
        // Block 10 is either send/return or patch level, and the record name decides which picture
        // it gets. Wrapping it in a juce::String compares the text, not the pointers.
        const auto im = picture (b == MODULE_SR_OR_PL && juce::String (traits.block10Record) == "PL" ? juce::String (panelart::patchLevelIcon)
                                                                          : panelart::defaultIcon (b));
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

    // What the model lacks stays hidden: the wah and volume blocks, scenes, USER <--> FACTORY.
    for (int b : { (int) MODULE_WAH, (int) MODULE_VOL })
        if (! hasBlock (b))
        {
            iconOfBlock (b)->setVisible (false);
            labelOfBlock (b)->setVisible (false);
        }
    for (auto* c : { scene1Toggle.get(), scene2Toggle.get(), scene3Toggle.get(), copySceneButton.get() })
        c->setVisible (traits.hasScenes);
    editedMark->setVisible (traits.hasEditedMark);
    userFactoryToggle->setVisible (traits.hasUserFactory);

    // Runs after the children, their sizes and the chain icon list are ready. The first chain
    // layout follows with two nulls, as nothing is being dragged, and replaces the placeholder
    // positions.
    family->finishConstruction();
    updateElementIconLayout (nullptr, nullptr);
    juce::KivMessageManager::postNotification (NOTIFY_KNOB_MODE_CHANGED, nullptr, 0);
}

KivEditingPanel::~KivEditingPanel()
{
    // Listening ends before anything is destroyed, so no message reaches a panel that has already
    // lost some of its parts.
    juce::KivMessageManager::getInstance()->removeListener (this);
    irNameLabel->removeListener (this);
    // Page controls, chooser and side panels are destroyed here by hand, while the panel's other
    // members still exist, instead of in the reverse order of their declaration.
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

// Large pictures follow the panel's size through fractions, while chain icons, routing marks and
// header buttons use fixed pixels. At 734 x 735 the cabinet overlay starts at x = 367 - 367 = 0
// and y = 735 - 399 = 336.
void KivEditingPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    auto fx = [W] (float f) { return nearest ((float) W * f); };
    auto fy = [H] (float f) { return nearest ((float) H * f); };

    backgroundImage->setBounds (0, 0, W, H);
    ampImage->setBounds (fx (0.4496f) - 150, fy (0.8f) - 192, 300, 192);
    const auto& layout = traits.layout;
    ampHeadImage->setBounds (fx (0.3869f) - 100, fy (layout.ampHeadY) - 50, 200, 50);
    cabinetViewOverlay->setBounds (fx (0.5f) - 367, H - 399, 734, 399);
    ampPageImage->setBounds (fx (layout.ampPageX) - 150, fy (0.615f) - 250, 300, 500);
    cabinetImage->setBounds (fx (0.7194f) - 150, fy (0.8395f) - 192, 300, 192);
    const int nameWidth = fx (layout.presetNameWidth);
    presetNameLabel->setBounds (fx (0.5f) - nameWidth / 2, 4, nameWidth, fy (0.0503f));

    // The layout gives the centre of the caption row; captions are 20 high, so their top lies 10
    // above it.
    const int labelY = fy (layout.captionY) - 10;
    for (int b = 0; b < 12; ++b)
    {
        // Puts each icon back at its construction place, whatever order the chain had. A block the
        // model lacks has width 0, and its caption then shrinks to nothing too.
        const auto& place = traits.chainIconPlaces.get()[(size_t) b];
        const bool placed = place.width > 0;
        iconOfBlock (b)->setBounds (place.x, place.y, place.width, place.height);
        labelOfBlock (b)->setBounds (place.labelX, labelY, placed ? 50 : 0, placed ? 20 : 0);
    }
    // Copies the wah icon's bounds, so it has to follow the loop that sets them.
    if (wahSwitch != nullptr)
        wahSwitch->setBounds (iconOfBlock (MODULE_WAH)->getBounds());

    micStage->setBounds (fx (0.3924f), micStageTop, micStageWidth, micStageHeight);
    cabinetHeadImage->setBounds (fx (layout.cabinetHeadX) - 100, fy (0.5796f) - 50, 200, 50);
    blockPageImage->setBounds (fx (0.5f) - 150, fy (0.6503f) - 250, 300, 500);
    const int irNameWidth = layout.irNameWidth;
    irNameLabel->setBounds (fx (layout.irNameCentre.get().x) - irNameWidth / 2, fy (layout.irNameCentre.get().y) - 12, irNameWidth, 24);
    routingMark0->setBounds (76, 123, 12, 33);
    routingMark1->setBounds (137, 123, 12, 33);
    userFactoryToggle->setBounds (19, traits.headerButtonY, 44, 22);
    // Comes last so that the family can build on, or override, the positions set above.
    family->placeOwnParts();
}

//==============================================================================
bool KivEditingPanel::english() const
{
    return getPanelServices().languageType() == 1;
}

// Reverse lookup in the icon array; a component that is not a chain icon gives -1, which callers
// must not use as an index.
int KivEditingPanel::blockOfIcon (const juce::Component* icon) const
{
    for (int b = 0; b < 12; ++b)
        if (icons[(size_t) b] == icon)
            return b;
    return -1;
}

// Sends only and leaves the edit buffer as it was; sendValue() is the one that keeps both in step.
void KivEditingPanel::queueController (int cc, int value, int pacing)
{
    device().sendCC (cc, value, pacing);
}

void KivEditingPanel::sendValue (int cc, int value, int pacing)
{
    // Traits mark an absent controller with -1, so such a value is neither stored nor sent.
    if (cc < 0)
        return;
    // The wire carries seven bits: the edit buffer keeps exactly what the device gets.
    value = juce::jlimit (0, 127, value);
    // Stored before sending, both with the limited value: 200 is kept and sent as 127, -5 as 0.
    device().storeCC (cc, value);
    queueController (cc, value, pacing);
}

void KivEditingPanel::scheduleElementEnabled()
{
    // The panel may be deleted before the delayed call runs. The SafePointer then turns null and
    // the call does nothing, where a plain this would dangle.
    juce::KivDelayedCalls::callAfterDelay (1, [safe = juce::Component::SafePointer<KivEditingPanel> (this)]
    {
        if (safe != nullptr)
            safe->updateElementEnabled();
    });
}

//==============================================================================
// The steps in which the protocol families differ.

bool KivEditingPanel::hasBlock (int block) const { return family->hasBlock (block); }
// Either pointer may be null; the constructor passes null for both to lay out the chain at rest.
void KivEditingPanel::updateElementIconLayout (juce::Component* dragged, juce::Component* anchor) { family->layOutChain (dragged, anchor); }
void KivEditingPanel::updateIconLayout() { family->chainFromDevice(); }
void KivEditingPanel::dropChain() { family->dropChain(); }
void KivEditingPanel::updateIcon() { family->refreshIcons(); }
juce::String KivEditingPanel::modelNameOfBlock (int block) const { return family->modelNameOfBlock (block); }
void KivEditingPanel::updateTitle() { family->updateTitle(); }
void KivEditingPanel::updateCurrentPresetPanel() { family->refreshPages(); }
editing::PageBinding KivEditingPanel::pageBinding (int module) { return family->pageBinding (module); }
int KivEditingPanel::resolveControlId (const juce::String& id) const { return family->resolveControlId (id); }
bool KivEditingPanel::blockOn (int block) const { return family->blockOn (block); }
// Receives the clicks that the children let through, so the family has to work out from the event
// which icon or picture was hit.
void KivEditingPanel::mouseDown (const juce::MouseEvent& e) { family->mouseDown (e); }
void KivEditingPanel::mouseDrag (const juce::MouseEvent& e) { family->mouseDrag (e); }
void KivEditingPanel::mouseUp (const juce::MouseEvent& e) { family->mouseUp (e); }
// Controller and value go to the family as received; unlike sendValue(), nothing is limited or
// stored here.
void KivEditingPanel::handleDeviceCC (int cc, int value) { family->deviceCC (cc, value); }
void KivEditingPanel::updateLoudspeaker() { family->updateLoudspeaker(); }
void KivEditingPanel::updateMic() { family->updateMic(); }
void KivEditingPanel::updateMicPoint (bool showHint) { family->updateMicPoint (showHint); }
