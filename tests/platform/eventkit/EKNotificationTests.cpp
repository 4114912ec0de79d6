// The store-changed notification: once per commit, to every store object, from other processes
// too, never inside the commit; and a commit killed at random leaves all or none of it.
#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <map>
#include <thread>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include "EventKitTestFixture.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"

// Counts store-changed notifications per store object and compares the counts around commits made
// by this process and by forked children. One observer takes the notifications of all stores, and
// they are delivered only while the main run loop runs, so a test commits, runs the loop and then
// reads the counts. Children open stores of their own on the same file and report through their
// exit status. The last test leaves the counts aside: it kills children around their commit and
// counts the rows left in the file.
class NotificationTest : public EventKitTest {
protected:
    // Keyed by the address of the store the notification carries. Reading heard[x] for a store not
    // heard of yet inserts a 0, so checks with heard.empty() have to come before such reads.
    std::map<const void*, int> heard;
    NSNotificationObserverToken token = 0;
    void SetUp() override {
        EventKitTest::SetUp();
        // The null object means no filter by sender, which is what lets one observer count for
        // several stores.
        token = NSNotificationCenter::defaultCenter().addObserverForName(
            EKEventStoreChangedNotification, nullptr, false, [this](const NSNotification& n) { ++heard[n.object]; });
    }
    // The callback captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { NSNotificationCenter::defaultCenter().removeObserverToken(token); }
    // Lets posted notifications and a few polls of the file through.
    void settle() { runMainLoopUntil([] { return false; }, 0.7); }
};

TEST_F(NotificationTest, OnePerCommitForTheCommittingAndEveryOtherStore) {
    auto a = EKEventStore::make(), b = EKEventStore::make();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(a->saveEventSpanCommitError(newEvent(a, "Batch", at(2026, 5, 4 + i, 9)), EKSpanThisEvent, false));
    settle();
    EXPECT_TRUE(heard.empty()) << "uncommitted saves tell nobody";
    ASSERT_TRUE(a->commit());
    // The run loop has not run since the commit, so an entry here could only come from a
    // notification delivered inside commit itself.
    EXPECT_TRUE(heard.empty()) << "never inside the commit";
    settle();
    // Five saves went into one commit, so the count is 1 and not 5.
    EXPECT_EQ(heard[a.get()], 1);
    EXPECT_EQ(heard[b.get()], 1);
    ASSERT_TRUE(b->saveEventSpanError(newEvent(b, "Single", at(2026, 5, 10, 9)), EKSpanThisEvent));
    settle();
    EXPECT_EQ(heard[a.get()], 2);
    EXPECT_EQ(heard[b.get()], 2);
    // An empty commit succeeds but posts nothing, so both counts stay at 2.
    ASSERT_TRUE(a->commit()) << "nothing pending";
    settle();
    EXPECT_EQ(heard[a.get()], 2);
}

TEST_F(NotificationTest, CommitsOfAnotherProcessArriveOnceEach) {
    auto a = EKEventStore::make();
    fetch(a, at(2026, 1, 1), at(2026, 1, 2)); // the file exists and is watched
    settle();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens its own store because an SQLite connection must not be carried across a
        // fork. It ends with _exit so that the parent's test cleanup and exit handlers do not run
        // a second time.
        auto s = EKEventStore::make();
        bool ok = true;
        for (int i = 0; i < 3; ++i) ok = ok && s->saveEventSpanError(newEvent(s, "Other", at(2026, 6, 1 + i, 9)), EKSpanThisEvent);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child has already exited, so all three commits are in the file before the loop runs
    // here; they must still arrive as three. The settle afterwards gives a surplus fourth one time
    // to show up.
    ASSERT_TRUE(runMainLoopUntil([&] { return heard[a.get()] >= 3; }, 5));
    settle();
    EXPECT_EQ(heard[a.get()], 3);
    EXPECT_EQ(fetch(a, at(2026, 6, 1), at(2026, 7, 1)).size(), 3u);
}

