/*
 * Sends the panel's device-dependent steps through a table of member function pointers, one table
 * for each framing. policy() fetches the table the traits point to, and each forwarder below calls
 * its slot on this panel with the arguments unchanged, so one call runs framing-A or framing-B
 * code. The short framing-A queries at the end answer from the device's stored state.
 */
#include "KivEditingPanel.h"

//==============================================================================
// The two policies, and the panel's steps that take theirs from the row's.

using P = KivEditingPanel;

// Entries go to slots by position, so two of the same signature could change places and still
// compile. noStep fills the two slots that framing A has no work for, and updateTitleFramingA also
// serves the slot where framing B has nameEditedFramingB.
const editing::PanelPolicy KivEditingPanel::framingA {
    &P::hasBlockFramingA,         &P::noStep,                   &P::noStep,
    &P::layOutChainFramingA,      &P::chainFromDeviceFramingA,  &P::dropChainFramingA,
    &P::refreshIconsFramingA,     &P::modelNameOfBlockFramingA, &P::updateTitleFramingA,
    &P::refreshPagesFramingA,     &P::pageBindingFramingA,      &P::resolveControlIdFramingA,
    &P::buildOwnElement,          &P::blockOnFramingA,          &P::pageButtonFramingA,
    &P::mouseDownFramingA,        &P::mouseDragFramingA,        &P::mouseUpFramingA,
    &P::deviceCCFramingA,         &P::updateTitleFramingA,      &P::irNameChangedFramingA,
    &P::updateLoudspeakerFramingA, &P::updateMicFramingA,       &P::updateMicPointFramingA,
    &P::filterIRNameFramingA,     &P::micPositionFramingA,      &P::cabinetFramingA,
};

// Keeps the slot order of framingA; a step added to the policy needs an entry at the same place in
// both tables.
const editing::PanelPolicy KivEditingPanel::framingB {
    &P::hasBlockFramingB,         &P::finishConstructionFramingB, &P::placeOwnPartsFramingB,
    &P::layOutChainFramingB,      &P::chainFromDeviceFramingB,  &P::dropChainFramingB,
    &P::refreshIconsFramingB,     &P::modelNameOfBlockFramingB, &P::updateTitleFramingB,
    &P::refreshPagesFramingB,     &P::pageBindingFramingB,      &P::resolveControlIdFramingB,
    &P::ownElementFramingB,       &P::blockOnFramingB,          &P::pageButtonFramingB,
    &P::mouseDownFramingB,        &P::mouseDragFramingB,        &P::mouseUpFramingB,
    &P::deviceCCFramingB,         &P::nameEditedFramingB,       &P::irNameChangedFramingB,
    &P::updateLoudspeakerFramingB, &P::updateMicFramingB,       &P::updateMicPointFramingB,
    &P::filterIRNameFramingB,     &P::micPositionFramingB,      &P::cabinetFramingB,
};

// Dereferenced without a check, so the traits must have their policy set before any forwarder
// runs.
const editing::PanelPolicy& KivEditingPanel::policy() const { return *traits.policy.get(); }

// The inner parentheses are needed here and below: a call binds tighter than ->*.
bool P::hasBlock (int block) const { return (this->*policy().hasBlock) (block); }
void P::updateElementIconLayout (juce::Component* dragged, juce::Component* anchor) { (this->*policy().layOutChain) (dragged, anchor); }
void P::updateIconLayout() { (this->*policy().chainFromDevice)(); }
void P::dropChain() { (this->*policy().dropChain)(); }
void P::updateIcon() { (this->*policy().refreshIcons)(); }
juce::String P::modelNameOfBlock (int block) const { return (this->*policy().modelNameOfBlock) (block); }
void P::updateTitle() { (this->*policy().updateTitle)(); }
void P::updateCurrentPresetPanel() { (this->*policy().refreshPages)(); }
editing::PageBinding P::pageBinding (int module) { return (this->*policy().pageBinding) (module); }
int P::resolveControlId (const juce::String& id) const { return (this->*policy().resolveControlId) (id); }
bool P::blockOn (int block) const { return (this->*policy().blockOn) (block); }
void P::mouseDown (const juce::MouseEvent& e) { (this->*policy().mouseDown) (e); }
void P::mouseDrag (const juce::MouseEvent& e) { (this->*policy().mouseDrag) (e); }
void P::mouseUp (const juce::MouseEvent& e) { (this->*policy().mouseUp) (e); }
void P::handleDeviceCC (int cc, int value) { (this->*policy().deviceCC) (cc, value); }
void P::updateLoudspeaker() { (this->*policy().updateLoudspeaker)(); }
void P::updateMic() { (this->*policy().updateMic)(); }
void P::updateMicPoint (bool showHint) { (this->*policy().updateMicPoint) (showHint); }

//==============================================================================
// The framing-A steps that are not a block of the panel's files.

bool P::hasBlockFramingA (int block) const
{
    // Blocks 0 and 11 exist only on rows with wah and volume: without them 10 is true and 11
    // false, while 12 is false on every row.
    return block >= 0 && block < 12 && (traits.protocolRow().hasWahAndVolume || (block != 0 && block != 11));
}

int P::micPositionFramingA() const
{
    return device().ccEntryValue (67);
}

int P::cabinetFramingA() const
{
    // Masks out bit 0x40, the off flag that blockOnFramingA tests, so the cabinet reads the same
    // switched on or off: 0x45 and 0x05 both give 5.
    return device().presetByte (MODULE_IR) & 0xBF;
}

bool P::blockOnFramingA (int block) const
{
    // A set bit means off: 0x05 is on, 0x45 is off. The block number is not checked here.
    return (device().presetByte (block) & 0x40) == 0;
}
