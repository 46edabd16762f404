/*
 * Turns mouse gestures on an editing panel into device changes, and device values back into what
 * the panel shows. The class adds no fields of its own: the pressed icon, the drag flags and the
 * icon order live in the panel, and preset values are read from the panel's device when needed. A
 * gesture starts in mouseDown, which records what was hit, moves things in mouseDrag, and ends in
 * mouseUp, which drops the chain or treats the release as a click. Controls and controllers meet
 * through component IDs, which resolveControlId turns into the CC that pageButton sends and
 * deviceCC looks for.
 */
#include "KivEditingPanel.h"
#include "PanelFamily.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "app/CommonCode.h"
#include "catalogue/ModelerConfig.h"
#include "link/DelayedCalls.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "EditingPanelDetail.h"

#include <algorithm>

//==============================================================================
// The framing-A family: the chain in the device's order, dragged into any order and held to
// swap a slot's category, its routing pairs marked; controls bound to block parameters through
// the model's CC table; a block's byte carries its model and its off bit (the device facet reads
// them); a chooser of every model of a block, which the chooser itself sends.

namespace editing
{
using namespace editing::detail;

// Overrides every pure virtual of PanelFamily and leaves finishConstruction and placeOwnParts at
// their empty defaults, so this family adds nothing after the shared construction or layout.
class PanelFamily::FramingA final : public PanelFamily
{
public:
    explicit FramingA (KivEditingPanel& p) : PanelFamily (p) {}

    // The panel's own builder does the work; `stop` is handed on by reference, so whatever the
    // builder writes there reaches the caller.
    std::unique_ptr<juce::Component> ownElement (const ElementDisplayConfig& e, int module, bool ampPage,
                                                 juce::Point<int> pageOrigin, bool& stop) override
    {
        return panel.buildOwnElement (e, module, ampPage, pageOrigin, stop);
    }

    // updateTitle reads the name back from the device, so the device must already hold the edited
    // name when this is called, or the header shows the former one.
    void nameEdited() override { updateTitle(); }

    //==============================================================================
    bool hasBlock (int block) const override
    {
        // Blocks 0 and 11 exist only on models whose protocol row has wah and volume. Without it 1
        // to 10 pass, while -1, 0, 11 and 12 fail.
        return block >= 0 && block < 12 && (panel.traits.protocolRow().hasWahAndVolume || (block != 0 && block != 11));
    }

    int micPosition() const override
    {
        auto& d = panel.device();
        // The mirrored controller value is returned unclamped; updateMic and updateMicPoint read
        // the same value and test it against 0..2 before they index the stand offsets with it.
        return d.ccValue (d.micPositionCC());
    }

    bool blockOn (int block) const override
    {
        return panel.device().blockOn (block);
    }

    // Gives an empty name while no catalogue exists and for blocks outside 0..8, so callers must
    // be ready for an empty string or take the name of blocks 9 to 11 from elsewhere.
    juce::String modelNameOfBlock (int block) const override
    {
        auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
        if (catalogue == nullptr || block < 0 || block > 8)
            return {};
        auto& d = panel.device();
        const auto byte = (uint8_t) d.presetByte (block);
        // The swap rules get the whole byte and the routing flags, not just the model number,
        // because the name they give may depend on any of them.
        return panel.traits.swapRules.get().modelName (*catalogue, block, byte, (uint8_t) d.routingFlags(), panel.traits.ampModelCount);
    }

    // An ID is "module index", two numbers parted by a space: "4 2" becomes controlCC (4, 2). A
    // missing second number counts as 0, so "4" asks for controlCC (4, 0), while an empty ID or "4
    // -1" gives -1.
    int resolveControlId (const juce::String& id) const override
    {
        if (id.isEmpty())
            return -1;
        const auto parts = juce::StringArray::fromTokens (id, " ", {});
        const int module = parts.size() > 0 ? parts[0].getIntValue() : 0;
        const int index = parts.size() > 1 ? parts[1].getIntValue() : 0;
        if (index < 0)
            return -1;   // a control without binding ("m -1") addresses no controller
        return panel.device().controlCC (module, index);
    }

    // Blocks 0 to 8 change picture and name with their model; blocks 9 to 11 keep their picture
    // and only dim. The icons of 9 to 11 are used without a null test, so the panel must supply
    // them even where hasBlock says no.
    void refreshIcons() override
    {
        auto& d = panel.device();
        for (int block : { 0, 1, 2, 4, 5, 6, 7, 8, 3 })
        {
            auto* record = getPanelServices().getDisplayConfig (modelNameOfBlock (block));
            // A model without a display record leaves its icon wholly untouched, the on/off
            // dimming included.
            if (record == nullptr)
                continue;
            auto* icon = panel.iconOfBlock (block);
            panel.updateElementIcon (icon, picture (record->icon), record->name);
            icon->imageAlpha = d.blockOn (block) ? 1.0f : 0.3f;
            icon->repaint();
        }
        for (int block : { 9, 10, 11 })
        {
            panel.iconOfBlock (block)->imageAlpha = d.blockOn (block) ? 1.0f : 0.3f;
            panel.iconOfBlock (block)->repaint();
        }
    }

