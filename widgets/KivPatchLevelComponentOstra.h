#pragma once

#include "widgets/KivMultiPatchLevelComponent.h"

/** The patch-level slider of Ostra. */
class KivPatchLevelComponentOstra final : public KivMultiPatchLevelComponent
{
public:
    KivPatchLevelComponentOstra();
};
