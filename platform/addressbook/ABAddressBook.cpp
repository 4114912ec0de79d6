/*
 * Gives callers plain functions over a shared address book handle, whose records live in memory
 * and come from an SQLite store. A typical call turns away a null handle, takes the handle's lock,
 * has the book read if it was not yet, and then works on the handle's maps and lists. Saved
 * records are kept by id and unsaved ones in separate lists in the order they were added, so
 * answers and counts join the two. Added and removed records wait in the handle for
 * ABAddressBookSave, while a new source is written to the store at once. Name searches go through
 * an index of name words built on demand.
 */
#include "addressbook/ABAddressBook.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <sqlite3.h>
#include "addressbook/ABInternal.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"

namespace {

// Before system version 6.0 there is no permission to ask for: access counts as granted, and the
// functions that came with it report themselves unavailable.
bool systemAsksForAccess() { return Device::current().systemVersionNumber() >= 6.0; }

// Opens the store but reads no people here; that waits for the first call that needs them. When
// opening fails the half-made handle is dropped and the caller gets null, with the reason left to
// open. The guard is declared after book, so it is released while book's mutex still exists.
ABAddressBookRef createHandle(NSError* error) {
    auto book = std::make_shared<ABAddressBook>();
    book->path = ABAddressBookStorePath();
    std::lock_guard<std::recursive_mutex> g(*book->lock);
    if (!book->open(error)) return nullptr;
    return book;
}

// Record-id order; new records (no id yet) last, in the order they were added.
void sortInRecordOrder(std::vector<ABRecordRef>& records, const std::vector<ABRecordRef>& fresh) {
    // Each record's rank is found once (the places of unsaved ones by a map made only when one
    // is there), then the ranks are sorted.
    std::unordered_map<const ABRecord*, size_t> freshAt;
    // The second half of each pair is the record's old index. It leads back to the record after
    // the sort and also settles equal ranks by the old order.
    std::vector<std::pair<int64_t, size_t>> ranks(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const ABRecord& r = *records[i];
        if (r.id != kABRecordInvalidID) {
            ranks[i] = {r.id, i};
            continue;
        }
        if (freshAt.empty())
            for (size_t k = 0; k < fresh.size(); ++k) freshAt.emplace(fresh[k].get(), k);
        auto at = freshAt.find(&r);
        // Ids fit in 32 bits, so ranks from 2147483648 up lie behind every saved record. The third
        // unsaved record (k = 2) gets 2147483650, and one missing from fresh goes behind all that
        // are listed.
        ranks[i] = {(int64_t)INT32_MAX + 1 + (int64_t)(at == freshAt.end() ? fresh.size() : at->second), i};
    }
    std::sort(ranks.begin(), ranks.end());
    std::vector<ABRecordRef> sorted;
    sorted.reserve(records.size());
    for (const auto& [rank, i] : ranks) sorted.push_back(std::move(records[i]));
    records.swap(sorted);
}

// Holds a handle's lock until the end of the scope. The handle must not be null, so callers test
// that first. The mutex is recursive, so code running under it may take it again on the same
// thread.
struct BookLock {
    explicit BookLock(const ABAddressBookRef& b) : guard(*b->lock) {}
    std::lock_guard<std::recursive_mutex> guard;
};

} // namespace

std::string ABAddressBookStorePath() {
    return Device::current().platformDirectory() + "/AddressBook.sqlite";
}

namespace {
// A count rather than a flag, so that scopes can nest or overlap on several threads: access by the
// owner lasts until the last one ends.
std::atomic<int> gOwnerAccessScopes{0};
} // namespace

// Each begin needs its own end. A missing end would leave access granted for the rest of the
// process, whatever the user answered.
void ABAddressBookBeginOwnerAccess() { ++gOwnerAccessScopes; }
void ABAddressBookEndOwnerAccess() { --gOwnerAccessScopes; }

