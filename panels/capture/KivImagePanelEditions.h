#pragma once

#include "device/ModelDevice.h"
#include "panels/capture/KivImagePanel.h"
#include "panels/editing/EditingPanelTraits.h"

/** The capture-slot panel of one model with capture slots: an edition of the shared panel over
    the data mirror and protocol object of the model's row. */
template <const EditingPanelTraits& row>
class ImagePanelEdition final : public KivImagePanel
{
public:
    ImagePanelEdition() : KivImagePanel (*device::forId (row.deviceId)->captures()) {}

    /** The model the edition serves: its row's. */
    static int modelId() { return row.deviceId; }
};

// The models' names of them (Cindra has no capture slots).
using KivImagePanelOstra = ImagePanelEdition<panelTraits::ostra>;
using KivImagePanelOstraPlus = ImagePanelEdition<panelTraits::ostraPlus>;
using KivImagePanelBorelPlus = ImagePanelEdition<panelTraits::borelPlus>;
using KivImagePanelElvar = ImagePanelEdition<panelTraits::elvar>;
