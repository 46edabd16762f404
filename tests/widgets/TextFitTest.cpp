#include <gtest/gtest.h>

#include "catalogue/SharedFonts.h"
#include "widgets/ProgramLook.h"
#include "widgets/TextFit.h"

// Lines of one text stand apart by a gap where the box has room for it; a box with room only for
// the lines themselves keeps the font and drops the gap rather than shrinking the text.
TEST (TextFit, LinesStandApartWhereTheBoxHasRoom)
{
    const auto font = fontPlain.withHeight (20.0f);
    const juce::String twoLines ("First line\nSecond line");
    struct Case { const char* what; juce::String text; float boxHeight; float height; float gap; };
    const Case cases[] = {
        { "room for the gap", twoLines, 50.0f, 20.0f, textfit::lineGapShare },
        { "room for the lines only", twoLines, 40.0f, 20.0f, 0.0f },
        { "one line", "One line", 50.0f, 20.0f, 0.0f },
        { "wrapped by the box", "Several words that need two lines", 50.0f, 20.0f, textfit::lineGapShare },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = textfit::fit (c.text, font, 200.0f, c.boxHeight);
        EXPECT_TRUE (layout.fits);
        EXPECT_FLOAT_EQ (layout.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (layout.lineGap, c.gap);
        EXPECT_LE (layout.height(), c.boxHeight);
    }

    // Drawn: the second line stands lower by the gap than it would without one.
    const auto spaced = textfit::fit ("Hg\nHg", font, 200.0f, 60.0f);
    ASSERT_FLOAT_EQ (spaced.lineGap, textfit::lineGapShare);
    auto tight = spaced;
    tight.lineGap = 0.0f;
    auto secondLineTop = [] (const textfit::Layout& layout)
    {
        juce::Image image (juce::Image::RGB, 200, 60, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);
            textfit::draw (g, layout, { 0.0f, 0.0f, 200.0f, 60.0f }, juce::Justification::topLeft);
        }
        // The first column of the second "H": its stem is inked from its top down.
        for (int y = 21; y < 60; ++y)
            for (int x = 0; x < 6; ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.5f && image.getPixelAt (x, y - 1).getBrightness() >= 0.5f)
                    return y;
        return -1;
    };
    ASSERT_GT (secondLineTop (tight), 0);
    EXPECT_NEAR (secondLineTop (spaced) - secondLineTop (tight), 20.0f * textfit::lineGapShare, 1.0f);
}

