#include "tools/LumenfoldSim/walks/BorelPanelWalk.h"
#include "panels/Borel/KivCabinetPopupMenu.h"
#include "panels/editing/ArrangedChain.h"
#include "panels/editing/KivEditingPanel.h"

#include "tools/LumenfoldSim/walks/PanelWalk.h"
#include "panels/common/PanelServices.h"
#include "catalogue/ModelerConfig.h"
#include "link/KIV_MIDI_IO.h"
#include "link/KivMidi.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "protocol/borel/UserDataBorel.h"

namespace borelpanel
{
namespace
{
using namespace editing::arranged;

/** Runs the loop until the port's queue is empty and echoes and repaints have settled. */
void settleAll()
{
    auto* midi = KivMidi::getInstanceWithoutCreating();
    auto* port = midi != nullptr ? midi->getMidiIO() : nullptr;
    for (int waited = 0; waited < 3000 && port != nullptr && port->getNumPendingMessages() > 0; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
}

/** A drag by the left button from `from` to `to` in a few steps, then the release. */
void dragAcross (juce::Component& c, juce::Point<int> from, juce::Point<int> to)
{
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    auto event = [&] (juce::Point<int> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0, 0, 0, 0, 0, &c, &c, now,
                                 from.toFloat(), now, 1, false);
    };
    c.mouseDown (event (from));
    for (int k = 1; k <= 4; ++k)
        c.mouseDrag (event (from + (to - from) * k / 4));
    c.mouseUp (event (to));
}

/** Whether the block's current model has a display record (and so a page). */
bool hasPage (int block)
{
    auto* c = ModelerConfig::GetInstancePtr();
    const juce::StringArray* lists[] = { nullptr, &c->cmpNameList, &c->efxNameList, &c->ampNameList, &c->eqNameList,
                                         &c->gateNameList, &c->modNameList, &c->dlyNameList, &c->rvbNameList };
    const int index = UserDataBorel::GetInstancePtr()->getEditBufferByte (block);
    const auto* list = block >= 1 && block <= 8 ? lists[block] : nullptr;
    return index != 0 && list != nullptr && index < list->size() && getPanelServices().getDisplayConfig ((*list)[index]) != nullptr;
}

int editByte (int i) { return UserDataBorel::GetInstancePtr()->getEditBufferByte (i); }
} // namespace

juce::Array<juce::File> walkBorelPanel (juce::Component* editingPanel, juce::Component& shotRoot, const juce::File& folder,
                                        const juce::String& prefix)
{
    juce::Array<juce::File> written;
    auto* panel = dynamic_cast<KivEditingPanel*> (editingPanel);
    if (panel == nullptr || panel->traits.family.get() != &editing::PanelFamily::framingB)
        return written;
    folder.createDirectory();
    const juce::Component::SafePointer<KivEditingPanel> alive (panel);
    auto shot = [&] (const juce::String& state)
    {
        settleAll();
        editing::writeShot (shotRoot, folder.getChildFile (prefix + "_" + state + ".png"), written);
    };
    const auto right = juce::ModifierKeys::rightButtonModifier;
    auto chooseRow = [&] (int row)
    {
        if (alive == nullptr || panel->modelChooser == nullptr || ! panel->modelChooser->isVisible())
            return;
        auto* label = panel->modelChooser->itemLabels[row];
        if (label != nullptr && label->isVisible())
            editing::clickAt (*panel->modelChooser, label->getBounds().getCentre());
    };

    shot ("loaded");

    // Shots are named by the device's block numbers (the patch level is its block 20).
    struct Block { int number; const char* tag; int shotNumber; };
    const Block blocks[] = { { cmp, "CMP", cmp }, { efx, "EFX", efx }, { amp, "AMP", amp }, { eq, "EQ", eq }, { nr, "NR", nr },
                             { mod, "MOD", mod }, { dly, "DLY", dly }, { rvb, "RVB", rvb }, { patchLevel, "PL", 20 } };
    for (auto& b : blocks)
    {
        if (alive == nullptr)
            return written;
        if ((*panel->pageShade).isVisible())
            editing::clickAt (*panel, { 20, panel->getHeight() - 35 });
        auto* icon = panel->iconOfBlock (b.number);
        if (b.number != patchLevel && ! hasPage (b.number))
        {
            // A bypassed block (or one whose model has no page) gets the first model of its list;
            // the refresh stands in for the device's answer to the choice.
            editing::clickAt (*panel, icon->getBounds().getCentre(), right);
            chooseRow (1);
            settleAll();
            juce::KivMessageManager::postNotification (NOTIFY_CURRENT_PRESET_LOADED, nullptr, 0);
        }
        if (alive == nullptr)
            return written;
        editing::clickAt (*panel, icon->getBounds().getCentre());
        shot ("block" + juce::String (b.shotNumber).paddedLeft ('0', 2) + "_" + b.tag);
    }
    if (alive == nullptr)
        return written;
    if ((*panel->pageShade).isVisible())
        editing::clickAt (*panel, { 20, panel->getHeight() - 35 });

    editing::clickAt (*panel, panel->iconOfBlock (amp)->getBounds().getCentre(), right);
    shot ("ampChooser");
    if (alive != nullptr && panel->modelChooser != nullptr)
        panel->modelChooser->setVisible (false);

    if (alive == nullptr)
        return written;
    const auto modAt = panel->iconOfBlock (mod)->getBounds().getCentre();
    borelpanel::dragAcross (*panel, modAt, { panel->iconOfBlock (efx)->getX() + 4, modAt.y });
    shot ("chainDragged");

    // A speaker cabinet with its microphone, then the microphone moved one place.
    if (alive == nullptr)
        return written;
    editing::clickAt (*panel, (*panel->cabinetImage).getBounds().getCentre(), right);
    shot ("cabinetChooser");
    chooseRow (2);
    settleAll();
    if (alive == nullptr)
        return written;
    if (editByte (10) == 0 && (*panel->micImage).isVisible())
    {
        editing::clickAt (*panel, (*panel->micImage).getBounds().getCentre(), right);
        chooseRow (0);
    }
    shot ("cabinet");
    if (alive == nullptr)
        return written;
    const auto mic = (*panel->micImage).getBounds().getCentre();
    borelpanel::dragAcross (*panel, mic, mic + juce::Point<int> (editByte (67) < 2 ? 40 : -40, 0));
    shot ("micDragged");

    // The user IR cabinet (the last row of the cabinet list below slot 40) and its popup.
    if (alive == nullptr)
        return written;
    // Clicked at its top left corner: the microphone stands over the cabinet's middle.
    const auto onCabinet = (*panel->cabinetImage).getPosition() + juce::Point<int> (8, 8);
    editing::clickAt (*panel, onCabinet, right);
    if (panel->modelChooser != nullptr && panel->chooserRows().size() > 0)
        chooseRow (panel->chooserRows().size() - 1);
    settleAll();
    if (alive == nullptr)
        return written;
    editing::clickAt (*panel, (*panel->cabinetImage).getPosition() + juce::Point<int> (8, 8));
    shot ("cabinetPopup");
    if (alive != nullptr && panel->customIRPanel != nullptr)
        panel->customIRPanel->setVisible (false);
    return written;
}
} // namespace borelpanel
