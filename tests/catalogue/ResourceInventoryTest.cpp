/*
 * Checks the data embedded in the program against what the rest of the code expects of it. One
 * helper builds the list of picture names with their pixel sizes and another decodes a picture by
 * name; the first two tests run each listed picture through both, for size and then for visible
 * content. The other tests look names up directly to compare language variants, to find the end of
 * the tube frames and to match translation files byte for byte with those on disk.
 */
#include "catalogue/BinaryData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <cstring>
#include <set>

namespace
{
struct Picture
{
    juce::String name;   // resource name
    int width, height;
};

// The empty first entry gives the English picture, whose name has no suffix. With ten entries,
// each call of variants below adds ten pictures of one size.
const char* const languageSuffixes[] = { "", "_CN", "_FT", "_French", "_German", "_Italian", "_Korean", "_Spanish", "_Thai", "_Russian" };

/** Every picture name the code and the panels name, with its pixel size. */
std::vector<Picture> namedPictures()
{
    std::vector<Picture> all;
    // The suffix goes between the base name and "_png", so "UI_Button_OK_N" with "_CN" becomes
    // "UI_Button_OK_N_CN_png".
    auto variants = [&all] (const juce::String& base, int w, int h)
    {
        for (auto* s : languageSuffixes)
            all.push_back ({ base + s + "_png", w, h });
    };
    for (auto* b : { "Apply", "Cancel", "Default", "Delete", "Export", "Import", "List", "OK", "PasteTo" })
        for (auto* state : { "_N", "_O", "_D" })
            variants (juce::String ("UI_Button_") + b + state, 248, 66);
    for (auto* state : { "_N", "_O", "_D" })
        variants (juce::String ("UI_Drum_Button_Tap") + state, 100, 40);
    variants ("UI_Loop_Toggle_Mono", 250, 40);
    variants ("UI_Loop_Toggle_Stereo", 250, 40);
    variants ("UI_Loop_Toggle_NormalRecord", 460, 40);
    variants ("UI_Loop_Toggle_AutoRecord", 460, 40);
    variants ("PatchLevel_Toggle_Pre", 120, 48);
    variants ("PatchLevel_Toggle_Post", 120, 48);
    variants ("Setting_Image2", 648, 354);
    variants ("Setting_Image2_1", 648, 354);
    variants ("UI_MIDI_Image_Title", 1290, 48);
    variants ("UI_MIDI_Image_Title_Cindra_Elvar", 934, 44);
    variants ("UI_MIDI_Image_Title_BorelPlus_Elvar", 934, 44);

    // The number is padded to four digits, so frame 7 is "AmpParts_Tube_0007_png". Both ends
    // count, which makes 21 frames.
    for (int i = 0; i <= 20; ++i)
        all.push_back ({ juce::String::formatted ("AmpParts_Tube_%04d_png", i), 98, 128 });
    all.push_back ({ "_Icon_Null_1_png", 82, 128 });
    all.push_back ({ "_Icon_Null_2_png", 256, 216 });

    // Pictures the shell, the side lists and the look-and-feel take directly.
    for (auto* b : { "Settings", "Save", "Import", "Export", "Pedal", "DrumLoop" })
        for (auto* state : { "_N", "_O", "_D" })
            all.push_back ({ juce::String ("Toolbar_") + b + state + "_png", 72, 66 });
    // These are written out in full because each has just two states, and not the same two.
    for (auto* n : { "Toolbar_Preset_N", "Toolbar_Preset_D", "Toolbar_Capture_N", "Toolbar_Capture_O" })
        all.push_back ({ juce::String (n) + "_png", 72, 66 });
    for (auto* w : { "Close", "Minimise" })
        for (auto* state : { "_N", "_O", "_D" })
        {
            // "_Large" comes before the state, as in "Window_Close_Large_N_png". The large version
            // has the size of the toolbar buttons.
            all.push_back ({ juce::String ("Window_") + w + "_Large" + state + "_png", 72, 66 });
            all.push_back ({ juce::String ("Window_") + w + state + "_png", 26, 26 });
        }
    all.push_back ({ "Toolbar_NameBox_png", 480, 66 });
    all.push_back ({ "Toolbar_Midi_Off_png", 40, 38 });
    all.push_back ({ "Toolbar_Midi_On_png", 40, 38 });
    all.push_back ({ "Connect_Backdrop_png", 30, 30 });
    all.push_back ({ "Connect_Generic_png", 1164, 180 });
    all.push_back ({ "Connect_Ostra_png", 1282, 699 });
    all.push_back ({ "Connect_OstraPlus_png", 1282, 699 });
    all.push_back ({ "Connect_Borel_png", 1164, 792 });
    all.push_back ({ "Connect_BorelPlus_png", 1164, 792 });
    all.push_back ({ "Connect_Elvar_png", 1285, 701 });
    all.push_back ({ "Connect_Cindra_png", 1164, 758 });
    all.push_back ({ "Connect_VersionError_png", 118, 108 });
    all.push_back ({ "UI_Hint_Success_png", 125, 90 });
    all.push_back ({ "UI_Hint_Error_png", 125, 90 });
    all.push_back ({ "UI_Progress_Track_png", 512, 52 });
    all.push_back ({ "UI_Progress_Finished_png", 50, 50 });
    all.push_back ({ "SidePanel_Separator_png", 30, 1470 });
    // The third state of the tabs is "_S", not the "_D" that the buttons use.
    for (auto* tab : { "User", "Factory" })
        for (auto* state : { "_N", "_O", "_S" })
            all.push_back ({ juce::String ("SidePanel_Tab_") + tab + state + "_png", 160, 44 });
    for (auto* state : { "_N", "_O", "_D" })
        all.push_back ({ juce::String ("MidiPanel_Refresh") + state + "_png", 248, 66 });
    return all;
}

// Returns an invalid image when the name is unknown, the resource is empty or the data can't be
// decoded, so callers need only test isValid.
juce::Image decode (const juce::String& name)
{
    int size = 0;
    auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

} // namespace

TEST (ResourceInventory, EveryNamedPictureIsDrawnAtItsSize)
{
    for (auto& p : namedPictures())
    {
        auto image = decode (p.name);
        // An ASSERT, so the first missing picture ends the test and later ones in the list go
        // unreported.
        ASSERT_TRUE (image.isValid()) << p.name;
        EXPECT_EQ (image.getWidth(), p.width) << p.name;
        EXPECT_EQ (image.getHeight(), p.height) << p.name;
    }
}

TEST (ResourceInventory, PicturesCarryArtwork)
{
    // Everything but the two deliberately empty icons has visible pixels of more than one colour.
    for (auto& p : namedPictures())
    {
        if (p.name.startsWith ("_Icon_Null_"))
            continue;
        auto image = decode (p.name);
        ASSERT_TRUE (image.isValid()) << p.name;
        std::set<juce::uint32> colours;
        bool anyOpaque = false;
        // Samples about 40 rows of a tall picture and stops after the row in which a second colour
        // turns up. At 1470 pixels the step is 36; at 26 pixels the division gives 0, and jmax
        // raises it to 1 so that the loop moves on.
        for (int y = 0; y < image.getHeight() && colours.size() < 2; y += juce::jmax (1, image.getHeight() / 40))
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto c = image.getPixelAt (x, y);
                anyOpaque = anyOpaque || c.getAlpha() > 0;
                // The alpha is part of the value, so one colour at two opacities counts as two.
                colours.insert (c.getARGB());
            }
        EXPECT_TRUE (anyOpaque) << p.name;
        // The backdrop may be a single flat colour, but it must still be visible.
        if (! p.name.startsWith ("Connect_Backdrop"))
            EXPECT_GE (colours.size(), 2u) << p.name;
    }
}

