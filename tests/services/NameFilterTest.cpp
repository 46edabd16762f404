/*
 * Runs two string helpers of CommonCode, the IR name filter and the splitter, over tables of
 * inputs and expected results. Each row's label or text is put in the trace, so a failure names
 * its row.
 */
#include <gtest/gtest.h>
#include "app/CommonCode.h"

namespace
{
struct FilterCase
{
    const char* label;
    juce::String input;
    const char* ir;      // censorStrWithOutSymbolIR
};

// Builds a string from code points, which keeps non-ASCII and control characters out of the
// source.
juce::String chars (std::initializer_list<juce::juce_wchar> codes)
{
    juce::String s;
    for (auto c : codes)
        s << juce::String::charToString (c);
    return s;
}

TEST (NameFilters, TheIRFilterKeepsOnlyItsOwnCharacters)
{
    // The filter looks at a character's low byte: 0x141 becomes 0x41, 'A', and 0x4e2d becomes
    // 0x2d, '-', both allowed. 0x100 leaves zero and is dropped.
    const FilterCase cases[] = {
        { "empty", "", "" },
        { "nothing allowed", chars ({ 0xe9, 0xfc, 0x09 }), "" },
        { "blanks at both ends", " Lead 1 ", " Lead 1 " },
        { "low line", "a_b", "a_b" },
        { "ampersand", "R&B", "RB" },
        { "tilde and plus", "x~+y", "xy" },
        { "punctuation of the plain set", "Hi!',.:?@-", "Hi.:-" },
        { "latin-1 letters dropped", chars ({ 'C', 0xe4, 'f', 0xe9 }), "Cf" },
        { "wide characters by their low byte", chars ({ 'L', 0x141, 0x4e2d, 'x' }), "LA-x" },
        { "control characters", chars ({ 'a', 0x09, 'b', 0x0a, 'c', 0x7f }), "abc" },
        { "wide character with a zero low byte", chars ({ 'a', 0x100, 'b' }), "ab" },
        { "brackets and slash", "(a)/[b]", "ab" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (CommonCode::censorStrWithOutSymbolIR (c.input), juce::String (c.ir));
    }
}

TEST (StringSplit, KeepsEmptyPiecesAndAlwaysHasOneMoreThanSeparators)
{
    struct Case { const char* text; const char* sep; juce::StringArray expected; };
    // Two neighbouring separators enclose an empty piece, so "a  b" has two separators and three
    // pieces.
    const Case cases[] = {
        { "3 17", " ", { "3", "17" } },
        { "a  b", " ", { "a", "", "b" } },
        { "a ", " ", { "a", "" } },
        { "", " ", { "" } },
        { "word", " ", { "word" } },
        { "2.6.10.9", ".", { "2", "6", "10", "9" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (CommonCode::stringSplit (c.text, c.sep), c.expected);
    }
}
} // namespace
