#pragma once

#include "EditingPanelTraits.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The popup list of an Ostra-family editing panel: the model chooser (chooser mode: the rows
    are the models of one block, the choice is stored and sent by the popup itself) and a small
    text menu with a callback (list mode: scene copy, footswitch functions).

    It covers the whole zoom holder while shown, dims it and draws a white card behind its
    rows; the rows ignore the mouse, so every event reaches the popup, and any release hides it.
    The editing panel owns it. Message thread only. */
class KivPopupMenuFramingA : public juce::Component
{
public:
    explicit KivPopupMenuFramingA (const EditingPanelTraits& traits);
    ~KivPopupMenuFramingA() override;

    /** List mode: shows `items` (at most the row count) at (x, y) and calls `callback` with the
        chosen row index. */
    void updateCustomMenu (const juce::StringArray& items, int x, int y, std::function<void (int)> callback);

    /** Chooser mode: lists `rows` for block `block` (0..11, or MODULE_MIC) with the row values
        `values`, the row whose value is `current` in bold, anchored at (x, y) in the popup's
        coordinates (already moved left by the caller, see anchorX). The amp list and long lists
        take the geometry of the traits row's chooser layout. */
    void showChooser (int block, const juce::StringArray& rows, const juce::Array<int>& values, int current, int x, int y);

    /** An anchor x moved left so that the list fits inside the popup: one row's width, or on
        models that say so the card's present width, right of it. */
    int anchorX (int x) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    const EditingPanelTraits& traits;
    std::function<void (int)> menuCallback;
    juce::Font normalFont, boldFont;
    juce::Label* pressedItem = nullptr;
    juce::OwnedArray<juce::Label> itemLabels;
    juce::Array<int> itemValues;
    int currentModule = -1;
    juce::Component itemBg;

    static constexpr int rowWidth = 125, rowHeight = 15;

private:
    void applyChoice (int row);
    int rowAt (juce::Point<int> p, bool visibleOnly) const;

    JUCE_DECLARE_NON_COPYABLE (KivPopupMenuFramingA)
};
