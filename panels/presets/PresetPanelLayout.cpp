#include "PresetPanelLayout.h"
#include "catalogue/DeviceId.h"

#include <algorithm>

#include <map>

namespace presetpanels
{
namespace
{
using R = juce::Rectangle<int>;

GridLayout ostraList()
{
    GridLayout g;
    g.card = { 368, 0, 610, 654 };
    g.rows = g.groupSize = 128;
    g.rowsPerColumn = 32;
    g.columnX = { 387, 530, 689, 832 };
    g.firstRowY = 8;
    g.separators = { R (675, 16, 1, 622) };
    g.headRows = { 0, 32, 64, 96 };
    return g;
}

/** An Ostra overlay as OstraPlus has it: three presets a bank, so 126 rows in whole banks of
    33 a column, and no separator. The head colour stays on rows 0, 32, 64 and 96 as on Ostra,
    which with the longer columns are 1A, 11C, 22B and 33A, not the column tops. */
GridLayout threePerBank (GridLayout g, R card)
{
    g.card = card;
    g.rows = g.groupSize = 126;
    g.rowsPerColumn = 33;
    g.separators.clear();
    return g;
}

GridLayout ostraPlusList() { return threePerBank (ostraList(), { 368, 0, 610, 674 }); }

/** The models with a user and a factory bank: two columns a bank, a line between the banks. */
GridLayout bankedList (R card, int userPresets, int rowsPerColumn, std::vector<int> xs, int rowWidth,
                       R separator, R userIcon, R factoryIcon, std::vector<int> heads)
{
    GridLayout g;
    g.card = card;
    g.rows = userPresets * 2;
    g.groupSize = userPresets;
    g.rowsPerColumn = rowsPerColumn;
    g.columnX = std::move (xs);
    g.firstRowY = 8;
    g.rowStep = 24;
    g.rowWidth = rowWidth;
    g.separators = { separator };
    g.groupIcons = { userIcon, factoryIcon };
    g.headRows = std::move (heads);
    return g;
}

GridLayout cindraList()
{
    return bankedList ({ 320, 0, 655, 448 }, 36, 18, { 352, 492, 685, 825 }, 125,
                       { 651, 16, 1, 415 }, { 330, 8, 15, 14 }, { 661, 9, 15, 14 }, { 0, 64 });
}

GridLayout borelList()
{
    return bankedList ({ 372, 0, 556, 442 }, 36, 18, { 400, 520, 675, 795 }, 110,
                       { 648, 16, 1, 415 }, { 380, 8, 15, 14 }, { 658, 9, 13, 14 }, { 0 });
}

GridLayout elvarList()
{
    return bankedList ({ 170, 0, 805, 545 }, 64, 22, { 203, 323, 443, 608, 728, 848 }, 110,
                       { 581, 16, 1, 510 }, { 183, 8, 15, 14 }, { 591, 9, 13, 14 }, { 0, 64 });
}

/** A grid of one group of user slots in whole columns, as the save-as, export and import
    overlays of the models with a factory bank have it. */
GridLayout userGrid (R card, int rows, int rowsPerColumn, std::vector<int> xs, int firstRowY, int rowWidth,
                     std::vector<int> heads)
{
    GridLayout g;
    g.card = card;
    g.rows = g.groupSize = rows;
    g.rowsPerColumn = rowsPerColumn;
    g.columnX = std::move (xs);
    g.firstRowY = firstRowY;
    g.rowStep = 24;
    g.rowWidth = rowWidth;
    g.headRows = std::move (heads);
    return g;
}

std::vector<int> columnsFrom (int x, int step, int count)
{
    std::vector<int> xs;
    for (int c = 0; c < count; ++c)
        xs.push_back (x + step * c);
    return xs;
}

/** The save-as grid: the user slots on a card of their own, the user icon at its corner. */
GridLayout saveAsGrid (R card, int iconX, int rowsPerColumn, std::vector<int> xs, int rowWidth, std::vector<int> heads)
{
    const int rows = rowsPerColumn * (int) xs.size();
    auto g = userGrid (card, rows, rowsPerColumn, std::move (xs), 8, rowWidth, std::move (heads));
    g.groupIcons = { R (iconX, 8, 15, 14) };
    return g;
}

/** The export panel of the models with a factory bank: the user slots under the Select All line. */
GridLayout exportGrid (R card, int rows, int rowsPerColumn, int x, int step, int rowWidth, R selectAll, std::vector<int> heads)
{
    auto g = userGrid (card, rows, rowsPerColumn, columnsFrom (x, step, (rows + rowsPerColumn - 1) / rowsPerColumn), 42,
                       rowWidth, std::move (heads));
    g.selectAll = selectAll;
    return g;
}

/** The import panel: a title above the user slots, the Import and Cancel buttons below. */
GridLayout importGrid (R card, int rows, int rowsPerColumn, int x, int step, int firstRowY, int rowWidth, R title,
                       float titleHeight, int buttonsY, std::vector<int> heads)
{
    auto g = userGrid (card, rows, rowsPerColumn, columnsFrom (x, step, (rows + rowsPerColumn - 1) / rowsPerColumn), firstRowY,
                       rowWidth, std::move (heads));
    g.title = title;
    g.titleFontHeight = titleHeight;
    g.buttonsY = buttonsY;
    return g;
}

/** The export panel of the Ostra models: the list one row lower, under the Select All line, on
    a longer card. */
GridLayout exportFrom (GridLayout g, int dy, int dx, int extraHeight)
{
    g.card = g.card.withHeight (g.card.getHeight() + extraHeight);
    g.firstRowY += dy;
    for (auto& x : g.columnX)
        x += dx;
    for (auto& s : g.separators)
        s = s.translated (dx, dy);
    for (auto& i : g.groupIcons)
        i = i.translated (dx, dy);
    g.selectAll = { g.card.getX() + 26, g.card.getY() + 6, 175, 30 };
    return g;
}

GridLayout ostraImport()
{
    auto g = ostraList();
    g.card = { 163, 10, 655, 718 };
    g.columnX = { 199, 342, 501, 644 };
    g.firstRowY = 45;
    g.separators = { R (480, 55, 1, 622) };
    return g;
}

GridLayout ostraPlusImport()
{
    // The longer columns take the card from the overlay's top edge; the title keeps 8 px of the
    // card above it and the rows a little air below it.
    auto g = threePerBank (ostraImport(), { 163, 0, 655, 752 });
    g.firstRowY = 37;
    return g;
}

/** The Ostra models' import title and buttons. */
GridLayout withImportControls (GridLayout g, int titleY, int buttonsY)
{
    g.title = { 215, titleY, 550, 25 };
    g.buttonsY = buttonsY;
    return g;
}

struct ModelLayouts
{
    GridLayout list, saveAs, exportPresets, importPreset;
};

/** The Ostra models, whose list is all user presets: the save-as grid is the list. */
ModelLayouts ostraFamily (GridLayout list, GridLayout importPreset, int importTitleY, int importButtonsY)
{
    ModelLayouts m;
    m.saveAs = list;
    m.exportPresets = exportFrom (list, 33, 1, 36);
    m.importPreset = withImportControls (std::move (importPreset), importTitleY, importButtonsY);
    m.list = std::move (list);
    return m;
}

constexpr int cx = 490, cy = 384;   // the centre of the 980 x 768 overlay

const std::map<int, ModelLayouts>& layouts()
{
    static const std::map<int, ModelLayouts> table = [] {
        std::map<int, ModelLayouts> t;
        t[DEVICE_ID_OSTRA] = ostraFamily (ostraList(), ostraImport(), 14, 688);
        t[DEVICE_ID_OSTRAPLUS] = ostraFamily (ostraPlusList(), ostraPlusImport(), 8, 702);

        ModelLayouts cindra;
        cindra.list = cindraList();
        cindra.saveAs = saveAsGrid ({ 655, 0, 320, 450 }, 663, 18, { 686, 831 }, 125, { 0 });
        cindra.exportPresets = exportGrid ({ 680, 0, 295, 480 }, 36, 18, 696, 138, 125, { 691, 6, 175, 30 }, { 0, 32 });
        cindra.importPreset = importGrid ({ cx - 290, cy - 175, 580, 350 }, 36, 9, 220, 138, 272, 125, { cx - 250, 228, 500, 25 },
                                          18.0f, 508, { 0, 16, 32 });
        t[DEVICE_ID_CINDRA] = cindra;
        // BorelPlus has Cindra's overlays with a wider import title.
        auto borelPlus = cindra;
        borelPlus.importPreset.title = { cx - 275, 228, 550, 25 };
        t[DEVICE_ID_BORELPLUS] = borelPlus;

        ModelLayouts borel;
        borel.list = borelList();
        borel.saveAs = saveAsGrid ({ 695, 0, 280, 442 }, 705, 18, { 725, 845 }, 110, { 0 });
        borel.exportPresets = exportGrid ({ 695, 0, 280, 480 }, 36, 18, 725, 120, 110, { 730, 6, 175, 30 }, { 0 });
        borel.importPreset = importGrid ({ cx - 260, cy - 150, 520, 300 }, 36, 9, 245, 128, 272, 110, { cx - 250, 240, 500, 25 },
                                         16.0f, 492, { 0 });
        t[DEVICE_ID_BOREL] = borel;

        ModelLayouts elvar;
        elvar.list = elvarList();
        elvar.saveAs = saveAsGrid ({ 465, 0, 510, 400 }, 475, 16, { 495, 615, 735, 855 }, 110, { 0, 36 });
        elvar.exportPresets = exportGrid ({ 455, 0, 520, 440 }, 64, 16, 480, 120, 110, { 484, 6, 175, 30 }, { 0, 32 });
        elvar.importPreset = importGrid ({ cx - 270, cy - 250, 540, 500 }, 64, 16, 243, 128, 189, 110, { cx - 250, 145, 500, 25 },
                                         18.0f, 586, { 0, 16, 32, 48 });
        t[DEVICE_ID_ELVAR] = elvar;
        return t;
    }();
    return table;
}
} // namespace

const GridLayout* gridLayout (GridKind kind, int deviceId)
{
    auto found = layouts().find (deviceId);
    if (found == layouts().end())
        return nullptr;
    switch (kind)
    {
        case GridKind::list:          return &found->second.list;
        case GridKind::saveAs:        return &found->second.saveAs;
        case GridKind::exportPresets: return &found->second.exportPresets;
        case GridKind::importPreset:  return &found->second.importPreset;
    }
    return nullptr;
}

juce::Rectangle<int> rowBounds (const GridLayout& g, int row)
{
    if (row < 0 || row >= g.rows || g.groupSize <= 0 || g.rowsPerColumn <= 0)
        return {};
    const int group = row / g.groupSize, place = row % g.groupSize;
    const int columnsPerGroup = (g.groupSize + g.rowsPerColumn - 1) / g.rowsPerColumn;
    const auto column = (size_t) (group * columnsPerGroup + place / g.rowsPerColumn);
    if (column >= g.columnX.size())
        return {};
    return { g.columnX[column], g.firstRowY + g.rowStep * (place % g.rowsPerColumn), g.rowWidth, g.rowHeight };
}

int rowAt (const GridLayout& g, juce::Point<int> p)
{
    for (int r = 0; r < g.rows; ++r)
        if (rowBounds (g, r).contains (p))
            return r;
    return -1;
}

const DialogLayout& dialogLayout (int deviceId)
{
    auto row = [] (SaveDialogName opensWith, bool nameRule)
    {
        DialogLayout d;
        d.saveDialogOpensWith = opensWith;
        d.nameRuleOnCommit = nameRule;
        return d;
    };
    // The restore message's text, centred at height 23: over the whole card on Cindra and
    // BorelPlus, in the card's middle 275 pixels on Elvar.
    auto centredRestore = [] (DialogLayout d, bool overWholeCard)
    {
        d.restoreFontHeight = 23.0f;
        d.restoreCentred = true;
        if (overWholeCard)
            d.restoreLabel = d.restoreCard;
        return d;
    };
    static const std::map<int, DialogLayout> table {
        { DEVICE_ID_OSTRA, row (SaveDialogName::currentPreset, true) },
        { DEVICE_ID_OSTRAPLUS, row (SaveDialogName::currentPreset, true) },
        { DEVICE_ID_CINDRA, centredRestore (row (SaveDialogName::currentPreset, false), true) },
        { DEVICE_ID_BORELPLUS, centredRestore (row (SaveDialogName::currentPreset, false), true) },
        { DEVICE_ID_BOREL, centredRestore (row (SaveDialogName::targetSlot, true), true) },
        { DEVICE_ID_ELVAR, centredRestore (row (SaveDialogName::targetSlot, false), false) },
    };
    // A device id of no model gets the Borel dialog, as its save dialog does.
    auto found = table.find (deviceId);
    return found != table.end() ? found->second : table.at (DEVICE_ID_BOREL);
}

//==============================================================================
juce::String filterPresetName (const juce::String& text, int maxLength)
{
    juce::String kept;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p <= 0x7e)
            kept << juce::String::charToString (*p);
    return kept.substring (0, juce::jmax (0, maxLength));
}

juce::String acceptedPresetName (const juce::String& typed, const juce::String& lastAccepted, int maxLength)
{
    const auto name = filterPresetName (typed, maxLength);
    return name.isEmpty() ? lastAccepted : name;
}

juce::String restoreDots (int tick)
{
    if (tick <= 0)
        return {};
    return juce::String::repeatedString (".", (tick - 1) % 3 + 1);
}
} // namespace presetpanels
