// The value mappings and tables of the device-settings panels, headless.
#include "panels/settings/SettingsLogic.h"
#include "panels/settings/PictureDecoders.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>

using namespace settingslogic;
namespace pictures = lumen::test::pictures;

// Byte 0..100 maps linearly onto -12..+12 dB, 0.24 dB a step: 50 * 0.24 - 12 = 0. A byte above 100
// reads as the top of the range, so 180 gives the same text as 100.
TEST (SettingsLogic, LevelTextCoversTheRangeAndClampsAbove)
{
    EXPECT_EQ (levelText (0), "-12.0dB");
    EXPECT_EQ (levelText (50), "0.0dB");
    EXPECT_EQ (levelText (100), "12.0dB");
    EXPECT_EQ (levelText (180), "12.0dB");
}

// The colour is blended over black by its alpha and then packed as 5 bits red, 6 green and 5 blue,
// red highest. With alpha 0 even white gives 0x0000.
TEST (SettingsLogic, Rgb565OfColoursOverBlack)
{
    struct Case { uint8_t r, g, b, a; uint16_t word; };
    // The two 0x7BEF rows pin the rounding. Half-transparent white and solid grey 128 both reach
    // 128 * 31 / 255 = 15.56 and 128 * 63 / 255 = 31.6, cut down to 15, 31, 15. Plain shifts of
    // 128 would give 16, 32, 16, which is 0x8410.
    const Case cases[] = { { 255, 255, 255, 255, 0xFFFF }, { 255, 0, 0, 255, 0xF800 }, { 0, 255, 0, 255, 0x07E0 },
                           { 0, 0, 255, 255, 0x001F }, { 0, 0, 0, 255, 0x0000 }, { 255, 255, 255, 0, 0x0000 },
                           { 255, 255, 255, 128, 0x7BEF }, { 128, 128, 128, 255, 0x7BEF } };
    for (const auto& c : cases)
        EXPECT_EQ (rgb565 (c.r, c.g, c.b, c.a), c.word) << (int) c.r << "," << (int) c.g << "," << (int) c.b << "," << (int) c.a;
}

TEST (SettingsLogic, BootPictureDataTakesTheWindowRowByRow)
{
    // Ten pixels more than the 800 x 480 window on both axes, so window origins up to (10, 10)
    // fit. Marking the window's first and last pixels shows a swapped axis or an origin that is
    // off by one.
    juce::Image picture (juce::Image::RGB, 810, 490, true);
    picture.setPixelAt (5, 7, juce::Colours::white);       // window origin: becomes pixel 0
    picture.setPixelAt (5 + 799, 7 + 479, juce::Colour (0xffff0000));
    picture.setPixelAt (5 + 3, 7 + 1, juce::Colour (0xff0000ff));

    const auto data = bootPictureData (picture, 5, 7);
    ASSERT_TRUE (data.has_value());
    ASSERT_EQ (data->size(), (size_t) bootDataBytes);
    // Reads one pixel back as a low-byte-first word, in rows of 800. Pixel (3, 1) lies at byte 2 *
    // (800 + 3) = 1606, and (799, 479) at 767998, the last word of 768000 bytes.
    auto word = [&] (int c, int r) { const size_t o = 2 * (800 * (size_t) r + (size_t) c); return (*data)[o] | ((*data)[o + 1] << 8); };
    EXPECT_EQ (word (0, 0), 0xFFFF);
    EXPECT_EQ (word (799, 479), 0xF800);
    EXPECT_EQ (word (3, 1), 0x001F);
    EXPECT_EQ (word (1, 0), 0x0000);

    // A window that would leave the picture yields no data instead of a padded or shifted one: 11
    // + 800 = 811 is past the width of 810. In the next line a picture of exactly 800 x 480 admits
    // no offset, and a null image is refused as well.
    EXPECT_FALSE (bootPictureData (picture, 11, 0).has_value());
    EXPECT_FALSE (bootPictureData (juce::Image (juce::Image::RGB, 800, 480, true), 1, 0).has_value());
    EXPECT_FALSE (bootPictureData (juce::Image(), 0, 0).has_value());
}