// One of three grounds is enough: an open owner scope, a system version that does not ask, or the
// user's stored consent. It is worked out anew on every call, so a changed answer counts from the
// next call on.
bool ABAddressBookAccessGranted() {
    return gOwnerAccessScopes.load() > 0 || !systemAsksForAccess() ||
           Device::current().accessStatus("contacts") == AccessStatus::Authorized;
}

ABAddressBookRef ABAddressBookCreate() { return createHandle(nullptr); }

ABAddressBookRef ABAddressBookCreateReportingError(NSError* error) { return createHandle(error); }

namespace {
// Why a handle holds nothing: no access, a damaged store, or a store that could not be read.
void setReadError(const ABAddressBookRef& addressBook, NSError* error) {
    // Missing access is tested first because it explains an empty handle whatever state the store
    // is in. Then come known damage and the noted read failure, and the general message is used
    // only when none of these applies.
    if (!ABAddressBookAccessGranted())
        ABSetError(error, kABOperationNotPermittedByUserError, "No access to contacts.");
    else if (ABStoreIsKnownDamaged(addressBook->path))
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The address book " + addressBook->path + " is damaged and was left untouched.");
    else if (!addressBook->readFailure.empty())
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The address book store " + addressBook->path + " cannot be read: " + addressBook->readFailure);
    else
        ABSetError(error, kABOperationNotPermittedByStoreError, "The address book store cannot be read.");
}
} // namespace

// Lets a caller tell an empty book from one that could not be read, since the copying functions
// return an empty list for both. It triggers the first whole read if that has not happened.
bool ABAddressBookCheckStoreRead(const ABAddressBookRef& addressBook, NSError* error) {
    if (!addressBook) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No address book.");
        return false;
    }
    BookLock g(addressBook);
    // A read of the store since the whole read (a photo) that failed fails the check too.
    if (addressBook->ensureLoaded() && addressBook->readFailure.empty()) return true;
    setReadError(addressBook, error);
    return false;
}

bool ABAddressBookCreateWithOptionsAvailable() { return systemAsksForAccess(); }
bool ABAddressBookRequestAccessWithCompletionAvailable() { return systemAsksForAccess(); }
bool ABAddressBookGetAuthorizationStatusAvailable() { return systemAsksForAccess(); }

// On a version without this function even null options are refused, and from 6.0 on anything but
// null options is. Past both tests it does the same as ABAddressBookCreateReportingError.
ABAddressBookRef ABAddressBookCreateWithOptions(const void* options, NSError* error) {
    if (!ABAddressBookCreateWithOptionsAvailable()) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "ABAddressBookCreateWithOptions is not available on this system version.");
        return nullptr;
    }
    if (options) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No options are supported.");
        return nullptr;
    }
    return createHandle(error);
}

// The lock is held for the whole save, so no other thread can change the handle's lists through
// these functions halfway.
bool ABAddressBookSave(const ABAddressBookRef& addressBook, NSError* error) {
    if (!addressBook) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No address book.");
        return false;
    }
    BookLock g(addressBook);
    return addressBook->save(error);
}

bool ABAddressBookHasUnsavedChanges(const ABAddressBookRef& addressBook) {
    if (!addressBook) return false;
    BookLock g(addressBook);
    return addressBook->hasUnsavedChanges();
}

void ABAddressBookRevert(const ABAddressBookRef& addressBook) {
    if (!addressBook) return;
    BookLock g(addressBook);
    addressBook->revert();
}

