#pragma once
// Whether an outside change of the address book may refresh the shared lists now, or must wait
// because a job is walking them. A pure function of the tabs' job states, so every row of the
// rule can be checked on its own.
#include <cstddef>

struct TabJobStates {
    int duplicatesTypeOfWork = 0;          // Duplicates tab: 1 find, 2 removal, 15-19 other finds
    bool duplicatesProgressShowing = false;
    size_t duplicatesListCount = 0;        // its duplicatedContactArray
    int mergeTypeOfWork = 0;               // Merge tab: 1 find, 2 merge
    bool mergeProgressShowing = false;
    size_t mergeListCount = 0;
    int allContactsTypeOfWork = 0;         // All Contacts tab: 2 delete, 3 rebuild, 12 merge
    bool groupMembersJobRunning = false;   // a group members screen's delete or merge
};

class ExternalChangeGate {
public:
    // True when the refresh is held back: a find of exact duplicates that is running or whose
    // list is shown, a removal, a find of alike contacts running or shown, a merge, a delete,
    // rebuild or merge of the All Contacts tab, or a delete or merge of a group members screen.
    static bool shouldHoldBackRefresh(const TabJobStates& s) {
        if (s.duplicatesTypeOfWork == 1 && (s.duplicatesProgressShowing || s.duplicatesListCount > 0)) return true;
        if (s.duplicatesTypeOfWork == 2) return true;
        if (s.mergeTypeOfWork == 1 && (s.mergeProgressShowing || s.mergeListCount > 0)) return true;
        if (s.mergeTypeOfWork == 2) return true;
        if (s.groupMembersJobRunning) return true;
        return s.allContactsTypeOfWork == 2 || s.allContactsTypeOfWork == 3 || s.allContactsTypeOfWork == 12;
    }
};
