#pragma once

#include <cstdint>
#include <vector>

namespace device
{
/** The boot picture: which picture the device shows while it starts, and the upload of the
    user's. Progress and end come as NOTIFY_BOOT_PICTURE_START, _PROGRESS, _DONE and _FAILED.
    Message thread. */
class BootPictureDevice
{
public:
    virtual ~BootPictureDevice() = default;

    /** Whether the device shows the user's picture (1) or its own (0); -1 before it said. */
    virtual int choice() const = 0;
    /** Chooses the user's picture or the device's own, and writes the settings. */
    virtual void choose (bool user) = 0;

    enum class Start { started, busy, failed };
    /** Starts the upload of `data` (the picture's bytes, whole chunks) as the model's one
        operation: busy (with the "Transfer Busy" hint) while another runs, failed when it could
        not start (closed ports, no whole chunks). */
    virtual Start upload (std::vector<uint8_t> data) = 0;
    /** Ends an upload without a word. */
    virtual void cancel() = 0;
    virtual bool uploading() const = 0;
};
} // namespace device
