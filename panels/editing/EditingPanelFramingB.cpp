/*
 * Implements the chain, block pages, model chooser, cabinet view and mouse handling for this
 * protocol family. Device bytes reach the picture through the refresh and update methods; clicks,
 * drags and chooser rows go back through sendValue, switchBlock and selectBlock. A press records
 * its target in pressedIcon or micDragTarget, the drag moves it, and the release clears both.
 * iconLayoutType, micStandPosition and micDisplayConfig carry state between steps, so the chain
 * must be arranged before its routing is sent, and the microphone looked up before its position is
 * drawn.
 */
#include "KivEditingPanel.h"
#include "ArrangedChain.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "EditingPanelDetail.h"

//==============================================================================
// The framing-B policy: ten chain entries (a wah switch, the patch level last) in four fixed
// arrangements, controls bound to the device's fixed controllers (a control's component ID is its
// controller number), blocks with a use flag, a one-column chooser whose choice the panel sends.

using namespace editing;
using namespace editing::detail;
using namespace editing::arranged;
namespace bp = framingB::preset;

namespace
{
const juce::Colour factoryPresetColour (0xFF9E9E9E);   // Kiv_Label_Normal_Preset_Factory_Colour

/** The catalogue list of a block (1..8, the cabinet, MODULE_MIC), or null. */
const juce::StringArray* listOf (int block)
{
    // The pointers returned below lead into the catalogue's own lists; they are not copies and
    // must not outlive it.
    auto* c = ModelerConfig::GetInstancePtr();
    switch (block)
    {
        case cmp: return &c->cmpNameList;
        case efx: return &c->efxNameList;
        case amp: return &c->ampNameList;
        case eq: return &c->eqNameList;
        case nr: return &c->gateNameList;
        case mod: return &c->modNameList;
        case dly: return &c->dlyNameList;
        case rvb: return &c->rvbNameList;
        case cabinet: return &c->cabinetNameList;
        case MODULE_MIC: return &c->micNameList;
        default: return nullptr;
    }
}

/** Entry `index` of a block's list; empty at or beyond its end. */
juce::String entryOf (int block, int index)
{
    const auto* list = listOf (block);
    return list != nullptr && index >= 0 && index < list->size() ? (*list)[index] : juce::String();
}

// An empty name gives an invalid image without a resource lookup, which callers test with isValid.
juce::Image namedPicture (const juce::String& name)
{
    return name.isEmpty() ? juce::Image() : picture (name);
}

// The position is clamped, so a stored 7 uses the offset of place 2 instead of reading past the
// table.
int microphoneXOffset (int position) { return micStandOffsets[0][juce::jlimit (0, 2, position)]; }
} // namespace

//==============================================================================
// Construction.

bool KivEditingPanel::hasBlockFramingB (int block) const
{
    // Relies on the blocks from wah to rvb having consecutive numbers. With the patch level they
    // make up the ten entries that arrangeChainFramingB lays out.
    return (block >= wah && block <= rvb) || block == patchLevel;
}

juce::Component* KivEditingPanel::chainEntryFramingB (int block) const
{
    // Code that measures or moves chain entries has to come through here, since the wah's visible
    // component is the switch and not its hidden icon.
    return block == wah ? static_cast<juce::Component*> (wahSwitch.get()) : iconOfBlock (block);
}

