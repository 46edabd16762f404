#include "KivHintPanel.h"
#include "CommonCode.h"
#include "LanguageManager.h"

namespace
{
int at (int size, double fraction, int offset) { return juce::roundToInt (size * fraction) + offset; }

/** The space between the card's top and the text box. */
constexpr int textMargin = 6;
}

const char* hintKey (HintType kind)
{
    switch (kind)
    {
        case HINT_SAVED_PRESET: return "Saved Preset Successfully";
        case HINT_LOAD_PRESET:  return "Load Preset Successfully";
        case HINT_IR_UPDATE:    return "IR Update Successfully";
        case HINT_PASTE_IR:     return "Paste IR Successfully";
        case HINT_PICTURE:      return "Picture Successfully";
    }
    return nullptr;
}

const char* hintKey (LumenfoldCode code)
{
    switch (code)
    {
        case LUMENFOLD_IR_SAMPLING_RATE_ERROR: return "IR Sampling Rate Error";
        case LUMENFOLD_PRESET_ERROR_PRODUCT:   return "Preset Error Product";
        case LUMENFOLD_PRESET_ERROR_VERSION:   return "Preset Error Version";
        case LUMENFOLD_BOOT_UP_PICTURE_ERROR:  return "BootUpPicture Error";
        case LUMENFOLD_PRESET_IMPORT_STOPPED:  return "Preset Import Stopped";
        case LUMENFOLD_FILE_WRITE_FAILED:      return "File Write Failed";
        case LUMENFOLD_IR_READ_INCOMPLETE:     return "IR Read Incomplete";
        case LUMENFOLD_IR_SILENT_FILE:         return "IR Silent File";
        case LUMENFOLD_NOT_A_PRESET_FILE:      return "Not A Preset File";
        case LUMENFOLD_PRESET_SAVE_FAILED:     return "Preset Save Failed";
        case LUMENFOLD_PRESET_FILE_UNREADABLE: return "Preset File Unreadable";
        case LUMENFOLD_TRANSFER_REFUSED:       return "Transfer Refused";
        case LUMENFOLD_TRANSFER_BUSY:          return "Transfer Busy";
        case LUMENFOLD_IR_UPLOAD_INCOMPLETE:   return "IR Upload Incomplete";
        case LUMENFOLD_PICTURE_FILE_TOO_LARGE: return "Picture File Too Large";
        case LUMENFOLD_NOT_A_PICTURE:          return "Not A Picture";
        case LUMENFOLD_PICTURE_TOO_LARGE:      return "Picture Too Large";
        case LUMENFOLD_PICTURE_DAMAGED:        return "Picture Damaged";
        case LUMENFOLD_PICTURE_UPLOAD_FAILED:  return "Picture Upload Failed";
        case LUMENFOLD_IR_NOT_AUDIO:           return "IR Not Audio";
        case LUMENFOLD_SETTING_NOT_STORED:     return "Setting Not Stored";
        case LUMENFOLD_OPERATION_UNCERTAIN:    return "Operation Uncertain";
        case LUMENFOLD_SWAP_DROPS_EDIT:        return "Swap Drops Edit";
        case LUMENFOLD_IMPORT_IR_NOT_KEPT:     return "Import IR Not Kept";
        case LUMENFOLD_SWAP_IRS_UNREAD:        return "Swap IRs Unread";
        case LUMENFOLD_OPERATION_NOT_DONE:     return "Operation Not Done";
    }
    return nullptr;
}

KivHintPanel::KivHintPanel()
{
    addAndMakeVisible (cardArea);

    textLabel.setJustificationType (juce::Justification::centred);
    textLabel.setColour (juce::Label::textColourId, juce::Colour (0xff333333));
    textLabel.setEditable (false);
    // Every hint, success or error, in the face of the language it shows.
    textLabel.setFont (LanguageManager::getLabelFont (LanguageManager::GetInstancePtr()->getType(), false).withHeight (20.0f));
    textLabel.setText (juce::translate ("Preset saved successfully!"), juce::dontSendNotification);
    addAndMakeVisible (textLabel);

    icon.setImage (CommonCode::GetInstancePtr()->getImageFromMemory (successIconName));
    addAndMakeVisible (icon);

    setBounds (0, 0, 980, 768);
    // Not always on top: a panel opened after the hint goes above it and takes its own clicks.
}

KivHintPanel::~KivHintPanel() = default;

juce::Rectangle<int> KivHintPanel::getCardBounds() const
{
    return juce::Rectangle<int> { at (getWidth(), 0.5, -175), at (getHeight(), 0.4, -90), 350, 180 }.translated (0, cardShift());
}

void KivHintPanel::standClearOf (juce::Rectangle<int> area)
{
    keptClear = area;
    resized();
    repaint();
}

int KivHintPanel::cardShift() const
{
    constexpr int clearance = 10;
    const juce::Rectangle<int> card { at (getWidth(), 0.5, -175), at (getHeight(), 0.4, -90), 350, 180 };
    if (keptClear.isEmpty() || ! card.intersects (keptClear.expanded (0, clearance)))
        return 0;
    const int up = keptClear.getY() - clearance - card.getBottom();
    return card.getY() + up >= 0 ? up : keptClear.getBottom() + clearance - card.getY();
}

void KivHintPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (getCardBounds().toFloat(), 5.0f);
}

void KivHintPanel::resized()
{
    auto w = getWidth(), h = getHeight();
    const int shift = cardShift();
    cardArea.setBounds (at (w, 0.5, -175), at (h, 0.3997, -90) + shift, 350, 180);
    // The text box takes the card's room above the icon (the 50-px band at 0.3503 of the height
    // is its middle, give or take a few pixels), so that a message of up to four lines keeps the
    // hint's size rather than shrinking, with the gap between its lines: the icon stands a few
    // pixels lower for it, well inside the card.
    const int textTop = at (h, 0.4, -90) + shift + textMargin, iconTop = at (h, 0.4303, -15) + shift;
    textLabel.setBounds (at (w, 0.5, -150), textTop, 300, iconTop - 1 - textTop);
    icon.setBounds (at (w, 0.5, -31), iconTop, 62, 45);
}