    void chainFromDevice() override
    {
        // The list must start empty, as the duplicate test below looks at what it already holds.
        // An order of 5, 2, 5, 12 gives the icons of 5 and 2.
        panel.chainIcons.clear();
        // Each block once, at its first place; entries naming no block of the model are skipped.
        for (int b : panel.device().chainOrder())
            if (hasBlock (b) && ! panel.chainIcons.contains (panel.iconOfBlock (b)))
                panel.chainIcons.add (panel.iconOfBlock (b));
        // No icon is held by the mouse here, so the first argument is null and the amp serves as
        // the anchor for its cabinet.
        panel.updateElementIconLayout (nullptr, panel.ampIcon.get());
    }

    // Serves both a running drag, with `draggedIcon` set, and the chain at rest. The order is
    // settled first, then the positions, then chainIcons is rewritten, and last the routing marks
    // are placed from the final positions.
    void layOutChain (juce::Component* draggedIcon, juce::Component* anchorIcon) override
    {
        // The work is done on a separate row of blocks and positions, so chainIcons can be cleared
        // and refilled from it further down.
        auto row = panel.rowOf (panel.chainIcons);
        const int dragged = panel.blockOfIcon (draggedIcon);
        if (draggedIcon != nullptr)
            orderAroundDraggedIcon (row, dragged);
        // Comes after the ordering around the dragged icon, so the pairing has the last word.
        // Which of the two stands first depends on the amp's current model; without an anchor they
        // are not held together.
        if (anchorIcon != nullptr && panel.traits.reordersChain)
            keepAmpAndCabinetTogether (row, panel.blockOfIcon (anchorIcon), panel.traits.cabinetFirst (panel.device().blockModel (MODULE_AMP)));

        const auto xs = spreadX (row, panel.getWidth(), panel.traits.chainLeft, panel.traits.chainLastCentre);
        // chainIcons must end up in the new left-to-right order, because dropChain later derives
        // the order it sends from this list.
        panel.chainIcons.clear();
        for (size_t j = 0; j < row.size(); ++j)
        {
            auto* icon = panel.iconOfBlock (row[j].block);
            panel.chainIcons.add (icon);
            // The dragged icon keeps its place in the list but not its computed position: xs[j]
            // stays free as a gap while the icon follows the mouse. Its label is left alone too.
            if (icon == draggedIcon)
                continue;
            icon->setTopLeftPosition (xs[j], icon->getY());
            if (auto* l = panel.labelOfBlock (row[j].block))
                l->setCentrePosition (icon->getX() + icon->getWidth() / 2, l->getBounds().getCentreY());
        }

        // Both marks are hidden before the early returns below, so a mark never lingers between
        // icons that are being dragged or no longer stand side by side.
        panel.routingMark0->setVisible (false);
        panel.routingMark1->setVisible (false);
        if (draggedIcon != nullptr || ! panel.traits.reordersChain || ! panel.traits.protocolRow().hasRoutingPairs)
            return;

        // The row is built afresh because the icons have just moved; `row` still carries the
        // positions from before the layout, and the marks are centred from these numbers.
        const auto pairs = routablePairs (panel.rowOf (panel.chainIcons));
        if (! pairs.valid)
            return;
        const int flags = panel.device().routingFlags();
        auto place = [] (KivImage& mark, const ChainIcon& a, const ChainIcon& b, bool parallel)
        {
            // Centres the mark in the gap between the two icons: with a right edge at 100 and the
            // next icon starting at 140 its centre is 100 + 40 / 2 = 120.
            mark.setCentrePosition (a.right() + (b.x - a.right()) / 2, mark.getBounds().getCentreY());
            mark.setVisible (true);
            mark.imageAlpha = parallel ? 1.0f : 0.3f;
            mark.repaint();
        };
        // Bit 0 of the flags belongs to the first pair and bit 1 to the second. Flags of 2 with
        // both pairs adjacent show the first mark dimmed and the second at full strength.
        if (pairs.pair0Adjacent)
            place (*panel.routingMark0, pairs.first, pairs.second, (flags & 1) != 0);
        if (pairs.pair1Adjacent)
            place (*panel.routingMark1, pairs.second, pairs.third, (flags & 2) != 0);
    }

    void updateTitle() override
    {
        auto& d = panel.device();
        const int slot = d.stateByte (0);
        // A negative slot value is labelled as slot 0. The label is set without notification, so
        // showing the title does not come back to its listeners as a name edit.
        panel.presetNameLabel->setText (d.slotLabel (juce::jmax (0, slot)) + " " + d.presetName(), juce::dontSendNotification);
        panel.presetNameLabel->setColour (juce::Label::textColourId, presetNameColour);
    }