void KivEditingPanel::finishConstructionFramingB()
{
    // The wah switch stands in the wah icon's place; the IR and volume icons and the routing
    // marks are not on this chain.
    for (juce::Component* c : { (juce::Component*) wahIcon.get(), (juce::Component*) irIcon.get(), (juce::Component*) irLabel.get(),
                                (juce::Component*) routingMark0.get(), (juce::Component*) routingMark1.get() })
        c->setVisible (false);
    // Hiding is not enough: mouseUpFramingB tests the bounds of whatever is in chainIcons, visible
    // or not, so a hidden icon left in the list would still catch clicks.
    chainIcons.removeFirstMatchingValue (wahIcon.get());
    chainIcons.removeFirstMatchingValue (irIcon.get());

    {
        // The shading under amp and cabinet: black at a low alpha.
        juce::Image shading (juce::Image::ARGB, 30, 30, true);
        shading.clear (shading.getBounds(), juce::Colour (0x38000000));
        cabinetViewOverlay->setImage (shading, juce::RectanglePlacement::stretchToFit);
    }
    ampPageImage->setImage ({}, juce::RectanglePlacement::stretchToFit);

    wahSwitch->setInterceptsMouseClicks (true, false);
    wahSwitch->addListener (this);
    wahSwitch->addKivListener (this);
    wahSwitch->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    {
        const auto on = picture (panelart::defaultIcon (wah));
        // JUCE images share their pixels when assigned, so the dimmed version needs its own copy;
        // otherwise the "on" picture would fade as well.
        auto off = on.isValid() ? on.createCopy() : juce::Image();
        if (off.isValid())
            off.multiplyAllAlphas (0.4f);
        wahSwitch->setImages (off, on);
        // Half the picture's pixel size; an invalid picture gives a switch of size 0.
        wahSwitch->setSize (off.getWidth() / 2, off.getHeight() / 2);
    }

    // Until the first preset: each block's own picture at its full size, the patch level's at half.
    const auto& places = traits.chainIconPlaces.get();
    // Sets pictures, heights and widths but keeps the old x. The final x comes from
    // arrangeChainFramingB below, which needs these widths.
    for (int block : { cmp, efx, amp, eq, nr, mod, dly, rvb })
    {
        auto* icon = iconOfBlock (block);
        const auto p = picture (panelart::defaultIcon (block));
        icon->setImage (p, juce::RectanglePlacement::stretchToFit);
        icon->setBounds (icon->getX(), places[(size_t) block].y, p.getWidth(), p.getHeight());
    }
    // Lines up the compressor's bottom edge with the wah switch, so it must follow both the
    // switch's sizing and the loop that gave the icon its height.
    cmpIcon->setTopLeftPosition (cmpIcon->getX(), wahSwitch->getBottom() - cmpIcon->getHeight());
    {
        const auto p = picture (panelart::patchLevelIcon);
        block10Icon->setImage (p, juce::RectanglePlacement::stretchToFit);
        block10Icon->setBounds (places[patchLevel].x, places[patchLevel].y, p.getWidth() / 2, p.getHeight() / 2);
    }

    // Type 0 makes the arrangement follow from where the icons now stand, as no routing has been
    // read yet.
    arrangeChainFramingB (nullptr, 0);
    updateMic();
    if (device().blockUse (amp) != 0)
        showElement (amp, "BYPASS");
}

void KivEditingPanel::placeOwnPartsFramingB()
{
    placeMicStageFramingB();
}

//==============================================================================
// The chain.

void KivEditingPanel::chainFromDeviceFramingB()
{
    auto& d = device();
    // The low four bits of the preset byte select the controller to read: a byte of 0x12 gives 40
    // + 2 = 42. dropChainFramingB builds the same two numbers when it sends, so both places must
    // change together.
    const int a = d.ccValue (40 + (d.presetByte (46) & 0x0F));
    const int b = d.ccValue (46 + (d.presetByte (53) & 0x0F));
    // The present layout goes in as well, so the result can depend on it and not on the two values
    // alone.
    iconLayoutType = layoutFromRouting (a, b, iconLayoutType);
    arrangeChainFramingB (nullptr, iconLayoutType);
}

void KivEditingPanel::layOutChainFramingB (juce::Component* draggedIcon, juce::Component*)
{
    // Type 0 derives the arrangement from the icon positions, which is what lets a drag reorder
    // the chain while it is still going on.
    arrangeChainFramingB (draggedIcon, 0);
}

void KivEditingPanel::arrangeChainFramingB (juce::Component* dragged, int type)
{
    // Type 0 stands for "work it out": the centres of the mod and delay icons relative to the amp
    // decide. The result is kept in iconLayoutType, from which dropChainFramingB takes the routing
    // to send.
    if (type == 0)
    {
        auto centre = [] (const juce::Component& c) { return c.getX() + c.getWidth() / 2; };
        type = layoutFromCentres (centre (*modIcon), centre (*dlyIcon), centre (*ampIcon));
        iconLayoutType = type;
    }
    const auto order = chainOrder (type);
    std::array<int, 10> widths {};
    // The array has ten places, so chainOrder must not return more entries than that. The dragged
    // icon's width is counted too, which keeps its gap open in the row.
    for (size_t i = 0; i < order.size(); ++i)
        widths[i] = chainEntryFramingB (order[i])->getWidth();
    const auto xs = chainXs (widths, getWidth());
    for (size_t i = 0; i < order.size(); ++i)
    {
        auto* icon = chainEntryFramingB (order[i]);
        auto* label = labelOfBlock (order[i]);
        // The dragged icon stays under the pointer and its label stays where it was; the next call
        // without a dragged icon puts both in place.
        if (icon == dragged)
            continue;
        icon->setTopLeftPosition (xs[i], icon->getY());
        // Only the label's horizontal centre follows the icon; its height in the panel is kept.
        label->setCentrePosition (icon->getX() + icon->getWidth() / 2, label->getY() + label->getHeight() / 2);
    }
}

