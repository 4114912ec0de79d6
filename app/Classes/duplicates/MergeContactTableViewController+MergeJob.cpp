// The merge of the listed groups: each group sorted into one bucket per address-book source,
// each bucket merged into one contact (or the group's buckets together), and the removal of
// repeated values after an Extensive find.
//
// Why the address book never loses a value here: a bucket's members are removed only after
// the target holds all their values, and every save carries the target together with the
// removals it covers (one transaction). A save that fails reverts the job's handle to the
// last saved state and ends the job, so each member is either still in the book or its
// values are, in a saved target.
#include "Classes/duplicates/MergeContactTableViewController.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/MergeEngine.h"
#include "foundation/Dispatch.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"

namespace {

// What a job merged so far, for its report, and which contact took each merged member.
struct MergeTally {
    // Member id -> the contact it went into; a contact that went into another contact later
    // (a group merged again) points on to that one.
    std::unordered_map<ABRecordID, ABRecordRef> takenBy;
    std::unordered_map<const ABRecord*, ABRecordRef> replacedBy;
    // Saved, and since the last save (a failed save takes these back).
    long removed = 0, made = 0, pendingRemoved = 0, pendingMade = 0;
    // Filled group by group as the job runs. The two totals, removed and made, are copied in only
    // at the job's end, after the last save.
    MergeReport report;
    // The group under way.
    bool conflict = false;
    std::vector<std::string> conflictLeft; // members a conflict kept out
    std::vector<std::string> aloneLeft;    // a member whose group has no one else left

    // Follows the chain until a contact that nothing replaced. If member 5 went into contact 8 and
    // 8 later into 12, takenBy[5] still names 8, replacedBy[8] names 12, and the answer is 12.
    // Contacts are keyed by pointer here because one made in this job may have no valid id before
    // it is saved.
    ABRecordRef resolve(ABRecordRef contact) const {
        for (auto it = replacedBy.find(contact.get()); it != replacedBy.end(); it = replacedBy.find(contact.get()))
            contact = it->second;
        return contact;
    }
    // Null means this job has not merged the id away. Otherwise the answer is the contact that
    // holds its values now, not necessarily the one it first went into.
    ABRecordRef takerOf(ABRecordID id) const {
        auto it = takenBy.find(id);
        return it == takenBy.end() ? nullptr : resolve(it->second);
    }
    // Clears only what describes a single group. The maps and the counters run through the whole
    // job, since later groups and the final report depend on them.
    void beginGroup() {
        conflict = false;
        conflictLeft.clear();
        aloneLeft.clear();
    }
};

} // namespace

// The state of one merge over one handle.
struct MergeContactTableViewController::MergeJob {
    MergeJob(ABAddressBookRef book, int policy, StopToken stop, bool deleteLinkedCards)
        : run(book, policy, stop), addressBook(std::move(book)), deleteLinkedCard(deleteLinkedCards) {}
    // Must stay declared before addressBook: members are initialised in the order of their
    // declaration, and the constructor moves the book into addressBook. With the two swapped, run
    // would be built from a handle already moved away.
    ContactMergeRun run;
    ABAddressBookRef addressBook;
    bool deleteLinkedCard;
    // Members merged and removed by this job (a contact can be listed in two groups).
    std::unordered_set<ABRecordID> mergedIDs;
    MergeTally tally;
    // Shared between the chunks of the concurrent form: the ids a chunk took for its groups.
    std::mutex* claimLock = nullptr;
    // Null in the one-thread form. That also serves as the switch between the two forms: with a
    // set present, members taken earlier are skipped; without one, mergeGroup looks up who took
    // them and merges around that contact.
    std::unordered_set<ABRecordID>* claimed = nullptr;
    // Each BucketMerger built for this job writes to these two by reference, so a failure in one
    // group's merger is still known when the job decides on its final save and its outcome.
    bool saveFailed = false;
    NSError saveError;
};

