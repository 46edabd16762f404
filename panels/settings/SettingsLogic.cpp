/*
 * Turns stored settings and scene bytes into the texts, menus, picture data and coordinates of the
 * settings panels, and writes pedal choices back into the scene. A PedalNames is built from the
 * catalogue lists first; pedalMenu uses it to name parameters, and applyPedalChoice takes the row
 * index of such a menu, so row order in the one and index handling in the other must change
 * together. The MIDI, chart and foot switch functions walk fixed tables whose order is their
 * numbering. Apart from PedalNames and the constant tables, nothing is kept between calls.
 */
#include "SettingsLogic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace settingslogic
{
juce::String levelText (int level)
{
    const float p = juce::jlimit (0.0f, 1.0f, (float) level / 100.0f);
    return juce::String::formatted ("%.1fdB", (double) (-12.0f + 24.0f * p));
}

const std::array<const char*, 10>& languageKeys()
{
    static const std::array<const char*, 10> keys { "en", "chs", "cht", "french", "german", "italian", "korean", "spanish", "thai", "russian" };
    return keys;
}

//==============================================================================
uint16_t rgb565 (uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Multiplying by alpha fades the colour towards black and also scales it to 16 bits, so the
    // top bits of each product are the channel's 565 bits. The largest product, 255 * 255 =
    // 0xFE01, still fits: opaque white becomes 0xFFFF, and alpha 0 gives 0 for every colour.
    const uint16_t rr = (uint16_t) (r * a), gg = (uint16_t) (g * a), bb = (uint16_t) (b * a);
    return (uint16_t) ((rr & 0xF800) | ((gg >> 5) & 0x07E0) | (bb >> 11));
}

std::optional<std::vector<uint8_t>> bootPictureData (const juce::Image& picture, int x, int y)
{
    // An invalid picture counts as 0 by 0, so the bounds test below refuses it along with a crop
    // that runs over an edge.
    const int w = picture.isValid() ? picture.getWidth() : 0, h = picture.isValid() ? picture.getHeight() : 0;
    if (x < 0 || y < 0 || x + bootWidth > w || y + bootHeight > h)
        return std::nullopt;

    // The loop writes two bytes per pixel through a raw pointer, so bootDataBytes must be at least
    // 2 * bootWidth * bootHeight.
    std::vector<uint8_t> data ((size_t) bootDataBytes);
    const juce::Image::BitmapData pixels (const_cast<juce::Image&> (picture), x, y, bootWidth, bootHeight, juce::Image::BitmapData::readOnly);
    auto* out = data.data();
    for (int r = 0; r < bootHeight; ++r)
        for (int c = 0; c < bootWidth; ++c)
        {
            const auto colour = pixels.getPixelColour (c, r);   // unpremultiplied
            // Rows go from top to bottom, each word low byte first: 0xF800, opaque red, is stored
            // as 00 F8.
            const uint16_t word = rgb565 (colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha());
            *out++ = (uint8_t) (word & 0xFF);
            *out++ = (uint8_t) (word >> 8);
        }
    return data;
}

PictureFit classifyPicture (int width, int height)
{
    // One short side is enough to refuse, since bootPictureData needs a full window and nothing
    // here enlarges a picture.
    if (width < bootWidth || height < bootHeight)
        return PictureFit::refused;
    return width == bootWidth && height == bootHeight ? PictureFit::exact : PictureFit::crop;
}

// The viewport starts larger than the frame by `thickness` on the right and at the bottom. A side
// on which the picture just fills the frame has nothing to scroll, so the strip that side would
// need is taken away again.
CropLayout cropLayout (int pictureWidth, int pictureHeight, juce::Point<int> origin, int thickness)
{
    CropLayout l { { origin.x, origin.y, bootWidth + thickness, bootHeight + thickness },
                   { origin.x, origin.y, bootWidth, bootHeight } };
    // Subtracting `thickness` gives bootWidth back. When both sides match, only this branch runs
    // and the strip on the right stays.
    if (pictureWidth == l.viewport.getWidth() - thickness)
        l.viewport.setHeight (l.viewport.getHeight() - thickness);
    else if (pictureHeight == l.viewport.getHeight() - thickness)
    {
        l.viewport.setWidth (l.viewport.getWidth() - thickness);
        // The viewport has just lost `thickness` in width; moving it by half of that keeps its
        // centre in place, and the frame has to move along to stay aligned with it.
        l.viewport.translate (thickness / 2, 0);
        l.frame.translate (thickness / 2, 0);
    }
    return l;
}

juce::Point<int> clampCropView (juce::Point<int> start, juce::Point<int> delta, int pictureWidth, int pictureHeight)
{
    const auto p = start + delta;
    // Keeps the window inside the picture: with a window of 100 on a side of 250, a start of 180
    // becomes 150 and -20 becomes 0. A side smaller than the window gives 0, never a negative
    // start.
    auto axis = [] (int v, int window, int size) { return v + window > size ? std::max (0, size - window) : std::max (v, 0); };
    return { axis (p.x, bootWidth, pictureWidth), axis (p.y, bootHeight, pictureHeight) };
}

//==============================================================================
namespace
{
// The counts add up to 60, which is what makes these runs cover entries 12 to 71. Changing one
// count shifts the names of all later entries, the further names included.
struct NamedRun { const char* block; int count; };
// Block parameters of the CC table, entries 12 .. 71, in block order.
constexpr NamedRun parameterRuns[] = { { "Wah", 2 }, { "Compressor", 4 }, { "Effect", 6 }, { "Amp", 8 }, { "EQ", 12 },
                                       { "Noise Gate", 4 }, { "Modulation", 6 }, { "Delay", 8 }, { "Reverb", 4 }, { "IR", 6 } };
constexpr const char* switchNames[12] = { "Wah", "Compressor", "Effect", "Amp", "EQ", "Noise Gate", "Modulation", "Delay",
                                          "Reverb", "IR", "Send Return", "Patch Volume" };
constexpr const char* furtherNames[14] = { "Send", "Return", "SR Routing", "Patch Min", "Patch Max", "Patch Volume",
                                           "Current Block", "Pedal", "Scene", "Drum Enable", "Drum Type", "Drum Level",
                                           "Loop Level", "Loop State" };
} // namespace

// Entries 0 to 11 are the block switches, then come the knob runs, then the further names. Entry
// 14 is past the two Wah knobs, so it reads "Compressor Knob 1". An entry outside the map gives an
// empty string.
juce::String midiFunctionName (int entry)
{
    if (entry < 0 || entry >= midiMapRows)
        return {};
    if (entry < 12)
        return switchNames[entry];
    int first = 12;
    for (const auto& run : parameterRuns)
    {
        if (entry < first + run.count)
            return juce::String (run.block) + " Knob " + juce::String (entry - first + 1);
        first += run.count;
    }
    // `first` has reached 72 here, so entry 72 is "Send" and 85 "Loop State". The fourteen names
    // end there, so midiMapRows must not exceed 86.
    return furtherNames[entry - first];
}

juce::String ccText (int cc)
{
    // Hexadecimal first, then decimal: controller 26 reads "0x1A=26".
    return juce::String::formatted ("0x%X=%d", cc, cc);
}

int rangeUpperBound (uint8_t storedByte)
{
    if (storedByte < 0x80)
        return 100;
    // The high nibble, 8 to 15, picks the bound and the low nibble has no effect: 0x90 and 0x9F
    // both give 2.
    static constexpr int bounds[8] = { 1, 2, 7, 9, 11, 6, 5, 11 };
    return bounds[(storedByte >> 4) - 8];
}

juce::String rangeTextForEntry (int entry, const std::array<int, 12>& blockModelCounts, uint8_t storedByte)
{
    if (entry >= 0 && entry < 12)
    {
        // The lists behind these counts begin with a bypass entry, which is not a model to select:
        // at entry 3, a count of 12 reads "1-11". The stored byte plays no part for these entries.
        const int n = entry == 0 ? blockModelCounts[0] : blockModelCounts[(size_t) entry] - 1;
        return juce::String::formatted ("%d-%d", 1, n);
    }
    return juce::String::formatted ("%d-%d", 0, rangeUpperBound (storedByte));
}

// Returns the unused controller numbers in ascending order. Only the first `entries` bytes count,
// or fewer if the table is shorter; a number used twice is simply marked twice.
std::vector<int> freeControllers (const std::vector<uint8_t>& table, int entries)
{
    std::array<bool, 128> used {};
    // Bytes from 128 up name no controller. Skipping them also keeps the index inside `used`,
    // which has 128 places.
    for (int i = 0; i < entries && i < (int) table.size(); ++i)
        if (table[(size_t) i] < 128)
            used[table[(size_t) i]] = true;
    std::vector<int> free;
    for (int cc = 0; cc < 128; ++cc)
        if (! used[(size_t) cc])
            free.push_back (cc);
    return free;
}

juce::Rectangle<int> pickerItemBounds (int cc)
{
    // Fills columns of 26 from top to bottom, so 0 to 127 takes five columns, the last with 24
    // items. Controller 30 is in column 1, row 4, at x 307 and y 223.
    return { 185 + 122 * (cc / 26), 151 + 18 * (cc % 26), 122, 18 };
}

//==============================================================================
const std::array<const char*, 7>& pedalModuleWords()
{
    static const std::array<const char*, 7> words { "----", "WAH", "EFX", "AMP", "MOD", "DLY", "RVB" };
    return words;
}

const std::array<const char*, 15>& switchFunctionWords()
{
    // The position is the function code stored in the scene. The mode menu shows only the first
    // 13, and the last two are a pair that applyPedalChoice sets together on tip and ring.
    static const std::array<const char*, 15> words { "----", "TAP", "CMP", "GATE", "EFX", "EQ", "SR", "MOD", "DLY", "RVB",
                                                    "SCENE", "RVB HF", "WAH", "S.UP", "S.DN" };
    return words;
}

namespace
{
enum : uint8_t
{
    // These count up from 77 to 89 and have to stay in the order of the same indices in
    // fixedNames; a name inserted in the middle would relabel all the parameters after it.
    nLevel = 77, nOutput, nGain, nVolume, nDrive, nDist, nMaster, nRate, nDepth, nInten, nMix, nSpeed, nTime,
    nBlend = 97, nNone = 76, nSens = 114, nDecay = 115, nSub = 127, nUp = 128, nCapture = 129
};
// Both tables lead from a stored code to an index into PedalNames' names: function 12 goes to 75,
// "WAH", and module 2 to 68, "EFX". Their order must match switchFunctionWords and
// pedalModuleWords.
constexpr uint8_t switchNameIndex[15] = { 0, 65, 66, 67, 68, 69, 70, 71, 72, 73, 100, 106, 75, 119, 120 };
constexpr uint8_t moduleNameIndex[7] = { 0, 75, 68, 74, 71, 72, 73 };

struct FixedName { int index; const char* text; };
constexpr FixedName fixedNames[] = {
    { 0, "------" }, { 65, "TAP" }, { 66, "CMP" }, { 67, "GATE" }, { 68, "EFX" }, { 69, "EQ" }, { 70, "SR" }, { 71, "MOD" },
    { 72, "DLY" }, { 73, "RVB" }, { 74, "AMP" }, { 75, "WAH" }, { 76, "----" }, { 77, "LEVEL" }, { 78, "OUTPUT" },
    { 79, "GAIN" }, { 80, "VOLUME" }, { 81, "DRIVE" }, { 82, "DIST" }, { 83, "MASTER" }, { 84, "RATE" }, { 85, "DEPTH" },
    { 86, "INTEN" }, { 87, "MIX" }, { 88, "SPEED" }, { 89, "TIME" }, { 97, "BLEND" }, { 99, "ECHO" }, { 100, "SCENE" },
    { 106, "RVB HF" }, { 107, "S.TAP OFF" }, { 108, "S.TAP ON" }, { 114, "SENS." }, { 115, "DECAY" }, { 116, "S3 OFF" },
    { 117, "S3 ON" }, { 119, "S.UP" }, { 120, "S.DN" }, { 127, "SUB" }, { 128, "UP" }, { 129, "NAM" }
};

/** The display name of a catalogue entry: upper case, without the list's "N. " number. */
juce::String shortName (const juce::String& catalogueName)
{
    auto name = catalogueName.trim();
    const auto number = name.initialSectionContainingOnly ("0123456789");
    // Digits are dropped only when a full stop follows, so "12. Clean" becomes "CLEAN" while "65
    // Clean" keeps its number as part of the name.
    if (number.isNotEmpty() && name.substring (number.length()).startsWith ("."))
        name = name.substring (number.length() + 1);
    return name.trim().toUpperCase();
}
} // namespace

// Builds the record tables first, then the names, because the catalogue names are placed through
// the records. A record's position is its model number less one, so inserting or reordering
// records changes which model a stored byte means.
PedalNames::PedalNames (bool ampExtra, const std::array<juce::StringArray, 12>& lists)
{
    wah = { { 61, nNone, nNone }, { 62, nNone, nNone }, { 63, nNone, nNone }, { 98, nNone, nNone }, { 64, nNone, nNone } };
    effect = { { 1, nOutput, nOutput }, { 2, nGain, nVolume }, { 3, nGain, nVolume }, { 4, nLevel, nDrive }, { 5, nDrive, nLevel },
               { 6, nLevel, nGain }, { 7, nVolume, nDrive }, { 8, nDist, nVolume }, { 9, nDrive, nLevel }, { 10, nVolume, nGain },
               { 11, nVolume, nVolume }, { 12, nVolume, nVolume }, { 101, nVolume, nGain }, { 110, nGain, nOutput },
               { 109, nDecay, nSens }, { 121, nVolume, nDrive }, { 122, nGain, nOutput }, { 123, nDrive, nLevel },
               { 124, nLevel, nGain }, { 125, nLevel, nDrive }, { 38, nDepth, nRate }, { 39, nRate, nDepth }, { 40, nInten, nRate },
               { 41, nRate, nDepth }, { 42, nMix, nMix }, { 43, nLevel, nRate }, { 44, nSpeed, nSpeed }, { 45, nInten, nSpeed },
               { 46, nSpeed, nInten }, { 47, nSpeed, nInten }, { 48, nRate, nDepth }, { 49, nSpeed, nSpeed }, { 50, nBlend, nBlend },
               { 104, nRate, nDepth }, { 126, nSub, nUp } };
    // The modulation table: the effect table's last 15 records, then its first 20.
    modulation.assign (effect.begin() + 20, effect.end());
    // The effect table has 35 records and is split at 20, so modulation model 1 is the record
    // named 38 and model 16 the one named 1. Adding an effect record means moving both split
    // points.
    modulation.insert (modulation.end(), effect.begin(), effect.begin() + 20);

    for (int n = 13; n <= 37; ++n)
        amp.push_back ({ (uint8_t) n, nGain, nMaster });
    for (int n = 92; n <= 96; ++n)
        amp.push_back ({ (uint8_t) n, nGain, nMaster });
    amp.insert (amp.end(), { { 102, nMaster, nMaster }, { 103, nVolume, nVolume }, { 113, nGain, nMaster }, { 111, nVolume, nLevel },
                             { 112, nGain, nMaster }, { 130, nGain, nVolume }, { 131, nGain, nVolume }, { 132, nGain, nVolume } });
    // The extra models go in before the captures and push those from models 39 to 48 up to 45 to
    // 54, so `ampExtra` has to suit the scene being read.
    if (ampExtra)
        for (int n = 133; n <= 138; ++n)
            amp.push_back ({ (uint8_t) n, nGain, nVolume });
    // Ten models share one record content: name 129, which fixedNames already sets to "NAM", so
    // the catalogue's own names for them are not used.
    for (int i = 0; i < 10; ++i)
        amp.push_back ({ nCapture, nGain, nMaster });

    delay = { { 51, nRate, nInten }, { 52, nTime, nLevel }, { 53, nTime, nLevel }, { 54, nTime, nLevel }, { 55, nTime, nMix },
              { 56, nTime, nLevel }, { 90, nLevel, nTime }, { 118, nTime, nMix } };
    reverb = { { 57, nLevel, nLevel }, { 58, nLevel, nLevel }, { 59, nLevel, nLevel }, { 60, nLevel, nLevel }, { 91, nMix, nMix },
               { 105, nMix, nMix } };
    // Reverb models 7 to 13 are the delay records without the one named 90, in the same order.
    // They share name slots with the delay table.
    for (const auto& r : delay)
        if (r.name != 90)
            reverb.push_back (r);

    // Sized to the highest name index in use plus one: 138 with the extra amp models, otherwise
    // 132. The writes below are not range checked, so a new record with a higher index needs a
    // larger size.
    names.assign (ampExtra ? 139 : 133, {});
    for (const auto& f : fixedNames)
        names[(size_t) f.index] = f.text;
    // Model names come from the catalogue: record i of a block's table is the block's model i + 1.
    for (int block : { 0, 2, 6, 3, 7, 8 })
    {
        // Each block in the loop's list has a table, so the pointer is not tested; a block for
        // which tableFor returns null must not be added there.
        const auto* table = tableFor (block);
        const auto& list = lists[(size_t) block];
        for (size_t i = 0; i < table->size(); ++i)
        {
            auto& slot = names[(*table)[i].name];
            // The first name written to a slot wins: fixed names stay, and records shared by two
            // blocks take the name from the block visited first. Entry 0 of a list is the bypass,
            // hence i + 1. A list that is too short leaves the slot to the "----" below.
            if (slot.isEmpty() && (int) i + 1 < list.size())
                slot = shortName (list[(int) i + 1]);
        }
    }
    for (auto& n : names)
        if (n.isEmpty())
            n = "----";
}

juce::String PedalNames::name (int index) const
{
    return index >= 0 && index < (int) names.size() ? names[(size_t) index] : juce::String ("----");
}

// The pointer leads to a member of this object and must not outlive it. Null means the block has
// no parameters a pedal can move.
const std::vector<PedalNames::Record>* PedalNames::tableFor (int block) const
{
    switch (block)
    {
        case 0: return &wah;
        case 2: return &effect;
        case 3: return &amp;
        case 6: return &modulation;
        case 7: return &delay;
        case 8: return &reverb;
        default: return nullptr;
    }
}

std::optional<std::pair<int, int>> PedalNames::find (int block, uint8_t blockByte, int which) const
{
    const auto* table = tableFor (block);
    // The low six bits are the model, counted from 1, and the top two are ignored. For block 7,
    // byte 0x42 is model 2, the record { 52, nTime, nLevel }, so `which` 0 returns 52 and 89.
    // Model 0 finds nothing.
    const int model = blockByte & 0x3F;
    if (table == nullptr || which < 0 || which > 1 || model < 1 || model > (int) table->size())
        return std::nullopt;
    const auto& r = (*table)[(size_t) model - 1];
    return std::make_pair ((int) r.name, (int) (which == 0 ? r.param1 : r.param2));
}

juce::String PedalNames::switchName (int function) const
{
    return function >= 0 && function < 15 ? name (switchNameIndex[function]) : juce::String ("----");
}

PedalNames::Cells PedalNames::cells (const std::vector<uint8_t>& scene) const
{
    Cells c;
    // Bytes beyond the end of the scene read as 0, so a short scene still gives text in every
    // cell.
    auto at = [&] (int i) -> uint8_t { return i >= 0 && i < (int) scene.size() ? scene[(size_t) i] : 0; };
    for (int p = 0; p < 2; ++p)
    {
        const uint8_t b = at (pedal1Byte + p);
        // The low nibble is the module and the high nibble the parameter: 0x13 is AMP with its
        // second parameter. The loop reaches the second pedal by adding 1, so its byte must
        // directly follow pedal1Byte.
        const int selector = b & 0x0F, which = b >> 4;
        c.module[p] = selector < 7 ? name (moduleNameIndex[selector]) : juce::String ("----");
        c.model[p] = c.param[p] = name (0);
        if (selector >= 1 && selector < 7)
        {
            // The block number is also the position of that block's byte in the scene. Without a
            // module the cells keep "------"; with one whose model or parameter is not found they
            // show "----".
            const int block = pedalModuleMap[(size_t) selector];
            if (auto found = find (block, at (block), which))
            {
                c.model[p] = name (found->first);
                c.param[p] = name (found->second);
            }
            else
                c.model[p] = c.param[p] = "----";
        }
    }
    c.tip = "T:" + switchName (at (tipByte));
    c.ring = "R:" + switchName (at (ringByte));
    const int f = at (pedalModeByte) & 0x0F;
    const bool option = (at (pedalModeByte) & 0x20) != 0;
    c.mode = switchName (f);
    // Only functions 10 and 8 have an option, held in bit 0x20. Set, it reads "S3 OFF" for 10 and
    // "S.TAP ON" for 8; pedalMenu and applyPedalChoice rely on the same meaning.
    c.modeOption = f == 10 ? name (option ? 116 : 117) : f == 8 ? name (option ? 108 : 107) : name (0);
    return c;
}

std::optional<PedalMenu> pedalMenu (int type, const std::vector<uint8_t>& scene, const PedalNames& names)
{
    // This one test covers the direct scene reads below, so pedal2MaxByte must be the highest
    // position among them.
    if (scene.size() <= (size_t) pedal2MaxByte)
        return std::nullopt;
    PedalMenu menu;
    // The codes already in use, compared with the row numbers at the end; -1 matches no row, so
    // menus that leave it there have every row enabled.
    int m[3] = { -1, -1, -1 };
    const auto& sw = switchFunctionWords();
    switch (type)
    {
        case menuModule1:
        case menuModule2:
            for (auto* w : pedalModuleWords())
                menu.texts.add (w);
            m[0] = scene[pedal1Byte] & 0x0F;
            m[1] = scene[pedal2Byte] & 0x0F;
            break;
        case menuParam1:
        case menuParam2:
        {
            const int selector = scene[(size_t) (type == menuParam1 ? pedal1Byte : pedal2Byte)] & 0x0F;
            // Module 1, the wah, gets no menu because its records name no parameters; 0 is no
            // module at all.
            if (selector < 2 || selector > 6)
                return std::nullopt;
            const int block = pedalModuleMap[(size_t) selector];
            const auto first = names.find (block, scene[(size_t) block], 0), second = names.find (block, scene[(size_t) block], 1);
            if (! first || ! second)
                return std::nullopt;
            menu.texts.add (names.name (first->second));
            // A record with the same parameter twice, such as { 11, nVolume, nVolume }, gets a
            // single row.
            if (names.name (second->second) != menu.texts[0])
                menu.texts.add (names.name (second->second));
            break;
        }
        case menuTip:
        case menuRing:
        case menuMode:
            for (int i = 0; i < (type == menuMode ? 13 : 15); ++i)
                menu.texts.add (juce::String (type == menuTip ? "T:" : type == menuRing ? "R:" : "") + sw[(size_t) i]);
            m[0] = scene[tipByte];
            m[1] = scene[ringByte];
            m[2] = scene[pedalModeByte];
            break;
        case menuModeOption:
        {
            const int f = scene[pedalModeByte] & 0x0F;
            // The row order is what applyPedalChoice decodes: for function 10 row 0 is "S3 ON"
            // with the option bit clear, but for 8 row 0 is "S.TAP ON" with the bit set.
            if (f == 10)
                menu.texts.addArray ({ names.name (117), names.name (116) });
            else if (f == 8)
                menu.texts.addArray ({ names.name (108), names.name (107) });
            else
                return std::nullopt;
            break;
        }
        default:
            return std::nullopt;
    }

    // Functions in use are disabled, the menu's own current one included; row 0 never is. With tip
    // 1, ring 4 and mode 7, rows 1, 4 and 7 are disabled in all three menus. While the 13 and 14
    // pair is held, every row stays enabled.
    const bool pairHeld = m[0] == 13 || m[0] == 14 || m[1] == 13 || m[1] == 14;
    for (int i = 0; i < menu.texts.size(); ++i)
        menu.disabled.push_back (! pairHeld && i != 0 && (i == m[0] || i == m[1] || i == m[2]));
    return menu;
}

// Writes the chosen row into the scene and returns true, or returns false with the scene unchanged
// when the scene is too short or the index or type does not fit.
bool applyPedalChoice (int type, int index, std::vector<uint8_t>& scene)
{
    if (scene.size() <= (size_t) pedal2MaxByte || index < 0)
        return false;
    auto& mode = scene[pedalModeByte];
    switch (type)
    {
        // The whole byte is replaced, so a new module starts again at its first parameter.
        case menuModule1: if (index > 6) return false; scene[pedal1Byte] = (uint8_t) index; return true;
        case menuModule2: if (index > 6) return false; scene[pedal2Byte] = (uint8_t) index; return true;
        case menuParam1:
        case menuParam2:
        {
            if (index > 1)
                return false;
            auto& b = scene[(size_t) (type == menuParam1 ? pedal1Byte : pedal2Byte)];
            // Keeps the module in the low nibble: 0x03 with index 1 becomes 0x13.
            b = (uint8_t) ((b & 0x0F) | (index << 4));
            return true;
        }
        case menuTip:
        case menuRing:
        {
            if (index > 14)
                return false;
            auto& own = scene[(size_t) (type == menuTip ? tipByte : ringByte)];
            auto& other = scene[(size_t) (type == menuTip ? ringByte : tipByte)];
            own = (uint8_t) index;
            // 13 and 14 only work as a pair, so choosing one puts its partner on the other contact
            // and overwrites what was there.
            if (index == 13) other = 14;
            if (index == 14) other = 13;
            return true;
        }
        case menuMode:
            if (index > 12) return false;
            // This also clears the option bit, so function 10 starts as "S3 ON" and function 8 as
            // "S.TAP OFF".
            mode = (uint8_t) index;
            return true;
        case menuModeOption:
            if (index > 1) return false;
            if ((mode & 0x0F) == 10) { mode = index == 0 ? 0x0A : 0x2A; return true; }
            if ((mode & 0x0F) == 8)  { mode = index == 0 ? 0x28 : 0x08; return true; }
            return false;
        default:
            return false;
    }
}

int rangeHandleX (int value)
{
    const float p = juce::jlimit (0.0f, 1.0f, (float) value / 100.0f);
    return (int) (rangeTrackStart + (rangeTrackEnd - rangeTrackStart) * p);
}

int rangeValueForHandleX (int x)
{
    const float p = juce::jlimit (0.0f, 1.0f, ((float) x - rangeTrackStart) / (rangeTrackEnd - rangeTrackStart));
    // The fraction is cut off here and in rangeHandleX, so a value put through both need not come
    // back the same.
    return (int) (100.0f * p);
}

int rangeDragX (int pointerX)
{
    // The integer division gives 7: a pointer at 107 puts the handle at 100, as long as that lies
    // on the track.
    return (int) juce::jlimit (rangeTrackStart, rangeTrackEnd, (float) (pointerX - 15 / 2));
}
} // namespace settingslogic

