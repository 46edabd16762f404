/*
 * Adapts the shared editing panel to devices of the framing-B kind. The panel owns the components
 * and passes its events in; the class here reads the device's state bytes and controller values,
 * moves and fills the components, and sends the user's changes back through the panel or the
 * device. Changes made at the device arrive in deviceCC, which updates a matching page control or
 * else redraws the parts concerned. The chain arrangement is kept in the panel's iconLayoutType,
 * set either from the device's routing or from where the icons stand. Sizes must be set before
 * places are worked out, as both the chain and the microphone are placed by component widths.
 */
#include "KivEditingPanel.h"
#include "PanelFamily.h"
#include "ArrangedChain.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "catalogue/ModelerConfig.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/codec/BorelTraits.h"
#include "protocol/codec/FramingB.h"
#include "EditingPanelDetail.h"

//==============================================================================
// The framing-B family: ten chain entries (a wah switch, the patch level last) in four fixed
// arrangements, controls bound to the device's fixed controllers (a control's component ID is its
// controller number), blocks with a use flag, a one-column chooser whose choice the panel sends.

namespace editing
{
using namespace editing::detail;
using namespace editing::arranged;
namespace bp = framingB::preset;

namespace
{
const juce::Colour factoryPresetColour (0xFF9E9E9E);   // Kiv_Label_Normal_Preset_Factory_Colour

/** The catalogue list of a block (1..8, the cabinet, MODULE_MIC), or null. */
const juce::StringArray* listOf (int block)
{
    // The returned pointer refers to a list inside the configuration object, so callers only read
    // it and do not own it.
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

// An empty name gives a null image without a lookup, so callers can pass on the name from a record
// or list entry unchecked.
juce::Image namedPicture (const juce::String& name)
{
    return name.isEmpty() ? juce::Image() : picture (name);
}

// Positions outside 0..2 are pulled to the nearest place, so a stored 7 reads the offset of place
// 2 and not memory beyond the row.
int microphoneXOffset (int position) { return micStandOffsets[0][juce::jlimit (0, 2, position)]; }
} // namespace

// Holds little state of its own: the panel keeps the components, the drag state and the
// arrangement, and the device keeps the preset. Methods therefore read values afresh from the
// device instead of caching them, and the order in which a value is sent and then redrawn matters.
class PanelFamily::FramingB final : public PanelFamily
{
public:
    explicit FramingB (KivEditingPanel& p) : PanelFamily (p) {}

    //==============================================================================
    // Construction.

    bool hasBlock (int block) const override
    {
        // The range test relies on the block numbers from wah to rvb being contiguous; the patch
        // level lies outside that run and is tested by itself.
        return (block >= wah && block <= rvb) || block == patchLevel;
    }

    /** The component of a chain entry (the wah switch for block 0). */
    juce::Component* chainEntry (int block) const
    {
        // The cast gives both branches of the conditional a common type.
        return block == wah ? static_cast<juce::Component*> (panel.wahSwitch.get()) : panel.iconOfBlock (block);
    }

