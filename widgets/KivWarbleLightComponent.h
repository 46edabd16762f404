#pragma once

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/WidgetServices.h"

/** A column of nine lamps (18 x 189) showing a pitch pedal: the level parameter lights none to
    five lamps from the middle, the direction parameter makes them grow up (non-zero) or down.
    Follows NOTIFY_PARAMETER_CC. Message thread only. */
class KivWarbleLightComponent : public juce::Component,
                                public WidgetBusListener
{
public:
    KivWarbleLightComponent();
    ~KivWarbleLightComponent() override;

    void updateAllMidiCCValue();
    void handleNotification (int id, void* data, int size) override;

    /** Number of lit lamps for a level value 0..127. */
    static int litCount (int levelValue);
    /** Whether lamp k (0 = top .. 8 = bottom) is lit. */
    bool isLit (int lamp) const;

    int levelCC = 0, directionCC = 0, levelValue = 0, directionValue = 0;

private:
    juce::Image closeImage, openImage;
    std::array<juce::ImageComponent, 9> lamps;
};