// A picture file is decoded whole or refused with its cause: the image libraries' errors and
// warnings are caught, and the size comes from the header before any pixel is decoded.
TEST (SettingsLogic, PictureFilesDecodeWholeOrAreRefusedWithTheirCause)
{
    // A small picture with odd sides and one coloured pixel off the centre: swapped channels, a
    // flipped row order or exchanged sides would all show in the checks below.
    juce::Image picture (juce::Image::ARGB, 9, 5, true);
    picture.setPixelAt (2, 3, juce::Colour ((juce::uint8) 10, (juce::uint8) 200, (juce::uint8) 30, (juce::uint8) 255));
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    const auto whole = pictures::bytesOf (png);

    const auto decoded = decodePicture (whole.data(), whole.size());
    ASSERT_EQ (decoded.problem, PictureProblem::none);
    EXPECT_EQ (decoded.picture.getWidth(), 9);
    EXPECT_EQ (decoded.picture.getHeight(), 5);
    EXPECT_EQ (decoded.picture.getPixelAt (2, 3).getARGB(), 0xFF0AC81Eu);

    auto badCrc = whole;
    // Offset 29 is 8 signature bytes, 4 of length, 4 of type and 13 of header data, so the first
    // checksum byte. XOR with a non-zero value is certain to change it, whatever the encoder
    // wrote.
    badCrc[29] ^= 0x55;   // the header chunk's checksum
    const auto photo = pictures::jpeg (1000, 600);
    // Overwriting two bytes leaves the length as it was, so this case differs from the cut file:
    // the data ends early although all the bytes are there.
    auto corrupt = photo;
    corrupt[corrupt.size() / 2] = 0xFF;   // an end-of-image marker in the middle of the scan data
    corrupt[corrupt.size() / 2 + 1] = 0xD9;
    // Each row pairs a file with the one cause expected for it. A known signature with bad
    // contents is damaged, while a GIF is not a picture here even at 900 x 600. The two
    // header-only PNGs also lack a right checksum and pixel data, yet must report tooLarge, so the
    // size has to be judged before the contents.
    struct Case { const char* what; pictures::Bytes bytes; PictureProblem problem; };
    const Case cases[] = {
        { "bad checksum", badCrc, PictureProblem::damaged },
        { "PNG cut short", pictures::cut (whole, 0.5), PictureProblem::damaged },
        { "JPEG cut short", pictures::cut (photo, 0.6), PictureProblem::damaged },
        { "JPEG with corrupt data", corrupt, PictureProblem::damaged },
        { "JPEG marker only", { 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x4A }, PictureProblem::damaged },
        { "text", { 'h', 'e', 'l', 'l', 'o' }, PictureProblem::notAPicture },
        { "GIF", pictures::gif (900, 600), PictureProblem::notAPicture },
        { "PNG of 8193 x 10", pictures::pngHeaderOnly (8193, 10), PictureProblem::tooLarge },
        { "PNG of 16384 x 16384", pictures::pngHeaderOnly (16384, 16384), PictureProblem::tooLarge },
        { "empty", {}, PictureProblem::notAPicture },
    };
    for (const auto& c : cases)
    {
        const auto read = decodePicture (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (read.problem, c.problem) << c.what;
        // A refusal must not hand back a partly decoded image, which a caller could otherwise show
        // or send.
        EXPECT_FALSE (read.picture.isValid()) << c.what;
    }

    const auto jpegRead = decodePicture (photo.data(), photo.size());
    ASSERT_EQ (jpegRead.problem, PictureProblem::none);
    EXPECT_EQ (jpegRead.picture.getWidth(), 1000);
    // Smaller than asked for: told before it is decoded.
    EXPECT_EQ (decodePicture (photo.data(), photo.size(), { 1001, 480 }).problem, PictureProblem::tooSmall);
}

// A short file whose header claims a large picture is refused before a row is decoded (so before
// its pixels are allocated); a large picture that packs small is still taken.
TEST (SettingsLogic, AShortFileClaimingALargePictureIsRefusedBeforeItsRows)
{
    // Both layouts are tried because an interlaced PNG is decoded in several passes over the
    // picture and takes another path than one read row by row.
    for (bool interlaced : { true, false })
    {
        // 8192 a side is not over the size limit (8193 is refused as tooLarge above), so this file
        // gets past that check and has to be refused for another reason. Its pixels would take
        // 8192 * 8192 * 4 bytes, about 268 MB, while deflate expands at most about 1032 times, so
        // under 200 bytes can never hold them.
        const auto hostile = pictures::pngClaiming (8192, 8192, interlaced);
        ASSERT_LT (hostile.size(), 200u);
        int rowsAsked = 0;
        // The callback only counts how often the decoder asks about rows. A count of 0 proves that
        // the refusal came before row decoding, which the problem code alone would not show.
        const auto read = decodePicture (hostile.data(), hostile.size(), {}, [&rowsAsked] { ++rowsAsked; return false; });
        EXPECT_EQ (read.problem, PictureProblem::damaged) << interlaced;
        EXPECT_EQ (rowsAsked, 0) << interlaced;
    }

    // The counterpart: about 11.5 MB of black pixels that compress to very little. A check that
    // weighs file size against claimed size must still let it through.
    juce::Image plain (juce::Image::RGB, 2400, 1600, false);
    // The image was created without clearing, so its pixels are undefined until this fill.
    plain.clear (plain.getBounds(), juce::Colours::black);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (plain, out));
    const auto packed = pictures::bytesOf (out);
    const auto read = decodePicture (packed.data(), packed.size());
    ASSERT_EQ (read.problem, PictureProblem::none) << packed.size() << " bytes";
    EXPECT_EQ (read.picture.getWidth(), 2400);
}