// Every test comes before the first change to the record, so a refused record is left as it was
// and can be offered again. On success the record belongs to the handle but has no id yet.
bool ABAddressBookAddRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record,
                            NSError* error) {
    if (!addressBook || !record) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No address book or record.");
        return false;
    }
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) {
        setReadError(addressBook, error);
        return false;
    }
    ABRecord& r = *record;
    // The book's lock is taken first and the record's own second. Code that needs both has to keep
    // this order, or two threads could each wait for the other.
    std::unique_lock<std::recursive_mutex> rg(*r.lock);
    if (r.type == kABSourceType) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "Sources cannot be added.");
        return false;
    }
    // The id is tested too because a saved record that was removed loses its book but keeps its
    // id, so it cannot be added again. A record that was added and removed without a save has
    // neither and is accepted.
    if (!r.book.expired() || r.id != kABRecordInvalidID) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The record belongs to an address book already.");
        return false;
    }
    // A record without a source of its own goes to the default one. Either way the source has to
    // be known to this handle, so a record made for another book's source is refused.
    ABRecordID source = r.sourceID == kABRecordInvalidID ? addressBook->defaultSourceID : r.sourceID;
    if (!addressBook->sourceWithID(source)) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The record's source is not in this address book.");
        return false;
    }
    r.sourceID = source;
    r.book = addressBook;
    r.storePath = addressBook->sharedPath;
    // The guard refers to the mutex that r.lock points to now, so it must let go before the next
    // line puts another mutex in its place.
    rg.unlock();
    r.lock = addressBook->lock; // from now on the handle's lock guards the record
    if (r.type == kABPersonType) {
        // The new person goes into the list of unsaved people and also into the name index and the
        // links, so searches find it before any save. The ready-made list of all people no longer
        // fits and is marked stale.
        addressBook->newPeople.push_back(record);
        addressBook->indexName(r);
        addressBook->linkInsert(r);
        addressBook->peopleListValid = false;
    } else {
        addressBook->newGroups.push_back(record);
        addressBook->groupListValid = false;
    }
    return true;
}

// Takes the record out of the handle's lists, and notes a saved one for the next save. The record
// object itself lives on for whoever still holds it.
bool ABAddressBookRemoveRecord(const ABAddressBookRef& addressBook, const ABRecordRef& record,
                               NSError* error) {
    if (!addressBook || !record) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No address book or record.");
        return false;
    }
    BookLock g(addressBook);
    ABRecord& r = *record;
    addressBook->loadBeforeChange();
    // This also refuses a second removal, because the first one resets the record's book.
    if (r.book.lock() != addressBook) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   "The record is not in this address book.");
        return false;
    }
    // Looks among the unsaved records and returns true when it found and dropped the record there.
    // Such a record has nothing in the store, so the caller skips the removed list for it.
    auto dropFrom = [&](std::vector<ABRecordRef>& list) {
        auto it = std::find(list.begin(), list.end(), record);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    };
    if (r.type == kABPersonType) {
        // A saved person leaves the maps by id and is kept in removedPeople, since the store still
        // has the row. Someone added and removed between two saves leaves no trace for the save.
        if (!dropFrom(addressBook->newPeople)) {
            addressBook->people.erase(r.id);
            addressBook->clearPersonID(r.id);
            addressBook->removedPeople.push_back(record);
        }
        addressBook->unindexName(r);
        addressBook->linkErase(r);
        // The person leaves every group of this handle that holds it; the store drops the
        // stored memberships with the person.
        if (const std::vector<ABRecord*>* holders = addressBook->groupsOfMember.find(&r)) {
            // The groups are changed first and the entry erased after, since holders points into
            // what erase takes away.
            for (ABRecord* grp : *holders) grp->members.remove(&r);
            addressBook->groupsOfMember.erase(&r);
        }
        addressBook->peopleListValid = false;
    } else if (r.type == kABGroupType) {
        // The group keeps its members, but the handle no longer counts it among their groups.
        r.members.forEach([&](const ABRecordRef& m) { addressBook->memberRemoved(r, *m); });
        // As with people, only a group that was saved is noted for deletion.
        if (!dropFrom(addressBook->newGroups)) {
            addressBook->groups.erase(r.id);
            addressBook->removedGroups.push_back(record);
        }
        addressBook->groupListValid = false;
    } else {
        ABSetError(error, kABOperationNotPermittedByStoreError, "Sources cannot be removed.");
        return false;
    }
    // With no book the record is free of this handle. It also leaves the state of changed records,
    // so that its flag does not claim a place in a list it no longer belongs to.
    r.book.reset();
    r.inDirtyList = false;
    return true;
}

