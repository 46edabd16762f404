#include "widgets/TextFit.h"

#include <atomic>
#include <map>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>

#if __has_include(<cxxabi.h>)
 #include <cxxabi.h>
#endif

namespace textfit
{
bool closesPhrase (juce::juce_wchar c)
{
    switch (c)
    {
        case '.': case ',': case ';': case ':': case '!': case '?': case ')': case ']': case '}': case '%':
        case 0x2019: case 0x201D: case 0x2026:                                   // ’ ” …
        case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
        case 0x3015: case 0x3017: case 0x3019: case 0x301F:                      // 、 。 〉 》 」 』 】 〕 〗 〙 〟
        case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
        case 0xFF3D: case 0xFF5D: case 0xFF60: case 0xFF61: case 0xFF63: case 0xFF64:   // ！ ） ， ． ： ； ？ ］ ｝ ｠ ｡ ｣ ､
            return true;
        default:
            return false;
    }
}

namespace
{
/** Characters a line may break before or after without a space: ideographs, kana, CJK
    punctuation and full-width forms. Hangul and the alphabetic scripts break at spaces. */
bool breaksAnywhere (juce::juce_wchar c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

/** Marks drawn on the character before them (combining accents, Thai vowel and tone marks): a
    line is never broken or cut between a character and its marks. */
bool marksPrevious (juce::juce_wchar c)
{
    return (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

/** Thai vowels written before the consonant they follow in speech: never the last of a line. */
bool leansOnNext (juce::juce_wchar c)
{
    return c >= 0x0E40 && c <= 0x0E44;
}

/** The text split where a line may be broken inside a word: each piece a character with its
    marks (and a Thai leading vowel with the consonant after it), closing punctuation with the
    character before it. */
juce::StringArray clustersOf (const juce::String& text)
{
    juce::StringArray clusters;
    juce::String current;
    bool joinNext = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (current.isNotEmpty() && ! marksPrevious (c) && ! closesPhrase (c) && ! joinNext)
        {
            clusters.add (current);
            current.clear();
        }
        current += juce::String::charToString (c);
        joinNext = leansOnNext (c);
    }
    if (current.isNotEmpty())
        clusters.add (current);
    return clusters;
}

bool isDigit (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
}

/** A character of a word (of any script), not a digit, a space or punctuation. */
bool isWordCharacter (juce::juce_wchar c)
{
    if (c < 0x80)
        return juce::CharacterFunctions::isLetter (c);
    const bool punctuationOrSpace = c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F)
                                 || (c >= 0xFF00 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65)
                                 || c == 0xAB || c == 0xBB || c == 0xBF || c == 0xA1;
    return ! punctuationOrSpace && ! isDigit (c);
}

/** A number that ends its phrase, as the number of a name does ("slot 12", "slot 12,"): digits,
    then nothing but closing punctuation and spaces, at the end of its paragraph or before
    punctuation. A number the phrase goes on after ("800*480 in", "15 of") is none. */
bool isClosingNumber (const juce::String& token, bool lastOfParagraph)
{
    auto p = token.getCharPointer();
    if (! isDigit (*p))
        return false;
    while (isDigit (*p))
        ++p;
    bool punctuated = false;
    for (; ! p.isEmpty(); ++p)
    {
        if (closesPhrase (*p))
            punctuated = true;
        else if (! juce::CharacterFunctions::isWhitespace (*p))
            return false;
    }
    return punctuated || lastOfParagraph;
}

/** The pieces of a paragraph joined where no line may break between them: closing punctuation
    stays with what it closes (also across the space French sets before a colon), the number of
    a name with the name ("slot 12"). */
juce::StringArray keptTogether (const juce::StringArray& pieces)
{
    juce::StringArray kept;
    for (int i = 0; i < pieces.size(); ++i)
    {
        const auto& piece = pieces[i];
        // The piece it would join: the last one with a word in it (a lone space joins too).
        int before = kept.size() - 1;
        while (before > 0 && kept[before].trim().isEmpty())
            --before;
        const auto first = piece[0];
        const auto last = before >= 0 ? kept[before].trimEnd().getLastCharacter() : juce::juce_wchar (0);
        const bool joins = before >= 0 && kept[before].trim().isNotEmpty()
                        && (closesPhrase (first) || (isClosingNumber (piece, i == pieces.size() - 1) && isWordCharacter (last)));
        if (! joins)
        {
            kept.add (piece);
            continue;
        }
        auto joined = kept.joinIntoString ({}, before, kept.size() - before) + piece;
        kept.removeRange (before, kept.size() - before);
        kept.add (joined);
    }
    return kept;
}

/** The places a line may break: words with the spaces after them, single ideographs. */
juce::StringArray piecesOf (const juce::String& paragraph)
{
    juce::StringArray pieces;
    juce::String current;
    bool afterSpace = false;
    for (auto p = paragraph.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool space = juce::CharacterFunctions::isWhitespace (c);
        if ((afterSpace && ! space) || (breaksAnywhere (c) && ! marksPrevious (c)))
        {
            if (current.isNotEmpty())
                pieces.add (current);
            current.clear();
        }
        current += juce::String::charToString (c);
        afterSpace = space;
        if (breaksAnywhere (c))
        {
            pieces.add (current);
            current.clear();
            afterSpace = false;
        }
    }
    if (current.isNotEmpty())
        pieces.add (current);
    return pieces;
}

float widthOf (const juce::Font& font, const juce::String& line)
{
    return font.getStringWidthFloat (line.trimEnd());
}

/** Thai is written without spaces between words: a Thai line is broken between its letters. */
bool isThai (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c >= 0x0E00 && c <= 0x0E7F)
            return true;
    return false;
}

/** Breaks one paragraph into lines no wider than `width` (greedy, at the break opportunities,
    never before closing punctuation nor between a name and its number where a line holds them
    together); a piece wider than a whole line is broken between its characters, and
    `brokenWord` is set where that piece is a word of a script that spaces its words. */
void wrapParagraph (const juce::String& paragraph, const juce::Font& font, float width, juce::StringArray& lines, bool& brokenWord)
{
    juce::String line;
    auto pieces = keptTogether (piecesOf (paragraph));
    for (int i = 0; i < pieces.size(); ++i)
    {
        const auto piece = pieces[i];
        if (widthOf (font, line + piece) <= width)
        {
            line += piece;
            continue;
        }
        if (line.trim().isNotEmpty())
            lines.add (line.trimEnd());
        line = piece.trimStart();
        if (widthOf (font, line) <= width)
            continue;
        // Pieces kept together that no line holds whole part where they would part alone,
        // rather than between letters.
        if (const auto parts = piecesOf (line); parts.size() > 1)
        {
            pieces.remove (i);
            for (int k = parts.size(); --k >= 0;)
                pieces.insert (i, parts[k]);
            line.clear();
            --i;
            continue;
        }
        // A word longer than the line: as many of its characters on each line as it holds.
        brokenWord = brokenWord || ! isThai (line);
        juce::String part;
        for (auto& cluster : clustersOf (line))
        {
            if (part.isNotEmpty() && widthOf (font, part + cluster) > width)
            {
                lines.add (part);
                part.clear();
            }
            part += cluster;
        }
        line = part;
    }
    lines.add (line.trimEnd());
}

/** `line` shortened from its end, whole characters at a time, until it with the ellipsis after
    it is no wider than `width`. */
juce::String withEllipsis (const juce::String& line, const juce::Font& font, float width)
{
    auto clusters = clustersOf (line.trimEnd());
    while (! clusters.isEmpty() && widthOf (font, clusters.joinIntoString ({}).trimEnd() + ellipsis) > width)
        clusters.remove (clusters.size() - 1);
    return clusters.joinIntoString ({}).trimEnd() + ellipsis;
}

int linesHeld (float height, float lineHeight, float gapShare)
{
    // n lines take n heights and n - 1 gaps.
    return juce::jmax (1, (int) std::floor ((height + lineHeight * gapShare) / (lineHeight * (1.0f + gapShare)) + 0.05f));
}

const juce::Identifier namesProperty ("textfitShowsNames");
const juce::Identifier narrowerProperty ("textfitNarrowerLetters");

Layout fitAtWidth (const juce::String& text, const juce::Font& font, float width, float height);
} // namespace

Layout fit (const juce::String& text, const juce::Font& font, float width, float height, float narrowest)
{
    auto layout = fitAtWidth (text, font, width, height);
    if ((layout.fits && ! layout.brokenWord) || narrowest >= 1.0f)
        return layout;
    // Narrower letters at the same height, in steps, until the text is whole.
    const float own = font.getHorizontalScale();
    for (float scale = 0.98f; scale > narrowest - 0.001f; scale -= 0.02f)
        if (auto narrower = fitAtWidth (text, font.withHorizontalScale (own * scale), width, height); narrower.fits && ! narrower.brokenWord)
            return narrower;
    return layout.fits ? layout : fitAtWidth (text, font.withHorizontalScale (own * narrowest), width, height);
}

namespace
{
Layout fitAtWidth (const juce::String& text, const juce::Font& font, float width, float height)
{
    // A hair of slack, so that a text measured exactly as wide as its box counts as fitting.
    const float room = width + 0.01f;
    const float h = font.getHeight();

    Layout layout;
    layout.font = font;
    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        layout.paragraphStarts.add (layout.lines.size());
        wrapParagraph (paragraph, font, room, layout.lines, layout.brokenWord);
    }

