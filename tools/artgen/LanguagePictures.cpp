// Pictures that carry words, drawn once per picture language: the face buttons of the panels,
// the tap button, the looper and patch-level toggles, the routing diagrams and the MIDI chart
// column headings.
#include "ArtStyle.h"

namespace artgen
{
namespace
{
void registerWordButtons (Registry& r)
{
    struct Button { const char* base; const char* word; };
    const Button buttons[] = {
        { "UI_Button_Apply", "Apply" },   { "UI_Button_Cancel", "Cancel" }, { "UI_Button_Default", "Default" },
        { "UI_Button_Delete", "Delete" }, { "UI_Button_Export", "Export" }, { "UI_Button_Import", "Import" },
        { "UI_Button_List", "List" },     { "UI_Button_OK", "OK" },         { "UI_Button_PasteTo", "PasteTo" },
    };
    const std::pair<const char*, State> states[] = { { "_N", State::normal }, { "_O", State::over }, { "_D", State::down } };
    for (auto& b : buttons)
        for (auto& [suffix, state] : states)
            r.addLanguageVariants (juce::String (b.base) + suffix, 248, 66,
                                   [word = juce::String (b.word), state = state] (Canvas& c) { drawWordButton (c, c.word (word), state); });
}
} // namespace

static const Registration languagePictures ([] (Registry& r)
{
    registerWordButtons (r);
});
} // namespace artgen
