#pragma once

#include "widgets/KivMultiPatchLevelComponent.h"

/** The patch-level slider of Cindra. */
class KivPatchLevelComponentCindra final : public KivMultiPatchLevelComponent
{
public:
    KivPatchLevelComponentCindra();
};
