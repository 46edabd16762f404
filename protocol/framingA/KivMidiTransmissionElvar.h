/*
 * Selects the model for the inherited framing-A code purely through two constructor arguments.
 */
#pragma once

#include "protocol/framingA/KivMidiTransmissionFramingA.h"
#include "protocol/framingA/UserDataElvar.h"

/** The protocol object of model Elvar, over UserDataElvar. */
class KivMidiTransmissionElvar final : public KivMidiTransmissionFramingA,
                                    public Singleton<KivMidiTransmissionElvar>
{
public:
    /* Construction joins only the message manager's listeners; listening to KivMidi takes a
       separate registerListener() call. */
    KivMidiTransmissionElvar() : KivMidiTransmissionFramingA (traits::elvar, *Singleton<UserDataElvar>::GetInstancePtr()) {}
};
