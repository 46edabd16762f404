/*
 * Checks how a port name turns into a model, its name lists and its cabinet order, and how the
 * last Borel cabinet label follows the selected preset slot. Most tests build a config, call
 * initConfig with a port name and compare the public lists, either with fixed figures, with
 * another model's lists or with a freshly built config. The label tests then call dynamicRevise,
 * which gets the slot state from a reader that is static and so shared by all configs. That is why
 * a test that installs a reader also holds a guard that clears it on exit.
 */
#include "catalogue/ModelerConfig.h"
#include "catalogue/ModelCatalogueData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <algorithm>
#include <thread>

namespace
{
// The slot reader is static and would outlive the test that set it. Clearing it in a destructor
// also covers a failed ASSERT, which returns from the test early.
struct ReaderReset
{
    ~ReaderReset() { ModelerConfig::setBorelSlotReader (nullptr); }
};

// The order here must match the columns of ModelCase::counts, since the size test pairs the two by
// index. The pointers refer to members of c, so they stay usable across a second initConfig but
// not beyond the life of c.
std::vector<const juce::StringArray*> allLists (const ModelerConfig& c)
{
    return { &c.wahNameList, &c.cmpNameList, &c.efxNameList, &c.efxNameListForCmp, &c.efxNameListForMod,
             &c.ampNameList, &c.cabinetNameList, &c.micNameList, &c.eqNameList, &c.gateNameList,
             &c.modNameList, &c.modNameListForEfx, &c.dlyNameList, &c.dlyNameListForRvb, &c.rvbNameList,
             &c.srNameList, &c.volNameList };
}

/** The display name of a label: "12. NAME" gives "NAME". */
juce::String nameOf (const juce::String& label) { return label.fromFirstOccurrenceOf (". ", false, false); }

// Strips the numbers so that lists can be compared by name alone. BYPASS has no ". " and is kept
// as it is; USER, COLLECTION and empty gaps have none either and come out as empty strings.
juce::StringArray namesOf (const juce::StringArray& list)
{
    juce::StringArray names;
    for (auto& e : list)
        names.add (e == "BYPASS" ? e : nameOf (e));
    return names;
}

struct ModelCase
{
    const char* port;
    int id;
    // wah cmp efx efxCmp efxMod amp cab mic eq gate mod modEfx dly dlyRvb rvb sr vol
    int counts[17];
};

// Expected sizes, one row per model, with 0 for a list that the model leaves empty. KIV OSTRA PLUS
// differs from KIV OSTRA in the amp column only, 45 against 39. A swap list that leaves one entry
// out is one shorter than its base, such as 20 against 21.
const ModelCase models[] = {
    { "KIV OSTRA", DEVICE_ID_OSTRA,          { 6, 4, 21, 20, 0, 39, 26, 8, 5, 2, 16, 0, 9, 8, 7, 2, 2 } },
    { "KIV OSTRA PLUS", DEVICE_ID_OSTRAPLUS, { 6, 4, 21, 20, 0, 45, 26, 8, 5, 2, 16, 0, 9, 8, 7, 2, 2 } },
    { "KIV CINDRA", DEVICE_ID_CINDRA,        { 0, 3, 15, 0, 0, 26, 28, 4, 3, 2, 15, 0, 8, 8, 6, 0, 2 } },
    { "KIV DOVAN", DEVICE_ID_BOREL,          { 0, 2, 13, 0, 0, 100, 101, 4, 2, 2, 14, 0, 7, 0, 5, 0, 0 } },
    { "KIV BOREL PLUS", DEVICE_ID_BORELPLUS, { 0, 3, 15, 14, 0, 31, 39, 4, 3, 2, 15, 14, 8, 8, 6, 0, 2 } },
    { "KIV ELVAR", DEVICE_ID_ELVAR,          { 0, 4, 21, 20, 21, 33, 39, 4, 3, 2, 15, 15, 8, 8, 7, 0, 2 } },
};
} // namespace