// A registration is the pair of callback and context: the same function with two contexts counts
// as two, while an exact repeat is ignored.
void ABAddressBookRegisterExternalChangeCallback(const ABAddressBookRef& addressBook,
                                                 ABExternalChangeCallback callback,
                                                 void* context) {
    if (!addressBook || !callback) return;
    {
        BookLock g(addressBook);
        auto& cbs = addressBook->callbacks;
        std::pair<ABExternalChangeCallback, void*> entry{callback, context};
        if (std::find(cbs.begin(), cbs.end(), entry) != cbs.end()) return;
        cbs.push_back(entry);
    }
    // The watcher is told after the inner scope has released the lock, so this function does not
    // hold the handle while the watcher does its work. A repeated registration has returned before
    // this point.
    ABChangeWatcher::callbacksChanged(addressBook);
}

// Callback and context must both equal the registered ones. A pair that was never registered
// removes nothing and is no error, though the watcher is still told.
void ABAddressBookUnregisterExternalChangeCallback(const ABAddressBookRef& addressBook,
                                                   ABExternalChangeCallback callback,
                                                   void* context) {
    if (!addressBook) return;
    {
        BookLock g(addressBook);
        auto& cbs = addressBook->callbacks;
        cbs.erase(std::remove(cbs.begin(), cbs.end(), std::make_pair(callback, context)),
                  cbs.end());
    }
    ABChangeWatcher::callbacksChanged(addressBook);
}

ABAuthorizationStatus ABAddressBookGetAuthorizationStatus() {
    if (!systemAsksForAccess()) return kABAuthorizationStatusAuthorized;
    // The status is carried over by its number, so the two enumerations have to keep the same
    // values. A change to one needs the same change in the other.
    return (ABAuthorizationStatus)Device::current().accessStatus("contacts");
}

// The completion runs on a global queue and not inside this call, even when the answer is known
// already. Callers that touch the screen have to move to the main thread themselves.
void ABAddressBookRequestAccessWithCompletion(const ABAddressBookRef& addressBook,
                                              ABAddressBookRequestAccessCompletionHandler completion) {
    (void)addressBook;
    auto answer = [completion](bool granted) {
        if (!completion) return;
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                       [completion, granted] {
                           if (granted) {
                               completion(true, nullptr);
                           } else {
                               // The error lives on the block's stack and is gone when the
                               // completion returns, so a completion that needs it later must copy
                               // it.
                               NSError e = NSError::make(kABAddressBookErrorDomain,
                                                         kABOperationNotPermittedByUserError,
                                                         "Access to contacts was not granted.");
                               completion(false, &e);
                           }
                       });
    };
    // Once the user has decided there is no further alert: authorized gives true, and any other
    // decided status gives false with an error. Versions before 6.0 report authorized and so take
    // this way as well.
    ABAuthorizationStatus status = ABAddressBookGetAuthorizationStatus();
    if (status != kABAuthorizationStatusNotDetermined) {
        answer(status == kABAuthorizationStatusAuthorized);
        return;
    }
    // The platform's own alert, on the main thread, one for every request made while it shows;
    // the answer is kept for the next time.
    Device::current().requestAccess("contacts", answer);
}

ABRecordRef ABAddressBookGetPersonWithRecordID(const ABAddressBookRef& addressBook,
                                               ABRecordID recordID) {
    if (!addressBook) return nullptr;
    BookLock g(addressBook);
    // Access is tested here by itself because the single read below does not go through
    // ensureLoaded in this function.
    if (!ABAddressBookAccessGranted()) return nullptr;
    // Before the handle's first whole read, the person alone is read (tests of ids cost the ids).
    if (!addressBook->loaded) return addressBook->personReadByID(recordID);
    return addressBook->personWithID(recordID);
}

// Only saved groups can be found, as an added group has no id until it is saved.
ABRecordRef ABAddressBookGetGroupWithRecordID(const ABAddressBookRef& addressBook,
                                              ABRecordID recordID) {
    if (!addressBook) return nullptr;
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return nullptr;
    auto it = addressBook->groups.find(recordID);
    return it == addressBook->groups.end() ? nullptr : it->second;
}