// A CMYK JPEG (as image editors write them, inverted behind an Adobe marker) comes out in the
// colours it shows.
TEST (SettingsLogic, CmykJpegIsTakenInItsColours)
{
    // Full magenta and yellow ink make red. The file stores the inks inverted, as 255, 0, 0, 255;
    // taken without undoing that, the last value would be full black ink and the pixel would come
    // out dark.
    const auto red = pictures::cmykJpeg (900, 500, 0, 255, 255, 0);
    const auto read = decodePicture (red.data(), red.size());
    ASSERT_EQ (read.problem, PictureProblem::none);
    ASSERT_EQ (read.picture.getWidth(), 900);
    // One pixel from the middle is enough for a picture in a single colour. The limits of 240 and
    // 16 leave room for JPEG loss and for the conversion from CMYK.
    const auto pixel = read.picture.getPixelAt (450, 250);
    EXPECT_GT (pixel.getRed(), 240);
    EXPECT_LT (pixel.getGreen(), 16);
    EXPECT_LT (pixel.getBlue(), 16);
}

// The header is read without the rest of the file: a JPEG's frame header is found past a
// large segment that is skipped, not read.
TEST (SettingsLogic, PictureHeaderIsFoundWithoutReadingTheFile)
{
    // The segment goes in right after the two-byte start marker. Its length field 0xFFFF is the
    // largest possible and counts its own two bytes but not the marker, so the whole segment is 2
    // + 65535 bytes.
    auto photo = pictures::jpeg (1200, 700);
    pictures::Bytes segment { 0xFF, 0xE1, 0xFF, 0xFF };
    segment.resize (2 + 0xFFFF, 0x00);
    photo.insert (photo.begin() + 2, segment.begin(), segment.end());
    // The stream refers to the bytes without copying them, so photo must stay alive and unchanged
    // while it is read.
    juce::MemoryInputStream in (photo.data(), photo.size(), false);
    const auto header = readPictureHeader (in);
    EXPECT_EQ (header.kind, PictureHeader::Kind::jpeg);
    EXPECT_EQ (header.width, 1200);
    EXPECT_EQ (header.height, 700);
    // The segment ends at byte 65539, which leaves about 2000 bytes for the tables ahead of the
    // frame header. A reader that ran on to the end of a longer file would pass this bound.
    EXPECT_LT (in.getPosition(), 0xFFFF + 64 + 2000);
    EXPECT_EQ (decodePicture (photo.data(), photo.size()).problem, PictureProblem::none);
}

