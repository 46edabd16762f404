#pragma once

#include <cstring>

/** The integer ids of the notification bus (juce::KivMessageManager), shared by every part of
    the program that posts or handles a notification.

    Payload convention: the poster owns the payload and lends it for the duration of the post;
    `size` is the byte count at `data`; a notification without a payload is posted with
    (nullptr, 0). Handlers select on the id and read the payload by the layout given here;
    integers are in native byte order; u8 is one unsigned byte, int a 32-bit signed integer.

    Only 10 to 35 and 41 to 54 are assigned. 36 to 40 and everything outside 10 to 54 are never
    posted, and every handler ignores them.
*/
enum NotificationId : int
{
    /** u8 (1): 1 = a device is connected and its current preset has been read; 0 = no device. */
    NOTIFY_CONNECTION_STATE = 10,
    /** juce::String (sizeof (juce::String)), passed by its address: the open input port's name.
        A model was recognised and its panels were built. Read the String object at the
        address, never a character array. */
    NOTIFY_DEVICE_MODEL_READY = 11,
    /** No payload. The knob drag mode of the local settings changed. */
    NOTIFY_KNOB_MODE_CHANGED = 12,
    /** No payload. Relabel the side preset list rows and select the current preset's row. */
    NOTIFY_SIDE_LIST_REFRESH = 13,
    /** No payload. The preset list or the current preset changed. */
    NOTIFY_PRESET_LIST_CHANGED = 14,
    /** No payload, or u8 (1): a PresetRecallOrigin. Scroll the side preset list so that the
        current preset's row is at the top, unless the side list itself recalled the preset (the
        row clicked stays where it is); posted right after NOTIFY_PRESET_LIST_CHANGED by the same
        posters. */
    NOTIFY_SIDE_LIST_SCROLL = 15,
    /** No payload. The current preset's name was edited in the toolbar, stored and sent. */
    NOTIFY_PRESET_NAME_EDITED = 16,
    /** No payload. The current preset's cabinet and IR values (level, low cut, high cut, IR
        record in use) changed. */
    NOTIFY_CABINET_PARAMS_CHANGED = 17,
    /** 2048 floats (8192): a WAV file chosen for the current preset's own IR, read and
        normalised, before its upload. */
    NOTIFY_PRESET_IR_SAMPLES = 18,
    /** 2048 floats (8192): an IR file prepared for an IR library slot, before its upload is queued. */
    NOTIFY_LIBRARY_IR_IMPORTED = 19,
    /** u8 (1): the IR library slot whose deletion the device confirmed. */
    NOTIFY_LIBRARY_IR_DELETED = 20,
    /** No payload. The device confirmed the deletion of the current preset's IR; posted together
        with NOTIFY_IR_NAME_CHANGED and NOTIFY_CABINET_PARAMS_CHANGED. */
    NOTIFY_PRESET_IR_DELETED = 21,
    /** No payload. The device confirmed the copy of an IR to other presets. Its handlers (the
        paste-to panels) delete themselves while handling it. */
    NOTIFY_IR_PASTED = 22,
    /** No payload. Re-apply fonts and translated texts. */
    NOTIFY_LANGUAGE_REFRESH = 23,
    /** No payload. The edit buffer was changed locally; posted one millisecond after the change. */
    NOTIFY_PRESET_EDITED = 24,
    /** No payload. Tempo or master volume of the current preset changed. */
    NOTIFY_TEMPO_VOLUME_CHANGED = 25,
    /** No payload. The current preset was loaded or changed as a whole. */
    NOTIFY_CURRENT_PRESET_LOADED = 26,
    /** No payload. The device switched the scene by control change; posted before
        NOTIFY_DEVICE_CC and NOTIFY_PARAMETER_CC. */
    NOTIFY_SCENE_CHANGED = 27,
    /** No payload. Preset names or the current preset's index changed. */
    NOTIFY_PRESET_NAMES_CHANGED = 28,
    /** No payload. The upload of the current preset's IR finished (Borel: its IR import finished). */
    NOTIFY_PRESET_IR_UPLOADED = 29,
    /** No payload. The IR name of the current preset changed. */
    NOTIFY_IR_NAME_CHANGED = 30,
    /** int (4): (controller << 8) | value. A control change arrived from the device. */
    NOTIFY_DEVICE_CC = 31,
    /** int (4): (controller << 8) | value. A parameter of the current preset got a new value,
        from the device or from a local edit. */
    NOTIFY_PARAMETER_CC = 32,
    /** int (4): total bytes to send. The boot picture upload was queued. */
    NOTIFY_BOOT_PICTURE_START = 33,
    /** int (4): bytes acknowledged so far. One boot picture message was acknowledged. */
    NOTIFY_BOOT_PICTURE_PROGRESS = 34,
    /** int (4): bytes acknowledged. The boot picture upload finished. */
    NOTIFY_BOOT_PICTURE_DONE = 35,

