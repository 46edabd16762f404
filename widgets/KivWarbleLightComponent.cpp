/*
 * Turns control-change messages from the widget bus into a column of open and closed lamp
 * pictures. handleNotification stores a matching level or direction, then updateAllMidiCCValue
 * sets the lamps from those two values. The lamps hold no picture until the first such update.
 */
#include "widgets/KivWarbleLightComponent.h"
#include "widgets/WidgetArtwork.h"

namespace
{
constexpr int lampY[9] = { 0, 21, 43, 64, 85, 107, 128, 149, 171 };
constexpr int middleLamp = 4;
} // namespace

KivWarbleLightComponent::KivWarbleLightComponent()
{
    getWidgetServices().addBusListener (this);
    closeImage = widgetServices::image (WidgetArtwork::lightClose);
    openImage = widgetServices::image (WidgetArtwork::lightOpen);
    for (size_t k = 0; k < lamps.size(); ++k)
    {
        addAndMakeVisible (lamps[k]);
        lamps[k].setBounds (0, lampY[k], 18, 18);
    }
    setSize (18, 189);
}

KivWarbleLightComponent::~KivWarbleLightComponent()
{
    getWidgetServices().removeBusListener (this);
}

// From 2 up, each 25 adds a lamp: 2 gives 1, 64 gives 64 / 25 + 1 = 3, 99 gives 4.
int KivWarbleLightComponent::litCount (int v)
{
    if (v <= 1)
        return 0;
    if (v >= 100)
        return 5;
    return v / 25 + 1;
}

bool KivWarbleLightComponent::isLit (int lamp) const
{
    // Without the validity test, a lamp with no picture would match an openImage that failed to
    // load.
    return lamps[(size_t) lamp].getImage() == openImage && openImage.isValid();
}

void KivWarbleLightComponent::updateAllMidiCCValue()
{
    const int n = litCount (levelValue);
    for (int k = 0; k < 9; ++k)
    {
        // Counts lamps from the middle in the growing direction, negative on the other side: level
        // 64 with a non-zero direction lights lamps 4, 3 and 2.
        const int distance = directionValue != 0 ? middleLamp - k : k - middleLamp;
        const auto& picture = distance >= 0 && distance < n ? openImage : closeImage;
        if (lamps[(size_t) k].getImage() != picture)
            lamps[(size_t) k].setImage (picture);
    }
}

void KivWarbleLightComponent::handleNotification (int id, void* data, int size)
{
    ControlChangePayload change;
    if (id != WidgetNotifications::parameterCC || ! ControlChangePayload::read (data, size, change))
        return;
    if (change.controller == levelCC)
        levelValue = change.value;
    else if (change.controller == directionCC)
        directionValue = change.value;
    updateAllMidiCCValue();
}