// Both sides must reach 800 x 480. One pixel short on either side refuses the picture however
// large the other side is, and one pixel over on either side calls for a crop.
TEST (SettingsLogic, PicturesAreRefusedTakenOrCroppedBySize)
{
    EXPECT_EQ (classifyPicture (800, 480), PictureFit::exact);
    EXPECT_EQ (classifyPicture (801, 480), PictureFit::crop);
    EXPECT_EQ (classifyPicture (800, 481), PictureFit::crop);
    EXPECT_EQ (classifyPicture (799, 600), PictureFit::refused);
    EXPECT_EQ (classifyPicture (1000, 479), PictureFit::refused);
    EXPECT_EQ (classifyPicture (0, 0), PictureFit::refused);
}

TEST (SettingsLogic, CropViewportShowsExactly800By480)
{
    // The visible frame has to stay 800 x 480, so a scroll bar, 8 thick, is added outside it:
    // width 808 when the picture is too high, height 488 when it is too wide. Without the vertical
    // bar the viewport moves right by half of 8, which keeps its middle at x = 490 (86 + 404 and
    // 90 + 400).
    const juce::Point<int> origin (86, 117);
    struct Case { int w, h; juce::Rectangle<int> viewport, frame; };
    const Case cases[] = {
        { 1000, 600, { 86, 117, 808, 488 }, { 86, 117, 800, 480 } },   // both scroll bars
        { 800, 1000, { 86, 117, 808, 480 }, { 86, 117, 800, 480 } },   // only the vertical one
        { 1200, 480, { 90, 117, 800, 488 }, { 90, 117, 800, 480 } },   // only the horizontal one, 4 px right
    };
    for (const auto& c : cases)
    {
        const auto l = cropLayout (c.w, c.h, origin, 8);
        EXPECT_EQ (l.viewport, c.viewport) << c.w << "x" << c.h;
        EXPECT_EQ (l.frame, c.frame) << c.w << "x" << c.h;
    }
}

TEST (SettingsLogic, CropDragKeepsTheWindowInsideThePicture)
{
    // The window's corner can go as far as picture size minus window size: 1000 x 600 allows 200
    // and 120, so 500 becomes 200. Where a side equals the window's, as with 800 x 1000 or 1200 x
    // 480, that axis stays at 0.
    EXPECT_EQ (clampCropView ({ 0, 0 }, { 50, 30 }, 1000, 600), juce::Point<int> (50, 30));
    EXPECT_EQ (clampCropView ({ 0, 0 }, { 500, 0 }, 1000, 600), juce::Point<int> (200, 0));
    EXPECT_EQ (clampCropView ({ 10, 10 }, { -40, -40 }, 1000, 600), juce::Point<int> (0, 0));
    EXPECT_EQ (clampCropView ({ 0, 0 }, { 90, 300 }, 800, 1000), juce::Point<int> (0, 300));
    EXPECT_EQ (clampCropView ({ 0, 0 }, { 90, 300 }, 1200, 480), juce::Point<int> (90, 0));
}

TEST (SettingsLogic, MidiMapNamesAndCcTexts)
{
    // Names are not unique: entries 11 and 77 are both "Patch Volume", so a name cannot serve as a
    // key back to its entry. An entry past the last row, 86, gives an empty text.
    const std::pair<int, const char*> names[] = { { 0, "Wah" }, { 11, "Patch Volume" }, { 13, "Wah Knob 2" }, { 31, "Amp Knob 8" },
                                                  { 43, "EQ Knob 12" }, { 71, "IR Knob 6" }, { 72, "Send" }, { 77, "Patch Volume" },
                                                  { 85, "Loop State" }, { 86, "" } };
    for (const auto& [entry, name] : names)
        EXPECT_EQ (midiFunctionName (entry), name) << entry;
    EXPECT_EQ (ccText (12), "0xC=12");
    EXPECT_EQ (ccText (127), "0x7F=127");
    EXPECT_EQ (ccText (0), "0x0=0");
}

