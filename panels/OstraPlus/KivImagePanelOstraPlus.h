/*
 * Builds the shared capture-slot panel on the data mirror and protocol that OstraPlus's panel
 * traits return at construction.
 */
#pragma once

#include "panels/capture/KivImagePanel.h"
#include "panels/editing/EditingPanelTraits.h"

/** The capture-slot panel of model OstraPlus. */
class KivImagePanelOstraPlus final : public KivImagePanel
{
public:
    KivImagePanelOstraPlus() : KivImagePanel (makeFramingACaptureSlots (panelTraits::ostraPlus.mirror(), panelTraits::ostraPlus.protocol())) {}
};