    // The amp page is refreshed whatever block is selected; the block page follows only for a
    // block that has a page of its own.
    void refreshPages() override
    {
        const auto ampName = modelNameOfBlock (MODULE_AMP);
        panel.showElement (MODULE_AMP, ampName);

        const int b = panel.device().selectedBlock();
        juce::String name;
        if (b == MODULE_AMP)
        {
            panel.ampIcon->setName (ampName);
            return;
        }
        // The cabinet, like a number outside 0..11, has no block page here, so whatever page is
        // open stays as it is.
        if (b < 0 || b == MODULE_IR || b > 11)
            return;
        // These two blocks go by the name their icon already carries and do not ask
        // modelNameOfBlock.
        if (b == MODULE_SR_OR_PL || b == MODULE_VOL)
        {
            name = panel.iconOfBlock (b)->getName();
        }
        else
        {
            name = modelNameOfBlock (b);
            // The icon's name has to follow the model, since a later click on the icon hands that
            // name to showSubpanel.
            panel.iconOfBlock (b)->setName (name);
        }

        if (name != "BYPASS")
        {
            panel.showElement (b, name);
            return;
        }
        // A block set to BYPASS has nothing to edit, so the shade, the page picture and the
        // controls all go together.
        panel.pageShade->setVisible (false);
        panel.blockPageImage->setVisible (false);
        panel.clearBlockPage();
    }

    // Only records what lies under the mouse and starts the hold timer; nothing is sent to the
    // device yet. The tests are independent, so one press can set an icon and arm a hold at once.
    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto p = e.getPosition();
        panel.mouseDownPosition = e.getMouseDownPosition().roundToInt();

        for (auto* icon : panel.chainIcons)
            if (panel.traits.reordersChain && icon->getBounds().contains (p))
            {
                panel.pressedIcon = icon;
                // The icon's starting x is kept apart from its live position, because mouseDrag
                // adds the whole mouse offset to it on each event; adding to the live position
                // would count earlier movement again.
                panel.getProperties().set ("xDragStart", icon->getX());
                icon->toFront (false);
                break;
            }

        if (panel.micStage->getBounds().contains (p) || panel.micImage->getBounds().contains (p))
        {
            panel.getProperties().set ("xDragStart_mic", p.x);
            // The place at the start of the press is the base from which mouseDrag counts the
            // microphone's steps.
            panel.micDragStartPosition = (uint8_t) panel.device().ccValue (panel.device().micPositionCC());
            panel.micDragTarget = panel.micStage.get();
        }

        // Only noted here and acted on in mouseUp, so a press that turns into a drag can still be
        // called off. The null test allows for buttons a panel does not have.
        panel.pressedButton = nullptr;
        for (juce::Button* b : { (juce::Button*) panel.userFactoryToggle.get(), (juce::Button*) panel.scene1Toggle.get(), (juce::Button*) panel.scene2Toggle.get(),
                                 (juce::Button*) panel.scene3Toggle.get(), (juce::Button*) panel.copySceneButton.get(),
                                 (juce::Button*) panel.footswitchButtonA.get(), (juce::Button*) panel.footswitchButtonB.get(),
                                 (juce::Button*) panel.footswitchButtonC.get() })
            if (b != nullptr && b->isVisible() && b->getBounds().contains (p))
            {
                panel.pressedButton = b;
                break;
            }

        panel.swapHoldArmed = false;
        // Each press gets a new number, which travels with the delayed call, so holdTask can tell
        // whether the press that started it is still the latest one.
        const int token = ++panel.pressToken;
        for (auto& slot : panel.traits.swapRules.get().slots())
            if (panel.traits.reordersChain && panel.iconOfBlock (slot.block)->getBounds().contains (p))
            {
                const int block = slot.block;
                panel.swapHoldArmed = true;
                // The call runs later, when the panel may be gone; the SafePointer then reads null
                // and nothing happens. Block and token are captured by value because this function
                // has long returned by then.
                juce::KivDelayedCalls::callAfterDelay (1000, [safe = juce::Component::SafePointer<KivEditingPanel> (&panel), block, token]
                {
                    if (safe != nullptr)
                        safe->holdTask (block, token);
                });
                break;
            }

        panel.dragFirstEvent = true;
        panel.dragMoved = false;
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        // The distance is measured from the press position, not added up along the way, so moving
        // back inside the threshold makes the events idle again.
        const int d = nearest ((float) e.getPosition().getDistanceFrom (e.getMouseDownPosition()));
        if (panel.dragThreshold > (float) d)
            return;
        // The first event past the threshold is swallowed; the drag takes effect from the next
        // one.
        if (panel.dragFirstEvent)
        {
            panel.dragFirstEvent = false;
            return;
        }
        // A real drag calls off both the swap hold and the button press. mouseUp tests
        // pressedButton before the drag, so leaving it set would fire the button and skip the
        // drop.
        panel.swapHoldArmed = false;
        panel.pressedButton = nullptr;
        getPanelServices().clearTips();

