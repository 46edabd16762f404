/*
 * Joins the shared framing-A protocol code to one model's traits and mirror.
 */
#pragma once

#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/UserDataOstra.h"

/** The protocol object of model Ostra, over UserDataOstra. */
class KivMidiTransmissionOstra final : public KivMidiTransmissionFramingA,
                                       public Singleton<KivMidiTransmissionOstra>
{
public:
    /* The mirror is passed by dereferencing the singleton pointer, which must not be null. */
    KivMidiTransmissionOstra() : KivMidiTransmissionFramingA (traits::ostra, *Singleton<UserDataOstra>::GetInstancePtr()) {}
};
