// The block-model names of all six models: the one source of the catalogue's texts (the
// display documents key their records by the same labels). Each category has a pool of names;
// a model's list takes the first entries of its pool, so lists that the devices share
// (Cindra's amps are the first of BorelPlus's and Elvar's, for example) share their texts.
#include "ModelCatalogueData.h"

#include <algorithm>

namespace lumen::catalogue
{
namespace
{
struct Pool
{
    const char* const* names;
    int size;
};

template <size_t N>
constexpr Pool pool (const char* const (&names)[N]) { return { names, (int) N }; }

// ---- Effects shared by every model -----------------------------------------------------------

const char* const wahNames[] = { "VELVET SWEEP", "HOLLOW VOWEL", "NIGHT HOWL", "GLASS QUACK", "BLOOM TRACKER" };

const char* const cmpNames[] = { "SILK SQUEEZE", "STUDIO LEVEL", "GLASS LIMITER" };

const char* const efxNames[] = {
    "CLEAN LIFT",    "TREBLE SPARK", "AMBER DRIVE",  "VELVET CRUNCH", "GOLDEN HAZE",
    "RIDGE DRIVE",   "IRON GRIT",    "COPPER CRUNCH", "RAZOR EDGE",   "MOLTEN DIST",
    "ARC FLASH",     "STEEL TEETH",  "FUZZ CLOUD",   "MOSSY FUZZ",   "OCTAVE SPARK",
    "SILICON BUZZ",  "GATED STORM",  "LOW RUMBLE",   "TOUCH FILTER",  "BIT CRUSHER",
};

const char* const modNames[] = {
    "LIQUID CHORUS", "WIDE CHORUS",    "SILVER FLANGE", "JET SWEEP",    "ORBIT PHASER",
    "SLOW PHASE",    "RIPPLE TREMOLO", "CHOP TREMOLO",  "WOBBLE VIBRATO", "SPIN ROTARY",
    "TIDE SHIFTER",  "RING METAL",     "SUB OCTAVE",    "HARMONY PITCH", "DETUNE DOUBLER",
};

const char* const dlyNames[] = {
    "DIGITAL CLEAR", "ANALOG WARMTH", "TAPE DRIFT", "PING PONG",
    "REVERSE ECHO",  "SWIRL ECHO",    "SLAPBACK",   "DUAL TAPS",
};

const char* const rvbNames[] = { "BRIGHT ROOM", "CONCERT HALL", "STEEL PLATE", "DRIP SPRING", "VAULTED NAVE", "SHIMMER HALO" };

const char* const eqNames[] = { "GRAPHIC 6 BAND", "PARAMETRIC MID", "TILT TONE", "BASS CONTOUR" };

const char* const gateNames[] = { "NOISE GATE" };
const char* const srNames[] = { "FX LOOP" };
const char* const volNames[] = { "PATCH VOLUME" };

const char* const micNames[] = {
    "DYNAMIC CLOSE", "DYNAMIC BRIGHT", "RIBBON SMOOTH", "RIBBON DARK",
    "CONDENSER AIR", "CONDENSER FAT",  "BOUNDARY",      "ROOM PAIR",
};

// ---- Amplifiers and cabinets of Ostra and OstraPlus ------------------------------------------

const char* const ostraAmpNames[] = {
    "GLASS CLEAN",   "SILVER JANGLE", "SUNSET CLEAN",  "VELVET JAZZ",   "WARM PARLOR",
    "BLACKWOOD CLEAN", "COUNTRY SPARK", "DESERT TWANG", "AMBER CRUNCH", "COPPER CROWN",
    "BRICK HOUSE",   "HARBOR CRUNCH", "RED LANTERN",   "IVORY CRUNCH",  "CANYON ROAR",
    "STONE HALL",    "SMOKEY BLUES",  "MIDNIGHT BLUES", "HONEY DRIVE",  "GOLDEN STACK",
    "ROYAL STACK",   "THUNDER HEAD",  "IRON FORGE",    "STORM FRONT",   "OBSIDIAN",
    "ANVIL LEAD",    "VOLCANO",       "NEON LEAD",     "STEEL WOLF",    "GRANITE LEAD",
    "WILDFIRE",      "BLACK GLACIER", "TITAN CORE",    "DARK MATTER",   "BASS TOWER",
    "BASS VELVET",   "ACOUSTIC BODY", "ARCHTOP AIR",
    // OstraPlus only
    "CRIMSON LEAD",  "POLAR CLEAN",   "FROST BITE",    "RUST BELT",     "LUNAR SHADOW",
    "SEVEN HEADS",
};

// In display order (rows 1 to 23 of the chooser; cabinetOrder maps rows to device numbers).
const char* const ostraCabinetNames[] = {
    "1X8 TINY BOX",   "1X10 PARLOR",    "1X12 OPEN OAK",  "1X12 PINE BACK", "1X12 CLOSED ASH",
    "2X10 BRIGHT",    "2X12 OPEN WIDE", "2X12 ALNICO",    "2X12 CLOSED",    "4X10 SPARKLE",
    "4X12 STONE",     "4X12 OLD GROWTH", "4X12 MODERN",   "4X12 THUNDER",   "4X12 SLANT",
    "4X12 DEEP IRON", "8X10 BASS WALL", "1X15 BASS ROUND", "2X15 LOW HOUSE", "4X10 BASS PUNCH",
    "ACOUSTIC SPRUCE", "HORN CABINET",  "TRANSISTOR RADIO",
};

// ---- Amplifiers and cabinets of Cindra, Borel, BorelPlus and Elvar ---------------------------

const char* const cindraAmpNames[] = {
    "CRYSTAL CLEAN", "ORCHID CLEAN",  "LAKESIDE",      "MAPLE JAZZ",   "SUNDAY CHAPEL",
    "BRASS CHIME",   "TIN ROOF TWANG", "DUSTY ROAD",   "BARN DANCE",   "AMBER GLOW",
    "TAVERN CRUNCH", "BURNT TOAST",   "REDWOOD",       "DUSK BLUES",   "LATE SHOW",
    "GARAGE KING",   "CHROME STACK",  "BRICK LANE",    "ASPHALT",      "FURNACE",
    "MAGMA LEAD",    "STEEL CITY",    "STORM CROW",    "GRAVEL PIT",   "ONYX LEAD",
    // Borel goes on to 27, BorelPlus to 30, Elvar to 32
    "BASS HARBOR",   "BASS MONOLITH", "PRISM LEAD",    "SILK ROAD",    "RAVEN HIGH",
    "FROSTLINE",     "NOVA CORE",
};

const char* const cindraCabinetNames[] = {
    "1X6 SUITCASE",   "1X10 CEDAR",     "1X12 BIRCH OPEN", "1X12 WALNUT",   "1X12 CLOSED OAK",
    "1X12 SILVER CONE", "2X10 CHERRY",  "2X12 BIRCH OPEN", "2X12 HONEY",    "2X12 COPPER",
    "2X12 CLOSED",    "4X10 GRILLE",    "4X12 GRANITE",    "4X12 CROWN",    "4X12 SLATE",
    "4X12 BASALT",    "4X12 MAMMOTH",   "4X12 TUNDRA",     "4X12 ANVIL",    "1X15 BASS",
    "2X10 BASS",      "4X10 BASS",      "8X10 BASS",       "ACOUSTIC ROSE", "ACOUSTIC DREAD",
    // Borel goes on to 30, BorelPlus and Elvar to 36
    "1X12 FIR OPEN",  "2X12 MIDNIGHT",  "4X12 SUMMIT",     "4X12 CANYON",   "4X12 HEAVY STEEL",
    "1X12 PAPER CONE", "2X12 BRONZE",   "4X12 EMBER",      "4X12 GLACIER",  "1X18 SUB BASS",
    "RADIO SPEAKER",
};

// Borel's amp and cabinet lists have fixed lengths with gaps; these are the numbers it uses,
// labelled consecutively. The cabinet list also holds "USER" at its last number, 100.
const int borelAmpNumbers[] = { 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 40, 60 };
const int borelCabinetNumbers[] = { 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                    17, 18, 19, 20, 21, 22, 23, 24, 25, 40, 41, 60, 61, 62 };
constexpr int borelCabinetListSize = 101;

// Rows 0-8 hold cabinet numbers 0-8, rows 9-12 numbers 21-24, rows 13-24 numbers 9-20, row 25 25.
const int ostraCabinetOrder[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 21, 22, 23, 24,
                                  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25 };

/** An alternative list offered after a category swap: none, the same list, or the list
    without one entry (the entries behind it renumbered). */
struct Variant
{
    enum Form { none, same, without } form = none;
    int entry = 0;
};
constexpr Variant noVariant {};
constexpr Variant sameList { Variant::same, 0 };
constexpr Variant withoutEntry (int n) { return { Variant::without, n }; }

/** One model's lists. Counts include "BYPASS" (0 = the list stays empty); the cabinet count is
    the number of cabinet models between "BYPASS" and "USER". */
struct ModelTraits
{
    int deviceId;
    int wah, cmp, efx, amp, mod, dly, rvb, eq, gate, sr, vol, mics, cabinets;
    Pool ampPool, cabinetPool;
    bool cabinetCollection;          // "COLLECTION" after "USER"
    bool borelSparse;                // Borel's fixed-length amp and cabinet lists
    bool cabinetOrder;               // Ostra's display order of the cabinet rows
    Variant efxForCmp, efxForMod, modForEfx, dlyForRvb;
};

const ModelTraits modelTraits[] = {
    // id                   wah cmp efx amp mod dly rvb eq gate sr vol mic cab
    { DEVICE_ID_OSTRA,      6,  4,  21, 39, 16, 9,  7,  5, 2,   2, 2,  8,  23, pool (ostraAmpNames), pool (ostraCabinetNames),
      true, false, true, withoutEntry (15), noVariant, noVariant, withoutEntry (7) },
    { DEVICE_ID_OSTRAPLUS,  6,  4,  21, 45, 16, 9,  7,  5, 2,   2, 2,  8,  23, pool (ostraAmpNames), pool (ostraCabinetNames),
      true, false, true, withoutEntry (15), noVariant, noVariant, withoutEntry (7) },
    { DEVICE_ID_CINDRA,     0,  3,  15, 26, 15, 8,  6,  3, 2,   0, 2,  4,  25, pool (cindraAmpNames), pool (cindraCabinetNames),
      true, false, false, noVariant, noVariant, noVariant, sameList },
    { DEVICE_ID_BOREL,      0,  2,  13, 100, 14, 7,  5,  2, 2,   0, 0,  4,  30, pool (cindraAmpNames), pool (cindraCabinetNames),
      false, true, false, noVariant, noVariant, noVariant, noVariant },
    { DEVICE_ID_BORELPLUS,  0,  3,  15, 31, 15, 8,  6,  3, 2,   0, 2,  4,  36, pool (cindraAmpNames), pool (cindraCabinetNames),
      true, false, false, withoutEntry (14), noVariant, withoutEntry (12), sameList },
    { DEVICE_ID_ELVAR,      0,  4,  21, 33, 15, 8,  7,  3, 2,   0, 2,  4,  36, pool (cindraAmpNames), pool (cindraCabinetNames),
      true, false, false, withoutEntry (15), sameList, sameList, sameList },
};

//                           port text         model                 connect picture
const ModelEntry catalogueModels[] = {
    { "KIV BOREL PLUS", DEVICE_ID_BORELPLUS, "Connect_BorelPlus" },
    { "KIV DOVAN",      DEVICE_ID_BOREL,     "Connect_Borel" },
    { "KIV OSTRA PLUS", DEVICE_ID_OSTRAPLUS, "Connect_Ostra" },
    { "KIV OSTRA",      DEVICE_ID_OSTRA,     "Connect_Ostra" },
    { "KIV ELVAR",      DEVICE_ID_ELVAR,     "Connect_Elvar" },
    { "KIV CINDRA",     DEVICE_ID_CINDRA,    "Connect_Cindra" },
};

/** Port texts of the maker's devices that no model of the catalogue is: the device link
    connects to them all the same, and nothing recognises them. */
const char* const furtherDevicePortTexts[] = { "KIV TAVEL" };

ToolbarFacts toolbarRow (int deviceId, const char* name, const char* expPedalTip, bool hidesVolume, bool pedalPanel,
                         bool drumLoopPanel)
{
    ToolbarFacts f;
    f.deviceId = deviceId;
    f.modelName = name;
    f.expPedalTip = expPedalTip;
    f.hidesMasterVolume = hidesVolume;
    f.hasPedalPanel = pedalPanel;
    f.hasDrumLoopPanel = drumLoopPanel;
    return f;
}

//                         model                  name         EXP & Pedal tip  hides volume  pedal  drum & loop
const ToolbarFacts toolbarRows[] = {
    toolbarRow (DEVICE_ID_OSTRA,      "Ostra",     "EXP & Pedal1",  false,        true,  true),
    toolbarRow (DEVICE_ID_OSTRAPLUS,  "OstraPlus", "EXP & Pedal1",  false,        true,  true),
    toolbarRow (DEVICE_ID_CINDRA,     "Cindra",    "EXP",           true,         true,  true),
    toolbarRow (DEVICE_ID_BOREL,      "Borel",     nullptr,         false,        false, false),
    toolbarRow (DEVICE_ID_BORELPLUS,  "BorelPlus", "EXP & FS",      true,         true,  true),
    toolbarRow (DEVICE_ID_ELVAR,      "Elvar",     "EXP & Pedal2",  true,         true,  true),
};

/** The display names of a numbered list of `count` entries ("BYPASS" included). */
std::vector<const char*> takeNames (Pool p, int count)
{
    jassert (count - 1 <= p.size);
    std::vector<const char*> names;
    for (int i = 0; i < juce::jmin (count - 1, p.size); ++i)
        names.push_back (p.names[i]);
    return names;
}

juce::StringArray numbered (const std::vector<const char*>& names)
{
    juce::StringArray list;
    list.add ("BYPASS");
    for (size_t i = 0; i < names.size(); ++i)
        list.add (modelLabel ((int) i + 1, names[i]));
    return list;
}

juce::StringArray numbered (Pool p, int count)
{
    return count > 0 ? numbered (takeNames (p, count)) : juce::StringArray();
}

juce::StringArray variantOf (Pool p, int count, Variant v)
{
    if (count == 0 || v.form == Variant::none)
        return {};
    auto names = takeNames (p, count);
    if (v.form == Variant::without)
    {
        jassert (v.entry >= 1 && v.entry <= (int) names.size());
        names.erase (names.begin() + (v.entry - 1));
    }
    return numbered (names);
}

/** A fixed-length list with "BYPASS" at 0 and the pool's names at the given numbers. */
juce::StringArray sparse (Pool p, const int* numbers, int numberCount, int size)
{
    juce::StringArray list;
    for (int i = 0; i < size; ++i)
        list.add ({});
    list.set (0, "BYPASS");
    for (int k = 0; k < numberCount; ++k)
        list.set (numbers[k], modelLabel (k + 1, p.names[k]));
    return list;
}
} // namespace

const char* const borelBuiltInIrNames[2] = { "STAGE 4X12", "ROOM 2X12" };

juce::String modelLabel (int number, const char* name)
{
    return juce::String (number) + ". " + juce::String::fromUTF8 (name);
}

ModelList models() noexcept
{
    return { catalogueModels, (int) std::size (catalogueModels) };
}

juce::StringArray autoConnectPortNames()
{
    juce::StringArray names;
    for (auto& m : catalogueModels)
    {
        const juce::String text (m.portText);
        const bool holdsAnother = std::any_of (std::begin (catalogueModels), std::end (catalogueModels),
                                               [&] (const ModelEntry& other) { return &other != &m && text.contains (other.portText); });
        if (! holdsAnother)
            names.addIfNotAlreadyThere (text);
    }
    for (auto* text : furtherDevicePortTexts)
        names.addIfNotAlreadyThere (text);
    return names;
}

const ModelEntry* modelEntryFor (int deviceId) noexcept
{
    for (auto& m : catalogueModels)
        if (m.deviceId == deviceId)
            return &m;
    return nullptr;
}

const ToolbarFacts* toolbarFactsFor (int deviceId) noexcept
{
    for (auto& row : toolbarRows)
        if (row.deviceId == deviceId)
            return &row;
    return nullptr;
}

bool ampCabinetDocumentHasMicKeys (int deviceId) noexcept
{
    return deviceId != DEVICE_ID_BOREL;
}

int unknownModelStandIn() noexcept
{
    return DEVICE_ID_BOREL;
}

int deviceIdForPortName (const juce::String& portName)
{
    for (auto& t : catalogueModels)
        if (portName.contains (t.portText))
            return t.deviceId;
    return DEVICE_ID_NONE;
}

const char* connectPictureForPortName (const juce::String& portName)
{
    const auto* m = modelEntryFor (deviceIdForPortName (portName));
    return m != nullptr ? m->connectPicture : nullptr;
}

ModelLists listsForDevice (int deviceId)
{
    ModelLists lists;
    const ModelTraits* traits = nullptr;
    for (auto& t : modelTraits)
        if (t.deviceId == deviceId)
            traits = &t;
    if (traits == nullptr)
        return lists;

    const auto& t = *traits;
    lists.deviceId = t.deviceId;
    lists.wah = numbered (pool (wahNames), t.wah);
    lists.cmp = numbered (pool (cmpNames), t.cmp);
    lists.efx = numbered (pool (efxNames), t.efx);
    lists.efxForCmp = variantOf (pool (efxNames), t.efx, t.efxForCmp);
    lists.efxForMod = variantOf (pool (efxNames), t.efx, t.efxForMod);
    lists.eq = numbered (pool (eqNames), t.eq);
    lists.gate = numbered (pool (gateNames), t.gate);
    lists.mod = numbered (pool (modNames), t.mod);
    lists.modForEfx = variantOf (pool (modNames), t.mod, t.modForEfx);
    lists.dly = numbered (pool (dlyNames), t.dly);
    lists.dlyForRvb = variantOf (pool (dlyNames), t.dly, t.dlyForRvb);
    lists.rvb = numbered (pool (rvbNames), t.rvb);
    lists.sr = numbered (pool (srNames), t.sr);
    lists.vol = numbered (pool (volNames), t.vol);

    for (int i = 0; i < t.mics; ++i)   // microphones: no "BYPASS", entry i carries number i + 1
        lists.mic.add (modelLabel (i + 1, micNames[i]));

    if (t.borelSparse)
    {
        lists.amp = sparse (t.ampPool, borelAmpNumbers, (int) std::size (borelAmpNumbers), t.amp);
        lists.cabinet = sparse (t.cabinetPool, borelCabinetNumbers, (int) std::size (borelCabinetNumbers), borelCabinetListSize);
        lists.cabinet.set (borelCabinetListSize - 1, "USER");
    }
    else
    {
        lists.amp = numbered (t.ampPool, t.amp);
        lists.cabinet = numbered (t.cabinetPool, t.cabinets + 1);
        lists.cabinet.add ("USER");
        if (t.cabinetCollection)
            lists.cabinet.add ("COLLECTION");
    }

    if (t.cabinetOrder)
        lists.cabinetOrder.addArray (ostraCabinetOrder, (int) std::size (ostraCabinetOrder));
    return lists;
}
} // namespace lumen::catalogue
