/*
 * Runs the inherited framing-A protocol for one model, adding nothing beyond the traits and mirror
 * it passes up.
 */
#pragma once

#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/UserDataBorelPlus.h"

/** The protocol object of model BorelPlus, over UserDataBorelPlus. */
class KivMidiTransmissionBorelPlus final : public KivMidiTransmissionFramingA,
                                    public Singleton<KivMidiTransmissionBorelPlus>
{
public:
    /* The mirror is dereferenced here, so its singleton pointer must not be null. */
    KivMidiTransmissionBorelPlus() : KivMidiTransmissionFramingA (traits::borelPlus, *Singleton<UserDataBorelPlus>::GetInstancePtr()) {}
};
