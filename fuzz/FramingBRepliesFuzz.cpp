// Reply checks and device-message handler of Borel's protocol object (framing B): its queue
// holds the connect burst and a request of every other kind, and is fed the input's messages.
// Bit 0 of byte 0 picks which IR read is queued last (the WAV export's or the preset overlays').
// Each input has a fresh protocol object and data mirror; the requests that depend on nothing an
// input changes are made once per process.
#include "OfflineProtocols.h"

namespace
{
lumen::fuzz::RequestsMadeOnce madeOnce[2];   // by the IR read queued last
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    lumen::fuzz::startJuce();
    lumen::fuzz::openVirtualPorts();   // the save and IR read transfers start only on open ports
    lumen::fuzz::settleAtExit (10000);  // the longest watchdog, the IR read's, is 9.5 s
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    {
        const bool exportRead = (data[0] & 1) != 0;
        lumen::fuzz::OfflineBorel proto;
        proto.queueEveryKind (exportRead, &madeOnce[exportRead ? 1 : 0]);
        proto.queued.feed (proto, data + 1, size - 1);
        lumen::fuzz::drainMessages();
        madeOnce[exportRead ? 1 : 0].begin (nullptr);
    }
    lumen::fuzz::drainMessages();
    UserDataBorel::DestroyInstance();
    lumen::fuzz::endInput();
    return 0;
}
