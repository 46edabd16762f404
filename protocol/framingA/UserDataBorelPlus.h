#pragma once

#include "protocol/framingA/UserDataFramingA.h"
#include "link/Singleton.h"

/** The data mirror of model BorelPlus: 72 preset slots of three 126-byte scenes, CC table of 92 entries, 24 IR library slots, capture slots. */
class UserDataBorelPlus final : public UserDataFramingA,
                         public Singleton<UserDataBorelPlus>
{
public:
    UserDataBorelPlus() : UserDataFramingA (traits::borelPlus) {}
};
