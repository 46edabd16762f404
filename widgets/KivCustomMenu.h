#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A popup menu with its own look-and-feel: a pale window with optional rounded corners, items
    in the program's fonts, ticked items in a second font instead of a tick mark, and a system
    font for a row whose text is not ASCII (that row only). Message thread only. */
class KivCustomMenu : public juce::PopupMenu
{
public:
    class LookAndFeelLocal : public juce::LookAndFeel_V2
    {
    public:
        LookAndFeelLocal();
        ~LookAndFeelLocal() override;

        /** Stores the item and ticked-item fonts, both at height 18. */
        void setFont (juce::Font item, juce::Font ticked, int unused = 0);

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;

        /** The two one-pixel lines of a separator row: dark first, light below it. */
        static void separatorLines (juce::Rectangle<int> area, int cornerSize,
                                    juce::Rectangle<int>& dark, juce::Rectangle<int>& light);
        /** The font a row is drawn in: the fallback font for text outside ASCII, then fitted to
            the row height (at most height / 1.3). */
        juce::Font rowFont (const juce::String& text, bool ticked, bool hasIcon, int rowHeight) const;

        juce::Font itemFont, tickedItemFont;
        int fallbackFontHeight = 12;
        int cornerSize = 0;
    };

    explicit KivCustomMenu (int unused = 0);
    ~KivCustomMenu();

    LookAndFeelLocal lookAndFeel;
};
