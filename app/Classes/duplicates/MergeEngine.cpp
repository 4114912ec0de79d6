// The preview engine: proposals built in a handle of its own, the marks of merged members, the
// map parallel to the Merge tab's list, and the commit at the end of a merge job.
//
// Why the commit loses nothing: a member leaves the shared address book only when its group's
// proposals were added to the engine's handle and that handle was saved; a proposal that the
// handle refused takes its group out of the engine before anything is marked.
#include "Classes/duplicates/MergeEngine.h"

#include <algorithm>
#include <unordered_map>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "addressbook/ABVCard.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"

namespace {

// Every property a merge writes, in the order they are written back into a kept contact.
constexpr ABPropertyID kMergedProperties[] = {
    kABPersonFirstNameProperty,         kABPersonLastNameProperty,         kABPersonMiddleNameProperty,
    kABPersonPrefixProperty,            kABPersonSuffixProperty,           kABPersonNicknameProperty,
    kABPersonFirstNamePhoneticProperty, kABPersonLastNamePhoneticProperty, kABPersonMiddleNamePhoneticProperty,
    kABPersonOrganizationProperty,      kABPersonDepartmentProperty,       kABPersonJobTitleProperty,
    kABPersonNoteProperty,              kABPersonBirthdayProperty,         kABPersonKindProperty,
    kABPersonEmailProperty,             kABPersonPhoneProperty,            kABPersonURLProperty,
    kABPersonRelatedNamesProperty,      kABPersonAddressProperty,          kABPersonInstantMessageProperty,
    kABPersonSocialProfileProperty,     kABPersonDateProperty,
};

ABRecordID memberIDOf(const DupMember& m) {
    if (const ABRecordID* id = std::get_if<ABRecordID>(&m)) return *id;
    const ABRecordRef& r = std::get<ABRecordRef>(m);
    return r ? ABRecordGetRecordID(r) : kABRecordInvalidID;
}

// A new contact of `source` with the linked card's fields: the card written as vCard and read
// back, with its note. Null when the card does not come back.
ABRecordRef copyOfLinkedCard(const ABRecordRef& linkedPerson, const ABRecordRef& source) {
    const std::string data = ABPersonCreateVCardRepresentationWithPeople({linkedPerson});
    std::vector<ABRecordRef> read = ABPersonCreatePeopleInSourceWithVCardRepresentation(source, data);
    if (read.empty()) return nullptr;
    ABRecordRef copy = read.front();
    // the copy is a contact of its own: what the card kept comes along, its UID does not
    ABRecordSetValue(copy, kABPersonVCardUIDProperty, ABValue(ABVCardCreateUID()));
    if (std::optional<std::string> note = ABRecordCopyStringValue(linkedPerson, kABPersonNoteProperty))
        ABRecordSetValue(copy, kABPersonNoteProperty, *note);
    return copy;
}

void showWarning(const std::string& message, const std::string& reason) {
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        app->showWarningMessage1AndMsg2(NSLocalizedString(message), reason);
}

} // namespace

MergeEngine::MergeEngine() {
    manualMergedContactsSet.reserve(10);
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    addressBook = app ? app->copyMyAddressBook() : ABAddressBookCreate();
}

// ---------------------------------------------------------------------------------------------
// The map

void MergeEngine::prepareDupContactsMapWithSize(long n) {
    dupContactsMap.assign(n < 1 ? 0 : (size_t)n, MergeMapEntry{});
}

void MergeEngine::prepareDupContactsMapForGroups(const std::vector<uint64_t>& groupIDs) {
    dupContactsMap.clear();
    for (uint64_t id : groupIDs) dupContactsMap.push_back(MergeMapEntry{id, {}, {}, {}});
}

void MergeEngine::syncMapWithGroups(const std::vector<uint64_t>& groupIDs) {
    std::unordered_map<uint64_t, size_t> at;
    for (size_t i = 0; i < dupContactsMap.size(); ++i) at.emplace(dupContactsMap[i].groupID, i);
    std::vector<MergeMapEntry> next;
    next.reserve(groupIDs.size());
    for (uint64_t id : groupIDs) {
        auto it = at.find(id);
        if (it == at.end() || id == 0) {
            next.push_back(MergeMapEntry{id, {}, {}, {}});
            continue;
        }
        next.push_back(std::move(dupContactsMap[it->second]));
        dupContactsMap[it->second].proposals.clear();
        at.erase(it);
    }
    for (const auto& [id, i] : at) {
        (void)id;
        deleteMergedSetForIdArray(dupContactsMap[i].mergedIDs);
        dropProposals(dupContactsMap[i]);
    }
    dupContactsMap = std::move(next);
}

