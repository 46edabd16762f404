#pragma once

#include "EditingPanelTraits.h"
#include "KivPopupList.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The popup list of the shared editing panel (KivEditingPanel): the framing-A model chooser
    (chooser mode: the rows are the models of one block, the choice is stored and sent by the
    popup itself) and the list mode of KivPopupList (scene copy, footswitch functions, the
    framing-B model chooser, whose choice the panel sends). Message thread only. */
class KivEditingPopupMenu : public KivPopupList
{
public:
    explicit KivEditingPopupMenu (const EditingPanelTraits& traits);

    /** Chooser mode: lists `rows` for block `block` (0..11, or MODULE_MIC) with the row values
        `values`, the row whose value is `current` in bold, anchored at (x, y) in the popup's
        coordinates (already moved left by the caller, see anchorX). The amp list and long lists
        take the geometry of the traits row's chooser layout. */
    void showChooser (int block, const juce::StringArray& rows, const juce::Array<int>& values, int current, int x, int y);

    /** An anchor x moved left so that the list fits inside the popup: one row's width, or on
        models that say so the card's present width, right of it. */
    int anchorX (int x) const;

    //==============================================================================
    const EditingPanelTraits& traits;
    juce::Array<int> itemValues;
    int currentModule = -1;

private:
    void chosenWithoutCallback (int row) override;

    JUCE_DECLARE_NON_COPYABLE (KivEditingPopupMenu)
};
