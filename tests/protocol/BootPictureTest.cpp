// The boot picture upload against the simulated device: one chunk in flight, the next sent as
// the previous one's acknowledgement is taken. Acknowledgements name no chunk: one that reached
// the port before a chunk went out is not taken for its answer, but a repeat that left the device
// later is: the upload ends as done only once the device answered the last chunk. A chunk that
// went out twice (its answer late) holds the next one back until both sendings are answered, so
// its late answer stands in for no other chunk's and the train goes on.

#include "SimConnection.h"
#include "link/VirtualInputDelay.h"

using namespace lumen::test;
using K = lumen::sim::SimRequest;
using lumen::sim::SimAnswerForm;
using lumen::sim::SimFault;

namespace
{
const int chunks = lumen::sim::ostraTraits().bootPictureBytes / 128;
const int total = chunks * 128;

/** A picture whose bytes differ from chunk to chunk, so a chunk stored at the wrong place shows. */
std::vector<uint8_t> testPicture()
{
    std::vector<uint8_t> picture ((size_t) total);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = (uint8_t) (i * 13 + i / 777);
    return picture;
}

/** One upload from start to end. */
struct Upload
{
    std::vector<BusRecorder::Post> posts;
    lumen::sim::SimDeviceState deviceAtEnd;   // what the device held when the end was posted
    bool stillUploading = true;

    int count (int id) const
    {
        return (int) std::count_if (posts.begin(), posts.end(), [id] (const auto& p) { return p.id == id; });
    }
};

/** Connects, sets the device up with `setUp`, uploads the test picture and waits for its end. */
template <typename SetUp>
Upload upload (lumen::sim::SimulatedOstra& device, SetUp&& setUp)
{
    Connection connection (device, traits::ostra);
    setUp();
    Upload u;
    EXPECT_TRUE (connection.proto.uploadBootPicture (testPicture()));
    const auto ended = [&] { return connection.posts (NOTIFY_BOOT_PICTURE_DONE) + connection.posts (NOTIFY_BOOT_PICTURE_FAILED) > 0; };
    EXPECT_TRUE (pumpUntil (ended, 120000)) << device.dumpLog();
    u.deviceAtEnd = device.getState();
    pumpFor (50);
    connection.bus.settle();
    u.posts = connection.bus.all();
    u.stillUploading = connection.proto.isBootPictureUploading();
    return u;
}

/** The progress shown rises, whole chunks at a time, short of the total, restarting only with
    a train sent again; nothing is shown after the end. */
void expectProgressFollowsTheAcknowledgements (const Upload& u)
{
    int shown = 0;
    bool ended = false;
    for (const auto& p : u.posts)
    {
        if (p.id == NOTIFY_BOOT_PICTURE_START)
        {
            EXPECT_FALSE (ended);
            EXPECT_EQ (p.value, total);
            shown = 0;
        }
        else if (p.id == NOTIFY_BOOT_PICTURE_PROGRESS)
        {
            EXPECT_FALSE (ended) << "a progress after the end";
            EXPECT_GT (p.value, shown);
            EXPECT_LT (p.value, total);
            EXPECT_EQ (p.value % 128, 0);
            shown = p.value;
        }
        else if (p.id == NOTIFY_BOOT_PICTURE_DONE || p.id == NOTIFY_BOOT_PICTURE_FAILED)
            ended = true;
    }
    EXPECT_GT (u.count (NOTIFY_BOOT_PICTURE_PROGRESS), 0);
}
} // namespace

// Whatever status the acknowledgements carry (the device's own, none at all, or "complete" on
// every chunk), progress follows the chunks acknowledged and the upload ends once, as done,
// with the whole picture on the device.
TEST (BootPictureUpload, ShowsProgressAndEndsDoneUnderEveryAnswerForm)
{
    struct Answers
    {
        const char* name;
        SimFault fault;
    };
    const Answers answers[] = {
        { "with the device's status", {} },
        { "without a status", SimFault::truncate (7) },              // F0 43 58 70 61 03 F7
        { "saying complete on every chunk", SimFault::corrupt (6) },  // status 2 becomes 3, 3 becomes 4
    };
    // The device answers every chunk at once: the link's whole wait keeps a chunk answered on a
    // loaded machine from counting as unanswered (it costs nothing while answers come).
    const ScopedFullDeviceTime fullWait;
    for (const auto form : { SimAnswerForm::standard, SimAnswerForm::minimal, SimAnswerForm::longest })
        for (const auto& a : answers)
        {
            SCOPED_TRACE (describe (form) + ", " + a.name);
            lumen::sim::SimulatedOstra device;
            device.setAnswerForm (form);
            const auto u = upload (device, [&] { device.setFault (K::bootPicture, a.fault); });

            EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_START), 1);
            EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_DONE), 1);
            EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_FAILED), 0);
            EXPECT_FALSE (u.stillUploading);
            EXPECT_TRUE (u.deviceAtEnd.bootPicture == testPicture());
            EXPECT_EQ (device.requestCount (K::bootPicture), chunks);
            expectProgressFollowsTheAcknowledgements (u);
        }
}

