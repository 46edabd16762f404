#pragma once

#include "panels/common/PanelEdition.h"
#include "SettingsLogic.h"
#include "protocol/codec/RowField.h"

#include "app/ShellPanels.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/KivButtonLanguage.h"
#include "widgets/KivImageLanguage.h"

#include <memory>

/** What one model's MIDI chart shows: its rows and its column-heading picture. */
struct MidiChartEdition : CheckedRow<MidiChartEdition>
{
    static constexpr const char* rowKind = "MIDI chart";

    RowField<const char*> modelName;
    RowField<int> deviceId;
    RowField<const char*> headingPicture;
    /** The rows of the model's CC-table entries after the shared ones (settingslogic::sharedChartRows). */
    RowField<std::vector<settingslogic::ChartRow>> modelRows;

    template <typename Visit>
    void visitFields (Visit&& visit) const
    {
        visit ("modelName", modelName);
        visit ("deviceId", deviceId);
        visit ("headingPicture", headingPicture);
        visit ("modelRows", modelRows);
    }
};

namespace chartEditions
{
extern const MidiChartEdition cindra, borelPlus, elvar;
}

/** One chart row: number, function name, CC number and value range; shows nothing of its own
    and takes no clicks. Message thread. */
class KivMidiChartRow : public juce::Component
{
public:
    KivMidiChartRow();

    /** Fills the row for CC-table entry `row` carrying `cc` (-1: the table has no such entry). */
    void updateInfo (const std::vector<settingslogic::ChartRow>& modelRows, int row, int cc, const settingslogic::ChartListSizes& sizes);
    void resized() override;

    juce::ImageComponent backgroundImage;
    juce::Label idLabel, nameLabel, ccLabel, rangeLabel;
};

/** The read-only MIDI chart of Cindra, BorelPlus and Elvar: one row per entry of the model's
    CC table, copied when the chart opens, under the column headings, with a hint about
    program changes and an OK button. Sends nothing. Lives in the shell's popup slot, in front
    of the settings panel; OK or a release outside the card closes it. Message thread only. */
class KivMidiChartPanel : public shell::KivOverlayPanel,
                          private juce::Button::Listener
{
public:
    explicit KivMidiChartPanel (const MidiChartEdition& edition);
    ~KivMidiChartPanel() override;

    void resized() override;
    void paintCard (juce::Graphics&, juce::Rectangle<float> cardArea) override;

    const MidiChartEdition& edition;
    std::vector<uint8_t> tableCopy;
    CustomLookAndFeel lookAndFeel;
    juce::ImageComponent scrollTrack;
    juce::Viewport viewport;
    KivImageLanguage heading;
    juce::Label hint;
    KivButtonLanguage okButton;
    juce::Component rows;
    juce::OwnedArray<KivMidiChartRow> cells;

private:
    void buttonClicked (juce::Button*) override;
};

using KivMidiSettingPanelCindra = PanelEdition<KivMidiChartPanel, chartEditions::cindra>;
using KivMidiSettingPanelBorelPlus = PanelEdition<KivMidiChartPanel, chartEditions::borelPlus>;
using KivMidiSettingPanelElvar = PanelEdition<KivMidiChartPanel, chartEditions::elvar>;
