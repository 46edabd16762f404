#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/** The master-volume bar of the toolbar (84 x 33): a thumb over a track with a level fill.
    On a model that has a master volume (setModel) a drag stores the volume in the data mirror
    and queues the model's master-volume control change; other models get nothing. Message
    thread only. */
class KivVolumeComponent : public juce::Component
{
public:
    KivVolumeComponent();
    ~KivVolumeComponent() override;

    /** Places the thumb for a device value; stores and sends nothing. */
    void setVolume (float value);
    /** Shows the tip for the current value, stores it and queues its control change. */
    void updateCurrentVolume();
    int getCurrentVolume() const noexcept { return currentVolume; }
    const juce::ImageComponent& getThumb() const noexcept { return thumb; }

    /** Where the connected model keeps its master volume: its data mirror, the range
        0..maxVolume and the CC that sends it (CC-table entry `ccTableEntry`, or `fixedCC` where
        that is -1). */
    struct Model
    {
        int deviceId;
        int maxVolume;
        int ccTableEntry;
        int fixedCC;
    };
    /** The model whose volume the bar shows and sends; nothing: the bar sends nothing (and
        keeps the range it had). */
    void setModel (std::optional<Model> model);
    /** Nearest whole volume for a thumb left edge. */
    static int volumeForThumbX (float thumbX, float travel, float minVolume, float maxVolume);
    /** The tip text of a volume ("-12.00dB" .. "12.00dB"). */
    static juce::String decibelText (int volume);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void showHover (juce::Point<int> position);
    juce::Rectangle<int> thumbArea() const;

    bool isDragging = false;
    float thumbX = 0, thumbY = 8, minThumbX = 0, maxThumbX = 69;
    float minVolume = 0, maxVolume = 100;   // set before any device value arrives
    int currentVolume = 0;
    std::optional<Model> model;
    juce::Image trackImage, thumbImage, thumbOverImage, thumbDownImage;
    juce::ImageComponent thumb;
};
