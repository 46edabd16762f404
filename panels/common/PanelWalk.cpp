/*
 * Drives an open editing panel through its main states with made-up mouse events and writes a PNG
 * of each state. walkEditingPanel clicks, lets the message loop run so that deferred work
 * finishes, then takes the snapshot. It visits the chain's blocks, the amp chooser, the routing
 * box and the second scene in turn, and returns the files that were written.
 */
#include "PanelWalk.h"
#include "panels/ostra_family/KivInstrumentPanelFramingA.h"
#include "panels/ostra_family/KivSerialAndParallelPanelFramingA.h"
#include "panels/ostra_family/PanelServices.h"

namespace ostrafamily
{
namespace
{
juce::MouseEvent syntheticEvent (juce::Component& c, juce::Point<int> at, juce::Point<int> down, juce::ModifierKeys buttons)
{
    const auto now = juce::Time::getCurrentTime();
    // One click, not dragged, with the press time equal to the event time. The target is both
    // event component and originator, so positions are in its own coordinates.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), buttons, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, down.toFloat(), now, 1, false);
}

/** Lets deferred steps, device echoes and repaints settle (a few bus turns, 1 ms tasks, the
    virtual port's replies). */
void settle (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Indexed by the block number from blockOfIcon, so the order is fixed.
constexpr const char* blockTags[12] = { "WAH", "CMP", "EFX", "AMP", "EQ", "GATE", "MOD", "DLY", "RVB", "IR", "SR", "VOL" };
} // namespace

void clickAt (juce::Component& target, juce::Point<int> at, juce::ModifierKeys buttons)
{
    // Calls the handlers directly, without hit testing, so the target must be the component that
    // interprets the position itself.
    target.mouseDown (syntheticEvent (target, at, at, buttons));
    target.mouseUp (syntheticEvent (target, at, at, buttons));
}

juce::Array<juce::File> walkEditingPanel (juce::Component* editingPanel, juce::Component& shotRoot,
                                          const juce::File& folder, const juce::String& prefix)
{
    juce::Array<juce::File> written;
    auto* panel = dynamic_cast<KivInstrumentPanelFramingA*> (editingPanel);
    if (panel == nullptr)
        return written;
    folder.createDirectory();
    // The clicks and the message loop may delete the panel, so this pointer is checked before the
    // panel is used again.
    const juce::Component::SafePointer<KivInstrumentPanelFramingA> alive (panel);

    auto shot = [&] (const juce::String& state)
    {
        settle (60);
        const auto file = folder.getChildFile (prefix + "_" + state + ".png");
        // FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        const auto image = shotRoot.createComponentSnapshot (shotRoot.getLocalBounds(), true);
        juce::FileOutputStream out (file);
        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
            written.add (file);
    };
    // A press on the shade of an open page closes it; the point lies left of the cabinet view.
    auto closePage = [&] { clickAt (*panel, { 20, panel->getHeight() - 35 }); };

    settle (100);
    shot ("loaded");

    // A copy, so the loop does not depend on the panel's own list while clicks change the panel.
    const auto chain = panel->chainIcons;
    for (auto* icon : chain)
    {
        if (alive == nullptr)
            return written;
        const int block = panel->blockOfIcon (icon);
        if (block < 0)
            continue;
        closePage();
        clickAt (*panel, icon->getBounds().getCentre());
        // Block 3 gives prefix_block03_AMP.png; the padding keeps the files in chain order when
        // sorted by name.
        shot ("block" + juce::String (block).paddedLeft ('0', 2) + "_" + blockTags[block]);
    }
    if (alive == nullptr)
        return written;

    closePage();
    clickAt (*panel, panel->ampIcon->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier);
    shot ("ampChooser");
    if (panel->modelChooser != nullptr && panel->modelChooser->isVisible())
        clickAt (*panel->modelChooser, { 2, 2 });   // outside every row: closes without a choice

    auto& services = getPanelServices();
    if (panel->routingMark0->isVisible())
    {
        clickAt (*panel, panel->routingMark0->getBounds().getCentre());
        if (auto* box = dynamic_cast<KivSerialAndParallelPanelFramingA*> (services.currentPopupPanel()))
        {
            shot ("routing");
            clickAt (*box, box->parallelButton.getBounds().getCentre());
            shot ("routingParallel");
            services.closePopupPanel();
            settle (20);
        }
    }
    if (alive == nullptr)
        return written;

    clickAt (*panel, panel->scene2Toggle->getBounds().getCentre());
    settle (300);   // the scene's read-back from the device
    shot ("scene2");
    return written;
}
} // namespace ostrafamily