ABRecordRef ABAddressBookGetSourceWithRecordID(const ABAddressBookRef& addressBook,
                                               ABRecordID sourceID) {
    if (!addressBook) return nullptr;
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return nullptr;
    return addressBook->sourceWithID(sourceID);
}

// Counts without building a list. Removed people have left the map already: with 10 saved, 1 of
// them removed and 2 added, the answer is 9 + 2 = 11.
long ABAddressBookGetPersonCount(const ABAddressBookRef& addressBook) {
    if (!addressBook) return 0;
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return 0;
    return (long)(addressBook->people.size() + addressBook->newPeople.size());
}

long ABAddressBookGetGroupCount(const ABAddressBookRef& addressBook) {
    if (!addressBook) return 0;
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return 0;
    return (long)(addressBook->groups.size() + addressBook->newGroups.size());
}

std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeople(const ABAddressBookRef& addressBook) {
    if (!addressBook) return {};
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return {};
    return addressBook->allPeople();
}

// Works on the caller's own vector instead of returning a new one. When there is no book or it
// cannot be read the vector is emptied, so that people from an earlier call do not stay in it.
void ABAddressBookUpdateArrayOfAllPeople(const ABAddressBookRef& addressBook, std::vector<ABRecordRef>& people) {
    if (!addressBook) {
        people.clear();
        return;
    }
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) {
        people.clear();
        return;
    }
    addressBook->updatePeopleList(people);
}

namespace {
// Keeps the records of one source in the order they came. Null, or a record that is not a source,
// gives an empty list rather than the unfiltered one.
std::vector<ABRecordRef> inSource(std::vector<ABRecordRef> all, const ABRecordRef& source) {
    if (!source || source->type != kABSourceType) return {};
    ABRecordID id = source->id;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [id](const ABRecordRef& r) { return r->sourceID != id; }),
              all.end());
    return all;
}
} // namespace

std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeopleInSource(
    const ABAddressBookRef& addressBook, const ABRecordRef& source) {
    if (!addressBook) return {};
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return {};
    return inSource(addressBook->allPeople(), source);
}

// The people are gathered under the handle's lock, and the sort by name starts after that lock is
// released.
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllPeopleInSourceWithSortOrdering(
    const ABAddressBookRef& addressBook, const ABRecordRef& source, ABPersonSortOrdering ordering) {
    std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeopleInSource(addressBook, source);
    ABPersonSortPeopleByName(people, ordering);
    return people;
}

std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllGroups(const ABAddressBookRef& addressBook) {
    if (!addressBook) return {};
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return {};
    return addressBook->allGroups();
}

std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllGroupsInSource(
    const ABAddressBookRef& addressBook, const ABRecordRef& source) {
    if (!addressBook) return {};
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return {};
    return inSource(addressBook->allGroups(), source);
}

// The caller gets a copy of the list, so adding or dropping entries in it does not change the
// handle. The source records themselves are shared.
std::vector<ABRecordRef> ABAddressBookCopyArrayOfAllSources(const ABAddressBookRef& addressBook) {
    if (!addressBook) return {};
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return {};
    return addressBook->sourceOrder;
}

ABRecordRef ABAddressBookCopyDefaultSource(const ABAddressBookRef& addressBook) {
    if (!addressBook) return nullptr;
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return nullptr;
    return addressBook->sourceWithID(addressBook->defaultSourceID);
}