namespace {

bool isMember(const std::vector<ABRecordID>& ids, ABRecordID id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A member is held either as an id or as a record. A null record gives the invalid id, so callers
// can look up or compare the result without a test of their own.
ABRecordID memberID(const DupMember& m) {
    if (const ABRecordID* id = std::get_if<ABRecordID>(&m)) return *id;
    const ABRecordRef& r = std::get<ABRecordRef>(m);
    return r ? ABRecordGetRecordID(r) : kABRecordInvalidID;
}

std::vector<ABRecordID> memberIDs(const DupWrapper& bucket) {
    std::vector<ABRecordID> out;
    for (const DupMember& m : bucket.arrayOfDupsInSource) out.push_back(memberID(m));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Regrouping

void MergeContactTableViewController::handleLinkedContactInAddressBookForSender(std::vector<MergeListEntry>& groups,
                                                                                const ABAddressBookRef& addressBook,
                                                                                bool testEachMember) {
    // The whole book's linked cards are read once for a list of groups; a single group (the
    // preview's) asks each of its members instead.
    std::unordered_set<ABRecordID> linked;
    // Sorts each group's live members by source and rewrites the list in place. A member is left
    // out if its contact is gone, was merged in a preview or has no source, and a group with no
    // bucket at the end is dropped from the list.
    if (!testEachMember) linked = linkedCardIDs(ABAddressBookCopyArrayOfAllPeople(addressBook));
    auto isLinked = [&](ABRecordID id, const ABRecordRef& person) {
        // A linked list of one is taken as not linked, so only a card joined to at least one other
        // counts.
        return testEachMember ? ABPersonCopyArrayOfAllLinkedPeople(person).size() > 1 : linked.count(id) > 0;
    };
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    const bool deleteLinked = !app || app->deleteLinkedCard;
    MergeEngine* engine = theMergeEngine.get();
    std::vector<MergeListEntry> copy;
    // The caller's list is emptied here and refilled below with the groups that keep a bucket. The
    // copy keeps the old positions, which matter because the engine's proposals are addressed by
    // list position.
    copy.swap(groups);
    for (size_t i = 0; i < copy.size(); ++i) {
        MergeListEntry& group = copy[i];
        if (!group.ids) continue;
        std::vector<Ref<DupWrapper>> buckets;
        // Finds the bucket of a source or adds one, so buckets come in the order their sources
        // first appear. The reference returned points into the vector and holds only until the
        // next bucket is added; the loop below uses it within one pass.
        auto bucketOf = [&](const ABRecordRef& source) -> Ref<DupWrapper>& {
            const ABRecordID sid = ABRecordGetRecordID(source);
            for (Ref<DupWrapper>& b : buckets)
                if (b->sourceID == sid) return b;
            auto b = std::make_shared<DupWrapper>();
            b->source = source;
            b->sourceID = sid;
            buckets.push_back(b);
            return buckets.back();
        };
        for (ABRecordID id : *group.ids) {
            ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, id);
            if (!person) continue;
            // Merged in a preview: the commit at the job's end takes care of it.
            if (engine && engine->alreadyProcessedContact(id)) continue;
            ABRecordRef source = ABPersonCopySource(person);
            if (!source) continue;
            Ref<DupWrapper>& bucket = bucketOf(source);
            if (isLinked(id, person)) {
                // With deleteLinked off, the card is remembered as a possible target but kept out
                // of the member list, and so out of the removals. With it on, the card is both:
                // known as the linked card and merged like the other members.
                bucket->linkedPerson = person;
                bucket->linkedPersonID = id;
                if (deleteLinked) bucket->arrayOfDupsInSource.push_back(id);
            } else {
                bucket->arrayOfDupsInSource.push_back(id);
            }
        }
        if (buckets.empty()) {
            // A group that vanished takes its proposal with it.
            if (engine && !testEachMember && i < engine->mapSize() && engine->alreadyProcessedDupAtIndex((long)i) &&
                shouldDestroyDupMapForContactIdArray(*group.ids)) {
                // Reached only for a whole list, never for a preview's single group, and only when
                // fewer than two of the contacts still exist. Proposal and merged set go together,
                // so that neither is left describing a pair that is gone.
                engine->deleteMapItemAtIndex((long)i);
                engine->deleteMergedSetForIdArray(*group.ids);
            }
            continue;
        }
        group.buckets = std::move(buckets);
        groups.push_back(std::move(group));
    }
}

// Counts the ids that still exist through a handle obtained here, not through the caller's. Of
// three ids with one found, live is 1 and the answer is yes; with two found, there is still
// something to merge and the proposal stays.
bool MergeContactTableViewController::shouldDestroyDupMapForContactIdArray(const std::vector<ABRecordID>& ids) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ABAddressBookRef fresh = app ? app->copyMyAddressBook() : ABAddressBookCreate();
    int live = 0;
    for (ABRecordID id : ids)
        if (ABAddressBookGetPersonWithRecordID(fresh, id)) ++live;
    return live < 2;
}

// ---------------------------------------------------------------------------------------------
// The live bucket merge

namespace {

// Merges the live members into the target (the linked card, an existing member, or a new
// contact of `source`), then removes them, saving after every 101 removals. NO when a save
// failed; the handle is then reverted.
struct BucketMerger {
    // The merger owns none of what it refers to: controller, run, ids, tally and error all belong
    // to the caller and must outlive it.
    MergeContactTableViewController& controller;
    ContactMergeRun& run;
    std::unordered_set<ABRecordID>& mergedIDs;
    MergeTally& tally;
    std::mutex* claimLock;
    std::unordered_set<ABRecordID>* claimed;
    const std::function<bool(const ABAddressBookRef&, NSError*)>& save;
    bool& saveFailed;
    NSError& saveError;
    // Removals since this merger's last batch save. mergeGroup builds a merger for each group, so
    // the count starts at 0 with each one, and what a small group changed waits in the handle for
    // a later save.
    int pending = 0;

