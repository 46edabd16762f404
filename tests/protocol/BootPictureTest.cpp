// The boot picture upload against the simulated device: one chunk in flight, the next sent as
// the previous one's acknowledgement is taken. Acknowledgements name no chunk, so a repeated or
// late one is taken for the next chunk's; the upload ends as done only once the device answered
// its last chunk.

#include "SimConnection.h"

using namespace lumen::test;
using K = lumen::sim::SimRequest;
using lumen::sim::SimFault;

TEST (BootPictureUpload, EndsDoneOnlyWhenTheDeviceAnsweredTheLastChunk)
{
    struct Case
    {
        const char* name;
        std::vector<SimFault> faults;   // on the picture chunks, in order
        bool done;
        int chunksSent;   // -1: not counted
    };
    const int chunks = lumen::sim::ostraTraits().bootPictureBytes / 128;
    const Case cases[] = {
        { "no fault", {}, true, chunks },
        { "a repeated acknowledgement", { SimFault::duplicate (1, 5) }, true, chunks },
        { "a late acknowledgement, its chunk resent", { SimFault::late (1500, 1, 5) }, true, -1 },
        // The repeat stands in for chunk 6's answer, and every later answer for the chunk after
        // its own: the answer taken for the last chunk is chunk 5998's, and the device never
        // answers the last one.
        { "a repeated acknowledgement, the last chunk unanswered",
          { SimFault::duplicate (1, 5), SimFault::silence (-1, chunks - 1) }, false, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        lumen::sim::SimulatedOstra device;
        Connection connection (device, traits::ostra);
        for (size_t i = 0; i < c.faults.size(); ++i)
            i == 0 ? device.setFault (K::bootPicture, c.faults[i]) : device.addFault (K::bootPicture, c.faults[i]);

        std::vector<uint8_t> picture ((size_t) chunks * 128);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = (uint8_t) (i * 13 + i / 777);
        ASSERT_TRUE (connection.proto.uploadBootPicture (picture));
        const auto ended = [&] { return connection.posts (NOTIFY_BOOT_PICTURE_DONE) + connection.posts (NOTIFY_BOOT_PICTURE_FAILED) > 0; };
        ASSERT_TRUE (pumpUntil (ended, 120000)) << device.dumpLog();
        // What the device holds and has answered when the end is posted.
        const auto state = device.getState();
        pumpFor (50);
        connection.bus.settle();

        EXPECT_EQ (connection.posts (NOTIFY_BOOT_PICTURE_DONE), c.done ? 1 : 0);
        EXPECT_EQ (connection.posts (NOTIFY_BOOT_PICTURE_FAILED), c.done ? 0 : 1);
        EXPECT_FALSE (connection.proto.isBootPictureUploading());
        if (c.done)
            EXPECT_TRUE (state.bootPicture == picture);
        if (c.chunksSent >= 0)
            EXPECT_EQ (device.requestCount (K::bootPicture), c.chunksSent);
    }
}
