/*
 * Collects named drawing functions from static Registration objects and renders them one at a
 * time. A Registration only queues its function; nothing reaches a Registry until collectAll runs
 * the queue, so entries() and duplicates() are complete only after that. render then hands an
 * entry's draw function a Canvas, which passes requests for words and typefaces on to the
 * ArtContext with the entry's language.
 */
#include "ArtRegistry.h"
#include "ArtContext.h"

namespace artgen
{
const std::vector<Language>& pictureLanguages()
{
    static const std::vector<Language> languages {
        { 1, "", "en" },         { 2, "_CN", "cn" },      { 3, "_FT", "ft" },
        { 4, "_French", "fr" },  { 5, "_German", "de" },  { 6, "_Italian", "it" },
        { 7, "_Korean", "ko" },  { 8, "_Spanish", "es" },
        { 9, "_Thai", "th" },    { 10, "_Russian", "ru" },
    };
    return languages;
}

juce::String Canvas::word (const juce::String& id) const { return context.word (language, id); }

juce::Font Canvas::font (float height) const
{
    return juce::Font (context.styledTypeface (language.type)).withHeight (height);
}

juce::Font Canvas::plainFont (float height) const
{
    return juce::Font (context.plainTypeface (language.type)).withHeight (height);
}

void Registry::add (const juce::String& name, int pixelWidth, int pixelHeight, DrawFunction draw)
{
    addEntry ({ name, pixelWidth, pixelHeight, 0, std::move (draw) });
}

void Registry::addLanguageVariants (const juce::String& baseName, int pixelWidth, int pixelHeight, DrawFunction draw)
{
    const auto& languages = pictureLanguages();
    for (size_t i = 0; i < languages.size(); ++i)
        addEntry ({ baseName + languages[i].suffix, pixelWidth, pixelHeight, (int) i, draw });
}

void Registry::addEntry (Entry e)
{
    jassert (e.width > 0 && e.height > 0);
    // The first picture under a name wins; a later one is dropped and its name recorded once,
    // however often it recurs.
    if (index.count (e.name) != 0)
    {
        duplicateNames.addIfNotAlreadyThere (e.name);
        return;
    }
    // The position is read before push_back, so the first entry maps to 0. Moving e first would
    // lose the name used as the key.
    index[e.name] = list.size();
    list.push_back (std::move (e));
}

namespace
{
std::vector<std::function<void (Registry&)>>& registrations()
{
    // Built on the first call, so Registrations in other source files can use it whatever order
    // static objects are constructed in.
    static std::vector<std::function<void (Registry&)>> all;
    return all;
}
} // namespace

Registration::Registration (std::function<void (Registry&)> registerPictures)
{
    registrations().push_back (std::move (registerPictures));
}

void collectAll (Registry& registry)
{
    for (auto& r : registrations())
        r (registry);
}

juce::Image render (const Registry::Entry& entry, const ArtContext& context)
{
    juce::Image image (juce::Image::ARGB, entry.width, entry.height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    Canvas canvas { g, { 0.0f, 0.0f, (float) entry.width * 0.5f, (float) entry.height * 0.5f },
                    pictureLanguages()[(size_t) entry.languageIndex], context };
    entry.draw (canvas);
    return image;
}
} // namespace artgen
