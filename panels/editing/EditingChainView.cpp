/*
 * Refreshes the panel from the device's current preset, closes sub-panels, carries out the
 * press-and-hold swap of a block and opens the model chooser for whatever lies under a point. The
 * chooser path goes from point to block and anchor, then to row texts with a parallel list of
 * values, and ends in showChooser. A hold writes the device's copy first and then posts the
 * preset-loaded notification, whose handler redraws through updateCurrentPreset.
 */
#include "KivEditingPanel.h"

#include "catalogue/ModelerConfig.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

using namespace editing;

//==============================================================================
// Chain row.

std::vector<ChainIcon> KivEditingPanel::rowOf (const juce::Array<juce::Component*>& list) const
{
    std::vector<ChainIcon> row;
    for (auto* c : list)
        row.push_back ({ blockOfIcon (c), c->getX(), c->getY(), c->getWidth(), c->getHeight() });
    return row;
}

void KivEditingPanel::updateCurrentPreset()
{
    updateIcon();
    updateIconLayout();
    updateLoudspeaker();
    updateMic();
    // Set without notification, since this shows the device's state and must not act as a click.
    userFactoryToggle->setToggleState (device().userFactoryState() > 0, juce::dontSendNotification);
    updateScene();
    updateStomp();
    updateTitle();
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

void KivEditingPanel::holdTask (int block, int token)
{
    // A hold that was disarmed, or whose token no longer equals pressToken, is stale and is
    // dropped.
    if (! swapHoldArmed || token != pressToken)
        return;
    auto& d = device();
    const auto held = traits.swapRules.get().held (ModelerConfig::getInstanceWithoutCreating(), block, (uint8_t) d.presetByte (block),
                                                   (uint8_t) d.routingFlags());
    // If the routing flip fails, the block byte stays untouched, so the two do not get out of
    // step.
    if (held.routingBits != 0 && ! d.flipRoutingBits (held.routingBits))
        return;

    const int cc = d.ccEntry (block);
    if (cc < 0)
        return;
    // Stored before the notification, because the redraw it triggers reads the device's copy.
    d.storeCC (cc, held.blockByte);
    juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
    queueController (cc, held.blockByte);
}

void KivEditingPanel::openModelChooser (juce::Point<int> p)
{
    auto* catalogue = ModelerConfig::getInstanceWithoutCreating();
    if (catalogue == nullptr || modelChooser == nullptr)
        return;
    auto& d = device();

    int block = -1;
    juce::Point<int> anchor;
    // The first hit wins, so where icons overlap, block 5 takes the click before block 4.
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
        // With a block page open, a click beside the icons opens nothing. Otherwise the microphone
        // is tested before the cabinet, so it wins where their pictures overlap.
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
        // A cabinetOrder shorter than the name list gives the surplus rows value 0: order {3, 1}
        // with three names yields 3, 1, 0.
        rows = catalogue->cabinetNameList;
        // The rows stand in the model's display order when it has one, else by cabinet number.
        if (! catalogue->cabinetOrder.isEmpty())
            for (int k = 0; k < rows.size(); ++k)
                values.add (k < catalogue->cabinetOrder.size() ? catalogue->cabinetOrder[k] : 0);
        current = d.blockModel (block);
    }
    else if (block == MODULE_AMP)
    {
        rows = ampChooserRows (catalogue->ampNameList, traits.ampModelCount, d.captureNames(), d.captureSlotLimit());
        // The last captureSlotLimit rows are taken as capture slots. With 60 rows and a limit of
        // 5, row 54 keeps value 54, row 55 becomes firstCaptureModel and row 59 firstCaptureModel
        // + 4.
        const int amps = rows.size() - d.captureSlotLimit();
        for (int k = 0; k < rows.size(); ++k)
            values.add (k < amps ? k : traits.firstCaptureModel + (k - amps));
        current = d.blockModel (block);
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

    // No mapping was filled in, so a row's index is its value.
    if (values.isEmpty())
        for (int k = 0; k < rows.size(); ++k)
            values.add (k);
    modelChooser->showChooser (block, rows, values, current, at.x, at.y);
}
