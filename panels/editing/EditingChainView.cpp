#include "KivEditingPanel.h"
#include "link/DelayedCalls.h"
#include "PanelPictures.h"
#include "panels/common/PanelServices.h"

#include "app/CommonCode.h"
#include "catalogue/ModelerConfig.h"
#include "catalogue/SharedFonts.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/codec/FramingARequests.h"
#include "widgets/KivAmpTubeComponent.h"
#include "widgets/KivHarmonyLEDComponent.h"
#include "widgets/KivParaEQComponent.h"
#include "widgets/KivMultiPatchLevelComponent.h"
#include "widgets/KivSendReturnComponent.h"
#include "widgets/KivStudioCompressComponent.h"
#include "widgets/WidgetServices.h"
#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

//==============================================================================
// Chain row.

std::vector<ChainIcon> KivEditingPanel::rowOf (const juce::Array<juce::Component*>& list) const
{
    std::vector<ChainIcon> row;
    for (auto* c : list)
        row.push_back ({ blockOfIcon (c), c->getX(), c->getY(), c->getWidth(), c->getHeight() });
    return row;
}

void KivEditingPanel::refreshIconsFramingA()
{
    auto& d = device();
    for (int block : { 0, 1, 2, 4, 5, 6, 7, 8, 3 })
    {
        auto* record = getPanelServices().getDisplayConfig (modelNameOfBlock (block));
        if (record == nullptr)
            continue;
        auto* icon = iconOfBlock (block);
        updateElementIcon (icon, picture (record->icon), record->name);
        icon->imageAlpha = (d.presetByte (block) & 0x40) != 0 ? 0.3f : 1.0f;
        icon->repaint();
    }
    for (int block : { 9, 10, 11 })
    {
        iconOfBlock (block)->imageAlpha = (d.presetByte (block) & 0x40) != 0 ? 0.3f : 1.0f;
        iconOfBlock (block)->repaint();
    }
}

void KivEditingPanel::chainFromDeviceFramingA()
{
    chainIcons.clear();
    // Each block once, at its first place; entries naming no block of the model are skipped.
    for (int b : device().chainOrder())
        if (hasBlock (b) && ! chainIcons.contains (iconOfBlock (b)))
            chainIcons.add (iconOfBlock (b));
    updateElementIconLayout (nullptr, ampIcon.get());
}

