#pragma once
// Groups: ABRecord of type kABGroupType. A group has a name, belongs to one source and lists
// its members in the order they were added.
#include <vector>
#include "addressbook/ABPerson.h"
#include "addressbook/ABRecord.h"

constexpr ABPropertyID kABGroupNameProperty = 40; // text

// A new group in the default source (joined when added to a book) or in `source`.
ABRecordRef ABGroupCreate();
ABRecordRef ABGroupCreateInSource(const ABRecordRef& source);
ABRecordRef ABGroupCopySource(const ABRecordRef& group);
// Members in the order they were added; empty when there are none.
std::vector<ABRecordRef> ABGroupCopyArrayOfAllMembers(const ABRecordRef& group);
std::vector<ABRecordRef> ABGroupCopyArrayOfAllMembersWithSortOrdering(
    const ABRecordRef& group, ABPersonSortOrdering ordering);
// How many members the group has (a simulator extension; no copy of the member list is made).
long ABGroupGetMemberCount(const ABRecordRef& group);
// Whether a member of the group has the record id (no copy of the member list is made).
bool ABGroupHasMemberWithRecordID(const ABRecordRef& group, ABRecordID personID);
// Refused (false, error) when the record is not a person, the group is not a group, the two
// belong to different address books, or the person is of another source than the group.
// Adding a member twice keeps one membership; removing a non-member is refused.
bool ABGroupAddMember(const ABRecordRef& group, const ABRecordRef& person,
                      NSError* error = nullptr);
bool ABGroupRemoveMember(const ABRecordRef& group, const ABRecordRef& member,
                         NSError* error = nullptr);
