#pragma once

#include "protocol/framingA/UserDataFramingA.h"
#include "link/Singleton.h"

/** The data mirror of model Elvar: 128 preset slots of three 140-byte scenes, CC table of 85 entries, 12 IR library slots, capture slots. */
class UserDataElvar final : public UserDataFramingA,
                         public Singleton<UserDataElvar>
{
public:
    UserDataElvar() : UserDataFramingA (traits::elvar) {}
};
