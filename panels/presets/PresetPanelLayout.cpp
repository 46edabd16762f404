#include "PresetPanelLayout.h"
#include "catalogue/DeviceId.h"
#include "device/NameFilters.h"
#include "protocol/codec/RowField.h"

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

/** The list of a model with a user and a factory bank: two columns a bank, a line between the
    banks, the user and factory icons at their tops. */
struct BankedListRow : CheckedRow<BankedListRow>
{
    static constexpr const char* rowKind = "preset list";
    RowField<const char*> modelName;
    RowField<R> card;
    RowField<int> userPresets, rowsPerColumn, rowWidth;
    RowField<std::vector<int>> columnX;   ///< the columns of both banks
    RowField<R> separator, userIcon, factoryIcon;
    RowField<std::vector<int>> headRows;

    template <typename Visit>
    void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName), visit ("card", card), visit ("userPresets", userPresets);
        visit ("rowsPerColumn", rowsPerColumn), visit ("rowWidth", rowWidth), visit ("columnX", columnX);
        visit ("separator", separator), visit ("userIcon", userIcon), visit ("factoryIcon", factoryIcon);
        visit ("headRows", headRows);
    }
};

GridLayout bankedList (const BankedListRow& row)
{
    const auto& b = BankedListRow::checked (row);
    GridLayout g;
    g.card = b.card;
    g.rows = b.userPresets * 2;
    g.groupSize = b.userPresets;
    g.rowsPerColumn = b.rowsPerColumn;
    g.columnX = b.columnX;
    g.firstRowY = 8;
    g.rowStep = 24;
    g.rowWidth = b.rowWidth;
    g.separators = { b.separator.get() };
    g.groupIcons = { b.userIcon.get(), b.factoryIcon.get() };
    g.headRows = b.headRows;
    return g;
}

GridLayout cindraList()
{
    BankedListRow b;
    b.modelName = "Cindra";
    b.card = R (320, 0, 655, 448);
    b.userPresets = 36;
    b.rowsPerColumn = 18;
    b.columnX = std::vector<int> { 352, 492, 685, 825 };
    b.rowWidth = 125;
    b.separator = R (651, 16, 1, 415);
    b.userIcon = R (330, 8, 15, 14);
    b.factoryIcon = R (661, 9, 15, 14);
    b.headRows = std::vector<int> { 0, 64 };
    return bankedList (b);
}

GridLayout borelList()
{
    BankedListRow b;
    b.modelName = "Borel";
    b.card = R (372, 0, 556, 442);
    b.userPresets = 36;
    b.rowsPerColumn = 18;
    b.columnX = std::vector<int> { 400, 520, 675, 795 };
    b.rowWidth = 110;
    b.separator = R (648, 16, 1, 415);
    b.userIcon = R (380, 8, 15, 14);
    b.factoryIcon = R (658, 9, 13, 14);
    b.headRows = std::vector<int> { 0 };
    return bankedList (b);
}

GridLayout elvarList()
{
    BankedListRow b;
    b.modelName = "Elvar";
    b.card = R (170, 0, 805, 545);
    b.userPresets = 64;
    b.rowsPerColumn = 22;
    b.columnX = std::vector<int> { 203, 323, 443, 608, 728, 848 };
    b.rowWidth = 110;
    b.separator = R (581, 16, 1, 510);
    b.userIcon = R (183, 8, 15, 14);
    b.factoryIcon = R (591, 9, 13, 14);
    b.headRows = std::vector<int> { 0, 64 };
    return bankedList (b);
}

/** The save-as, export and import overlays of a model with a factory bank: each a grid of the
    user slots in whole columns. */
struct UserGridsRow : CheckedRow<UserGridsRow>
{
    static constexpr const char* rowKind = "preset grids";
    RowField<const char*> modelName;
    RowField<int> rowWidth;                      ///< of every grid