    // Pictures and sizes come first, the arrangement after them: arrangeChain spaces the entries
    // by their widths, and updateMic places the microphone by its own width before the cabinet.
    void finishConstruction() override
    {
        // The wah switch stands in the wah icon's place; the IR and volume icons and the routing
        // marks are not on this chain.
        for (juce::Component* c : { (juce::Component*) panel.wahIcon.get(), (juce::Component*) panel.irIcon.get(), (juce::Component*) panel.irLabel.get(),
                                    (juce::Component*) panel.routingMark0.get(), (juce::Component*) panel.routingMark1.get() })
            c->setVisible (false);
        // Hiding an icon is not enough. mouseUp walks chainIcons and tests bounds without looking
        // at visibility, so a hidden icon left in the list would still take clicks.
        panel.chainIcons.removeFirstMatchingValue (panel.wahIcon.get());
        panel.chainIcons.removeFirstMatchingValue (panel.irIcon.get());

        {
            // The shading under amp and cabinet: black at a low alpha.
            juce::Image shading (juce::Image::ARGB, 30, 30, true);
            // An alpha of 0x38 is 56 of 255, about 22 percent black. The image is uniform and
            // stretched to fit, so its 30 by 30 size has no effect on the result.
            shading.clear (shading.getBounds(), juce::Colour (0x38000000));
            panel.cabinetViewOverlay->setImage (shading, juce::RectanglePlacement::stretchToFit);
        }
        panel.ampPageImage->setImage ({}, juce::RectanglePlacement::stretchToFit);

        // The switch takes clicks itself, but its child components do not, so a click anywhere on
        // it reaches the switch.
        panel.wahSwitch->setInterceptsMouseClicks (true, false);
        panel.wahSwitch->addListener (&panel);
        panel.wahSwitch->addKivListener (&panel);
        panel.wahSwitch->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
        {
            // The off picture is the on picture at 40 percent of its alpha. JUCE images share
            // their pixels when copied by value, so createCopy is needed; without it the on
            // picture would fade as well.
            const auto on = picture (panelart::defaultIcon (wah));
            auto off = on.isValid() ? on.createCopy() : juce::Image();
            if (off.isValid())
                off.multiplyAllAlphas (0.4f);
            panel.wahSwitch->setImages (off, on);
            // Half the pixel size, so a picture 80 pixels wide gives a switch 40 wide. Without a
            // picture the size becomes 0 by 0.
            panel.wahSwitch->setSize (off.getWidth() / 2, off.getHeight() / 2);
        }

        // Until the first preset: each block's own picture at the size the chain shows pictures
        // (its pixel size shrunk as the row says, as the first preset's pictures will be), the
        // patch level's at half. At their full pixel size the pictures are wider together than
        // the chain: they overlapped, reached below the caption row, and the captions of the wah
        // and the compressor stood on each other.
        const auto& places = panel.traits.chainIconPlaces.get();
        const double shrink = panel.traits.layout.chainIconShrink;
        for (int block : { cmp, efx, amp, eq, nr, mod, dly, rvb })
        {
            auto* icon = panel.iconOfBlock (block);
            const auto p = picture (panelart::defaultIcon (block));
            icon->setImage (p, juce::RectanglePlacement::stretchToFit);
            // Only the height on the panel and the size are settled here; x stays as it was
            // because arrangeChain works it out from all the widths. The division is cut to whole
            // pixels.
            icon->setBounds (icon->getX(), places[(size_t) block].y, (int) (p.getWidth() / shrink), (int) (p.getHeight() / shrink));
        }
        // Replaces the y set in the loop, so that the compressor stands on the same bottom edge as
        // the wah switch. It has to follow the sizing of both.
        panel.cmpIcon->setTopLeftPosition (panel.cmpIcon->getX(), panel.wahSwitch->getBottom() - panel.cmpIcon->getHeight());
        {
            const auto p = picture (panelart::patchLevelIcon);
            panel.block10Icon->setImage (p, juce::RectanglePlacement::stretchToFit);
            panel.block10Icon->setBounds (places[patchLevel].x, places[patchLevel].y, p.getWidth() / 2, p.getHeight() / 2);
        }

        // Type 0 reads the arrangement from where the icons already stand, as no routing has been
        // read from the device at this point.
        arrangeChain (nullptr, 0);
        updateMic();
        if (panel.device().blockUse (amp) != 0)
            panel.showElement (amp, "BYPASS");
    }

    void placeOwnParts() override
    {
        placeMicStage();
    }

    //==============================================================================
    // The chain.

    void chainFromDevice() override
    {
        // Which controllers hold the routing depends on the preset, so they are looked up before
        // their values are read. The resulting type is stored first, because dropChain later sends
        // whatever iconLayoutType holds.
        auto& d = panel.device();
        const auto [modulation, delay] = routingControllers();
        const int a = d.ccValue (modulation);
        const int b = d.ccValue (delay);
        panel.iconLayoutType = layoutFromRouting (a, b, panel.iconLayoutType);
        arrangeChain (nullptr, panel.iconLayoutType);
    }

    void layOutChain (juce::Component* draggedIcon, juce::Component*) override
    {
        // Type 0 makes the icons' present places decide, so the arrangement can change while an
        // icon is being dragged across the others.
        arrangeChain (draggedIcon, 0);
    }

    /** Lays the chain out in arrangement `type` (1..4), or in the arrangement of the icons'
        present places when `type` is 0 (then stored); `dragged` and its caption stay put. */
    void arrangeChain (juce::Component* dragged, int type)
    {
        if (type == 0)
        {
            // Centres are compared, not left edges, because the icons differ in width. The places
            // of modulation, delay and amp are enough to tell the arrangements apart.
            auto centre = [] (const juce::Component& c) { return c.getX() + c.getWidth() / 2; };
            type = layoutFromCentres (centre (*panel.modIcon), centre (*panel.dlyIcon), centre (*panel.ampIcon));
            panel.iconLayoutType = type;
        }
        // From here on, index i means a position in the chain, not a block number; order[i] names
        // the block standing there. Widths and x places use the same index and must stay in step.
        const auto order = chainOrder (type);
        std::array<int, 10> widths {};
        for (size_t i = 0; i < order.size(); ++i)
            widths[i] = chainEntry (order[i])->getWidth();
        const auto xs = chainXs (widths, panel.getWidth());
        for (size_t i = 0; i < order.size(); ++i)
        {
            auto* icon = chainEntry (order[i]);
            auto* label = panel.labelOfBlock (order[i]);
            // The dragged entry's width has already been counted, so the others leave a gap for it
            // while it stays under the mouse.
            if (icon == dragged)
                continue;
            icon->setTopLeftPosition (xs[i], icon->getY());
            // Uses the icon's new x, so it must follow the move. An icon at x 100 with width 40
            // puts the caption's centre at 120; the caption's height on the panel does not change.
            label->setCentrePosition (icon->getX() + icon->getWidth() / 2, label->getY() + label->getHeight() / 2);
        }
    }

