#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A popup list of short texts with a callback (list mode): the scene copy and footswitch
    menus of the framing-A panels, and the framing-B model chooser, whose callback has the panel
    store and send the choice.

    It covers the whole zoom holder while shown, dims it and draws a white card behind its
    rows; the rows ignore the mouse, so every event reaches the popup, and any release hides it.
    The panel that shows it owns it. Message thread only. */
class KivPopupList : public juce::Component
{
public:
    /** `rows` labels are made once; `takesRowWidth`: each opening takes one row's width (else a
        list keeps the width of the card shown before). */
    KivPopupList (int rows, bool takesRowWidth);
    ~KivPopupList() override;

    /** Shows `items` (at most the row count) at (x, y) and calls `callback` with the chosen
        row index after the popup has hidden itself. */
    void updateCustomMenu (const juce::StringArray& items, int x, int y, std::function<void (int)> callback);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    std::function<void (int)> menuCallback;
    juce::Font normalFont, boldFont;
    juce::Label* pressedItem = nullptr;
    juce::OwnedArray<juce::Label> itemLabels;
    juce::Component itemBg;

    static constexpr int rowWidth = 125, rowHeight = 15;

protected:
    /** A row chosen while no callback is set (a subclass's own mode); nothing here. */
    virtual void chosenWithoutCallback (int /*row*/) {}
    int rowAt (juce::Point<int> p, bool visibleOnly) const;

private:
    const bool takesRowWidth;

    JUCE_DECLARE_NON_COPYABLE (KivPopupList)
};