    for (const float gap : { lineGapShare, 0.0f })
        if (layout.lines.size() <= linesHeld (height, h, gap))
        {
            layout.lineGap = layout.lines.size() > 1 ? gap : 0.0f;
            return layout;
        }

    // More lines than the box holds: the ones it holds, the last one filled with as much of the
    // rest as fits before the ellipsis.
    const int held = linesHeld (height, h, 0.0f);
    juce::String rest = layout.lines[held - 1];
    for (int i = held; i < layout.lines.size(); ++i)
    {
        const bool joined = breaksAnywhere (rest.getLastCharacter()) || breaksAnywhere (layout.lines[i][0]) || rest.isEmpty();
        rest += (joined ? "" : " ") + layout.lines[i];
    }
    layout.lines.removeRange (held, layout.lines.size() - held);
    layout.lines.set (held - 1, withEllipsis (rest, font, room));
    layout.fits = false;
    layout.cut = true;
    return layout;
}
} // namespace

int badBreakIn (const Layout& layout)
{
    for (int i = 1; i < layout.lines.size(); ++i)
    {
        if (layout.paragraphStarts.contains (i))
            continue;
        const auto& line = layout.lines[i];
        const bool lastOfParagraph = i + 1 == layout.lines.size() || layout.paragraphStarts.contains (i + 1);
        const auto firstWord = line.upToFirstOccurrenceOf (" ", true, false);
        if (closesPhrase (line[0])
            || (isClosingNumber (firstWord, lastOfParagraph && firstWord == line) && isWordCharacter (layout.lines[i - 1].trimEnd().getLastCharacter())))
            return i;
    }
    return -1;
}