    void dropChain() override
    {
        // An arrangement without routing flags sends nothing. Otherwise both controllers go out,
        // since the arrangement is read back in chainFromDevice from the two values together.
        const auto flags = routingFlags (panel.iconLayoutType);
        if (! flags)
            return;
        const auto [modulation, delay] = routingControllers();
        panel.sendValue (modulation, flags->first, 20);
        panel.sendValue (delay, flags->second, 20);
    }

    /** The routing controllers of the modulation and delay blocks, which choose the arrangement. */
    std::pair<int, int> routingControllers() const
    {
        // A block's controller depends on the preset byte of its group, so it is worked out on
        // each call. chainFromDevice and dropChain both come through here, which keeps reading and
        // writing on the same pair.
        auto& d = panel.device();
        auto of = [&d] (int block) { return framingB::routing::controller (block, d.presetByte (bp::groupOf (block))); };
        return { of (framingB::routing::modulationBlock), of (framingB::routing::delayBlock) };
    }

    juce::String modelNameOfBlock (int block) const override
    {
        // The block number doubles as the index of its byte in the preset, and the byte is the
        // index into the block's list. A byte beyond the list gives an empty name.
        return entryOf (block, panel.device().presetByte (block));
    }

    void refreshIcons() override
    {
        for (int block : { cmp, efx, eq, nr, mod, dly, rvb, amp })
        {
            auto* icon = panel.iconOfBlock (block);
            // A model without a display record, which includes an empty name, gets a placeholder
            // picture and an empty caption instead of keeping those of the previous preset.
            if (auto* record = getPanelServices().getDisplayConfig (modelNameOfBlock (block)))
            {
                panel.updateElementIcon (icon, namedPicture (record->icon), record->name);
                // Only a use of 1 dims the icon; 0 and 2 both draw it at full strength.
                icon->imageAlpha = panel.device().blockUse (block) == 1 ? 0.3f : 1.0f;
                icon->repaint();
            }
            else
            {
                panel.updateElementIcon (icon, namedPicture (block == amp ? "_Icon_Null_2_png" : "_Icon_Null_1_png"), {});
            }
        }
    }

    void updateTitle() override
    {
        auto& d = panel.device();
        // The slot as the device names it (0xFF after a factory restore).
        const int slot = d.stateByte (framingB::global::currentSlot);
        panel.presetNameLabel->setText (d.slotLabel (slot) + " " + d.presetName(), juce::dontSendNotification);
        // User slots lie below userPresetCount and get the normal name colour; slots at or above
        // it get the factory colour.
        panel.presetNameLabel->setColour (juce::Label::textColourId, slot < traits::borel.userPresetCount ? presetNameColour : factoryPresetColour);
    }

    void nameEdited() override
    {
        // The title is rewritten only while the user/factory state is 0; in other states an edit
        // of the name leaves the title as it stands.
        if (panel.device().userFactoryState() == 0)
            updateTitle();
    }

    //==============================================================================
    // Block pages.

    void refreshPages() override
    {
        auto& d = panel.device();
        // The amp page is filled on each refresh whatever block is selected, because it lies
        // beneath the block pages and shows again when one closes.
        panel.showElement (amp, modelNameOfBlock (amp));
        const int s = d.selectedBlock();
        juce::String name;
        bool page = true;
        if (s == cmp || s == efx || (s >= eq && s <= rvb))
        {
            name = modelNameOfBlock (s);
            panel.iconOfBlock (s)->setName (name);
        }
        else if (s == amp)
        {
            panel.ampIcon->setName (modelNameOfBlock (amp));
            // The amp has no block page of its own to open, and its page has just been filled
            // above. Any block page already open is left alone.
            page = false;
        }
        else if (s == patchLevel)
        {
            // The patch level has no model list, so its page goes by the icon's name.
            name = panel.block10Icon->getName();
        }
        else
        {
            page = false;
        }
        if (page)
        {
            if (name == "BYPASS")
                closeBlockPage (false);
            else
                panel.showElement (s, name);
        }
    }

    // Gives the panel back to the amp page: the shade and page image go, the block's controls are
    // cleared and the amp controls take input again. With selectAmp the device's selection
    // follows, as when the user clicks the shade.
    void closeBlockPage (bool selectAmp)
    {
        panel.pageShade->setVisible (false);
        panel.blockPageImage->setVisible (false);
        panel.clearBlockPage();
        panel.setAmpPageInteractive (true);
        if (selectAmp)
            panel.device().selectBlock (amp);
    }