void KivEditingPanel::dropChainFramingB()
{
    // An arrangement without routing flags sends nothing, so the device keeps its previous order.
    const auto flags = routingFlags (iconLayoutType);
    if (! flags)
        return;
    auto& d = device();
    sendValue (40 + (d.presetByte (46) & 0x0F), flags->first, 20);
    sendValue (46 + (d.presetByte (53) & 0x0F), flags->second, 20);
}

juce::String KivEditingPanel::modelNameOfBlockFramingB (int block) const
{
    // The preset byte is used directly as the list index, so an index beyond the list gives an
    // empty name.
    return entryOf (block, device().presetByte (block));
}

void KivEditingPanel::refreshIconsFramingB()
{
    for (int block : { cmp, efx, eq, nr, mod, dly, rvb, amp })
    {
        auto* icon = iconOfBlock (block);
        if (auto* record = getPanelServices().getDisplayConfig (modelNameOfBlock (block)))
        {
            updateElementIcon (icon, namedPicture (record->icon), record->name);
            // Use 1 dims the icon to 0.3; other values draw it at full strength.
            icon->imageAlpha = device().blockUse (block) == 1 ? 0.3f : 1.0f;
            icon->repaint();
        }
        else
        {
            updateElementIcon (icon, namedPicture (block == amp ? "_Icon_Null_2_png" : "_Icon_Null_1_png"), {});
        }
    }
}

void KivEditingPanel::updateTitleFramingB()
{
    auto& d = device();
    // The slot as the device names it (0xFF after a factory restore).
    const int slot = d.stateByte (framingB::global::currentSlot);
    presetNameLabel->setText (d.slotLabel (slot) + " " + d.presetName(), juce::dontSendNotification);
    // Slots below userPresetCount take the user colour, and the rest take the factory colour.
    presetNameLabel->setColour (juce::Label::textColourId, slot < traits::borel.userPresetCount ? presetNameColour : factoryPresetColour);
}

void KivEditingPanel::nameEditedFramingB()
{
    if (device().userFactoryState() == 0)
        updateTitle();
}

//==============================================================================
// Block pages.

void KivEditingPanel::refreshPagesFramingB()
{
    auto& d = device();
    // The amp page is refreshed whatever block is selected, since it stays beneath the block
    // pages. The code after it decides whether a block page has to be shown as well.
    showElement (amp, modelNameOfBlock (amp));
    const int s = d.selectedBlock();
    juce::String name;
    bool page = true;
    if (s == cmp || s == efx || (s >= eq && s <= rvb))
    {
        name = modelNameOfBlock (s);
        iconOfBlock (s)->setName (name);
    }
    else if (s == amp)
    {
        ampIcon->setName (modelNameOfBlock (amp));
        page = false;
    }
    else if (s == patchLevel)
    {
        name = block10Icon->getName();
    }
    else
    {
        // Other selections, such as the wah or the cabinet, have no block page; a page already
        // open is left alone.
        page = false;
    }
    if (page)
    {
        // A bypassed model has no page to show. The device's selection is kept here, because this
        // is a refresh and not a user's choice.
        if (name == "BYPASS")
            closeBlockPageFramingB (false);
        else
            showElement (s, name);
    }
}

// Removes the page and its controls and makes the amp page, blocked while a block page is open,
// respond again. selectAmp is true when the user closes the page by clicking the shade, and false
// during a refresh.
void KivEditingPanel::closeBlockPageFramingB (bool selectAmp)
{
    pageShade->setVisible (false);
    blockPageImage->setVisible (false);
    clearBlockPage();
    setAmpPageInteractive (true);
    if (selectAmp)
        device().selectBlock (amp);
}

PageBinding KivEditingPanel::pageBindingFramingB (int)
{
    // Every control carries its controller number as its component ID, also an unbound one ("0").
    auto& d = device();
    // The functions below hold the device by reference and read it when they are called, so the
    // device must outlive the binding.
    PageBinding binding;
    binding.listener = this;
    binding.isBound = [] (const ElementDisplayConfig& e) { return e.midiCC != 0; };
    binding.valueOf = [&d] (const ElementDisplayConfig& e) { return d.ccValue (e.midiCC); };
    binding.idOf = [] (const ElementDisplayConfig& e) { return juce::String ((int) e.midiCC); };
    binding.unboundControlsCarryId = true;
    // A toggle is on from the switch threshold up; a switch of block 1..10 shows that block's
    // use (2: on), any other switch its value.
    binding.toggleState = [&d] (const ElementDisplayConfig& e, bool bound, int value)
    {
        const int cc = e.midiCC;
        if (e.elementType == ELEMENT_TYPE_TOGGLE)
            return bound && value >= traits::borel.switchThreshold;
        if (cc >= 1 && cc <= 10)
            return d.blockUse (cc) == 2;
        // For example, a switch on controller 5 shows whether block 5 has use 2, and one on
        // controller 30 shows a non-zero value. Controller 0 fails both tests, so an unbound
        // switch appears off.
        return cc > 10 && value != 0;
    };
    binding.knobMode = d.knobMode();
    // Faders keep their own range of 0..99.
    binding.faderRangeFromElement = false;
    binding.harmonyKeyPictures = traits.keyPictures;
    binding.bindHarmonyLED = [] (KivHarmonyLEDComponent& led, const ElementDisplayConfig& e) { led.bindController (e.midiCC); };
    return binding;
}