    /** No payload. The pedal settings were read again. */
    NOTIFY_PEDAL_SETTINGS = 41,
    /** u8 (1): 0, 1 or 2, the pedal state byte of the pedal-settings reply; posted right after
        NOTIFY_PEDAL_SETTINGS. */
    NOTIFY_PEDAL_STATE = 42,
    /** No payload. The system settings record was read again. */
    NOTIFY_SYSTEM_SETTINGS = 43,
    /** No payload. The drum machine or looper state changed. */
    NOTIFY_DRUM_LOOP_STATE = 44,
    /** No payload. New processor load values of the device (Elvar only). */
    NOTIFY_CPU_LOAD = 45,
    /** No payload. The device refused the editor version; the editor is locked. */
    NOTIFY_VERSION_REFUSED = 46,
    /** int (4): the key code of a key pressed in the window. */
    NOTIFY_KEY_PRESSED = 47,
    /** No payload. The number of capture slots was received. */
    NOTIFY_CAPTURE_SLOT_COUNT = 48,
    /** No payload. A capture slot's information (name) was received. */
    NOTIFY_CAPTURE_SLOT_INFO = 49,
    /** No payload. A capture upload into a slot finished. */
    NOTIFY_CAPTURE_LOADED = 50,

    /** No payload. A request that waits for a reply got none after its last send and was
        dropped; the queue went on. The shell shows a hint. Posted on the message thread. */
    NOTIFY_DEVICE_NOT_ANSWERING = 51,
    /** No payload. The device acknowledged the last curve message of an IR library upload:
        the slot holds the whole IR. Posted on the message thread. */
    NOTIFY_LIBRARY_IR_UPLOADED = 52,
    /** int (4): bytes acknowledged before it stopped. The boot picture upload ended without
        completing: a message went unanswered after its last send. */
    NOTIFY_BOOT_PICTURE_FAILED = 53,
    /** No payload. A request of a connect went unanswered after its last send: the connect was
        ended; it is tried again at the polling period while the ports stay open, and starts
        afresh on a port event. The shell tells the user that the device does not answer.
        Message thread. */
    NOTIFY_CONNECT_UNANSWERED = 54
};

/** The one named notification, posted by the device link when a port opens or closes.
    Payload: two u8 (2): first 1 = a port was opened, 0 = closed; second 1 = the input port,
    0 = the output port. {1, 1} after automatic connection opened both ports. */
constexpr const char* NOTIFY_NAME_MIDI_DEVICE_CHANGE = "MIDI Device Change";

/** Who chose the preset that a recall made current: every road of a recall posts the same
    notices, and the scroll notice names the road, so that the list that was clicked is not
    moved under the pointer. */
enum class PresetRecallOrigin : unsigned char
{
    device = 0,       ///< a program change (Borel: control change 60) from the device
    toolbarList = 1,  ///< the toolbar's preset list
    sideList = 2      ///< the side preset list
};

/** The recall origin carried by NOTIFY_SIDE_LIST_SCROLL; none when the notice has no payload. */
inline bool readRecallOrigin (const void* data, int size, PresetRecallOrigin& out) noexcept
{
    if (data == nullptr || size != 1)
        return false;
    out = (PresetRecallOrigin) *static_cast<const unsigned char*> (data);
    return true;
}

/** A control change as NOTIFY_DEVICE_CC and NOTIFY_PARAMETER_CC carry it. */
struct ControlChangePayload
{
    int controller = 0;
    int value = 0;

    /** Reads the payload of a control-change notification; false when `data` does not hold
        the 4-byte int the notification carries. */
    static bool read (const void* data, int size, ControlChangePayload& out) noexcept
    {
        if (data == nullptr || size != 4)
            return false;
        int payload = 0;
        std::memcpy (&payload, data, 4);
        out.controller = (payload >> 8) & 0xFF;
        out.value = payload & 0xFF;
        return true;
    }
};