    PageBinding pageBinding (int) override
    {
        // Every control carries its controller number as its component ID, also an unbound one ("0").
        auto& d = panel.device();
        // The callbacks hold the device by reference and ask it when they are called, so the
        // device must outlive the binding.
        PageBinding binding;
        binding.listener = &panel;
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
            // Switches of blocks 1..10 ignore the value passed in and ask for the block's use, so
            // a use of 1 shows as off although it is not zero.
            if (cc >= 1 && cc <= 10)
                return d.blockUse (cc) == 2;
            // Controller 0 marks an unbound switch, which shows off whatever its value.
            return cc > 10 && value != 0;
        };
        binding.knobMode = d.knobMode();
        // Faders keep their own range of 0..99.
        binding.faderRangeFromElement = false;
        binding.harmonyKeyPictures = panel.traits.keyPictures;
        binding.bindHarmonyLED = [] (KivHarmonyLEDComponent& led, const ElementDisplayConfig& e) { led.bindController (e.midiCC); };
        return binding;
    }

    int resolveControlId (const juce::String& id) const override
    {
        // An unbound control ("0", "-1") addresses no controller.
        const int cc = id.getIntValue();
        // Text without a leading number reads as 0 and is refused too. So "74" gives 74, while
        // "0", "200" and an empty ID all give -1, which callers treat as no controller.
        return cc >= 1 && cc <= 127 ? cc : -1;
    }

    std::unique_ptr<juce::Component> ownElement (const ElementDisplayConfig& e, int, bool, juce::Point<int>, bool&) override
    {
        // Null for each other element type; just the patch level is built here. Its component ID
        // lets deviceCC find it again when the device reports a new value.
        if (e.elementType != ELEMENT_TYPE_PATCH_LEVEL)
            return nullptr;
        auto p = std::make_unique<KivPatchLevelComponent>();
        p->setTopLeftPosition (e.elementX, e.elementY);
        p->setComponentID (juce::String ((int) e.midiCC));
        p->addListener (&panel);
        p->setValue ((float) panel.device().ccValue (e.midiCC), false);
        return p;
    }

    bool blockOn (int) const override
    {
        // A block switched off keeps its page as it is: the user sets it up before switching it on.
        return true;
    }

    void pageButton (juce::Button* button) override
    {
        // Handles a pressed button by three facts: which page it is on, whether it is a KivToggle
        // or a plain image button, and whether its controller is a block number (1..10) or a
        // parameter. A button on neither page, or one without a controller, is ignored.
        auto& d = panel.device();
        const bool onAmpPage = panel.ampPageControls.contains (button);
        if (! onAmpPage && ! panel.blockPageControls.contains (button))
            return;
        const int n = resolveControlId (button->getComponentID());
        if (n < 0)
            return;
        auto* toggle = dynamic_cast<KivToggle*> (button);
        const bool imageButton = toggle == nullptr;
        const auto type = toggle != nullptr ? toggle->getElementType() : ELEMENT_TYPE_BUTTON;

        // Brings the other toggles with the same controller on a page to the same state. No
        // notification is sent, so they do not come back through the button handling and send the
        // value again.
        auto followers = [&] (const juce::OwnedArray<juce::Component>& list, bool on)
        {
            for (auto* c : list)
                if (auto* t = dynamic_cast<KivToggle*> (c); t != nullptr && t != button && resolveControlId (t->getComponentID()) == n)
                    t->setToggleState (on, juce::dontSendNotification);
        };

        if (n <= 10 && (type == ELEMENT_TYPE_SWITCH || (imageButton && ! onAmpPage)))
        {
            // The new state comes from the device's use, not from the button: 2 switches off,
            // while 0 or 1 switches on. The button's own state could lag behind the device.
            const bool on = d.blockUse (n) != 2;
            // The switched block's own model goes out: the device turns that block on with it.
            d.switchBlock (n, on);
            if (onAmpPage)
                followers (panel.ampPageControls, on);
            else if (imageButton)
                followers (panel.blockPageControls, on);
            panel.updateCurrentPreset();
            return;
        }
        if (type == ELEMENT_TYPE_TOGGLE)
        {
            // The toggle has already changed its state when this runs, so the state is sent as it
            // stands. The device supplies its own on and off values here, unlike the plain 1 and 0
            // of a switch below.
            panel.sendValue (n, toggle->getToggleState() ? d.switchOnValue() : d.switchOffValue(), 20);
            return;
        }
        // On the amp page, only toggles and block switches act; other buttons end here without
        // sending anything.
        if (onAmpPage)
            return;
        if (type == ELEMENT_TYPE_SWITCH)
        {
            panel.sendValue (n, toggle->getToggleState() ? 1 : 0, 20);
            return;
        }
        if (imageButton)
        {
            // An image button keeps no state, so the device's value decides: 0 becomes 1, and any
            // other value becomes 0. The old value is kept from before the send because the
            // followers are set from it afterwards.
            const int old = d.ccValue (n);
            panel.sendValue (n, old != 0 ? 0 : 1, 20);
            followers (panel.blockPageControls, old == 0);
        }
    }

