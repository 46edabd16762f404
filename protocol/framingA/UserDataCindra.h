#pragma once

#include "protocol/framingA/UserDataFramingA.h"
#include "link/Singleton.h"

/** The data mirror of model Cindra: 72 preset slots of one 126-byte preset, CC table of 92 entries, 12 IR library slots. */
class UserDataCindra final : public UserDataFramingA,
                         public Singleton<UserDataCindra>
{
public:
    UserDataCindra() : UserDataFramingA (traits::cindra) {}
};