        if (panel.pressedIcon != nullptr && ! popupClick (e))
        {
            panel.dragMoved = true;
            // Keeps the whole icon inside the panel. In a panel 800 wide, an icon 60 wide that
            // started at 700 and moved by 100 would reach 860, so it stops at 740; an x of -20
            // becomes 0.
            const int x = (int) panel.getProperties()["xDragStart"] + nearest (e.position.x - e.mouseDownPosition.x);
            const int w = panel.pressedIcon->getWidth();
            panel.pressedIcon->setTopLeftPosition (x + w > panel.getWidth() ? panel.getWidth() - w : juce::jmax (x, 0), panel.pressedIcon->getY());
            // The label would not follow the icon during the drag; mouseUp shows it again.
            if (auto found = panel.iconLabels.find (panel.pressedIcon); found != panel.iconLabels.end())
                found->second->setVisible (false);
            panel.updateElementIconLayout (panel.pressedIcon, nullptr);
            return;
        }

        // The microphone moves only while the cabinet view is in sight, not when a block page
        // covers it.
        if (panel.micDragTarget == nullptr || ! panel.micDragTarget->isVisible() || panel.blockPageImage->isVisible() || popupClick (e))
            return;

        panel.dragMoved = true;
        // The reached place becomes the base for the next event, and on `restart` the mouse origin
        // moves along with it, so movement already turned into a step is not counted twice.
        const auto step = micDragStep (panel.micDragStartPosition, e.getPosition().x - (int) panel.getProperties()["xDragStart_mic"],
                                       micStepWidth (panel.getWidth()));
        panel.micDragStartPosition = (uint8_t) step.position;
        if (step.restart)
            panel.getProperties().set ("xDragStart_mic", e.getPosition().x);

        auto& link = panel.device();
        const int cc = link.micPositionCC();
        // Many drag events fall within one place; sending only when the mirror differs keeps them
        // from repeating the same value. A negative controller number sends nothing.
        if (cc >= 0 && link.ccValue (cc) != panel.micDragStartPosition)
            panel.sendValue (cc, panel.micDragStartPosition);
        updateMicPoint (true);
    }

    // Relies on chainIcons already holding the settled order, which is why mouseUp lays the chain
    // out before calling it.
    void dropChain() override
    {
        auto& d = panel.device();
        const auto row = panel.rowOf (panel.chainIcons);
        if (! panel.traits.protocolRow().hasRoutingPairs)
        {
            // The icons' blocks in their new order, the places without a block 0.
            std::vector<int> blocks;
            for (auto& icon : row)
                blocks.push_back (icon.block);
            d.applyChain (zeroPaddedOrder (blocks, d.chainLength()), 0, 0);
            return;
        }
        // The flags are read before applyChain replaces them, since the new order carries over
        // what remains valid of them.
        const int f = d.routingFlags();
        const auto order = chainOrderForRow (row, d.chainLength());
        const auto pairs = routablePairs (row);

        // A pair keeps its parallel flag only while its icons still stand side by side. Flags of 3
        // with only the first pair adjacent are sent as 1 and 0.
        d.applyChain (order, pairs.valid && pairs.pair0Adjacent ? (f & 1) : 0, pairs.valid && pairs.pair1Adjacent ? ((f >> 1) & 1) : 0);
    }

    // Settles a press in this order: a popup click opens the model chooser, then a header button
    // held since mouseDown, then the end of a drag, and otherwise a plain click.
    void mouseUp (const juce::MouseEvent& e) override
    {
        panel.swapHoldArmed = false;
        const auto p = e.getPosition();

        if (popupClick (e))
        {
            panel.openModelChooser (p);
            panel.pressedButton = nullptr;
        }
        else if (panel.pressedButton != nullptr)
        {
            auto* b = panel.pressedButton;
            panel.pressedButton = nullptr;
            panel.headerButtonReleased (b);
            return;
        }
        else
        {
            // The pressed icon is the anchor now, so the amp and its cabinet gather around where
            // the user let go. This must come before dropChain, which reads the resulting order.
            panel.updateElementIconLayout (nullptr, panel.pressedIcon);
            if (panel.pressedIcon != nullptr)
                if (auto found = panel.iconLabels.find (panel.pressedIcon); found != panel.iconLabels.end())
                    found->second->setVisible (true);

            if (panel.dragMoved)
            {
                if (panel.traits.reordersChain)
                    dropChain();
            }
            else
            {
                auto& d = panel.device();
                for (auto* icon : panel.chainIcons)
                {
                    if (! icon->getBounds().contains (p))
                        continue;
                    const int block = panel.blockOfIcon (icon);
                    // A click on the cabinet opens the amp's page, yet the block selected on the
                    // device below is still the cabinet.
                    if (block == MODULE_IR)
                        panel.showSubpanel (MODULE_AMP, panel.ampIcon->getName());
                    else
                        panel.showSubpanel (block, icon->getName());
                    d.selectBlock (block);
                    break;
                }

                // Tested before the cabinet and the routing marks, so a click on the shade of an
                // open page closes that page and goes no further.
                if (panel.pageShade->isVisible() && panel.pageShade->getBounds().contains (p))
                {
                    panel.pageShade->setVisible (false);
                    panel.blockPageImage->setVisible (false);
                    panel.clearBlockPage();
                    panel.setAmpPageInteractive (true);
                    // With the page closed its block should no longer count as selected, so the
                    // model's own default block takes over.
                    d.selectBlock (panel.traits.blockAfterPageClose);
                }
                else if (panel.cabinetImage->isVisible() && panel.cabinetImage->getBounds().contains (p))
                {
                    panel.showCabinetSubPanel();
                }
                else if (panel.routingMark0->isVisible() && panel.routingMark0->getBounds().contains (p))
                {
                    showSignalSerialAndParallelPanel (true, &panel);
                }
                else if (panel.routingMark1->isVisible() && panel.routingMark1->getBounds().contains (p))
                {
                    showSignalSerialAndParallelPanel (false, &panel);
                }
            }
        }

        panel.pressedIcon = nullptr;
        panel.micDragTarget = nullptr;
    }