TEST (ModelerConfig, StartsEmptyWithoutAModel)
{
    ModelerConfig c;
    // -1 stands for no model until initConfig first recognises a name.
    EXPECT_EQ (c.getDeviceID(), -1);
    for (auto* list : allLists (c))
        EXPECT_TRUE (list->isEmpty());
    EXPECT_TRUE (c.cabinetOrder.isEmpty());
}

TEST (ModelerConfig, PortNameSelectsTheModelAndItsConnectPictureInTheFixedOrder)
{
    struct Case { const char* port; int id; const char* picture; };
    // The model's text may stand anywhere in the port name, and a name that holds two texts is
    // settled by the order of the catalogue rows, not by which text comes first.
    const Case cases[] = {
        { "KIV OSTRA PLUS MIDI 1", DEVICE_ID_OSTRAPLUS, "Connect_Ostra" },         // never the shorter "KIV OSTRA"; Ostra's picture
        { "USB KIV OSTRA", DEVICE_ID_OSTRA, "Connect_Ostra" },
        { "KIV CINDRA KIV BOREL PLUS", DEVICE_ID_BORELPLUS, "Connect_BorelPlus" }, // the first row of the order wins
        { "KIV DOVAN KIV OSTRA", DEVICE_ID_BOREL, "Connect_Borel" },
        { "KIV ELVAR", DEVICE_ID_ELVAR, "Connect_Elvar" },
        { "KIV CINDRA", DEVICE_ID_CINDRA, "Connect_Cindra" },
    };
    for (auto& k : cases)
    {
        ModelerConfig c;
        c.initConfig (k.port);
        EXPECT_EQ (c.getDeviceID(), k.id) << k.port;
        // The config keeps the whole port name, not just the part that matched.
        EXPECT_EQ (c.deviceName, k.port);
        EXPECT_STREQ (lumen::catalogue::connectPictureForPortName (k.port), k.picture) << k.port;
    }
    EXPECT_EQ (lumen::catalogue::connectPictureForPortName ("Some Synth"), nullptr);
}

TEST (ModelerConfig, TheAutomaticConnectionFindsEveryModelsPortsAndTheFurtherDevice)
{
    // The device link opens a port whose name holds one of these: every model's port is found
    // (a row added to the catalogue is connected to without a second list), the maker's device
    // without an editor is too, and no name lies inside another (the output side prefers an
    // exact match, so a redundant longer name would change which port it opens).
    const auto names = lumen::catalogue::autoConnectPortNames();
    auto found = [&] (const juce::String& port)
    {
        return std::any_of (names.begin(), names.end(), [&] (const juce::String& n) { return port.contains (n); });
    };
    for (auto& m : lumen::catalogue::models())
    {
        EXPECT_TRUE (found (m.portText)) << m.portText;
        EXPECT_TRUE (found (juce::String (m.portText) + " MIDI 1")) << m.portText;
    }
    EXPECT_TRUE (names.contains ("KIV TAVEL"));
    // Six names serve the six models and KIV TAVEL, because "KIV OSTRA" is also found inside "KIV
    // OSTRA PLUS" and needs no second entry.
    EXPECT_EQ (names.size(), 6);
    // Comparing addresses skips only an entry against itself. Two equal entries at different
    // positions still contain each other and fail.
    for (auto& a : names)
        for (auto& b : names)
            EXPECT_TRUE (&a == &b || ! a.contains (b)) << a << " holds " << b;
}

TEST (ModelerConfig, TheSuitesPerModelEntriesNameEveryModelOfTheCatalogue)
{
    // The test entries split per model (tests/CMakeLists.txt) are made from a list of names: a
    // model added to the catalogue but not there would have its cells run only in a catch-all
    // entry, and a name there that no model has would make entries that run nothing.
    juce::StringArray entries;
    entries.addTokens (LUMEN_TEST_ENTRY_MODELS, ",", {});
    juce::StringArray catalogue;
    for (auto& m : lumen::catalogue::models())
    {
        const auto* facts = lumen::catalogue::toolbarFactsFor (m.deviceId);
        // An ASSERT, because the pointer is dereferenced on the next line.
        ASSERT_NE (facts, nullptr) << m.portText;
        catalogue.add (facts->modelName);
    }
    // Both lists are sorted so that only their contents count, not the order of the build list or
    // the catalogue.
    entries.sort (false);
    catalogue.sort (false);
    EXPECT_EQ (entries.joinIntoString (",").toStdString(), catalogue.joinIntoString (",").toStdString());
}

