/*
 * Builds the child controls that the settings panels share and runs the overlay those panels sit
 * on. The factory functions configure a component, add it visible to the parent and hand ownership
 * to the caller, so the parent only refers to it. In the panel base, a mouse release either runs a
 * link or cancels, while level changes wait behind pendingSend until a flush passes them to the
 * derived panel's sendPending. Cancel and OK share the finished flag, so whichever comes first
 * decides whether edits are reverted or kept.
 */
#include "SettingsPanelParts.h"
#include "link/DelayedCalls.h"
#include "SettingsLogic.h"

#include "app/CommonCode.h"
#include "app/LanguageManager.h"
#include "device/ModelDevice.h"
#include "device/SettingsDevice.h"
#include "link/KivMessageManager.h"
#include "link/NotificationId.h"
#include "panels/common/PanelServices.h"
#include "protocol/LocalUserConfig.h"

namespace settingsparts
{
juce::Font labelFont (float height, bool bold)
{
    // The language selects the typeface; withHeight then replaces whatever height that font came
    // with.
    return LanguageManager::getLabelFont (LanguageManager::GetInstancePtr()->getType(), bold).withHeight (height);
}

std::unique_ptr<juce::Label> makeLabel (juce::Component& parent, const char* key, juce::Rectangle<int> bounds, float height, bool bold,
                                        juce::Justification just)
{
    // The component name stays the untranslated key, while the text is translated once, for the
    // language current at this moment.
    auto l = std::make_unique<juce::Label> (key, juce::translate (key));
    l->setEditable (false, false, false);
    l->setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
    l->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    l->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    l->setJustificationType (just);
    l->setFont (labelFont (height, bold));
    // Two pixels more above and below the line it is laid out on: the letters of the faces that
    // draw more than Latin (an accent on a capital, a descender) reach past their font's height,
    // and the label's bounds would cut them.
    l->setBounds (bounds.expanded (0, letterRoom));
    parent.addAndMakeVisible (*l);
    return l;
}

std::unique_ptr<juce::Label> makeValueLabel (juce::Component& parent, juce::Rectangle<int> bounds)
{
    auto l = std::make_unique<juce::Label> (juce::String(), juce::translate ("0dB"));
    l->setBounds (bounds);
    l->setColour (juce::Label::textColourId, juce::Colour (0xff4a4a4a));
    l->setFont (juce::Font (14.0f));
    parent.addAndMakeVisible (*l);
    return l;
}

std::unique_ptr<juce::ImageComponent> makeIcon (juce::Component& parent, const char* picture, juce::Rectangle<int> bounds)
{
    auto ic = std::make_unique<juce::ImageComponent>();
    ic->setImage (getPanelServices().getImage (picture));
    ic->setBounds (bounds);
    // Clicks fall through to whatever lies beneath, so an icon never swallows a press meant for
    // the panel.
    ic->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (*ic);
    return ic;
}

std::unique_ptr<KivSettingVolumeComponent> makeFader (juce::Component& parent, juce::Rectangle<int> bounds, int maximum)
{
    auto f = std::make_unique<KivSettingVolumeComponent>();
    f->setBounds (bounds);
    parent.addAndMakeVisible (*f);
    f->setRange (0.0f, (float) maximum);
    f->setVolume (0, false);
    return f;
}

std::unique_ptr<KivKnob> makeKnob (juce::Component& parent, double defaultValue)
{
    auto k = std::make_unique<KivKnob>();
    parent.addAndMakeVisible (*k);
    k->setKnobType (KivKnob::KNOB_TYPE_FILMSTRIP);
    k->setKnobMode (KNOB_MODE_STRAIGHT);
    k->setRotaryAngles (30.0f, 330.0f);
    k->setRange (0.0, 100.0);
    k->setDefaultValue (defaultValue);
    k->setKnobImage (getPanelServices().getImage ("Knob_6_png"));
    return k;
}

std::unique_ptr<KivButtonLanguage> makeButton (juce::Component& parent, juce::Rectangle<int> bounds, const juce::String& base)
{
    auto b = std::make_unique<KivButtonLanguage>();
    b->setBounds (bounds);
    parent.addAndMakeVisible (*b);
    b->setImages (base + "_N", base + "_O", base + "_D", CommonCode::GetInstancePtr()->getCurrentLanguageSuffix());
    return b;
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
    // The drop-down list is a popup menu of its own and takes its colours from the look-and-feel,
    // not from the box, hence the separate set.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xffeeeeee));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff999999));
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    // The box does not own the look-and-feel, which must therefore outlive it or be detached
    // first.
    box.setLookAndFeel (&lookAndFeel);
    box.clear (juce::dontSendNotification);
    // Ids start at 1 because a ComboBox reserves 0 for "nothing selected".
    int item = 1;
    for (auto* key : settingslogic::languageKeys())
        box.addItem (juce::translate (key), item++);
    // Selecting without notification keeps the set-up from running comboBoxChanged and applying
    // the language again.
    box.setSelectedId ((int) LanguageManager::GetInstancePtr()->getType(), juce::dontSendNotification);
}

bool applyLanguageChoice (const juce::ComboBox& box)
{
    auto* lm = LanguageManager::GetInstancePtr();
    // Index 2 gives language 3, matching the item ids. With nothing selected the index is -1 and
    // the value becomes 0, below the ids 1..10 of the list.
    if (! lm->setType ((LanguageType) (box.getSelectedItemIndex() + 1)))
        return false;
    lm->updateCurrentLanguage();
    LocalUserConfig::setLanguageType ((uint8_t) lm->getType());
    // Posted last, so that receivers find the new language already switched and stored.
    juce::KivMessageManager::postNotification (NOTIFY_LANGUAGE_REFRESH, nullptr, 0);
    return true;
}

void colourLinks (const juce::Array<juce::Label*>& links, juce::Point<int> p, bool hoverOnly)
{
    // Label bounds are relative to their parent, so `p` must be in the coordinates of the
    // component holding the links.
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
    // The SafePointer becomes null if the label is deleted during the delay, for instance because
    // the link closed its panel.
    juce::KivDelayedCalls::callAfterDelay (1, [safe = juce::Component::SafePointer<juce::Label> (link)]
    {
        if (safe != nullptr)
            safe->setColour (juce::Label::textColourId, linkNormalColour);
    });
}

device::SettingsDevice& settingsOf (int deviceId)
{
    auto* d = device::forId (deviceId);
    // Checked in debug builds only; callers must pass the id of a present device that has a
    // settings facet, since the result is a reference.
    jassert (d != nullptr && d->settings() != nullptr);
    return *d->settings();
}
} // namespace settingsparts