    // Reduces the ids to contacts that can really be merged, then hands them to mergeInto. With
    // ids {4, 4, 7, 9}, target 9 and 7 merged earlier, only 4 is left: it goes into 9, but without
    // a target it would be alone and stay. True means the job may go on, even if nothing was
    // merged; false means a save failed.
    bool merge(const std::vector<ABRecordID>& ids, const ABRecordRef& source, const ABRecordRef& target) {
        const ABAddressBookRef& book = run.addressBook;
        const ABRecordID targetID = target ? ABRecordGetRecordID(target) : kABRecordInvalidID;
        std::vector<ABRecordRef> live;
        std::unordered_set<ABRecordID> seen;
        for (ABRecordID id : ids) {
            // The target must not be among its own members, or it would be removed after the
            // merge. The insert into seen drops an id listed twice.
            if (id == targetID || mergedIDs.count(id) || !seen.insert(id).second) continue;
            ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, id);
            if (!person) continue;
            live.push_back(person);
        }
        if (claimed) {
            // In the concurrent form another chunk may have taken a member (or the target) of
            // this group already: such a member is left to it.
            std::lock_guard<std::mutex> g(*claimLock);
            // Leaves before anything is claimed, so the members stay free for a group that can
            // still use them.
            if (target && claimed->count(targetID)) return true;
            std::erase_if(live, [&](const ABRecordRef& p) { return claimed->count(ABRecordGetRecordID(p)) > 0; });
            if (live.empty() || (!target && live.size() < 2)) return true;
            // Tested and claimed under one hold of the lock; with a gap between the two, two
            // chunks could both take the same contact. The merge itself runs after the lock is
            // released, so chunks do not wait for each other's work.
            for (const ABRecordRef& p : live) claimed->insert(ABRecordGetRecordID(p));
            if (target) claimed->insert(targetID);
        }
        // A contact alone is not merged into a new contact: it stays as it is, with its id.
        if (live.empty() || (!target && live.size() < 2)) {
            for (const ABRecordRef& p : live) tally.aloneLeft.push_back(MergeReport::nameOf(p));
            return true;
        }
        return mergeInto(live, source, target);
    }

    // The live members into the target (none: a new contact of `source`).
    bool mergeInto(const std::vector<ABRecordRef>& live, const ABRecordRef& source, const ABRecordRef& target) {
        // Does no filtering, so the caller passes only live contacts, without the target. The
        // engine may merge fewer than it was given; from here on only outcome.merged counts, and
        // members outside it are not removed.
        BucketMergeOutcome outcome = controller.mergeBucketWithSourceAndLinkedPerson(live, source, target, run);
        tally.report.notCarriedOver(outcome.notCarried);
        if (outcome.stoppedAtConflict) {
            tally.conflict = true;
            for (const ABRecordRef& p : live)
                if (std::find(outcome.merged.begin(), outcome.merged.end(), p) == outcome.merged.end())
                    tally.conflictLeft.push_back(MergeReport::nameOf(p));
        }
        if (outcome.newTarget && outcome.merged.empty()) {
            // A new contact that received nobody would be saved as a stray card, so it is taken
            // out of the handle before any save can write it.
            ABAddressBookRemoveRecord(run.addressBook, outcome.target);
            return true;
        }
        if (outcome.newTarget) ++tally.pendingMade;
        // The target holds every value of the merged members now; they can go.
        for (const ABRecordRef& member : outcome.merged) {
            const ABRecordID id = ABRecordGetRecordID(member);
            // A member that is itself the target must stay. One the book refuses to remove is not
            // counted or recorded as taken either, so it remains an ordinary contact for later
            // groups.
            if (member == outcome.target || !ABAddressBookRemoveRecord(run.addressBook, member)) continue;
            // A contact made in this job and not yet saved can have the invalid id. Recording that
            // would make all such contacts look like one, so they are tracked only by pointer, in
            // replacedBy.
            if (id != kABRecordInvalidID) {
                mergedIDs.insert(id);
                tally.takenBy[id] = outcome.target;
            }
            tally.replacedBy[member.get()] = outcome.target;
            ++tally.pendingRemoved;
            // Saving in the middle of a bucket loses nothing, because the target was complete
            // before the first removal. With batches of 101, a bucket of 250 merged members is
            // saved after 101 and 202 removals, and the last 48 wait for the next save.
            if (++pending < MergeContactTableViewController::kSaveEvery) continue;
            pending = 0;
            if (!saveNow()) return false;
        }
        return true;
    }

    // Writes everything unsaved in the handle, not just this merger's part, through the save
    // function if one is set. Only then do the pending counts become final.
    bool saveNow() {
        NSError error;
        const bool ok = save ? save(run.addressBook, &error) : ABAddressBookSave(run.addressBook, &error);
        if (ok) {
            tally.removed += tally.pendingRemoved;
            tally.made += tally.pendingMade;
            tally.pendingRemoved = tally.pendingMade = 0;
            return true;
        }
        // The revert also undoes the unsaved merges of earlier groups, so the tally's maps no
        // longer match the book. The caller has to end the job on false and not merge on with this
        // handle.
        ABAddressBookRevert(run.addressBook);
        saveFailed = true;
        saveError = error;
        return false;
    }
};

} // namespace