TEST (ModelerConfig, UnknownNamesLeaveListsEmptyAndTheIdAlone)
{
    ModelerConfig c;
    // Starting from a known model gives the unknown names something to clear: the id must survive
    // while the lists empty. "kiv ostra" shows that matching is case-sensitive.
    c.initConfig ("KIV OSTRA");
    for (auto* port : { "KIV TAVEL", "kiv ostra", "" })
    {
        c.initConfig (port);
        EXPECT_EQ (c.getDeviceID(), DEVICE_ID_OSTRA) << port;
        for (auto* list : allLists (c))
            EXPECT_TRUE (list->isEmpty()) << port;
    }
}

TEST (ModelerConfig, EveryModelHasItsListSizes)
{
    for (auto& m : models)
    {
        ModelerConfig c;
        c.initConfig (m.port);
        // Stops here on the wrong model, since the size mismatches that followed would only hide
        // the cause.
        ASSERT_EQ (c.getDeviceID(), m.id);
        auto lists = allLists (c);
        for (size_t i = 0; i < lists.size(); ++i)
            EXPECT_EQ (lists[i]->size(), m.counts[i]) << m.port << ", list " << i;
    }
}

TEST (ModelerConfig, LabelsFollowTheLabelForm)
{
    for (auto& m : models)
    {
        ModelerConfig c;
        c.initConfig (m.port);
        const bool borel = m.id == DEVICE_ID_BOREL;
        for (auto* list : allLists (c))
        {
            // The microphone list has no BYPASS row, so its numbers start at 1 in row 0. Elsewhere
            // BYPASS takes row 0 and the label number equals the row.
            const bool mic = list == &c.micNameList;
            // These two lists have empty rows between their labels, so a label's number is its
            // place among the filled rows and not its row index.
            const bool borelGaps = borel && (list == &c.ampNameList || list == &c.cabinetNameList);
            int expectedNumber = 1;
            for (int i = 0; i < list->size(); ++i)
            {
                const auto& e = (*list)[i];
                if (! mic && i == 0)
                {
                    EXPECT_EQ (e, "BYPASS") << m.port;
                    continue;
                }
                // USER and COLLECTION carry no number. An empty row is accepted only in the two
                // lists with gaps; in another list it falls through and fails the name check
                // below.
                if (e == "USER" || e == "COLLECTION" || (borelGaps && e.isEmpty()))
                    continue;
                // The limit of 20 characters covers the whole label, number included.
                EXPECT_LE (e.length(), 20) << e;
                EXPECT_EQ (e, e.toUpperCase()) << e;
                EXPECT_TRUE (nameOf (e).isNotEmpty()) << e;
                // Reads the digits before the first dot, so "12. NAME" gives 12.
                const int number = e.upToFirstOccurrenceOf (".", false, false).getIntValue();
                if (mic)
                    EXPECT_EQ (number, i + 1) << e;
                else if (borelGaps)
                    EXPECT_EQ (number, expectedNumber++) << e;
                else
                    EXPECT_EQ (number, i) << e;
            }
            auto names = namesOf (*list);
            // USER, COLLECTION and the gaps have become empty strings by now and would otherwise
            // count as duplicates of each other.
            names.removeEmptyStrings();
            auto unique = names;
            unique.removeDuplicates (false);
            EXPECT_EQ (unique.size(), names.size()) << m.port << ": a name appears twice in one list";
        }
    }
}