void KivEditingPanel::layOutChainFramingA (juce::Component* draggedIcon, juce::Component* anchorIcon)
{
    auto row = rowOf (chainIcons);
    const int dragged = blockOfIcon (draggedIcon);
    if (draggedIcon != nullptr)
        orderAroundDraggedIcon (row, dragged);
    if (anchorIcon != nullptr && traits.reordersChain)
        keepAmpAndCabinetTogether (row, blockOfIcon (anchorIcon), traits.cabinetFirst (device().presetByte (MODULE_AMP) & 0xBF));

    const auto xs = spreadX (row, getWidth(), traits.chainLeft, traits.chainLastCentre);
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
    if (draggedIcon != nullptr || ! traits.reordersChain || ! traits.protocolRow().hasRoutingPairs)
        return;

    const auto pairs = routablePairs (rowOf (chainIcons));
    if (! pairs.valid)
        return;
    const int flags = device().routingFlags();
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

void KivEditingPanel::updateTitleFramingA()
{
    auto& d = device();
    const int slot = d.stateByte (0);
    presetNameLabel->setText (d.slotLabel (juce::jmax (0, slot)) + " " + d.presetName(), juce::dontSendNotification);
    presetNameLabel->setColour (juce::Label::textColourId, presetNameColour);
}

void KivEditingPanel::updateCurrentPreset()
{
    updateIcon();
    updateIconLayout();
    updateLoudspeaker();
    updateMic();
    userFactoryToggle->setToggleState (device().userFactoryState() > 0, juce::dontSendNotification);
    updateScene();
    updateStomp();
    updateTitle();
}

void KivEditingPanel::refreshPagesFramingA()
{
    const auto ampName = modelNameOfBlock (MODULE_AMP);
    showElement (MODULE_AMP, ampName);

    const int b = device().selectedBlock();
    juce::String name;
    if (b == MODULE_AMP)
    {
        ampIcon->setName (ampName);
        return;
    }
    if (b < 0 || b == MODULE_IR || b > 11)
        return;
    if (b == MODULE_SR_OR_PL || b == MODULE_VOL)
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
// Mouse.

void KivEditingPanel::mouseDownFramingA (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    mouseDownPosition = e.getMouseDownPosition().roundToInt();

    for (auto* icon : chainIcons)
        if (traits.reordersChain && icon->getBounds().contains (p))
        {
            pressedIcon = icon;
            getProperties().set ("xDragStart", icon->getX());
            icon->toFront (false);
            break;
        }

    if (micStage->getBounds().contains (p) || micImage->getBounds().contains (p))
    {
        getProperties().set ("xDragStart_mic", p.x);
        micDragStartPosition = (uint8_t) device().ccValue (device().micPositionCC());
        micDragTarget = micStage.get();
    }

    pressedButton = nullptr;
    for (juce::Button* b : { (juce::Button*) userFactoryToggle.get(), (juce::Button*) scene1Toggle.get(), (juce::Button*) scene2Toggle.get(),
                             (juce::Button*) scene3Toggle.get(), (juce::Button*) copySceneButton.get(),
                             (juce::Button*) footswitchButtonA.get(), (juce::Button*) footswitchButtonB.get(),
                             (juce::Button*) footswitchButtonC.get() })
        if (b != nullptr && b->isVisible() && b->getBounds().contains (p))
        {
            pressedButton = b;
            break;
        }

    swapHoldArmed = false;
    const int token = ++pressToken;
    for (auto& slot : traits.swapRules.get().slots())
        if (traits.reordersChain && iconOfBlock (slot.block)->getBounds().contains (p))
        {
            const int block = slot.block;
            swapHoldArmed = true;
            juce::KivDelayedCalls::callAfterDelay (1000, [safe = juce::Component::SafePointer<KivEditingPanel> (this), block, token]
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
    auto& d = device();
    const auto held = traits.swapRules.get().held (ModelerConfig::getInstanceWithoutCreating(), block, (uint8_t) d.presetByte (block),
                                                   (uint8_t) d.routingFlags());
    if (held.routingBits != 0 && ! d.flipRoutingBits (held.routingBits))
        return;

    const int cc = d.ccEntry (block);
    if (cc < 0)
        return;
    d.storeCC (cc, held.blockByte);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    queueController (cc, held.blockByte);
}

void KivEditingPanel::mouseDragFramingA (const juce::MouseEvent& e)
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
    const auto step = micDragStep (micDragStartPosition, e.getPosition().x - (int) getProperties()["xDragStart_mic"],
                                   micStepWidth (getWidth()));
    micDragStartPosition = (uint8_t) step.position;
    if (step.restart)
        getProperties().set ("xDragStart_mic", e.getPosition().x);

    auto& link = device();
    const int cc = link.micPositionCC();
    if (cc >= 0 && link.ccValue (cc) != micDragStartPosition)
        sendValue (cc, micDragStartPosition);
    updateMicPoint (true);
}

void KivEditingPanel::dropChainFramingA()
{
    auto& d = device();
    const auto row = rowOf (chainIcons);
    if (! traits.protocolRow().hasRoutingPairs)
    {
        // The icons' blocks in their new order, the places without a block 0.
        std::vector<int> blocks;
        for (auto& icon : row)
            blocks.push_back (icon.block);
        d.applyChain (zeroPaddedOrder (blocks, d.chainLength()), 0, 0);
        return;
    }
    const int f = d.routingFlags();
    const auto order = chainOrderForRow (row, d.chainLength());
    const auto pairs = routablePairs (row);

    d.applyChain (order, pairs.valid && pairs.pair0Adjacent ? (f & 1) : 0, pairs.valid && pairs.pair1Adjacent ? ((f >> 1) & 1) : 0);
}

void KivEditingPanel::mouseUpFramingA (const juce::MouseEvent& e)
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
            if (traits.reordersChain)
                dropChain();
        }
        else
        {
            auto& d = device();
            for (auto* icon : chainIcons)
            {
                if (! icon->getBounds().contains (p))
                    continue;
                const int block = blockOfIcon (icon);
                if (block == MODULE_IR)
                    showSubpanel (MODULE_AMP, ampIcon->getName());
                else
                    showSubpanel (block, icon->getName());
                d.selectBlock (block);
                break;
            }

            if (pageShade->isVisible() && pageShade->getBounds().contains (p))
            {
                pageShade->setVisible (false);
                blockPageImage->setVisible (false);
                clearBlockPage();
                setAmpPageInteractive (true);
                d.selectBlock (traits.blockAfterPageClose);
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

void KivEditingPanel::openModelChooser (juce::Point<int> p)
{
    auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    if (catalogue == nullptr || modelChooser == nullptr)
        return;
    auto& d = device();

    int block = -1;
    juce::Point<int> anchor;
    const int order[12] = { 0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11 };
    for (int b : order)
        if (hasBlock (b) && iconOfBlock (b)->getBounds().contains (p))
        {
            block = b;
            const auto bounds = iconOfBlock (b)->getBounds();
            anchor = b == MODULE_IR && traits.chooser.irIconAnchorAtTop ? bounds.getTopRight() : bounds.getBottomRight();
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
            anchor = { cabinetImage->getX() + (int) (0.7f * (float) cabinetImage->getWidth()), nearest (traits.chooser.cabinetAnchorY * (float) getHeight()) };
        }
        else
        {
            return;
        }
    }

    const auto at0 = modelChooser->getParentComponent() != nullptr ? modelChooser->getLocalPoint (this, anchor) : anchor + getPosition();
    auto at = at0;
    at.x = modelChooser->anchorX (at.x);

    juce::StringArray rows;
    juce::Array<int> values;
    int current = 0;
    const uint8_t byte = block <= 11 ? (uint8_t) d.presetByte (block) : 0;
    const auto& swaps = traits.swapRules.get();

    if (block == MODULE_MIC)
    {
        rows = catalogue->micNameList;
        current = d.ccValue (d.micOrLibrarySlotCC());
    }
    else if (block == MODULE_IR)
    {
        rows = catalogue->cabinetNameList;
        // The rows stand in the model's display order when it has one, else by cabinet number.
        if (! catalogue->cabinetOrder.isEmpty())
            for (int k = 0; k < rows.size(); ++k)
                values.add (k < catalogue->cabinetOrder.size() ? catalogue->cabinetOrder[k] : 0);
        current = byte & 0xBF;
    }
    else if (block == MODULE_AMP)
    {
        rows = ampChooserRows (catalogue->ampNameList, traits.ampModelCount, d.captureNames(), d.captureSlotLimit());
        const int amps = rows.size() - d.captureSlotLimit();
        for (int k = 0; k < rows.size(); ++k)
            values.add (k < amps ? k : traits.firstCaptureModel + (k - amps));
        current = byte & 0xBF;
    }
    else if (block == MODULE_SR_OR_PL || block == MODULE_VOL)
    {
        rows = block == MODULE_SR_OR_PL ? catalogue->*(traits.block10List.get()) : catalogue->volNameList;
        current = swaps.chooserValue (*catalogue, block, byte, (uint8_t) d.routingFlags());
    }
    else
    {
        if (auto* list = swaps.modelList (*catalogue, block, swaps.isSwapped (block, byte, (uint8_t) d.routingFlags())))
            rows = *list;
        current = swaps.chooserValue (*catalogue, block, byte, (uint8_t) d.routingFlags());
    }

    if (values.isEmpty())
        for (int k = 0; k < rows.size(); ++k)
            values.add (k);
    modelChooser->showChooser (block, rows, values, current, at.x, at.y);
}