// Merges one bucket outside a list job. The job is local and serves only as state for the merger,
// so its tally is dropped at the end. Apart from full batches nothing is saved here: the changes
// stay in the handle that was passed in.
bool MergeContactTableViewController::mergeContactsInSourceWithLinkedPersonInAddressBook(
    const std::vector<ABRecordID>& members, const ABRecordRef& source, const ABRecordRef& linkedPerson,
    const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    MergeJob job(addressBook, theMergeAction, memoryWarnings.token(), !app || app->deleteLinkedCard);
    BucketMerger merger{*this, job.run, job.mergedIDs, job.tally, nullptr, nullptr, mergeSave, job.saveFailed,
                        job.saveError};
    return merger.merge(members, source, linkedPerson);
}

namespace {
// The group's contacts in bucket order: members, then each bucket's linked card.
std::vector<ABRecordID> contactsOfGroup(const MergeListEntry& group) {
    // An id is listed once even if it is both member and linked card, as it is when linked cards
    // are merged away too. A negative linkedPersonID means that the bucket has no card.
    std::vector<ABRecordID> out;
    for (const Ref<DupWrapper>& bucket : group.buckets) {
        for (ABRecordID id : memberIDs(*bucket))
            if (!isMember(out, id)) out.push_back(id);
        if (bucket->linkedPersonID >= 0 && !isMember(out, bucket->linkedPersonID)) out.push_back(bucket->linkedPersonID);
    }
    return out;
}
} // namespace

// Merges one group and enters its result in the report. False means only that a save failed;
// conflicts and lone contacts are reported and the job goes on.
bool MergeContactTableViewController::mergeGroup(const MergeListEntry& group, MergeJob& job) {
    MergeTally& tally = job.tally;
    tally.beginGroup();
    // A member an earlier group took: the group is merged again around the contact it joined.
    if (!job.claimed)
        for (ABRecordID id : contactsOfGroup(group))
            if (ABRecordRef taker = tally.takerOf(id)) return mergeGroupAgain(group, job, taker);
    BucketMerger merger{*this, job.run, job.mergedIDs, tally, job.claimLock, job.claimed, mergeSave, job.saveFailed,
                        job.saveError};
    const bool ok = mergeGroupBuckets(group, job.addressBook, job.deleteLinkedCard, job.run.stop, job.mergedIDs,
                                      [&](const std::vector<ABRecordID>& ids, const ABRecordRef& source,
                                          const ABRecordRef& target) { return merger.merge(ids, source, target); });
    // One result for each group, with a conflict going first: a group that has both a conflict and
    // a lone member is reported as a conflict.
    if (tally.conflict) {
        tally.report.leave(tally.conflictLeft, MergeReport::Why::Conflict);
    } else if (!tally.aloneLeft.empty()) {
        // Alone because another group's preview took the others, or because they are gone.
        ABRecordRef previewed;
        // Searches group.ids and not the buckets, because regrouping already left the previewed
        // members out of those. The loop stops at the first previewed contact still in the book,
        // whose name goes into the report; if there is none, previewed ends up null.
        if (theMergeEngine && group.ids)
            for (ABRecordID id : *group.ids)
                if (theMergeEngine->alreadyProcessedContact(id) &&
                    (previewed = ABAddressBookGetPersonWithRecordID(job.addressBook, id)))
                    break;
        if (previewed)
            tally.report.leave(tally.aloneLeft, MergeReport::Why::TakenByPreview, MergeReport::nameOf(previewed));
        else
            tally.report.leave(tally.aloneLeft, MergeReport::Why::AloneLeft);
    } else {
        ++tally.report.mergedGroups;
    }
    return ok;
}

// Merges the rest of a group into the contact that already took one of its members. Used only in
// the one-thread form, hence the mergers without a claim set. False again means a failed save.
bool MergeContactTableViewController::mergeGroupAgain(const MergeListEntry& group, MergeJob& job,
                                                      const ABRecordRef& taker) {
    MergeTally& tally = job.tally;
    BucketMerger merger{*this, job.run, job.mergedIDs, tally, nullptr, nullptr, mergeSave, job.saveFailed,
                        job.saveError};
    // Compared by contact, not by id: several ids of the group may lead to the same taker, which
    // must be handled once. The taker is entered first, so it is never merged into itself.
    std::unordered_set<const ABRecord*> seen{taker.get()};
    std::unordered_set<ABRecordID> keptLinked;
    if (!job.deleteLinkedCard)
        for (const Ref<DupWrapper>& bucket : group.buckets)
            if (bucket->linkedPersonID >= 0) keptLinked.insert(bucket->linkedPersonID);
    std::vector<std::string> unlike, linked;
    const ABRecordRef takerSource = ABPersonCopySource(taker);
    for (ABRecordID id : contactsOfGroup(group)) {
        // The taker is asked first, since a merged id is no longer in the book. Only an id this
        // job did not merge is looked up there.
        ABRecordRef contact = tally.takerOf(id);
        if (!contact) contact = ABAddressBookGetPersonWithRecordID(job.addressBook, id);
        if (!contact || !seen.insert(contact.get()).second) continue;
        if (keptLinked.count(id)) {
            linked.push_back(MergeReport::nameOf(contact));
            continue;
        }
        // One by one, so that each is tested against what the contact holds by then.
        if (!isPersonDuplicatedSecondPerson(taker, contact)) {
            unlike.push_back(MergeReport::nameOf(contact));
            continue;
        }
        // Goes past merge() and its minimum of two contacts: with the taker as target, a single
        // contact is enough.
        if (!merger.mergeInto({contact}, takerSource, taker)) return false;
    }
    if (!unlike.empty()) tally.report.leave(unlike, MergeReport::Why::NoLongerAlike, MergeReport::nameOf(taker));
    if (tally.conflict) tally.report.leave(tally.conflictLeft, MergeReport::Why::Conflict);
    if (!linked.empty()) tally.report.leave(linked, MergeReport::Why::LinkedCardKept);
    // The group counts as merged only if nobody was left out. Otherwise it may get several entries
    // above, one for each reason.
    if (unlike.empty() && linked.empty() && !tally.conflict) ++tally.report.mergedGroups;
    return true;
}

