#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace device
{
/** A change of some bits of one settings byte: byte = (byte & ~mask) | (value & mask). */
struct SettingsEdit
{
    int index;
    uint8_t value;
    uint8_t mask = 0xFF;
};

/** What the settings, pedal, MIDI map and MIDI chart panels read of and send to the device:
    the device-wide settings (framing A's system settings block, Borel's global parameters), the
    controllers of the CC table, the firmware and processor load, the pedal and footswitch bytes
    of the current scene and the CC table as a whole. Each protocol family gives one edition; a
    part the family lacks reads as empty and sends nothing. Every write that changes what the
    device holds as a whole (the settings block, the MIDI map) goes through the model's one
    operation at a time. Message thread. */
class SettingsDevice
{
public:
    virtual ~SettingsDevice() = default;

    /** Whether the device link's input and output ports are both open, so that what is asked
        or written now can reach the device. */
    bool linkOpen() const;

    //==============================================================================
    /** The settings block's size (Borel: its global parameters). */
    virtual int blockSize() const = 0;
    /** Byte `index` of the block; -1 outside it. */
    virtual int blockByte (int index) const = 0;
    /** A copy of the block. */
    virtual std::vector<uint8_t> block() const = 0;
    /** Makes the changes together as one step; false (nothing changed) when one lies outside
        the block. */
    virtual bool editBlock (const std::vector<SettingsEdit>& edits) = 0;
    /** Writes the block to the device: at once, or once the running operation has ended. What
        goes out is the block as it is when it is sent, so a write that waited carries every
        change made meanwhile; writes asked while one waits go out with it. */
    virtual void writeBlock() = 0;

    //==============================================================================
    /** The controller in CC-table entry `entry`; -1 where there is none. */
    virtual int ccOfEntry (int entry) const = 0;
    /** Queues a control change on the port, followed by a pause of `waitMs`; nothing for a
        controller outside 0..127 or without a port. */
    void sendController (int controller, int value, int waitMs);

    //==============================================================================
    /** The firmware version text the device gave. */
    virtual juce::String firmwareVersion() const = 0;
    /** The processor loads the device last gave, per cent (`which` 1 or 2). */
    virtual int cpuLoad (int which) const = 0;
    /** Asks for the processor loads; `settled` runs (any thread) when the question was answered
        or dropped. False, with nothing asked, where the model has no such question. */
    virtual bool askCpuLoad (std::function<void()> settled) = 0;

    //==============================================================================
    /** The current scene of the edit buffer, and one byte of it (0 outside). */
    virtual std::vector<uint8_t> currentScene() const = 0;
    virtual int sceneByte (int index) const = 0;
    /** Writes bytes of the current scene; false (nothing changed) outside it. */
    virtual bool setSceneBytes (int first, const uint8_t* bytes, size_t count) = 0;
    virtual bool setSceneByte (int index, uint8_t value) = 0;
    /** Byte `index` (and `companion`, when not -1, copied with it) in every scene. */
    virtual bool setSceneByteInAllScenes (int index, uint8_t value, int companion) = 0;
    /** The bits `mask` of a current-scene byte. */
    virtual bool setSceneBits (int index, uint8_t value, uint8_t mask) = 0;
    /** Copies the pedal bytes of the current scene into the preset's other scenes. */
    virtual void copyPedalsToAllScenes() = 0;
    /** Reads the device's pedal settings into the current scene. */
    virtual void readPedals() = 0;
    /** Sends the pedal settings of the current scene. */
    virtual void writePedals() = 0;

    //==============================================================================
    /** The CC table: entry i carries controller table[i]. */
    virtual std::vector<uint8_t> midiMap() const = 0;
    /** The current-scene byte that CC-table entry `entry` stands for. */
    virtual int entrySceneByte (int entry) const = 0;
    /** Makes `table` the CC table of program and device together: the program takes it and its
        write is queued at once, behind what is queued already, so every control change sent
        afterwards reaches a device that uses the same map. False (nothing changed) for a table
        of another size, and while another operation runs (refused as busy). */
    virtual bool applyMidiMap (const std::vector<uint8_t>& table) = 0;

    //==============================================================================
    /** Borel's USB routing and levels, which travel as controllers of their own. */
    enum class Usb { routing, record, playback };
    virtual int usb (Usb which) const = 0;
    /** Whether a controller the device sent is one of them. */
    virtual bool isUsbController (int controller) const = 0;
    /** The controller that carries `which`; -1 where the model has none. */
    virtual int usbController (Usb which) const = 0;
    /** Sends one of them now. The program takes it as what the device holds; once the
        settings sent have rested, the device's are read back (the user's later changes stay),
        and where the device does not hold what was sent the user is told the write may not
        have completed (nothing is sent again; NOTIFY_SYSTEM_SETTINGS: the device's values). */
    virtual void sendUsb (Usb which, int value) = 0;
    /** Stores the three and sends them, after the operation that runs if one does; read back
        after them as sendUsb's are. */
    virtual void storeUsb (int routing, int record, int playback) = 0;
};
} // namespace device