TEST (ModelerConfig, CabinetListsEndWithUserAndCollection)
{
    for (auto& m : models)
    {
        ModelerConfig c;
        c.initConfig (m.port);
        auto& cab = c.cabinetNameList;
        if (m.id == DEVICE_ID_BOREL)
        {
            // This list has a fixed 101 rows, so USER sits at row 100 whatever the number of
            // cabinets in front of it.
            EXPECT_EQ (cab[100], "USER");
            EXPECT_FALSE (cab.contains ("COLLECTION"));
            continue;
        }
        EXPECT_EQ (cab[cab.size() - 2], "USER") << m.port;
        EXPECT_EQ (cab[cab.size() - 1], "COLLECTION") << m.port;
    }
    // One config is built twice, so the second pair of checks also shows that the longer list
    // replaces the shorter: 28 rows put USER at 26, 39 rows put it at 37.
    ModelerConfig c;
    c.initConfig ("KIV CINDRA");
    EXPECT_EQ (c.cabinetNameList[26], "USER");
    EXPECT_EQ (c.cabinetNameList[27], "COLLECTION");
    c.initConfig ("KIV ELVAR");
    EXPECT_EQ (c.cabinetNameList[37], "USER");
    EXPECT_EQ (c.cabinetNameList[38], "COLLECTION");
}

TEST (ModelerConfig, SwapListsAreTheBaseListWithOneEntryLeftOut)
{
    // The member pointers choose a base list and its shortened partner. The last field is the base
    // row left out, or -1 when the partner is a full copy.
    struct Case { const char* port; juce::StringArray ModelerConfig::*base; juce::StringArray ModelerConfig::*swap; int left; };
    const Case cases[] = {
        { "KIV OSTRA", &ModelerConfig::efxNameList, &ModelerConfig::efxNameListForCmp, 15 },
        { "KIV ELVAR", &ModelerConfig::efxNameList, &ModelerConfig::efxNameListForCmp, 15 },
        { "KIV BOREL PLUS", &ModelerConfig::efxNameList, &ModelerConfig::efxNameListForCmp, 14 },
        { "KIV BOREL PLUS", &ModelerConfig::modNameList, &ModelerConfig::modNameListForEfx, 12 },
        { "KIV OSTRA PLUS", &ModelerConfig::dlyNameList, &ModelerConfig::dlyNameListForRvb, 7 },
        { "KIV ELVAR", &ModelerConfig::efxNameList, &ModelerConfig::efxNameListForMod, -1 },
        { "KIV ELVAR", &ModelerConfig::modNameList, &ModelerConfig::modNameListForEfx, -1 },
        { "KIV CINDRA", &ModelerConfig::dlyNameList, &ModelerConfig::dlyNameListForRvb, -1 },
        { "KIV ELVAR", &ModelerConfig::dlyNameList, &ModelerConfig::dlyNameListForRvb, -1 },
    };
    for (auto& k : cases)
    {
        ModelerConfig c;
        c.initConfig (k.port);
        // Names are compared without numbers because the rows after the gap are renumbered: with
        // row 15 removed, the label from row 16 is numbered 15.
        auto expected = namesOf (c.*(k.base));
        // Row 0 is BYPASS and is not left out in these cases, so a positive row is enough to tell
        // a removal from -1.
        if (k.left > 0)
            expected.remove (k.left);
        EXPECT_EQ (namesOf (c.*(k.swap)), expected) << k.port << " without " << k.left;
        // With nothing left out the numbers must agree as well, so the full labels are compared.
        if (k.left < 0)
            EXPECT_EQ (c.*(k.swap), c.*(k.base)) << k.port;
    }
}

