/*
 * Registers recording listeners with the single KivMessageManager, posts notifications and
 * compares the calls with an expected sequence. The recorders of a test write to one shared log,
 * so the order between listeners is checked along with the calls themselves. The main concern is a
 * listener list that changes during delivery: from inside a handler, from a nested post or from
 * another thread. The fixture deletes the manager before and after a test, so registrations don't
 * leak from one to the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/KivMessageManager.h"
#include "link/NotificationId.h"

namespace
{
using juce::KivMessageManager;

/** Records "<tag>:<id>" (or "<tag>:<name>") and runs an optional action inside the handler. */
struct Recorder : juce::KivMessageManagerListener
{
    // The log is held by reference and shared between recorders, so it must be declared before
    // them in a test.
    Recorder (std::vector<std::string>& logIn, std::string tagIn) : log (logIn), tag (std::move (tagIn)) {}

    void handleNotification (int id, void* data, int size) override
    {
        log.push_back (tag + ":" + std::to_string (id));
        // Keeps the bare pointer for comparing addresses. The payload is lent for the length of
        // the call and must not be read through this later.
        lastData = data;
        lastSize = size;
        // Runs after the entry is logged, so the calls of a nested post appear behind the entry
        // that caused them.
        if (onId)
            onId (id);
    }

    std::vector<std::string>& log;
    std::string tag;
    std::function<void (int)> onId;
    void* lastData = nullptr;
    // -1 tells a recorder that was never called from one that was called with size 0.
    int lastSize = -1;
};

// Overriding the name overload alone would hide the id overload of the base class; the using
// declaration keeps both visible.
struct NamedRecorder : Recorder
{
    using Recorder::Recorder;
    using Recorder::handleNotification;
    void handleNotification (juce::String name, void*, int) override { log.push_back (tag + ":" + name.toStdString()); }
};

using Log = std::vector<std::string>;

class Bus : public ::testing::Test
{
protected:
    void SetUp() override { KivMessageManager::deleteInstance(); }
    // The recorders are locals of the test body and are gone by now. Deleting the manager drops
    // its pointers to them before another test posts.
    void TearDown() override { KivMessageManager::deleteInstance(); }

    // Asks for the instance at each call and keeps no pointer, as the fixture deletes the manager
    // between tests.
    static KivMessageManager& bus() { return *KivMessageManager::getInstance(); }
    static void post (int id) { KivMessageManager::postNotification (id, nullptr, 0); }
};

TEST_F (Bus, DeliversInRegistrationOrderWithTheLentPayloadAndNamesOnlyToNameHandlers)
{
    post (NOTIFY_CONNECTION_STATE); // no listeners: nothing happens, the bus now exists
    ASSERT_NE (KivMessageManager::manager, nullptr);

    Log log;
    Recorder a (log, "a"), c (log, "c");
    NamedRecorder b (log, "b");
    bus().addListener (&a);
    bus().addListener (nullptr); // a null entry is skipped
    bus().addListener (&b);
    bus().addListener (&c);

    std::uint8_t state = 1;
    KivMessageManager::postNotification (NOTIFY_CONNECTION_STATE, &state, 1);
    KivMessageManager::postNotification (juce::String (NOTIFY_NAME_MIDI_DEVICE_CHANGE), nullptr, 0);

    // The id reaches all three in the order they were added. The name adds an entry just for b,
    // since a and c don't override that overload. The address seen by c is that of the local
    // variable, so the payload was passed on and not copied.
    EXPECT_EQ (log, (Log { "a:10", "b:10", "c:10", "b:MIDI Device Change" }));
    EXPECT_EQ (c.lastData, &state);
    EXPECT_EQ (c.lastSize, 1);
}

TEST_F (Bus, ListenerAddedTwiceIsCalledTwiceAndOneRemovalRemovesBoth)
{
    Log log;
    Recorder a (log, "a"), b (log, "b"), stranger (log, "x");
    bus().addListener (&a);
    bus().addListener (&b);
    bus().addListener (&a);

    post (12);
    EXPECT_EQ (log, (Log { "a:12", "b:12", "a:12" }));

    log.clear();
    // Removing a listener that was never added changes nothing.
    bus().removeListener (&stranger);
    bus().removeListener (&a);
    post (13);
    EXPECT_EQ (log, (Log { "b:13" }));
}

TEST_F (Bus, NestedPostReachesEveryListenerBeforeTheOuterPostGoesOn)
{
    Log log;
    Recorder a (log, "a"), b (log, "b"), c (log, "c");
    // The check of the id stops the recursion: the nested post reaches b again, with an id it
    // doesn't answer.
    b.onId = [] (int id) { if (id == NOTIFY_PRESET_LIST_CHANGED) post (NOTIFY_SIDE_LIST_REFRESH); };
    for (auto* l : { &a, &b, &c })
        bus().addListener (l);

    post (NOTIFY_PRESET_LIST_CHANGED);

    // The nested 13 runs through a, b and c while the outer 14 has reached only a and b; c gets
    // its 14 last.
    EXPECT_EQ (log, (Log { "a:14", "b:14", "a:13", "b:13", "c:13", "c:14" }));
}