    // Save as: the user slots on a card of their own, the user icon at its corner.
    RowField<R> saveAsCard;
    RowField<int> saveAsIconX, saveAsRowsPerColumn;
    RowField<std::vector<int>> saveAsColumnX, saveAsHeadRows;

    // Export: the user slots under the Select All line.
    RowField<R> exportCard, exportSelectAll;
    RowField<int> exportRows, exportRowsPerColumn, exportFirstColumnX, exportColumnStep;
    RowField<std::vector<int>> exportHeadRows;

    // Import: a title above the user slots, the Import and Cancel buttons below.
    RowField<R> importCard, importTitle;
    RowField<float> importTitleFontHeight;
    RowField<int> importRows, importRowsPerColumn, importFirstColumnX, importColumnStep, importFirstRowY, importButtonsY;
    RowField<std::vector<int>> importHeadRows;

    template <typename Visit>
    void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName), visit ("rowWidth", rowWidth);
        visit ("saveAsCard", saveAsCard), visit ("saveAsIconX", saveAsIconX), visit ("saveAsRowsPerColumn", saveAsRowsPerColumn);
        visit ("saveAsColumnX", saveAsColumnX), visit ("saveAsHeadRows", saveAsHeadRows);
        visit ("exportCard", exportCard), visit ("exportSelectAll", exportSelectAll), visit ("exportRows", exportRows);
        visit ("exportRowsPerColumn", exportRowsPerColumn), visit ("exportFirstColumnX", exportFirstColumnX);
        visit ("exportColumnStep", exportColumnStep), visit ("exportHeadRows", exportHeadRows);
        visit ("importCard", importCard), visit ("importTitle", importTitle), visit ("importTitleFontHeight", importTitleFontHeight);
        visit ("importRows", importRows), visit ("importRowsPerColumn", importRowsPerColumn);
        visit ("importFirstColumnX", importFirstColumnX), visit ("importColumnStep", importColumnStep);
        visit ("importFirstRowY", importFirstRowY), visit ("importButtonsY", importButtonsY), visit ("importHeadRows", importHeadRows);
    }
};

/** A grid of `rows` user slots in whole columns of `rowsPerColumn`. */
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

/** The x of each column that `rows` slots in columns of `rowsPerColumn` take, from `x` on. */
std::vector<int> columnsFor (int rows, int rowsPerColumn, int x, int step)
{
    std::vector<int> xs;
    for (int c = 0; c < (rows + rowsPerColumn - 1) / rowsPerColumn; ++c)
        xs.push_back (x + step * c);
    return xs;
}

/** The export panel of the Ostra models: the list one row lower, under the Select All line, on
    a longer card. */
/** The Select All box ends before the Export button, so that a long caption wraps inside its
    own box instead of running under the button. */
void clearOfExportButton (GridLayout& g)
{
    g.selectAll.setRight (juce::jmin (g.selectAll.getRight(), exportButtonBounds (g).getX() - 8));
}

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
    clearOfExportButton (g);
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

    ModelLayouts() = default;
    /** A model with a factory bank: its list and its three grids of user slots. */
    ModelLayouts (GridLayout bankedList, const UserGridsRow& row)
    {
        const auto& u = UserGridsRow::checked (row);
        list = std::move (bankedList);
        const int saveAsRows = u.saveAsRowsPerColumn * (int) u.saveAsColumnX.get().size();
        saveAs = userGrid (u.saveAsCard, saveAsRows, u.saveAsRowsPerColumn, u.saveAsColumnX, 8, u.rowWidth, u.saveAsHeadRows);
        saveAs.groupIcons = { R (u.saveAsIconX, 8, 15, 14) };
        exportPresets = userGrid (u.exportCard, u.exportRows, u.exportRowsPerColumn,
                                  columnsFor (u.exportRows, u.exportRowsPerColumn, u.exportFirstColumnX, u.exportColumnStep), 42,
                                  u.rowWidth, u.exportHeadRows);
        exportPresets.selectAll = u.exportSelectAll;
        clearOfExportButton (exportPresets);
        importPreset = userGrid (u.importCard, u.importRows, u.importRowsPerColumn,
                                 columnsFor (u.importRows, u.importRowsPerColumn, u.importFirstColumnX, u.importColumnStep),
                                 u.importFirstRowY, u.rowWidth, u.importHeadRows);
        importPreset.title = u.importTitle;
        importPreset.titleFontHeight = u.importTitleFontHeight;
        importPreset.buttonsY = u.importButtonsY;
    }
};