TEST (ModelerConfig, ModelsShareTheirListsAsTheDevicesDo)
{
    ModelerConfig ostra, plus, cindra, borelPlus, elvar;
    ostra.initConfig ("KIV OSTRA");
    plus.initConfig ("KIV OSTRA PLUS");
    cindra.initConfig ("KIV CINDRA");
    borelPlus.initConfig ("KIV BOREL PLUS");
    elvar.initConfig ("KIV ELVAR");

    auto a = allLists (ostra), b = allLists (plus);
    // The amp list is picked out by address, as it is the one list in which the two models differ.
    // Its shorter version must be the start of the longer one, which the next loop checks.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != &ostra.ampNameList)
            EXPECT_EQ (*a[i], *b[i]) << "list " << i;
    for (int i = 0; i < ostra.ampNameList.size(); ++i)
        EXPECT_EQ (plus.ampNameList[i], ostra.ampNameList[i]);

    // 26 rows are the whole Cindra amp list, and its cabinet list up to but not including USER at
    // row 26. The larger models extend these rows, so row numbers keep their meaning between them.
    for (int i = 0; i < 26; ++i)
    {
        EXPECT_EQ (borelPlus.ampNameList[i], cindra.ampNameList[i]);
        EXPECT_EQ (elvar.ampNameList[i], cindra.ampNameList[i]);
        EXPECT_EQ (borelPlus.cabinetNameList[i], cindra.cabinetNameList[i]);
    }
    EXPECT_EQ (borelPlus.cabinetNameList, elvar.cabinetNameList);
}

TEST (ModelerConfig, BorelListsHaveFixedLengthsWithGaps)
{
    ModelerConfig c;
    c.initConfig ("KIV DOVAN");
    // Collects the row indexes that hold text, which makes the position of the gaps comparable.
    auto usedNumbers = [] (const juce::StringArray& list)
    {
        juce::Array<int> used;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].isNotEmpty())
                used.add (i);
        return used;
    };
    juce::Array<int> amps, cabs;
    // Rows 0 to 25 are BYPASS and labels 1 to 25. Numbering goes on after the gap, so the cabinet
    // rows 40, 41, 60, 61 and 62 carry the numbers 26 to 30, and row 100 is USER.
    for (int i = 0; i <= 25; ++i)
        amps.add (i), cabs.add (i);
    amps.addArray ({ 40, 60 });
    cabs.addArray ({ 40, 41, 60, 61, 62, 100 });
    EXPECT_EQ (usedNumbers (c.ampNameList), amps);
    EXPECT_EQ (usedNumbers (c.cabinetNameList), cabs);

    EXPECT_TRUE (c.ampNameList[40].startsWith ("26. "));
    EXPECT_TRUE (c.ampNameList[60].startsWith ("27. "));
    EXPECT_EQ (c.ampNameList[30], "");
    EXPECT_TRUE (c.cabinetNameList[40].startsWith ("26. "));
    EXPECT_TRUE (c.cabinetNameList[62].startsWith ("30. "));
    EXPECT_EQ (c.ampNameList[200], "");   // beyond the list: the empty text
}

TEST (ModelerConfig, OstraCabinetRowsMapToDeviceNumbers)
{
    ModelerConfig c;
    c.initConfig ("KIV OSTRA");
    ASSERT_EQ (c.cabinetOrder.size(), 26);
    // cabinetOrder lists device numbers by display row, so indexOf turns a device number into its
    // row. The points checked fit the order 0 to 8, 21 to 24, 9 to 20, then 25: number 21 is in
    // row 9, and number 9 moves down to row 13.
    struct Case { int number; int row; };
    for (auto k : { Case { 0, 0 }, Case { 8, 8 }, Case { 21, 9 }, Case { 24, 12 }, Case { 9, 13 }, Case { 20, 24 }, Case { 25, 25 } })
        EXPECT_EQ (c.cabinetOrder.indexOf (k.number), k.row) << "cabinet number " << k.number;
    EXPECT_EQ (c.cabinetNameList[c.cabinetOrder.indexOf (20)], "USER");
    EXPECT_EQ (c.cabinetNameList[c.cabinetOrder.indexOf (25)], "COLLECTION");
}

