#pragma once

#include <memory>

/** The gate every device-changing transfer of a protocol object passes before it sends or
    changes anything (a save, an import, an IR or capture upload, a deletion, an Apply, a paste,
    a swap, a scene copy, the boot picture, a settings write).

    The device object grants one device-changing operation at a time (device::Operations); each
    running operation holds a Pass. While one runs, a transfer starts only on a thread where that
    operation's pass is open (an OperationGate::Open on the stack): a start whose own operation
    was refused, or that holds none, is turned away here, sends nothing, changes no copy and
    tells nothing (the refused start has told the user). While none runs, nothing stands in the
    way (the protocol objects on their own, as their tests drive them).
*/
class OperationGate
{
public:
    /** A running operation's right to the device. */
    struct Pass
    {
        virtual ~Pass() = default;
        /** Whether its operation is the one that holds the device now. Any thread. */
        virtual bool holdsDevice() const = 0;
    };

    /** An operation took the device, or let it go (device::Operations, once each). Any thread. */
    static void taken();
    static void released();

    /** While it lives, `pass` (may be null: opens nothing) is open on the constructing thread.
        Nests; keep it on the stack. */
    class Open
    {
    public:
        explicit Open (std::shared_ptr<const Pass> pass);
        ~Open();

    private:
        Open (const Open&) = delete;
        Open& operator= (const Open&) = delete;
    };

    /** Whether a device-changing transfer may start on the calling thread now: no operation
        holds the device, or the one that does has its pass open here. Any thread. */
    static bool mayStart();
};
