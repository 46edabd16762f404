#pragma once

// Helpers shared by the files of the editing panel (KivEditingPanel is one class spread over
// several files: chain view, block pages, cabinet view, header, controls, device echoes) and
// of its two protocol families (PanelFamilyFramingA.cpp, PanelFamilyFramingB.cpp).

#include "panels/common/PanelServices.h"
#include "catalogue/SharedFonts.h"
#include "protocol/IRImport.h"
#include "protocol/codec/IRRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace editing::detail
{
inline const juce::Colour presetNameColour (0xFFFBA800);   // Kiv_Label_Normal_Preset_User_Instrument_Panel_Colour
inline constexpr int popupModifiers = juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::ctrlModifier;

/** The name of an IR record as the panel shows it: its bytes up to the first zero, as UTF-8 when
    they are (the editor writes names so), else one Latin-1 character per byte. */
inline juce::String irNameOf (const _IRCrcAndName& record)
{
    return irimport::nameFieldText (reinterpret_cast<const uint8_t*> (record.name.data()), record.name.size());
}

inline juce::Image picture (const juce::String& resource) { return getPanelServices().getImage (resource); }

inline juce::Label* makeLabel (const juce::String& text, float height)
{
    auto* l = new juce::Label ({}, text);
    l->setFont (juce::Font (plainTypeface).withHeight (height));
    l->setJustificationType (juce::Justification::centred);
    l->setEditable (false, false, false);
    l->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0));
    return l;
}

inline juce::Rectangle<int> halfSize (const juce::Image& im)
{
    return im.isValid() ? juce::Rectangle<int> (im.getWidth() / 2, im.getHeight() / 2) : juce::Rectangle<int>();
}

inline bool popupClick (const juce::MouseEvent& e)
{
    return (e.mods.getRawFlags() & popupModifiers) != 0;
}
} // namespace editing::detail
