/*
 * Keeps a group's members in the order they were added and answers membership from an index of
 * record pointers to places in that list. The address book holds the reverse index, from a person
 * to the groups holding them. Adding and removing a member update both under the group's lock and
 * mark the group changed, so the two indexes must move together. Reads hand out copies.
 */
#include "addressbook/ABGroup.h"

#include <algorithm>
#include "addressbook/ABInternal.h"

// Keyed by record pointer: adding a record twice returns false and leaves its first place as it
// was.
bool ABMemberList::add(const ABRecordRef& r) {
    bool made = false;
    size_t& at = at_.insert(r.get(), &made);
    if (!made) return false;
    at = places_.size();
    places_.push_back(r);
    return true;
}

// Empties the member's place instead of shifting the later ones, so their indexed places stay
// right. From A, B, C, removing B leaves a gap; removing C then trims both it and the gap, leaving
// A.
bool ABMemberList::remove(const ABRecord* r) {
    const size_t* at = at_.find(r);
    if (!at) return false;
    places_[*at].reset();
    at_.erase(r);
    while (!places_.empty() && !places_.back()) places_.pop_back();
    // Closes the gaps once they clearly outnumber the members, which spreads the cost over many
    // removals. With 10 members left, this happens at 37 places or more, since 2 * 10 + 16 is 36.
    if (places_.size() > 2 * at_.size() + 16) {
        size_t kept = 0;
        for (auto& m : places_) {
            if (!m) continue;
            *at_.find(m.get()) = kept;
            // The index is updated before this move, which can empty the entry whose pointer is
            // the key.
            places_[kept++] = std::move(m);
        }
        places_.resize(kept);
    }
    return true;
}

void ABMemberList::clear() {
    places_.clear();
    at_.clear();
}

std::vector<ABRecordRef> ABMemberList::copy() const {
    std::vector<ABRecordRef> out;
    out.reserve(at_.size());
    forEach([&](const ABRecordRef& r) { out.push_back(r); });
    return out;
}

// Does not check for duplicates: call it only after the member list really took the person, or the
// group would be listed twice. The pointers stored here own nothing.
void ABAddressBook::memberAdded(ABRecord& group, const ABRecord& person) {
    groupsOfMember.insert(&person).push_back(&group);
}

// Drops the person's entry with their last group, so no empty lists stay behind.
void ABAddressBook::memberRemoved(ABRecord& group, const ABRecord& person) {
    std::vector<ABRecord*>* holders = groupsOfMember.find(&person);
    if (!holders) return;
    std::erase(*holders, &group);
    if (holders->empty()) groupsOfMember.erase(&person);
}

ABRecordRef ABGroupCreate() { return std::make_shared<ABRecord>(kABGroupType); }

// A null or non-source record is ignored, and the group keeps its default source id. The new group
// belongs to no handle yet, so it cannot take members.
ABRecordRef ABGroupCreateInSource(const ABRecordRef& source) {
    auto group = std::make_shared<ABRecord>(kABGroupType);
    if (source && source->type == kABSourceType) {
        ABRecordLock g(*source);
        group->sourceID = source->id;
    }
    return group;
}

// Only the source's id is stored in the group, so a group outside a handle has nothing to resolve
// it with and gives null.
ABRecordRef ABGroupCopySource(const ABRecordRef& group) {
    if (!group || group->type != kABGroupType) return nullptr;
    ABRecordLock g(*group);
    auto book = group->book.lock();
    return book ? book->sourceWithID(group->sourceID) : nullptr;
}

std::vector<ABRecordRef> ABGroupCopyArrayOfAllMembers(const ABRecordRef& group) {
    if (!group || group->type != kABGroupType) return {};
    ABRecordLock g(*group);
    return group->members.copy();
}

std::vector<ABRecordID> ABGroupCopyMemberIDs(const ABRecordRef& group, ABRecordRef* first) {
    // Cleared ahead of the checks, so the caller never sees an old value when the group is invalid
    // or empty.
    if (first) *first = nullptr;
    if (!group || group->type != kABGroupType) return {};
    ABRecordLock g(*group);
    std::vector<ABRecordID> ids;
    ids.reserve(group->members.size());
    // in a handle the members share the lock held here; out of one they keep their own
    const bool sharedLock = group->book.lock() != nullptr;
    group->members.forEach([&](const ABRecordRef& r) {
        if (first && ids.empty()) *first = r;
        ids.push_back(sharedLock ? r->id : ABRecordGetRecordID(r));
    });
    return ids;
}

std::vector<ABRecordRef> ABGroupCopyArrayOfAllMembersWithSortOrdering(
    const ABRecordRef& group, ABPersonSortOrdering ordering) {
    // Sorts a copy after the group's lock is released; the group's own order is unchanged.
    std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(group);
    ABPersonSortPeopleByName(members, ordering);
    return members;
}

long ABGroupGetMemberCount(const ABRecordRef& group) {
    if (!group || group->type != kABGroupType) return 0;
    ABRecordLock g(*group);
    return (long)group->members.size();
}

bool ABGroupHasMemberWithRecordID(const ABRecordRef& group, ABRecordID personID) {
    if (!group || group->type != kABGroupType) return false;
    ABRecordLock g(*group);
    const auto& m = group->members;
    auto book = group->book.lock();
    if (!book) // out of a handle, the members keep locks of their own
        return m.any([&](const ABRecordRef& r) { return ABRecordGetRecordID(r) == personID; });
    // In a handle the members are the handle's own people and share the lock held here; the
    // handle holds one record per id, so the member index answers once that record is known.
    if (ABRecordRef person = book->personWithID(personID)) return m.contains(person.get());
    // An id the handle does not resolve is still looked for among the members, at a cost that
    // grows with the group.
    return m.any([&](const ABRecordRef& r) { return r->id == personID; });
}

namespace {
// Why `person` cannot be a member of `group`; empty when it can.
std::string memberRefusal(const ABRecordRef& group, const ABRecordRef& person) {
    if (!group || group->type != kABGroupType) return "The record is not a group.";
    if (!person || person->type != kABPersonType) return "Only people can be group members.";
    auto book = group->book.lock();
    // Must come before the comparison below: two records outside any handle both have a null book
    // and would pass as sharing one.
    if (!book) return "The group is not in an address book.";
    if (book != person->book.lock()) return "The person is not in the group's address book.";
    if (person->sourceID != group->sourceID)
        return "The person belongs to another source than the group.";
    return {};
}
} // namespace

bool ABGroupAddMember(const ABRecordRef& group, const ABRecordRef& person, NSError* error) {
    // Tested before locking, because the lock needs a record; the other refusals are decided under
    // it.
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
    // Adding an existing member succeeds but marks nothing, so it creates no unsaved change.
    if (!group->members.add(person)) return true;
    group->membersDirty = true;
    if (auto book = group->book.lock()) {
        book->memberAdded(*group, *person);
        book->markRecordChanged(*group);
    }
    return true;
}

// Unlike a repeated add, removing someone who is not a member is an error. A group outside a
// handle can still lose members; only the reverse index and the change mark are skipped.
bool ABGroupRemoveMember(const ABRecordRef& group, const ABRecordRef& member, NSError* error) {
    if (!group || group->type != kABGroupType) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "The record is not a group.");
        return false;
    }
    ABRecordLock g(*group);
    if (!member || !group->members.remove(member.get())) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The person is not a member of the group.");
        return false;
    }
    group->membersDirty = true;
    if (auto book = group->book.lock()) {
        book->memberRemoved(*group, *member);
        book->markRecordChanged(*group);
    }
    return true;
}
