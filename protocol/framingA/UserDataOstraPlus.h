#pragma once

#include "protocol/framingA/UserDataFramingA.h"
#include "link/Singleton.h"

/** The data mirror of model OstraPlus: 126 preset slots, CC table of 89 entries (86..88 the
    footswitch functions), presets all zero before the device is read. */
class UserDataOstraPlus final : public UserDataFramingA,
                                public Singleton<UserDataOstraPlus>
{
public:
    UserDataOstraPlus() : UserDataFramingA (traits::ostraPlus) {}
};