//==============================================================================
namespace settingslogic
{
int chartRowCount (const std::vector<ChartRow>& modelRows) { return sharedChartRows + (int) modelRows.size(); }

// Shared rows come first, then the model's own. A row outside both gives "----" in both columns
// instead of failing.
ChartRow chartRow (const std::vector<ChartRow>& modelRows, int row, const ChartListSizes& sizes)
{
    if (row < 0 || row >= chartRowCount (modelRows))
        return { "----", "----" };
    if (row >= sharedChartRows)
        return modelRows[(size_t) (row - sharedChartRows)];

    // This order is shared with knobCounts and with the sizes from catalogueChartListSizes, so all
    // three must change together.
    static const char* const blocks[] = { "CMP", "EFX", "AMP", "EQ", "NR", "MOD", "DLY", "RVB", "CAB" };
    if (row >= 1 && row <= 9)
        return { blocks[row - 1], "1-" + juce::String (sizes[(size_t) row - 1] - 1) };   // models after the bypass entry
    switch (row)
    {
        case 0:  return { "EXP Toe Switch", "0/0x41" };
        case 10: return { "P.L", "NULL" };
        case 11: return { "MIC", "1-" + juce::String (sizes[9]) };   // the microphone list has no bypass entry
        case 12:
        case 13: return { "NULL", "NULL" };
        default: break;
    }

    // Knob rows 14..71: the blocks' knobs in block order.
    static const int knobCounts[] = { 4, 6, 8, 12, 4, 6, 8, 4, 6 };
    // The counts add up to 58, so the knob rows end at 71 and the patch rows start at 72. Row 18
    // is past the four CMP knobs and reads "EFX Knob 1".
    int first = 14;
    for (int b = 0; b < 9; ++b)
    {
        if (row < first + knobCounts[b])
            return { juce::String (blocks[b]) + " Knob " + juce::String (row - first + 1), "0-100" };
        first += knobCounts[b];
    }

    static const ChartRow patch[] = { { "Send", "0-100" }, { "Return", "0-100" }, { "Patch Min", "0-100" },
                                      { "Patch Max", "0-100" }, { "Patch Level", "0-100" } };
    // Stops the build when the patch rows and sharedChartRows disagree, which would otherwise let
    // the last line read past the array or leave rows out.
    static_assert (72 + std::size (patch) == sharedChartRows);
    return patch[row - 72];
}
} // namespace settingslogic