// A text keeps its font whatever its box: it takes the lines the box holds, and what does not fit
// is cut, the last shown line ending in the ellipsis and no wider than the box.
TEST (TextFit, KeepsItsFontWrapsWhereTheBoxHoldsLinesAndElseCutsVisibly)
{
    const auto font = fontPlain.withHeight (18.0f);
    const float w = font.getStringWidthFloat ("Parallel setup. Split");   // a box of about three words
    const juce::String note ("Parallel setup. Split your signal into 2 or 3 paths.\nThis can increase the clarity of your signal.");
    struct Case { const char* what; juce::String text; float width, height; int lines; bool cut, broken = false; };
    const Case cases[] = {
        { "fits on one line", "Save", 100.0f, 18.0f, 1, false },
        { "one line box, too long", "Speichern unter", 60.0f, 18.0f, 1, true, true },
        { "own line breaks wrap within the box", note, w, 10 * 18.0f, 6, false },
        { "more lines than the box holds", note, w, 3 * 18.0f, 3, true },
        { "a word longer than the line breaks between its letters", "Aufnahmepegelregler", font.getStringWidthFloat ("Aufnahme"), 60.0f, 3, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = textfit::fit (c.text, font, c.width, c.height);
        EXPECT_FLOAT_EQ (layout.font.getHeight(), 18.0f);
        EXPECT_FLOAT_EQ (layout.font.getHorizontalScale(), 1.0f);
        EXPECT_EQ (layout.lines.size(), c.lines) << layout.lines.joinIntoString ("|");
        EXPECT_EQ (layout.cut, c.cut);
        EXPECT_EQ (layout.fits, ! c.cut);
        EXPECT_EQ (layout.brokenWord, c.broken);
        EXPECT_EQ (layout.lines[layout.lines.size() - 1].endsWith (textfit::ellipsis), c.cut);
        EXPECT_LE (layout.height(), juce::jmax (c.height, 18.0f));
        for (auto& line : layout.lines)
            EXPECT_LE (font.getStringWidthFloat (line), c.width + 0.01f) << line;
        // Nothing is lost but what the ellipsis stands for: the shown words are the text's own, in order.
        auto shown = layout.lines.joinIntoString ("").removeCharacters (" \n").upToFirstOccurrenceOf (textfit::ellipsis, false, false);
        EXPECT_TRUE (c.text.removeCharacters (" \n").startsWith (shown)) << shown;
    }
}

// A cut line takes as much of the rest of the text as fits before the ellipsis, not only the
// words that fit whole.
TEST (TextFit, ACutLineIsFilledUpToTheEllipsis)
{
    const auto font = fontPlain.withHeight (14.0f);
    const auto shown = "2C Vintage Amb" + textfit::ellipsis;
    const auto layout = textfit::fit ("2C Vintage Ambient", font, font.getStringWidthFloat (shown) + 0.5f, 16.0f);
    EXPECT_TRUE (layout.cut);
    EXPECT_EQ (layout.lines, juce::StringArray (shown));
}

// Thai vowel and tone marks sit on the letter before them, and a leading vowel belongs to the
// letter after it: no line is broken or cut between them.
TEST (TextFit, NeverPartsAThaiLetterFromItsMarks)
{
    const auto font = fontPlainSY_Thai.withHeight (18.0f);
    const juce::String word = juce::CharPointer_UTF8 ("\xe0\xb9\x80\xe0\xb8\xaa\xe0\xb8\xb5\xe0\xb8\xa2\xe0\xb8\x87\xe0\xb9\x81\xe0\xb8\xab\xe0\xb9\x89\xe0\xb8\x87");   // "เสียงแห้ง"
    auto startsCleanly = [] (const juce::String& line)
    {
        const auto c = line[0];
        return ! (c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E));
    };
    auto endsCleanly = [] (const juce::String& line)
    {
        const auto c = line.trimCharactersAtEnd (textfit::ellipsis).getLastCharacter();
        return ! (c >= 0x0E40 && c <= 0x0E44);
    };
    for (float width = 10.0f; width < font.getStringWidthFloat (word); width += 3.0f)
        for (const float height : { 18.0f, 200.0f })
        {
            const auto layout = textfit::fit (word, font, width, height);
            for (auto& line : layout.lines)
            {
                EXPECT_TRUE (startsCleanly (line)) << width << " " << height;
                EXPECT_TRUE (endsCleanly (line)) << width << " " << height;
            }
        }
}

