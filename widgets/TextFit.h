#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/** How a text is set into a box: always at its own height, so that every label of a grid or a
    panel keeps the size its panel gives it. A text wider than its box is broken into as many
    lines as the box holds. A text allowed it (see fit's `narrowest`) then takes narrower letters
    at the same height; what still does not fit is cut, its last shown line ending in an
    ellipsis so that the cut is seen. Pure layout arithmetic on the font's measures; any thread
    that may measure fonts. */
namespace textfit
{
/** The space between two lines of one text, as a share of its font height: accents of one line
    stay clear of the descenders of the line above, and the CJK and Hangul faces (whose glyphs
    fill their height) do not touch. A box too low for the lines with it takes them without it
    rather than cutting the text. */
inline constexpr float lineGapShare = 0.15f;

/** How narrow the letters of a text allowed narrower letters may become: the share of their
    own width, as the framework's fitting of a text into a box allows. */
inline constexpr float narrowestScale = 0.7f;

/** The mark that ends a cut line. */
inline const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

/** The height of `lines` lines of a font of height `fontHeight`, with `gapShare` of it between
    two lines. */
inline float blockHeight (int lines, float fontHeight, float gapShare)
{
    return lines <= 0 ? 0.0f : fontHeight * ((float) lines + gapShare * (float) (lines - 1));
}

struct Layout
{
    juce::Font font;          ///< the font the lines are drawn with: the text's own, its letters narrower where allowed
    juce::StringArray lines;  ///< the text's lines, top to bottom
    bool fits = true;         ///< false: the text was cut (or one line is taller than the box)
    bool cut = false;         ///< true: the last line ends in the ellipsis for what is not shown
    bool brokenWord = false;  ///< true: a word (of a script that spaces its words) was broken between its letters
    float lineGap = 0.0f;     ///< the space between two lines, as a share of the font height
    juce::Array<int> paragraphStarts;   ///< the first line of each of the text's own lines (a line after a line break of the text)

    /** The height its lines take, gaps included. */
    float height() const { return blockHeight (lines.size(), font.getHeight(), lineGap); }
};

/** Lays `text` out in a box of `width` x `height` at `font`. Each of the text's own lines is
    broken at spaces and between ideographs into lines no wider than the box (a word wider than
    the box alone is broken between its characters). When the box holds fewer lines than that
    gives, the lines it holds are kept, the last of them filled with as much of the rest as fits
    before an ellipsis, with `fits` and `cut` set. The font is never made smaller. With
    `narrowest` below 1, a text that is not whole (it does not fit, or a word of it would be
    broken between its letters) takes the widest letters, down to `narrowest` of their own width,
    at which it is; one not whole even then is laid out at `narrowest`. */
Layout fit (const juce::String& text, const juce::Font& font, float width, float height, float narrowest = 1.0f);

/** True for the characters no line starts with: closing punctuation (full stop, comma, colon,
    semicolon, marks of question and exclamation, closing brackets and quotes) of the alphabetic
    scripts and their full-width CJK forms. */
bool closesPhrase (juce::juce_wchar c);

/** The first line of `layout` (after the first of each of the text's own lines) that starts
    where no line may start: with closing punctuation, or with the number of a name whose name
    ended the line above ("slot" / "12, ..."; a number the phrase goes on after, as "15 of the
    36", may start a line). -1 where there is none. */
int badBreakIn (const Layout& layout);

/** The glyphs of a layout placed in `area` as `justification` says: what draw() draws. With
    `clip` (the bounds of the component that draws them, which cut whatever passes them), letters
    that would pass one of its edges (a descender or an accent on a capital: a face may draw them
    beyond its height) move the lines away from that edge by as much as the room on the other
    side allows, so that a text whose letters the component can hold is drawn whole. */
juce::GlyphArrangement arrange (const Layout&, juce::Rectangle<float> area, juce::Justification,
                                std::optional<juce::Rectangle<float>> clip = std::nullopt);
/** Draws a layout as arrange() places it. */
void draw (juce::Graphics&, const Layout&, juce::Rectangle<float> area, juce::Justification,
           std::optional<juce::Rectangle<float>> clip = std::nullopt);
/** Where a layout's lines stand in `area` as draw() places them: as wide as the widest line and
    as high as the lines. */
juce::Rectangle<float> inkOf (const Layout&, juce::Rectangle<float> area, juce::Justification);
/** What the letters of `glyphs`, all set in `font`, cover: their outlines in the faces that draw
    them. Empty where there are none. */
juce::Rectangle<float> letterInkOf (const juce::GlyphArrangement& glyphs, const juce::Font& font);

/** The text area of a label (its bounds less its border; a text too wide for that, or whose
    words would be broken there, also takes the border on the side it grows towards, and on the
    other side only where that keeps it whole) and the layout of its text there with the font
    its look-and-feel gives it (narrower letters where the label allows them). */
juce::Rectangle<int> labelTextArea (juce::Label&);
Layout fitLabel (juce::Label&);

/** Marks a label whose text is a name the user or the device gives (a preset's, an IR's): a
    name too long for its box is cut with the ellipsis. A label without the mark shows the
    program's own texts, which are written (and translated) to fit their boxes. A label that
    shows names and texts in turn (a list's row) takes the mark off with `name` false. */
void markAsName (juce::Label&, bool name = true);
bool isName (const juce::Label&);

/** Marks a label whose text is fixed in English (not translated) and may be longer than the box
    it is given: it takes narrower letters, to narrowestScale, rather than being cut. A name
    takes them too, before it is cut. */
void allowNarrowerLetters (juce::Label&);
/** The narrowest letters a label's text may take: narrowestScale for a name or a label allowed
    narrower letters, 1 for the others. */
float narrowestFor (const juce::Label&);

/** A look-and-feel's drawLabel that draws the text as fit() lays it out (in place of the
    framework's, which squeezes a text that is too long). */
void drawLabel (juce::Graphics&, juce::Label&);

/** The least room, in pixels, between a tick box and the words beside it. */
inline constexpr float tickBoxGap = 4.0f;

/** The least room between the words of two labels side by side on one line, in word spaces of
    the wider-spaced of their fonts: one space apart, two captions read as one phrase. */
inline constexpr float neighbourGapInSpaces = 2.0f;

/** What the look saw wrong with a text as it drew it. The tests and the harness switch the
    record on (setRecording) and fail on every record of the program's own words; the program
    itself never records. */
struct Record
{
    enum class Kind
    {
        cut,          ///< not whole in its box: cut with the ellipsis
        brokenWord,   ///< a word broken between its letters
        linesTouch,   ///< two lines of the text drawn with no gap between them
        againstBox,   ///< the words run against (or into) a tick box beside them
        againstWords, ///< the words stand closer to another label's words beside them than neighbourGapInSpaces
        badBreak,     ///< a line starts with closing punctuation, or with a number parted from the word before it
        inkCut        ///< letters drawn past the edge of the component that clips them (a descender, an accent)
    };

    Kind kind;
    juce::String text;     ///< the whole text, as it should read
    juce::String panel;    ///< the panel it was drawn on (the class of the nearest program component holding it)
    juce::String widget;   ///< the drawn component's class and name
    juce::Rectangle<int> box;   ///< the text's box, in the component's coordinates
    bool isName = false;   ///< a name from the device or the catalogue, which may be cut visibly
    juce::String neighbour;   ///< againstWords: the other label's text (the record is made for the left one of the two)
    float room = 0.0f;        ///< againstWords: the pixels between the two texts (below 0 where they overlap);
                              ///  inkCut: the pixels of the letters past the edge
    juce::String line;        ///< badBreak: the line that starts where no line may start

    /** One line: kind, text, widget, panel, box. */
    juce::String describe() const;
};

/** Switches recording on or off (off at start). Any thread. */
void setRecording (bool on);
bool isRecording();

/** Adds a record of `text` drawn on `component` (kept once: the same record drawn again is not
    added twice); does nothing while recording is off. Message thread. */
void addRecord (const juce::Component& component, Record::Kind, const juce::String& text, juce::Rectangle<int> box, bool isName);

/** Records what is wrong with `layout`, drawn for `component` in `box`: a cut, a broken word,
    lines that touch, a line that starts where no line may start (see badBreakIn). Does nothing
    while recording is off. */
void recordLayout (const juce::Component& component, const Layout& layout, const juce::String& text, juce::Rectangle<int> box,
                   bool isName);

/** The most a letter may pass the edge of the component it is drawn in, in pixels: less than
    that loses a sliver of antialiasing, no shape. */
inline constexpr float inkSlack = 0.25f;

/** Records the letters of `layout`, drawn for `component` in `area` (placed as arrange() places
    them in the component's bounds), that pass those bounds, which clip them, by more than
    inkSlack. Does nothing while recording is off. */
void recordInk (const juce::Component& component, const Layout& layout, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification, bool isName);

/** The records made since the last take, oldest first; they are cleared. */
std::vector<Record> takeRecords();
} // namespace textfit
