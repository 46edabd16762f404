#pragma once

#include "PageBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KivEditingPanel;

namespace editing
{
/** What the editing panel does where the protocol families differ: framing A's chain in the
    device's order, dragged into any order, with a chooser of every model; framing B's chain in
    four arrangements that the routing of its modulation and delay blocks chooses, with controls
    bound to fixed controllers and blocks with a use flag. Everything else the panel does alike.

    One implementation per family (PanelFamilyFramingA.cpp, PanelFamilyFramingB.cpp), each made
    for one panel and owned by it; the model's editing row names the family's maker
    (EditingPanelTraits::family). A family works on its panel's parts and steps and on the
    panel's device facet. Message thread only. */
class PanelFamily
{
public:
    virtual ~PanelFamily() = default;

    /** Makes the family of a panel; it keeps the panel and touches it only when called. */
    using Maker = std::unique_ptr<PanelFamily> (*) (KivEditingPanel& panel);
    static std::unique_ptr<PanelFamily> framingA (KivEditingPanel& panel);
    static std::unique_ptr<PanelFamily> framingB (KivEditingPanel& panel);

    /** The model's chain has block `block` as an icon. */
    virtual bool hasBlock (int block) const = 0;
    /** After the shared construction. */
    virtual void finishConstruction() {}
    /** After every layout of the fixed children. */
    virtual void placeOwnParts() {}

    //==============================================================================
    // The chain.

    /** Places the chain icons; `draggedIcon` stays where the mouse holds it, `anchorIcon` is the
        icon the amp and its cabinet keep together around. */
    virtual void layOutChain (juce::Component* draggedIcon, juce::Component* anchorIcon) = 0;
    /** Puts the chain in the order (or arrangement) the current preset has. */
    virtual void chainFromDevice() = 0;
    /** Sends the order (or arrangement) the user dropped the chain in. */
    virtual void dropChain() = 0;
    /** Every chain icon shows its block's model and whether it is on. */
    virtual void refreshIcons() = 0;
    /** The display name of a block's current model. */
    virtual juce::String modelNameOfBlock (int block) const = 0;
    /** The preset name line of the header. */
    virtual void updateTitle() = 0;
    /** The preset's name was edited. */
    virtual void nameEdited() = 0;

    //==============================================================================
    // Block pages.

    /** The amp page and the selected block's page as the current preset has them. */
    virtual void refreshPages() = 0;
    /** How the page controls of block `module` are tied to the device. */
    virtual PageBinding pageBinding (int module) = 0;
    /** The CC a control's component ID resolves to, or -1. */
    virtual int resolveControlId (const juce::String& id) const = 0;
    /** The page elements the shared page builder does not make; null for any other. */
    virtual std::unique_ptr<juce::Component> ownElement (const ElementDisplayConfig& e, int module, bool ampPage,
                                                         juce::Point<int> pageOrigin, bool& stop) = 0;
    /** Whether the faders of a block page show the block as on. */
    virtual bool blockOn (int block) const = 0;
    /** A press of a block page's or the amp page's button. */
    virtual void pageButton (juce::Button* button) = 0;

    //==============================================================================
    // Mouse and the device's changes.

    virtual void mouseDown (const juce::MouseEvent&) = 0;
    virtual void mouseDrag (const juce::MouseEvent&) = 0;
    virtual void mouseUp (const juce::MouseEvent&) = 0;
    /** A controller value the device changed (already in the mirror). */
    virtual void deviceCC (int cc, int value) = 0;

    //==============================================================================
    // The cabinet, the microphone and the preset IR's name.

    virtual void updateLoudspeaker() = 0;
    virtual void updateMic() = 0;
    virtual void updateMicPoint (bool showHint) = 0;
    /** The microphone's place 0..2 in the current preset. */
    virtual int micPosition() const = 0;
    /** The preset IR's name changed on the device. */
    virtual void irNameChanged() = 0;
    /** The IR name the user typed as it is kept. */
    virtual juce::String filterIRName (const juce::String& typed) const = 0;

protected:
    explicit PanelFamily (KivEditingPanel& p) : panel (p) {}

    KivEditingPanel& panel;

    // The implementations: nested, so that they reach the panel's parts as this class does.
    class FramingA;
    class FramingB;
};
} // namespace editing