namespace {

// A match of a name search: its place in the answer (its record id, or past every id its place
// among the new people) and the record.
using RankedMatch = std::pair<int64_t, ABRecord*>;
// One past the largest 32-bit id, 2147483648. A rank below it is a record id, and a rank from it
// up is this value plus a place in newPeople.
constexpr int64_t kNewPersonRank = (int64_t)INT32_MAX + 1;

// The people some name word of whom begins with each of the name's words, in the answer's
// order, each once. Under the handle's lock, with its name index built.
std::vector<RankedMatch> matchesOfName(ABAddressBook& book, std::vector<std::string> words) {
    const auto& index = book.nameIndex;
    std::unordered_map<const ABRecord*, int64_t> freshAt; // made only when a new one matches
    // The second unsaved person (k = 1) ranks 2147483649. One that is not in newPeople is put
    // behind all of them, so the order stays defined.
    auto rankOf = [&](const ABRecord* r) -> int64_t {
        if (r->id != kABRecordInvalidID) return r->id;
        if (freshAt.empty())
            for (size_t k = 0; k < book.newPeople.size(); ++k)
                freshAt.emplace(book.newPeople[k].get(), kNewPersonRank + (int64_t)k);
        auto at = freshAt.find(r);
        return at == freshAt.end() ? kNewPersonRank + (int64_t)book.newPeople.size() : at->second;
    };
    // One sort by place. A saved person's place is the id the index noted, so that the record
    // itself is not read.
    auto matching = [&](const std::string& word) {
        std::vector<RankedMatch> found;
        index.forEachWithPrefixAndID(word, [&](ABRecord* r, ABRecordID id) { found.emplace_back(id, r); });
        // The index may have noted a person while it was unsaved. rankOf looks at the record
        // itself, so an id given since then is used.
        for (RankedMatch& m : found)
            if (m.first == kABRecordInvalidID) m.first = rankOf(m.second);
        std::sort(found.begin(), found.end());
        // A person with two words that begin alike is found twice, as Anna Anderson is for "an".
        // Both finds have the same rank and pointer, so after the sort they stand side by side and
        // one is dropped.
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    // A word typed twice would repeat a search that cannot narrow the result. The sort is here to
    // bring equal words together for unique.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // Longest words first: they match fewest people, so the intersection stays small.
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    // Needs at least one word, which withMatchesOfName makes sure of.
    std::vector<RankedMatch> result = matching(words[0]);
    for (size_t i = 1; i < words.size() && !result.empty(); ++i) {
        const std::vector<RankedMatch> next = matching(words[i]);
        std::vector<RankedMatch> both;
        // Both lists are sorted by rank and hold no repeats, as set_intersection needs. Ids 3, 7,
        // 9 with 7, 8, 9 leave 7, 9, still in the answer's order for the next word.
        std::set_intersection(result.begin(), result.end(), next.begin(), next.end(), std::back_inserter(both));
        result.swap(both);
    }
    return result;
}

// use(matches) with the name's matches, under the handle's lock; not called for a name without
// words or a book that cannot be read.
template <class Use> void withMatchesOfName(const ABAddressBookRef& addressBook, const std::string& name, Use use) {
    if (!addressBook) return;
    std::vector<std::string> words = ABNormalizeNameWords(name);
    if (words.empty()) return;
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return;
    // The index has to exist before matchesOfName reads it. The matches are bare pointers, good
    // only while the lock is held, so use must take references or ids from them and not keep the
    // pointers.
    addressBook->buildNameIndex();
    use(matchesOfName(*addressBook, std::move(words)));
}

} // namespace

std::vector<ABRecordRef> ABAddressBookCopyPeopleWithName(const ABAddressBookRef& addressBook,
                                                         const std::string& name) {
    std::vector<ABRecordRef> out;
    withMatchesOfName(addressBook, name, [&](const std::vector<RankedMatch>& result) {
        out.reserve(result.size());
        // A saved person's reference is copied from the handle's list by id, which touches only
        // its count (a read keeps those side by side), not the record: a search of a big book then
        // stays within a few pages instead of a page per match.
        const auto& byID = addressBook->peopleByID;
        for (const auto& [rank, r] : result) {
            // The slot is trusted only if it holds this very record. A new person's rank,
            // 2147483648 or more, lies past the end of the list, so the size test sends it to
            // shared_from_this.
            if (rank < (int64_t)byID.size() && byID[(size_t)rank].get() == r) out.push_back(byID[(size_t)rank]);
            else out.push_back(r->shared_from_this());
        }
    });
    return out;
}

// Narrows a name search to people with at least one of the given text properties that keep
// accepts. The answer is in id order, and an empty property list gives an empty answer. keep is
// called under the handle's lock, so a slow one holds up other threads.
std::vector<ABRecordID> ABAddressBookCopyRecordIDsOfPeopleWithName(
    const ABAddressBookRef& addressBook, const std::string& name, const std::vector<ABPropertyID>& properties,
    const std::function<bool(const std::string&)>& keep) {
    std::vector<ABRecordID> out;
    withMatchesOfName(addressBook, name, [&](const std::vector<RankedMatch>& matches) {
        // The matched records lie apart: each is asked for ahead of its test, and its values once
        // the record has come.
        constexpr size_t kRecordsAhead = 16, kValuesAhead = 8;
        for (size_t k = 0; k < matches.size(); ++k) {
            if (k + kRecordsAhead < matches.size()) __builtin_prefetch(&matches[k + kRecordsAhead].second->values);
            // This line itself reads the record, to find where its values are, so it runs eight
            // steps behind the first prefetch. At k = 0 it asks for the values of match 8 and the
            // line above for the record of match 16.
            if (k + kValuesAhead < matches.size()) __builtin_prefetch(matches[k + kValuesAhead].second->values.items().data());
            const auto& [rank, r] = matches[k];
            if (rank >= kNewPersonRank) break; // new people have no id, and come last
            for (ABPropertyID property : properties)
                if (const std::string* text = r->text(property); text && keep(*text)) {
                    out.push_back((ABRecordID)rank);
                    // One accepted property is enough. Going on could add the same id again.
                    break;
                }
        }
    });
    return out;
}

// Brings only the listed people up to date in a handle that was read before. A handle not yet read
// is read whole instead, and then the list of ids plays no part.
bool ABAddressBookRefreshPeopleWithRecordIDs(const ABAddressBookRef& addressBook,
                                             const std::vector<ABRecordID>& recordIDs, NSError* error) {
    if (!addressBook) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No address book.");
        return false;
    }
    BookLock g(addressBook);
    if (!ABAddressBookAccessGranted() || !addressBook->db) {
        setReadError(addressBook, error);
        return false;
    }
    if (!addressBook->loaded) {
        if (addressBook->ensureLoaded()) return true; // read whole just now: nothing older
        setReadError(addressBook, error);
        return false;
    }
    return addressBook->refreshPeople(recordIDs, error);
}