    juce::String filterIRName (const juce::String& typed) const override
    {
        // The namespace is spelled out because this member has the same name and would hide the
        // free function.
        return editing::filterIRName (typed, panel.irNameText, panel.device().irNameLength());
    }

    //==============================================================================
    // Mouse.

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto at = e.getPosition();
        panel.pressedIcon = nullptr;
        panel.micDragTarget = nullptr;
        // Only the modulation and delay icons can be dragged; the first one under the mouse is
        // taken. Its starting x is stored so that each drag event counts from there and rounding
        // does not add up.
        for (auto* icon : { panel.modIcon.get(), panel.dlyIcon.get() })
            if (icon->getBounds().contains (at))
            {
                panel.pressedIcon = icon;
                panel.getProperties().set ("xDragStart", icon->getX());
                icon->toFront (false);
                break;
            }
        if (panel.micStage->getBounds().contains (at) || panel.micImage->getBounds().contains (at))
        {
            panel.getProperties().set ("xDragStart_mic", at.x);
            panel.micDragTarget = panel.micStage.get();
            // A stored position outside the three places is not trusted: the drag starts at the nearest.
            panel.micDragStartPosition = (uint8_t) juce::jlimit (0, 2, micPosition());
        }
        panel.dragFirstEvent = true;
        panel.dragMoved = false;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // The first drag event is swallowed, so a click with a slight tremor leaves dragMoved
        // false and still counts as a click in mouseUp.
        if (panel.dragFirstEvent)
        {
            panel.dragFirstEvent = false;
            return;
        }
        if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
            return;

        if (panel.pressedIcon != nullptr)
        {
            panel.dragMoved = true;
            // Keeps the icon inside the panel: at width 600, an icon 50 wide that starts at 500
            // and is dragged by 120 stops at 550, not 620. The inner jmax keeps the upper limit
            // from falling below 0 when the icon is wider than the panel.
            const int x = juce::jlimit (0, juce::jmax (0, panel.getWidth() - panel.pressedIcon->getWidth()),
                                        (int) panel.getProperties()["xDragStart"] + juce::roundToInt (e.position.x - e.mouseDownPosition.x));
            panel.pressedIcon->setTopLeftPosition (x, panel.pressedIcon->getY());
            // The caption is hidden because arrangeChain does not move it with the dragged icon;
            // mouseUp shows it again.
            panel.iconLabels[panel.pressedIcon]->setVisible (false);
            panel.updateElementIconLayout (panel.pressedIcon, nullptr);
            return;
        }

        // mouseDown takes the microphone by bounds alone, so visibility is checked here. A block
        // page in front also blocks the drag.
        if (panel.micDragTarget != nullptr && panel.micDragTarget->isVisible() && ! panel.blockPageImage->isVisible())
        {
            const auto step = micDragStep (panel.micDragStartPosition, e.x - (int) panel.getProperties()["xDragStart_mic"], micStepWidth (panel.getWidth()));
            panel.micDragStartPosition = (uint8_t) step.position;
            // After a step the reference moves to the present mouse x, so the next step is
            // measured from here and not from the press.
            if (step.restart)
                panel.getProperties().set ("xDragStart_mic", e.x);
            // Drag events come in quickly, so a value is sent only when the place differs from the
            // device's. updateMicPoint reads the device again and so has to follow the send.
            if (micPosition() != panel.micDragStartPosition)
                panel.sendValue (panel.device().micPositionCC(), panel.micDragStartPosition, 20);
            updateMicPoint (true);
        }
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        auto& d = panel.device();
        const auto at = e.getPosition();
        // Both drag targets are cleared on each way out of this method, so that a later drag
        // cannot move something from an earlier press.
        auto finish = [this] { panel.pressedIcon = nullptr; panel.micDragTarget = nullptr; };

