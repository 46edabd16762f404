#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/WidgetServices.h"

/** The tube picture of the amp pages: one frame of an image sequence chosen by an amp
    parameter's current value ("3 6": block 3, parameter 6), following NOTIFY_PARAMETER_CC, on
    the models whose panel row binds it. Message thread only. */
class KivAmpTubeComponent : public juce::Component,
                            public WidgetBusListener
{
public:
    /** `mirrorDeviceId`: the model whose data mirror holds the parameter, or -1 for a tube that
        follows nothing (it keeps no picture). */
    explicit KivAmpTubeComponent (int mirrorDeviceId);
    ~KivAmpTubeComponent() override;

    void loadPlistImage (double frameCount, const juce::String& namePattern);
    void updatePlist();
    void handleNotification (int id, void* data, int size) override;

    /** Frame index for a parameter value 0..100 over frames 0..lastFrame. */
    static int frameForValue (int value, double lastFrame);
    const juce::ImageComponent& getPicture() const noexcept { return picture; }
    int getNumFrames() const noexcept { return frames.size(); }

    void resized() override;

private:
    /** The mirror and CC number this tube is bound to, or null. */
    WidgetDataMirror* boundMirror (int& cc) const;

    const int deviceId;
    juce::Array<juce::Image> frames;
    juce::NormalisableRange<double> frameRange { 0.0, 20.0 };
    juce::ImageComponent picture;
};
