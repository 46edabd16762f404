/*
 * Ties the shared capture-slot panel to BorelPlus's user data and MIDI transmission singletons,
 * both dereferenced while the base class is being constructed.
 */
#pragma once

#include "panels/capture/KivImagePanel.h"
#include "protocol/KivMidiTransmissionBorelPlus.h"

/** The capture-slot panel of model BorelPlus. */
class KivImagePanelBorelPlus final : public KivImagePanel
{
public:
    KivImagePanelBorelPlus()
        : KivImagePanel (makeFramingACaptureSlots (*Singleton<UserDataBorelPlus>::GetInstancePtr(),
                                                   *Singleton<KivMidiTransmissionBorelPlus>::GetInstancePtr())) {}
};
