#include "SimFixture.h"
#include "link/DeviceTime.h"

#include <algorithm>
#include <mutex>

namespace lumen::sim::test
{
namespace
{
using Faults = SimFixture;

TEST_P (Faults, AnswersAreTransformedAsTheFaultSays)
{
    const auto request = fixedA (0x09, 0x00, { 1 });
    const auto normal = ask (request);

    struct Case
    {
        const char* what;
        SimFault fault;
        std::function<void (const std::vector<Bytes>&)> check;
    };
    const Case cases[] = {
        { "silence", SimFault::silence(), [] (auto& r) { EXPECT_TRUE (r.empty()); } },
        { "duplicate", SimFault::duplicate(), [&] (auto& r) { EXPECT_EQ (r, (std::vector<Bytes> { normal, normal })); } },
        { "corrupt last data byte", SimFault::corrupt(), [&] (auto& r) {
              ASSERT_EQ (r.size(), 1u);
              ASSERT_EQ (r[0].size(), normal.size());
              for (size_t i = 0; i < normal.size(); ++i)
                  EXPECT_EQ (r[0][i] != normal[i], i == normal.size() - 2) << "byte " << i;
          } },
        { "corrupt command byte", SimFault::corrupt (4), [&] (auto& r) {
              ASSERT_EQ (r.size(), 1u);
              EXPECT_NE (r[0][4], normal[4]);
          } },
        { "truncate", SimFault::truncate (20), [&] (auto& r) {
              ASSERT_EQ (r.size(), 1u);
              EXPECT_EQ (r[0].size(), 20u);
              EXPECT_TRUE (std::equal (r[0].begin(), r[0].end() - 1, normal.begin()));
              EXPECT_EQ (r[0].back(), 0xF7);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device.setFault (SimRequest::irRecordRead, c.fault);
        c.check (program->exchange (request));
    }
    device.clearFaults();
    EXPECT_EQ (ask (request), normal);
}

TEST_P (Faults, SkipAndTimesSelectWhichRequestsAreHit)
{
    // Two answered, the next two silenced, then answered again.
    device.setFault (SimRequest::presetRead, SimFault::silence (2, 2));
    std::vector<size_t> answers;
    for (int i = 0; i < 6; ++i)
        answers.push_back (program->exchange (fixedA (0x0B, 0x00, { 0, 0 })).size());
    EXPECT_EQ (answers, (std::vector<size_t> { 1, 1, 0, 0, 1, 1 }));
    EXPECT_EQ (device.requestCount (SimRequest::presetRead), 6);
}

TEST_P (Faults, AKindsOwnFaultOverridesTheGlobalOne)
{
    device.setGlobalFault (SimFault::silence());
    device.setFault (SimRequest::deviceStateRead, SimFault::duplicate());
    EXPECT_TRUE (program->exchange (shortGet (0x14)).empty());
    EXPECT_TRUE (program->exchange (fromHex ("F0 43 58 00 F7")).empty());
    EXPECT_EQ (program->exchange (shortGet (0x15)).size(), 2u);
}

TEST_P (Faults, ALateAnswerLeavesAfterTheOthers)
{
    device.setFault (SimRequest::systemSettingsRead, SimFault::late (150));
    program->send (shortGet (0x14));
    program->send (shortGet (0x15));
    backend->waitUntilInputIdle();
    ASSERT_TRUE (program->waitFor (2)) << device.dumpLog (5);
    const auto replies = program->take();
    ASSERT_EQ (replies.size(), 2u);
    EXPECT_EQ (replies[0][4], 0x15) << "the on-time answer comes first";
    EXPECT_EQ (replies[1][4], 0x14);
    EXPECT_EQ (device.getLog().back().note, "late");
}

TEST_P (Faults, AnAnswerKeptForTheNextMessageLeavesRightAfterThatMessagesAnswer)
{
    device.setFault (SimRequest::systemSettingsRead, SimFault::afterNext());
    program->send (shortGet (0x14));
    backend->waitUntilInputIdle();
    EXPECT_TRUE (program->take().empty()) << "kept";
    EXPECT_TRUE (device.hasLateAnswersPending());
    program->send (shortGet (0x15));
    backend->waitUntilInputIdle();
    ASSERT_TRUE (program->waitFor (2)) << device.dumpLog (5);
    const auto replies = program->take();
    ASSERT_EQ (replies.size(), 2u);
    EXPECT_EQ (replies[0][4], 0x15) << "the next message's own answer comes first";
    EXPECT_EQ (replies[1][4], 0x14);
    EXPECT_FALSE (device.hasLateAnswersPending());
    // Only once: the request asked again is answered at once.
    EXPECT_EQ (program->exchange (shortGet (0x14)).size(), 1u);
}

TEST_P (Faults, AnUnansweredWriteIsTakenAndItsAnswerNeverComes)
{
    // A swap the device makes whose answer is lost on the way back: nothing reaches the program,
    // not even after its next message, which is answered as ever.
    const auto before = state();
    device.setFault (SimRequest::swap, SimFault::unanswered());
    EXPECT_TRUE (program->exchange (fixedA (0x06, 0x01, { 3, 7 })).empty());
    EXPECT_FALSE (device.hasLateAnswersPending());
    EXPECT_EQ (state().presets[3], before.presets[7]) << "taken";
    EXPECT_EQ (state().presets[7], before.presets[3]);
    const auto replies = program->exchange (shortGet (0x15));
    ASSERT_EQ (replies.size(), 1u);
    EXPECT_EQ (replies[0][4], 0x15);
}

TEST_P (Faults, TheDevicesOwnChoiceGoesBeforeOrAfterTheAnswer)
{
    for (bool after : { false, true })
    {
        SCOPED_TRACE (after ? "after the answer" : "before the request");
        const auto before = state();
        device.setFault (SimRequest::swap, after ? SimFault::chooseAfter (7) : SimFault::choose (7));
        program->send (fixedA (0x06, 0x01, { 3, 7 }));
        ASSERT_TRUE (program->waitFor (2)) << device.dumpLog (5);
        const auto replies = program->take();
        ASSERT_EQ (replies.size(), 2u);
        EXPECT_EQ (toHex (replies[after ? 1 : 0]), "C0 07");
        EXPECT_EQ (replies[after ? 0 : 1][4], 0x06) << "the swap's answer";
        const auto s = state();
        EXPECT_EQ (s.presets[7], before.presets[3]) << "swapped";
        EXPECT_EQ (s.currentPreset(), 7);
        // Chosen after the swap, the device plays what slot 7 holds now; chosen before, what it held.
        EXPECT_EQ (s.editBuffer, after ? before.presets[3] : before.presets[7]);
        program->send (fixedA (0x06, 0x01, { 3, 7 }));   // and back
        ASSERT_TRUE (program->waitFor (1));
        program->take();
    }
}

TEST_P (Faults, ASlowRequestIsTakenOnlyWhenItsTimeComesAndItsAnswerRepeated)
{
    // A preset write the device works on before it takes it: nothing changes at once, then
    // the write is applied and answered, and the answer goes again a while later.
    const auto before = state();
    device.setFault (SimRequest::presetWrite, SimFault::slow (400, 200));
    Bytes write { 3, 0 };
    const auto packed = pairPack (Bytes ((size_t) t.sceneSize, 0x11));
    write.insert (write.end(), packed.begin(), packed.end());
    const double sentAt = juce::Time::getMillisecondCounterHiRes();
    program->send (frameA (0x0B, 0x01, write));
    backend->waitUntilInputIdle();
    // Judged only where both looks fell while the device's time had surely not come (a loaded
    // machine may take longer than that to hand the write over, or pause between the looks);
    // the log below tells the time in every case.
    const auto storedEarly = state().presets[3];
    auto replies = program->take();
    if (juce::Time::getMillisecondCounterHiRes() - sentAt < juce::KivDeviceTime::scaled (400) / 2)
    {
        EXPECT_EQ (storedEarly, before.presets[3]) << "not taken yet";
        EXPECT_TRUE (replies.empty());
    }
    ASSERT_TRUE (replies.size() >= 2 || program->waitFor (2 - replies.size())) << device.dumpLog (5);
    const auto log = device.getLog();
    const auto request = std::find_if (log.begin(), log.end(), [] (const auto& e) { return ! e.fromDevice && e.kind == SimRequest::presetWrite; });
    const auto answer = std::find_if (log.begin(), log.end(), [] (const auto& e) { return e.fromDevice; });
    ASSERT_TRUE (request != log.end() && answer != log.end()) << device.dumpLog (5);
    EXPECT_GE (answer->timeMs - request->timeMs, juce::KivDeviceTime::scaled (400) - 1.0) << "answered only when its time came";
    for (auto& r : program->take())
        replies.push_back (std::move (r));
    ASSERT_EQ (replies.size(), 2u);
    EXPECT_EQ (replies[0], replies[1]);
    EXPECT_EQ (replies[0][7], 1) << "accepted";
    EXPECT_NE (state().presets[3], before.presets[3]);
}

TEST_P (Faults, ADeviceThatRepeatsSendsAWritesAnswerAgainButNotARead)
{
    // A write's acknowledgement goes again after the repeat time; a read is answered once.
    auto behaviour = device.getBehaviour();
    behaviour.repeatsWriteAnswersMs = 100;
    device.setBehaviour (behaviour);
    Bytes write { 3, 0 };
    const auto packed = pairPack (Bytes ((size_t) t.sceneSize, 0x11));
    write.insert (write.end(), packed.begin(), packed.end());
    program->send (frameA (0x0B, 0x01, write));
    // Both are awaited: a loaded machine may hand the first over only after the repeat is due.
    // The device's log tells when each went.
    ASSERT_TRUE (program->waitFor (2)) << device.dumpLog (5);
    const auto replies = program->take();
    ASSERT_EQ (replies.size(), 2u);
    EXPECT_EQ (replies[0], replies[1]) << "the same acknowledgement again";
    const auto log = device.getLog();
    const auto request = std::find_if (log.begin(), log.end(), [] (const auto& e) { return ! e.fromDevice && e.kind == SimRequest::presetWrite; });
    const auto repeat = std::find_if (log.rbegin(), log.rend(), [] (const auto& e) { return e.fromDevice; });
    ASSERT_TRUE (request != log.end() && repeat != log.rend()) << device.dumpLog (5);
    EXPECT_GE (repeat->timeMs - request->timeMs, juce::KivDeviceTime::scaled (100) - 1.0) << "repeated only after the repeat time";
    EXPECT_EQ (program->exchange (shortGet (0x15)).size(), 1u);
    EXPECT_FALSE (program->waitFor (1, juce::KivDeviceTime::scaled (300))) << "a read's answer is not repeated";
}

TEST_P (Faults, AHeldAnswerWaitsForItsReleaseAndTheWriteIsAppliedAtOnce)
{
    const auto before = state();
    device.setFault (SimRequest::presetWrite, SimFault::held());
    Bytes write { 3, 0 };
    const auto packed = pairPack (Bytes ((size_t) t.sceneSize, 0x11));
    write.insert (write.end(), packed.begin(), packed.end());
    program->send (frameA (0x0B, 0x01, write));
    program->send (shortGet (0x15));
    backend->waitUntilInputIdle();
    ASSERT_TRUE (program->waitFor (1)) << device.dumpLog (5);
    EXPECT_EQ (device.heldAnswerCount(), 1);
    EXPECT_NE (state().presets[3], before.presets[3]) << "applied while its answer is held";

    device.releaseHeldAnswers();
    ASSERT_TRUE (program->waitFor (2)) << device.dumpLog (5);
    const auto replies = program->take();
    ASSERT_EQ (replies.size(), 2u);
    EXPECT_EQ (replies[0][4], 0x15);
    EXPECT_EQ (replies[1][4], 0x0B);
    EXPECT_EQ (device.heldAnswerCount(), 0);
    // Only the first write was held.
    EXPECT_FALSE (ask (frameA (0x0B, 0x01, write)).empty());
    EXPECT_EQ (device.heldAnswerCount(), 0);
}

TEST_P (Faults, RefusedRequestsGetANegativeStatusAndChangeNothing)
{
    device.refuseEditorVersion();
    EXPECT_EQ (toHex (ask (fixedA (0x62, 0x01, { 2, 6, 10, 9 }))), "F0 43 58 70 62 03 00 00 00 00 00 00 00 00 F7");
    device.refuseEditorVersion (false);
    EXPECT_EQ (ask (fixedA (0x62, 0x01, { 2, 6, 10, 9 }))[6], 1);

    const auto before = state();
    device.setFault (SimRequest::presetWrite, SimFault::refuse());
    Bytes write { 3, 0 };
    const auto packed = pairPack (Bytes ((size_t) t.sceneSize, 0x11));
    write.insert (write.end(), packed.begin(), packed.end());
    EXPECT_EQ (ask (frameA (0x0B, 0x01, write))[7], 0) << "byte 7 = 0: not accepted";
    EXPECT_EQ (state().presets[3], before.presets[3]);
}

TEST_P (Faults, UnplugInTheMiddleOfATransfer)
{
    // Whoever watches the cable hears each pull and plug, the fault's pull included, once the
    // ports are gone or there (an observer replaced is never called again).
    std::mutex heardMutex;
    std::vector<bool> heard;
    device.setPlugObserver ([&] {
        const bool ports = backend->getInputNames().contains (t.portName) && backend->getOutputNames().contains (t.portName);
        std::lock_guard<std::mutex> l (heardMutex);
        heard.push_back (ports && device.isPlugged());
    });
    device.setFault (SimRequest::presetRead, SimFault::unplugAfter (4));
    int answered = 0;
    for (uint8_t part = 0; part < 3; ++part)
        for (uint8_t slot = 0; slot < 3; ++slot)
            answered += (int) program->exchange (fixedA (0x0B, 0x00, { slot, part })).size();
    EXPECT_EQ (answered, 4);
    EXPECT_FALSE (device.isPlugged());
    EXPECT_FALSE (backend->getInputNames().contains (t.portName));
    EXPECT_FALSE (backend->getOutputNames().contains (t.portName));
    device.unplug();   // no cable to pull: nothing to hear

    // Plugged in again the device answers a freshly opened pair of ports.
    device.clearFaults();
    device.replug();
    {
        std::lock_guard<std::mutex> l (heardMutex);
        EXPECT_EQ (heard, (std::vector<bool> { false, true }));
    }
    device.setPlugObserver (nullptr);
    program = std::make_unique<ProgramEnd> (backend, device.getPortName());
    EXPECT_EQ (ask (fixedA (0x0B, 0x00, { 0, 0 })).size(), 222u);
}

INSTANTIATE_TEST_SUITE_P (Models, Faults, LUMEN_SIM_MODELS);
} // namespace
} // namespace lumen::sim::test
