#pragma once
// The insides of records and handles, shared by the layer's sources only.
//
// Locking: a handle and every record it holds share one recursive mutex (ABRecord::lock). A
// record not in a handle has a mutex of its own until it is added. Public functions take that
// lock on entry; nothing here calls out (callbacks, completions) while holding it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABStoreFile.h"

struct sqlite3;
struct sqlite3_stmt;

using ABLock = std::shared_ptr<std::recursive_mutex>;

class ABRecord;

// A map keyed by record address, held in one array (open addressing, linear probing), so
// that a look-up or an insertion touches one place of memory and allocates nothing but the
// occasional doubling of the array, however many records it holds.
template <class V>
class ABRecordMap {
public:
    size_t size() const { return count_; }
    V* find(const ABRecord* k) {
        if (count_ == 0) return nullptr;
        for (size_t i = home(k);; i = (i + 1) & mask()) {
            if (slots_[i].key == k) return &slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }
    const V* find(const ABRecord* k) const { return const_cast<ABRecordMap*>(this)->find(k); }
    // The value of k, made with V() when k was not held; `made` says which.
    V& insert(const ABRecord* k, bool* made = nullptr) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        size_t i = home(k);
        for (; slots_[i].key; i = (i + 1) & mask())
            if (slots_[i].key == k) {
                if (made) *made = false;
                return slots_[i].value;
            }
        slots_[i].key = k;
        ++count_;
        if (made) *made = true;
        return slots_[i].value;
    }
    bool erase(const ABRecord* k) {
        if (count_ == 0) return false;
        size_t i = home(k);
        for (; slots_[i].key != k; i = (i + 1) & mask())
            if (!slots_[i].key) return false;
        // Later entries of the run move back into the gap unless their home lies after it,
        // so every entry stays reachable from its home without markers of removal.
        for (size_t j = (i + 1) & mask(); slots_[j].key; j = (j + 1) & mask()) {
            const size_t h = home(slots_[j].key);
            if (((j - h) & mask()) >= ((j - i) & mask())) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = Slot{};
        --count_;
        return true;
    }
    void clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        const ABRecord* key = nullptr;
        V value{};
    };
    size_t mask() const { return slots_.size() - 1; }
    size_t home(const ABRecord* k) const {
        return (size_t)(((uint64_t)(uintptr_t)k * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        const size_t n = old.empty() ? 16 : 2 * old.size();
        slots_.assign(n, Slot{});
        shift_ = 64;
        for (size_t s = n; s > 1; s >>= 1) --shift_;
        for (Slot& s : old) {
            if (!s.key) continue;
            size_t i = home(s.key);
            while (slots_[i].key) i = (i + 1) & mask();
            slots_[i] = std::move(s);
        }
    }
    std::vector<Slot> slots_; // a power of two places, at most half of them used
    size_t count_ = 0;
    int shift_ = 64;
};

// A group's members in the order they were added, with the place of each member by record,
// so that the test for a member already held and the removal of one cost the same in a group
// of 50,000 as in a group of five. A removed member leaves an empty place that later ones keep
// their order around; the places are closed up once more than half of them are empty.
class ABMemberList {
public:
    bool contains(const ABRecord* r) const { return at_.find(r) != nullptr; }
    size_t size() const { return at_.size(); }
    bool add(const ABRecordRef& r);  // false when held already
    bool remove(const ABRecord* r);  // false when not held
    void clear();
    std::vector<ABRecordRef> copy() const; // in order
    template <class F> void forEach(F f) const {
        for (const auto& r : places_)
            if (r) f(r);
    }
    template <class P> bool any(P p) const {
        for (const auto& r : places_)
            if (r && p(r)) return true;
        return false;
    }

private:
    std::vector<ABRecordRef> places_; // null where a member was removed
    ABRecordMap<size_t> at_;
};

// What a record read from the store holds, which records of several handles may share: a
// held list is never changed once it may be shared. Reading never copies; the first change
// through a holder whose list may be shared gives that holder a copy of its own, so one
// handle's unsaved change is never seen by another. Moving a holder moves its sharing with it.
// The holder keeps where the items lie, so that reading them costs no more than reading a list
// of the record's own.
template <class T>
class ABShared {
public:
    using Item = typename T::value_type;
    const T& get() const { return value_ ? *value_ : empty(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    std::span<const Item> items() const { return {first_, count_}; }
    // Changes the holder's own list (copied first when it may be shared): change(T&).
    template <class F> void edit(F&& change) {
        if (!value_ || shared_) {
            value_ = value_ ? std::make_shared<T>(*value_) : std::make_shared<T>();
            shared_ = false;
        }
        change(*value_);
        refresh();
    }
    void reset() {
        value_.reset();
        shared_ = false;
        refresh();
    }
    void assign(T v) {
        value_ = std::make_shared<T>(std::move(v));
        shared_ = false;
        refresh();
    }
    // Hands the list out for sharing: from now on it is only read, by anyone.
    std::shared_ptr<const T> share() {
        shared_ = value_ != nullptr;
        return value_;
    }
    // Holds a list handed out by share() (null: an empty one).
    void adopt(std::shared_ptr<const T> v) {
        value_ = std::const_pointer_cast<T>(std::move(v));
        shared_ = value_ != nullptr;
        refresh();
    }
    ABShared() = default;
    ABShared(ABShared&& o) noexcept { *this = std::move(o); }
    ABShared& operator=(ABShared&& o) noexcept {
        if (this == &o) return *this;
        value_ = std::move(o.value_);
        shared_ = o.shared_;
        refresh();
        o.reset();
        return *this;
    }
    ABShared(const ABShared&) = delete;
    ABShared& operator=(const ABShared&) = delete;

private:
    static const T& empty() {
        static const T none{};
        return none;
    }
    void refresh() {
        first_ = value_ ? value_->data() : nullptr;
        count_ = value_ ? (uint32_t)value_->size() : 0;
    }
    std::shared_ptr<T> value_; // null: empty
    const Item* first_ = nullptr;
    uint32_t count_ = 0;
    bool shared_ = false;
};

using ABValueList = std::vector<std::pair<ABPropertyID, ABValue>>;

// (word, record) pairs searched by the beginning of the word. Made at once as one sorted
// array; changes made after that are kept beside it (additions in an ordered set, removals as
// marks) and merged into it once they are many, so an edit costs a look-up and a search stays
// a range of the array. A big book's index is built and freed without a node per word.
class ABNameIndex {
public:
    using Entry = std::pair<std::string, ABRecord*>;
    // The entries of `parts` parts, each filled by fill(k, part) in any order, repeats
    // allowed: each part is filled and sorted on a thread of its own, then they are merged.
    void assign(size_t parts, const std::function<void(size_t, std::vector<Entry>&)>& fill);
    void insert(const std::string& word, ABRecord* record);
    void erase(const std::string& word, ABRecord* record);
    void clear();
    size_t size() const { return base_.size() - erasedCount_ + added_.size(); }
    // f(record) for each entry whose word begins with prefix, by word.
    template <class F> void forEachWithPrefix(const std::string& prefix, F&& f) const {
        forEachWithPrefixAndID(prefix, [&](ABRecord* r, ABRecordID) { f(r); });
    }
    // f(record, id) likewise, where id is the record's id as the index noted it, so that a
    // search ordering by id need not read the record; kABRecordInvalidID when not noted
    // (the record was new then, or came in since): then read the record's own.
    template <class F> void forEachWithPrefixAndID(const std::string& prefix, F&& f) const {
        const Entry from{prefix, nullptr};
        auto begins = [&](const std::string& word) { return word.compare(0, prefix.size(), prefix) == 0; };
        for (auto it = std::lower_bound(base_.begin(), base_.end(), from); it != base_.end() && begins(it->first); ++it) {
            const size_t at = size_t(it - base_.begin());
            if (!erased_[at]) f(it->second, ids_[at]);
        }
        for (auto it = added_.lower_bound(from); it != added_.end() && begins(it->first); ++it) f(it->second, kABRecordInvalidID);
    }

private:
    void mergeWhenMany();
    void noteIDs();
    std::vector<Entry> base_;     // sorted, each once
    // By place in base_: the record's id when the entry came into base_ or was put back. A
    // record's id changes only from none to its stored one (on its first save), never while
    // it has one, so a noted id stays right; a none noted is looked up in the record.
    std::vector<ABRecordID> ids_;
    std::vector<bool> erased_;    // by place in base_
    size_t erasedCount_ = 0;
    std::set<Entry> added_;       // none of them in base_
};

class ABRecord : public std::enable_shared_from_this<ABRecord> {
public:
    explicit ABRecord(ABRecordType t) : type(t), lock(std::make_shared<std::recursive_mutex>()) {}
    // A record made for a handle: it takes the handle's mutex from the start.
    ABRecord(ABRecordType t, ABLock handleLock) : type(t), lock(std::move(handleLock)) {}

    // Adding a person to a group reads these first fields together: they are kept in one line.
    ABRecordType type;
    ABRecordID id = kABRecordInvalidID;
    // People and groups: their source (kABRecordInvalidID: the default source, on adding).
    ABRecordID sourceID = kABRecordInvalidID;
    ABLock lock;
    WeakRef<ABAddressBook> book; // set while the record belongs to a handle

    // Property values present, sorted by property id; dirty bits by property id (all ids < 64).
    ABShared<ABValueList> values;
    uint64_t dirty = 0;
    bool inDirtyList = false;

    // People: linked cards share a non-zero link key.
    int64_t linkKey = 0;
    bool linkDirty = false;
    // People: image. The data is read from the store when asked for, unless set and unsaved.
    bool hasImage = false;
    bool imageDirty = false;
    std::shared_ptr<const ABData> image, thumbnail;
    // Groups: members in order.
    ABMemberList members;
    bool membersDirty = false;
    // People: the normalized words the handle's name index holds for this record.
    ABShared<std::vector<std::string>> nameWords;
    // The store this record was read from (to read an image after the handle is gone).
    std::shared_ptr<const std::string> storePath;

    const ABValue* find(ABPropertyID p) const;
    void put(ABPropertyID p, ABValue v); // none removes
    const std::string* text(ABPropertyID p) const;
    bool isSavedInStore() const { return id != kABRecordInvalidID; }
};

// Normalized words of a name text: split at anything but letters and digits, case folded,
// diacritics removed ("Ánna-María" -> {"anna", "maria"}).
std::vector<std::string> ABNormalizeNameWords(const std::string& text);
// The person properties whose words are indexed for ABAddressBookCopyPeopleWithName.
bool ABIsIndexedNameProperty(ABPropertyID p);
std::vector<std::string> ABNameWordsOfRecord(const ABRecord& r);

// Person property table: type and store column (empty for multi-valued ones).
struct ABPersonPropertyInfo {
    ABPropertyID id;
    ABPropertyType type;
    const char* column; // people table column, or nullptr for multi-values
};
const std::vector<ABPersonPropertyInfo>& ABPersonPropertyTable();
// Sorts people into the order of ABPersonComparePeopleByName, keeping equal names in their
// given order (as std::stable_sort with that comparison does), reading each name only once.
void ABPersonSortPeopleByName(std::vector<ABRecordRef>& people, ABPersonSortOrdering ordering);
// The record ids of a group's members, in order, without a copy of the members; with `first`,
// the first member too (none without members).
std::vector<ABRecordID> ABGroupCopyMemberIDs(const ABRecordRef& group, ABRecordRef* first = nullptr);
const ABPersonPropertyInfo* ABPersonPropertyInfoFor(ABPropertyID p);

// What a whole read of a store produced, for the handles of this process to share while the
// store stays as it was read (ABReadSnapshot.cpp): each record's values and name words are the
// very blocks the reading handle's records hold, which nobody changes once shared (ABShared).
// Whether the store changed is told by PRAGMA data_version of a connection of the snapshot's
// own, which moves with every commit of any other connection: another process's save, a save
// through another handle of this one, a write at a handle's opening. The snapshot lives while a
// handle that read it, or took it, holds it.
class ABReadSnapshot {
public:
    struct Record {
        ABRecordID id = kABRecordInvalidID;
        ABRecordID sourceID = kABRecordInvalidID;
        int64_t linkKey = 0;
        bool hasImage = false;
        std::shared_ptr<const ABValueList> values;
        std::shared_ptr<const std::vector<std::string>> nameWords;
    };
    struct Group {
        Record record;
        std::vector<ABRecordID> members; // in order
    };
    // In the order of the read: by record id.
    std::vector<Record> sources, people;
    std::vector<Group> groups;
    ABRecordID defaultSourceID = 0;

    // The snapshot of the store at `path`, when one was taken and the store has not changed
    // since; null otherwise.
    static std::shared_ptr<const ABReadSnapshot> current(const std::string& path);
    // Before a whole read of `path`: a snapshot to be, noting where the store stands (null when
    // the store cannot be watched). After the read, publish() shares what `book` read, unless
    // the store changed while it was read (then null, and nothing is shared).
    static std::shared_ptr<ABReadSnapshot> begin(const std::string& path);
    static std::shared_ptr<const ABReadSnapshot> publish(std::shared_ptr<ABReadSnapshot> pending, ABAddressBook& book);
    // A save of this process: the store's snapshot is not handed out again.
    static void storeChanged(const std::string& path);

    ABReadSnapshot() = default;
    ~ABReadSnapshot();
    ABReadSnapshot(const ABReadSnapshot&) = delete;
    ABReadSnapshot& operator=(const ABReadSnapshot&) = delete;

private:
    bool unchanged(); // lock held
    std::string path_;
    std::mutex lock_; // the watch connection is used by one thread at a time
    sqlite3* watch_ = nullptr;
    int64_t version_ = -1;
};

class ABAddressBook : public std::enable_shared_from_this<ABAddressBook> {
public:
    ABAddressBook();
    ~ABAddressBook();

    ABLock lock;
    std::string path;
    std::shared_ptr<const std::string> sharedPath;
    sqlite3* db = nullptr;
    ABStoreFile::StatementCache statements;

    bool loaded = false;
    // The snapshot of the store this handle's last whole read took or made (null: none).
    std::shared_ptr<const ABReadSnapshot> snapshot;
    std::unordered_map<ABRecordID, ABRecordRef> people, groups, sources;
    // The saved people again, indexed by record id (ids are handed out densely), for lookups
    // that cost one array access.
    std::vector<ABRecordRef> peopleByID;
    void setPersonID(const ABRecordRef& r);   // after `people` gained r
    void clearPersonID(ABRecordID id);        // after `people` lost it
    std::vector<ABRecordRef> sourceOrder;
    ABRecordID defaultSourceID = 0;
    // Added and not yet saved, in the order added.
    std::vector<ABRecordRef> newPeople, newGroups;
    // Saved records removed in this handle, deleted from the store at the next save.
    std::vector<ABRecordRef> removedPeople, removedGroups;
    // Saved records with unsaved changes.
    std::vector<ABRecordRef> dirtyRecords;
    // Caches of the record-id ordered lists; cleared when people or groups come or go.
    std::vector<ABRecordRef> peopleListCache, groupListCache;
    bool peopleListValid = false, groupListValid = false;

    // Name words -> people, built at the first search from the records' own word lists (read
    // with everything else, so the index always matches the handle's view) and kept up to date
    // with the handle's changes from then on.
    ABNameIndex nameIndex;
    bool nameIndexBuilt = false;
    void buildNameIndex();
    std::unordered_map<int64_t, std::vector<ABRecord*>> links;
    // Person -> the groups of this handle (saved or new) whose member list holds the person,
    // so that removing a person visits its own groups, not every group. Kept with the lists:
    // a group leaves it when removed from the handle, a load rebuilds it.
    ABRecordMap<std::vector<ABRecord*>> groupsOfMember;
    void memberAdded(ABRecord& group, const ABRecord& person);
    void memberRemoved(ABRecord& group, const ABRecord& person);

    std::vector<std::pair<ABExternalChangeCallback, void*>> callbacks;

    // Opened read-only: the store may be read but not written.
    bool readOnly = false;
    // PRAGMA user_version of the open store (1 only for an old store opened read-only).
    int schemaVersion = 0;

    // All of these expect the lock held.
    bool open(NSError* error);
    // SQLite's quick check, once per store and process; false (and the store marked damaged)
    // when it fails. A page the system could not read is no verdict: `ioError` says so.
    bool quickCheck(std::string* ioError);
    // Why the last whole read, or a statement since, failed (a table or column missing, a
    // failed step); empty while everything read well.
    std::string readFailure;
    // Records a failed read and tells it once (the platform's alert), unless it is damage,
    // which storeFoundDamaged tells.
    void readFailedBecause(const std::string& why);
    // The store is damaged: the connection is closed without touching the file, the store is
    // refused for the rest of the run, and the platform's alert says so once.
    void storeFoundDamaged(const std::string& why);
    void closeStore();
    sqlite3_stmt* statement(const char* sql); // prepared once, reset for reuse; null fails the read
    bool ensureLoaded();                      // false without access or when reading failed
    // Reads the whole book. `tellDamage` false: a damaged store met here is only left unread
    // (the caller's check tells it).
    void load(bool tellDamage = true);
    // The records read leave the handle (detached), as after a failed read.
    void forgetBook();
    // The part of a whole read that builds the handle from a snapshot instead of the store;
    // `reuse` gives the record of a type and id, joined to this handle.
    void loadFromSnapshot(const ABReadSnapshot& shot,
                          const std::function<ABRecordRef(ABRecordType, ABRecordID)>& reuse);
    // Re-reads these people from the store in one read transaction, dropping this handle's
    // unsaved changes to them; one the store no longer holds leaves the handle. On a failed
    // read nothing changes (a damaged store is let alone, as at a whole read). On a handle
    // that has not read the whole book, the people read wait in `people` for that read, which
    // keeps them (so they keep their identity).
    bool refreshPeople(const std::vector<ABRecordID>& ids, NSError* error);
    // A handle that has not read the whole book answers a look-up by id with a read of that
    // person alone. Until the whole read, nothing of the handle changes: whatever would change
    // a record, or needs more of the book (its source, its linked cards), reads it first.
    ABRecordRef personReadByID(ABRecordID id);
    // Reads the whole book first where it has not been read (a record of this handle is
    // about to change, or needs more than its own values); false when that read failed.
    bool loadBeforeChange() { return loaded || ensureLoaded(); }
    // A person leaves the handle's lists, indexes and groups, and is detached.
    void dropPerson(const ABRecordRef& r);
    // Whole-book reads (load) of every handle of this process.
    static long wholeBookReads();
    bool save(NSError* error);
    void giveUniqueVCardUIDs();
    void revert();
    bool hasUnsavedChanges() const;
    void markDirty(ABRecord& r, ABPropertyID p);
    void markRecordChanged(ABRecord& r); // dirty list only (members, image, link)
    void indexName(ABRecord& r);         // refresh r's words in the name index
    void unindexName(ABRecord& r);
    void linkInsert(ABRecord& r);
    void linkErase(ABRecord& r);
    std::vector<ABRecordRef> allPeople();
    // Makes `list` what allPeople gives, keeping in place the entries it holds already at
    // their places: a list copied before a few changes costs those changes and a walk of the
    // ids, not a touch of every record.
    void updatePeopleList(std::vector<ABRecordRef>& list);
    std::vector<ABRecordRef> allGroups();
    ABRecordRef personWithID(ABRecordID id);
    ABRecordRef sourceWithID(ABRecordID id);
    std::optional<ABData> readImage(ABRecordID person, bool thumbnail);
    void detachAll();
};

// Access to contacts as the current system version rules it.
bool ABAddressBookAccessGranted();

// External changes (ABChangeWatcher.cpp). Handles register when they get a callback.
namespace ABChangeWatcher {
void callbacksChanged(const ABAddressBookRef& book);
// After a commit by `saver`: posts the callbacks of the other handles of this process.
void savedByHandle(const ABAddressBook* saver, const std::string& path);
// The token written with each save, telling this process's saves from others'.
const std::string& processToken();
} // namespace ABChangeWatcher

// Locks a record's mutex (the handle's, when in one).
class ABRecordLock {
public:
    explicit ABRecordLock(const ABRecord& r) : lock_(r.lock), guard_(*lock_) {}
private:
    ABLock lock_;
    std::lock_guard<std::recursive_mutex> guard_;
};

void ABSetError(NSError* error, long code, const std::string& description);

// Birthdays and the other dates of a person are kept as the wall clock of the zone they were
// saved in (ABStore.cpp): the stored number of a moment, and the moment of a stored number, in
// the device's zone now.
bool ABIsCalendarDateProperty(ABPropertyID p);
double ABStoredDateOfMoment(double moment);
double ABMomentOfStoredDate(double stored);