std::vector<ABRecordRef> ABAddressBookCopyGroupsWithMember(const ABAddressBookRef& addressBook,
                                                           const ABRecordRef& person) {
    if (!addressBook || !person) return {};
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) return {};
    const std::vector<ABRecord*>* holders = addressBook->groupsOfMember.find(person.get());
    // No entry means the person is in no group, which is an empty answer and not an error.
    if (!holders) return {};
    std::vector<ABRecordRef> out;
    out.reserve(holders->size());
    for (ABRecord* grp : *holders) out.push_back(grp->shared_from_this());
    // The index does not promise an order, so the groups are put in id order with unsaved ones
    // last, in the order they were added.
    sortInRecordOrder(out, addressBook->newGroups);
    return out;
}

long ABAddressBookWholeBookReadCount() { return ABAddressBook::wholeBookReads(); }

// The row is inserted here and now, without waiting for ABAddressBookSave. The record is built
// only after the store has accepted the row, so a refusal leaves the handle's sources unchanged.
ABRecordRef ABAddressBookCreateSource(const ABAddressBookRef& addressBook, const std::string& name,
                                      ABSourceType type, NSError* error) {
    if (!addressBook) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "No address book.");
        return nullptr;
    }
    BookLock g(addressBook);
    if (!addressBook->ensureLoaded()) {
        ABSetError(error, kABOperationNotPermittedByUserError, "No access to contacts.");
        return nullptr;
    }
    sqlite3_stmt* s = addressBook->statement("INSERT INTO sources(name, type) VALUES(?1, ?2)");
    if (!s) {
        ABSetError(error, kABOperationNotPermittedByStoreError, "The store refused the source.");
        return nullptr;
    }
    // SQLITE_STATIC tells SQLite not to copy the text, so name has to stay alive and unchanged
    // until the step is done.
    sqlite3_bind_text64(s, 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(s, 2, type);
    int rc = sqlite3_step(s);
    // The reset makes the statement ready to run again, and clearing the bindings drops its
    // pointer into name, which may be gone after this call. The result of the step was kept in rc
    // before that.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
        ABSetError(error, kABOperationNotPermittedByStoreError,
                   std::string("The store refused the source: ") + sqlite3_errmsg(addressBook->db));
        return nullptr;
    }
    auto source = std::make_shared<ABRecord>(kABSourceType);
    // The row id belongs to the connection's latest insert. The handle's lock is still held, so no
    // other call under it can insert in between.
    source->id = (ABRecordID)sqlite3_last_insert_rowid(addressBook->db);
    source->put(kABSourceNameProperty, ABValue(name));
    source->put(kABSourceTypeProperty, ABValue((long long)type));
    // The source gets the same ties to the handle as an added record: its lock, its book and its
    // store path. It then goes into both the map for lookups by id and the list that keeps the
    // order.
    source->lock = addressBook->lock;
    source->book = addressBook;
    source->storePath = addressBook->sharedPath;
    addressBook->sources.emplace(source->id, source);
    addressBook->sourceOrder.push_back(source);
    return source;
}