// Decides which contacts go together and into what, and leaves the doing to the step it is given.
// The job passes a step that merges, groupsNotCarriedForGroup one that only looks, so both follow
// the same choices. A null target asks for a new contact in the given source. A stop between
// buckets returns true, as it is not a failure.
bool MergeContactTableViewController::mergeGroupBuckets(const MergeListEntry& group, const ABAddressBookRef& book,
                                                        bool deleteLinkedCard, const StopToken& stop,
                                                        const std::unordered_set<ABRecordID>& alreadyMerged,
                                                        const GroupMergeStep& merge) {
    ABRecordRef linkedCard;                 // the group's linked card
    std::vector<ABRecordID> collected;      // members of a group over several sources
    std::vector<ABRecordRef> collectedSources;
    const bool single = group.buckets.size() == 1;
    for (const Ref<DupWrapper>& bucket : group.buckets) {
        if (stop.stopRequested()) return true;
        ABRecordRef source = ABAddressBookGetSourceWithRecordID(book, bucket->sourceID);
        const std::vector<ABRecordID> ids = memberIDs(*bucket);
        ABRecordRef bucketLinked = bucket->linkedPersonID >= 0
                                       ? ABAddressBookGetPersonWithRecordID(book, bucket->linkedPersonID)
                                       : nullptr;
        if (deleteLinkedCard || bucket->linkedPersonID < 0) {
            if (bucketLinked) linkedCard = bucketLinked;
            if (single) {
                // A group within one source is merged there into a new contact, without looking at
                // the default source.
                if (!merge(ids, source, nullptr)) return false;
            } else {
                // Members from several sources wait until each bucket has been seen, because the
                // linked card that should receive them may sit in a later bucket.
                collected.insert(collected.end(), ids.begin(), ids.end());
                if (source) collectedSources.push_back(source);
            }
        } else {
            if (bucketLinked) linkedCard = bucketLinked;
            // The kept card takes its own bucket's members at once. With bucket A holding {1, 2}
            // and bucket B holding {5} and the kept card 9, 5 goes into 9 here, and 1 and 2 follow
            // at the end, whichever bucket comes first.
            if (!ids.empty() && bucketLinked && !merge(ids, source, bucketLinked)) return false;
        }
    }
    if (collected.empty()) return true;
    if (stop.stopRequested()) return true;

    ABRecordRef defaultSource = ABAddressBookCopyDefaultSource(book);
    // The linked card is to go as well, so another home is looked for first. With default source 0
    // and members 4 (source 2), 7 (source 0) and 8 (source 2), 7 becomes the target and {4, 8} go
    // into it.
    if (linkedCard && deleteLinkedCard) {
        // A member of the default source receives the others.
        ABRecordRef target;
        const ABRecordID defaultID = ABRecordGetRecordID(defaultSource);
        for (auto it = collected.begin(); it != collected.end(); ++it) {
            ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, *it);
            // A member merged earlier cannot receive anything, so the search passes over it and
            // takes the next one in the default source.
            if (!person || alreadyMerged.count(*it)) continue;
            ABRecordRef own = ABPersonCopySource(person);
            if (own && ABRecordGetRecordID(own) == defaultID) {
                target = person;
                // The target leaves the list of contacts to be merged into it. The erase makes the
                // iterator invalid, so the loop has to end right here.
                collected.erase(it);
                break;
            }
        }
        const ABRecordID linkedID = ABRecordGetRecordID(linkedCard);
        if (target) return merge(collected, defaultSource, target);
        // No member lives in the default source: every member still goes somewhere.
        if (isMember(collected, linkedID))
            return merge(collected, theUtilities->getSourceFromSetDefaultSource(collectedSources, defaultSource),
                         nullptr);
        // The card is not among the members, so it can serve as the target without being removed
        // by its own merge.
        return merge(collected, ABPersonCopySource(linkedCard), linkedCard);
    }
    if (linkedCard) return merge(collected, ABPersonCopySource(linkedCard), linkedCard);
    return merge(collected, theUtilities->getSourceFromSetDefaultSource(collectedSources, defaultSource), nullptr);
}

