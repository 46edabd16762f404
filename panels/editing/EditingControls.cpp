/*
 * Turns hovering and control movements into tips and device values. A control's component ID goes
 * through resolveControlId to a controller number, sendValue passes the new value on, and for
 * knobs, faders, side knobs and the wah a tip follows. The tip text depends on the language, on
 * whether the control has a name and on the traits' rule for that kind of control. Buttons other
 * than the wah switch are handed to the protocol family, as is the filtering of a typed IR name.
 */
#include "KivEditingPanel.h"
#include "panels/common/PanelServices.h"

#include "EditingPanelDetail.h"

using namespace editing;
using namespace editing::detail;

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

    // These three groups explain icons, labels and header buttons in languages other than English.
    // Each group stops at its first hit, but the groups do not exclude one another or the hold
    // hints below.
    if (! english())
    {
        const std::pair<int, const char*> iconHints[] = { { 5, "ICON_NG" }, { 4, "ICON_EQ" }, { 10, traits.block10Hint }, { 9, "ICON_IR" },
                                                          { 0, "ICON_WAH" }, { 3, "ICON_AMP" }, { 7, "ICON_DLY" }, { 11, "ICON_VOL" },
                                                          { 6, "ICON_MOD" }, { 1, "ICON_CMP" }, { 2, "ICON_EFX" }, { 8, "ICON_RVB" } };
        // iconTipBlocks is a bit mask with bit n for block n: 0x208 allows the tips of blocks 3
        // and 9.
        for (auto& [block, key] : iconHints)
            if (hasBlock (block) && (traits.iconTipBlocks & (1 << block)) != 0 && iconOfBlock (block)->getBounds().contains (p))
            {
                tip (iconOfBlock (block), key, 2);
                break;
            }
        const std::pair<int, const char*> labelHints[] = { { 5, "ICON_NG" }, { 4, "ICON_EQ" }, { 10, traits.block10Hint }, { 9, "ICON_IR" },
                                                           { 0, "ICON_WAH" }, { 3, "ICON_AMP" }, { 7, "ICON_DLY" }, { 8, "ICON_RVB" },
                                                           { 11, "ICON_VOL" }, { 1, "ICON_CMP" }, { 2, "ICON_EFX" }, { 6, "ICON_MOD" } };
        for (auto& [block, key] : labelHints)
            if (hasBlock (block) && labelOfBlock (block)->getBounds().contains (p))
            {
                tip (labelOfBlock (block), key, 2);
                break;
            }
        const std::tuple<juce::Component*, const char*, int> header[] = {
            { userFactoryToggle.get(), "USER <--> FACTORY", 2 }, { scene1Toggle.get(), "Scene 1", 4 },
            { scene2Toggle.get(), "Scene 2", 4 }, { scene3Toggle.get(), "Scene 3", 4 }, { copySceneButton.get(), "Copy Scene Tip", 4 } };
        for (auto& [c, key, placement] : header)
            if (c->isVisible() && c->getBounds().contains (p))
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
        if (traits.reordersChain && traits.isSwapSlot (block) && icon->getBounds().contains (p))
        {
            // Icons near the right edge use the other placement: in a panel 1000 wide, a centre at
            // 901 gets 4, while one at 900 still gets 1.
            tip (icon, key, icon->getX() + icon->getWidth() / 2 > nearest (0.9f * (float) getWidth()) ? 4 : 1);
            return;
        }
    }
    if (micImage->isVisible() && micImage->getBounds().contains (p))
        showMicTip (*micImage, traits.mic, family->micPosition());
}

//==============================================================================
// Value road.

void KivEditingPanel::showNamedTip (juce::Component* c, const juce::String& value, int cc, int placement,
                                               bool fallbackIsNumber)
{
    auto& services = getPanelServices();
    // A translated name with the value comes first; in English, or for an unnamed control, the
    // caller chooses between the bare number and the controller's own tip.
    if (! english() && c->getName().isNotEmpty())
        services.showTipText (c, juce::translate (c->getName()) + ":" + value, placement);
    else if (fallbackIsNumber)
        services.showTipText (c, value, placement);
    else
        services.showTipCC (c, cc, placement);
}