        if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || e.mods.isPopupMenu())
        {
            // Component bounds are relative to the panel, while openListChooser expects its anchor
            // in the coordinates of the panel's parent; hence the panel's own position is added.
            const auto origin = panel.getPosition();
            if (panel.wahSwitch->getBounds().contains (at))
            {
                panel.modelChooser->setVisible (false);
            }
            else
            {
                int block = -1;
                juce::Point<int> anchor;
                for (int b : { cmp, efx, amp, nr, eq, mod, dly, rvb })
                    if (panel.iconOfBlock (b)->getBounds().contains (at))
                    {
                        block = b;
                        anchor = origin + panel.iconOfBlock (b)->getBounds().getBottomRight();
                        break;
                    }
                // The microphone is tested before the cabinet because it stands in front of it and
                // their bounds can overlap. With a block page open, neither can be reached.
                if (block < 0 && ! panel.blockPageImage->isVisible())
                {
                    if (panel.micImage->isVisible() && panel.micImage->getBounds().contains (at))
                    {
                        block = MODULE_MIC;
                        anchor = origin + juce::Point<int> (panel.micImage->getRight(), panel.micImage->getBounds().getCentreY());
                    }
                    else if (panel.cabinetImage->getBounds().contains (at))
                    {
                        block = cabinet;
                        // Anchors the chooser at 70 percent of the cabinet's width: a cabinet at x
                        // 200 and 300 wide gives 410. The height comes from the panel, not from
                        // the cabinet.
                        anchor = origin + juce::Point<int> (panel.cabinetImage->getX() + (int) (0.7f * (float) panel.cabinetImage->getWidth()),
                                                            juce::roundToInt (panel.traits.chooser.cabinetAnchorY * (float) panel.getHeight()));
                    }
                }
                if (block >= 0)
                    openListChooser (block, anchor);
            }
            finish();
            return;
        }

        panel.updateElementIconLayout (nullptr, nullptr);
        if (panel.pressedIcon != nullptr)
            panel.iconLabels[panel.pressedIcon]->setVisible (true);

        // A release after a drag ends here, so the icon under the mouse is not opened as if it had
        // been clicked.
        if (panel.dragMoved)
        {
            dropChain();
            finish();
            return;
        }

        for (auto* icon : panel.chainIcons)
        {
            if (! icon->getBounds().contains (at))
                continue;
            const int n = panel.blockOfIcon (icon);
            // Blocks with an empty name or a use of 0 open no page, yet they are still selected on
            // the device below. The patch level has its own subpanel and is exempt from both
            // tests.
            if (n == patchLevel)
                panel.showSubpanel (patchLevel, panel.block10Icon->getName());
            else if (icon->getName().isNotEmpty() && d.blockUse (n) != 0)
                panel.showElement (n, icon->getName());
            d.selectBlock (n);
            finish();
            return;
        }

        if (panel.pageShade->isVisible() && panel.pageShade->getBounds().contains (at))
            closeBlockPage (true);
        else if (panel.cabinetImage->isVisible() && panel.cabinetImage->getBounds().contains (at) && d.presetByte (bp::cabinet) == d.customIRCabinet()
                 && ! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
            panel.showCabinetSubPanel();
        finish();
    }

    //==============================================================================
    // The chooser: one column of the block's filled entries, one row wide; the panel stores and
    // sends the choice.

    void openListChooser (int block, juce::Point<int> anchor)
    {
        auto* holder = panel.modelChooser != nullptr ? panel.modelChooser->getParentComponent() : nullptr;
        if (holder == nullptr)
            return;
        const auto* list = listOf (block);
        if (list == nullptr)
        {
            panel.modelChooser->setVisible (false);
            return;
        }

        const int parentWidth = panel.getParentComponent() != nullptr ? panel.getParentComponent()->getWidth() : panel.getWidth();
        // Remembered for chooseRow, which is told only the row and not the block the list belongs
        // to.
        chooserBlock = block;
        // Unfilled entries are left out, so a row number is not a list index. If entries 0, 1 and
        // 3 are filled, row 2 stands for entry 3; chooserRowEntries keeps that mapping for the
        // choice.
        panel.chooserRowEntries = chooserEntries (*list, block == cabinet, panel.device().stateByte (framingB::global::currentSlot));
        juce::StringArray rows;
        for (int k : panel.chooserRowEntries)
            rows.add ((*list)[k]);

        // The anchor is in the panel parent's coordinates; in the holder they are shifted by the parent's place.
        const auto offset = panel.getParentComponent() != nullptr && panel.getParentComponent() != holder
                                ? holder->getLocalPoint (panel.getParentComponent(), juce::Point<int>())
                                : juce::Point<int>();
        const int x = chooserLeft (anchor.x, parentWidth) + offset.x, y = anchor.y + offset.y;
        // The family lives as long as its panel.
        panel.modelChooser->updateCustomMenu (rows, x, y, [safe = juce::Component::SafePointer<KivEditingPanel> (&panel), this] (int row)
        {
            if (safe != nullptr)
                chooseRow (row);
        });
        const bool microphone = block == MODULE_MIC;
        // The microphone's byte is one above its list index, as updateMic shows by reading entry n
        // - 1, so the conversion has to know which kind of list is open.
        const int current = chooserCurrent (microphone, panel.device().presetByte (microphone ? micByte : block));
        // Bounded by both counts, since the menu may hold a different number of labels than there
        // are rows to mark.
        for (int s = 0; s < panel.chooserRowEntries.size() && s < panel.modelChooser->itemLabels.size(); ++s)
            panel.modelChooser->itemLabels[s]->setFont (panel.chooserRowEntries[s] == current ? panel.modelChooser->boldFont : panel.modelChooser->normalFont);
    }