// Changes of the listener list made by a handler while a post is delivered.
struct ChangeDuringPost
{
    const char* name;
    // Called once, from b's handler during the first post, when a has already been served and c
    // has not.
    std::function<void (KivMessageManager&, Recorder& a, Recorder& b, Recorder& c, Recorder& late)> inHandlerOfB;
    Log firstPost;
    // Expected log of a further post with no more changes, which shows the list as the change left
    // it.
    Log secondPost;
};
void PrintTo (const ChangeDuringPost& c, std::ostream* os) { *os << c.name; }

class BusChangeDuringPost : public Bus, public ::testing::WithParamInterface<ChangeDuringPost> {};

TEST_P (BusChangeDuringPost, AffectsOnlyWhatComesAfterTheChange)
{
    Log log;
    Recorder a (log, "a"), b (log, "b"), c (log, "c"), late (log, "late");
    bool once = true;
    // std::exchange lets the change happen on the first call only. Otherwise the second post would
    // repeat it and, for example, register late twice.
    b.onId = [&] (int) { if (std::exchange (once, false)) GetParam().inHandlerOfB (bus(), a, b, c, late); };
    for (auto* l : { &a, &b, &c })
        bus().addListener (l);

    post (22);
    EXPECT_EQ (log, GetParam().firstPost);
    log.clear();
    post (22);
    EXPECT_EQ (log, GetParam().secondPost);
}

// Together the cases call for a walk over the live list, not over a copy made at the start: a
// removed c is not called, an added late is. The position must also follow removals. When b leaves
// from position 1, c moves from 2 to 1, and a walk simply going on to 2 would skip it.
INSTANTIATE_TEST_SUITE_P (Cases, BusChangeDuringPost, ::testing::Values (
    // The listener behind one that removes itself still gets the post being delivered.
    ChangeDuringPost { "SelfRemoval", [] (auto& bus, auto&, auto& b, auto&, auto&) { bus.removeListener (&b); },
                       { "a:22", "b:22", "c:22" }, { "a:22", "c:22" } },
    ChangeDuringPost { "EarlierRemoved", [] (auto& bus, auto& a, auto&, auto&, auto&) { bus.removeListener (&a); },
                       { "a:22", "b:22", "c:22" }, { "b:22", "c:22" } },
    ChangeDuringPost { "LaterRemovedIsNotCalled", [] (auto& bus, auto&, auto&, auto& c, auto&) { bus.removeListener (&c); },
                       { "a:22", "b:22" }, { "a:22", "b:22" } },
    ChangeDuringPost { "SelfAndLaterRemoved", [] (auto& bus, auto&, auto& b, auto& c, auto&) { bus.removeListener (&b); bus.removeListener (&c); },
                       { "a:22", "b:22" }, { "a:22" } },
    ChangeDuringPost { "AddedIsCalledInTheSamePost", [] (auto& bus, auto&, auto&, auto&, auto& late) { bus.addListener (&late); },
                       { "a:22", "b:22", "c:22", "late:22" }, { "a:22", "b:22", "c:22", "late:22" } }),
    [] (const auto& info) { return std::string (info.param.name); });

// Two walks are under way when c removes itself and a, leaving b and d. The inner one would go on
// at position 3 and must now go on at 1, which is d; the outer one would go on at 1 and must now
// go on at 0, which is b. Correcting the inner walk alone would make the outer one skip b.
TEST_F (Bus, RemovalInsideANestedPostKeepsTheOuterPostInStep)
{
    Log log;
    Recorder a (log, "a"), b (log, "b"), c (log, "c"), d (log, "d");
    // a posts 30 while handling 26; c removes itself and a while handling 30.
    a.onId = [] (int id) { if (id == NOTIFY_CURRENT_PRESET_LOADED) post (NOTIFY_IR_NAME_CHANGED); };
    c.onId = [&] (int id) { if (id == NOTIFY_IR_NAME_CHANGED) { bus().removeListener (&c); bus().removeListener (&a); } };
    for (auto* l : { &a, &b, &c, &d })
        bus().addListener (l);

    post (NOTIFY_CURRENT_PRESET_LOADED);

    EXPECT_EQ (log, (Log { "a:26", "a:30", "b:30", "c:30", "d:30", "b:26", "d:26" }));
}
TEST_F (Bus, ListenersRemovedOnOneThreadWhilePostsRunOnAnother)
{
    struct Counter : juce::KivMessageManagerListener
    {
        void handleNotification (int, void*, int) override { ++count; }
        // Atomic because the handler runs on the posting thread while the test's own thread reads
        // the result.
        std::atomic<int> count { 0 };
    };
    // Every removal shifts the entries behind it, the steady listener among them, while
    // deliveries on the other thread are between entries.
    std::vector<Counter> going (2000);
    // Added last, so it stands behind all 2000 others and each of their removals moves it one
    // place forward.
    Counter steady;
    for (auto& g : going)
        bus().addListener (&g);
    bus().addListener (&steady);

    constexpr int posts = 2000;
    // The lambda can use posts without capturing it because it is constexpr.
    std::thread poster ([] { for (int i = 0; i < posts; ++i) post (NOTIFY_PARAMETER_CC); });
    for (auto& g : going)
        bus().removeListener (&g);
    // The count is final only after the join, and the counters must outlive the thread that calls
    // them. Those in going are not checked, since how many posts they get depends on timing.
    poster.join();

    EXPECT_EQ (steady.count.load(), posts) << "a listener that stays registered gets every post exactly once";
}
} // namespace