/** An Ostra model, whose list is all user presets: the save-as grid is the list, the export
    panel the list one row lower on a longer card. */
struct OstraFamilyRow : CheckedRow<OstraFamilyRow>
{
    static constexpr const char* rowKind = "preset overlays";
    RowField<const char*> modelName;
    RowField<GridLayout> list, importPreset;
    RowField<int> importTitleY, importButtonsY;

    template <typename Visit>
    void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName), visit ("list", list), visit ("importPreset", importPreset);
        visit ("importTitleY", importTitleY), visit ("importButtonsY", importButtonsY);
    }
};

ModelLayouts ostraFamily (const OstraFamilyRow& row)
{
    const auto& o = OstraFamilyRow::checked (row);
    ModelLayouts m;
    m.list = o.list;
    m.saveAs = o.list;
    m.exportPresets = exportFrom (o.list, 33, 1, 36);
    m.importPreset = withImportControls (o.importPreset, o.importTitleY, o.importButtonsY);
    return m;
}

constexpr int cx = 490, cy = 384;   // the centre of the 980 x 768 overlay

UserGridsRow cindraGrids()
{
    UserGridsRow u;
    u.modelName = "Cindra";
    u.rowWidth = 125;
    u.saveAsCard = R (655, 0, 320, 450);
    u.saveAsIconX = 663;
    u.saveAsRowsPerColumn = 18;
    u.saveAsColumnX = std::vector<int> { 686, 831 };
    u.saveAsHeadRows = std::vector<int> { 0 };
    u.exportCard = R (680, 0, 295, 480);
    u.exportSelectAll = R (691, 6, 175, 30);
    u.exportRows = 36;
    u.exportRowsPerColumn = 18;
    u.exportFirstColumnX = 696;
    u.exportColumnStep = 138;
    u.exportHeadRows = std::vector<int> { 0, 32 };
    u.importCard = R (cx - 290, cy - 175, 580, 350);
    u.importTitle = R (cx - 250, 228, 500, 25);
    u.importTitleFontHeight = 18.0f;
    u.importRows = 36;
    u.importRowsPerColumn = 9;
    u.importFirstColumnX = 220;
    u.importColumnStep = 138;
    u.importFirstRowY = 272;
    u.importButtonsY = 508;
    u.importHeadRows = std::vector<int> { 0, 16, 32 };
    return u;
}

/** BorelPlus has Cindra's grids with a wider import title. */
UserGridsRow borelPlusGrids()
{
    auto u = cindraGrids();
    u.modelName = "BorelPlus";
    u.importTitle = R (cx - 275, 228, 550, 25);
    return u;
}

UserGridsRow borelGrids()
{
    UserGridsRow u;
    u.modelName = "Borel";
    u.rowWidth = 110;
    u.saveAsCard = R (695, 0, 280, 442);
    u.saveAsIconX = 705;
    u.saveAsRowsPerColumn = 18;
    u.saveAsColumnX = std::vector<int> { 725, 845 };
    u.saveAsHeadRows = std::vector<int> { 0 };
    u.exportCard = R (695, 0, 280, 480);
    u.exportSelectAll = R (730, 6, 175, 30);
    u.exportRows = 36;
    u.exportRowsPerColumn = 18;
    u.exportFirstColumnX = 725;
    u.exportColumnStep = 120;
    u.exportHeadRows = std::vector<int> { 0 };
    u.importCard = R (cx - 260, cy - 150, 520, 300);
    u.importTitle = R (cx - 250, 240, 500, 25);
    u.importTitleFontHeight = 16.0f;
    u.importRows = 36;
    u.importRowsPerColumn = 9;
    u.importFirstColumnX = 245;
    u.importColumnStep = 128;
    u.importFirstRowY = 272;
    u.importButtonsY = 492;
    u.importHeadRows = std::vector<int> { 0 };
    return u;
}

