#pragma once
// What a merge did with what it listed, told in one alert at its end when it did not do all of
// it: the groups merged, the groups left and why, the groups a merged contact could not join,
// and the contacts before and after with those removed and made between
// (before - removed + made = after).
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"

// A group a merged contact could not join: the contact lives in another source (account) than
// the group, and its own source has no group of that name.
struct GroupNotCarried {
    std::string group;
    std::string account;
    bool operator==(const GroupNotCarried&) const = default;
};

class MergeReport {
public:
    enum class Why {
        NoLongerAlike, // an earlier group took `taken`; the rest is not alike the contact it joined
        TakenByPreview, // another group's preview took `taken`
        Conflict,      // "Do not merge conflicts" met differing values
        AloneLeft,     // the other contacts are gone
        Gone,          // none of its contacts is left
        Stopped,       // a memory warning stopped the merge before it
        LinkedCardKept // a linked card that "Delete linked cards" keeps
    };
    struct LeftGroup {
        std::vector<std::string> names; // the contacts left as they were
        Why why;
        std::string taken;              // the contact an earlier group took, by name
    };

    long listedGroups = 0;
    long mergedGroups = 0;
    std::vector<LeftGroup> left;
    std::vector<GroupNotCarried> notCarried;
    long before = -1; // contacts in the book; -1 while not counted
    long removed = 0;
    long made = 0;
    long after = -1;

    // YES when every listed group became one contact that kept its groups.
    bool asListed() const { return left.empty() && notCarried.empty() && mergedGroups >= listedGroups; }
    void leave(std::vector<std::string> names, Why why, std::string taken = {});
    void notCarriedOver(const std::vector<GroupNotCarried>& groups);
    // The name a contact is listed by in the alert, on one line.
    static std::string nameOf(const ABRecordRef& person);

    std::string title() const;
    std::string message() const;
    // Shows the alert unless the merge did what was listed; YES when shown.
    bool showAlertUnlessAsListed() const;
};
