#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look-and-feel of the list and settings panels: flat picture thumbs on vertical scroll
    bars and the CJK-capable plain font for combo boxes and their lists. Fonts that name the
    default sans-serif typeface (the name the application sets) or an embedded family resolve to
    the embedded typefaces. Owned by its users, who reset their look-and-feel before destroying
    it. Message thread only. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    /** A text keeps its label's font: too long, it takes more lines or is cut with an ellipsis (textfit). */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    /** The framework asks only the default look-and-feel; this matters where an instance is it. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Combo-box font height for a box height: min(15, 0.85 h), at least 0.1. */
    static float comboFontHeight (int boxHeight);

    juce::Image thumbImage, thumbOverImage, thumbDownImage;
};