// A calendar another process adds, or removes, is in this store object's calendars and fetches
// once its commit has been heard of, as its events are.
TEST_F(NotificationTest, CalendarsAnotherProcessAddsOrRemovesAreSeenAfterItsCommit) {
    auto a = EKEventStore::make();
    const auto titles = [&] {
        std::vector<std::string> t;
        for (auto& c : a->calendarsForEntityType(EKEntityTypeEvent)) t.push_back(c->title);
        return t;
    };
    const std::vector<std::string> before = titles();
    // Holding these references keeps the calendar objects alive, so finding the same ones later
    // means they were kept and not made anew.
    const auto kept = a->calendarsForEntityType(EKEntityTypeEvent);
    fetch(a, at(2026, 1, 1), at(2026, 1, 2));
    settle();
    const auto inChild = [&](const std::function<bool(const Ref<EKEventStore>&)>& work) {
        // Read before the fork, so that a notification of the child's work counts as new. The wait
        // ends at the first one beyond it, even if the child commits twice, but by then the child
        // has exited and its commits are all in the file.
        const int seen = heard[a.get()];
        const pid_t child = fork();
        if (child == 0) _exit(work(EKEventStore::make()) ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(runMainLoopUntil([&] { return heard[a.get()] > seen; }, 5));
    };
    inChild([](const Ref<EKEventStore>& s) {
        auto trips = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, s);
        trips->title = "Trips";
        if (!s->saveCalendarCommitError(trips, true)) return false;
        auto e = newEvent(s, "Lisbon", at(2026, 6, 3, 9));
        e->calendar = trips;
        return s->saveEventSpanError(e, EKSpanThisEvent);
    });
    std::vector<std::string> grown = before;
    grown.push_back("Trips");
    EXPECT_EQ(titles(), grown);
    const auto events = fetch(a, at(2026, 6, 1), at(2026, 7, 1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->calendar->title, "Trips");
    // The calendars it had keep their objects.
    for (const auto& c : kept) {
        const auto now = a->calendarsForEntityType(EKEntityTypeEvent);
        EXPECT_NE(std::find(now.begin(), now.end(), c), now.end()) << c->title;
    }

    // Returns straight after the removal, so the loop does not go on over a changed list. If Trips
    // is not found, the false becomes exit status 1 and fails the parent's check.
    inChild([](const Ref<EKEventStore>& s) {
        for (auto& c : s->calendarsForEntityType(EKEntityTypeEvent))
            if (c->title == "Trips") return s->removeCalendarCommitError(c, true);
        return false;
    });
    EXPECT_EQ(titles(), before);
    EXPECT_TRUE(fetch(a, at(2026, 6, 1), at(2026, 7, 1)).empty());
}

namespace {

// Gives -1 if the file can't be opened or the query fails, so a failed read is not mistaken for a
// count of 0.
long long countRows(const std::string& path, const std::string& where) {
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        std::string sql = "SELECT COUNT(*) FROM items WHERE " + where;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        // The statement has to be finalized before the close, as sqlite3_close refuses a
        // connection with open statements. Both calls accept null, so the failure paths need no
        // checks.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

} // namespace

TEST_F(NotificationTest, ACommitKilledAtRandomLeavesAllOrNone) {
    constexpr int kEvents = 5000;
    // Stages events one hour apart without committing; 5000 of them cover about 208 days from 1
    // January.
    auto fill = [&](const Ref<EKEventStore>& s, const std::string& tag) {
        for (int i = 0; i < kEvents; ++i)
            s->saveEventSpanCommitError(newEvent(s, tag, at(2026, 1, 1).dateByAddingTimeInterval(i * 3600.0)),
                                        EKSpanThisEvent, false);
    };
    auto started = std::chrono::steady_clock::now();
    {
        auto s = EKEventStore::make();
        fill(s, "Measure");
        ASSERT_TRUE(s->commit());
    }
    // Covers opening the store and staging as well as the commit, so a delay drawn from it can
    // outlast a child's commit. Such a child has written everything, which the check allows.
    auto commitTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // The seed is fixed, but the delays still vary between runs because their upper bound is
    // measured.
    std::mt19937 rng(4242);
    std::uniform_int_distribution<long> delay(0, commitTime.count());
    std::string path = EKEventStoreStorePath();
    int whole = 0, none = 0;
    for (int round = 0; round < 8; ++round) {
        std::string tag = "Round" + std::to_string(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            auto s = EKEventStore::make();
            fill(s, tag);
            char c = 'r';
            // Sent once all events are staged, so the parent's random delay starts at about the
            // moment the commit does.
            if (write(ready[1], &c, 1) != 1) _exit(2);
            _exit(s->commit() ? 0 : 1);
        }
        // With the parent's write end closed, the read below returns 0 and fails if the child dies
        // early, instead of blocking for ever.
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(child, SIGKILL);
        // Waits until the child is really gone before the rows are counted. Its status is ignored,
        // since it may have been killed or have finished first.
        waitpid(child, nullptr, 0);
        long long n = countRows(path, "title = '" + tag + "'");
        EXPECT_TRUE(n == 0 || n == kEvents) << tag << ": " << n;
        (n == 0 ? none : whole) += 1;
    }
    EXPECT_EQ(countRows(path, "title = 'Measure'"), kEvents);
    // Each whole set has 24 hourly events on 1 January, so Measure and three whole rounds would
    // give 96. A remainder would mean that part of a set was visible.
    EXPECT_EQ(fetch(EKEventStore::make(), at(2026, 1, 1), at(2026, 1, 2)).size() % 24, 0u);
    std::printf("killed commits: %d whole, %d none\n", whole, none);
}
