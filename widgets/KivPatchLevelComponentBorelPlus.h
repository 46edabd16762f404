#pragma once

#include "widgets/KivMultiPatchLevelComponent.h"

/** The patch-level slider of BorelPlus. */
class KivPatchLevelComponentBorelPlus final : public KivMultiPatchLevelComponent
{
public:
    KivPatchLevelComponentBorelPlus();
};