UserGridsRow elvarGrids()
{
    UserGridsRow u;
    u.modelName = "Elvar";
    u.rowWidth = 110;
    u.saveAsCard = R (465, 0, 510, 400);
    u.saveAsIconX = 475;
    u.saveAsRowsPerColumn = 16;
    u.saveAsColumnX = std::vector<int> { 495, 615, 735, 855 };
    u.saveAsHeadRows = std::vector<int> { 0, 36 };
    u.exportCard = R (455, 0, 520, 440);
    u.exportSelectAll = R (484, 6, 175, 30);
    u.exportRows = 64;
    u.exportRowsPerColumn = 16;
    u.exportFirstColumnX = 480;
    u.exportColumnStep = 120;
    u.exportHeadRows = std::vector<int> { 0, 32 };
    u.importCard = R (cx - 270, cy - 250, 540, 500);
    u.importTitle = R (cx - 250, 145, 500, 25);
    u.importTitleFontHeight = 18.0f;
    u.importRows = 64;
    u.importRowsPerColumn = 16;
    u.importFirstColumnX = 243;
    u.importColumnStep = 128;
    u.importFirstRowY = 189;
    u.importButtonsY = 586;
    u.importHeadRows = std::vector<int> { 0, 16, 32, 48 };
    return u;
}

