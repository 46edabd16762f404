// The eighteen embedded display documents, read with the program's own reader, checked against
// the catalogue, the embedded pictures, the preset layouts and the translation files.
#include <gtest/gtest.h>
#include "app/DisplayConfig.h"
#include "catalogue/BinaryData.h"
#include "catalogue/ModelCatalogueData.h"
#include "tools/docgen/DocModel.h"
#include <map>
#include <set>

namespace
{
// Sizes in panel pixels. Page pictures have to lie below pageAreaTop, which leaves them the rows
// from 204 to 734.
constexpr int panelW = 734, panelH = 735, pageAreaTop = 204;

// What one model's three documents must contain. The figures are written out here and not worked
// out from the documents, so a lost or added entry shows as a difference and has to be entered by
// hand.
struct Inventory
{
    // Starts the names of the model's embedded resources and also names its test instance, so it
    // may hold only letters, digits and underscores and must differ from model to model.
    const char* prefix;
    int deviceId;
    // elements is the sum over the module pages, while maxPerEntry limits a single page.
    int moduleEntries, elements, maxPerEntry, mics, ampCabinets;
    // Entries that are looked up by a fixed name and not by a catalogue text. A special name
    // missing from the set must also be missing from the document.
    std::set<juce::String> moduleSpecials, cabinetSpecials;
    std::set<int> kinds;   // element kinds that model's panel builds
};

// OstraPlus's amp-cabinet document holds one entry per amp (70): the six amps it adds to Ostra's
// list have their pictures too.
const Inventory inventories[] = {
    { "Borel", DEVICE_ID_BOREL, 67, 392, 8, 4, 61, { "PL" }, { "USER" }, { 1, 2, 3, 4, 5, 6, 7, 90, 96 } },
    { "Ostra", DEVICE_ID_OSTRA, 109, 748, 13, 8, 64, { "NAM", "SR", "VOL" }, { "USER", "COLLECTION", "NAM" },
      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 90, 91, 92, 93, 95, 96 } },
    { "OstraPlus", DEVICE_ID_OSTRAPLUS, 115, 792, 13, 8, 70, { "NAM", "SR", "VOL" }, { "USER", "COLLECTION", "NAM" },
      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 90, 91, 92, 93, 95, 96 } },
    { "Elvar", DEVICE_ID_ELVAR, 92, 534, 13, 4, 70, { "NAM", "PL" }, { "USER", "COLLECTION" },
      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 90, 91, 92, 93, 94, 95, 97 } },
    { "Cindra", DEVICE_ID_CINDRA, 71, 416, 13, 4, 52, { "PL" }, { "USER", "COLLECTION" },
      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 90, 91, 92, 93, 94, 95, 97 } },
    { "BorelPlus", DEVICE_ID_BORELPLUS, 79, 468, 13, 4, 69, { "NAM", "PL" }, { "USER", "COLLECTION", "NAM" },
      { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 90, 91, 92, 93, 94, 95, 97 } },
};

// GoogleTest finds this by argument-dependent lookup and prints the prefix for the parameter
// instead of its raw bytes. It has to stay in the namespace of Inventory to be found.
void PrintTo (const Inventory& inv, std::ostream* os) { *os << inv.prefix; }

