/*
 * Ties the shared capture-slot panel to Elvar's user data and MIDI transmission singletons, whose
 * pointers must be valid when a panel is constructed.
 */
#pragma once

#include "panels/capture/KivImagePanel.h"
#include "protocol/KivMidiTransmissionElvar.h"

/** The capture-slot panel of model Elvar. */
class KivImagePanelElvar final : public KivImagePanel
{
public:
    KivImagePanelElvar()
        : KivImagePanel (makeFramingACaptureSlots (*Singleton<UserDataElvar>::GetInstancePtr(),
                                                   *Singleton<KivMidiTransmissionElvar>::GetInstancePtr())) {}
};
