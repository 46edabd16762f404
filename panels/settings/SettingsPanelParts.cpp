#include "SettingsPanelParts.h"
#include "SettingsLogic.h"

#include "app/LanguageManager.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "panels/editing/PanelServices.h"

namespace settingsparts
{
juce::Font labelFont (float height, bool bold)
{
    return LanguageManager::getLabelFont (LanguageManager::GetInstancePtr()->getType(), bold).withHeight (height);
}

std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const char* key, juce::Rectangle<int> bounds, float height, bool bold,
                                        juce::Justification just)
{
    auto l = std::make_unique<juce::Label> (key, juce::translate (key));
    l->setEditable (false, false, false);
    l->setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
    l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    l->setJustificationType (just);
    l->setFont (labelFont (height, bold));
    l->setBounds (bounds);
    parent.addAndMakeVisible (*l);
    return l;
}

std::unique_ptr<KivToggle> makeToggle (juce::Component& parent, juce::Rectangle<int> bounds, int group)
{
    auto t = std::make_unique<KivToggle>();
    parent.addAndMakeVisible (*t);
    t->setDrawType (KivToggle::DRAW_TYPE_IMAGE);
    auto& s = getPanelServices();
    t->setImages (s.getImage ("Setting_Toggle_Off_png"), s.getImage ("Setting_Toggle_On_png"));
    t->setRadioGroupId (group);
    t->setBounds (bounds);   // setImages sized it to its picture
    return t;
}

void setUpLanguageBox (juce::ComboBox& box, CustomLookAndFeel& lookAndFeel)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffeeeeee));
    box.setColour (juce::ComboBox::textColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xffeeeeee));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff999999));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    box.setLookAndFeel (&lookAndFeel);
    box.clear (juce::dontSendNotification);
    int item = 1;
    for (auto* key : settingslogic::languageKeys())
        box.addItem (juce::translate (key), item++);
    box.setSelectedId ((int) LanguageManager::GetInstancePtr()->getType(), juce::dontSendNotification);
}

bool applyLanguageChoice (const juce::ComboBox& box, uint8_t& languageByte, const std::function<void()>& saveConfig)
{
    auto* lm = LanguageManager::GetInstancePtr();
    if (! lm->setType ((LanguageType) (box.getSelectedItemIndex() + 1)))
        return false;
    lm->updateCurrentLanguage();
    languageByte = (uint8_t) lm->getType();
    saveConfig();
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    return true;
}

void colourLinks (const juce::Array<juce::Label*>& links, juce::Point<int> p, bool hoverOnly)
{
    for (auto* l : links)
    {
        if (l->getBounds().contains (p))
            l->setColour (juce::Label::textColourId, linkChosenColour);
        else if (hoverOnly)
            l->setColour (juce::Label::textColourId, linkNormalColour);
    }
}

void restoreLinkColourLater (juce::Label* link)
{
    juce::Timer::callAfterDelay (1, [safe = juce::Component::SafePointer<juce::Label> (link)]
    {
        if (safe != nullptr)
            safe->setColour (juce::Label::textColourId, linkNormalColour);
    });
}
} // namespace settingsparts