int KivEditingPanel::resolveControlIdFramingB (const juce::String& id) const
{
    // An unbound control ("0", "-1") addresses no controller.
    const int cc = id.getIntValue();
    // Text that is not a number reads as 0 and ends up as -1 too. pageButtonFramingB stops at a
    // negative result, and deviceCCFramingB cannot match it with the controllers it looks for.
    return cc >= 1 && cc <= 127 ? cc : -1;
}

std::unique_ptr<juce::Component> KivEditingPanel::ownElementFramingB (const ElementDisplayConfig& e, int, bool, juce::Point<int>, bool&)
{
    // Null tells the caller that this element is not one the family builds itself.
    if (e.elementType != ELEMENT_TYPE_PATCH_LEVEL)
        return nullptr;
    auto p = std::make_unique<KivPatchLevelComponent>();
    p->setTopLeftPosition (e.elementX, e.elementY);
    p->setComponentID (juce::String ((int) e.midiCC));
    p->addListener (this);
    // Starts from the device's stored value; ownership of the control passes to the caller with
    // the returned pointer.
    p->setValue ((float) device().ccValue (e.midiCC), false);
    return p;
}

bool KivEditingPanel::blockOnFramingB (int) const
{
    // A block switched off keeps its page as it is: the user sets it up before switching it on.
    return true;
}

void KivEditingPanel::pageButtonFramingB (juce::Button* button)
{
    auto& d = device();
    // The page matters further down: the amp page handles fewer kinds of button than a block page
    // does.
    const bool onAmpPage = ampPageControls.contains (button);
    if (! onAmpPage && ! blockPageControls.contains (button))
        return;
    const int n = resolveControlId (button->getComponentID());
    if (n < 0)
        return;
    auto* toggle = dynamic_cast<KivToggle*> (button);
    // A button that is not a KivToggle is taken for a plain image button. It has no on/off state
    // of its own, so its new state has to come from the device's data.
    const bool imageButton = toggle == nullptr;
    const auto type = toggle != nullptr ? toggle->getElementType() : ELEMENT_TYPE_BUTTON;

    // Brings the other toggles on the same controller into line with the clicked button. They are
    // set without notification, or each of them would send the change again.
    auto followers = [&] (const juce::OwnedArray<juce::Component>& list, bool on)
    {
        for (auto* c : list)
            if (auto* t = dynamic_cast<KivToggle*> (c); t != nullptr && t != button && resolveControlId (t->getComponentID()) == n)
                t->setToggleState (on, juce::dontSendNotification);
    };

    if (n <= 10 && (type == ELEMENT_TYPE_SWITCH || (imageButton && ! onAmpPage)))
    {
        // Use 2 counts as on, so a block with use 2 is switched off and one with use 0 or 1 is
        // switched on.
        const bool on = d.blockUse (n) != 2;
        // The switched block's own model goes out: the device turns that block on with it.
        d.switchBlock (n, on);
        if (onAmpPage)
            followers (ampPageControls, on);
        else if (imageButton)
            followers (blockPageControls, on);
        // Redraws icons, cabinet and title from the changed use, so it must come after
        // switchBlock.
        updateCurrentPreset();
        return;
    }
    if (type == ELEMENT_TYPE_TOGGLE)
    {
        // The toggle has already flipped when this runs, so its state is the new one. The device
        // defines which numbers stand for on and off.
        sendValue (n, toggle->getToggleState() ? d.switchOnValue() : d.switchOffValue(), 20);
        return;
    }
    // From here on the button belongs to a block page; the amp page handles only toggles and block
    // switches.
    if (onAmpPage)
        return;
    if (type == ELEMENT_TYPE_SWITCH)
    {
        sendValue (n, toggle->getToggleState() ? 1 : 0, 20);
        return;
    }
    if (imageButton)
    {
        // The stored value is read before sending and then inverted: an old 0 sends 1 and lights
        // the followers, while an old 64 sends 0 and clears them.
        const int old = d.ccValue (n);
        sendValue (n, old != 0 ? 0 : 1, 20);
        followers (blockPageControls, old == 0);
    }
}