// No line starts with closing punctuation (also where French sets a space before it), nor with the
// number of a name parted from it ("slot 12"), at any width that holds those together; a box too
// narrow for them parts them where they would part alone, not between letters.
TEST (TextFit, NoLineStartsWithClosingPunctuationOrANumberPartedFromItsName)
{
    struct Case { const char* what; juce::String text; juce::Font font; juce::String widest; };
    const Case cases[] = {
        { "Chinese full-width colon and comma", juce::CharPointer_UTF8 ("\xe9\x83\xa8\xe5\x88\x86\xe6\x9c\xaa\xe4\xbf\x9d\xe5\xad\x98\xe7\x9a\x84\xe6\x9b\xb4\xe6\x94\xb9\xe6\x9c\xaa\xe9\x9a\x8f\xe9\xa2\x84\xe8\xae\xbe\xe7\xa7\xbb\xe5\x8a\xa8\xef\xbc\x9a\xe8\xaf\xb7\xe4\xbf\x9d\xe5\xad\x98\xef\xbc\x8c\xe4\xbb\xa5\xe4\xbf\x9d\xe7\x95\x99\xe3\x80\x82"),   // "部分未保存的更改未随预设移动：请保存，以保留。"
          fontPlainSY.withHeight (15.0f), juce::CharPointer_UTF8 ("\xe5\x8a\xa8\xef\xbc\x9a") },
        { "French colon and semicolon after a space", juce::CharPointer_UTF8 ("Une partie de la modification ; la fen\xc3\xaatre montre : ce qu'il contient."),
          fontPlain.withHeight (15.0f), "modification ;" },
        { "German slot names with their numbers", juce::CharPointer_UTF8 ("Betroffene Speicherpl\xc3\xa4tze: 64D, IR-Bibliotheksplatz 12, Capture-Speicherplatz 10"),
          fontPlain.withHeight (15.0f), "Capture-Speicherplatz 10" },
        { "Italian slot names with their numbers", "Posizioni interessate: 64D, Posizione della libreria IR 12, Posizione di cattura 10",
          fontPlain.withHeight (15.0f), "interessate:" },
        { "Thai, broken between its letters, and its colon", juce::CharPointer_UTF8 ("\xe0\xb8\x81\xe0\xb8\xb2\xe0\xb8\xa3\xe0\xb9\x80\xe0\xb8\x9b\xe0\xb8\xa5\xe0\xb8\xb5\xe0\xb9\x88\xe0\xb8\xa2\xe0\xb8\x99: \xe0\xb9\x82\xe0\xb8\x9b\xe0\xb8\xa3\xe0\xb8\x94\xe0\xb8\x9a\xe0\xb8\xb1\xe0\xb8\x99\xe0\xb8\x97\xe0\xb8\xb6\xe0\xb8\x81"),   // "การเปลี่ยน: โปรดบันทึก"
          fontPlainSY_Thai.withHeight (15.0f), juce::CharPointer_UTF8 ("\xe0\xb8\x81\xe0\xb8\xb2\xe0\xb8\xa3") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto whole = c.font.getStringWidthFloat (c.text);
        for (float width = c.font.getStringWidthFloat (c.widest); width < whole + 2.0f; width += 1.5f)
        {
            const auto layout = textfit::fit (c.text, c.font, width, 1000.0f);
            const auto lines = layout.lines.joinIntoString ("|");
            EXPECT_EQ (textfit::badBreakIn (layout), -1) << width << ": " << lines;
            EXPECT_EQ (layout.lines.joinIntoString ({}).removeCharacters (" "), c.text.removeCharacters (" ")) << lines;
            for (auto& line : layout.lines)
                EXPECT_LE (c.font.getStringWidthFloat (line), width + 0.01f) << line;
        }
    }

    // Narrower than a name with its number: parted at the space, no word broken.
    const auto font = fontPlain.withHeight (15.0f);
    const auto narrow = textfit::fit ("IR-Bibliotheksplatz 12", font, font.getStringWidthFloat ("IR-Bibliotheksplatz") + 1.0f, 100.0f);
    EXPECT_EQ (narrow.lines, juce::StringArray ({ "IR-Bibliotheksplatz", "12" }));
    EXPECT_FALSE (narrow.brokenWord);
}

// The check the look and the layout tests run on every text they draw: a line may not start with
// closing punctuation or with a number whose name ended the line above; a line of the text's own
// may start with anything.
TEST (TextFit, ALineThatStartsWhereNoLineMayStartIsFound)
{
    struct Case { const char* what; juce::StringArray lines; juce::Array<int> paragraphStarts; int bad; };
    const Case cases[] = {
        { "full-width colon", { juce::String (juce::CharPointer_UTF8 ("\xe9\xa2\x84\xe8\xae\xbe\xe7\xa7\xbb\xe5\x8a\xa8")), juce::String (juce::CharPointer_UTF8 ("\xef\xbc\x9a\xe8\xaf\xb7")) }, { 0 }, 1 },
        { "semicolon", { "Une partie de la modification", juce::String (juce::CharPointer_UTF8 ("; la fen\xc3\xaatre montre")) }, { 0 }, 1 },
        { "closing bracket on the third line", { "One", "two (three", ") four" }, { 0 }, 2 },
        { "a slot's number apart from its name", { "Betroffene: 64D, IR-Bibliotheksplatz", "12, Capture-Speicherplatz 10" }, { 0 }, 1 },
        { "the last slot's number apart from its name", { "64D, Capture-Speicherplatz", "10" }, { 0 }, 1 },
        { "a number after a colon", { "Slots concerned:", "64D, IR library slot 12" }, { 0 }, -1 },
        { "a number the phrase goes on after", { "The device holds", "15 of the 36 presets" }, { 0 }, -1 },
        { "a line of the text's own", { "Slots concerned", "; 12" }, { 0, 1 }, -1 },
        { "words", { "Part of the edit", "did not move" }, { 0 }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        textfit::Layout layout;
        layout.lines = c.lines;
        layout.paragraphStarts = c.paragraphStarts;
        EXPECT_EQ (textfit::badBreakIn (layout), c.bad);
    }
}

// A label's border is padding: a text too wide for the padded area takes the border on the side it
// grows towards (a left-aligned text keeps its left edge), then on both, before it is cut.
TEST (TextFit, ALabelsTextTakesItsBorderBeforeItIsCut)
{
    juce::Label label;
    label.setFont (fontPlain.withHeight (16.0f));
    label.setBorderSize ({ 1, 5, 1, 5 });
    const float textWidth = label.getFont().getStringWidthFloat ("Input 1/2 - Output 1/2");
    struct Case { const char* what; juce::String text; juce::Justification just; int width, height; int left, right; bool fits; };
    const juce::String caption ("Input 1/2 - Output 1/2");
    const int snug = (int) std::ceil (textWidth) + 5;   // fits with one side's border
    const int word = (int) std::ceil (label.getFont().getStringWidthFloat ("BPM")) + 5;
    const Case cases[] = {
        { "fits padded", caption, juce::Justification::centredLeft, snug + 10, 20, 5, snug + 5, true },
        { "left-aligned grows right", caption, juce::Justification::centredLeft, snug, 20, 5, snug, true },
        { "right-aligned grows left", caption, juce::Justification::centredRight, snug, 20, 0, snug - 5, true },
        { "centred takes both", caption, juce::Justification::centred, snug, 20, 0, snug, true },
        { "left-aligned, wider than one side", caption, juce::Justification::centredLeft, snug - 3, 20, 0, snug - 3, true },
        // Cut anyway, it keeps its left edge in line with its neighbours'.
        { "wider than the label", caption, juce::Justification::centredLeft, snug - 12, 20, 5, snug - 12, false },
        // A box of two lines would hold the word broken in two: the border keeps it whole.
        { "a word takes the border before it breaks", "BPM", juce::Justification::centredLeft, word, 40, 5, word, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        label.getProperties().clear();
        label.setJustificationType (c.just);
        label.setText (c.text, juce::dontSendNotification);
        label.setSize (c.width, c.height);
        const auto area = textfit::labelTextArea (label);
        EXPECT_EQ (area.getX(), c.left);
        EXPECT_EQ (area.getRight(), c.right);
        EXPECT_EQ (textfit::fitLabel (label).fits, c.fits);
        EXPECT_FALSE (textfit::fitLabel (label).brokenWord);
        EXPECT_FLOAT_EQ (textfit::fitLabel (label).font.getHeight(), 16.0f);

        // A name (a grid's row) keeps the left edge of its column whatever its length.
        textfit::markAsName (label);
        if (c.just == juce::Justification::centredLeft)
            EXPECT_EQ (textfit::labelTextArea (label).getX(), 5);
    }
}

// A text allowed narrower letters (a fixed English text, a name) keeps its height and takes the
// widest letters, down to narrowestScale, at which it is whole; it wraps first where its box holds
// more lines. A name too long even then is cut at the narrowest letters; a text not allowed them
// keeps its letters.
TEST (TextFit, NarrowerLettersAtTheSameHeightBeforeACut)
{
    const auto font = fontPlain.withHeight (15.0f);
    const juce::String knob ("Compressor Knob 1");
    const float knobWidth = font.getStringWidthFloat (knob);
    const juce::String longName ("1D Ambient, Wide Hall With Long Tail");
    struct Case { const char* what; juce::String text; float width, height, narrowest; int lines; bool fits; float minScale, maxScale; };
    const Case cases[] = {
        { "not allowed: cut at its own letters", knob, knobWidth - 2.0f, 18.0f, 1.0f, 1, false, 1.0f, 1.0f },
        { "allowed: a little narrower, whole", knob, knobWidth - 2.0f, 18.0f, textfit::narrowestScale, 1, true, 0.95f, 0.99f },
        { "allowed, fits as it is", knob, knobWidth + 1.0f, 18.0f, textfit::narrowestScale, 1, true, 1.0f, 1.0f },
        { "allowed, but the box holds two lines: wraps", knob, knobWidth - 2.0f, 40.0f, textfit::narrowestScale, 2, true, 1.0f, 1.0f },
        { "too long even at the narrowest: cut there", longName, 120.0f, 18.0f, textfit::narrowestScale, 1, false,
          textfit::narrowestScale, textfit::narrowestScale },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = textfit::fit (c.text, font, c.width, c.height, c.narrowest);
        EXPECT_FLOAT_EQ (layout.font.getHeight(), 15.0f);
        EXPECT_EQ (layout.lines.size(), c.lines) << layout.lines.joinIntoString ("|");
        EXPECT_EQ (layout.fits, c.fits);
        EXPECT_EQ (layout.cut, ! c.fits);
        EXPECT_GE (layout.font.getHorizontalScale(), c.minScale - 0.001f);
        EXPECT_LE (layout.font.getHorizontalScale(), c.maxScale + 0.001f);
        for (auto& line : layout.lines)
            EXPECT_LE (layout.font.getStringWidthFloat (line), c.width + 0.01f) << line;
        if (c.fits)
            EXPECT_EQ (layout.lines.joinIntoString (" "), c.text);
    }
    // The cut at the narrowest letters shows more of the name than one at its own letters.
    const auto narrow = textfit::fit (longName, font, 120.0f, 18.0f, textfit::narrowestScale);
    const auto own = textfit::fit (longName, font, 120.0f, 18.0f);
    EXPECT_GT (narrow.lines[0].length(), own.lines[0].length());

    // Labels: a name and a label allowed narrower letters take them, another label does not.
    juce::Label label;
    label.setFont (font);
    label.setBorderSize ({ 1, 0, 1, 0 });
    label.setText (knob, juce::dontSendNotification);
    label.setSize ((int) knobWidth - 2, 20);
    EXPECT_FALSE (textfit::fitLabel (label).fits);
    textfit::allowNarrowerLetters (label);
    EXPECT_TRUE (textfit::fitLabel (label).fits);
    label.getProperties().clear();
    textfit::markAsName (label);
    EXPECT_TRUE (textfit::fitLabel (label).fits);
    EXPECT_LT (textfit::fitLabel (label).font.getHorizontalScale(), 1.0f);
}

namespace
{
/** A panel of the program's own, drawn with the program's look, with a card (a plain component)
    that holds its words. */
struct RecordedPanel : juce::Component
{
    programlook::ProgramLookAndFeel look;
    juce::Component card;
    RecordedPanel()
    {
        setLookAndFeel (&look);
        addAndMakeVisible (card);
        setSize (400, 300);
        card.setBounds (getLocalBounds());
    }
    ~RecordedPanel() override { setLookAndFeel (nullptr); }
};
} // namespace

// The look records, as it draws, every text it could not set whole and clear in its box, with the
// panel it stands on: the program's own words as faults, a name from the device as a name.
TEST (TextFit, TheLookRecordsEveryTextItCouldNotDrawWhole)
{
    ASSERT_TRUE (textfit::isRecording());
    const auto font = fontPlain.withHeight (16.0f);
    const float wordWidth = font.getStringWidthFloat ("Loopback");
    using Kind = textfit::Record::Kind;
    struct Case
    {
        const char* what;
        juce::String text;
        int width, height;
        bool name, narrower;
        std::optional<Kind> recorded;
        int tickBoxAt = -1;   // x of a 19 x 19 tick box beside the label, none below 0
        std::optional<float> neighbourGap {};   // room between the words and those of a label beside them, in spaces
        int neighbourY = 100;
    };
    const float space = font.getStringWidthFloat (" ");
    const Case cases[] = {
        { "fits", "Loopback", 120, 20, false, false, std::nullopt },
        { "the program's text cut", "A caption made long on purpose", 80, 20, false, false, Kind::cut },
        { "a name cut", "A preset name made long on purpose", 80, 20, true, false, Kind::cut },
        { "fixed English whole in narrower letters", "Loopback", (int) wordWidth - 2, 20, false, true, std::nullopt },
        { "two lines without room for their gap", "First line\nSecond line", 120, 33, false, false, Kind::linesTouch },
        { "two lines with their gap", "First line\nSecond line", 120, 40, false, false, std::nullopt },
        { "a word broken between its letters", "Aufnahmepegelregler", 60, 60, false, false, Kind::brokenWord },
        { "words on the tick box's edge", "Loopback", 120, 20, false, false, Kind::againstBox, 81 },
        { "words running into the box after them", "Loopback", 120, 20, false, false, Kind::againstBox, 100 + (int) wordWidth },
        { "words clear of the box", "Loopback", 120, 20, false, false, std::nullopt, 70 },
        { "a neighbour's words one space after them", "Loopback", 120, 20, false, false, Kind::againstWords, -1, 1.0f },
        { "a neighbour's words running into them", "Loopback", 120, 20, false, false, Kind::againstWords, -1, -2.0f },
        { "a neighbour's words more than two spaces after them", "Loopback", 120, 20, false, false, std::nullopt, -1, 2.5f },
        { "a neighbour one space off, on the line below", "Loopback", 120, 20, false, false, std::nullopt, -1, 1.0f, 122 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        textfit::takeRecords();
        RecordedPanel panel;
        juce::Label label ("caption", c.text);
        label.setFont (font);
        label.setBorderSize ({ 0, 0, 0, 0 });
        label.setBounds (100, 100, c.width, c.height);
        if (c.name)
            textfit::markAsName (label);
        if (c.narrower)
            textfit::allowNarrowerLetters (label);
        panel.card.addAndMakeVisible (label);
        juce::ToggleButton box;
        box.setBounds (c.tickBoxAt, 100, 19, 19);
        if (c.tickBoxAt >= 0)
            panel.card.addAndMakeVisible (box);
        // A caption beside it, its words (left-aligned in a box without border) the given room after these.
        juce::Label neighbour ("neighbour", "Overdub");
        neighbour.setFont (font);
        neighbour.setBorderSize ({ 0, 0, 0, 0 });
        neighbour.setBounds (juce::roundToInt (100.0f + wordWidth + c.neighbourGap.value_or (0.0f) * space), c.neighbourY, 80, 20);
        if (c.neighbourGap)
            panel.card.addAndMakeVisible (neighbour);
        panel.createComponentSnapshot (panel.getLocalBounds());

        const auto records = textfit::takeRecords();
        if (! c.recorded)
        {
            EXPECT_TRUE (records.empty()) << records.front().describe();
            continue;
        }
        ASSERT_EQ (records.size(), 1u);
        EXPECT_EQ (records[0].kind, *c.recorded);
        EXPECT_EQ (records[0].text, c.text);
        EXPECT_EQ (records[0].isName, c.name);
        EXPECT_TRUE (records[0].panel.endsWith ("RecordedPanel")) << records[0].panel;
        EXPECT_TRUE (records[0].widget.contains ("caption")) << records[0].widget;
        if (*c.recorded == Kind::againstWords)
            EXPECT_EQ (records[0].neighbour, "Overdub");
    }

    // A toggle's and a text button's own words, cut by their boxes; a repaint adds no second record.
    RecordedPanel panel;
    juce::ToggleButton toggle ("A tick box caption made long on purpose");
    juce::TextButton button ("A button caption made long on purpose");
    toggle.setBounds (10, 10, 90, 20);
    button.setBounds (10, 50, 90, 30);
    panel.card.addAndMakeVisible (toggle);
    panel.card.addAndMakeVisible (button);
    textfit::takeRecords();
    panel.createComponentSnapshot (panel.getLocalBounds());
    panel.createComponentSnapshot (panel.getLocalBounds());
    juce::StringArray cut;
    for (auto& r : textfit::takeRecords())
        cut.add (r.text + (r.kind == Kind::cut ? " cut" : " other"));
    cut.sort (false);
    EXPECT_EQ (cut, juce::StringArray ({ "A button caption made long on purpose cut", "A tick box caption made long on purpose cut" }));

    // Off, the look records nothing.
    textfit::setRecording (false);
    panel.createComponentSnapshot (panel.getLocalBounds());
    textfit::setRecording (true);
    EXPECT_TRUE (textfit::takeRecords().empty());
}

// A face may draw letters past its font's height (the CJK face's Latin and Cyrillic descenders,
// an accent on a capital). A label's bounds cut whatever passes them: its lines stand away from
// an edge their letters would pass while the other edge leaves room, and letters that no place
// in the box holds are recorded as cut.
TEST (TextFit, LettersPastTheFontsHeightStayInTheirLabelOrAreRecordedCut)
{
    ASSERT_TRUE (textfit::isRecording());
    const auto font = fontPlainSY.withHeight (20.0f);
    struct Case { const char* what; juce::String text; int height; bool recorded; };
    const Case cases[] = {
        { "descenders, room above", "gypsy ways", 20, false },
        { "an accent and descenders, no room for both", juce::String::fromUTF8 ("Änderung haya"), 20, true },
        { "an accent and descenders, room for both", juce::String::fromUTF8 ("Änderung haya"), 28, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordedPanel panel;
        juce::Label label ("caption", c.text);
        label.setFont (font);
        label.setBorderSize ({ 0, 0, 0, 0 });
        label.setBounds (10, 10, 300, c.height);
        panel.card.addAndMakeVisible (label);
        const auto layout = textfit::fitLabel (label);
        ASSERT_TRUE (layout.fits);
        const auto area = label.getLocalBounds().toFloat();
        const auto centred = textfit::letterInkOf (textfit::arrange (layout, area, label.getJustificationType()), layout.font);
        if (c.height == 20)
            EXPECT_GT (centred.getBottom(), area.getBottom() + textfit::inkSlack) << "centred on the font's height, the letters pass the box";
        const auto placed = textfit::letterInkOf (textfit::arrange (layout, area, label.getJustificationType(), area), layout.font);
        EXPECT_EQ (area.expanded (textfit::inkSlack).contains (placed), ! c.recorded) << placed.toString();

        textfit::takeRecords();
        panel.createComponentSnapshot (panel.getLocalBounds());
        const auto records = textfit::takeRecords();
        ASSERT_EQ (records.size(), c.recorded ? 1u : 0u) << (records.empty() ? juce::String() : records.front().describe());
        if (c.recorded)
        {
            EXPECT_EQ (records[0].kind, textfit::Record::Kind::inkCut);
            EXPECT_GT (records[0].room, textfit::inkSlack);
        }
    }
}