    // Chooses among three views: a cabinet record made for this very amp needs only the cabinet
    // front, a capture without cabinet shows a head alone, and all else puts the amp beside the
    // cabinet.
    void updateLoudspeaker() override
    {
        auto& d = panel.device();
        auto& services = getPanelServices();
        const int a = d.blockModel (MODULE_AMP), c = d.blockModel (MODULE_IR);
        juce::String cabinetName, ampName = modelNameOfBlock (MODULE_AMP);
        if (auto* catalogue = ModelerConfig::getInstanceWithoutCreating())
        {
            // Models without a display order list their cabinets by cabinet number.
            const auto& order = catalogue->cabinetOrder;
            // With a display order the name is found by the cabinet's place in it: for an order of
            // 3, 1, 2 cabinet 2 takes the name at index 2. A cabinet missing from the order gives
            // -1, which is raised to 0, the first name.
            const int p = order.isEmpty() ? c : juce::jmax (0, order.indexOf (c));
            cabinetName = p < catalogue->cabinetNameList.size() ? catalogue->cabinetNameList[p] : juce::String();
        }
        auto* cr = services.getAmpCabinetDisplayConfig (cabinetName);

        if (cr != nullptr && cr->sameAmp == a)
        {
            panel.updateLoudspeakerFront (cabinetName);
        }
        else if (cabinetName == "BYPASS" && ampName == "NAM")
        {
            // A capture without a cabinet: the capture's head alone, where the cabinet stood.
            hideCabinetView (panel.cabinetViewParts());
            if (auto* nam = services.getAmpCabinetDisplayConfig ("NAM"))
            {
                const auto head = picture (nam->imageHead);
                if (head.isValid())
                {
                    panel.cabinetHeadImage->setImage (head, juce::RectanglePlacement::stretchToFit);
                    const auto s = halfSize (head);
                    // The head is drawn at half its picture size and starts one head height below
                    // the top of the cabinet picture.
                    panel.cabinetHeadImage->setBounds (panel.cabinetImage->getX(), panel.cabinetImage->getY() + s.getHeight(), s.getWidth(), s.getHeight());
                    panel.cabinetHeadImage->setVisible (true);
                }
            }
        }
        else
        {
            panel.updateLoudspeakerFront (cabinetName);
            placeAmpBesideCabinet (panel.cabinetViewParts(), services.getAmpCabinetDisplayConfig (ampName), cr,
                                   cabinetName == "BYPASS" && ! panel.traits.comboAmpWithoutCabinet,
                                   panel.getLocalBounds());
        }

        // Model 0 on either side hides the overlay: amp 2 with cabinet 0 has none, amp 2 with
        // cabinet 1 has it.
        panel.cabinetViewOverlay->setVisible (c != 0 && a != 0);
    }