juce::String KivEditingPanel::filterIRNameFramingB (const juce::String& typed) const
{
    // The previous name goes in with the typed one, so irNameText must hold the last accepted
    // name.
    return filterIRName (typed, irNameText, device().irNameLength());
}

//==============================================================================
// Mouse.

void KivEditingPanel::mouseDownFramingB (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    pressedIcon = nullptr;
    micDragTarget = nullptr;
    // Only the mod and delay icons can be dragged; the arrangement is worked out from their places
    // relative to the amp.
    for (auto* icon : { modIcon.get(), dlyIcon.get() })
        if (icon->getBounds().contains (at))
        {
            pressedIcon = icon;
            // The icon's x at the press is the base for the whole drag; mouseDragFramingB adds the
            // total pointer travel to it.
            getProperties().set ("xDragStart", icon->getX());
            icon->toFront (false);
            break;
        }
    if (micStage->getBounds().contains (at) || micImage->getBounds().contains (at))
    {
        // Here the pointer's x is stored, not the component's, because microphone steps are
        // measured from the pointer.
        getProperties().set ("xDragStart_mic", at.x);
        micDragTarget = micStage.get();
        // A stored position outside the three places is not trusted: the drag starts at the nearest.
        micDragStartPosition = (uint8_t) juce::jlimit (0, 2, micPositionFramingB());
    }
    // Both flags start anew with each press: the first drag event is to be skipped, and no icon
    // has moved yet.
    dragFirstEvent = true;
    dragMoved = false;
}

void KivEditingPanel::mouseDragFramingB (const juce::MouseEvent& e)
{
    // Swallowing the first event lets a click with a slight movement still count as a click,
    // because dragMoved stays false.
    if (dragFirstEvent)
    {
        dragFirstEvent = false;
        return;
    }
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;

    if (pressedIcon != nullptr)
    {
        dragMoved = true;
        // Start plus travel, kept inside the panel: in a panel 1000 wide, a 60-wide icon from 500
        // moved by 30 stands at 530 and cannot pass 940. The inner jmax keeps the range valid when
        // the icon is wider than the panel.
        const int x = juce::jlimit (0, juce::jmax (0, getWidth() - pressedIcon->getWidth()),
                                    (int) getProperties()["xDragStart"] + juce::roundToInt (e.position.x - e.mouseDownPosition.x));
        pressedIcon->setTopLeftPosition (x, pressedIcon->getY());
        // The label does not travel with the dragged icon, so it is hidden until the release shows
        // it again.
        iconLabels[pressedIcon]->setVisible (false);
        updateElementIconLayout (pressedIcon, nullptr);
        return;
    }

    if (micDragTarget != nullptr && micDragTarget->isVisible() && ! blockPageImage->isVisible())
    {
        // Works out the place for the travel since the last reference point. When a step asks for
        // a restart, the pointer's present x becomes the new reference, so the next step needs its
        // own travel.
        const auto step = micDragStep (micDragStartPosition, e.x - (int) getProperties()["xDragStart_mic"], micStepWidth (getWidth()));
        micDragStartPosition = (uint8_t) step.position;
        if (step.restart)
            getProperties().set ("xDragStart_mic", e.x);
        // Drag events that stay within one place send nothing; a value goes out only when it
        // differs from the stored one.
        if (micPositionFramingB() != micDragStartPosition)
            sendValue (device().micPositionCC(), micDragStartPosition, 20);
        updateMicPoint (true);
    }
}

