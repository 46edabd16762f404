#pragma once

#include <vector>
#include <juce_gui_basics/juce_gui_basics.h>

/** Picture thumbs that slide along one axis of their parent: hover and press pictures,
    the held thumb, and the mapping between a thumb's edge and a proportion 0..1.
    Used by the patch-level sliders and the send/return editors. Message thread only. */
class ThumbTrack
{
public:
    ThumbTrack (bool horizontal, float minEdge, float maxEdge)
        : horizontal (horizontal), minEdge (minEdge), maxEdge (maxEdge) {}

    void addThumb (juce::ImageComponent& thumb) { thumbs.push_back (&thumb); }
    void setPictures (const juce::Image& normal, const juce::Image& hover, const juce::Image& down);

    juce::ImageComponent& getThumb (int i) const { return *thumbs[(size_t) i]; }

    /** Each thumb shows its hover picture when it contains the point, else its normal one. */
    void hover (juce::Point<int> position);
    /** The thumb under the point becomes held and shows its pressed picture; returns its index or -1. */
    int press (juce::Point<int> position);
    /** Moves the held thumb so its centre is under the pointer, limited to the track; returns its index or -1. */
    int drag (juce::Point<int> position);
    void release (juce::Point<int> position);

    float proportionOf (int thumb) const;
    /** Moves a thumb to the edge position of a proportion (whole pixels, truncated). */
    void place (int thumb, float proportion);
    static float clamp01 (float p) { return juce::jlimit (0.0f, 1.0f, p); }

    const bool horizontal;
    const float minEdge, maxEdge;

private:
    int edgeOf (const juce::ImageComponent& c) const { return horizontal ? c.getX() : c.getY(); }
    void moveTo (juce::ImageComponent& c, int edge) const;

    std::vector<juce::ImageComponent*> thumbs;
    juce::Image normalPicture, hoverPicture, downPicture;
    int held = -1;
};
