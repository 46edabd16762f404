#pragma once

#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/WidgetServices.h"

/** Draws the compressor's static curve (64 points) and its two marker dots. */
class KivStudioCompressDrawComponent : public juce::Component
{
public:
    KivStudioCompressDrawComponent();

    /** Recomputes both point lists from the parameter values (0..100) and repaints. */
    void redraw (int ratioValue, int thresholdValue, int gainValue);

    /** Curve points in dB (input, output): 64 points with a 10 dB soft knee. */
    static std::vector<juce::Point<float>> curveInDb (int ratioValue, int thresholdValue, int gainValue);
    /** The hard-knee corner and the output at 0 dB input, in dB. */
    static std::vector<juce::Point<float>> dotsInDb (int ratioValue, int thresholdValue, int gainValue);
    /** Pixel position of a dB point on a W x H plot (both axes clamped to -60..0). */
    static juce::Point<float> toPixels (juce::Point<float> db, float width, float height, float inset = 5.0f);

    const std::vector<juce::Point<float>>& getCurvePoints() const noexcept { return curvePoints; }
    const std::vector<juce::Point<float>>& getDotPoints() const noexcept { return dotPoints; }

    void paint (juce::Graphics&) override;

private:
    std::vector<juce::Point<float>> dotPoints, curvePoints;
    const float inset = 5.0f;
};

/** The compressor view of the compressor block page (390 x 407). It reads threshold, ratio and
    gain (CC-table entries 14, 15, 16) from the connected model's data mirror and follows
    parameter changes on the bus. Models without a compressor view read nothing. */
class KivStudioCompressComponent : public juce::Component,
                                   public WidgetBusListener
{
public:
    /** `mirrorDeviceId`: the model whose threshold, ratio and gain the curve follows, or -1 for
        a view that follows none. */
    explicit KivStudioCompressComponent (int mirrorDeviceId);
    ~KivStudioCompressComponent() override;

    void updateAllMidiCCValue();
    /** NOTIFY_PARAMETER_CC for one of the three parameters triggers a read (message thread). */
    void handleNotification (int id, void* data, int size) override;

    KivStudioCompressDrawComponent& getDrawComponent() noexcept { return drawComponent; }

private:
    WidgetDataMirror* compressorMirror() const;

    const int deviceId;
    KivStudioCompressDrawComponent drawComponent;
    int ratioValue = 0, thresholdValue = 0, gainValue = 0;
};
