/*
 * Checks the fixed geometry and the small text rules behind the preset panels, without opening a
 * window or a device. The layout tests fetch a model's table through gridLayout or dialogLayout,
 * turn row numbers into rectangles with rowBounds and go back from points to rows with rowAt.
 * Expected coordinates are written out as literals rather than computed, so moving a panel element
 * means changing the matching numbers here too. The last two tests cover the name filter and the
 * growing dots of the restore message. No state passes from one test to another.
 */
#include "panels/presets/PresetPanelLayout.h"
#include "catalogue/DeviceId.h"
#include "catalogue/ModelCatalogueData.h"

#include <gtest/gtest.h>

using namespace presetpanels;

namespace
{
TEST (PresetLayout, RowsStandWhereEachModelsOverlayPutsThem)
{
    struct Case { const char* label; GridKind kind; int deviceId; int row; juce::Rectangle<int> bounds; };
    // The rows are chosen at column breaks, where an index slip shows. Ostra has 32 rows a column
    // at a pitch of 20, so row 127 is the 32nd of its column: 8 + 31 * 20 = 628. OstraPlus has 33,
    // so row 99 = 3 * 33 is back at y 8. Elvar's list has 22 at a pitch of 24, but its third user
    // column stops after row 63 and factory row 64 starts a new column at the top.
    const Case cases[] = {
        { "Ostra list, first row", GridKind::list, DEVICE_ID_OSTRA, 0, { 387, 8, 140, 18 } },
        { "Ostra list, top of column 2", GridKind::list, DEVICE_ID_OSTRA, 32, { 530, 8, 140, 18 } },
        { "Ostra list, last row", GridKind::list, DEVICE_ID_OSTRA, 127, { 832, 628, 140, 18 } },
        { "OstraPlus list, last of column 1", GridKind::list, DEVICE_ID_OSTRAPLUS, 32, { 387, 648, 140, 18 } },
        { "OstraPlus list, 34A", GridKind::list, DEVICE_ID_OSTRAPLUS, 99, { 832, 8, 140, 18 } },
        { "OstraPlus list, last row", GridKind::list, DEVICE_ID_OSTRAPLUS, 125, { 832, 528, 140, 18 } },
        { "Ostra export", GridKind::exportPresets, DEVICE_ID_OSTRA, 33, { 531, 61, 140, 18 } },
        { "OstraPlus export, last row", GridKind::exportPresets, DEVICE_ID_OSTRAPLUS, 125, { 833, 561, 140, 18 } },
        { "Ostra import", GridKind::importPreset, DEVICE_ID_OSTRA, 64, { 501, 45, 140, 18 } },
        { "OstraPlus import", GridKind::importPreset, DEVICE_ID_OSTRAPLUS, 1, { 199, 57, 140, 18 } },
        { "Cindra list, first factory row", GridKind::list, DEVICE_ID_CINDRA, 36, { 685, 8, 125, 18 } },
        { "BorelPlus list, last row", GridKind::list, DEVICE_ID_BORELPLUS, 71, { 825, 416, 125, 18 } },
        { "Borel list, row 19", GridKind::list, DEVICE_ID_BOREL, 19, { 520, 32, 110, 18 } },
        { "Elvar list, user column 3", GridKind::list, DEVICE_ID_ELVAR, 44, { 443, 8, 110, 18 } },
        { "Elvar list, first factory row", GridKind::list, DEVICE_ID_ELVAR, 64, { 608, 8, 110, 18 } },
        { "Elvar list, last row", GridKind::list, DEVICE_ID_ELVAR, 127, { 848, 464, 110, 18 } },
        { "Cindra save-as, 5C heads column 2", GridKind::saveAs, DEVICE_ID_CINDRA, 18, { 831, 8, 125, 18 } },
        { "Borel save-as, 5B ends column 1", GridKind::saveAs, DEVICE_ID_BOREL, 17, { 725, 416, 110, 18 } },
        { "Borel save-as, 5C", GridKind::saveAs, DEVICE_ID_BOREL, 18, { 845, 8, 110, 18 } },
        { "Elvar save-as, slot 36", GridKind::saveAs, DEVICE_ID_ELVAR, 36, { 735, 104, 110, 18 } },
        { "Elvar save-as, 16D", GridKind::saveAs, DEVICE_ID_ELVAR, 63, { 855, 368, 110, 18 } },
        { "BorelPlus export, last row", GridKind::exportPresets, DEVICE_ID_BORELPLUS, 35, { 834, 450, 125, 18 } },
        { "Borel export, row 20", GridKind::exportPresets, DEVICE_ID_BOREL, 20, { 845, 90, 110, 18 } },
        { "Elvar export, last row", GridKind::exportPresets, DEVICE_ID_ELVAR, 63, { 840, 402, 110, 18 } },
        { "Cindra import, last row", GridKind::importPreset, DEVICE_ID_CINDRA, 35, { 634, 464, 125, 18 } },
        { "Borel import, last row", GridKind::importPreset, DEVICE_ID_BOREL, 35, { 629, 464, 110, 18 } },
        { "Elvar import, last row", GridKind::importPreset, DEVICE_ID_ELVAR, 63, { 627, 549, 110, 18 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto* layout = gridLayout (c.kind, c.deviceId);
        // Stops the test here on a missing layout, because the next lines dereference the pointer.
        ASSERT_NE (layout, nullptr);
        EXPECT_EQ (rowBounds (*layout, c.row), c.bounds);
        EXPECT_TRUE (layout->card.contains (c.bounds));
    }
}

// Complements the sampled coordinates above: it knows no positions, but walks the catalogue, so a
// model added there is checked without a new table entry.
TEST (PresetLayout, EveryRowOfEveryOverlayLiesOnItsCardWithoutOverlap)
{
    for (const auto& model : lumen::catalogue::models())
        for (auto kind : { GridKind::list, GridKind::saveAs, GridKind::exportPresets, GridKind::importPreset })
        {
            SCOPED_TRACE (juce::String (model.portText) + " kind " + juce::String ((int) kind));
            auto* layout = gridLayout (kind, model.deviceId);
            ASSERT_NE (layout, nullptr);
            // Starts empty for each grid, since rows of different panels may share coordinates.
            juce::RectangleList<int> taken;
            for (int r = 0; r < layout->rows; ++r)
            {
                const auto b = rowBounds (*layout, r);
                // An empty rectangle intersects nothing and would slip through the overlap check
                // below.
                ASSERT_FALSE (b.isEmpty()) << r;
                EXPECT_TRUE (layout->card.contains (b)) << r;
                // Must come before the row is added, or the row would collide with itself. Rows
                // that merely touch do not count as overlapping.
                EXPECT_FALSE (taken.intersects (b)) << r;
                taken.add (b);
                // The top left corner belongs to the row, so rowAt has to give back the index
                // rowBounds was asked for.
                EXPECT_EQ (rowAt (*layout, b.getPosition()), r);
            }
        }
    // The save-as grid, the export and the import panel offer the user bank only.
    for (auto kind : { GridKind::saveAs, GridKind::exportPresets, GridKind::importPreset })
    {
        // Elvar's list runs to row 127 with its factory rows from 64 on, which leaves rows 0 to 63
        // here. Ostra has no factory rows in its list and keeps all 128.
        EXPECT_EQ (gridLayout (kind, DEVICE_ID_ELVAR)->rows, 64);
        EXPECT_EQ (gridLayout (kind, DEVICE_ID_CINDRA)->rows, 36);
        EXPECT_EQ (gridLayout (kind, DEVICE_ID_BOREL)->rows, 36);
        EXPECT_EQ (gridLayout (kind, DEVICE_ID_OSTRA)->rows, 128);
    }
    // An id without a layout gives null, not some other model's grid.
    EXPECT_EQ (gridLayout (GridKind::list, 99), nullptr);
}

TEST (PresetLayout, EachOverlayStartsItsOwnRowsInTheHeadColour)
{
    // Not always the column tops: OstraPlus keeps Ostra's rows in its longer columns, and the
    // models with a factory bank mark rows of their own choosing.
    using Heads = std::vector<int>;
    struct Case { int deviceId; Heads list, saveAs, exportPresets, importPreset; };
    // Two entries that are not column tops: OstraPlus row 32 is the last of its 33-row first
    // column, and Elvar's save-as row 36 is the fifth of its third column, 36 = 2 * 16 + 4.
    const Case cases[] = {
        { DEVICE_ID_OSTRA,     { 0, 32, 64, 96 }, { 0, 32, 64, 96 }, { 0, 32, 64, 96 }, { 0, 32, 64, 96 } },
        { DEVICE_ID_OSTRAPLUS, { 0, 32, 64, 96 }, { 0, 32, 64, 96 }, { 0, 32, 64, 96 }, { 0, 32, 64, 96 } },
        { DEVICE_ID_CINDRA,    { 0, 64 },         { 0 },             { 0, 32 },         { 0, 16, 32 } },
        { DEVICE_ID_BORELPLUS, { 0, 64 },         { 0 },             { 0, 32 },         { 0, 16, 32 } },
        { DEVICE_ID_BOREL,     { 0 },             { 0 },             { 0 },             { 0 } },
        { DEVICE_ID_ELVAR,     { 0, 64 },         { 0, 36 },         { 0, 32 },         { 0, 16, 32, 48 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.deviceId);
        // Vector equality also compares length and order, so a surplus or misplaced head row
        // fails.
        EXPECT_EQ (gridLayout (GridKind::list, c.deviceId)->headRows, c.list);
        EXPECT_EQ (gridLayout (GridKind::saveAs, c.deviceId)->headRows, c.saveAs);
        EXPECT_EQ (gridLayout (GridKind::exportPresets, c.deviceId)->headRows, c.exportPresets);
        EXPECT_EQ (gridLayout (GridKind::importPreset, c.deviceId)->headRows, c.importPreset);
    }
}

TEST (PresetLayout, HitTestTakesLeftAndTopEdgesOnly)
{
    // Row 0 is { 387, 8, 140, 18 }, which covers x 387 to 526 and y 8 to 25. The pitch of 20
    // leaves y 26 and 27 to no row, and row 1 begins at 28. A point outside the rows gives -1.
    const auto& l = *gridLayout (GridKind::saveAs, DEVICE_ID_OSTRA);
    EXPECT_EQ (rowAt (l, { 387, 8 }), 0);
    EXPECT_EQ (rowAt (l, { 527, 8 }), -1);    // right edge
    EXPECT_EQ (rowAt (l, { 387, 26 }), -1);   // the gap under row 0
    EXPECT_EQ (rowAt (l, { 387, 28 }), 1);
    EXPECT_EQ (rowAt (l, { 300, 300 }), -1);
}

TEST (PresetLayout, ExportAndImportControlsStandWhereEachModelsPanelPutsThem)
{
    // selectAll is read from the export layout, title and buttonsY from the import layout.
    struct Case { int deviceId; juce::Rectangle<int> selectAll, title; int buttonsY; };
    const Case cases[] = {
        { DEVICE_ID_OSTRA, { 394, 6, 175, 30 }, { 215, 14, 550, 25 }, 688 },
        { DEVICE_ID_OSTRAPLUS, { 394, 6, 175, 30 }, { 215, 8, 550, 25 }, 702 },
        // The box ends 8 pixels before the Export button (837, 4, 124, 33).
        { DEVICE_ID_CINDRA, { 691, 6, 138, 30 }, { 240, 228, 500, 25 }, 508 },
        { DEVICE_ID_BORELPLUS, { 691, 6, 138, 30 }, { 215, 228, 550, 25 }, 508 },
        { DEVICE_ID_BOREL, { 730, 6, 99, 30 }, { 240, 240, 500, 25 }, 492 },
        { DEVICE_ID_ELVAR, { 484, 6, 175, 30 }, { 240, 145, 500, 25 }, 586 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.deviceId);
        const auto& exportPanel = *gridLayout (GridKind::exportPresets, c.deviceId);
        const auto& importPanel = *gridLayout (GridKind::importPreset, c.deviceId);
        EXPECT_EQ (exportPanel.selectAll, c.selectAll);
        EXPECT_TRUE (exportPanel.card.contains (exportPanel.selectAll));
        EXPECT_FALSE (exportPanel.selectAll.intersects (exportButtonBounds (exportPanel)));
        EXPECT_EQ (importPanel.title, c.title);
        EXPECT_EQ (importPanel.buttonsY, c.buttonsY);
        // The title stands clear of the card's top edge and of the first row.
        EXPECT_GE (importPanel.title.getY(), importPanel.card.getY() + 4);
        // getBottom is the first y below the title, so a title ending exactly where row 0 begins
        // still passes.
        EXPECT_LE (importPanel.title.getBottom(), rowBounds (importPanel, 0).getY());
        // The strip has the same x and size for every model and only its height on the card
        // varies. OstraPlus needs the deepest card, reaching at least 702 + 33 = 735.
        EXPECT_TRUE (importPanel.card.contains (juce::Rectangle<int> (330, c.buttonsY, 320, 33)));
    }
}

TEST (PresetLayout, TheRestoreMessageTextStandsOnItsCardByModel)
{
    struct Case { int deviceId; juce::Rectangle<int> label; bool centred; float height; };
    // The card is the same for these models, but the label is not. Cindra and BorelPlus fill the
    // card with it, while Ostra and Elvar inset it to x 353 up to 628 on a card spanning 290 to
    // 690. Elvar still centres its text there, so bounds and centring are independent settings.
    const Case cases[] = {
        { DEVICE_ID_OSTRA, { 353, 281, 275, 130 }, false, 21.0f },
        { DEVICE_ID_CINDRA, { 290, 281, 400, 130 }, true, 23.0f },
        { DEVICE_ID_BORELPLUS, { 290, 281, 400, 130 }, true, 23.0f },
        { DEVICE_ID_ELVAR, { 353, 281, 275, 130 }, true, 23.0f },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.deviceId);
        const auto& d = dialogLayout (c.deviceId);
        EXPECT_EQ (d.restoreCard, juce::Rectangle<int> (290, 281, 400, 130));
        EXPECT_EQ (d.restoreLabel, c.label);
        EXPECT_EQ (d.restoreCentred, c.centred);
        EXPECT_EQ (d.restoreFontHeight, c.height);
    }
}

TEST (PresetNames, OnlyPrintableAsciiSurvivesAndTheNameIsCut)
{
    struct Case { const char* label; juce::String typed; juce::String last; juce::String kept; };
    // Builds the text from character codes, so the control and wide characters do not depend on
    // the encoding of this source.
    const auto wide = [] (std::initializer_list<juce::juce_wchar> codes) {
        juce::String s;
        for (auto c : codes)
            s << juce::String::charToString (c);
        return s;
    };
    // A character is first cut to its low byte, then kept if that is printable ASCII: 0x141
    // becomes 0x41, "A", while 0x4e00, 0x6587 and 0xe9 give 0x00, 0x87 and 0xe9 and are dropped.
    // When nothing remains, the last name is returned instead.
    const Case cases[] = {
        { "plain", "Lead", "Old", "Lead" },
        { "cut to sixteen", "Twenty Two Chars Long!", "Old", "Twenty Two Chars" },
        { "wide letter reduced to its low byte", wide ({ 'L', 0x141, 'x' }), "Old", "LAx" },
        { "control characters and DEL dropped", wide ({ 'a', 0x09, 'b', 0x7f, 'c' }), "Old", "abc" },
        { "nothing left keeps the last name", wide ({ 0x4e00, 0x6587, 0xe9 }), "Old", "Old" },
        { "empty keeps the last name", "", "Old", "Old" },
        { "sixteen exactly", "0123456789ABCDEF", "Old", "0123456789ABCDEF" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (acceptedPresetName (c.typed, c.last, 16), c.kept);
    }
}

TEST (RestoreMessage, DotsGrowEveryTickAndStartAgainAfterThree)
{
    // The bare text appears at tick 0 alone. From then on the count cycles through one, two and
    // three, so tick 4 shows one dot again, not none.
    const char* expected[] = { "", ".", "..", "...", ".", "..", "...", "." };
    for (int tick = 0; tick < 8; ++tick)
        EXPECT_EQ (restoreDots (tick), juce::String (expected[tick])) << tick;
}
} // namespace