const std::map<int, ModelLayouts>& layouts()
{
    static const std::map<int, ModelLayouts> table = [] {
        std::map<int, ModelLayouts> t;
        OstraFamilyRow ostra;
        ostra.modelName = "Ostra";
        ostra.list = ostraList();
        ostra.importPreset = ostraImport();
        ostra.importTitleY = 14;
        ostra.importButtonsY = 688;
        t[DEVICE_ID_OSTRA] = ostraFamily (ostra);

        OstraFamilyRow ostraPlus;
        ostraPlus.modelName = "OstraPlus";
        ostraPlus.list = ostraPlusList();
        ostraPlus.importPreset = ostraPlusImport();
        ostraPlus.importTitleY = 8;
        ostraPlus.importButtonsY = 702;
        t[DEVICE_ID_OSTRAPLUS] = ostraFamily (ostraPlus);


        t[DEVICE_ID_CINDRA] = { cindraList(), cindraGrids() };
        t[DEVICE_ID_BORELPLUS] = { cindraList(), borelPlusGrids() };
        t[DEVICE_ID_BOREL] = { borelList(), borelGrids() };
        t[DEVICE_ID_ELVAR] = { elvarList(), elvarGrids() };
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

juce::Rectangle<int> exportButtonBounds (const GridLayout& g)
{
    return { g.card.getRight() - 138, g.card.getY() + 4, 124, 33 };
}

juce::Rectangle<int> saveAsWhyBounds (const GridLayout& g)
{
    return { g.card.getX() + 16, g.card.getBottom() + 2, g.card.getWidth() - 32, saveAsWhyGrowth - 8 };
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

namespace
{
/** Where the factory-restore message's text stands: left-aligned at height 21 in the card's
    middle 275 pixels, or centred at height 23 there or over the whole card; none for a model
    that announces no factory restore (it has no such message). */
enum class RestoreText { leftInMiddle, centredInMiddle, centredOverCard, none };

/** The save dialog and restore message of one model. */
struct DialogRow : CheckedRow<DialogRow>
{
    static constexpr const char* rowKind = "preset dialog";
    RowField<const char*> modelName;
    RowField<SaveDialogName> saveDialogOpensWith;
    RowField<SaveNameRule> saveNameRule;
    RowField<RestoreText> restoreText;

    template <typename Visit>
    constexpr void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName), visit ("saveDialogOpensWith", saveDialogOpensWith);
        visit ("saveNameRule", saveNameRule), visit ("restoreText", restoreText);
    }
};

DialogLayout dialogOf (const DialogRow& row)
{
    const auto& r = DialogRow::checked (row);
    DialogLayout d;
    d.saveDialogOpensWith = r.saveDialogOpensWith;
    d.saveNameRule = r.saveNameRule;
    d.hasRestoreMessage = r.restoreText != RestoreText::none;
    if (r.restoreText != RestoreText::leftInMiddle)
    {
        d.restoreFontHeight = 23.0f;
        d.restoreCentred = true;
        if (r.restoreText == RestoreText::centredOverCard)
            d.restoreLabel = d.restoreCard;
    }
    return d;
}

std::map<int, DialogLayout> dialogTable()
{
    std::map<int, DialogLayout> t;
    DialogRow ostra;
    ostra.modelName = "Ostra";
    ostra.saveDialogOpensWith = SaveDialogName::currentPreset;
    ostra.saveNameRule = SaveNameRule::onEachEdit;
    ostra.restoreText = RestoreText::leftInMiddle;
    t[DEVICE_ID_OSTRA] = dialogOf (ostra);

    DialogRow ostraPlus;
    ostraPlus.modelName = "OstraPlus";
    ostraPlus.saveDialogOpensWith = SaveDialogName::currentPreset;
    ostraPlus.saveNameRule = SaveNameRule::onEachEdit;
    ostraPlus.restoreText = RestoreText::leftInMiddle;
    t[DEVICE_ID_OSTRAPLUS] = dialogOf (ostraPlus);

    DialogRow cindra;
    cindra.modelName = "Cindra";
    cindra.saveDialogOpensWith = SaveDialogName::currentPreset;
    cindra.saveNameRule = SaveNameRule::onOk;
    cindra.restoreText = RestoreText::centredOverCard;
    t[DEVICE_ID_CINDRA] = dialogOf (cindra);

    DialogRow borelPlus;
    borelPlus.modelName = "BorelPlus";
    borelPlus.saveDialogOpensWith = SaveDialogName::currentPreset;
    borelPlus.saveNameRule = SaveNameRule::onOk;
    borelPlus.restoreText = RestoreText::centredOverCard;
    t[DEVICE_ID_BORELPLUS] = dialogOf (borelPlus);

    DialogRow borel;
    borel.modelName = "Borel";
    borel.saveDialogOpensWith = SaveDialogName::targetSlot;
    borel.saveNameRule = SaveNameRule::onEachEdit;
    borel.restoreText = RestoreText::none;
    t[DEVICE_ID_BOREL] = dialogOf (borel);

    DialogRow elvar;
    elvar.modelName = "Elvar";
    elvar.saveDialogOpensWith = SaveDialogName::targetSlot;
    elvar.saveNameRule = SaveNameRule::onOk;
    elvar.restoreText = RestoreText::centredInMiddle;
    t[DEVICE_ID_ELVAR] = dialogOf (elvar);
    return t;
}
} // namespace

const DialogLayout& dialogLayout (int deviceId)
{
    static const std::map<int, DialogLayout> table = dialogTable();
    // A device id of no model gets the Borel dialog, as its save dialog does.
    auto found = table.find (deviceId);
    return found != table.end() ? found->second : table.at (DEVICE_ID_BOREL);
}

//==============================================================================
juce::String acceptedPresetName (const juce::String& typed, const juce::String& lastAccepted, int maxLength)
{
    const auto name = device::names::printableAscii (typed, maxLength);
    return name.isEmpty() ? lastAccepted : name;
}

juce::String restoreDots (int tick)
{
    if (tick <= 0)
        return {};
    return juce::String::repeatedString (".", (tick - 1) % 3 + 1);
}
} // namespace presetpanels
