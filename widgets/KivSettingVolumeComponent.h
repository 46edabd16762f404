/*
 * Adds volume listeners to the shared bar fader. The number lives in the base class; the
 * notifyValueChanged() override hands the fader itself to the listeners, which can then read the
 * new volume through getVolume().
 */
#pragma once

#include "widgets/KivBarFader.h"
#include "widgets/KivListenerList.h"

/** The bar fader of the device settings level controls (range 0..24 until set). */
class KivSettingVolumeComponent final : public KivBarFader
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void volumeValueChanged (KivSettingVolumeComponent* fader) = 0;
    };

    KivSettingVolumeComponent();

    void setVolume (int newValue, bool notify);
    int getVolume() const noexcept { return value; }
    void addListener (Listener* listener) { listeners.add (listener); }

private:
    void notifyValueChanged() override;

    KivListenerList<Listener> listeners;
};