    void updateMic() override
    {
        auto& d = panel.device();
        const int c = d.blockModel (MODULE_IR);
        const int model = d.ccValue (d.micOrLibrarySlotCC()), position = d.ccValue (d.micPositionCC());
        juce::String micName;
        if (auto* catalogue = ModelerConfig::getInstanceWithoutCreating())
            micName = model < catalogue->micNameList.size() ? catalogue->micNameList[model] : juce::String();

        // Kept in the panel because updateMicPoint returns at once while it is null; this method
        // must therefore have run before the microphone's place can be redrawn.
        panel.micDisplayConfig = getPanelServices().getMicDisplayConfig (micName);
        if (panel.micDisplayConfig != nullptr)
        {
            const auto pic = picture (panel.micDisplayConfig->image);
            if (pic.isValid())
            {
                panel.micImage->setImage (pic);
                panel.micImage->setSize (pic.getWidth() / 2, pic.getHeight() / 2);
                // The stand stands in front of the cabinet shown, the microphone's middle place before its middle.
                panel.micStage->setTopLeftPosition (micStageX (*panel.cabinetImage, c == 2 ? 1 : 0, panel.micImage->getWidth(), nearest ((float) panel.getWidth() * 0.3924f), panel.getWidth()), micStageTop);
                // Guards the index into the three stand offsets; for any other value the
                // microphone picture stays where it was. Cabinet 2 has its own row of offsets.
                if (position >= 0 && position <= 2)
                    panel.micImage->setTopLeftPosition (panel.micStage->getX() + micStandOffsets[c == 2 ? 1 : 0][position], panel.micStage->getY() + micStandDrop);
            }
        }

        // Everything is hidden first, then at most one case is shown: the name of a preset IR, or
        // the stand with its microphone for cabinets from 1 up to just below micCabinetLimit.
        // Cabinet 0 shows neither.
        panel.irNameLabel->setVisible (false);
        panel.micStage->setVisible (false);
        panel.micImage->setVisible (false);

        if (c == d.customIRCabinet())
        {
            _IRCrcAndName record;
            const bool have = d.presetIR (record);
            auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
            // A checksum of 0 counts as no IR. Without a catalogue the name is shown, as there is
            // nothing to ask about a dynamic revision.
            if (have && record.crc != 0 && (catalogue == nullptr || ! catalogue->currentPresetDynamicRevise()))
            {
                panel.irNameLabel->setText (irNameOf (record), juce::dontSendNotification);
                panel.irNameLabel->setVisible (true);
                // Remembered as the fallback that filterIRName returns when nothing usable was
                // typed.
                panel.irNameText = panel.irNameLabel->getText();
            }
        }
        else if (c > 0 && c < d.micCabinetLimit())
        {
            panel.micStage->setVisible (true);
            panel.micImage->setVisible (true);
        }
    }

    void updateMicPoint (bool showHint) override
    {
        if (panel.micDisplayConfig == nullptr)
            return;
        auto& d = panel.device();
        const int position = d.ccValue (d.micPositionCC());
        if (position < 0 || position > 2)
            return;
        const bool cab2 = d.blockModel (MODULE_IR) == 2;
        // The stand's picture changes with the place as well, while its position stays as
        // updateMic set it; the microphone is then put relative to the stand.
        panel.micStage->setImage (picture (panelart::micStage (position, cab2)));
        panel.micImage->setTopLeftPosition (panel.micStage->getX() + micStandOffsets[cab2 ? 1 : 0][position], panel.micStage->getY() + micStandDrop);
        if (showHint && panel.micImage->isVisible())
            showMicTip (*panel.micImage, panel.traits.mic, position);
    }

    // The functions in the binding hold this family and refer to the panel's device, so the
    // binding must not be called after either is gone.
    PageBinding pageBinding (int module) override
    {
        auto& d = panel.device();
        PageBinding binding;
        binding.listener = &panel;
        // In this family the element's midiCC is a parameter index within its block, not a
        // controller number; idOf writes it into the component ID and resolveControlId looks up
        // the real CC.
        binding.isBound = [] (const ElementDisplayConfig& e) { return e.midiCC != -1; };
        binding.valueOf = [this, module] (const ElementDisplayConfig& e) { return panel.pageValue (e, module); };
        // Parameters 50 and up are the block switches: they flip the block's own byte.
        binding.idOf = [module] (const ElementDisplayConfig& e)
        {
            // For module 4, parameter 3 gives the ID "4 3". Parameter 50 puts the module second
            // instead, after the number of MODULE_SWITCH, so the lookup lands on that block's
            // switch.
            return e.midiCC >= 50 ? juce::String ((int) MODULE_SWITCH) + " " + juce::String (module)
                                  : juce::String (module) + " " + juce::String ((int) e.midiCC);
        };
        binding.unboundControlsCarryId = false;
        binding.toggleState = [&d, module] (const ElementDisplayConfig& e, bool bound, int value)
        {
            // A block switch shows the block's on state from the device, not the parameter value
            // the page was given.
            if (bound && e.midiCC >= 50)
                return d.blockOn (module);
            return bound && value != 0;
        };
        binding.knobMode = d.knobMode();
        binding.faderRangeFromElement = true;
        binding.harmonyKeyPictures = panel.traits.keyPictures;
        return binding;
    }