juce::String resourceText (const juce::String& name)
{
    // A missing resource gives an empty text, which the callers see as a document without entries.
    int size = 0;
    auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

bool resourceExists (const juce::String& name)
{
    // An empty name counts as missing and never reaches the lookup, so callers that allow an empty
    // name must test for it themselves.
    int size = 0;
    return name.isNotEmpty() && BinaryData::getNamedResource (name.toRawUTF8(), size) != nullptr;
}

juce::Point<int> pictureHalfSize (const juce::String& name)
{
    // Half the pixel size is the size at which the layout tests below place a picture on the
    // panel. The division drops an odd pixel, so 101 becomes 50. Sizes are kept by name, since the
    // same pictures are measured again for many pages and pairs.
    static std::map<juce::String, juce::Point<int>> known;
    if (auto it = known.find (name); it != known.end())
        return it->second;
    int size = 0;
    auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    // A missing picture measures 0 by 0 and is not remembered. The picture test reports the
    // missing name.
    if (data == nullptr)
        return {};
    // Data that cannot be decoded gives a null image, whose width and height are 0.
    auto img = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    return known[name] = { img.getWidth() / 2, img.getHeight() / 2 };
}

// One model's documents as the program's reader gives them, with the entry names beside them
// because the maps can be searched but not walked.
struct Documents
{
    DisplayMap<ImageDisplayConfig> modules;
    DisplayMap<MicDisplayConfig> mics;
    DisplayMap<AmpCabinetDisplayConfig> cabinets;
    std::vector<juce::String> moduleNames, cabinetNames, micNames;   // document order, for iterating
};

/** Member names of a document's root, in document order (the reader's maps do not iterate). */
std::vector<juce::String> rootNames (const juce::String& text)
{
    // Relies on the stored text form and does not parse JSON: a root member starts after exactly
    // three blanks and opens an object on the same line. The line "PL" : { behind three blanks
    // gives PL; deeper members have more blanks and are passed over. The last test of the document
    // files checks that the text begins in this form.
    std::vector<juce::String> names;
    for (auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith ("   \"") && line.endsWith ("{"))
            names.push_back (line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\" :", false, false));
    return names;
}

const Documents& documentsOf (const Inventory& inv)
{
    // Each model is read once and shared by its tests. References into a std::map stay valid when
    // other models are added, so a returned reference may be held for a whole test.
    static std::map<int, Documents> cache;
    auto it = cache.find (inv.deviceId);
    if (it != cache.end())
        return it->second;
    auto& d = cache[inv.deviceId];
    const juce::String prefix (inv.prefix);
    auto parse = [] (const juce::String& name, auto&& fn, auto& map)
    {
        int size = 0;
        auto* text = BinaryData::getNamedResource (name.toRawUTF8(), size);
        fn (text, (size_t) size, map);
    };
    parse (prefix + "_ModuleDisplay_json", DisplayDocuments::parseModuleDocument, d.modules);
    parse (prefix + "_MicDisplay_json", DisplayDocuments::parseMicDocument, d.mics);
    int size = 0;
    // The amp-cabinet reader takes a fourth argument, true for the models other than Borel, so it
    // does not fit the helper above and is called directly.
    auto* text = BinaryData::getNamedResource ((prefix + "_AmpCabinetDisplay_json").toRawUTF8(), size);
    DisplayDocuments::parseAmpCabinetDocument (text, (size_t) size, d.cabinets, inv.deviceId != DEVICE_ID_BOREL);
    d.moduleNames = rootNames (resourceText (prefix + "_ModuleDisplay_json"));
    d.micNames = rootNames (resourceText (prefix + "_MicDisplay_json"));
    d.cabinetNames = rootNames (resourceText (prefix + "_AmpCabinetDisplay_json"));
    return d;
}

/** Parameters a block holds in a preset: framing A by block number; Borel six per block 1..8. */
int parameterCount (int deviceId, int block)
{
    if (deviceId == DEVICE_ID_BOREL)
        return block >= 1 && block <= 8 ? 6 : 0;
    // The index is the block number, 0 to 8. Any other block holds 0 parameters, so a control
    // bound to a parameter there fails its check.
    const int counts[] = { 2, 4, 6, 8, 12, 4, 6, 8, 4 };   // wah, cmp, efx, amp, eq, gate, mod, dly, rvb
    return block >= 0 && block < 9 ? counts[block] : 0;
}

