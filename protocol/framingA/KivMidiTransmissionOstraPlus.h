/*
 * Supplies the shared framing-A protocol code with this model's traits and mirror.
 */
#pragma once

#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/UserDataOstraPlus.h"

/** The protocol object of model OstraPlus, over UserDataOstraPlus. */
class KivMidiTransmissionOstraPlus final : public KivMidiTransmissionFramingA,
                                           public Singleton<KivMidiTransmissionOstraPlus>
{
public:
    /* The singleton pointer is dereferenced before the base is constructed, so it must not be
       null. */
    KivMidiTransmissionOstraPlus() : KivMidiTransmissionFramingA (traits::ostraPlus, *Singleton<UserDataOstraPlus>::GetInstancePtr()) {}
};