TEST (SettingsLogic, RangeFollowsTheRowsFunctionNotItsNumber)
{
    // The first entries take their range from these counts. Entry 0 runs to its full count of 6,
    // while entries 3 and 9 end one below theirs: 39 gives 38 and 26 gives 25.
    const std::array<int, 12> counts { 6, 4, 21, 39, 5, 2, 16, 9, 7, 26, 2, 2 };
    EXPECT_EQ (rangeTextForEntry (0, counts, 0), "1-6");
    EXPECT_EQ (rangeTextForEntry (3, counts, 0), "1-38");
    EXPECT_EQ (rangeTextForEntry (9, counts, 0), "1-25");
    // A parameter row: its own stored byte decides, whatever CC number (0..11 too) it carries.
    EXPECT_EQ (rangeTextForEntry (24, counts, 40), "0-100");
    EXPECT_EQ (rangeTextForEntry (24, counts, 0x92), "0-2");
    EXPECT_EQ (rangeTextForEntry (30, counts, 0xF3), "0-11");
    // Bytes below 0x80 mean a plain 0..100 range; from 0x80 up the byte selects a special bound.
    // These bounds do not rise with the byte (0xB0 gives 9, 0xD0 gives 6), so they cannot be
    // computed from it by a simple formula.
    const std::pair<uint8_t, int> bounds[] = { { 0x7F, 100 }, { 0x80, 1 }, { 0xA5, 7 }, { 0xB0, 9 }, { 0xD0, 6 }, { 0xE0, 5 } };
    for (const auto& [stored, bound] : bounds)
        EXPECT_EQ (rangeUpperBound (stored), bound) << (int) stored;
}