/** The blocks in which each catalogue text is shown (its list decides the block). */
std::map<juce::String, std::set<int>> blocksOfTexts (int deviceId)
{
    const auto l = lumen::catalogue::listsForDevice (deviceId);
    // The table points into l, which therefore has to live as long as the loop below.
    const std::pair<const juce::StringArray*, int> lists[] = {
        { &l.wah, 0 }, { &l.cmp, 1 }, { &l.efx, 2 }, { &l.efxForCmp, 1 }, { &l.efxForMod, 6 }, { &l.amp, 3 },
        { &l.eq, 4 }, { &l.gate, 5 }, { &l.mod, 6 }, { &l.modForEfx, 2 }, { &l.dly, 7 }, { &l.dlyForRvb, 8 }, { &l.rvb, 8 },
    };
    // A text can stand in several lists and then collects several blocks: one found in both efx
    // and efxForCmp gets 2 and 1. Empty rows and BYPASS have no page and are left out.
    std::map<juce::String, std::set<int>> blocks;
    for (auto& [list, block] : lists)
        for (auto& text : *list)
            if (text.isNotEmpty() && text != "BYPASS")
                blocks[text].insert (block);
    return blocks;
}

std::map<juce::String, juce::String> translations (const juce::String& fileName)
{
    std::map<juce::String, juce::String> map;
    // The files are read from the source tree named by the environment variable. A file that
    // cannot be read gives an empty map, and then the lookups of its keys fail in the translation
    // test.
    auto root = juce::File (juce::SystemStats::getEnvironmentVariable ("LUMEN_TEST_SOURCE_DIR", {}));
    // A line "A"="B" gives the key A and the text B. The closing quote goes as the last character,
    // so a blank after it would leave the quote in the text. If a key comes twice, the later line
    // wins.
    for (auto& line : juce::StringArray::fromLines (root.getChildFile ("resources/translations").getChildFile (fileName).loadFileAsString()))
        if (line.startsWith ("\"") && line.contains ("\"=\""))
            map[line.substring (1).upToFirstOccurrenceOf ("\"=\"", false, false)] = line.fromFirstOccurrenceOf ("\"=\"", false, false).dropLastCharacters (1);
    return map;
}

// Runs each TEST_P below once for every inventory row.
class Document : public ::testing::TestWithParam<Inventory> {};

TEST_P (Document, CountsFollowTheInventory)
{
    const auto& inv = GetParam();
    const auto& d = documentsOf (inv);
    EXPECT_EQ (d.modules.size(), inv.moduleEntries);
    // The later tests walk these names, so an entry that rootNames missed would go unchecked
    // there. Equal counts guard against that.
    EXPECT_EQ ((int) d.moduleNames.size(), inv.moduleEntries);
    EXPECT_EQ (d.mics.size(), inv.mics);
    EXPECT_EQ (d.cabinets.size(), inv.ampCabinets);

    int elements = 0;
    for (auto& name : d.moduleNames)
    {
        // The name comes from the text and the entry from the reader, so both must agree on the
        // spelling for find to succeed.
        const auto n = (int) d.modules.find (name)->elements.size();
        EXPECT_GE (n, 1) << name;
        EXPECT_LE (n, inv.maxPerEntry) << name;
        elements += n;
    }
    EXPECT_EQ (elements, inv.elements);
}