bool MergeEngine::alreadyProcessedDupAtIndex(long i) {
    if (dupContactsMap.empty() || i < 0 || (size_t)i >= dupContactsMap.size()) {
        resetAllDupMap();
        return false;
    }
    return !dupContactsMap[(size_t)i].proposals.empty();
}

const MergeMapEntry* MergeEngine::mapEntryAtIndex(long i) const {
    if (i < 0 || (size_t)i >= dupContactsMap.size()) return nullptr;
    return &dupContactsMap[(size_t)i];
}

ABRecordRef MergeEngine::getPersonAtIndex(long i) const {
    const MergeMapEntry* entry = mapEntryAtIndex(i);
    return entry && !entry->proposals.empty() ? entry->proposals.front().contact : nullptr;
}

void MergeEngine::dropProposals(MergeMapEntry& entry) {
    for (const MergeProposal& p : entry.proposals)
        if (p.contact) ABAddressBookRemoveRecord(addressBook, p.contact);
    entry.proposals.clear();
    entry.mergedIDs.clear();
}

void MergeEngine::resetMapAtIndex(long i) {
    if (i < 0 || (size_t)i >= dupContactsMap.size()) return;
    dropProposals(dupContactsMap[(size_t)i]);
}

void MergeEngine::deleteMapItemAtIndex(long i) { resetMapAtIndex(i); }

void MergeEngine::removeMapItemAtIndex(long i) {
    if (i < 0 || (size_t)i >= dupContactsMap.size()) return;
    dupContactsMap.erase(dupContactsMap.begin() + i);
}

void MergeEngine::resetAllDupMap() {
    for (MergeMapEntry& e : dupContactsMap) {
        e.proposals.clear();
        e.mergedIDs.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Marks

void MergeEngine::addContactIDs(const std::vector<ABRecordID>& ids) {
    manualMergedContactsSet.insert(ids.begin(), ids.end());
}

bool MergeEngine::alreadyProcessedContact(ABRecordID id) const { return manualMergedContactsSet.count(id) > 0; }

void MergeEngine::deleteMergedSetForIdArray(const std::vector<ABRecordID>& ids) {
    for (ABRecordID id : ids) manualMergedContactsSet.erase(id);
}

void MergeEngine::deleteMergedSetForID(ABRecordID id) { manualMergedContactsSet.erase(id); }

// ---------------------------------------------------------------------------------------------
// The proposal

std::vector<ABRecordRef> MergeEngine::getRefArrayFromIdArrayInAddressBook(const std::vector<ABRecordID>& ids,
                                                                         const ABAddressBookRef& addressBook) {
    std::vector<ABRecordRef> out;
    for (ABRecordID id : ids)
        if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, id)) out.push_back(person);
    return out;
}

bool MergeEngine::mergeContactsInSourceWithLinkedPersonInAddressBookIntoNewPerson(
    const std::vector<DupMember>& members, const ABRecordRef& source, const ABRecordRef& linkedPerson,
    const ABAddressBookRef& addressBook, std::vector<ABRecordRef>& receiving, std::vector<ABRecordID>* merged,
    const std::function<bool(const ABAddressBookRef&, const ABRecordRef&)>* add,
    const std::unordered_map<ABRecordID, std::vector<ABRecordRef>>* groupsByMember,
    std::vector<GroupNotCarried>* notCarried) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    MergeContactTableViewController* rules = app ? app->theMergeViewController.get() : nullptr;
    if (!rules) return true;
    std::vector<ABRecordRef> people;
    if (!members.empty() && std::holds_alternative<ABRecordID>(members.front())) {
        std::vector<ABRecordID> ids;
        for (const DupMember& m : members) ids.push_back(memberIDOf(m));
        people = getRefArrayFromIdArrayInAddressBook(ids, addressBook);
    } else {
        for (const DupMember& m : members)
            if (const ABRecordRef* r = std::get_if<ABRecordRef>(&m); r && *r) people.push_back(*r);
    }

    ABRecordRef target = linkedPerson ? copyOfLinkedCard(linkedPerson, source) : nullptr;
    ABRecordRef startFrom = linkedPerson;
    if (!target) {
        target = source ? ABPersonCreateInSource(source) : ABPersonCreate();
        // A linked card that does not come back as vCard is merged as the first member.
        if (linkedPerson) people.insert(people.begin(), linkedPerson);
        startFrom = nullptr;
    }
    receiving.push_back(target);
    const bool added = add && *add ? (*add)(addressBook, target) : ABAddressBookAddRecord(addressBook, target);
    if (!added) NSLog("add error");

    // The preview always keeps conflicts, in the note; its stop token starts now, so a warning
    // heard before the preview does not cut it short.
    ContactMergeRun run(addressBook, 1, rules->memoryWarnings.token());
    if (groupsByMember) run.useGroupIndex(groupsByMember);
    BucketMergeOutcome outcome = rules->mergeBucketIntoTarget(people, source, target, startFrom, !startFrom, run);
    if (notCarried)
        for (GroupNotCarried& g : outcome.notCarried)
            if (std::find(notCarried->begin(), notCarried->end(), g) == notCarried->end())
                notCarried->push_back(std::move(g));
    if (merged)
        for (const ABRecordRef& m : outcome.merged)
            if (m != linkedPerson) merged->push_back(ABRecordGetRecordID(m));
    return added;
}

