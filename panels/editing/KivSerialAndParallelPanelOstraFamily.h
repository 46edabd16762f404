#pragma once

#include "EditingPanelTraits.h"
#include "link/KivMessageManagerListener.h"
#include "widgets/KivImage.h"
#include <juce_gui_basics/juce_gui_basics.h>

class KivEditingPanel;

/** The serial/parallel routing box of the Ostra family: a dimmed overlay over the window
    content with a card holding the SERIAL and PARALLEL choices for one routing pair, a diagram
    of the current routing with the three routable blocks' icons on it, and a note.

    A choice writes the pair's bit into the current scene, sends the chain order and flags and
    posts NOTIFY_CURRENT_PRESET_LOADED (the box redraws itself and stays open); a release
    outside the card closes it through the popup slot, which deletes it after the event.
    Message thread only. */
class KivSerialAndParallelPanelOstraFamily : public juce::Component,
                                             public juce::KivMessageManagerListener
{
public:
    KivSerialAndParallelPanelOstraFamily (const EditingPanelTraits& traits, bool firstPair, KivEditingPanel* panel);
    ~KivSerialAndParallelPanelOstraFamily() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override { placeCard(); }
    void parentHierarchyChanged() override { placeCard(); }
    void handleNotification (int id, void* data, int size) override;
    using juce::KivMessageManagerListener::handleNotification;

    const EditingPanelTraits& traits;
    juce::Image serialNormalImage, serialSelectedImage, parallelNormalImage, parallelSelectedImage;
    bool firstPair;
    juce::Component::SafePointer<KivEditingPanel> instrumentPanel;
    juce::Component card;
    juce::ImageComponent diagramImage, serialButton, parallelButton;
    KivImage leftIconImage, middleIconImage, rightIconImage;
    juce::Label noteLabel;

    static constexpr int cardX = 696, cardY = 195, cardW = 279, cardH = 336;
    /** Least gap between the card and the edges of the editing panel. */
    static constexpr int cardMargin = 8;
    /** Largest icon height in the parallel diagrams, whose stacked icons are 55 px apart. */
    static constexpr int stackedIconHeight = 48;

    /** Where the card goes in a box whose editing panel covers `panelArea` (box coordinates):
        its usual place while that lies inside the area inset by the margin, else moved the
        shortest way inside it. */
    static juce::Rectangle<int> cardPlace (juce::Rectangle<int> panelArea);

private:
    void refresh();
    /** Moves the card and everything on it to `cardPlace` of the editing panel's current area. */
    void placeCard();
    /** The card's offset from its usual place (cardX, cardY). */
    juce::Point<int> cardShift;

    JUCE_DECLARE_NON_COPYABLE (KivSerialAndParallelPanelOstraFamily)
};