    // Searches the amp page first and then the block page for the pressed button, and acts on the
    // first match only.
    void pageButton (juce::Button* button) override
    {
        auto& d = panel.device();
        auto blockOfSwitchCC = [&d] (int cc)
        {
            for (int entry : d.entriesOfCC (cc))   // entries 0..11: the block switches
                if (entry < 12)
                    return entry;
            return -1;
        };
        // Sets every toggle on the page tied to the same controller, so twin controls stay alike;
        // no notification is sent, or each change would count as another press.
        auto setBoundToggles = [this] (juce::OwnedArray<juce::Component>& list, int cc, bool state)
        {
            for (auto* c : list)
                if (auto* t = dynamic_cast<KivToggle*> (c))
                    if (resolveControlId (t->getComponentID()) == cc)
                        t->setToggleState (state, juce::dontSendNotification);
        };
        // A block switch turns its own block on or off (the device facet sends the block's byte).
        auto flipBlock = [&] (juce::OwnedArray<juce::Component>& list, int cc)
        {
            // The new state is the opposite of what the device holds, not of what the button
            // shows. Callers first check that the controller belongs to a block switch, so `block`
            // is never -1 here.
            const int block = blockOfSwitchCC (cc);
            const bool on = ! d.blockOn (block);
            setBoundToggles (list, cc, on);
            d.switchBlock (block, on);
            panel.updateCurrentPreset();
        };

        // A function called on the spot, so that its returns end only the search and the
        // scheduling at the bottom still runs in every case.
        [&]
        {
            for (auto* c : panel.ampPageControls)
            {
                if (c != button)
                    continue;
                auto* t = dynamic_cast<KivToggle*> (c);
                if (t == nullptr)
                    return;   // image buttons of the amp page do nothing
                const int cc = resolveControlId (t->getComponentID());
                // On the amp page a switch flips its block, while a plain toggle sends its own
                // displayed state as the device's on or off value.
                if (t->getElementType() == ELEMENT_TYPE_SWITCH && blockOfSwitchCC (cc) >= 0)
                    flipBlock (panel.ampPageControls, cc);
                else if (t->getElementType() == ELEMENT_TYPE_TOGGLE)
                    panel.sendValue (cc, t->getToggleState() ? d.switchOnValue() : d.switchOffValue(), 20);
                return;
            }

            for (auto* c : panel.blockPageControls)
            {
                if (c != button)
                    continue;
                const int cc = resolveControlId (c->getComponentID());
                if (blockOfSwitchCC (cc) >= 0)
                {
                    flipBlock (panel.blockPageControls, cc);
                    return;
                }
                // Here the new value comes from the mirror: a stored 5 is sent as 0 and a stored 0
                // as 1. The old value is read before sending so the toggles can be set from it.
                const int old = d.ccValue (cc);
                panel.sendValue (cc, old != 0 ? 0 : 1);
                setBoundToggles (panel.blockPageControls, cc, old == 0);
                return;
            }
        }();

        panel.scheduleElementEnabled();
    }

    juce::String filterIRName (const juce::String& typed) const override
    {
        // Unwanted characters go before the length is cut, so they do not use up room. With a
        // limit of 10, 14 remaining characters keep the first 10; if none remain, the last shown
        // name is returned.
        auto name = CommonCode::censorStrWithOutSymbolIR (typed);
        if (name.length() > panel.device().irNameLength())
            name = name.substring (0, panel.device().irNameLength());
        return name.isEmpty() ? panel.irNameText : name;
    }

    void irNameChanged() override
    {
        auto& d = panel.device();
        _IRCrcAndName record;
        d.presetIR (record);
        // The name appears only when the preset has an IR and the custom IR cabinet is the one
        // chosen; otherwise the label is hidden and irNameText keeps its former value.
        if (record.crc != 0 && d.blockModel (MODULE_IR) == d.customIRCabinet())
        {
            panel.irNameLabel->setVisible (true);
            const auto text = irNameOf (record);
            panel.irNameLabel->setText (text, juce::dontSendNotification);
            panel.irNameText = text;
        }
        else
        {
            panel.irNameLabel->setVisible (false);
        }
    }