void KivEditingPanel::mouseUpFramingB (const juce::MouseEvent& e)
{
    auto& d = device();
    const auto at = e.getPosition();
    // Called on every way out of this method, so that a later drag cannot move a target left from
    // an earlier press.
    auto finish = [this] { pressedIcon = nullptr; micDragTarget = nullptr; };

    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || e.mods.isPopupMenu())
    {
        const auto origin = getPosition();
        // The wah has no model list to offer, so a chooser that may still be open is closed
        // instead.
        if (wahSwitch->getBounds().contains (at))
        {
            modelChooser->setVisible (false);
        }
        else
        {
            int block = -1;
            juce::Point<int> anchor;
            for (int b : { cmp, efx, amp, nr, eq, mod, dly, rvb })
                if (iconOfBlock (b)->getBounds().contains (at))
                {
                    block = b;
                    // The panel's own position is added because openListChooserFramingB expects
                    // the anchor in the parent's coordinates.
                    anchor = origin + iconOfBlock (b)->getBounds().getBottomRight();
                    break;
                }
            // The microphone and cabinet take part only when no icon was hit and no block page
            // lies over them; the microphone comes first where the two overlap.
            if (block < 0 && ! blockPageImage->isVisible())
            {
                if (micImage->isVisible() && micImage->getBounds().contains (at))
                {
                    block = MODULE_MIC;
                    anchor = origin + juce::Point<int> (micImage->getRight(), micImage->getBounds().getCentreY());
                }
                else if (cabinetImage->getBounds().contains (at))
                {
                    block = cabinet;
                    anchor = origin + juce::Point<int> (cabinetImage->getX() + (int) (0.7f * (float) cabinetImage->getWidth()),
                                                        juce::roundToInt (traits.chooser.cabinetAnchorY * (float) getHeight()));
                }
            }
            if (block >= 0)
                openListChooserFramingB (block, anchor);
        }
        finish();
        return;
    }

    // Without a dragged icon none is left out, so a released icon snaps into its place. This also
    // settles iconLayoutType, which dropChain needs below.
    updateElementIconLayout (nullptr, nullptr);
    if (pressedIcon != nullptr)
        iconLabels[pressedIcon]->setVisible (true);

    // A finished drag must not count as a click too, so this returns before the icon search.
    if (dragMoved)
    {
        dropChain();
        finish();
        return;
    }

    for (auto* icon : chainIcons)
    {
        if (! icon->getBounds().contains (at))
            continue;
        const int n = blockOfIcon (icon);
        // The patch level has its own sub-panel instead of a model page. For other blocks a page
        // opens only when the icon has a name and the block's use is not 0.
        if (n == patchLevel)
            showSubpanel (patchLevel, block10Icon->getName());
        else if (icon->getName().isNotEmpty() && d.blockUse (n) != 0)
            showElement (n, icon->getName());
        // The block is selected even when no page was opened for it.
        d.selectBlock (n);
        finish();
        return;
    }

    // The shade is tested before the cabinet, so a click on the cabinet under an open page closes
    // the page. The cabinet opens its sub-panel only for the custom IR, and not while the
    // catalogue reports currentPresetDynamicRevise.
    if (pageShade->isVisible() && pageShade->getBounds().contains (at))
        closeBlockPageFramingB (true);
    else if (cabinetImage->isVisible() && cabinetImage->getBounds().contains (at) && d.presetByte (bp::cabinet) == d.customIRCabinet()
             && ! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
        showCabinetSubPanel();
    finish();
}

//==============================================================================
// The chooser: one column of the block's filled entries, one row wide; the panel stores and
// sends the choice.

void KivEditingPanel::openListChooserFramingB (int block, juce::Point<int> anchor)
{
    // The holder is the chooser's parent; without one there is nowhere to place the menu.
    auto* holder = modelChooser != nullptr ? modelChooser->getParentComponent() : nullptr;
    if (holder == nullptr)
        return;
    const auto* list = listOf (block);
    if (list == nullptr)
    {
        modelChooser->setVisible (false);
        return;
    }

    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    // The block and its row mapping are kept in members, because chooseRowFramingB runs later and
    // receives only a row number.
    chooserBlock = block;
    // Not every list entry need become a row, so rows and entries can differ: with entries {0, 1,
    // 4}, row 2 stands for entry 4.
    chooserRowEntries = chooserEntries (*list, block == cabinet, device().stateByte (framingB::global::currentSlot));
    juce::StringArray rows;
    for (int k : chooserRowEntries)
        rows.add ((*list)[k]);

    // The anchor is in the panel parent's coordinates; in the holder they are shifted by the parent's place.
    const auto offset = getParentComponent() != nullptr && getParentComponent() != holder
                            ? holder->getLocalPoint (getParentComponent(), juce::Point<int>())
                            : juce::Point<int>();
    const int x = chooserLeft (anchor.x, parentWidth) + offset.x, y = anchor.y + offset.y;
    modelChooser->updateCustomMenu (rows, x, y, [safe = juce::Component::SafePointer<KivEditingPanel> (this)] (int row)
    {
        if (safe != nullptr)
            safe->chooseRowFramingB (row);
    });
    const bool microphone = block == MODULE_MIC;
    const int current = chooserCurrent (microphone, device().presetByte (microphone ? micByte : block));
    // Marks the current entry in bold. The loop stops at the shorter of the two lists, since the
    // chooser may have fewer labels than there are rows.
    for (int s = 0; s < chooserRowEntries.size() && s < modelChooser->itemLabels.size(); ++s)
        modelChooser->itemLabels[s]->setFont (chooserRowEntries[s] == current ? modelChooser->boldFont : modelChooser->normalFont);
}

