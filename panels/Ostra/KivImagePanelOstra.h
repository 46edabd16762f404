/*
 * Builds the shared capture-slot panel on the data mirror and protocol that Ostra's panel traits
 * return at construction.
 */
#pragma once

#include "panels/capture/KivImagePanel.h"
#include "panels/editing/EditingPanelTraits.h"

/** The capture-slot panel of model Ostra. */
class KivImagePanelOstra final : public KivImagePanel
{
public:
    KivImagePanelOstra() : KivImagePanel (makeFramingACaptureSlots (panelTraits::ostra.mirror(), panelTraits::ostra.protocol())) {}
};
