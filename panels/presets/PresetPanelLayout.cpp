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
    33 a column, and no separator. */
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

/** The save-as targets are the user presets only: the list's user bank on a card that ends
    beside it. */
GridLayout userBankOnly (GridLayout g)
{
    if (g.groupSize == g.rows)
        return g;
    const int right = g.separators.empty() ? g.card.getRight() : g.separators.front().getX() + 8;
    g.card = g.card.withRight (right);
    g.rows = g.groupSize;
    g.separators.clear();
    if (! g.groupIcons.empty())
        g.groupIcons.resize (1);
    g.headRows.erase (std::remove_if (g.headRows.begin(), g.headRows.end(), [&g] (int r) { return r >= g.rows; }),
                      g.headRows.end());
    return g;
}

/** The export panel: the list one row lower, under the Select All line, on a longer card. */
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
    return g;
}

/** The import panel: a title above the rows and the Import and Cancel buttons below them. */
GridLayout importFrom (GridLayout g, int dy, int extraHeight)
{
    g.card = g.card.withHeight (g.card.getHeight() + extraHeight);
    g.firstRowY += dy;
    for (auto& s : g.separators)
        s = s.translated (0, dy);
    for (auto& i : g.groupIcons)
        i = i.translated (0, dy);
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
    auto g = threePerBank (ostraImport(), { 163, 4, 655, 726 });
    g.firstRowY = 29;
    return g;
}

struct ModelLayouts
{
    GridLayout list, saveAs, exportPresets, importPreset;
};

ModelLayouts framedBy (GridLayout list, GridLayout importPreset)
{
    ModelLayouts m;
    m.saveAs = userBankOnly (list);
    m.exportPresets = exportFrom (list, 33, 1, 36);
    m.importPreset = std::move (importPreset);
    m.list = std::move (list);
    return m;
}

const std::map<int, ModelLayouts>& layouts()
{
    static const std::map<int, ModelLayouts> table = [] {
        std::map<int, ModelLayouts> t;
        t[DEVICE_ID_OSTRA] = framedBy (ostraList(), ostraImport());
        t[DEVICE_ID_OSTRAPLUS] = framedBy (ostraPlusList(), ostraPlusImport());
        for (int id : { (int) DEVICE_ID_CINDRA, (int) DEVICE_ID_BORELPLUS })
            t[id] = framedBy (cindraList(), importFrom (cindraList(), 37, 37 + 50));
        t[DEVICE_ID_BOREL] = framedBy (borelList(), importFrom (borelList(), 37, 37 + 50));
        t[DEVICE_ID_ELVAR] = framedBy (elvarList(), importFrom (elvarList(), 37, 37 + 50));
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
    static const DialogLayout ostraFamily;
    static const DialogLayout others = [] {
        DialogLayout d;
        d.restoreLabel = d.restoreCard.reduced (10, 0);
        d.restoreFontHeight = 23.0f;
        d.restoreCentred = true;
        return d;
    }();
    return deviceId == DEVICE_ID_OSTRA || deviceId == DEVICE_ID_OSTRAPLUS ? ostraFamily : others;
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
