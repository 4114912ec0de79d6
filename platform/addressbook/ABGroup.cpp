#include "addressbook/ABGroup.h"

#include <algorithm>
#include "addressbook/ABInternal.h"

ABRecordRef ABGroupCreate() { return std::make_shared<ABRecord>(kABGroupType); }

ABRecordRef ABGroupCreateInSource(const ABRecordRef& source) {
    auto group = std::make_shared<ABRecord>(kABGroupType);
    if (source && source->type == kABSourceType) {
        ABRecordLock g(*source);
        group->sourceID = source->id;
    }
    return group;
}

ABRecordRef ABGroupCopySource(const ABRecordRef& group) {
    if (!group || group->type != kABGroupType) return nullptr;
    ABRecordLock g(*group);
    auto book = group->book.lock();
    return book ? book->sourceWithID(group->sourceID) : nullptr;
}

std::vector<ABRecordRef> ABGroupCopyArrayOfAllMembers(const ABRecordRef& group) {
    if (!group || group->type != kABGroupType) return {};
    ABRecordLock g(*group);
    return group->members;
}

std::vector<ABRecordRef> ABGroupCopyArrayOfAllMembersWithSortOrdering(
    const ABRecordRef& group, ABPersonSortOrdering ordering) {
    std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(group);
    std::stable_sort(members.begin(), members.end(), [ordering](const auto& a, const auto& b) {
        return ABPersonComparePeopleByName(a, b, ordering) == NSOrderedAscending;
    });
    return members;
}

bool ABGroupHasMemberWithRecordID(const ABRecordRef& group, ABRecordID personID) {
    if (!group || group->type != kABGroupType) return false;
    ABRecordLock g(*group);
    const auto& m = group->members;
    auto book = group->book.lock();
    if (!book) // out of a handle, the members keep locks of their own
        return std::any_of(m.begin(), m.end(), [&](const ABRecordRef& r) { return ABRecordGetRecordID(r) == personID; });
    // In a handle the members are the handle's own people and share the lock held here; the
    // handle holds one record per id, so a pointer test is enough once that record is known.
    if (ABRecordRef person = book->personWithID(personID)) return std::find(m.begin(), m.end(), person) != m.end();
    return std::any_of(m.begin(), m.end(), [&](const ABRecordRef& r) { return r->id == personID; });
}

namespace {
// Why `person` cannot be a member of `group`; empty when it can.
std::string memberRefusal(const ABRecordRef& group, const ABRecordRef& person) {
    if (!group || group->type != kABGroupType) return "The record is not a group.";
    if (!person || person->type != kABPersonType) return "Only people can be group members.";
    auto book = group->book.lock();
    if (!book) return "The group is not in an address book.";
    if (book != person->book.lock()) return "The person is not in the group's address book.";
    if (person->sourceID != group->sourceID)
        return "The person belongs to another source than the group.";
    return {};
}
} // namespace

bool ABGroupAddMember(const ABRecordRef& group, const ABRecordRef& person, NSError* error) {
    if (!group) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No group.");
        return false;
    }
    ABRecordLock g(*group);
    std::string why = memberRefusal(group, person);
    if (!why.empty()) {
        ABSetError(error, kABOperationNotPermittedByStoreError, why);
        return false;
    }
    auto& m = group->members;
    if (std::find(m.begin(), m.end(), person) != m.end()) return true;
    m.push_back(person);
    group->membersDirty = true;
    if (auto book = group->book.lock()) book->markRecordChanged(*group);
    return true;
}

bool ABGroupRemoveMember(const ABRecordRef& group, const ABRecordRef& member, NSError* error) {
    if (!group || group->type != kABGroupType) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "The record is not a group.");
        return false;
    }
    ABRecordLock g(*group);
    auto& m = group->members;
    auto it = std::find(m.begin(), m.end(), member);
    if (it == m.end()) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The person is not a member of the group.");
        return false;
    }
    m.erase(it);
    group->membersDirty = true;
    if (auto book = group->book.lock()) book->markRecordChanged(*group);
    return true;
}
