// The snapshot of a whole read, shared by the handles of this process while the store is as it
// was read. A handle's whole read first asks for the store's snapshot; when there is one and no
// connection has committed since it was taken, the handle's records take its value blocks, and
// the store is not read. Otherwise the handle reads the store and offers what it read as the
// next snapshot, which is kept only when no commit came between the two looks at the store's
// version around that read (what the read saw is then the store as it stands at both).
#include <algorithm>
#include <map>
#include <sqlite3.h>
#include <unistd.h>
#include "addressbook/ABInternal.h"

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<ABReadSnapshot>> current; // by store path
    pid_t pid = 0;
};

// The registry, locked. A forked child shares nothing of its parent's: the parent's watch
// connections are not for its use.
struct LockedRegistry {
    LockedRegistry() : reg(*shared()), guard(reg.lock) {
        if (reg.pid != getpid()) {
            reg.pid = getpid();
            reg.current.clear();
        }
    }
    static Registry* shared() {
        static Registry* r = new Registry(); // jobs may still read while the process exits
        return r;
    }
    Registry& reg;
    std::lock_guard<std::mutex> guard;
};

// Where the store stands for this connection: the number moves whenever another connection
// has committed since the connection last asked. -1 when it cannot be told.
int64_t dataVersion(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

} // namespace

ABReadSnapshot::~ABReadSnapshot() {
    if (!watch_) return;
    // A damaged store's log is not copied into it by this last connection's end.
    if (ABStoreIsKnownDamaged(path_)) ABStoreFile::closeLeavingStoreAsItIs(watch_);
    else sqlite3_close_v2(watch_);
}

bool ABReadSnapshot::unchanged() {
    const int64_t v = watch_ ? dataVersion(watch_) : -1;
    return v >= 0 && v == version_;
}

std::shared_ptr<const ABReadSnapshot> ABReadSnapshot::current(const std::string& path) {
    LockedRegistry locked;
    Registry& reg = locked.reg;
    auto it = reg.current.find(path);
    if (it == reg.current.end()) return nullptr;
    if (std::shared_ptr<ABReadSnapshot> shot = it->second.lock()) {
        std::lock_guard<std::mutex> w(shot->lock_);
        if (shot->unchanged()) return shot;
    }
    reg.current.erase(it);
    return nullptr;
}

std::shared_ptr<ABReadSnapshot> ABReadSnapshot::begin(const std::string& path) {
    auto shot = std::make_shared<ABReadSnapshot>();
    shot->path_ = path;
    if (sqlite3_open_v2(path.c_str(), &shot->watch_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return nullptr;
    sqlite3_busy_timeout(shot->watch_, 2000);
    shot->version_ = dataVersion(shot->watch_);
    return shot->version_ >= 0 ? shot : nullptr;
}

std::shared_ptr<const ABReadSnapshot> ABReadSnapshot::publish(std::shared_ptr<ABReadSnapshot> pending,
                                                              ABAddressBook& book) {
    if (!pending) return nullptr;
    {
        std::lock_guard<std::mutex> w(pending->lock_);
        if (!pending->unchanged()) return nullptr;
    }
    ABReadSnapshot& shot = *pending;
    auto recordOf = [](ABRecord& r) {
        Record out;
        out.id = r.id;
        out.sourceID = r.sourceID;
        out.linkKey = r.linkKey;
        out.hasImage = r.hasImage;
        out.values = r.values.share();
        out.nameWords = r.nameWords.share();
        return out;
    };
    shot.sources.reserve(book.sourceOrder.size());
    for (const ABRecordRef& r : book.sourceOrder) shot.sources.push_back(recordOf(*r));
    shot.defaultSourceID = book.defaultSourceID;
    shot.people.reserve(book.people.size());
    for (const ABRecordRef& r : book.peopleByID)
        if (r) shot.people.push_back(recordOf(*r));
    shot.groups.reserve(book.groups.size());
    for (const auto& [id, r] : book.groups) {
        Group g{recordOf(*r), {}};
        g.members.reserve(r->members.size());
        r->members.forEach([&](const ABRecordRef& m) { g.members.push_back(m->id); });
        shot.groups.push_back(std::move(g));
    }
    std::sort(shot.groups.begin(), shot.groups.end(),
              [](const Group& a, const Group& b) { return a.record.id < b.record.id; });
    LockedRegistry locked;
    locked.reg.current[shot.path_] = pending;
    return pending;
}

void ABReadSnapshot::storeChanged(const std::string& path) {
    LockedRegistry locked;
    locked.reg.current.erase(path);
}

void ABAddressBook::loadFromSnapshot(const ABReadSnapshot& shot,
                                     const std::function<ABRecordRef(ABRecordType, ABRecordID)>& reuse) {
    for (const ABReadSnapshot::Record& s : shot.sources) {
        ABRecordRef r = reuse(kABSourceType, s.id);
        r->values.adopt(s.values);
        sourceOrder.push_back(r);
        sources.emplace(r->id, std::move(r));
    }
    defaultSourceID = shot.defaultSourceID;
    people.reserve(shot.people.size());
    for (const ABReadSnapshot::Record& p : shot.people) {
        ABRecordRef r = reuse(kABPersonType, p.id);
        r->sourceID = p.sourceID;
        r->linkKey = p.linkKey;
        r->hasImage = p.hasImage;
        r->values.adopt(p.values);
        r->nameWords.adopt(p.nameWords);
        linkInsert(*r);
        people.emplace(r->id, r);
        setPersonID(r);
    }
    for (const ABReadSnapshot::Group& g : shot.groups) {
        ABRecordRef r = reuse(kABGroupType, g.record.id);
        r->sourceID = g.record.sourceID;
        r->values.adopt(g.record.values);
        groups.emplace(r->id, std::move(r));
    }
    for (const ABReadSnapshot::Group& g : shot.groups) {
        ABRecord& group = *groups[g.record.id];
        for (ABRecordID id : g.members)
            if (ABRecordRef p = personWithID(id))
                if (group.members.add(p)) memberAdded(group, *p);
    }
}