// Tells which group memberships a merge would lose, without changing the book: the regrouping and
// the choice of targets run as in the job, but the step given to them only collects names. The
// list is empty without a handle or when none of the contacts can be placed in a bucket.
std::vector<GroupNotCarried> MergeContactTableViewController::groupsNotCarriedForGroup(
    const std::vector<ABRecordID>& ids, const ABAddressBookRef& addressBook) {
    std::vector<GroupNotCarried> out;
    if (!addressBook) return out;
    std::vector<MergeListEntry> groups(1);
    groups[0].ids = std::make_shared<std::vector<ABRecordID>>(ids);
    handleLinkedContactInAddressBookForSender(groups, addressBook, true);
    if (groups.empty()) return out;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    ContactMergeRun run(addressBook, theMergeAction);
    // The merges the job would make, each told where its contacts go.
    mergeGroupBuckets(groups[0], addressBook, !app || app->deleteLinkedCard, StopToken(), {},
                      [&](const std::vector<ABRecordID>& members, const ABRecordRef& source, const ABRecordRef& target) {
                          // With a target, its own source decides where the values end up; the
                          // source passed along counts only for a new contact.
                          const ABRecordRef into = target ? ABPersonCopySource(target) : source;
                          const ABRecordID intoID = into ? ABRecordGetRecordID(into) : kABRecordInvalidID;
                          std::vector<ABRecordID> all = members;
                          if (target) all.push_back(ABRecordGetRecordID(target));
                          for (ABRecordID id : all)
                              for (const ABRecordRef& g : run.groupsOf(id)) {
                                  const ABRecordRef own = ABGroupCopySource(g);
                                  // A group of the destination source can keep its member, and so
                                  // can one with a namesake there. If three members are in
                                  // "Family" of source 2 and move to source 0, which has no
                                  // "Family", the group is listed once, because equal entries are
                                  // dropped below.
                                  if ((own ? ABRecordGetRecordID(own) : kABRecordInvalidID) == intoID) continue;
                                  const std::optional<std::string> name = ABRecordCopyStringValue(g, kABGroupNameProperty);
                                  if (run.groupNamedInSource(name, intoID)) continue;
                                  GroupNotCarried lost{name.value_or(""),
                                                       ABRecordCopyStringValue(own, kABSourceNameProperty).value_or("")};
                                  if (std::find(out.begin(), out.end(), lost) == out.end()) out.push_back(lost);
                              }
                          return true;
                      });
    return out;
}

// ---------------------------------------------------------------------------------------------
// The jobs

std::vector<MergeListEntry> MergeContactTableViewController::listCopyOnMainThread(MergeResultList::Form* form) {
    std::vector<MergeListEntry> copy;
    // The list is read on the main thread, where installMergeOutcome also changes it. The call
    // waits, so the copy is complete on return and the references captured here stay valid.
    performSelectorOnMainThread([&] {
        copy = duplicatedContactArray.entries();
        if (form) *form = duplicatedContactArray.form();
    }, true);
    return copy;
}

// Replaces the shown list with what is left to do. The call does not wait, so the outcome is moved
// into the block, which must not refer to anything on the job's stack.
void MergeContactTableViewController::installMergeOutcome(MergeJobOutcome outcome) {
    performSelectorOnMainThread([this, outcome = std::move(outcome)]() mutable {
        duplicatedContactArray.clear();
        for (MergeListEntry& e : outcome.remaining) {
            // Buckets hold records of the job's handle and a sorting that the merge has outdated.
            // Only the ids go back on the list; the next job sorts them anew.
            e.buckets.clear();
            if (e.ids) duplicatedContactArray.appendGroup(*e.ids);
            else if (e.extensive) duplicatedContactArray.appendExtensive(e.extensive);
        }
        lastMergeReport = std::move(outcome.report);
        if (outcome.saveFailed)
            if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
                app->showWarningMessage1AndMsg2(NSLocalizedString("The address book could not be saved."),
                                                outcome.saveError.localizedDescription);
    }, false);
}

