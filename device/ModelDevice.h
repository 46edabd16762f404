#pragma once

#include "device/ConnectTarget.h"
#include "device/Operations.h"
#include "device/ToolbarDevice.h"
#include "device/ValueTips.h"
#include "widgets/WidgetDataMirror.h"

#include <juce_core/juce_core.h>
#include <memory>

namespace device
{
class BootPictureDevice;
class CaptureSlotAccess;
class DrumLoopDevice;
class EditingDevice;
class IRDevice;
class PresetLibrary;
class SettingsDevice;
class SideListSource;

/** One connected model as the rest of the program sees it: everything the shell, the panels,
    the tips and the widgets read from or ask of the device goes through its parts. There is
    one per model, made once from the model's rows (the framing-A edition from its protocol row
    and the registry of its protocol object and data mirror, the Borel edition from Borel's), and
    each part reaches the model's protocol object and data mirror when it is used, so the
    process-wide instances may be destroyed and made again. Message thread, unless a part says
    otherwise. */
class ModelDevice
{
public:
    virtual ~ModelDevice() = default;

    /** The model's device id (catalogue/DeviceId.h) and name ("Ostra"). */
    int id() const noexcept { return deviceId; }
    const char* name() const noexcept { return modelName; }

    /** What the connect sequence needs of the model. */
    virtual ConnectTarget& connect() = 0;
    /** Tempo, volume and name of the toolbar. */
    virtual ToolbarDevice& toolbar() = 0;
    /** Slot names, recalling, saving and preset files, over the model's current protocol object
        and data mirror. */
    virtual PresetLibrary& presets() = 0;
    /** What the editing panel reads of and sends to the current preset. */
    virtual EditingDevice* editing() = 0;
    /** The side preset list's slots, selection and exchanges. */
    virtual SideListSource& sideList() = 0;
    /** The preset IRs and the IR library, their imports, Apply, deletion, paste, rename and
        WAV export, or null where the model keeps no IRs of its own. */
    virtual IRDevice* irs() = 0;
    /** The capture slots, or null where the model has none. */
    virtual CaptureSlotAccess* captures() = 0;
    /** The device settings, pedals and MIDI map. */
    virtual SettingsDevice* settings() = 0;
    /** The drum machine and looper, or null where the model has none. */
    virtual DrumLoopDevice* drumLoop() = 0;
    /** The boot picture, or null where the model has none. */
    virtual BootPictureDevice* bootPicture() = 0;
    /** The data mirror as the device-aware widgets use it. */
    virtual WidgetDataMirror& widgetMirror() = 0;
    /** The value bubble's texts. */
    virtual ValueTips& valueTips() = 0;
    /** The one device-changing operation in progress: every save, import, upload, restore and
        settings write starts here; a preset selection and the close guard ask it. */
    Operations& operations() noexcept { return ops; }

protected:
    ModelDevice (int id, const char* name) : deviceId (id), modelName (name) {}

private:
    const int deviceId;
    const char* const modelName;
    Operations ops;

    JUCE_DECLARE_NON_COPYABLE (ModelDevice)
};

/** The device of a model, or null for an id that names none. Made on first use, kept for the
    life of the process. */
ModelDevice* forId (int deviceId);
/** The device of the model recognised on the ports (ModelerConfig), or null. */
ModelDevice* connected();

/** Destroys every model's protocol object, then every data mirror: the window's teardown. */
void destroyInstances();
} // namespace device