//==============================================================================
KivSettingsPanelBase::KivSettingsPanelBase (juce::Rectangle<int> cardArea, CardLook cardLook, int blockBytesUsed)
    : KivOverlayPanel (Ownership::toolbarSlot, cardArea), look (std::move (cardLook)), blockBytes (blockBytesUsed)
{
    setClosesOnOutsideClick (false);   // a release outside the card cancels (mouseUp)
}

void KivSettingsPanelBase::logicCancel()
{
    if (finished)
        return;
    // Set before the hooks run, so a nested logicCancel or logicOK during the closing returns at
    // once.
    finished = true;
    // Cleared before the revert, so that levels gathered earlier cannot go out after the old ones
    // are restored.
    pendingSend = false;
    revertEdits();
    closeOverlay();
}

void KivSettingsPanelBase::logicOK()
{
    if (finished)
        return;
    finished = true;
    // pendingSend is left as it is here, so keepEdits can still see whether level changes are
    // waiting.
    keepEdits();
    closeOverlay();
}

void KivSettingsPanelBase::flushPendingSend()
{
    if (! pendingSend)
        return;
    // Dropped before the call, so a change that sendPending itself marks stays pending for the
    // next step. Several changes between two steps lead to one send.
    pendingSend = false;
    sendPending();
}

bool KivSettingsPanelBase::canSend() const
{
    // deviceGone is tested first, so settings() is not asked for a device that has left.
    return ! deviceGone && settings().linkOpen();
}

void KivSettingsPanelBase::editBlock (const std::vector<device::SettingsEdit>& edits)
{
    auto& s = settings();
    // All or nothing: a panel built for 19 bytes changes nothing in an 18-byte block, even at low
    // indexes.
    if (s.blockSize() >= blockBytes)
        s.editBlock (edits);
}

uint8_t KivSettingsPanelBase::blockByte (int index) const
{
    // A negative result becomes 0; cast directly, -1 would read as 255.
    return (uint8_t) juce::jmax (0, settings().blockByte (index));
}

void KivSettingsPanelBase::sendBlock()
{
    if (canSend())
        settings().writeBlock();
}

void KivSettingsPanelBase::showKnobTip (KivKnob* k)
{
    // The value is truncated, not rounded: 49.7 shows as 49.
    const auto text = juce::translate ("Current") + juce::String::formatted (":%d, ", (int) (uint8_t) (int) k->getValue())
                      + juce::translate ("Double Click to Recall");
    getPanelServices().showTipText (k, text, juce::BubbleComponent::below);
}

void KivSettingsPanelBase::kivKnobMouseEnter (KivKnob* k)
{
    if (k != nullptr)
        showKnobTip (k);
}

void KivSettingsPanelBase::comboBoxChanged (juce::ComboBox* box)
{
    // Other combo boxes are ignored, and so is every box while languageSelector is still null.
    if (box == nullptr || box != languageSelector)
        return;
    settingsparts::applyLanguageChoice (*box);
    // The whole window speaks the new language, and what the closed list covered is drawn again
    // now, not when the mouse next moves over it.
    if (auto* top = getTopLevelComponent())
        top->repaint();
}

void KivSettingsPanelBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x70000000));
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (look.card.toFloat(), 10.0f);
    g.setColour (juce::Colour (0xffdddddd));
    const int x = look.separatorX >= 0 ? look.separatorX : juce::roundToInt (getWidth() / 2.0f) - 283;
    for (int y : look.separatorYs)
        g.fillRect (x, y, look.separatorWidth, 1);
}

void KivSettingsPanelBase::mouseMove (const juce::MouseEvent& e)
{
    settingsparts::colourLinks (links, e.getPosition(), true);
}

void KivSettingsPanelBase::mouseDown (const juce::MouseEvent& e)
{
    settingsparts::colourLinks (links, e.getPosition(), false);
}

void KivSettingsPanelBase::mouseUp (const juce::MouseEvent& e)
{
    // Converted to the panel's coordinates, in which the card and the link bounds are given.
    const auto p = e.getEventRelativeTo (this).getPosition();
    // Only the place of release counts: a drag begun on the card and let go outside it also
    // cancels.
    if (! getCardBounds().contains (p))
    {
        logicCancel();
        return;
    }
    for (auto* l : links)
    {
        if (! l->getBounds().contains (p))
            continue;
        linkClicked (l);
        // The press left the link in the chosen colour, which would otherwise stay until the next
        // mouse move.
        settingsparts::restoreLinkColourLater (l);
    }
}