void KivEditingPanel::chooseRowFramingB (int row)
{
    const int b = chooserBlock;
    // The list is looked up again, so a block without one sends nothing even if the row number is
    // valid.
    if (row < 0 || row >= chooserRowEntries.size() || listOf (b) == nullptr)
        return;
    const bool microphone = b == MODULE_MIC;
    const int v = chooserValue (microphone, chooserRowEntries[row]);
    // The cabinet and the microphone are not pages on the chain, so choosing them leaves the
    // selection alone.
    if (b != cabinet && ! microphone)
        device().selectBlock (b);
    // The block's byte and its use go together (the amp off takes the cabinet with it).
    sendValue (microphone ? micByte : b, v, 20);
    // Value 0, a cabinet or a microphone changes more than one icon, so the whole panel is
    // refreshed. This follows sendValue, so that the refresh comes after the change.
    if (v == 0 || b == cabinet || microphone)
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
}

//==============================================================================
// The device's changes.

void KivEditingPanel::deviceCCFramingB (int cc, int value)
{
    auto& services = getPanelServices();
    auto& d = device();
    // Only these controllers are looked up among the page controls; block numbers up to 10 are
    // handled further down.
    if ((cc >= 11 && cc <= 58) || cc == 74)
    {
        // The first control on the block page with this controller takes the value and ends the
        // method, so the amp page and the refreshes below are skipped.
        for (auto* c : blockPageControls)
        {
            if (resolveControlId (c->getComponentID()) != cc)
                continue;
            if (showPageValue (*c, value))
            {
                if (auto* k = dynamic_cast<KivKnob*> (c))
                    showChangeTip (k, knobValueText (k->getValue()), cc, 2, traits.changeTips.knob);
                else if (dynamic_cast<KivFaderComponent*> (c) != nullptr)
                    services.showTipCC (c, cc, 4);
            }
            else if (auto* pl = dynamic_cast<KivPatchLevelComponent*> (c))
            {
                pl->setValue ((float) value, false);
            }
            return;
        }
        // Here a knob or a toggle ends the search; another kind of component with the same number
        // lets it go on.
        for (auto* c : ampPageControls)
        {
            if (resolveControlId (c->getComponentID()) != cc)
                continue;
            if (auto* k = dynamic_cast<KivKnob*> (c))
            {
                k->setValue ((float) value, false);
                showChangeTip (k, knobValueText (k->getValue()), cc, 2, traits.changeTips.knob);
                return;
            }
            if (auto* t = dynamic_cast<KivToggle*> (c))
            {
                // A switch of another type is left unchanged, but it still ends the method.
                if (t->getElementType() == ELEMENT_TYPE_TOGGLE)
                    t->setToggleState (value >= traits::borel.switchThreshold, juce::dontSendNotification);
                return;
            }
        }
    }

    // A block byte or a new selection affects icons, pages and title together, so the full refresh
    // is requested instead of single updates.
    if (cc <= 10 || cc == d.selectedBlockCC())
        juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    if (cc == cabinet)
    {
        updateLoudspeaker();
        updateMic();
    }
    else if (cc == micByte)
        updateMic();
    else if (cc == d.micPositionCC())
        updateMicPoint (true);
    else if (cc == traits.wahSwitchCC)
        wahSwitch->setToggleState (value != 0, juce::dontSendNotification);
    // The routing values are ordinary controllers as well, so the chain is laid out again for a
    // change that no page control has taken.
    updateIconLayout();
}

void KivEditingPanel::irNameChangedFramingB()
{
    // The call also writes the name into the label; its result, false when the device has no
    // preset IR, hides the label.
    irNameLabel->setVisible (showPresetIRNameFramingB());
}

//==============================================================================
// The cabinet and the microphone.