TEST_P (Document, EveryCatalogueTextHasItsEntriesAndTheSpecialPagesAreThoseOfTheModel)
{
    const auto& inv = GetParam();
    const auto& d = documentsOf (inv);
    const auto lists = lumen::catalogue::listsForDevice (inv.deviceId);

    // The blocks do not matter here: a text shown in several blocks still has one page, which must
    // then suit them all.
    for (auto& [text, blocks] : blocksOfTexts (inv.deviceId))
        EXPECT_NE (d.modules.find (text), nullptr) << inv.prefix << ": no page for " << text;
    // Amps and cabinets share one document, so both lists are looked up in the same map.
    for (auto* list : { &lists.amp, &lists.cabinet })
        for (auto& text : *list)
            if (text.isNotEmpty() && text != "BYPASS")
                EXPECT_NE (d.cabinets.find (text), nullptr) << inv.prefix << ": no amp-cabinet entry for " << text;
    for (auto& text : lists.mic)
        EXPECT_NE (d.mics.find (text), nullptr) << inv.prefix << ": no microphone entry for " << text;

    // Checked both ways: a special page the model should have must be there, and one it should not
    // have must be absent.
    for (auto* special : { "NAM", "SR", "VOL", "PL" })
        EXPECT_EQ (d.modules.find (special) != nullptr, inv.moduleSpecials.count (special) == 1) << inv.prefix << " " << special;
    for (auto* special : { "USER", "COLLECTION", "NAM" })
        EXPECT_EQ (d.cabinets.find (special) != nullptr, inv.cabinetSpecials.count (special) == 1) << inv.prefix << " " << special;

    // The capture page: five amp knobs on parameters 0..4, the amp switch, and the label last.
    if (auto* nam = d.modules.find ("NAM"))
    {
        // Asserted, because the fixed indices below would otherwise read past the end of the list.
        ASSERT_EQ (nam->elements.size(), 7u);
        const char* keys[] = { "AMP_GAIN", "AMP_BASS", "AMP_MIDDLE", "AMP_TREB", "AMP_MASTER" };
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (nam->elements[(size_t) i]->elementType, 2);
            EXPECT_EQ (nam->elements[(size_t) i]->languageKey, keys[i]);
            EXPECT_EQ (nam->elements[(size_t) i]->midiCC, i);
        }
        // Numbers from 50 up are block switches, as the binding test below also takes them.
        EXPECT_EQ (nam->elements[5]->midiCC, 53);
        EXPECT_EQ (nam->elements[6]->elementType, 10);
    }
    // The editor pages hold exactly their editor.
    const std::pair<const char*, int> editors[] = { { "SR", 91 }, { "VOL", 96 }, { "PL", inv.deviceId == DEVICE_ID_BOREL ? 96 : 97 } };
    // A page the model lacks is skipped here, since the special names were already checked above.
    // PL holds kind 96 on Borel and kind 97 on the others.
    for (auto& [name, kind] : editors)
        if (auto* page = d.modules.find (name))
        {
            ASSERT_EQ (page->elements.size(), 1u) << name;
            EXPECT_EQ (page->elements[0]->elementType, kind) << name;
            // The missing picture is how the picture test recognises an editor page.
            EXPECT_TRUE (page->image.isEmpty() && page->icon.isEmpty()) << name;
        }
    if (inv.deviceId == DEVICE_ID_BOREL)
        EXPECT_EQ (d.modules.find ("PL")->elements[0]->midiCC, 74);
}

TEST_P (Document, EveryPictureNameResolves)
{
    const auto& inv = GetParam();
    const auto& d = documentsOf (inv);
    for (auto& name : d.moduleNames)
    {
        const auto* page = d.modules.find (name);
        // An editor page draws no page picture, so neither its picture nor its icon has to
        // resolve; its elements are still checked.
        const bool editorPage = page->image.isEmpty();
        EXPECT_TRUE (editorPage || resourceExists (page->image)) << name << " " << page->image;
        EXPECT_TRUE (editorPage || resourceExists (page->icon)) << name << " " << page->icon;
        for (auto& e : page->elements)
        {
            // For this kind elementImage1 is a format pattern with the frame number as its
            // argument. A parameter1 of 3 asks for frames 0, 1 and 2. The pattern itself names no
            // resource, so the checks below are skipped.
            if (e->elementType == 95)
            {
                for (int f = 0; f < (int) e->parameter1; ++f)
                    EXPECT_TRUE (resourceExists (juce::String::formatted (e->elementImage1, f))) << name << " tube frame " << f;
                continue;
            }
            // An element may leave a picture name empty, but a name that is given must exist. The
            // two checks after this one add the kinds that cannot do without their pictures.
            for (auto* img : { &e->elementImage1, &e->elementImage2, &e->elementImage3 })
                EXPECT_TRUE (img->isEmpty() || resourceExists (*img)) << name << " " << *img;
            if (e->elementType == 1 || e->elementType == 2 || e->elementType == 3)
                EXPECT_TRUE (resourceExists (e->elementImage1)) << name << ": kind " << e->elementType << " without its picture";
            if (e->elementType == 6 || e->elementType == 7)
                EXPECT_TRUE (resourceExists (e->elementImage1) && resourceExists (e->elementImage2)) << name;
        }
    }
    for (auto& name : d.cabinetNames)
    {
        const auto* c = d.cabinets.find (name);
        // An entry may have just one of the two pictures, for example a head alone, but an entry
        // with neither would draw nothing.
        EXPECT_TRUE (resourceExists (c->image) || resourceExists (c->imageHead)) << name;
        EXPECT_TRUE (c->image.isEmpty() || resourceExists (c->image)) << name << " " << c->image;
        EXPECT_TRUE (c->imageHead.isEmpty() || resourceExists (c->imageHead)) << name << " " << c->imageHead;
    }
    for (auto& name : d.micNames)
        EXPECT_TRUE (resourceExists (d.mics.find (name)->image)) << name;
}

