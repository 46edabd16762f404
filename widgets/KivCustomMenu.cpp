/*
 * Paints a pop-up menu with a rounded background, two-tone separators and rows whose font is
 * chosen for each text. setFont stores the item and ticked fonts, rowFont picks one of them or a
 * fallback, and drawPopupMenuItem divides the row into icon column, text and submenu arrow. The
 * menu owns the look-and-feel, attaching it in the constructor and detaching it in the destructor.
 */
#include "widgets/KivCustomMenu.h"
#include "catalogue/EmbeddedTypeface.h"

KivCustomMenu::LookAndFeelLocal::LookAndFeelLocal()
{
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff328bfd));
    // Alpha 0xFE keeps the menu window see-through so rounded corners show what lies beneath.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfeffffff));
}

KivCustomMenu::LookAndFeelLocal::~LookAndFeelLocal() = default;

// Only the faces of the given fonts matter: both heights are replaced by 18, and the last argument
// is ignored.
void KivCustomMenu::LookAndFeelLocal::setFont (juce::Font item, juce::Font ticked, int)
{
    itemFont = item;
    tickedItemFont = ticked;
    fallbackFontHeight = 18;
    itemFont.setHeight (18.0f);
    tickedItemFont.setHeight ((float) fallbackFontHeight);
}

void KivCustomMenu::LookAndFeelLocal::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, (float) cornerSize);
}

void KivCustomMenu::LookAndFeelLocal::separatorLines (juce::Rectangle<int> area, int corner,
                                                      juce::Rectangle<int>& dark, juce::Rectangle<int>& light)
{
    // Keeps the lines clear of the rounded corners: an area 200 wide with a corner of 10 leaves
    // 180 pixels, starting 10 in.
    auto r = area.withTrimmedLeft (corner).withWidth (juce::jmax (0, area.getWidth() - 2 * corner));
    // Leaves the two lines around the middle: in an area 10 high, 4 rows are removed, so the dark
    // line is row 4 and the light one row 5.
    r.removeFromTop (juce::jmin (r.getHeight(), r.getHeight() / 2 - 1));
    dark = r.withHeight (1);
    light = dark.translated (0, 1);
}

juce::Font KivCustomMenu::LookAndFeelLocal::rowFont (const juce::String& text, bool ticked, bool hasIcon, int rowHeight) const
{
    // The ticked font marks a ticked row only when it has no icon.
    auto font = ticked && ! hasIcon ? tickedItemFont : itemFont;
    // A text outside ASCII that the row's own face draws whole ("MÉTAL", "ÉLEC") keeps that
    // face, so one menu shows one face; only a text it lacks letters for takes the fallback.
    auto* own = dynamic_cast<const lumen::EmbeddedTypeface*> (font.getTypefacePtr().get());
    // A text with more UTF-8 bytes than characters holds something outside ASCII. A face that is
    // not an embedded one cannot be asked what it covers, so such a text then takes the fallback.
    if ((int) text.getNumBytesAsUTF8() != text.length() && (own == nullptr || ! own->covers (text)))
        font = juce::Font (juce::Font::getDefaultSansSerifFontName(), juce::jlimit (0.1f, 10000.0f, (float) fallbackFontHeight),
                           juce::Font::plain);
    // Limits the font to the row: a row 20 high allows about 15.4, so 18 shrinks, while a row 24
    // high allows about 18.5 and 18 stays.
    const float maxHeight = (float) rowHeight / 1.3f;
    if (font.getHeight() > maxHeight)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, maxHeight));
    return font;
}

void KivCustomMenu::LookAndFeelLocal::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                         bool isSeparator, bool isActive, bool isHighlighted,
                                                         bool isTicked, bool hasSubMenu, const juce::String& text,
                                                         const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                         const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        juce::Rectangle<int> dark, light;
        separatorLines (area, cornerSize, dark, light);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (dark);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (light);
        return;
    }

    auto colour = findColour (isTicked ? juce::PopupMenu::headerTextColourId : juce::PopupMenu::textColourId);
    if (textColourToUse != nullptr)
        colour = *textColourToUse;
    // Tested last so that the highlight colour wins over both the ticked colour and a colour set
    // for the item.
    if (isHighlighted)
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    g.setColour (colour);
    // Has to follow setColour, which would otherwise replace the faded alpha. The arrow and the
    // texts below are dimmed with it.
    if (! isActive)
        g.setOpacity (0.3f);

    // Fonts are chosen per row: a fallback for one non-ASCII row does not stick to later rows.
    const auto font = rowFont (text, isTicked, icon != nullptr, area.getHeight());
    g.setFont (font);

    auto r = area.reduced (1);
    // The icon column is reserved even without an icon, so texts in rows of equal height line up.
    // A row 22 high leaves 20 after the inset and gives a column of 20 + 5 = 25.
    const int iconWidth = juce::jmin (r.getWidth(), r.getHeight() + r.getHeight() / 4);
    auto iconArea = r.withWidth (iconWidth).reduced (3);
    if (icon != nullptr)
        icon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    auto textArea = r.withTrimmedLeft (iconWidth);
    if (hasSubMenu)
    {
        const float arrowHeight = 0.6f * juce::Font (17.0f).getAscent();
        // The arrow's strip is cut from the text area before any text is drawn, so a long text
        // cannot run under the arrow.
        const auto arrowArea = textArea.removeFromRight (juce::jmin (textArea.getWidth(), (int) arrowHeight));
        const float x = (float) arrowArea.getX();
        const float centreY = (float) (r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle (x, centreY - arrowHeight / 2, x, centreY + arrowHeight / 2, x + 0.6f * arrowHeight, centreY);
        g.fillPath (arrow);
    }
    textArea.removeFromRight (juce::jmin (3, textArea.getWidth()));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Works on a copy, so the smaller height and narrower scale do not stick to itemFont. At
        // height 18 the shortcut is drawn at 13.5.
        auto shortcutFont = itemFont;
        shortcutFont.setHeight (juce::jlimit (0.1f, 10000.0f, shortcutFont.getHeight() * 0.75f));
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

KivCustomMenu::KivCustomMenu (int)
{
    setLookAndFeel (&lookAndFeel);
}

KivCustomMenu::~KivCustomMenu()
{
    // The look-and-feel member dies after this body: detach it first.
    setLookAndFeel (nullptr);
}