namespace
{
/** The outline of one character in a face, at height 1 and its own width, its origin on the
    left end of its baseline: cached, as a text's ink is measured each time it is drawn. */
juce::Rectangle<float> characterInk (const juce::Font& font, juce::juce_wchar c)
{
    static std::mutex lock;
    static std::map<std::pair<juce::Typeface*, juce::juce_wchar>, juce::Rectangle<float>> cache;
    auto face = font.getTypefacePtr();
    const std::lock_guard<std::mutex> held (lock);
    const auto key = std::make_pair (face.get(), c);
    if (auto found = cache.find (key); found != cache.end())
        return found->second;
    constexpr float height = 100.0f;
    juce::GlyphArrangement one;
    one.addLineOfText (font.withHeight (height).withHorizontalScale (1.0f), juce::String::charToString (c), 0.0f, 0.0f);
    juce::Path outline;
    one.createPath (outline);
    const auto ink = outline.isEmpty() ? juce::Rectangle<float>() : outline.getBounds() / height;
    cache.emplace (key, ink);
    return ink;
}
} // namespace

juce::Rectangle<float> letterInkOf (const juce::GlyphArrangement& glyphs, const juce::Font& font)
{
    const float h = font.getHeight(), w = h * font.getHorizontalScale();
    juce::Rectangle<float> ink;
    for (auto& glyph : glyphs)
    {
        if (glyph.isWhitespace())
            continue;
        const auto one = characterInk (font, glyph.getCharacter());
        if (one.isEmpty())
            continue;
        const juce::Rectangle<float> placed { glyph.getLeft() + one.getX() * w, glyph.getBaselineY() + one.getY() * h,
                                              one.getWidth() * w, one.getHeight() * h };
        ink = ink.isEmpty() ? placed : ink.getUnion (placed);
    }
    return ink;
}