namespace {
struct LabelText {
    const char* label;
    const char* english;
    const char* japanese;
};
// Searched from the top by exact match of the label constant. A new label needs both texts, as
// either may be returned.
const LabelText kLabels[] = {
    {kABHomeLabel, "home", "自宅"},
    {kABWorkLabel, "work", "勤務先"},
    {kABOtherLabel, "other", "その他"},
    {kABPersonPhoneMobileLabel, "mobile", "携帯"},
    {kABPersonPhoneIPhoneLabel, "iPhone", "iPhone"},
    {kABPersonPhoneMainLabel, "main", "電話"},
    {kABPersonPhoneHomeFAXLabel, "home fax", "自宅FAX"},
    {kABPersonPhoneWorkFAXLabel, "work fax", "勤務先FAX"},
    {kABPersonPhoneOtherFAXLabel, "other fax", "その他FAX"},
    {kABPersonPhonePagerLabel, "pager", "ポケベル"},
    {kABPersonHomePageLabel, "home page", "ホームページ"},
    {kABPersonAnniversaryLabel, "anniversary", "記念日"},
    {kABPersonFatherLabel, "father", "父"},
    {kABPersonMotherLabel, "mother", "母"},
    {kABPersonParentLabel, "parent", "親"},
    {kABPersonBrotherLabel, "brother", "兄弟"},
    {kABPersonSisterLabel, "sister", "姉妹"},
    {kABPersonChildLabel, "child", "子供"},
    {kABPersonFriendLabel, "friend", "友人"},
    {kABPersonSpouseLabel, "spouse", "配偶者"},
    {kABPersonPartnerLabel, "partner", "パートナー"},
    {kABPersonAssistantLabel, "assistant", "アシスタント"},
    {kABPersonManagerLabel, "manager", "上司"},
};
} // namespace

// Turns a stored label into text to show. Japanese is used when the first preferred language
// begins with "ja", so "ja-JP" counts too; any other language, or an empty list, gives English.
std::string ABAddressBookCopyLocalizedLabel(const std::string& label) {
    const auto& langs = Device::current().preferredLanguages();
    bool ja = !langs.empty() && langs.front().rfind("ja", 0) == 0;
    for (const auto& l : kLabels)
        if (label == l.label) return ja ? l.japanese : l.english;
    // Another marked label shows its inner name.
    if (label.size() > 8 && label.rfind("_$!<", 0) == 0 &&
        label.compare(label.size() - 4, 4, ">!$_") == 0)
        return label.substr(4, label.size() - 8);
    // A label the user made up, such as Boat, comes back as it is. The marked form _$!<Boat>!$_
    // has 12 characters and gave the 4 from position 4, while bare marks with nothing between them
    // are 8 long and also end up here.
    return label;
}
