#pragma once

#include "widgets/KivMultiPatchLevelComponent.h"

/** The patch-level slider of OstraPlus. */
class KivPatchLevelComponentOstraPlus final : public KivMultiPatchLevelComponent
{
public:
    KivPatchLevelComponentOstraPlus();
};
