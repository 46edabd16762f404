/*
 * Shows a set of row labels on a white card over a dimmed area and turns a press and release on
 * the same row into a choice. The labels are made once, then refilled, moved and hidden for each
 * list. They and the card let the mouse through, so the list hit-tests them by their bounds. A
 * choice goes to the callback if one is set, otherwise to chosenWithoutCallback.
 */
#include "KivPopupList.h"
#include "catalogue/SharedFonts.h"
#include "widgets/TextFit.h"

namespace
{
const juce::Colour chooseColour (0xFFF4CC10);      // Kiv_Label_Choose_Colour
const juce::Colour normalRowColour (0xFF333333);   // Kiv_Label_Normal_Preset_User_Colour
}

KivPopupList::KivPopupList (int rows, bool takesRowWidthIn)
    : normalFont (juce::Font (plainTypeface).withHeight (13.0f)),
      boldFont (juce::Font (boldTypeface).withHeight (13.0f)),
      takesRowWidth (takesRowWidthIn)
{
    itemBg.setComponentID ("itemBg");
    itemBg.setName ("itemBg");
    itemBg.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (itemBg);
    // Runs resized() at once, which puts the card at (0, 0); the rows below take their first
    // positions from it.
    setSize (980, 768);

    for (int k = 0; k < rows; ++k)
    {
        auto* row = itemLabels.add (new juce::Label ("presetName", juce::translate ("Name")));
        row->setFont (normalFont);
        row->setJustificationType (juce::Justification::centredLeft);
        row->setEditable (false, false, false);
        row->setColour (juce::Label::textColourId, normalRowColour);
        row->setBounds (itemBg.getX(), itemBg.getY() + 9 + rowHeight * k, rowWidth, rowHeight);
        row->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (row);
    }
}

KivPopupList::~KivPopupList()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void KivPopupList::updateCustomMenu (const juce::StringArray& items, int x, int y, std::function<void (int)> callback)
{
    menuCallback = std::move (callback);
    setVisible (true);
    toFront (false);

    const int count = juce::jmin (items.size(), itemLabels.size());
    // Unless takesRowWidth is set, the card keeps its present width: one widened to 260 by an
    // earlier list stays 260, while the rows go back to rowWidth.
    const bool keepWidth = ! takesRowWidth && itemBg.getWidth() > 0;
    itemBg.setBounds (x, y, keepWidth ? itemBg.getWidth() : rowWidth, count * rowHeight + 18);
    for (auto* row : itemLabels)
        row->setVisible (false);
    for (int k = 0; k < count; ++k)
    {
        auto* row = itemLabels[k];
        row->setText (items[k], juce::dontSendNotification);
        textfit::markAsName (*row, false);   // the program's own words, which fit their rows
        row->setFont (normalFont);
        row->setBounds (x, y + 9 + rowHeight * k, rowWidth, rowHeight);
        row->setVisible (true);
    }
}

int KivPopupList::rowAt (juce::Point<int> p, bool visibleOnly) const
{
    for (int k = 0; k < itemLabels.size(); ++k)
        if ((! visibleOnly || itemLabels[k]->isVisible()) && itemLabels[k]->getBounds().contains (p))
            return k;
    return -1;
}

void KivPopupList::mouseMove (const juce::MouseEvent& e)
{
    for (auto* row : itemLabels)
        row->setColour (juce::Label::textColourId,
                        row->isVisible() && row->getBounds().contains (e.getPosition()) ? chooseColour : normalRowColour);
}

void KivPopupList::mouseDown (const juce::MouseEvent& e)
{
    // Hidden rows keep their old bounds but come after the shown ones, so a visible row wins where
    // both lie under the mouse. A press that finds only a hidden row chooses nothing, as the
    // release looks at visible rows.
    const int k = rowAt (e.getPosition(), false);
    pressedItem = k >= 0 ? itemLabels[k] : nullptr;
}

void KivPopupList::mouseUp (const juce::MouseEvent& e)
{
    const int k = rowAt (e.getPosition(), true);
    // A press on row 2 released on row 3, or off the rows, closes the popup without a choice.
    const bool chosen = pressedItem != nullptr && k >= 0 && itemLabels[k] == pressedItem;
    pressedItem = nullptr;

    // Hidden first: a notification posted by the choice may reopen the popup.
    setVisible (false);

    if (! chosen)
        return;
    if (menuCallback)
    {
        // Called through a copy, because a callback that opens another list replaces menuCallback
        // while it is still running.
        auto callback = menuCallback;
        callback (k);
        return;
    }
    chosenWithoutCallback (k);
}

void KivPopupList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (itemBg.getBounds().toFloat(), 5.0f);
}

void KivPopupList::resized()
{
    itemBg.setBounds (0, 0, rowWidth, 408);
}
