// Notifications: who receives what, removal, and delivery on the main queue.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

// Posts notifications to the shared default center and records what each observer receives.
// Observers added without the main flag run inside the post, on the posting thread; those added
// with it wait until the main loop runs. The center outlives each test, so observers must be taken
// out again: observe keeps their tokens for TearDown, and tests that register by target remove
// those themselves.
class NotificationCenterTest : public testing::Test {
protected:
    // The handlers hold references to locals of the test body, which are gone by now, so they are
    // removed before the main loop runs again. A token that a test has already removed is passed
    // in a second time here, which has to be harmless.
    void TearDown() override {
        for (auto t : tokens) center.removeObserverToken(t);
        EXPECT_TRUE(runMainLoopUntilIdle(10));
    }
    // Registers a handler and keeps its token, so a test may remove it early or leave that to
    // TearDown.
    NSNotificationObserverToken observe(const std::string& name, const void* object,
                                        bool onMain, std::function<void(const NSNotification&)> f) {
        tokens.push_back(center.addObserverForName(name, object, onMain, std::move(f)));
        return tokens.back();
    }
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    std::vector<NSNotificationObserverToken> tokens;
};

TEST_F(NotificationCenterTest, ObserversReceiveByNameAndSender) {
    int senderA = 0, senderB = 0;
    struct Case {
        const char* observes; // name, "" for every name
        const void* from;     // sender, null for every sender
        std::vector<std::string> expected;
    };
    // Each list follows the order of the four posts below. The post without a sender shows up as
    // Saved/- and reaches only the observers that accept every sender.
    const std::vector<Case> cases = {
        {"Saved", nullptr, {"Saved/A", "Saved/B", "Saved/-"}},
        {"Saved", &senderA, {"Saved/A"}},
        {"", nullptr, {"Saved/A", "Saved/B", "Saved/-", "Other/A"}},
        {"", &senderB, {"Saved/B"}},
    };
    std::vector<std::vector<std::string>> got(cases.size());
    // The handler copies i, because the loop variable has ended by the time the posts come.
    for (size_t i = 0; i < cases.size(); ++i)
        observe(cases[i].observes, cases[i].from, false, [&, i](const NSNotification& n) {
            // Senders are told apart by address; both hold the value 0.
            const char* who = n.object == &senderA ? "A" : n.object == &senderB ? "B" : "-";
            got[i].push_back(n.name + "/" + who);
        });
    center.postNotificationName("Saved", &senderA);
    center.postNotificationName("Saved", &senderB);
    center.postNotificationName("Saved");
    center.postNotificationName("Other", &senderA);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(got[i], cases[i].expected) << "case " << i;
}

TEST_F(NotificationCenterTest, UserInfoReachesTheObserver) {
    PlistValue info;
    info.setObjectForKey("count", 3);
    PlistValue seen;
    observe("Changed", nullptr, false, [&](const NSNotification& n) { seen = n.userInfo; });
    // The observer has run by the time this returns, so seen can be compared at once.
    center.postNotificationName("Changed", nullptr, info);
    EXPECT_EQ(seen, info);
}

TEST_F(NotificationCenterTest, RemovedTargetsStopReceiving) {
    // Only the addresses matter, as the targets that removal goes by.
    int first = 0, second = 0;
    std::vector<std::string> got;
    center.addObserver(&first, "A", nullptr, [&](const NSNotification& n) { got.push_back("1" + n.name); });
    center.addObserver(&first, "B", nullptr, [&](const NSNotification& n) { got.push_back("1" + n.name); });
    center.addObserver(&second, "A", nullptr, [&](const NSNotification& n) { got.push_back("2" + n.name); });
    // Removes one name for one target: first still hears B and second still hears A, hence 2A and
    // 1B.
    center.removeObserver(&first, "A");
    center.postNotificationName("A");
    center.postNotificationName("B");
    EXPECT_EQ(got, (std::vector<std::string>{"2A", "1B"}));
    got.clear();
    // Without a name, everything registered for the target goes. These observers have no token in
    // the list, so TearDown would not remove them.
    center.removeObserver(&first);
    center.removeObserver(&second);
    center.postNotificationName("A");
    center.postNotificationName("B");
    EXPECT_TRUE(got.empty());
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalled) {
    std::vector<std::string> got;
    // Captured by reference because the token exists only after the second observe call; the first
    // handler reads it when the post arrives.
    NSNotificationObserverToken second = 0;
    observe("Go", nullptr, false, [&](const NSNotification&) {
        got.push_back("first");
        center.removeObserverToken(second);
    });
    second = observe("Go", nullptr, false, [&](const NSNotification&) { got.push_back("second"); });
    // Observers are called in the order they were added, so the first removes the second while the
    // post is still under way. The center must therefore notice removals between calls.
    center.postNotificationName("Go");
    EXPECT_EQ(got, std::vector<std::string>{"first"});
}

TEST_F(NotificationCenterTest, MainQueueObserversGetPostsFromJobsOnTheMainThread) {
    std::vector<std::string> got; // main thread only
    bool offMain = false;
    observe("Progress", nullptr, true, [&](const NSNotification& n) {
        // Collected over all deliveries, so a single one on the wrong thread is enough to fail.
        offMain |= !NSThread::isMainThread();
        got.push_back(*n.userInfo.objectForKey("step")->stringValue());
    });
    // Written by the handler on the job's thread and read here on the main thread.
    std::atomic<std::thread::id> syncThread;
    observe("Progress", nullptr, false, [&](const NSNotification&) {
        syncThread = std::this_thread::get_id();
    });
    std::thread::id jobThread;
    std::thread job([&] {
        jobThread = std::this_thread::get_id();
        for (const char* step : {"one", "two", "three"}) {
            PlistValue info;
            // Each info is gone before the main loop runs, so a queued delivery needs user info of
            // its own.
            info.setObjectForKey("step", step);
            center.postNotificationName("Progress", nullptr, info);
        }
    });
    // After this the three posts are complete, yet the main loop has not run, so the main queue
    // observer must still have nothing.
    job.join();
    EXPECT_TRUE(got.empty()) << "delivered only when the main loop runs";
    EXPECT_EQ(syncThread.load(), jobThread) << "the other observer runs on the posting thread";
    ASSERT_TRUE(runMainLoopUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(offMain);
}

TEST_F(NotificationCenterTest, RemovingBeforeTheMainLoopRunsCancelsQueuedDeliveries) {
    int calls = 0;
    auto token = observe("Late", nullptr, true, [&](const NSNotification&) { ++calls; });
    // Posting from another thread leaves the delivery queued for the main loop, and joining makes
    // sure the post is over before the removal.
    std::thread([&] { center.postNotificationName("Late"); }).join();
    center.removeObserverToken(token);
    // Gives a delivery that was wrongly kept the chance to run; without this the count would be
    // zero in any case.
    runMainLoopUntilIdle(5);
    EXPECT_EQ(calls, 0);
}

} // namespace