namespace settingslogic
{
namespace
{
const juce::StringArray expressionTexts { "---", "WAH", "EFX", "AMP", "MOD", "DLY", "RVB" };
// Codes 0..10, then 23 and 25.
const juce::StringArray footswitchTexts { "---", "TAP", "CMP", "NG", "EFX", "EQ", "MOD", "DLY", "RVB", "SCN3:ON", "RVB HF", "DLY w S.T.", "SCN3:OFF" };
constexpr int delayWithTrails = 23, scene3Off = 25, delay = 7, scene3On = 9;
} // namespace

juce::String footFunctionText (FootFunctions set, int code)
{
    if (set == FootFunctions::expression)
        return code >= 0 && code < expressionTexts.size() ? expressionTexts[code] : juce::String ("----");
    // Codes 23 and 25 lie beyond the list and have their texts at positions 11 and 12, so they are
    // handled before the plain lookup.
    if (code == delayWithTrails)
        return footswitchTexts[11];
    if (code == scene3Off)
        return footswitchTexts[12];
    // A stored 11 or 12 shows the texts of 23 and 25, the codes the menu writes for them.
    return code >= 0 && code < footswitchTexts.size() ? footswitchTexts[code] : juce::String ("----");
}

// Item numbers are the code plus one, so no item is numbered 0; whoever takes the choice has to
// subtract one again. The two flags say whether the item can be chosen and whether it is the
// current one.
std::vector<FootFunctionItem> footFunctionMenu (FootFunctions set, int own, int other)
{
    std::vector<FootFunctionItem> items;
    if (set == FootFunctions::expression)
    {
        for (int k = 1; k <= expressionTexts.size(); ++k)
            items.push_back ({ k, expressionTexts[k - 1], true, own == k - 1 });
        return items;
    }
    items.push_back ({ 1, footswitchTexts[0], true, own == 0 });
    // Codes 1 to 10 are withheld while the other switch holds the same code; code 0 above is open
    // to both.
    for (int k = 2; k <= 11; ++k)
        items.push_back ({ k, footswitchTexts[k - 1], other != k - 1, own == k - 1 });
    // Code 23 is also withheld when the other switch has the plain delay, 7, and code 25 below
    // when it has 9.
    items.push_back ({ delayWithTrails + 1, footswitchTexts[11], other != delay && other != delayWithTrails, own == delayWithTrails });
    items.push_back ({ scene3Off + 1, footswitchTexts[12], other != scene3On && other != scene3Off, own == scene3Off });
    return items;
}
} // namespace settingslogic
