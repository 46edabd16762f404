/*
 * Adds no behaviour of its own: the base class does the work from the traits and user data passed
 * up.
 */
#pragma once

#include "protocol/KivMidiTransmissionFramingA.h"
#include "protocol/UserDataOstraPlus.h"

/** The protocol object of model OstraPlus, over UserDataOstraPlus. */
class KivMidiTransmissionOstraPlus final : public KivMidiTransmissionFramingA,
                                           public Singleton<KivMidiTransmissionOstraPlus>
{
public:
    /* GetInstancePtr() is dereferenced here, so it must return non-null by the time this object is
       constructed. */
    KivMidiTransmissionOstraPlus() : KivMidiTransmissionFramingA (traits::ostraPlus, *Singleton<UserDataOstraPlus>::GetInstancePtr()) {}
};