    // Works in three passes: controllers that concern the whole panel, then the controls of the
    // block page and the amp page tied to this controller, then a preset reload for block
    // switches. One change can take effect in all of them.
    void deviceCC (int cc, int value) override
    {
        auto& d = panel.device();
        auto& services = getPanelServices();
        const bool eq = d.selectedBlock() == MODULE_EQ;
        const auto entries = d.entriesOfCC (cc);
        // How many of the CC-table entries `first` .. `last` carry this controller.
        auto carriedIn = [&entries] (int first, int last)
        { return (int) std::count_if (entries.begin(), entries.end(), [=] (int e) { return e >= first && e <= last; }); };

        if (cc == d.selectedBlockCC())
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        else if (cc == d.micOrLibrarySlotCC())
        {
            updateMic();
            panel.hideSubPanels();
        }
        else if (cc == d.micPositionCC())
        {
            updateMicPoint (true);
            panel.hidePanel();
        }
        else if (cc == d.sceneCC())
        {
            panel.updateScene();
            panel.updateIcon();
            panel.updateCurrentPresetPanel();
        }
        else if (const int fs = panel.traits.footswitchFirstEntry;
                 fs >= 0 && (cc == d.ccEntry (fs) || cc == d.ccEntry (fs + 1) || cc == d.ccEntry (fs + 2)))
            panel.updateStomp();

        const juce::String valueString (value);
        for (int k = 0; k < panel.blockPageControls.size(); ++k)
        {
            auto* c = panel.blockPageControls[k];
            // The ID must not be empty, since an empty one resolves to -1 and would otherwise
            // match a controller number of -1.
            if (resolveControlId (c->getComponentID()) == cc && c->getComponentID().isNotEmpty())
            {
                if (showPageValue (*c, value))
                {
                    if (auto* knob = dynamic_cast<KivKnob*> (c))
                        panel.showNamedTip (knob, valueString, cc, 2, ! eq);
                    else if (auto* fader = dynamic_cast<KivFaderComponent*> (c))
                        panel.showNamedTip (fader, juce::String ((int) fader->getValue()), cc, 4, false);
                }
                else if (auto* side = dynamic_cast<KivSideKnob*> (c))
                {
                    side->setMidiValue (value, false);
                    panel.showNamedTip (side, valueString, cc, 2, true);
                }
            }

            // Models with a wah pedal entry match the pedal through the CC table; on the others
            // its component ID decides, as for an ordinary control.
            const int wahCC = panel.traits.wahPedalEntry >= 0 ? d.ccEntry (panel.traits.wahPedalEntry) : resolveControlId (c->getComponentID());
            if (auto* wah = dynamic_cast<KivWahComponent*> (c); wah != nullptr && cc == wahCC)
            {
                wah->setMidiValue (value, false);
                services.showTipCC (wah, cc, 4);
            }
            else if (auto* sr = dynamic_cast<KivSendReturnComponent*> (c))
            {
                // This widget and the ones below show several device values in one component, so a
                // single ID cannot stand for them and each part is matched by its own controller.
                if (cc == d.sendLevelCC())
                    sr->updateSendValue (value);
                else if (cc == d.returnLevelCC())
                    sr->updateReturnValue (value);
                else if (panel.traits.sendReturnRoutingEntry >= 0 && cc == d.ccEntry (panel.traits.sendReturnRoutingEntry))
                    if (auto* sw = sr->getRoutingSwitch())
                        sw->setToggleState (value != 0, juce::dontSendNotification);
            }
            else if (auto* level = dynamic_cast<KivMultiPatchLevelComponent*> (c))
            {
                const int first = panel.traits.patchLevelEntry;   // minimum, maximum, master (pre/post on Cindra)
                if (cc == d.ccEntry (first))
                    level->updateMinValue (value);
                else if (cc == d.ccEntry (first + 1))
                    level->updateMaxValue (value);
                else if (panel.traits.patchLevelEntryCount >= 3 && cc == d.ccEntry (first + 2))
                    level->updateMasterValue (value);
                else if (panel.traits.patchLevelEntryCount >= 4 && cc == d.ccEntry (first + 3))
                    if (auto* t = level->getPrePostToggle())
                        t->setToggleState (value == 0, juce::dontSendNotification);
            }
            else if (auto* eqView = dynamic_cast<KivParaEQComponent*> (c))
            {
                for (int n = carriedIn (32, 43); n > 0; --n)
                    eqView->updateMidiCCValue ((unsigned char) cc);
            }
            else if (auto* comp = dynamic_cast<KivStudioCompressComponent*> (c))
            {
                for (int n = carriedIn (14, 17); n > 0; --n)
                    comp->updateAllMidiCCValue();
            }
        }

        for (auto* c : panel.ampPageControls)
        {
            if (c->getComponentID().isEmpty() || resolveControlId (c->getComponentID()) != cc)
                continue;
            if (auto* knob = dynamic_cast<KivKnob*> (c))
            {
                knob->setValue ((float) value, false);
                panel.showNamedTip (knob, valueString, cc, 2, ! eq);
            }
            else if (auto* toggle = dynamic_cast<KivToggle*> (c))
            {
                // Elements of the switch type are passed over, because they show whether a block
                // is on and not this value; the reload posted below covers block changes.
                if (toggle->getElementType() == ELEMENT_TYPE_TOGGLE)
                    toggle->setToggleState (value != 0, juce::dontSendNotification);
            }
            else if (auto* plist = dynamic_cast<KivPlistButton*> (c))
                plist->setIndex ((short) value);
        }

        for (int n = carriedIn (0, 11); n > 0; --n)   // a block switch
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);

        // Runs for every controller, whether or not a control matched it.
        panel.updateIconLayout();
    }
};

std::unique_ptr<PanelFamily> PanelFamily::framingA (KivEditingPanel& p)
{
    // FramingA is a protected nested class defined here, so other code obtains one only through
    // this maker and owns the result.
    return std::make_unique<FramingA> (p);
}

} // namespace editing
