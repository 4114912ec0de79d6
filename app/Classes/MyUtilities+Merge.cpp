// The merge of contacts selected on the contact lists, and linked cards in a list of rows.
#include "Classes/MyUtilities.h"

#include <unordered_set>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/DupWrapper.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeReport.h"
#include "foundation/NSBundle.h"

namespace {

// Null as long as there is no application delegate, so callers have to test the result or pass it
// to a method that does.
ABAddressBookRef sharedBook() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->addressBook : nullptr;
}

} // namespace

void MyUtilities::handleLinkedContactForMerge(std::vector<MergeRequestGroup>& request) {
    handleLinkedContactForMergeInAddressBook(request, sharedBook());
}

// Each plain list of contacts is replaced by one bucket for each source, since a merge works
// within a single source. Contacts from sources 1, 2, 1 become two buckets, the first with the
// first and third contact. Groups and buckets keep the order in which they are first met.
void MyUtilities::handleLinkedContactForMergeInAddressBook(std::vector<MergeRequestGroup>& request,
                                                           const ABAddressBookRef& book) {
    std::vector<MergeRequestGroup> groups;
    // The swap empties the request, which is then refilled from the local copy, so no group is
    // added to the vector being walked.
    groups.swap(request);
    const ABRecordRef defaultSource = book ? ABAddressBookCopyDefaultSource(book) : nullptr;
    for (MergeRequestGroup& group : groups) {
        // A group that is not a plain list is handed on untouched, so a second call on the same
        // request changes nothing.
        const auto* people = std::get_if<std::vector<ABRecordRef>>(&group);
        if (!people) {
            request.push_back(std::move(group));
            continue;
        }
        std::vector<Ref<DupWrapper>> buckets;
        for (const ABRecordRef& person : *people) {
            if (!person) continue;
            ABRecordRef source = ABPersonCopySource(person);
            // A contact that names no source is counted with the default source, and so shares a
            // bucket with the contacts that name it. If there is no default either, the invalid id
            // serves as the key of a bucket without a source.
            if (!source) source = defaultSource;
            const ABRecordID sourceID = source ? ABRecordGetRecordID(source) : kABRecordInvalidID;
            auto it = std::find_if(buckets.begin(), buckets.end(), [&](const Ref<DupWrapper>& b) {
                return (b->source ? ABRecordGetRecordID(b->source) : kABRecordInvalidID) == sourceID;
            });
            if (it == buckets.end()) {
                auto bucket = std::make_shared<DupWrapper>();
                bucket->source = source;
                buckets.push_back(bucket);
                // Adding to the vector can move its elements, so the iterator is set anew before
                // it is used.
                it = buckets.end() - 1;
            }
            (*it)->arrayOfDupsInSource.push_back(person);
        }
        // A list that was empty or held only null entries disappears from the request.
        if (!buckets.empty()) request.push_back(std::move(buckets));
    }
}

bool MyUtilities::mergeContactsInSourceWithLinkedPerson(const std::vector<ABRecordRef>& people,
                                                        const ABRecordRef& source, const ABRecordRef& linkedPerson) {
    return mergeContactsInSourceWithLinkedPersonInAddressBook(people, source, linkedPerson, sharedBook());
}

// The merged contact and the removal of its inputs reach the book in one save, and a failure on
// the way reverts the book. The revert drops every unsaved change in it, so a caller must save its
// own edits first.
bool MyUtilities::mergeContactsInSourceWithLinkedPersonInAddressBook(const std::vector<ABRecordRef>& people,
                                                                     const ABRecordRef& source,
                                                                     const ABRecordRef& linkedPerson,
                                                                     const ABAddressBookRef& book,
                                                                     const AddressBookSave& save, NSError* error,
                                                                     MergeReport* report) {
    NSError ignored;
    // With a null error pointer the messages go to a local object, so the code below can write
    // them without a test.
    NSError& failure = error ? *error : ignored;
    if (!book) {
        failure = NSError::make("Quillbook", 1, NSLocalizedString("The contacts could not be merged."));
        return false;
    }
    // The rules are the Merge tab's; they read nothing of the tab but the run given here.
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    Ref<MergeContactTableViewController> rules = app ? app->theMergeViewController : nullptr;
    if (!rules) rules = std::make_shared<MergeContactTableViewController>();
    // "Merge and save conflicts in Note" for this merge only, and a stop token of its own: a
    // memory warning heard before does not cut it short.
    ContactMergeRun run(book, 1, StopToken{});
    // Counted before the merge, which may already add a new contact to the book.
    const long before = report ? ABAddressBookGetPersonCount(book) : 0;
    BucketMergeOutcome outcome = rules->mergeBucketWithSourceAndLinkedPerson(people, source, linkedPerson, run);
    if (!outcome.target) {
        ABAddressBookRevert(book);
        failure = NSError::make("Quillbook", 1, NSLocalizedString("The contacts could not be merged."));
        return false;
    }
    // The inputs leave in the same save that writes the merged contact, so no input is gone
    // before its values are stored.
    long removed = 0;
    // The target can be one of the inputs and must then stay. Only removals that succeed are
    // counted.
    for (const ABRecordRef& member : outcome.merged)
        if (member != outcome.target && ABAddressBookRemoveRecord(book, member)) ++removed;
    // A save function given by the caller replaces the book's own save and must set the error
    // itself when it fails, as nothing is filled in for it here.
    const bool saved = save ? save(book, &failure) : ABAddressBookSave(book, &failure);
    if (!saved) {
        ABAddressBookRevert(book);
        return false;
    }
    // The report changes only after a successful save. With 100 contacts, three merged into a new
    // one give removed 3, made 1 and after 98; merged into one of the three they give removed 2,
    // made 0 and again 98.
    if (report) {
        report->listedGroups += 1;
        report->mergedGroups += 1;
        // A negative value means not yet set, so over several merges this stays the count before
        // the first one.
        if (report->before < 0) report->before = before;
        report->removed += removed;
        report->made += outcome.newTarget ? 1 : 0;
        report->after = ABAddressBookGetPersonCount(book);
        report->notCarriedOver(outcome.notCarried);
    }
    return true;
}

// No card of a linked set keeps its row, not even one to stand for the rest. Without a book the
// rows stay as they are.
void MyUtilities::handleLinkedContact(std::vector<Ref<DisplayListEntry>>& rows) {
    ABAddressBookRef book = sharedBook();
    if (!book) return;
    std::unordered_set<ABRecordID> linked;
    for (const ABRecordRef& person : ABAddressBookCopyArrayOfAllPeople(book)) {
        // A card already found through another one needs no lookup of its own, as its whole set
        // was entered then.
        if (linked.count(ABRecordGetRecordID(person))) continue;
        std::vector<ABRecordRef> cards = ABPersonCopyArrayOfAllLinkedPeople(person);
        if (cards.size() > 1)
            for (const ABRecordRef& card : cards) linked.insert(ABRecordGetRecordID(card));
    }
    // Null rows are kept.
    std::erase_if(rows, [&](const Ref<DisplayListEntry>& row) { return row && linked.count(row->personRecordID); });
}
