#pragma once

/*  The artwork generator's registry.

    Adding pictures: create a new file tools/artgen/<Area>Pictures.cpp (the build picks up every
    .cpp in this folder; nothing else to edit) and register them from a static Registration:

        #include "ArtRegistry.h"
        #include "ArtStyle.h"

        static const artgen::Registration widgetPictures ([] (artgen::Registry& r)
        {
            r.add ("Knob_10", 128, 128, [] (artgen::Canvas& c)
            {
                c.g.setColour (artgen::palette::accent);
                c.g.fillEllipse (c.bounds.reduced (4.0f));
            });
        });

    - The name is the resource name without "_png": the picture is written as <name>.png and
      embedded as <name>_png. A duplicate name stops the build.
    - Width and height are the picture's pixel size, which is twice the size it is shown at. The
      draw function gets a Graphics already scaled by 2, so it draws in shown-size units over
      c.bounds (origin 0,0; width and height half the pixel size).
    - Pictures with words in them: addLanguageVariants (base, w, h, fn) registers the English
      picture (base) and the eight suffixed ones (base_CN, base_FT, base_French, ...). fn is called
      once per language; c.word ("Cancel") gives the word in c.language and c.font (h) the
      language's typeface. Words come from the translation files where a translation key covers
      them, else from the picture word table in PictureWords.cpp (add new words there).
    - Shared colours, the light direction and drawing helpers are in ArtStyle.h: use them so the
      set keeps one look.
*/

#include <juce_graphics/juce_graphics.h>
#include <functional>
#include <map>
#include <vector>

namespace artgen
{
/** One picture language: English (also used by Thai) and the eight suffixed sets. */
struct Language
{
    int type;            // the interface's LanguageType (1 English, 2 Simplified Chinese, ...)
    const char* suffix;  // inserted between the base name and "_png"; empty for English
    const char* code;    // short id used in the picture word table
};

/** The ten picture languages, English first. */
const std::vector<Language>& pictureLanguages();

class ArtContext;

/** What a draw function gets. */
struct Canvas
{
    juce::Graphics& g;
    juce::Rectangle<float> bounds;   // shown-size units
    const Language& language;
    const ArtContext& context;

    /** The word with this id in the picture's language (see PictureWords.cpp). */
    juce::String word (const juce::String& id) const;

    /** The typeface that this language's interface uses for styled text, at this height. */
    juce::Font font (float height) const;

    /** The plain typeface of this language, at this height. */
    juce::Font plainFont (float height) const;
};

using DrawFunction = std::function<void (Canvas&)>;

class Registry
{
public:
    struct Entry
    {
        juce::String name;
        int width = 0, height = 0;
        int languageIndex = 0;   // into pictureLanguages()
        DrawFunction draw;
    };

    void add (const juce::String& name, int pixelWidth, int pixelHeight, DrawFunction draw);
    void addLanguageVariants (const juce::String& baseName, int pixelWidth, int pixelHeight, DrawFunction draw);

    const std::vector<Entry>& entries() const noexcept { return list; }

    /** Names registered twice (the generator refuses to run with any). */
    const juce::StringArray& duplicates() const noexcept { return duplicateNames; }

private:
    void addEntry (Entry);
    std::vector<Entry> list;
    juce::StringArray duplicateNames;
    std::map<juce::String, size_t> index;
};

/** A static object of this type in a picture source file registers its pictures. */
struct Registration
{
    explicit Registration (std::function<void (Registry&)> registerPictures);
};

/** Runs every Registration's function into `registry`. */
void collectAll (Registry& registry);

/** Renders one entry to an ARGB image of its pixel size. */
juce::Image render (const Registry::Entry&, const ArtContext&);
} // namespace artgen