TEST (ModelerConfig, RebuildingReplacesEveryListAndTheCabinetOrder)
{
    ModelerConfig c;
    c.initConfig ("KIV OSTRA");
    // Copies, because the next initConfig rewrites the members they are compared with.
    const auto ostraOrder = c.cabinetOrder;
    const auto ostraAmps = c.ampNameList;
    c.initConfig ("KIV OSTRA");
    EXPECT_EQ (c.ampNameList, ostraAmps);   // nothing doubled

    c.initConfig ("KIV CINDRA");
    // A config that never held another model is the reference, so anything left over from Ostra
    // shows up as a difference.
    ModelerConfig fresh;
    fresh.initConfig ("KIV CINDRA");
    EXPECT_EQ (c.getDeviceID(), DEVICE_ID_CINDRA);
    auto a = allLists (c), b = allLists (fresh);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (*a[i], *b[i]) << "list " << i;
    // Cindra has no display order: Ostra's must not stay behind for its cabinet rows.
    EXPECT_TRUE (c.cabinetOrder.isEmpty());

    c.initConfig ("KIV OSTRA");
    EXPECT_EQ (c.cabinetOrder, ostraOrder);
    // An unknown name must clear the order as well as the lists.
    c.initConfig ("NOT A MODELER");
    EXPECT_TRUE (c.cabinetOrder.isEmpty());
}

TEST (ModelerConfig, DynamicReviseNamesTheBuiltInIrOfFactorySlots)
{
    ReaderReset reset;
    // The slot, records, hasRecord and irLength fields feed the reader, and builtIn is the
    // expected answer. Slots 36 to 39 can have a built-in IR, while 35 and 40 are the neighbours
    // just outside. With a stored record, a length of 10 still passes and 11 does not.
    struct Case { const char* port; int slot; int records; bool hasRecord; int irLength; bool builtIn; int irIndex; };
    const Case cases[] = {
        { "KIV DOVAN", 37, 72, true, 10, true, 0 },
        { "KIV DOVAN", 36, 72, true, 3, true, 0 },
        { "KIV DOVAN", 38, 72, true, 0, true, 1 },
        { "KIV DOVAN", 39, 72, false, 50, true, 1 },    // no stored record: the test holds
        { "KIV DOVAN", 36, 0, true, 50, true, 0 },      // slot beyond the records: the test holds
        { "KIV DOVAN", 36, 72, true, 11, false, -1 },   // an over-long IR name counts as no name
        { "KIV DOVAN", 40, 72, true, 0, false, -1 },
        { "KIV DOVAN", 35, 72, true, 0, false, -1 },
    };
    for (auto& k : cases)
    {
        // The case is captured by value because the static reader keeps the lambda after this pass
        // of the loop has ended.
        ModelerConfig::setBorelSlotReader ([k] { return BorelPresetSlotState { k.slot, k.records, k.hasRecord, k.irLength, 10 }; });
        ModelerConfig c;
        c.initConfig (k.port);
        c.dynamicRevise();
        // The label is replaced in row 100 and never appended, so the size stays 101.
        EXPECT_EQ (c.cabinetNameList.size(), 101);
        const auto& last = c.cabinetNameList[100];
        if (k.builtIn)
            EXPECT_TRUE (last.isNotEmpty() && last != "USER") << "slot " << k.slot;
        else
            EXPECT_EQ (last, "USER") << "slot " << k.slot;
        EXPECT_EQ (c.currentPresetDynamicRevise(), k.builtIn) << "slot " << k.slot;
    }

    // The same config now passes through several slots without a rebuild. Slots 36 and 38 must
    // give different names, and slot 12 must bring USER back in place of the earlier name.
    ModelerConfig c;
    c.initConfig ("KIV DOVAN");
    ModelerConfig::setBorelSlotReader ([] { return BorelPresetSlotState { 36, 72, true, 0, 10 }; });
    c.dynamicRevise();
    const auto first = c.cabinetNameList[100];
    ModelerConfig::setBorelSlotReader ([] { return BorelPresetSlotState { 38, 72, true, 0, 10 }; });
    c.dynamicRevise();
    EXPECT_NE (c.cabinetNameList[100], first);
    ModelerConfig::setBorelSlotReader ([] { return BorelPresetSlotState { 12, 72, true, 0, 10 }; });
    c.dynamicRevise();
    EXPECT_EQ (c.cabinetNameList[100], "USER");
}

