#pragma once

#include "protocol/framingA/UserDataFramingA.h"
#include "link/Singleton.h"

/** The data mirror of model Ostra: 128 preset slots, CC table of 86 entries, the preset template. */
class UserDataOstra final : public UserDataFramingA,
                            public Singleton<UserDataOstra>
{
public:
    UserDataOstra() : UserDataFramingA (traits::ostra) {}
};
