// lumen_artgen --out <folder> --fonts <folder> [--translations <folder>] [--contact-sheet <file.png> [--filter <text>]]
//
// Draws every registered picture into <folder>/<name>.png, removes PNG files there that no
// picture claims any more, and writes <folder>/pictures.txt (one "name width height" line per
// picture). Fails on a duplicate name or an unwritable file, so the build stops.
#include "ArtContext.h"
#include <iostream>
#include <set>

namespace
{
// Gives the word that follows a flag, or an empty string when the flag is absent or comes last.
// main reads an empty result as "not given". With a repeated flag the first one counts.
juce::String argument (const juce::StringArray& args, const juce::String& flag)
{
    auto i = args.indexOf (flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
}

// Encodes in memory first and writes only when the bytes differ from the file's, so an unchanged
// picture keeps its modification time. True means the file holds the picture, whether written now
// or earlier; false means that encoding or writing failed.
bool writePngIfChanged (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, encoded))
        return false;
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == encoded.getMemoryBlock())
        return true;
    return file.replaceWithData (encoded.getData(), encoded.getDataSize());
}

/** A grid of the pictures on a checkerboard, each labelled with its name, for looking at the set. */
juce::Image contactSheet (const std::vector<std::pair<juce::String, juce::Image>>& pictures)
{
    const int cellW = 340, cellH = 230, columns = 6;
    // Rounds up: 7 pictures give (7 + 5) / 6 = 2 rows. No pictures give 0 rows, which jmax below
    // raises to one, because an image needs a height above zero.
    const int rows = ((int) pictures.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, cellW * columns, juce::jmax (1, rows) * cellH, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202326));
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        auto cell = juce::Rectangle<int> ((int) (i % columns) * cellW, (int) (i / columns) * cellH, cellW, cellH).reduced (6);
        auto area = cell.withTrimmedBottom (18);
        g.setColour (juce::Colour (0xff2c3034));
        g.fillRect (area);
        // Every second row starts 10 pixels further right, which makes the checkerboard. The
        // intersection cuts off squares that would run past the area's edge into the label or the
        // next cell.
        for (int y = area.getY(); y < area.getBottom(); y += 10)
            for (int x = area.getX() + ((y / 10) % 2) * 10; x < area.getRight(); x += 20)
                g.setColour (juce::Colour (0xff34383c)), g.fillRect (juce::Rectangle<int> (x, y, 10, 10).getIntersection (area));
        auto& img = pictures[i].second;
        // At the shown size (half the pixels) where it fits, smaller where it does not.
        auto inner = area.reduced (2).toFloat();
        // The inner area is 324 by 196. An 80x40 picture takes 0.5 and shows at 40x20, while a
        // 1468x1470 one is held by its height to 196 / 1470, about 0.13.
        auto scale = juce::jmin (0.5f, inner.getWidth() / (float) img.getWidth(), inner.getHeight() / (float) img.getHeight());
        auto target = juce::Rectangle<float> ((float) img.getWidth() * scale, (float) img.getHeight() * scale).withCentre (inner.getCentre());
        g.drawImage (img, target);
        g.setColour (juce::Colours::lightgrey);
        g.setFont (12.0f);
        g.drawText (pictures[i].first + "  " + juce::String (img.getWidth()) + "x" + juce::String (img.getHeight()),
                    cell.removeFromBottom (16), juce::Justification::centredLeft, true);
    }
    return sheet;
}
} // namespace

// Returns 2 for missing required arguments, 1 for a failure and 0 for success. The order matters:
// fonts and translations are loaded before anything is rendered, and old files are deleted only
// after every picture has been written, so a run that fails halfway removes nothing.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto outName = argument (args, "--out");
    const auto fontsName = argument (args, "--fonts");
    if (outName.isEmpty() || fontsName.isEmpty())
    {
        std::cerr << "usage: lumen_artgen --out <folder> --fonts <folder> [--translations <folder>] "
                     "[--contact-sheet <file.png> [--filter <text>]]\n";
        return 2;
    }

    artgen::ArtContext context;
    if (auto error = context.loadFonts (juce::File::getCurrentWorkingDirectory().getChildFile (fontsName)); error.isNotEmpty())
    {
        std::cerr << "lumen_artgen: " << error << "\n";
        return 1;
    }
    if (auto t = argument (args, "--translations"); t.isNotEmpty())
        context.loadTranslations (juce::File::getCurrentWorkingDirectory().getChildFile (t));

    artgen::Registry registry;
    artgen::collectAll (registry);
    // Two entries with one name would share one PNG file, the later overwriting the earlier, so
    // this stops before the output folder is touched.
    if (! registry.duplicates().isEmpty())
    {
        std::cerr << "lumen_artgen: pictures registered twice: " << registry.duplicates().joinIntoString (", ") << "\n";
        return 1;
    }

    auto out = juce::File::getCurrentWorkingDirectory().getChildFile (outName);
    if (! out.createDirectory())
    {
        std::cerr << "lumen_artgen: cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    const auto sheetName = argument (args, "--contact-sheet");
    const auto filter = argument (args, "--filter");
    std::vector<std::pair<juce::String, juce::Image>> forSheet;

    std::set<juce::String> written;
    juce::String manifest;
    for (auto& entry : registry.entries())
    {
        auto image = artgen::render (entry, context);
        auto file = out.getChildFile (entry.name + ".png");
        if (! writePngIfChanged (image, file))
        {
            std::cerr << "lumen_artgen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        written.insert (file.getFileName());
        manifest << entry.name << " " << entry.width << " " << entry.height << "\n";
        // The filter narrows only the contact sheet; every picture is still written and listed.
        // Storing the image here shares its pixels, since juce::Image is a counted reference.
        if (sheetName.isNotEmpty() && (filter.isEmpty() || entry.name.contains (filter)))
            forSheet.emplace_back (entry.name, image);
    }

    // Looks only at PNG files directly in the folder, not in subfolders. The names in the set
    // include ".png" so that they compare equal to the names found on disk.
    for (auto& f : out.findChildFiles (juce::File::findFiles, false, "*.png"))
        if (written.count (f.getFileName()) == 0)
            f.deleteFile();

    auto manifestFile = out.getChildFile ("pictures.txt");
    if (manifestFile.loadFileAsString() != manifest && ! manifestFile.replaceWithText (manifest))
    {
        std::cerr << "lumen_artgen: cannot write " << manifestFile.getFullPathName() << "\n";
        return 1;
    }

    // Comes after the clean-up above, so a sheet placed in the output folder itself is still there
    // when the run ends.
    if (sheetName.isNotEmpty())
    {
        auto sheetFile = juce::File::getCurrentWorkingDirectory().getChildFile (sheetName);
        if (! writePngIfChanged (contactSheet (forSheet), sheetFile))
            return 1;
    }
    return 0;
}
