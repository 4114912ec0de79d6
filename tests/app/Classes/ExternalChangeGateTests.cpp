// When an outside change of the address book must wait for a job to end.
#include <gtest/gtest.h>
#include "Classes/ExternalChangeGate.h"

namespace {

// Runs one table of tab job states through ExternalChangeGate::shouldHoldBackRefresh and compares
// each answer with the expected flag. The three helper lambdas start from a default TabJobStates
// and set one tab's fields, so a row tests that tab's rule while the other tabs stay idle. The
// first row pins the starting point: an untouched TabJobStates holds nothing back.
TEST(ExternalChangeGate, HoldsBackWhileAJobWalksTheLists) {
    struct Case {
        const char* name;
        TabJobStates states;
        bool holdBack;
    };
    // With code 1 either a running progress or a non-empty list is enough: (1, false, 3) holds
    // back, (1, false, 0) does not. Code 2 holds back with neither, while 15 with four listed and
    // 19 while running do not.
    auto dup = [](int code, bool running, size_t listed) {
        TabJobStates s;
        s.duplicatesTypeOfWork = code;
        s.duplicatesProgressShowing = running;
        s.duplicatesListCount = listed;
        return s;
    };
    auto merge = [](int code, bool running, size_t listed) {
        TabJobStates s;
        s.mergeTypeOfWork = code;
        s.mergeProgressShowing = running;
        s.mergeListCount = listed;
        return s;
    };
    // No progress flag or list count is set here, so the code alone decides: 2, 3 and 12 hold
    // back, 4 does not.
    auto contacts = [](int code) {
        TabJobStates s;
        s.allContactsTypeOfWork = code;
        return s;
    };
    const std::vector<Case> cases = {
        {"no job anywhere", {}, false},
        {"exact find running", dup(1, true, 0), true},
        {"exact find done, list shown", dup(1, false, 3), true},
        {"exact find done, list empty", dup(1, false, 0), false},
        {"removal", dup(2, false, 0), true},
        {"find without names, done with a list", dup(15, false, 4), false},
        {"find without e-mail and phone, running", dup(19, true, 0), false},
        {"alike find running", merge(1, true, 0), true},
        {"alike find done, groups shown", merge(1, false, 2), true},
        {"alike find done, nothing found", merge(1, false, 0), false},
        {"merge", merge(2, false, 0), true},
        {"merge tab back to none with a list", merge(0, false, 5), false},
        {"all contacts delete", contacts(2), true},
        {"all contacts rebuild", contacts(3), true},
        {"all contacts merge", contacts(12), true},
        {"all contacts other job", contacts(4), false},
        {"group members delete or merge", [] { TabJobStates s; s.groupMembersJobRunning = true; return s; }(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(ExternalChangeGate::shouldHoldBackRefresh(c.states), c.holdBack) << c.name;
}

} // namespace
