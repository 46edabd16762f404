#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The kind of a success hint. */
enum HintType : int
{
    HINT_SAVED_PRESET = 0,
    HINT_LOAD_PRESET = 1,
    HINT_IR_UPDATE = 2,
    HINT_PASTE_IR = 3,
    HINT_PICTURE = 4
};

/** The code of an error hint. */
enum LumenfoldCode : int
{
    LUMENFOLD_IR_SAMPLING_RATE_ERROR = 1,
    LUMENFOLD_PRESET_ERROR_PRODUCT = 2,
    LUMENFOLD_PRESET_ERROR_VERSION = 3,
    LUMENFOLD_BOOT_UP_PICTURE_ERROR = 4,
    LUMENFOLD_PRESET_IMPORT_STOPPED = 5,   ///< a bulk import ended at a refused or unanswered write
    LUMENFOLD_FILE_WRITE_FAILED = 6,       ///< an exported preset or IR file could not be written
    LUMENFOLD_IR_READ_INCOMPLETE = 7,      ///< an IR read back for export missed chunks
    LUMENFOLD_IR_SILENT_FILE = 8,          ///< an IR file refused as silent
    LUMENFOLD_NOT_A_PRESET_FILE = 9,       ///< a file to import whose size is no preset file's
    LUMENFOLD_PRESET_SAVE_FAILED = 10,     ///< the device refused or did not answer a preset save
    LUMENFOLD_PRESET_FILE_UNREADABLE = 11, ///< a preset file could not be read; nothing was sent
    LUMENFOLD_TRANSFER_REFUSED = 12,       ///< the device refused a message of a transfer; the rest was dropped
    LUMENFOLD_TRANSFER_BUSY = 13,          ///< a transfer was not started while another one it would disturb runs
    LUMENFOLD_IR_UPLOAD_INCOMPLETE = 14,   ///< an IR upload failed: the device's slot holds an incomplete IR
    LUMENFOLD_PICTURE_FILE_TOO_LARGE = 15, ///< a boot picture file larger than any picture the decoders read
    LUMENFOLD_NOT_A_PICTURE = 16,          ///< a boot picture file that is no PNG or JPEG picture
    LUMENFOLD_PICTURE_TOO_LARGE = 17,      ///< a boot picture wider or higher than the decoders read
    LUMENFOLD_PICTURE_DAMAGED = 18,        ///< a boot picture that does not decode whole
    LUMENFOLD_PICTURE_UPLOAD_FAILED = 19,  ///< a boot picture upload ended before the device confirmed it
    LUMENFOLD_IR_NOT_AUDIO = 20,           ///< an IR file that is empty or no audio file the import reads
    LUMENFOLD_SETTING_NOT_STORED = 21,     ///< an editor setting could not be written to the config file
    LUMENFOLD_OPERATION_UNCERTAIN = 22,    ///< a write the device did not confirm: the device's state was read back
    LUMENFOLD_SWAP_DROPS_EDIT = 23,        ///< a swap moves the current preset with an edit only a Save keeps
    LUMENFOLD_IMPORT_IR_NOT_KEPT = 24,     ///< a single import's IR did not read back after two writes: the preset was not sent
    LUMENFOLD_SWAP_IRS_UNREAD = 25,        ///< a swap of equal presets not sent: their IRs could not be read
    LUMENFOLD_OPERATION_NOT_DONE = 26      ///< a write the device reads back without: the device's state was read back
};

/** The transient hint: a white card with one line of text and an icon over the centre of the
    980 x 768 content area; everything outside the card is transparent but takes the clicks.
    Owned by CommonCode, which shows it for 2000 ms. Message thread only. */
class KivHintPanel : public juce::Component
{
public:
    KivHintPanel();
    ~KivHintPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The white card, in the panel's coordinates. */
    juce::Rectangle<int> getCardBounds() const;

    /** Keeps the card, with its text and icon, clear of `area` (in the panel's coordinates: a
        card that must stay readable beneath, such as a transfer's progress): moved up above it,
        or below it where there is no room above. A card clear of it already stays. */
    void standClearOf (juce::Rectangle<int> area);

    juce::Label& getTextLabel() { return textLabel; }
    juce::ImageComponent& getIcon() { return icon; }
    juce::Component& getCardArea() { return cardArea; }

    static constexpr const char* successIconName = "UI_Hint_Success_png";   // 125 x 90 pixels
    static constexpr const char* errorIconName = "UI_Hint_Error_png";       // 125 x 90 pixels

private:
    /** How far the card is moved down (up when negative) to stand clear of `keptClear`. */
    int cardShift() const;

    juce::Rectangle<int> keptClear;
    juce::Component cardArea;
    juce::Label textLabel;
    juce::ImageComponent icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivHintPanel)
};

/** The translation key of each hint, or null for a value outside the tables. */
const char* hintKey (HintType kind);
const char* hintKey (LumenfoldCode code);