    void chooseRow (int row)
    {
        // The row is checked against the mapping stored when the chooser opened, and the block
        // against the lists, so a choice without a valid block or entry sends nothing.
        const int b = chooserBlock;
        if (row < 0 || row >= panel.chooserRowEntries.size() || listOf (b) == nullptr)
            return;
        const bool microphone = b == MODULE_MIC;
        const int v = chooserValue (microphone, panel.chooserRowEntries[row]);
        // The cabinet and the microphone are not entries of the chain, so choosing one leaves the
        // selected block as it was.
        if (b != cabinet && ! microphone)
            panel.device().selectBlock (b);
        // The block's byte and its use go together (the amp off takes the cabinet with it).
        panel.sendValue (microphone ? micByte : b, v, 20);
        if (v == 0 || b == cabinet || microphone)
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    }

    //==============================================================================
    // The device's changes.

    void deviceCC (int cc, int value) override
    {
        auto& services = getPanelServices();
        auto& d = panel.device();
        // Controllers that page controls may carry. The block page is searched before the amp
        // page, and the first match there ends the method, as a parameter change alters neither
        // the icons nor the cabinet. Without a match the checks below still run.
        if ((cc >= 11 && cc <= 58) || cc == 74)
        {
            for (auto* c : panel.blockPageControls)
            {
                if (resolveControlId (c->getComponentID()) != cc)
                    continue;
                if (showPageValue (*c, value))
                {
                    if (auto* k = dynamic_cast<KivKnob*> (c))
                        panel.showChangeTip (k, knobValueText (k->getValue()), cc, 2, panel.traits.changeTips.knob);
                    else if (dynamic_cast<KivFaderComponent*> (c) != nullptr)
                        services.showTipCC (c, cc, 4);
                }
                else if (auto* pl = dynamic_cast<KivPatchLevelComponent*> (c))
                {
                    pl->setValue ((float) value, false);
                }
                return;
            }
            for (auto* c : panel.ampPageControls)
            {
                if (resolveControlId (c->getComponentID()) != cc)
                    continue;
                if (auto* k = dynamic_cast<KivKnob*> (c))
                {
                    k->setValue ((float) value, false);
                    panel.showChangeTip (k, knobValueText (k->getValue()), cc, 2, panel.traits.changeTips.knob);
                    return;
                }
                if (auto* t = dynamic_cast<KivToggle*> (c))
                {
                    if (t->getElementType() == ELEMENT_TYPE_TOGGLE)
                        t->setToggleState (value >= traits::borel.switchThreshold, juce::dontSendNotification);
                    // A switch on the amp page is left unchanged but still ends the method, as its
                    // controller has been matched.
                    return;
                }
            }
        }

        if (cc <= 10 || cc == d.selectedBlockCC())
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        if (cc == cabinet)
        {
            // A new cabinet changes the view and also decides whether the microphone or the IR
            // name shows. The view comes first because the microphone is placed by the cabinet's
            // bounds.
            updateLoudspeaker();
            updateMic();
        }
        else if (cc == micByte)
            updateMic();
        else if (cc == d.micPositionCC())
            updateMicPoint (true);
        else if (cc == panel.traits.wahSwitchCC)
            panel.wahSwitch->setToggleState (value != 0, juce::dontSendNotification);
        panel.updateIconLayout();
    }

    void irNameChanged() override
    {
        // showPresetIRName also fills the label, so text and visibility change together; a preset
        // without an IR hides it.
        panel.irNameLabel->setVisible (showPresetIRName());
    }

    //==============================================================================
    // The cabinet and the microphone.

    void updateLoudspeaker() override
    {
        auto& d = panel.device();
        auto& s = getPanelServices();
        const int a = d.presetByte (amp), c = d.presetByte (bp::cabinet);
        const auto ampName = entryOf (amp, a), cabinetName = entryOf (cabinet, c);

        // A bypassed cabinet under an amp shows the cabinet of the amp's index; then no amp stands beside it.
        hideCabinetView (panel.cabinetViewParts());
        auto shownName = cabinetName;
        bool ampBeside = true;
        if (cabinetName == "BYPASS" && ampName != "BYPASS")
        {
            const auto* amps = listOf (amp);
            // The amp is looked up by name, so with equal names the first index counts. If it is
            // found at 4, cabinet entry 4 is shown, provided 4 is below micCabinetLimit; from that
            // limit up the name is empty and no cabinet is placed.
            for (int i = 0; amps != nullptr && i < d.customIRCabinet() && i < amps->size(); ++i)
                if ((*amps)[i] == ampName)
                {
                    ampBeside = false;
                    shownName = i < d.micCabinetLimit() ? entryOf (cabinet, i) : juce::String();
                    break;
                }
        }
        if (auto* record = s.getAmpCabinetDisplayConfig (shownName))
            placeCabinet (panel.cabinetViewParts(), *record, panel.getLocalBounds());
        // Equal indices mean that amp and cabinet belong together, so no separate amp is placed
        // beside the cabinet. The original cabinet name is passed here, not the substituted one.
        if (a != c && ampBeside)
            placeAmpBesideCabinet (panel.cabinetViewParts(), s.getAmpCabinetDisplayConfig (ampName), s.getAmpCabinetDisplayConfig (cabinetName),
                                   cabinetName == "BYPASS", panel.getLocalBounds());
        panel.cabinetViewOverlay->setVisible (a != 0 && c != 0);
        placeMicStage();
    }