juce::GlyphArrangement arrange (const Layout& layout, juce::Rectangle<float> area, juce::Justification justification,
                                std::optional<juce::Rectangle<float>> clip)
{
    const float lineHeight = layout.font.getHeight();
    const float total = layout.height();
    float y = area.getY();
    if (justification.testFlags (juce::Justification::bottom))
        y = area.getBottom() - total;
    else if (! justification.testFlags (juce::Justification::top))
        y = area.getCentreY() - total * 0.5f;

    const auto horizontal = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    juce::GlyphArrangement glyphs;
    for (auto& line : layout.lines)
    {
        const int first = glyphs.getNumGlyphs();
        glyphs.addLineOfText (layout.font, line, 0.0f, 0.0f);
        glyphs.justifyGlyphs (first, glyphs.getNumGlyphs() - first, area.getX(), y, area.getWidth(), lineHeight, horizontal);
        y += lineHeight * (1.0f + layout.lineGap);
    }
    if (clip)
    {
        // Away from an edge the letters pass, as far as the room before the other edge allows.
        const auto ink = letterInkOf (glyphs, layout.font);
        const auto away = [] (float roomBefore, float roomAfter) {
            if (roomBefore < 0.0f && roomAfter > 0.0f)
                return juce::jmin (-roomBefore, roomAfter);
            if (roomAfter < 0.0f && roomBefore > 0.0f)
                return -juce::jmin (-roomAfter, roomBefore);
            return 0.0f;
        };
        const float dx = away (ink.getX() - clip->getX(), clip->getRight() - ink.getRight());
        const float dy = away (ink.getY() - clip->getY(), clip->getBottom() - ink.getBottom());
        if (! ink.isEmpty() && (dx != 0.0f || dy != 0.0f))
            glyphs.moveRangeOfGlyphs (0, -1, dx, dy);
    }
    return glyphs;
}

void draw (juce::Graphics& g, const Layout& layout, juce::Rectangle<float> area, juce::Justification justification,
           std::optional<juce::Rectangle<float>> clip)
{
    arrange (layout, area, justification, clip).draw (g);
}

juce::Rectangle<int> labelTextArea (juce::Label& label)
{
    const auto bounds = label.getLocalBounds();
    const auto padded = label.getLookAndFeel().getLabelBorderSize (label).subtractedFrom (bounds);
    const auto font = label.getLookAndFeel().getLabelFont (label);
    auto whole = [&] (juce::Rectangle<int> area)
    {
        const auto layout = fit (label.getText(), font, (float) area.getWidth(), (float) area.getHeight());
        return layout.fits && ! layout.brokenWord;
    };
    if (whole (padded))
        return padded;

    // The border beside the text is padding: a text too wide for the padded area (or that would
    // break a word there) takes it before it is broken or cut, first on the side the text grows
    // towards (a left-aligned text keeps its left edge), then on both.
    const auto just = label.getJustificationType();
    auto wider = padded;
    if (! just.testFlags (juce::Justification::right))
        wider.setRight (bounds.getRight());
    if (! just.testFlags (juce::Justification::left))
        wider.setLeft (bounds.getX());
    if (whole (wider))
        return wider;
    // The border on the other side too, only where that keeps a text of the program's whole: a
    // name (a row of a grid) and a text that is cut anyway keep their edge in line with their
    // neighbours'.
    const auto full = wider.withLeft (bounds.getX()).withRight (bounds.getRight());
    return ! isName (label) && whole (full) ? full : wider;
}