bool MergeEngine::doActualCleanMergeWorkForContactInAddressBook(std::vector<ABRecordID>& ids,
                                                              const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    MergeContactTableViewController* rules = app ? app->theMergeViewController.get() : nullptr;
    proposedMergingContactArray.clear();
    lastMergedIDs_.clear();
    lastNotCarried_.clear();
    if (app) app->isWorkingOnAddressbook = true;

    // 1. The group in buckets of the engine's handle, without members merged in a preview.
    std::vector<ABRecordID> open;
    for (ABRecordID id : ids)
        if (!alreadyProcessedContact(id)) open.push_back(id);
    std::vector<MergeListEntry> groups(1);
    groups[0].ids = std::make_shared<std::vector<ABRecordID>>(open);
    if (rules) rules->handleLinkedContactInAddressBookForSender(groups, addressBook, true);
    else groups.clear();
    ids.clear();
    if (!groups.empty())
        for (const Ref<DupWrapper>& b : groups[0].buckets)
            for (const DupMember& m : b->arrayOfDupsInSource) ids.push_back(memberIDOf(m));

    // 2. Each merge of the group, as the merge job would make it, into a proposal.
    if (!groupsIndexed_ && addressBook == this->addressBook) {
        groupsByMember_ = ContactMergeRun::indexGroups(addressBook);
        groupsIndexed_ = true;
    }
    std::vector<MergeProposal> made;
    bool allAdded = true;
    if (!groups.empty()) {
        const bool deleteLinked = !app || app->deleteLinkedCard;
        rules->mergeGroupBuckets(
            groups[0], addressBook, deleteLinked, StopToken(), {},
            [&](const std::vector<ABRecordID>& memberIDs, const ABRecordRef& source, const ABRecordRef& target) {
                const ABRecordID targetID = target ? ABRecordGetRecordID(target) : kABRecordInvalidID;
                std::vector<DupMember> members;
                for (ABRecordID id : memberIDs)
                    if (id != targetID && ABAddressBookGetPersonWithRecordID(addressBook, id)) members.push_back(id);
                if (members.empty() || (!target && members.size() < 2)) return true;
                const size_t before = proposedMergingContactArray.size();
                if (!mergeContactsInSourceWithLinkedPersonInAddressBookIntoNewPerson(
                        members, source, target, addressBook, proposedMergingContactArray, &lastMergedIDs_,
                        &addProposal, addressBook == this->addressBook ? &groupsByMember_ : nullptr,
                        &lastNotCarried_))
                    allAdded = false;
                if (proposedMergingContactArray.size() > before)
                    made.push_back(MergeProposal{proposedMergingContactArray.back(), targetID});
                return true;
            });
    }

    // 3. The people list follows the shared handle.
    if (app) {
        if (app->addressBook) app->allPeopleList = ABAddressBookCopyArrayOfAllPeople(app->addressBook);
        app->isWorkingOnAddressbook = false;
    }

    // 4. The group's map entry holds every proposal made.
    if (!allAdded) {
        // Nothing of the group may be committed: its members are not marked either.
        for (const MergeProposal& p : made) ABAddressBookRemoveRecord(addressBook, p.contact);
        lastMergedIDs_.clear();
        if (currentIndex >= 0 && (size_t)currentIndex < dupContactsMap.size())
            dupContactsMap[(size_t)currentIndex].proposals.clear();
        return false;
    }
    if (currentIndex >= 0 && (size_t)currentIndex < dupContactsMap.size()) {
        dupContactsMap[(size_t)currentIndex].proposals = std::move(made);
        dupContactsMap[(size_t)currentIndex].mergedIDs = lastMergedIDs_;
        dupContactsMap[(size_t)currentIndex].notCarried = lastNotCarried_;
    }
    return true;
}