void KivEditingPanel::updateLoudspeakerFramingB()
{
    auto& d = device();
    auto& s = getPanelServices();
    const int a = d.presetByte (amp), c = d.presetByte (bp::cabinet);
    const auto ampName = entryOf (amp, a), cabinetName = entryOf (cabinet, c);

    // A bypassed cabinet under an amp shows the cabinet of the amp's index; then no amp stands beside it.
    hideCabinetView (cabinetViewParts());
    auto shownName = cabinetName;
    bool ampBeside = true;
    if (cabinetName == "BYPASS" && ampName != "BYPASS")
    {
        const auto* amps = listOf (amp);
        // The amp is found by name, so the first of two equal names counts. The search ends before
        // customIRCabinet; an amp beyond that keeps the bypassed cabinet's name and still stands
        // beside it.
        for (int i = 0; amps != nullptr && i < d.customIRCabinet() && i < amps->size(); ++i)
            if ((*amps)[i] == ampName)
            {
                ampBeside = false;
                // An amp found at index 3 shows cabinet 3, as long as 3 is below micCabinetLimit;
                // from the limit up there is no matching cabinet and the name stays empty.
                shownName = i < d.micCabinetLimit() ? entryOf (cabinet, i) : juce::String();
                break;
            }
    }
    if (auto* record = s.getAmpCabinetDisplayConfig (shownName))
        placeCabinet (cabinetViewParts(), *record, getLocalBounds());
    // Equal amp and cabinet numbers are shown by the cabinet picture alone.
    if (a != c && ampBeside)
        placeAmpBesideCabinet (cabinetViewParts(), s.getAmpCabinetDisplayConfig (ampName), s.getAmpCabinetDisplayConfig (cabinetName),
                               cabinetName == "BYPASS", getLocalBounds());
    cabinetViewOverlay->setVisible (a != 0 && c != 0);
    // The microphone's place is measured from the cabinet picture, so this has to come after the
    // cabinet is placed.
    placeMicStageFramingB();
}

void KivEditingPanel::placeMicStageFramingB()
{
    // The cabinets have one speaker: the microphone's centre place stands over its cone.
    const int fallbackX = juce::roundToInt (0.3924f * (float) getWidth());
    micStage->setTopLeftPosition (micStageX (*cabinetImage, 0, micImage->getWidth(), fallbackX, getWidth(), 2), micStage->getY());
    // Uses the last drawn position, so moving the stage keeps the microphone at the same one of
    // its three places.
    micImage->setTopLeftPosition (micStage->getX() + microphoneXOffset (micStandPosition), micStage->getY() + micStandDrop);
}

int KivEditingPanel::micPositionFramingB() const
{
    return device().presetByte (bp::microphonePosition);
}

int KivEditingPanel::cabinetFramingB() const
{
    return device().presetByte (bp::cabinet);
}

void KivEditingPanel::updateMicFramingB()
{
    auto& d = device();
    const int micNumber = d.presetByte (micByte), c = d.presetByte (bp::cabinet);
    // Microphone numbers count from 1 and 0 means none, so number 1 is entry 0 of the list; the
    // block bytes index their lists directly.
    const auto name = micNumber > 0 ? entryOf (MODULE_MIC, micNumber - 1) : juce::String();
    micDisplayConfig = name.isNotEmpty() ? getPanelServices().getMicDisplayConfig (name) : nullptr;
    // Without a valid picture, the previous image and size stay.
    if (micDisplayConfig != nullptr)
        if (const auto p = namedPicture (micDisplayConfig->image); p.isValid())
        {
            micImage->setImage (p, juce::RectanglePlacement::stretchToFit);
            micImage->setSize (p.getWidth() / 2, p.getHeight() / 2);
            placeMicStageFramingB();   // the microphone's width centres it before the cabinet
        }

    // Everything is hidden first, so cabinet 0 and numbers that fit neither branch below show
    // neither a microphone nor an IR name.
    irNameLabel->setVisible (false);
    micStage->setVisible (false);
    micImage->setVisible (false);
    if (c == d.customIRCabinet())
    {
        if (! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
            irNameLabel->setVisible (showPresetIRNameFramingB());
    }
    else if (c >= 1 && c < d.micCabinetLimit())
    {
        micStage->setVisible (true);
        micImage->setVisible (true);
    }
}

bool KivEditingPanel::showPresetIRNameFramingB()
{
    _IRCrcAndName record;
    // On failure the label and irNameText keep their previous content.
    if (! device().presetIR (record))
        return false;
    irNameLabel->setText (irNameOf (record), juce::dontSendNotification);
    // Keeps the shown name as the starting point for filterIRNameFramingB when the user edits the
    // label.
    irNameText = irNameLabel->getText();
    return true;
}

void KivEditingPanel::updateMicPointFramingB (bool showHint)
{
    // Depends on updateMicFramingB having found a display record; without one the stage is not
    // redrawn.
    if (micDisplayConfig == nullptr)
        return;
    const int p = micPositionFramingB();
    // A stored position outside 0..2 is not drawn; the last valid one stays on screen.
    if (p < 0 || p >= 3)
        return;
    // Remembered for placeMicStageFramingB, which needs the place again whenever the cabinet or
    // the microphone's width changes.
    micStandPosition = p;
    micStage->setImage (picture (panelart::micStage (p, false)));
    micImage->setTopLeftPosition (micStage->getX() + microphoneXOffset (p), micStage->getY() + micStandDrop);
    if (showHint && micImage->isVisible())
        showMicTip (*micImage, traits.mic, p);
}