void KivEditingPanel::showChangeTip (juce::Component* c, const juce::String& value, int cc, int placement,
                                     EditingPanelTraits::ChangeTip rule)
{
    if (rule == EditingPanelTraits::ChangeTip::byKind)
        getPanelServices().showTipCC (c, cc, placement);
    else
        showNamedTip (c, value, cc, placement, rule == EditingPanelTraits::ChangeTip::namedElseNumber);
}

void KivEditingPanel::kivKnobValueChanged (KivKnob* knob)
{
    // A knob that is on neither page is ignored, so it sends nothing.
    if (! ampPageControls.contains (knob) && ! blockPageControls.contains (knob))
        return;
    const int cc = resolveControlId (knob->getComponentID());
    sendValue (cc, (int) knob->getValue());
    showChangeTip (knob, knobValueText (knob->getValue()), cc, 2, traits.changeTips.knob);
}

void KivEditingPanel::kivFaderValueChanged (KivFaderComponent* fader)
{
    const int cc = resolveControlId (fader->getComponentID());
    sendValue (cc, (int) fader->getValue());
    showChangeTip (fader, juce::String ((int) fader->getValue()), cc, 4, traits.changeTips.fader);
}

void KivEditingPanel::kivPlistButtonValueChanged (KivPlistButton* button)
{
    sendValue (resolveControlId (button->getComponentID()), (uint16_t) button->getIndex());
}

void KivEditingPanel::kivWahValueChanged (KivWahComponent* wah)
{
    // When the traits give the pedal an entry, its controller is looked up in the device at every
    // movement, so a changed assignment takes effect at once; otherwise the component ID decides.
    const int cc = traits.wahPedalEntry >= 0 ? device().ccEntry (traits.wahPedalEntry) : resolveControlId (wah->getComponentID());
    sendValue (cc, wah->getMidiValue());
    getPanelServices().showTipCC (wah, cc, 4);
}

void KivEditingPanel::kivSideKnobValueChanged (KivSideKnob* knob)
{
    const int cc = resolveControlId (knob->getComponentID());
    sendValue (cc, knob->getMidiValue());
    showChangeTip (knob, juce::String (knob->getMidiValue()), cc, 2, traits.changeTips.sideKnob);
}

void KivEditingPanel::kivKnobMouseEnter (KivKnob* knob)
{
    // With this trait set and the EQ block selected, a knob that cannot show its name falls back
    // to the controller's tip instead of the bare number.
    const bool eq = traits.eqKnobTipsByKind && device().selectedBlock() == MODULE_EQ;
    showNamedTip (knob, knobValueText (knob->getValue()), resolveControlId (knob->getComponentID()), 2, ! eq);
}

void KivEditingPanel::kivSideKnobMouseEnter (KivSideKnob* knob)
{
    // The controller number 0 is a filler: with the number fallback on, showNamedTip does not
    // reach the branch that uses it.
    showNamedTip (knob, juce::String (knob->getMidiValue()), 0, 2, true);
}

void KivEditingPanel::kivFaderMouseEnter (KivFaderComponent* fader)
{
    showNamedTip (fader, juce::String ((int) fader->getValue()), resolveControlId (fader->getComponentID()), 4, false);
}

void KivEditingPanel::kivPatchLevelChanged (KivPatchLevelComponent* level)
{
    sendValue (resolveControlId (level->getComponentID()), (int) level->getValue(), 20);
}

void KivEditingPanel::buttonClicked (juce::Button* button)
{
    // The null test keeps a null button from matching a wah switch that was not created.
    if (button != nullptr && button == wahSwitch.get())
        sendValue (traits.wahSwitchCC, wahSwitch->getToggleState() ? 1 : 0, 20);
    else
        family->pageButton (button);
}

void KivEditingPanel::labelTextChanged (juce::Label* label)
{
    if (label != irNameLabel.get())
        return;
    auto& d = device();
    const auto name = family->filterIRName (label->getText());
    // irNameText holds the last accepted name. The label is rewritten without notification, so
    // this callback does not run again for the filtered text.
    irNameText = name;
    irNameLabel->setText (name, juce::dontSendNotification);

    const int slot = d.currentSlot();
    // A negative slot means there is nothing to rename on the device; the new name then stays in
    // the panel.
    if (slot >= 0)
        d.renamePresetIR (slot, name);
}
