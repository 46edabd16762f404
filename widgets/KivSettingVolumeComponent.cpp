/*
 * Places a given volume on the base bar fader and, when a change is to be reported, passes the
 * fader to its listeners.
 */
#include "widgets/KivSettingVolumeComponent.h"

KivSettingVolumeComponent::KivSettingVolumeComponent()
    : KivBarFader ({ 19, 24.0f, false, { 0.0f, 8.0f }, { 0.0f, 20.0f }, 5.0f })
{
}

void KivSettingVolumeComponent::setVolume (int newValue, bool notify)
{
    placeValue (newValue);
    if (notify)
        notifyValueChanged();
}

void KivSettingVolumeComponent::notifyValueChanged()
{
    listeners.call (this, [this] (Listener& l) { l.volumeValueChanged (this); });
}