TEST_P (Document, EveryBindingFitsItsBlockAndEveryKindIsBuiltByTheModel)
{
    const auto& inv = GetParam();
    const auto& d = documentsOf (inv);
    const bool borel = inv.deviceId == DEVICE_ID_BOREL;
    for (auto& [text, blocks] : blocksOfTexts (inv.deviceId))
    {
        const auto* page = d.modules.find (text);
        // The missing page is reported by the catalogue test, so it is passed over here to avoid a
        // null access.
        if (page == nullptr)
            continue;
        for (auto& e : page->elements)
        {
            EXPECT_EQ (inv.kinds.count (e->elementType), 1u) << text << ": kind " << e->elementType;
            const int cc = e->midiCC;
            const bool switchKind = e->elementType == 4 || e->elementType == 6 || e->elementType == 7;
            // Unbound controls and kinds 92 and 93 carry no parameter number that could be
            // compared with a block. They also skip the range check at the end of the loop.
            if (cc == -1 || e->elementType == 92 || e->elementType == 93)
                continue;
            // A control has to fit every block in which its text can be shown, so the smallest one
            // decides: a text in blocks 2 and 1 must stay below 4, although block 2 holds 6
            // parameters.
            for (int block : blocks)
            {
                if (borel)
                {
                    // Borel numbers its controls across the blocks, six for each: block 1 has 11
                    // to 16 and block 8 has 53 to 58. A switch may use the block number itself
                    // instead.
                    const int first = 11 + 6 * (block - 1);
                    EXPECT_TRUE ((cc >= first && cc < first + 6) || (switchKind && cc == block)) << text << ": CC " << cc;
                }
                else if (cc >= 50)
                {
                    // Framing A bindings below 50 are parameter numbers within the block; from 50
                    // up they switch a block, which a knob or slider must not do.
                    EXPECT_TRUE (switchKind) << text << ": block switch on kind " << e->elementType;
                }
                else
                {
                    EXPECT_LT (cc, parameterCount (inv.deviceId, block)) << text << " in block " << block;
                }
            }
            if (e->elementType == 2 || e->elementType == 3)
            {
                // An empty or reversed range would leave the control nothing to set. parameter3
                // must lie within the range, ends included, or be exactly -1.
                EXPECT_LT (e->parameter1, e->parameter2) << text;
                EXPECT_TRUE (e->parameter3 == -1.0 || (e->parameter3 >= e->parameter1 && e->parameter3 <= e->parameter2)) << text;
            }
        }
    }
}