TEST (SettingsLogic, FreeControllersCountOnlyTheEntriesWithARow)
{
    // Entry i holds controller i + 10, so the 86 entries with a row occupy 10..95. Free are 0..9
    // and 96..127, which is 10 + 32 = 42 = 128 - 86, and free[10] is the first number after the
    // gap.
    std::vector<uint8_t> table (89);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (uint8_t) (i + 10);
    // OstraPlus's entries 86..88 (CC 96..98 here) have no row: their numbers are free.
    const auto free = freeControllers (table, 86);
    ASSERT_EQ (free.size(), 128u - 86u);
    EXPECT_EQ (std::vector<int> (free.begin(), free.begin() + 10), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ (free[10], 96);
    EXPECT_EQ (free.back(), 127);
    EXPECT_EQ (pickerItemBounds (27), juce::Rectangle<int> (185 + 122, 151 + 18, 122, 18));
}

//==============================================================================
namespace
{
// Twelve lists of 51 names, with BYPASS at index 0 so that an index equals its model number. The
// block number is part of the text, so a test can tell which list a name was taken from.
std::array<juce::StringArray, 12> fixtureLists()
{
    std::array<juce::StringArray, 12> lists;
    for (int b = 0; b < 12; ++b)
    {
        lists[(size_t) b].add ("BYPASS");
        for (int m = 1; m <= 50; ++m)
            lists[(size_t) b].add (juce::String (m) + ". Block" + juce::String (b) + " model number " + juce::String (m));
    }
    return lists;
}

// Builds a scene of 200 bytes that are 0 except for the given index and value pairs. Indexes are
// not checked and must stay below 200; bytes left out read as pedal off, model 0 and no switch
// function.
std::vector<uint8_t> pedalScene (std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    std::vector<uint8_t> scene (200);
    for (auto [i, v] : bytes)
        scene[(size_t) i] = v;
    return scene;
}
} // namespace

TEST (PedalNames, CellsShowModulesModelsAndParameters)
{
    const PedalNames names (false, fixtureLists());
    EXPECT_EQ (names.size(), 133);
    EXPECT_EQ (PedalNames (true, fixtureLists()).size(), 139);

    // Pedal 1 on the effect block holding model 15, second parameter; pedal 2 off.
    auto c = names.cells (pedalScene ({ { 2, 0x40 | 15 }, { pedal1Byte, 0x12 }, { pedal2Byte, 0 } }));
    // The low nibble of a pedal byte selects the module and the high nibble the parameter, counted
    // from 0: 0x12 is module 2, second parameter. The 0x40 in the block's byte is not part of the
    // model number, so 0x40 | 15 still names model 15.
    EXPECT_EQ (c.module[0], "EFX");
    EXPECT_EQ (c.model[0], "BLOCK2 MODEL NUMBER 15");   // the catalogue's whole name, without its number
    EXPECT_EQ (c.param[0], "SENS.");
    EXPECT_EQ (c.module[1], "------");
    EXPECT_EQ (c.model[1], "------");
    EXPECT_EQ (c.param[1], "------");

    // The modulation block's model 1 is the effect table's record 21.
    c = names.cells (pedalScene ({ { 6, 1 }, { pedal1Byte, 0x04 }, { pedal2Byte, 0x01 }, { 0, 2 } }));
    // The selector is not the block's index in the scene: 4 reads its model from byte 6 and 1 from
    // byte 0. The wah has no parameter to name and shows four dashes, unlike the six of a pedal
    // that is off.
    EXPECT_EQ (c.module[0], "MOD");
    EXPECT_EQ (c.param[0], "DEPTH");
    EXPECT_EQ (c.module[1], "WAH");
    EXPECT_EQ (c.param[1], "----");
}

TEST (PedalNames, SwitchAndModeCells)
{
    const PedalNames names (false, fixtureLists());
    auto c = names.cells (pedalScene ({ { tipByte, 13 }, { ringByte, 14 } }));
    EXPECT_EQ (c.tip, "T:S.UP");
    EXPECT_EQ (c.ring, "R:S.DN");
    EXPECT_EQ (names.cells (pedalScene ({})).tip, "T:------");

    // The low nibble is the mode and bit 0x20 its option, but the bit's sense depends on the mode:
    // set means ON for DLY and OFF for SCENE. TAP has no option and shows dashes.
    const std::tuple<uint8_t, const char*, const char*> modes[] = { { 0x28, "DLY", "S.TAP ON" }, { 0x08, "DLY", "S.TAP OFF" },
                                                                   { 0x2A, "SCENE", "S3 OFF" }, { 0x0A, "SCENE", "S3 ON" },
                                                                   { 0x01, "TAP", "------" } };
    for (const auto& [byte, mode, option] : modes)
    {
        c = names.cells (pedalScene ({ { pedalModeByte, byte } }));
        EXPECT_EQ (c.mode, mode) << (int) byte;
        EXPECT_EQ (c.modeOption, option) << (int) byte;
    }
}

TEST (PedalNames, DeviceValuesOutsideTheTablesShowDashes)
{
    // These bytes come from a device and may hold values the tables do not know. They must end in
    // four dashes and not in a read past a table; six dashes stay reserved for "nothing assigned".
    const PedalNames names (false, fixtureLists());
    // Selector 9, a wah model beyond its table, switch functions beyond 14.
    const auto c = names.cells (pedalScene ({ { pedal1Byte, 0x09 }, { pedal2Byte, 0x01 }, { 0, 63 }, { tipByte, 200 },
                                              { ringByte, 15 }, { pedalModeByte, 0x0F } }));
    EXPECT_EQ (c.module[0], "----");
    EXPECT_EQ (c.model[1], "----");
    EXPECT_EQ (c.param[1], "----");
    EXPECT_EQ (c.tip, "T:----");
    EXPECT_EQ (c.ring, "R:----");
    EXPECT_EQ (c.mode, "----");
    EXPECT_FALSE (names.find (3, 0, 0).has_value());    // model number 0
    EXPECT_FALSE (names.find (3, 5, 2).has_value());    // `which` above 1
    EXPECT_FALSE (names.find (4, 5, 0).has_value());    // a block no pedal controls
}

TEST (PedalMenu, ListsAndGreyedEntries)
{
    const PedalNames names (false, fixtureLists());
    // Greyed are the pedal's own module, 2, and the other pedal's, 5, taken from the low nibble of
    // 0x15. The parameter nibble must not take part in the comparison.
    auto menu = pedalMenu (menuModule1, pedalScene ({ { pedal1Byte, 2 }, { pedal2Byte, 0x15 } }), names);
    ASSERT_TRUE (menu.has_value());
    EXPECT_EQ (menu->texts.size(), 7);
    EXPECT_EQ (menu->disabled, (std::vector<bool> { false, false, true, false, false, true, false }));

    menu = pedalMenu (menuTip, pedalScene ({ { tipByte, 3 }, { ringByte, 5 }, { pedalModeByte, 0x28 } }), names);
    ASSERT_TRUE (menu.has_value());
    // A menu entry's index is the function number stored in the scene, so entry 14 has to be the
    // text for function 14, with the tip's prefix.
    EXPECT_EQ (menu->texts[14], "T:S.DN");
    EXPECT_TRUE (menu->disabled[3] && menu->disabled[5]);
    EXPECT_FALSE (menu->disabled[8]);   // the mode byte carries its option bit: no whole-value match

    menu = pedalMenu (menuRing, pedalScene ({ { tipByte, 13 }, { ringByte, 14 } }), names);
    ASSERT_TRUE (menu.has_value());
    EXPECT_EQ (std::count (menu->disabled.begin(), menu->disabled.end(), true), 0);   // the pair holds: nothing greyed

    // No menu at all, as opposed to an empty one, when there is nothing to choose: the wah has no
    // parameter list and TAP has no option.
    EXPECT_FALSE (pedalMenu (menuParam1, pedalScene ({ { pedal1Byte, 1 } }), names).has_value());
    EXPECT_FALSE (pedalMenu (menuModeOption, pedalScene ({ { pedalModeByte, 0x01 } }), names).has_value());
    menu = pedalMenu (menuParam2, pedalScene ({ { pedal2Byte, 3 }, { 3, 1 } }), names);
    ASSERT_TRUE (menu.has_value());
    EXPECT_EQ (menu->texts, juce::StringArray ({ "GAIN", "MASTER" }));
}

TEST (PedalMenu, ChoicesWriteThePedalBytes)
{
    // The steps share one scene and build on each other, so their order matters: the second mode
    // option is chosen once under DLY and again after the mode has become SCENE.
    auto scene = pedalScene ({ { pedal1Byte, 0x13 }, { pedal2Byte, 0x02 }, { pedalModeByte, 0x28 }, { tipByte, 3 }, { ringByte, 4 } });
    ASSERT_TRUE (applyPedalChoice (menuModule1, 5, scene));
    EXPECT_EQ (scene[pedal1Byte], 5);                 // the parameter nibble goes back to 0
    ASSERT_TRUE (applyPedalChoice (menuParam2, 1, scene));
    // Only the high nibble changes: 0x02 becomes 0x12 and the pedal keeps its module.
    EXPECT_EQ (scene[pedal2Byte], 0x12);
    ASSERT_TRUE (applyPedalChoice (menuTip, 13, scene));
    EXPECT_EQ (scene[tipByte], 13);
    EXPECT_EQ (scene[ringByte], 14);                  // the partner function
    ASSERT_TRUE (applyPedalChoice (menuModeOption, 1, scene));
    EXPECT_EQ (scene[pedalModeByte], 0x08);           // DLY: S.TAP OFF
    ASSERT_TRUE (applyPedalChoice (menuMode, 10, scene));
    // Choosing a mode replaces the whole byte, so the option bit starts clear. Option 1 then sets
    // it for SCENE (0x0A to 0x2A), whereas under DLY the same choice cleared it (0x28 to 0x08).
    EXPECT_EQ (scene[pedalModeByte], 10);
    ASSERT_TRUE (applyPedalChoice (menuModeOption, 1, scene));
    EXPECT_EQ (scene[pedalModeByte], 0x2A);           // SCENE: S3 OFF
    // The module menu has seven entries, 0..6, so 7 is the first index refused; 99 is not the id
    // of a menu.
    EXPECT_FALSE (applyPedalChoice (menuModule1, 7, scene));
    EXPECT_FALSE (applyPedalChoice (99, 0, scene));
}

TEST (PedalRange, HandleGeometry)
{
    // Values 0..100 spread over the 169 pixels from 696 to 865, and a value above 100 stays at the
    // right end. The inverse must return the same values at both ends.
    EXPECT_EQ (rangeHandleX (0), 696);
    EXPECT_EQ (rangeHandleX (100), 865);
    EXPECT_EQ (rangeHandleX (250), 865);
    EXPECT_EQ (rangeValueForHandleX (696), 0);
    EXPECT_EQ (rangeValueForHandleX (865), 100);
    EXPECT_EQ (rangeDragX (0), 696);
    EXPECT_EQ (rangeDragX (2000), 865);
    // A drag position lies 7 pixels right of the handle's x, so 787 gives 780. The result is held
    // within 696..865, as the two lines above show.
    EXPECT_EQ (rangeDragX (787), 780);
}