TEST (BootPictureUpload, EndsDoneOnlyWhenTheDeviceAnsweredTheLastChunk)
{
    struct Case
    {
        const char* name;
        std::vector<SimFault> faults;   // on the picture chunks, in order
        bool done;
        int trains;       // times the whole picture was sent
        int chunksSent;   // -1: not counted
        SimAnswerForm form = SimAnswerForm::standard;
    };
    const Case cases[] = {
        { "no fault", {}, true, 1, chunks },
        // The repeat, right behind chunk 5's answer, reached the port before chunk 6 went out.
        { "a repeated acknowledgement", { SimFault::duplicate (1, 5) }, true, 1, chunks },
        // Chunk 5's answer goes again as chunk 6 reaches the device, before chunk 6's own: it is
        // taken for chunk 6's, whose own answer then reached the port before chunk 7 went out.
        { "a late repeat", { SimFault::repeatBefore (1, 6) }, true, 1, chunks },
        { "a late acknowledgement, its chunk resent", { SimFault::afterNext (1, 5) }, true, 1, chunks + 1 },
        { "a late acknowledgement without a status", { SimFault::afterNext (1, 5) }, true, 1, chunks + 1, SimAnswerForm::minimal },
        { "the last chunk's acknowledgement late", { SimFault::afterNext (1, chunks - 1) }, true, 1, chunks + 1 },
        { "the last chunk's acknowledgement late, without a status", { SimFault::afterNext (1, chunks - 1) }, true, 1, chunks + 1,
          SimAnswerForm::minimal },
        // The first sending's answer comes late and the resend's is lost: the next chunk goes
        // once answers have stopped.
        { "a late acknowledgement, the resend's lost", { SimFault::afterNext (1, 5), SimFault::unanswered (1, 6) }, true, 1, chunks + 1 },
        // Without any status to go by, a broken answer makes the chunk go twice.
        { "a chunk resent, answers without a status",
          { SimFault::truncate (7, 5), SimFault::truncate (6, 1, 5), SimFault::truncate (7, -1, 6) }, true, 1, chunks + 1 },
        // The device never takes the last chunk: no closing acknowledgement.
        { "a repeated acknowledgement, the last chunk lost", { SimFault::duplicate (1, 5), SimFault::silence (-1, chunks - 1) }, false, 1,
          -1 },
        // The last chunk is lost and the answer to the one before comes in its place: the end is
        // in doubt, and the last chunk, sent once more alone, settles it.
        { "the last chunk lost, a repeat in its answer's place", { SimFault::stale (1, chunks - 1) }, true, 1, chunks + 1 },
        { "the last chunk lost, then unanswered when sent alone", { SimFault::stale (1, chunks - 1), SimFault::silence (-1, chunks) }, false, 1,
          chunks + juce::KIV_MIDI_IO::SendData::defaultMaxSends },
        // The last chunk sent alone is lost too and answered as still incomplete: the picture goes
        // again whole, and after the last train the upload fails.
        { "the end in doubt in every train",
          { SimFault::stale (1, chunks - 1), SimFault::stale (1, chunks), SimFault::stale (1, 2 * chunks), SimFault::stale (1, 2 * chunks + 1),
            SimFault::stale (1, 3 * chunks + 1), SimFault::stale (1, 3 * chunks + 2) },
          false, KivMidiTransmissionFramingA::maxBootPictureSendings, 3 * chunks + 3 },
    };
    // The trains counted are those the faults cause: the link's whole wait keeps a chunk the
    // device answered at once from going again on a loaded machine.
    const ScopedFullDeviceTime fullWait;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        lumen::sim::SimulatedOstra device;
        device.setAnswerForm (c.form);
        const auto u = upload (device, [&] {
            for (size_t i = 0; i < c.faults.size(); ++i)
                i == 0 ? device.setFault (K::bootPicture, c.faults[i]) : device.addFault (K::bootPicture, c.faults[i]);
        });

        EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_DONE), c.done ? 1 : 0);
        EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_FAILED), c.done ? 0 : 1);
        EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_START), c.trains);
        EXPECT_FALSE (u.stillUploading);
        EXPECT_EQ (u.deviceAtEnd.bootPicture == testPicture(), c.done) << "done exactly when the device holds the picture";
        if (c.done)
        {
            EXPECT_EQ (u.posts.back().id, NOTIFY_BOOT_PICTURE_DONE);
            EXPECT_EQ (u.posts.back().value, total);
        }
        if (c.chunksSent >= 0)
            EXPECT_EQ (device.requestCount (K::bootPicture), c.chunksSent);
        expectProgressFollowsTheAcknowledgements (u);
    }
}

// On a loaded machine the input thread takes the device's answers well after they reached the
// port. A device that answers every chunk twice still gets the picture in one train: each
// repeat is passed over however late it is taken, so no chunk runs ahead of the device's
// answers and the end is never in doubt.
TEST (BootPictureUpload, RepeatedAnswersTakenLateSendThePictureOnce)
{
    struct ScopedInputLag
    {
        explicit ScopedInputLag (double ms) { juce::setVirtualInputLagMs (ms); }
        ~ScopedInputLag() { juce::setVirtualInputLagMs (0.0); }
    };
    for (const bool status : { true, false })
    {
        SCOPED_TRACE (status ? "with the device's status" : "without a status");
        lumen::sim::SimulatedOstra device;
        auto behaviour = device.getBehaviour();
        behaviour.bootPictureAckStatus = status;
        device.setBehaviour (behaviour);
        const ScopedInputLag lag (0.05);
        const auto u = upload (device, [&] { device.setFault (K::bootPicture, SimFault::duplicate()); });

        EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_DONE), 1);
        EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_FAILED), 0);
        EXPECT_EQ (u.count (NOTIFY_BOOT_PICTURE_START), 1);
        EXPECT_TRUE (u.deviceAtEnd.bootPicture == testPicture());
        // A chunk whose answers the load held past the link's wait may go twice; the picture not.
        EXPECT_LT (device.requestCount (K::bootPicture), 2 * chunks);
        expectProgressFollowsTheAcknowledgements (u);
    }
}
