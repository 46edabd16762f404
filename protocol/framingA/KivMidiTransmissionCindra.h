/*
 * Ties the shared framing-A requests and answer checks to one model's traits and user data,
 * overriding none of them.
 */
#pragma once

#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/UserDataCindra.h"

/** The protocol object of model Cindra, over UserDataCindra. */
class KivMidiTransmissionCindra final : public KivMidiTransmissionFramingA,
                                    public Singleton<KivMidiTransmissionCindra>
{
public:
    /* The base constructor sizes its preset read buffers from these traits' groupSize(). */
    KivMidiTransmissionCindra() : KivMidiTransmissionFramingA (traits::cindra, *Singleton<UserDataCindra>::GetInstancePtr()) {}
};