void MergeContactTableViewController::doActualCleanMergeWorkInAddressBook(const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    hasTakenMergedAction = true;
    // The token is fetched before the list is read, so a memory warning during the preparation
    // also stops the job, at its first group.
    StopToken stop = memoryWarnings.token();
    if (app) app->isWorkingOnAddressbook = true;
    std::vector<MergeListEntry> groups = listCopyOnMainThread(nullptr);
    MergeJobOutcome outcome;
    if (!groups.empty()) {
        // Regrouping drops groups from the list. The full list is kept for the report, which
        // accounts for each listed group, and for putting groups back after a failed save.
        const std::vector<MergeListEntry> original = groups;
        const long before = ABAddressBookGetPersonCount(addressBook);
        handleLinkedContactInAddressBookForSender(groups, addressBook);
        isMemoryWarning = false;
        MergeJob job(addressBook, theMergeAction, stop, !app || app->deleteLinkedCard);
        MergeReport& report = job.tally.report;
        report.listedGroups = (long)original.size();
        report.before = before;
        // The groups the regrouping left out: merged in their preview, or gone.
        std::unordered_set<uint64_t> regrouped;
        for (const MergeListEntry& g : groups) regrouped.insert(g.groupID);
        for (const MergeListEntry& g : original) {
            if (regrouped.count(g.groupID) || !g.ids) continue;
            const bool live = std::any_of(g.ids->begin(), g.ids->end(), [&](ABRecordID id) {
                return ABAddressBookGetPersonWithRecordID(addressBook, id) != nullptr;
            });
            if (live) ++report.mergedGroups; // its preview is committed at the job's end
            else report.leave({}, MergeReport::Why::Gone);
        }
        size_t done = 0;
        // done is left at the first group not finished. A stop noticed inside mergeGroup still
        // returns true, so that group counts as handled and the names below start with the one
        // after it.
        for (; done < groups.size(); ++done) {
            if (stop.stopRequested()) break;
            postProgress(done + 1, groups.size());
            if (!mergeGroup(groups[done], job)) break;
            if (afterMergedGroup) afterMergedGroup(done, groups.size());
        }
        // After a failed save these groups are not reported as stopped: the report is dropped and
        // the list itself shows what remains.
        if (done < groups.size() && !job.saveFailed)
            for (size_t i = done; i < groups.size(); ++i) {
                std::vector<std::string> names;
                for (ABRecordID id : groups[i].shownIDs())
                    names.push_back(MergeReport::nameOf(ABAddressBookGetPersonWithRecordID(addressBook, id)));
                report.leave(std::move(names), MergeReport::Why::Stopped);
            }
        // The job's final save, here so that a failure keeps the groups listed.
        BucketMerger final{*this, job.run, job.mergedIDs, job.tally, nullptr, nullptr, mergeSave, job.saveFailed,
                           job.saveError};
        // Takes in the groups whose removals never filled a batch. It has to come before the
        // totals are copied, since saveNow is what turns pending counts into removed and made.
        if (!job.saveFailed && ABAddressBookHasUnsavedChanges(addressBook)) final.saveNow();
        report.removed = job.tally.removed;
        report.made = job.tally.made;
        if (!job.saveFailed) outcome.report = report;
        if (job.saveFailed) {
            outcome.saveFailed = true;
            outcome.saveError = job.saveError;
            // The groups whose contacts are still in the book stay listed, to be merged again.
            for (const MergeListEntry& e : original) {
                int live = 0;
                if (e.ids)
                    for (ABRecordID id : *e.ids)
                        if (ABAddressBookGetPersonWithRecordID(addressBook, id)) ++live;
                // The handle is back at the last saved state, which tells the groups apart. A
                // group {1, 2, 3} whose merge was saved into a new contact has 0 live ids and
                // goes; one that was reverted has 3 and stays listed.
                if (live >= 2) outcome.remaining.push_back(e);
            }
        }
    }
    installMergeOutcome(std::move(outcome));
    if (app) app->isWorkingOnAddressbook = false;
}

// Deletes the repeated values found in single contacts, each tested again just before it goes, and
// writes all of them in one save at the end. No contact is merged or removed here.
void MergeContactTableViewController::doActualExtensiveCleanWork_InAddressBook(const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    hasTakenMergedAction = true;
    if (app) app->isWorkingOnAddressbook = true;
    std::vector<MergeListEntry> entries = listCopyOnMainThread(nullptr);
    MergeJobOutcome outcome;
    if (!entries.empty()) {
        for (size_t n = 0; n < entries.size(); ++n) {
            postProgress(n + 1, entries.size());
            const Ref<ExtensiveDupWrapper>& wrapper = entries[n].extensive;
            if (!wrapper) continue;
            ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, wrapper->personID);
            if (!person) continue;
            for (const RepeatedValueEntry& repeat : wrapper->propertyAndIndexArray) {
                // Read again for each entry, because an earlier removal from the same property
                // shifts the positions. The entry therefore names its value by identifier, and the
                // index is looked up afresh.
                ABMultiValueRef values = ABRecordCopyMultiValue(person, repeat.propertyID);
                if (ABMultiValueGetCount(values) == 0) continue;
                const long index = ABMultiValueGetIndexForIdentifier(values, repeat.valueID);
                if (index < 0) continue;
                // Only a repeat goes: an equal value must still be in the contact before it.
                // The search for repeated values decides, over the values up to this one.
                ABRecordRef probe = ABPersonCreate();
                ABMutableMultiValueRef upTo = ABMultiValueCreateMutable(values->propertyType());
                ABMultiValueIdentifier last = kABMultiValueInvalidIdentifier;
                // Adding gives each copied value a new identifier. After the loop, last belongs to
                // the copy of the value in question, so the result is compared with last and not
                // with repeat.valueID.
                for (long i = 0; i <= index; ++i)
                    ABMultiValueAddValueAndLabel(upTo, ABMultiValueCopyValueAtIndex(values, i),
                                                 ABMultiValueCopyLabelAtIndex(values, i), &last);
                ABRecordSetValue(probe, repeat.propertyID, upTo);
                std::vector<Ref<ExtensiveDupWrapper>> found;
                theUtilities->getDuplicatePropertyForPersonInArray(probe, found);
                // With numbers A, B, A and the third one listed, the probe holds all three and the
                // last is found to repeat the first, so it goes. If the first A was deleted
                // meanwhile, the probe holds B, A, nothing repeats, and the value stays.
                const bool repeated = !found.empty() && std::any_of(found.front()->propertyAndIndexArray.begin(),
                                                                    found.front()->propertyAndIndexArray.end(),
                                                                    [&](const RepeatedValueEntry& e) {
                                                                        return e.propertyID == repeat.propertyID &&
                                                                               e.valueID == last;
                                                                    });
                if (!repeated) continue;
                ABMutableMultiValueRef copy = ABMultiValueCreateMutableCopy(values);
                ABMultiValueRemoveValueAndLabelAtIndex(copy, index);
                ABRecordSetValue(person, repeat.propertyID, copy);
            }
        }
        // Nothing is merged with this job; it supplies the run and tally that a BucketMerger needs
        // for its save. The error goes straight into the outcome.
        MergeJob job(addressBook, theMergeAction, StopToken(), true);
        BucketMerger saver{*this, job.run, job.mergedIDs, job.tally, nullptr, nullptr, mergeSave, outcome.saveFailed,
                           outcome.saveError};
        // A failed save undoes the removals in all contacts at once, so the whole list is shown
        // again.
        if (!saver.saveNow()) outcome.remaining = entries;
    }
    installMergeOutcome(std::move(outcome));
    if (app) app->isWorkingOnAddressbook = false;
}

