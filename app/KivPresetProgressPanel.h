#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "link/KivMessageManagerListener.h"
#include "widgets/KivButtonLanguage.h"

/** The overlay that shows how far a transfer of many presets has come: a title, "count/total",
    a bar with the percentage and, at the end, a finished mark and an OK button that closes it.
    Lives in CommonCode's popup slot; message thread only. */
class KivPresetProgressPanel : public juce::Component,
                               public juce::KivMessageManagerListener,
                               public juce::Button::Listener
{
public:
    enum Type
    {
        importToDevice = 1,   // an all-patch file written into the device
        exportToFiles = 2     // presets of the device written into files
    };

    KivPresetProgressPanel();
    ~KivPresetProgressPanel() override;

    /** Sets the kind and the number of items expected and shows "0/total". A total of 0 or less
        has nothing to wait for: the panel finishes at once so it can be closed. */
    void start (short total, int type);

    /** One more item done. The advance that reaches the total finishes the panel 100 ms later. */
    void progressAdd();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void handleNotification (int id, void* data, int size) override;
    void buttonClicked (juce::Button* button) override;

    bool isFinished() const { return finished; }
    short getCount() const { return count; }
    short getTotal() const { return total; }

    /** The card and the bar as painted, in the panel's coordinates. */
    juce::Rectangle<int> getCardBounds() const;
    juce::Rectangle<int> getBarBounds() const;

    juce::Label& getImportTitle() { return importTitle; }
    juce::Label& getExportTitle() { return exportTitle; }
    juce::Label& getFinishedLabel() { return finishedLabel; }
    juce::Label& getPercentageLabel() { return percentageLabel; }
    juce::Label& getCountLabel() { return countLabel; }
    juce::ImageComponent& getFinishedMark() { return finishedMark; }
    juce::Button& getOkButton() { return okButton; }

    static constexpr const char* trackPictureName = "UI_Progress_Track_png";        // 512 x 52
    static constexpr const char* finishedPictureName = "UI_Progress_Finished_png";  // 50 x 50

private:
    void finish();
    void updateCountText();

    short count = 0;
    short total = 0;
    bool finished = false;
    short barLength = 256;
    juce::Image trackPicture;
    juce::Label importTitle { "Import To Device" };
    juce::Label finishedLabel { "Finished" };
    juce::ImageComponent finishedMark;
    juce::Label percentageLabel;
    juce::Label countLabel;
    KivButtonLanguage okButton;
    juce::Label exportTitle { "Export To Device" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (KivPresetProgressPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivPresetProgressPanel)
};