TEST (ResourceInventory, LanguageVariantsDifferFromEnglish)
{
    // The words are drawn in each language, so a variant is not a copy of the English picture.
    for (auto* base : { "UI_Button_Cancel_N", "UI_Loop_Toggle_Stereo", "UI_MIDI_Image_Title" })
        for (auto* s : languageSuffixes)
            if (*s != 0)
            {
                int a = 0, b = 0;
                auto* en = BinaryData::getNamedResource ((juce::String (base) + "_png").toRawUTF8(), a);
                auto* other = BinaryData::getNamedResource ((juce::String (base) + s + "_png").toRawUTF8(), b);
                ASSERT_NE (other, nullptr) << base << s;
                // The sizes are compared first, because memcmp over a bytes would read past the
                // end of a shorter variant.
                EXPECT_FALSE (a == b && std::memcmp (en, other, (size_t) a) == 0) << base << s;
            }
}

TEST (ResourceInventory, TubeFramePatternStopsAtTwenty)
{
    int size = 0;
    EXPECT_NE (BinaryData::getNamedResource ("AmpParts_Tube_0020_png", size), nullptr);
    EXPECT_EQ (BinaryData::getNamedResource ("AmpParts_Tube_0021_png", size), nullptr);
    // The pattern itself is not a resource name: the frame number has to be formatted in before
    // the lookup.
    EXPECT_EQ (BinaryData::getNamedResource ("AmpParts_Tube_%04d_png", size), nullptr);
}

TEST (ResourceInventory, TranslationFilesAreEmbeddedAsTheyStand)
{
    auto* env = std::getenv ("LUMEN_TEST_SOURCE_DIR");
    ASSERT_NE (env, nullptr);
    auto files = juce::File (juce::String (env)).getChildFile ("resources/translations").findChildFiles (juce::File::findFiles, false);
    // Without this count, an empty or missing folder would skip the loop and the test would pass
    // with nothing compared.
    EXPECT_EQ (files.size(), 10);
    for (auto& f : files)
    {
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (f.loadFileAsData (onDisk));
        // Resource names have underscores where the file names have dots, so a file "a.txt" is
        // looked up as "a_txt".
        auto name = f.getFileName().replaceCharacter ('.', '_');
        int size = 0;
        auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        ASSERT_NE (data, nullptr) << name;
        // Compares length and content, so even a changed line ending or byte order mark fails.
        EXPECT_EQ (juce::MemoryBlock (data, (size_t) size), onDisk) << name;
    }
}