TEST_P (Document, ControlsSitOnTheirPagePictureWithoutOverlapsAndInsideThePanel)
{
    const auto& inv = GetParam();
    const auto& d = documentsOf (inv);
    const juce::Rectangle<int> panel (0, 0, panelW, panelH);
    // These kinds bring their own size, so the width and height in the document are not used for
    // them. Kinds 96 and 97 differ by model: 97 is 394 high on Cindra and 305 on the others that
    // have it.
    const std::map<int, juce::Point<int>> ownSizes = { { 90, { 51, 79 } }, { 91, { 426, 355 } }, { 92, { 580, 300 } }, { 93, { 390, 407 } },
                                                       { 96, { inv.deviceId == DEVICE_ID_BOREL ? 484 : 500, inv.deviceId == DEVICE_ID_BOREL ? 280 : 247 } },
                                                       { 97, { 569, inv.deviceId == DEVICE_ID_CINDRA ? 394 : 305 } } };
    for (auto& name : d.moduleNames)
    {
        const auto* page = d.modules.find (name);
        const auto half = pictureHalfSize (page->image);
        // The page position is given as fractions of the panel.
        const int X = juce::roundToInt ((float) panelW * page->x), Y = juce::roundToInt ((float) panelH * page->y);
        // With pointType 1 the position is the picture's centre, otherwise the middle of its top
        // edge: X 367 and a width of 200 put the left edge at 267 and the top at Y.
        const auto picture = page->pointType == 1 ? juce::Rectangle<int> (half.x, half.y).withCentre ({ X, Y })
                                                  : juce::Rectangle<int> (X - half.x / 2, Y, half.x, half.y);
        if (! page->image.isEmpty())
        {
            EXPECT_TRUE (panel.withTop (pageAreaTop).contains (picture)) << name << " picture " << picture.toString();
        }

        // Collects the areas placed so far. Comparing each new one with these tests every pair on
        // the page once.
        std::vector<juce::Rectangle<int>> areas;
        for (auto& e : page->elements)
        {
            juce::Rectangle<int> r;
            if (auto own = ownSizes.find (e->elementType); own != ownSizes.end())
            {
                // Own-sized kinds stand in panel coordinates, with two exceptions placed from the
                // page picture's corner: kind 90, and kind 91 on models without the SR page. On
                // models with that page kind 91 stands at 155, 210 whatever its element says.
                const bool panelPlaced = e->elementType != 90 && ! (e->elementType == 91 && ! inv.moduleSpecials.count ("SR"));
                r = juce::Rectangle<int> (own->second.x, own->second.y)
                        .withPosition (e->elementType == 91 && inv.moduleSpecials.count ("SR") ? juce::Point<int> (155, 210)
                                       : panelPlaced ? juce::Point<int> (e->elementX, e->elementY)
                                                     : picture.getPosition() + juce::Point<int> (e->elementX, e->elementY));
            }
            else
            {
                // Kind 3 is as wide as its picture in full pixels, not halved, and takes just its
                // height from the document.
                const int w = e->elementType == 3 ? pictureHalfSize (e->elementImage1).x * 2 : e->elementWidth;
                r = juce::Rectangle<int> (e->elementX, e->elementY, w, e->elementHeight) + picture.getPosition();
                // Required of the ordinary controls alone. Own-sized kinds may reach beyond the
                // picture as long as they stay inside the panel.
                EXPECT_TRUE (picture.contains (r)) << name << ": kind " << e->elementType << " at " << r.toString() << " leaves " << picture.toString();
            }
            // An empty area never intersects another in JUCE, so without this check a control of
            // size 0 would pass the overlap test unseen.
            EXPECT_FALSE (r.isEmpty()) << name;
            EXPECT_TRUE (panel.contains (r)) << name << ": " << r.toString();
            for (auto& other : areas)
                EXPECT_FALSE (other.intersects (r)) << name << ": " << other.toString() << " and " << r.toString();
            areas.push_back (r);
        }
    }
}

