// The outside-change callback: once per save by another handle or process, never for the
// handle's own saves, always from the main queue.
#include <sys/wait.h>
#include <unistd.h>
#include "AddressBookTestFixture.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

// A counter is handed to the callback as its context, and the tests compare how often it was
// called with how many saves others made. Callbacks are delivered while the main loop runs, so a
// test saves, turns the loop until the expected number arrives, and then lets it run on to catch
// surplus calls. The counter has to outlive its registration, as the book is given just its
// address.
struct Counter {
    int calls = 0;
    bool offMainThread = false;
    ABAddressBookRef lastBook;
};

void countCall(ABAddressBookRef book, const void*, void* context) {
    auto* c = static_cast<Counter*>(context);
    ++c->calls;
    if (!NSThread::isMainThread()) c->offMainThread = true;
    c->lastBook = book;
}

// Lets the main loop run long enough for any late callback (the poll runs every 0.2 s).
void settle() { runMainLoopUntil([] { return false; }, 0.7); }

} // namespace

class ExternalChangeTest : public AddressBookTest {};

TEST_F(ExternalChangeTest, AnotherHandlesSaveCallsOnceAndTheHandlesOwnSaveNever) {
    ABAddressBookRef watched = open();
    Counter counter;
    ABAddressBookRegisterExternalChangeCallback(watched, countCall, &counter);
    ABAddressBookRegisterExternalChangeCallback(watched, countCall, &counter); // kept once

    ABAddressBookRef other = open();
    for (int i = 0; i < 50; ++i) addPerson(other, "Bulk", std::to_string(i));
    ASSERT_TRUE(ABAddressBookSave(other));
    // The main loop has not run since the save, so a call by now could only have been made from
    // within the save.
    EXPECT_EQ(counter.calls, 0) << "called inside the save";
    EXPECT_TRUE(runMainLoopUntil([&] { return counter.calls >= 1; }, 5));
    // The first wait ends at the first call and cannot see a second. These 0.7 s span three polls,
    // enough for a duplicate to show up.
    settle();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FALSE(counter.offMainThread);
    EXPECT_EQ(counter.lastBook, watched);

    addPerson(watched, "Own", "Save");
    ASSERT_TRUE(ABAddressBookSave(watched));
    settle();
    EXPECT_EQ(counter.calls, 1);

    // Names the same function and context as the registration. The two registrations above were
    // kept as one, so this single call ends them.
    ABAddressBookUnregisterExternalChangeCallback(watched, countCall, &counter);
    addPerson(other, "After", "Unregister");
    ASSERT_TRUE(ABAddressBookSave(other));
    settle();
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(ExternalChangeTest, ASaveOnAWorkerThreadReachesTheMainHandleOnTheMainQueue) {
    ABAddressBookRef watched = open();
    Counter counter;
    ABAddressBookRegisterExternalChangeCallback(watched, countCall, &counter);
    // The worker saves twice through its own handle, and the two saves must arrive as two calls
    // and not be merged into one.
    NSThread::detachNewThread([] {
        ABAddressBookRef own = ABAddressBookCreateWithOptions(nullptr, nullptr);
        addPerson(own, "Job", "Thread");
        ABAddressBookSave(own);
        addPerson(own, "Job", "Again");
        ABAddressBookSave(own);
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return counter.calls >= 2; }, 5));
    settle();
    EXPECT_EQ(counter.calls, 2);
    EXPECT_FALSE(counter.offMainThread);
}

TEST_F(ExternalChangeTest, ASaveByAnotherProcessCallsOnce) {
    ABAddressBookRef watched = open();
    EXPECT_EQ(ABAddressBookGetPersonCount(watched), 0);
    Counter counter;
    ABAddressBookRegisterExternalChangeCallback(watched, countCall, &counter);
    // Gives the poll time to run before the child saves. A false call in this time would stay in
    // the counter and spoil the final count of 1.
    settle();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ABAddressBookRef own = ABAddressBookCreate();
        for (int i = 0; i < 20; ++i) addPerson(own, "Child", std::to_string(i));
        // Leaves at once, without running the exit handlers and test teardown copied from the
        // parent. The exit code carries the result of the save.
        _exit(ABAddressBookSave(own) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(runMainLoopUntil([&] { return counter.calls >= 1; }, 5));
    settle();
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(ABAddressBookGetPersonCount(watched), 0); // the handle's view until it reverts
    ABAddressBookRevert(watched);
    EXPECT_EQ(ABAddressBookGetPersonCount(watched), 20);
}