TEST (ModelerConfig, DynamicReviseFollowsTheBorelModelWhateverItsPortNameCarries)
{
    ReaderReset reset;
    ModelerConfig::setBorelSlotReader ([] { return BorelPresetSlotState { 37, 72, true, 0, 10 }; });
    const struct { const char* port; bool borel; } cases[] = {
        { "KIV DOVAN", true }, { "KIV DOVAN MIDI 1", true }, { "2- KIV DOVAN", true },
        { "KIV ELVAR", false }, { "KIV OSTRA", false }, { "KIV BOREL PLUS", false },
    };
    for (const auto& k : cases)
    {
        ModelerConfig c;
        c.initConfig (k.port);
        // A copy taken before the call, so that a change in any row of the cabinet list is
        // noticed, not just in the last one.
        const auto before = c.cabinetNameList;
        c.dynamicRevise();
        EXPECT_EQ (c.cabinetNameList != before, k.borel) << k.port;
        EXPECT_EQ (c.currentPresetDynamicRevise(), k.borel) << k.port;
    }
    // Without a model the list has no row 100, and the call must not create one.
    ModelerConfig empty;
    empty.dynamicRevise();
    EXPECT_TRUE (empty.cabinetNameList.isEmpty());
}

TEST (ModelerConfig, OtherModelsNeverAskTheBorelMirrorForABuiltInIr)
{
    ReaderReset reset;
    // Counting the calls shows that the model is checked before the reader is asked; a result of
    // false alone would not prove that.
    int reads = 0;
    ModelerConfig::setBorelSlotReader ([&reads] { ++reads; return BorelPresetSlotState { 37, 72, true, 0, 10 }; });
    for (auto* port : { "KIV ELVAR", "KIV BOREL PLUS", "KIV OSTRA" })
    {
        ModelerConfig c;
        c.initConfig (port);
        EXPECT_FALSE (c.currentPresetDynamicRevise()) << port;
    }
    EXPECT_EQ (reads, 0);
    // The same reader gives true for the Borel model, so the false results above come from the
    // model and not from the slot state.
    ModelerConfig borel;
    borel.initConfig ("KIV DOVAN");
    EXPECT_TRUE (borel.currentPresetDynamicRevise());
}

TEST (ModelerConfig, WithoutABorelMirrorNoSlotHasABuiltInIr)
{
    ModelerConfig c;
    c.initConfig ("KIV OSTRA");
    EXPECT_FALSE (c.currentPresetDynamicRevise());
}

TEST (ModelerConfig, DynamicReviseFromTheMidiThreadLandsOnTheMessageThread)
{
    ReaderReset reset;
    ModelerConfig::setBorelSlotReader ([] { return BorelPresetSlotState { 37, 72, true, 0, 10 }; });
    ModelerConfig c;
    c.initConfig ("KIV DOVAN");
    // On the message thread dynamicRevise takes effect at once, but from another thread it is
    // queued. Joining first means that the call has returned, so an unchanged label can only mean
    // a queued change.
    std::thread ([&c] { c.dynamicRevise(); }).join();
    EXPECT_EQ (c.cabinetNameList[100], "USER");   // not yet: it waits for the message loop
    EXPECT_TRUE (lumen::test::pumpUntil ([&c] { return c.cabinetNameList[100] != "USER"; }, 1000));

    // A change queued before a rebuild does not reach the rebuilt list.
    std::thread ([&c] { c.dynamicRevise(); }).join();
    // Rebuilding comes before pumping, so the queued change is still pending when the list is
    // replaced. The reader still reports slot 37, so a stale change that got through would
    // overwrite USER.
    c.initConfig ("KIV DOVAN");
    lumen::test::pumpFor (20);
    EXPECT_EQ (c.cabinetNameList[100], "USER");
}
