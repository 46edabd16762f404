/*
 * Turns pointer positions into thumb pictures and places on the track. A press picks the thumb
 * that drags move until release. Proportions are read back from the component's own position, the
 * only place it is kept.
 */
#include "widgets/ThumbTrack.h"

void ThumbTrack::setPictures (const juce::Image& normal, const juce::Image& hoverImage, const juce::Image& down)
{
    normalPicture = normal;
    hoverPicture = hoverImage;
    downPicture = down;
    // Reaches only thumbs already added; a later one gets its picture from hover or press.
    for (auto* t : thumbs)
        t->setImage (normalPicture);
}

void ThumbTrack::hover (juce::Point<int> position)
{
    for (auto* t : thumbs)
    {
        const auto& picture = t->getBounds().contains (position) ? hoverPicture : normalPicture;
        if (t->getImage() != picture)
            t->setImage (picture);
    }
}

int ThumbTrack::press (juce::Point<int> position)
{
    held = -1;
    for (size_t i = 0; i < thumbs.size(); ++i)
        if (thumbs[i]->getBounds().contains (position))
        {
            held = (int) i;
            thumbs[i]->setImage (downPicture);
        }
    return held;
}

void ThumbTrack::moveTo (juce::ImageComponent& c, int edge) const
{
    if (horizontal)
        c.setTopLeftPosition (edge, c.getY());
    else
        c.setTopLeftPosition (c.getX(), edge);
}

int ThumbTrack::drag (juce::Point<int> position)
{
    if (held < 0)
        return -1;
    auto& thumb = *thumbs[(size_t) held];
    float edge = horizontal ? (float) (position.x - thumb.getWidth() / 2) : (float) (position.y - thumb.getHeight() / 2);
    if (minEdge > edge)
        edge = minEdge;
    else if (edge > maxEdge)
        edge = maxEdge;
    moveTo (thumb, (int) edge);
    return held;
}

void ThumbTrack::release (juce::Point<int> position)
{
    // Replaces the pressed picture, which drag leaves in place.
    hover (position);
    held = -1;
}

float ThumbTrack::proportionOf (int thumb) const
{
    // A thumb standing outside the track reads as 0 or 1.
    return clamp01 (((float) edgeOf (*thumbs[(size_t) thumb]) - minEdge) / (maxEdge - minEdge));
}

void ThumbTrack::place (int thumb, float proportion)
{
    // Truncation loses fractions: on a track from 10 to 110, 0.256 gives 35.6, set as 35, which
    // proportionOf reads as 0.25.
    moveTo (*thumbs[(size_t) thumb], (int) (minEdge + (maxEdge - minEdge) * proportion));
}
