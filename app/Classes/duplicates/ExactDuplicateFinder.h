#pragma once
// The exact-duplicate walk of the Duplicates tab, apart from its screen.
//
// The walk goes through a display list section by section, cuts each section into runs of
// kRunLength entries and compares each entry (the base) with the kFollowers entries that follow
// it in its run. A follower equal to its base in every compared field is listed for removal;
// the base stays. The walk stops once more than kStopAbove entries are listed and reports
// where the next walk resumes.
//
// Each contact's fields are read and normalized once (the first time the contact is compared),
// so a pair test compares prepared values only; the walk keeps them for the run under way.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "Classes/MyUtilities.h"
#include "addressbook/AddressBook.h"
#include "foundation/Ref.h"

struct ExactFindResult {
    // The entries to remove, in the order found: the display list's own entries.
    std::vector<Ref<DisplayListEntry>> found;
    // Record id at which the next walk resumes; 0 for the start.
    ABRecordID resumePoint = 0;
};

class ExactDuplicateFinder {
public:
    static constexpr size_t kRunLength = 500;
    static constexpr size_t kFollowers = 99;
    static constexpr size_t kStopAbove = 700;

    // The walk reads people from `addressBook` (the job's own handle).
    ExactDuplicateFinder(ABAddressBookRef addressBook, Ref<MyUtilities> utilities);
    ~ExactDuplicateFinder();

    // `resumeFrom`: the record id at which bases start being compared (0: from the start; an
    // id that the list does not hold also means from the start). `keepLinkedCards`: never list
    // a card that has other linked cards when the other card of the pair can go instead, and
    // never compare two cards of one linked person. `memoryWarning` stops the walk after the
    // comparison under way. `progress` hears (section number + 1, sections) once per section.
    ExactFindResult walk(const DisplayList& list, ABRecordID resumeFrom, bool keepLinkedCards,
                         const std::atomic<bool>& memoryWarning,
                         const std::function<void(size_t done, size_t total)>& progress = {});

    // The exact-duplicate test: NO when either contact is not in the book; else YES when every
    // compared field is equal (names, company, job title, department, note and birthday;
    // phones by their digits; e-mail and web addresses, instant messages, postal addresses,
    // dates, related names and social profiles; and the picture: both without one, or both
    // with the same one).
    bool isPersonDuplicated(ABRecordID first, ABRecordID second);

    struct Prepared;

private:
    // A contact's fields, read once: the telling ones at once, the rest on first need.
    Prepared& prepared(ABRecordID id);
    void complete(Prepared& p);
    bool equal(Prepared& a, Prepared& b);

    ABAddressBookRef book_;
    Ref<MyUtilities> utilities_;
    std::unordered_map<ABRecordID, std::unique_ptr<Prepared>> cache_;
};