// The cabinet view of the editing panels: a combo, or a head that stands apart from a cabinet too
// small to carry it, is drawn beside the cabinet, not over it; a head set on a cabinet stays in
// the panel. Every amp is tried with every cabinet of the model.
TEST_P (Document, AmpsStandBesideTheirCabinets)
{
    const auto& inv = GetParam();
    const auto& d = documentsOf (inv);
    const juce::Rectangle<int> panel (0, 0, panelW, panelH);
    auto bottomCentred = [] (juce::Point<int> size, float x, float y)
    {
        // x and y are fractions of the panel: x sets the middle and y the bottom edge. The
        // centre's 0 is a placeholder, because withBottomY then moves the rectangle without
        // changing its size.
        return juce::Rectangle<int> (size.x, size.y).withCentre ({ juce::roundToInt ((float) panelW * x), 0 })
                   .withBottomY (juce::roundToInt ((float) panelH * y));
    };
    auto scaled = [] (juce::Point<int> half, float scale)
    {
        // Rounds down: a half size of 101 at scale 0.5 becomes 50.
        return juce::Point<int> ((int) ((float) half.x * scale), (int) (scale * (float) half.y));
    };
    const auto lists = lumen::catalogue::listsForDevice (inv.deviceId);
    for (auto& cabName : lists.cabinet)
    {
        const auto* cab = d.cabinets.find (cabName);
        // Rows without an entry or without a picture have no area to compare with.
        if (cab == nullptr || cab->image.isEmpty())
            continue;
        const auto cabArea = bottomCentred (scaled (pictureHalfSize (cab->image), cab->scale), cab->x, cab->y);
        EXPECT_TRUE (panel.contains (cabArea)) << cabName;
        for (auto& ampName : lists.amp)
        {
            const auto* amp = d.cabinets.find (ampName);
            if (amp == nullptr)
                continue;
            // An amp with a picture and no head is a combo, placed by its own scale and position
            // whichever cabinet is chosen.
            if (amp->imageHead.isEmpty() && amp->image.isNotEmpty())
            {
                const auto combo = bottomCentred (scaled (pictureHalfSize (amp->image), amp->scale), amp->x, amp->y);
                EXPECT_FALSE (combo.intersects (cabArea)) << ampName << " over " << cabName;
            }
            else if (amp->imageHead.isNotEmpty() && cab->yHead == 0.0f)
            {
                // A yHead of exactly 0 marks a cabinet that carries no head. The head then takes
                // its own back position, unscaled, and must keep clear of the cabinet.
                const auto head = bottomCentred (pictureHalfSize (amp->imageHead), amp->xHeadBack, amp->yHeadBack);
                EXPECT_FALSE (head.intersects (cabArea)) << ampName << " head over " << cabName;
                EXPECT_TRUE (panel.contains (head)) << ampName;
            }
            else if (amp->imageHead.isNotEmpty())
            {
                const auto half = pictureHalfSize (amp->imageHead);
                // The head's corner is the cabinet's top left corner plus the cabinet's head
                // offset. Overlap is expected here, so only the panel's edges are tested.
                const auto head = juce::Rectangle<int> (half.x, half.y) + cabArea.getPosition()
                                  + juce::Point<int> ((int) cab->xHead, (int) cab->yHead);
                EXPECT_TRUE (panel.contains (head)) << ampName << " head on " << cabName;
            }
        }
    }
}

// The fixed microphone stand of the shared editing panel (left edge at 288 px, the
// microphone's left edge 93, 122 or 150 px into it, 60 px further for the cabinet numbered 2):
// at each of its three places the microphone stands in front of every cabinet that carries one,
// not beside it. Borel's panel sets its stand under the cabinet it shows.
TEST_P (Document, EveryMicrophonePlaceStandsInFrontOfItsCabinet)
{
    const auto& inv = GetParam();
    if (inv.deviceId == DEVICE_ID_BOREL)
        GTEST_SKIP() << "the stand follows the cabinet";
    const auto& d = documentsOf (inv);
    const auto lists = lumen::catalogue::listsForDevice (inv.deviceId);
    // 0.3924 * 734 is 288.02, so the stand's left edge is at 288.
    const int stageX = juce::roundToInt (0.3924f * (float) panelW);
    // The second row is the first with 60 added, for the cabinet numbered 2.
    const int offsets[2][3] = { { 93, 122, 150 }, { 153, 182, 210 } };
    const auto* anyMic = d.mics.find (lists.mic[0]);
    ASSERT_NE (anyMic, nullptr);
    // A quarter of the picture's pixel width, which leads from the microphone's left edge to its
    // middle. The first microphone's width is used for every place.
    const int halfMic = pictureHalfSize (anyMic->image).x / 2;
    // Starts at 1, so the first row of the cabinet list is not tested.
    for (int row = 1; row < lists.cabinet.size(); ++row)
    {
        const auto* cab = d.cabinets.find (lists.cabinet[row]);
        if (cab == nullptr || cab->showMic == 0 || cab->image.isEmpty())
            continue;
        // Without an order list a cabinet's number is its row. With one the number is read from
        // the list, and it, not the row, picks the offsets.
        const int number = lists.cabinetOrder.isEmpty() ? row : lists.cabinetOrder[row];
        const auto half = pictureHalfSize (cab->image);
        const int centre = juce::roundToInt ((float) panelW * cab->x);
        const auto cabinet = juce::Range<int> (centre - half.x / 2, centre + half.x / 2);
        for (int place = 0; place < 3; ++place)
        {
            const int micX = stageX + offsets[number == 2 ? 1 : 0][place] + halfMic;
            // A negative expansion shrinks the range: the microphone's middle must lie at least 10
            // pixels inside both edges of the cabinet. A cabinet from 300 to 500 accepts 310 to
            // 489.
            EXPECT_TRUE (cabinet.expanded (-10).contains (micX)) << lists.cabinet[row] << " place " << place << " at " << micX
                                                               << " beside " << cabinet.getStart() << ".." << cabinet.getEnd();
        }
    }
}