Layout fitLabel (juce::Label& label)
{
    const auto area = labelTextArea (label).toFloat();
    return fit (label.getText(), label.getLookAndFeel().getLabelFont (label), area.getWidth(), area.getHeight(), narrowestFor (label));
}

void markAsName (juce::Label& label, bool name)
{
    if (name)
        label.getProperties().set (namesProperty, true);
    else
        label.getProperties().remove (namesProperty);
}

bool isName (const juce::Label& label)
{
    return (bool) label.getProperties().getWithDefault (namesProperty, false);
}

void allowNarrowerLetters (juce::Label& label)
{
    label.getProperties().set (narrowerProperty, true);
}

float narrowestFor (const juce::Label& label)
{
    return isName (label) || (bool) label.getProperties().getWithDefault (narrowerProperty, false) ? narrowestScale : 1.0f;
}

namespace
{
std::atomic<bool> recordingOn { false };
std::mutex recordsLock;
std::vector<Record> records;

juce::String classNameOf (const juce::Component& c)
{
    const char* mangled = typeid (c).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled != nullptr)
        return demangled.get();
#endif
    return mangled;
}

/** The panel a component is drawn on: the nearest component holding it whose class is the
    program's (a plain framework component, such as a card, belongs to the panel around it). */
juce::String panelOf (const juce::Component& c)
{
    const juce::Component* last = &c;
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (const auto name = classNameOf (*p); ! name.startsWith ("juce::"))
            return name;
        last = p;
    }
    return last != &c ? classNameOf (*last) : juce::String ("(no panel)");
}

/** Keeps `record` of a text drawn on `component`, with the panel and widget it names, once. */
void keepRecord (const juce::Component& component, Record record)
{
    if (! recordingOn)
        return;
    record.panel = panelOf (component);
    record.widget = classNameOf (component);
    if (component.getName().isNotEmpty())
        record.widget << " \"" << component.getName() << "\"";
    const std::lock_guard<std::mutex> lock (recordsLock);
    for (auto& r : records)
        if (r.kind == record.kind && r.text == record.text && r.neighbour == record.neighbour && r.panel == record.panel
            && r.widget == record.widget && r.box == record.box)
            return;
    records.push_back (std::move (record));
}


/** The tick box of a toggle beside a label, in the toggle's parent's coordinates: a small square
    picture toggle as a whole, the box at the left of a toggle that draws its own word; none for
    a toggle too large to be a tick box (a picture button a caption stands on). */
std::optional<juce::Rectangle<float>> tickBoxOf (const juce::ToggleButton& toggle)
{
    auto bounds = toggle.getBounds().toFloat();
    if (toggle.getButtonText().isNotEmpty())
        bounds = bounds.withWidth (bounds.getHeight());
    if (bounds.getWidth() > 40.0f || bounds.getHeight() > 40.0f || std::abs (bounds.getWidth() - bounds.getHeight()) > 4.0f)
        return std::nullopt;
    return bounds;
}

/** Records the label's words standing within tickBoxGap of (or on) a tick box beside them. */
void recordAgainstTickBoxes (const juce::Label& label, const Layout& layout, juce::Rectangle<float> area)
{
    auto* parent = label.getParentComponent();
    if (parent == nullptr)
        return;
    const auto ink = inkOf (layout, area, label.getJustificationType()) + label.getPosition().toFloat();
    for (auto* sibling : parent->getChildren())
    {
        auto* toggle = dynamic_cast<juce::ToggleButton*> (sibling);
        if (toggle == nullptr || ! toggle->isVisible())
            continue;
        const auto box = tickBoxOf (*toggle);
        // A word drawn on a button is its caption, not a word beside a box.
        if (! box || box->contains (ink.getCentre()) || box->getY() >= ink.getBottom() || ink.getY() >= box->getBottom())
            continue;
        const float gap = ink.getCentreX() >= box->getCentreX() ? ink.getX() - box->getRight() : box->getX() - ink.getRight();
        if (gap < tickBoxGap)
            keepRecord (label, { Record::Kind::againstBox, label.getText(), {}, {}, area.getSmallestIntegerContainer(), isName (label) });
    }
}