    /** The microphone stand in front of the cabinet shown, the microphone over it. */
    void placeMicStage()
    {
        // The cabinets have one speaker: the microphone's centre place stands over its cone.
        const int fallbackX = juce::roundToInt (0.3924f * (float) panel.getWidth());
        // Both parts are placed from the cabinet's present bounds, so this has to run again after
        // the cabinet moves or the microphone changes its width. The fallback scales with the
        // panel: 392 at a width of 1000.
        panel.micStage->setTopLeftPosition (micStageX (*panel.cabinetImage, 0, panel.micImage->getWidth(), fallbackX, panel.getWidth(), 2), panel.micStage->getY());
        panel.micImage->setTopLeftPosition (panel.micStage->getX() + microphoneXOffset (micStandPosition), panel.micStage->getY() + micStandDrop);
    }

    int micPosition() const override
    {
        // Returns the stored byte as it is, without a range check; mouseDown clamps it and
        // updateMicPoint ignores values outside 0..2.
        return panel.device().presetByte (bp::microphonePosition);
    }

    void updateMic() override
    {
        auto& d = panel.device();
        const int micNumber = d.presetByte (micByte), c = d.presetByte (bp::cabinet);
        // Byte 0 means no microphone and byte n means entry n - 1, so byte 3 names entry 2.
        const auto name = micNumber > 0 ? entryOf (MODULE_MIC, micNumber - 1) : juce::String();
        panel.micDisplayConfig = name.isNotEmpty() ? getPanelServices().getMicDisplayConfig (name) : nullptr;
        if (panel.micDisplayConfig != nullptr)
            if (const auto p = namedPicture (panel.micDisplayConfig->image); p.isValid())
            {
                panel.micImage->setImage (p, juce::RectanglePlacement::stretchToFit);
                panel.micImage->setSize (p.getWidth() / 2, p.getHeight() / 2);
                placeMicStage();   // the microphone's width centres it before the cabinet
            }

        // Everything is hidden first and then one case shows its own parts, so the IR name and the
        // microphone cannot appear together. Cabinet 0 and those from micCabinetLimit up, apart
        // from the custom IR one, show neither.
        panel.irNameLabel->setVisible (false);
        panel.micStage->setVisible (false);
        panel.micImage->setVisible (false);
        if (c == d.customIRCabinet())
        {
            if (! ModelerConfig::GetInstancePtr()->currentPresetDynamicRevise())
                panel.irNameLabel->setVisible (showPresetIRName());
        }
        else if (c >= 1 && c < d.micCabinetLimit())
        {
            panel.micStage->setVisible (true);
            panel.micImage->setVisible (true);
        }
    }

    /** Shows the current preset's IR name in the name label; false where it has none. */
    bool showPresetIRName()
    {
        _IRCrcAndName record;
        if (! panel.device().presetIR (record))
            return false;
        panel.irNameLabel->setText (irNameOf (record), juce::dontSendNotification);
        // Keeps the shown text beside the label, because filterIRName passes it on as the text to
        // compare typing against.
        panel.irNameText = panel.irNameLabel->getText();
        return true;
    }

    void updateMicPoint (bool showHint) override
    {
        if (panel.micDisplayConfig == nullptr)
            return;
        const int p = micPosition();
        // A place outside 0..2 leaves the stand as last drawn instead of choosing a picture for
        // it.
        if (p < 0 || p >= 3)
            return;
        // Stored so that placeMicStage can put the microphone back at the same place on the stand
        // when the cabinet or the panel's size changes.
        micStandPosition = p;
        panel.micStage->setImage (picture (panelart::micStage (p, false)));
        panel.micImage->setTopLeftPosition (panel.micStage->getX() + microphoneXOffset (p), panel.micStage->getY() + micStandDrop);
        if (showHint && panel.micImage->isVisible())
            showMicTip (*panel.micImage, panel.traits.mic, p);
    }

private:
    /** The chooser's block. */
    int chooserBlock = -1;
    /** The microphone's place the stand shows. */
    int micStandPosition = 0;
};

// The one way to create the class, which is defined in this source file; callers receive ownership
// through the base type. The panel is held by reference and must outlive the result.
std::unique_ptr<PanelFamily> PanelFamily::framingB (KivEditingPanel& p)
{
    return std::make_unique<FramingB> (p);
}

} // namespace editing