TEST_P (Document, EveryLanguageKeyIsTranslatedInAllTenFiles)
{
    const auto& d = documentsOf (GetParam());
    // Read once and shared by the runs for all models. The file number in a failure message is the
    // position in this list, so 0 is lang_en.txt.
    static const std::vector<std::map<juce::String, juce::String>> files = []
    {
        std::vector<std::map<juce::String, juce::String>> f;
        for (auto* n : { "lang_en.txt", "lang_chs.txt", "lang_cht.txt", "lang_french.txt", "lang_german.txt", "lang_italian.txt",
                         "lang_korean.txt", "lang_spanish.txt", "lang_thai.txt", "lang_russian.txt" })
            f.push_back (translations (n));
        return f;
    }();
    // A key has to be present with a text that is not empty. The count comes before at(), which
    // would throw for a missing key.
    for (auto& name : d.moduleNames)
        for (auto& e : d.modules.find (name)->elements)
            if (e->languageKey.isNotEmpty())
                for (size_t f = 0; f < files.size(); ++f)
                    EXPECT_TRUE (files[f].count (e->languageKey) == 1 && files[f].at (e->languageKey).isNotEmpty())
                        << "file " << f << " lacks " << e->languageKey;
}

// The prefix becomes the last part of the test name, as in
// AllModels/Document.CountsFollowTheInventory/Borel.
INSTANTIATE_TEST_SUITE_P (AllModels, Document, ::testing::ValuesIn (inventories),
                          [] (const auto& info) { return std::string (info.param.prefix); });

// The committed documents are what the generator's tables give, in the stored text form.
TEST (DocumentFiles, EmbeddedDocumentsAreTheGeneratorsOutputInTheirTextForm)
{
    ASSERT_EQ (docgen::allDocuments().size(), 6u);
    for (auto& model : docgen::allDocuments())
    {
        // File names and texts run in parallel: index i of one belongs to index i of the other.
        const auto names = docgen::documentFileNames (model);
        const auto texts = docgen::documentTexts (model);
        for (int i = 0; i < names.size(); ++i)
        {
            // The embedded resource has an underscore for the dot, so Borel_MicDisplay.json is
            // looked up as Borel_MicDisplay_json.
            const auto embedded = resourceText (names[i].replaceCharacter ('.', '_'));
            // Comparing inside EXPECT_TRUE keeps two whole documents out of the failure message.
            EXPECT_TRUE (embedded == texts[i]) << names[i] << " differs from the generator's output: run lumen_docgen";
            const std::string bytes = embedded.toStdString();
            for (size_t k = 0; k < bytes.size(); ++k)
            {
                // Without the cast a signed char would make bytes from 128 up negative, and they
                // would pass as smaller than 128.
                ASSERT_LT ((unsigned char) bytes[k], 128u) << names[i] << " is not ASCII";
                // The test of k keeps a line feed at the very start from reading the byte before
                // the text; it fails instead.
                ASSERT_TRUE (bytes[k] != '\n' || (k > 0 && bytes[k - 1] == '\r')) << names[i] << ": line end without CR";
            }
            // The three blanks before the first name are the form that rootNames depends on. A
            // missing resource, read as an empty text, fails here too.
            EXPECT_TRUE (embedded.startsWith ("{\r\n   \"")) << names[i];
        }
    }
}
} // namespace