/** Where a label's text stands, in its parent's coordinates. */
juce::Rectangle<float> inkInParent (juce::Label& label, const Layout& layout, juce::Rectangle<float> area)
{
    return inkOf (layout, area, label.getJustificationType()) + label.getPosition().toFloat();
}

/** Records the label's words standing closer than neighbourGapInSpaces to the words of another
    label beside them on one line, once for the pair (on the left one). */
void recordAgainstNeighbours (juce::Label& label, const Layout& layout, juce::Rectangle<float> area)
{
    auto* parent = label.getParentComponent();
    if (parent == nullptr)
        return;
    const auto ink = inkInParent (label, layout, area);
    const auto spaceOf = [] (const juce::Font& font) { return font.getStringWidthFloat (" "); };
    // Only labels whose boxes come near the words are measured: a space is narrower than its
    // font is high, and a neighbour's font is seldom twice as high.
    const float reach = neighbourGapInSpaces * 2.0f * layout.font.getHeight();
    // Words a sibling above them hides (a list row under a progress card) are not read beside
    // anything.
    const auto& children = parent->getChildren();
    const auto hidden = [&children] (const juce::Component& c, juce::Rectangle<float> words)
    {
        for (int i = children.indexOf (const_cast<juce::Component*> (&c)) + 1; i > 0 && i < children.size(); ++i)
            if (auto* above = children[i]; above->isVisible() && dynamic_cast<juce::Label*> (above) == nullptr
                                               && above->getBounds().toFloat().contains (words))
                return true;
        return false;
    };
    if (hidden (label, ink))
        return;
    for (auto* sibling : children)
    {
        auto* other = dynamic_cast<juce::Label*> (sibling);
        if (other == nullptr || other == &label || ! other->isVisible() || other->getText().trim().isEmpty()
            || other->isBeingEdited() || ! other->getBounds().toFloat().intersects (ink.expanded (reach, 0.0f)))
            continue;
        const auto otherArea = labelTextArea (*other).toFloat();
        const auto otherLayout = fitLabel (*other);
        const auto otherInk = inkInParent (*other, otherLayout, otherArea);
        if (hidden (*other, otherInk))
            continue;
        // One line: the two texts share at least half the height of the lower of them.
        const float shared = juce::jmin (ink.getBottom(), otherInk.getBottom()) - juce::jmax (ink.getY(), otherInk.getY());
        if (shared < 0.5f * juce::jmin (ink.getHeight(), otherInk.getHeight()))
            continue;
        // Recorded on the left one of the two (the one whose words start first).
        if (otherInk.getX() < ink.getX() || (otherInk.getX() == ink.getX() && other < &label))
            continue;
        const float gap = otherInk.getX() - ink.getRight();
        if (gap < neighbourGapInSpaces * juce::jmax (spaceOf (layout.font), spaceOf (otherLayout.font)))
        {
            Record record { Record::Kind::againstWords, label.getText(), {}, {}, area.getSmallestIntegerContainer(), isName (label) };
            record.neighbour = other->getText();
            record.room = gap;
            keepRecord (label, std::move (record));
        }
    }
}
} // namespace