// Splits the list into full chunks for the global queue and merges the remainder on the calling
// thread. Were kChunkGroups 10, 25 groups would give two queued chunks, and groups 20 to 24 would
// run here. It returns only when the chunks are done.
void MergeContactTableViewController::doActualCleanMergeWork_Concurrently_InAddressBook(
    const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    hasTakenMergedAction = true;
    StopToken stop = memoryWarnings.token();
    if (app) app->isWorkingOnAddressbook = true;
    std::vector<MergeListEntry> groups = listCopyOnMainThread(nullptr);
    MergeJobOutcome outcome;
    if (!groups.empty()) {
        handleLinkedContactInAddressBookForSender(groups, addressBook);
        isMemoryWarning = false;
        const bool deleteLinked = !app || app->deleteLinkedCard;
        const int policy = theMergeAction;
        std::mutex lock; // guards claimed, done, failure and the condition below
        std::condition_variable finished;
        std::unordered_set<ABRecordID> claimed;
        // Set to the full number before the first dispatch. Counted up during the loop instead, it
        // could fall to 0 while chunks were still to be started.
        size_t chunksLeft = groups.size() / kChunkGroups;
        // Raised by several threads without the lock. It counts the groups begun, so progress
        // follows the work as a whole and not the position in the list.
        std::atomic<size_t> groupsDone{0};
        const size_t total = groups.size();

        // Each call has a job of its own, so tally and merged ids are never shared between
        // threads. Only the claimed ids and the outcome are, both under the lock. A failed save
        // ends its own chunk, while the others go on.
        auto runGroups = [&](size_t from, size_t to, const ABAddressBookRef& book, bool saveAtEnd) {
            MergeJob job(book, policy, stop, deleteLinked);
            job.claimLock = &lock;
            job.claimed = &claimed;
            for (size_t i = from; i < to && !stop.stopRequested(); ++i) {
                postProgress(++groupsDone, total);
                if (!mergeGroup(groups[i], job)) break;
            }
            if (saveAtEnd && !job.saveFailed && ABAddressBookHasUnsavedChanges(book)) {
                BucketMerger saver{*this, job.run, job.mergedIDs, job.tally, nullptr, nullptr, mergeSave, job.saveFailed,
                                   job.saveError};
                saver.saveNow();
            }
            if (job.saveFailed) {
                std::lock_guard<std::mutex> g(lock);
                outcome.saveFailed = true;
                outcome.saveError = job.saveError;
            }
        };
        const size_t whole = groups.size() / kChunkGroups;
        for (size_t c = 0; c < whole; ++c) {
            // c is copied because the loop changes it. The rest is captured by reference, which
            // holds only because this function waits below before its locals go.
            dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [&, c] {
                // An address book handle may be used by one thread only, so each chunk opens its
                // own and saves it itself.
                ABAddressBookRef own = app ? app->copyMyAddressBook() : ABAddressBookCreate();
                runGroups(c * kChunkGroups, (c + 1) * kChunkGroups, own, true);
                std::lock_guard<std::mutex> g(lock);
                // Counted and signalled under the lock, so the waiting thread cannot return and
                // destroy the condition while it is still being notified.
                if (--chunksLeft == 0) finished.notify_all();
            });
        }
        runGroups(whole * kChunkGroups, groups.size(), addressBook, false);
        std::unique_lock<std::mutex> g(lock);
        // The condition is tested before waiting, so with no full chunk, or with all of them
        // finished already, this passes at once.
        finished.wait(g, [&] { return chunksLeft == 0; });
    }
    installMergeOutcome(std::move(outcome));
    if (app) app->isWorkingOnAddressbook = false;
}
