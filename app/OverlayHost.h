#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the interface services need of the top-level window: the zoomable content area that
    holds every overlay, the translucent strip over the toolbar, and whether a toolbar panel is
    open. The top-level window implements it and hands itself to CommonCode::setOverlayHost.
    Message thread only. */
class OverlayHost
{
public:
    virtual ~OverlayHost() = default;

    /** The magnifier (MagnifierComponent), or null while the window has none. */
    virtual juce::Component* getMagnifier() = 0;

    /** The black strip (BlackComponent), or null while the window has none. */
    virtual juce::Component* getBlackComponent() = 0;

    /** True while one of the toolbar's panel slots is occupied. */
    virtual bool havePanel() const = 0;
};
