#pragma once
// The Duplicates tab: finds exact duplicates and contacts without a name, a phone number or an
// e-mail address, and removes them.
//
// Every search and the removal run as a job on a thread of their own with an address-book
// handle of their own. A job builds its result privately; its end, handled on the main thread
// (action), installs the result in the list that the screen shows.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/ContactPropertyTables.h"
#include "Classes/MyUtilities.h"
#include "Classes/duplicates/DuplicateRemover.h"
#include "Classes/duplicates/ExactDuplicateFinder.h"
#include "addressbookui/ABPersonViewController.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UITableViewController.h"

class DuplicatesCleanerTableViewController : public UITableViewController,
                                             public UIActionSheetDelegate,
                                             public ABPersonViewControllerDelegate {
public:
    // Job codes (typeOfWork).
    enum : int {
        kFindExactDuplicates = 1,
        kRemoveListedContacts = 2,
        kFindWithoutNameEmailAndPhone = 15,
        kFindWithoutNames = 16,
        kFindWithoutPhoneNumbers = 17,
        kFindWithoutEmailAddresses = 18,
        kFindWithoutEmailAndPhone = 19,
    };

    ~DuplicatesCleanerTableViewController() override;

    // initWithNibName:bundle: with the interface file "DuplicatesCleanerTableViewController".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;

    // --- The table: a summary row, then one row per listed contact ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;

    // --- Buttons and sheets ---
    // "Find": the access check, then the sheet of the six searches.
    void findDuplicatedContacts_1();
    // "Remove": the confirmation, when the list is not empty.
    void cleanDuplicatedContacts();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // Start the exact find (code 1) or the search of the code already chosen (15 to 19).
    void findDuplicatedContacts();
    void findNoNameContacts();
    // The help screen of the tab.
    void infoButtonAction();
    // The common warning with the localized "Contacts"; nothing calls it.
    void warningAction();
    // Tapping a value in the contact viewer does nothing.
    bool personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
        ABPersonViewController& personViewController, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;

    // --- Jobs ---
    // The body of every job's thread.
    void performAction();
    // The property tables of the exact-duplicate test, built afresh.
    void prepareDictionaries();
    // Called by a job: stores how far it is (done of total) and posts updateProgressView.
    void postProgress(size_t done, size_t total);
    // Shows floatProgressView in the bar and the label (main thread).
    void updateProgressView();
    // The end of a job (main thread).
    void action();
    // Rebuilds the All Contacts display list from the shared handle (main thread).
    void refreshAllContactView();
    // " A B": a blank and the name of each group of allGroupList that holds the entry's contact.
    static std::string groupsBelongTo(const DisplayListEntry& entry);

    // Job operations, on the job's thread with its handle.
    void doActualFindWork_InAddressBook(const ABAddressBookRef& addressBook);  // linked cards like others
    void doActualFindWork1_InAddressBook(const ABAddressBookRef& addressBook); // keeps linked cards
    void doActualFindNoNameWorkInAddressBook(int code, const ABAddressBookRef& addressBook);
    void doActualCleanWork_InAddressBook(const ABAddressBookRef& addressBook);
    bool isPersonDuplicatedSecondPersonInAddressBook(ABRecordID first, ABRecordID second,
                                                     const ABAddressBookRef& addressBook);
    static bool compareDatesAndDate2(const std::optional<NSDate>& date1, const std::optional<NSDate>& date2);

    // --- State ---
    // The job last chosen (1 exact find, 2 removal, 15-19 the other finds); 0 until the first.
    // Kept after the job ends. Read across threads.
    std::atomic<int> typeOfWork{0};
    // From the start of a job until its end has been handled on the main thread.
    std::atomic<bool> progressShowing{false};
    // Set by a memory warning; the exact finds and the removal stop at it.
    std::atomic<bool> isMemoryWarning{false};
    // Record id at which the next exact find resumes; 0 for the start. Main thread.
    ABRecordID lastFoundDupID = 0;
    // Fraction of the job done, as last posted, and the same as a whole percentage counted in
    // integers (done * 100 / total), so that 53 of 100 shows 53%.
    std::atomic<float> floatProgressView{0};
    std::atomic<int> progressPercentage{0};
    // The contacts proposed for removal: rows of the All Contacts tab's display list. Changed
    // on the main thread only.
    std::vector<Ref<DisplayListEntry>> duplicatedContactArray;
    // "Find" and "Remove".
    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    Ref<UIProgressView> progressBar;
    Ref<UILabel> progressLabel;
    Ref<UIActionSheet> findActionSheet;
    Ref<UIActionSheet> removeActionSheet;
    Ref<MyUtilities> theUtilities;
    ContactPropertyTable personDictionary;
    ContactPropertyTable multiValueStringPropertyDictionary;
    ContactPropertyTable multiValueDictionaryPropertyDictionary;
    // Filled by the duplicate-criteria screen only.
    ContactPropertyTable personDictionaryFromSetup;
    ContactPropertyTable multiValueStringPropertyDictionaryFromSetup;
    ContactPropertyTable multiValueDictionaryPropertyDictionaryFromSetup;

    // How the removal job saves its handle (ABAddressBookSave unless replaced; tests replace it).
    DuplicateRemover::SaveFunction removalSave;

private:
    struct WalkStart;
    // The first steps of a search job, run on the main thread while the job waits: the shared
    // people list from the job's handle, the list emptied, the All Contacts list brought up to
    // date and taken for the walk.
    WalkStart prepareWalk(const ABAddressBookRef& addressBook, bool exactFind);
    void startJob(bool keepScreenAwake);
    void runExactFind(const ABAddressBookRef& addressBook, bool keepLinkedCards);
    // A job's result, installed at its end on the main thread.
    void postFoundList(std::vector<Ref<DisplayListEntry>> found, std::optional<ABRecordID> resumePoint);
    void installRemoval(RemovalOutcome outcome);
    ABRecordRef sharedPersonOfRow(long row) const;
};