juce::String Record::describe() const
{
    const char* what = kind == Kind::cut          ? "cut"
                     : kind == Kind::brokenWord   ? "a word broken between its letters"
                     : kind == Kind::linesTouch   ? "lines touching"
                     : kind == Kind::againstBox   ? "against a tick box"
                     : kind == Kind::badBreak     ? "a line starts where no line may start"
                     : kind == Kind::inkCut       ? "letters cut by the edge of its box"
                                                  : "reads as one phrase with";
    juce::String line = juce::String (isName ? "name " : "text ") + "\"" + text.replace ("\n", "|") + "\": " + what;
    if (kind == Kind::againstWords)
        line << " \"" << neighbour.replace ("\n", "|") << "\" " << juce::String (room, 1) << " px beside it";
    if (kind == Kind::badBreak)
        line << " (\"" << this->line << "\")";
    if (kind == Kind::inkCut)
        line << " (" << juce::String (room, 1) << " px past it)";
    return line + " in " + widget + " " + box.toString() + " on " + panel;
}

void setRecording (bool on)
{
    recordingOn = on;
}

bool isRecording()
{
    return recordingOn;
}

void addRecord (const juce::Component& component, Record::Kind kind, const juce::String& text, juce::Rectangle<int> box, bool name)
{
    keepRecord (component, { kind, text, {}, {}, box, name });
}

void recordLayout (const juce::Component& component, const Layout& layout, const juce::String& text, juce::Rectangle<int> box, bool name)
{
    if (! recordingOn || text.trim().isEmpty())
        return;
    if (! layout.fits)
        addRecord (component, Record::Kind::cut, text, box, name);
    else if (layout.brokenWord)
        addRecord (component, Record::Kind::brokenWord, text, box, name);
    if (layout.lines.size() > 1 && layout.lineGap <= 0.0f)
        addRecord (component, Record::Kind::linesTouch, text, box, name);
    if (const int bad = badBreakIn (layout); bad >= 0)
    {
        Record record { Record::Kind::badBreak, text, {}, {}, box, name };
        record.line = layout.lines[bad];
        keepRecord (component, std::move (record));
    }
}

void recordInk (const juce::Component& component, const Layout& layout, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification, bool name)
{
    if (! recordingOn || text.trim().isEmpty())
        return;
    const auto bounds = component.getLocalBounds().toFloat();
    const auto ink = letterInkOf (arrange (layout, area, justification, bounds), layout.font);
    const float past = juce::jmax (bounds.getX() - ink.getX(), bounds.getY() - ink.getY(), ink.getRight() - bounds.getRight(),
                                   ink.getBottom() - bounds.getBottom());
    if (ink.isEmpty() || past <= inkSlack)
        return;
    Record record { Record::Kind::inkCut, text, {}, {}, area.getSmallestIntegerContainer(), name };
    record.room = past;
    keepRecord (component, std::move (record));
}

std::vector<Record> takeRecords()
{
    const std::lock_guard<std::mutex> lock (recordsLock);
    return std::exchange (records, {});
}

void drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    if (! label.isBeingEdited())
    {
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        const auto layout = fitLabel (label);
        const auto area = labelTextArea (label).toFloat();
        draw (g, layout, area, label.getJustificationType(), label.getLocalBounds().toFloat());
        if (recordingOn && label.getText().trim().isNotEmpty())
        {
            recordLayout (label, layout, label.getText(), area.getSmallestIntegerContainer(), isName (label));
            recordInk (label, layout, label.getText(), area, label.getJustificationType(), isName (label));
            recordAgainstTickBoxes (label, layout, area);
            recordAgainstNeighbours (label, layout, area);
        }
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }
    g.drawRect (label.getLocalBounds());
}
juce::Rectangle<float> inkOf (const Layout& layout, juce::Rectangle<float> area, juce::Justification just)
{
    float width = 0.0f;
    for (auto& line : layout.lines)
        width = juce::jmax (width, layout.font.getStringWidthFloat (line));
    const float height = layout.height();
    const float x = just.testFlags (juce::Justification::left)    ? area.getX()
                  : just.testFlags (juce::Justification::right)   ? area.getRight() - width
                                                                  : area.getCentreX() - width * 0.5f;
    const float y = just.testFlags (juce::Justification::top)     ? area.getY()
                  : just.testFlags (juce::Justification::bottom)  ? area.getBottom() - height
                                                                  : area.getCentreY() - height * 0.5f;
    return { x, y, width, height };
}

} // namespace textfit
