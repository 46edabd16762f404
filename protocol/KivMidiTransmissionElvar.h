/*
 * Binds the shared framing-A transmission to Elvar's traits and its singleton data mirror; the
 * message handling itself comes from the base class.
 */
#pragma once

#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/UserDataElvar.h"

/** The protocol object of model Elvar, over UserDataElvar. */
class KivMidiTransmissionElvar final : public KivMidiTransmissionFramingA,
                                    public Singleton<KivMidiTransmissionElvar>
{
public:
    KivMidiTransmissionElvar() : KivMidiTransmissionFramingA (traits::elvar, *Singleton<UserDataElvar>::GetInstancePtr()) {}
};