void MergeEngine::mergeContacts(std::vector<MergeListEntry>& groups) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (app && app->theMergeViewController)
        app->theMergeViewController->handleLinkedContactInAddressBookForSender(groups, addressBook);
}

// ---------------------------------------------------------------------------------------------
// Commit

bool MergeEngine::saveAddressBook(NSError* error) {
    // A proposal that stands for an existing contact goes into that contact, which keeps its
    // id, its links and its groups.
    const std::vector<ABRecordRef> groups = ABAddressBookCopyArrayOfAllGroups(addressBook);
    madeBySave_ = 0;
    for (MergeMapEntry& entry : dupContactsMap) {
        for (MergeProposal& p : entry.proposals) {
            if (!p.contact) continue;
            ABRecordRef kept = p.targetID == kABRecordInvalidID
                                   ? nullptr
                                   : ABAddressBookGetPersonWithRecordID(addressBook, p.targetID);
            if (!kept) {
                // A new contact, or its target gone meanwhile: saved as a contact of its own.
                ++madeBySave_;
                continue;
            }
            for (ABPropertyID property : kMergedProperties) {
                ABValue value = ABRecordCopyValue(p.contact, property);
                if (!value.isNone()) ABRecordSetValue(kept, property, value);
            }
            if (std::optional<ABData> image = ABPersonCopyImageData(p.contact)) ABPersonSetImageData(kept, *image);
            ABPersonAddVCardKeptLinesOfPerson(kept, p.contact);
            for (const ABRecordRef& g : groups) {
                const std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(g);
                const bool holdsCopy = std::any_of(members.begin(), members.end(),
                                                   [&](const ABRecordRef& m) { return m == p.contact; });
                if (holdsCopy) ABGroupAddMember(g, kept);
            }
            ABAddressBookRemoveRecord(addressBook, p.contact);
            p.contact = kept;
        }
    }
    if (!ABAddressBookHasUnsavedChanges(addressBook)) return false;
    return saveHandle ? saveHandle(addressBook, error) : ABAddressBookSave(addressBook, error);
}

bool MergeEngine::deleteMergedContactsSetFromAddressBook(const ABAddressBookRef& book, NSError* error) {
    removedByDelete_ = 0;
    for (ABRecordID id : manualMergedContactsSet)
        if (ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, id))
            if (ABAddressBookRemoveRecord(book, person)) ++removedByDelete_;
    return saveHandle ? saveHandle(book, error) : ABAddressBookSave(book, error);
}

void MergeEngine::resetEngine() {
    manualMergedContactsSet.clear();
    resetAllDupMap();
    ABAddressBookRevert(addressBook);
    groupsByMember_.clear();
    groupsIndexed_ = false;
}

bool MergeEngine::commitIntoAddressBook(const ABAddressBookRef& sharedAddressBook, MergeReport* report) {
    bool ok = true;
    if (!manualMergedContactsSet.empty()) {
        std::vector<GroupNotCarried> notCarried;
        for (const MergeMapEntry& entry : dupContactsMap)
            if (!entry.proposals.empty()) notCarried.insert(notCarried.end(), entry.notCarried.begin(), entry.notCarried.end());
        NSError error;
        if (!saveAddressBook(&error)) {
            // The proposals are not contacts: their members stay where they are.
            ok = false;
            ABAddressBookRevert(addressBook);
            showWarning("The merged contacts could not be saved; no contact was removed.", error.localizedDescription);
        } else if (sharedAddressBook && !deleteMergedContactsSetFromAddressBook(sharedAddressBook, &error)) {
            // The shared handle also holds the changes of other screens, still unsaved: only the
            // removals made here are taken back, by reading those contacts afresh.
            ok = false;
            const std::vector<ABRecordID> removed(manualMergedContactsSet.begin(), manualMergedContactsSet.end());
            NSError refreshError;
            if (!ABAddressBookRefreshPeopleWithRecordIDs(sharedAddressBook, removed, &refreshError))
                NSLog("Merge: the contacts of the refused merge could not be read again: " +
                      refreshError.localizedDescription);
            showWarning("The address book could not be saved.", error.localizedDescription);
        } else if (report) {
            report->made += madeBySave_;
            report->removed += removedByDelete_;
            report->notCarriedOver(notCarried);
        }
    }
    resetEngine();
    return ok;
}
