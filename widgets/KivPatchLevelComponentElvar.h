#pragma once

#include "widgets/KivMultiPatchLevelComponent.h"

/** The patch-level slider of Elvar. */
class KivPatchLevelComponentElvar final : public KivMultiPatchLevelComponent
{
public:
    KivPatchLevelComponentElvar();
};
