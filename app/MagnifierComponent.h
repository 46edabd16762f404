#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The component that carries the zoom: the main content window and every toolbar and popup
    panel are its children and are drawn and hit-tested through its scale transform. */
class MagnifierComponent : public juce::Component
{
public:
    MagnifierComponent() = default;
    ~MagnifierComponent() override = default;

    /** The factor of the current uniform scale transform (1.0 at construction). */
    double scaleFactor = 1.0;
};

/** The translucent strip (black at alpha 0x70) over the toolbar, shown while a popup panel of
    the interface services asks for it. */
class BlackComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x70000000)); }
};
