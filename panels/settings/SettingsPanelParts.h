#pragma once

#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdint>
#include <functional>
#include <memory>

/** The pieces every device-settings panel builds alike: its labels, check-box toggles, the
    language selector and the colours of its clickable links. Message thread only. */
namespace settingsparts
{
const juce::Colour linkNormalColour (0xff333333);   // Kiv_Label_Normal_Preset_User_Colour
const juce::Colour linkChosenColour (0xfff4cc10);   // Kiv_Label_Choose_Colour

/** The current language's label font, bold or plain, at a height. */
juce::Font labelFont (float height, bool bold);

/** A settings label: named by its translation key, showing the key's translation, not
    editable, text 0xff4a4a4a, at `bounds`, added visible to `parent`. */
std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const char* key, juce::Rectangle<int> bounds, float height, bool bold,
                                        juce::Justification just = juce::Justification::centredLeft);

/** A check-box toggle that draws its state picture, in radio `group` (0: none), added visible
    to `parent` at `bounds`. */
std::unique_ptr<KivToggle> makeToggle (juce::Component& parent, juce::Rectangle<int> bounds, int group);

/** The language selector's look, its ten items (id = LanguageType) and the current language
    chosen without notification. */
void setUpLanguageBox (juce::ComboBox& box, CustomLookAndFeel& lookAndFeel);

/** Applies the language chosen in the box: switches the program's language, stores it in the
    mirror's language byte, saves the configuration and posts NOTIFY_LANGUAGE_REFRESH. False
    when the choice is no language. */
bool applyLanguageChoice (const juce::ComboBox& box, uint8_t& languageByte, const std::function<void()>& saveConfig);

/** The link under `p` takes the chosen colour; with `hoverOnly` false the others are left as
    they are, otherwise they take the normal colour. */
void colourLinks (const juce::Array<juce::Label*>& links, juce::Point<int> p, bool hoverOnly);

/** The link's normal colour again 1 ms later, unless it is gone by then. */
void restoreLinkColourLater (juce::Label* link);
} // namespace settingsparts
