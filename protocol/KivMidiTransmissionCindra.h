/*
 * Binds the shared framing-A transmission to Cindra's traits and its singleton data mirror; the
 * message handling itself comes from the base class.
 */
#pragma once

#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/UserDataCindra.h"

/** The protocol object of model Cindra, over UserDataCindra. */
class KivMidiTransmissionCindra final : public KivMidiTransmissionFramingA,
                                    public Singleton<KivMidiTransmissionCindra>
{
public:
    KivMidiTransmissionCindra() : KivMidiTransmissionFramingA (traits::cindra, *Singleton<UserDataCindra>::GetInstancePtr()) {}
};
