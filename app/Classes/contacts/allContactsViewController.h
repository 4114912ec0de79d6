#pragma once
// The All Contacts tab: every contact of the address book in letter sections with a section
// index and a search bar. A row's check button keeps the contact in the shared selection; a
// tap opens the contact; Add makes a new one; a swipe deletes one. The same class, with other
// flags set by its opener, is the contact check list of other screens.
//
// The display list is also what the duplicate finders walk. It is replaced whole by every
// rebuild, and a rebuild never changes a list the table is showing: the new lists are built
// on the calling thread from its own handle and put in place on the main thread.
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/contacts/ContactDatesOpener.h"
#include "Classes/duplicates/MergeReport.h"
#include "addressbook/AddressBook.h"
#include "addressbookui/ABNewPersonViewController.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UITableViewController.h"

class allContactsViewController;

// The outcome of a delete or merge of the selected contacts, handed from the job's worker to the
// main thread at its end.
struct ContactJobResult {
    int code = 0;                       // 2 delete, 12 merge
    std::vector<ABRecordID> removedIDs; // delete: the contacts whose removal was saved
    bool merged = false;                // merge: the merged contact and the removals were saved
    std::vector<std::string> failures;  // why saves failed (nothing of those was written)
    MergeReport report;                 // merge: what the saved merge did
};

class AllMyContactsViewControllerDelegate {
public:
    virtual ~AllMyContactsViewControllerDelegate() = default;
    virtual void selectContactsDidFinishSelectedArray(allContactsViewController& picker,
                                                      std::vector<ABRecordID>& selectedArray) {
        (void)picker; (void)selectedArray;
    }
};

class allContactsViewController : public UITableViewController,
                                  public UISearchBarDelegate,
                                  public ABNewPersonViewControllerDelegate,
                                  public UIActionSheetDelegate {
public:
    // The plain table style, the screen's own helper and the tab image.
    void init() override;

    // --- Lists ---
    Ref<DisplayList> displayList;         // the list shown; replaced whole by every rebuild
    Ref<UISearchBar> theSearchBar;        // the table's header view
    std::atomic<int> currentGroupId{-1};  // the group a picker fills; -1 for none
    std::vector<Ref<DisplayListEntry>> updatedArray; // rows toggled in a picker
    Ref<DisplayList> filteredListContent; // the search result
    Ref<DisplayList> savedContent;        // the search result when editing began
    bool searchMode = false;              // text is being typed
    bool groupMode = false;               // picker: mark the group's members
    bool forUnFiled = false;              // only the contacts in no group
    bool usedInAllContactsTabBar = false; // this instance is the tab itself
    Ref<MyUtilities> theUtilities;
    bool useFilteredList = false;         // rows come from filteredListContent

    // --- Jobs (2 delete, 3 rebuild, 12 merge of the selected contacts; kept after the job) ---
    std::atomic<int> typeOfWork{0};
    Ref<UIProgressView> progressBar;
    std::atomic<float> floatProgressView{0};
    Ref<UILabel> progressLabel;
    std::atomic<bool> progressShowing{false};
    std::atomic<bool> isMemoryWarning{false};
    // The address book changed: the list is rebuilt from a fresh handle when the tab next shows.
    std::atomic<bool> gotChangeCallBack{false};
    // The contact last opened in the person viewer; its row is brought up to date when the
    // tab appears again. -1 (or 0 at first) for none.
    std::atomic<int> personIdJustViewed{0};

    // --- Picker modes ---
    std::atomic<bool> usedForAddingDatesToCalendar{false};
    AllMyContactsViewControllerDelegate* theDelegate = nullptr;
    std::atomic<int> theTypeOfSelectWork{0};
    std::atomic<bool> canSelectAll{false};
    std::atomic<bool> hasSelectedAll{false};
    std::atomic<bool> useForSelectContacts{false};
    std::vector<ABRecordRef> preSelectedContacts;
    // The dates picker's opener (the contact dates screen), held strongly.
    Ref<ContactDatesOpener> addDatesViewController;
    // The "Select All" variant's controls.
    Ref<UISegmentedControl> cancelDoneControl;

    // Rebuilds displayList (and the filtered and saved lists) from `addressBook`; callable from
    // any thread. On a worker the lists are built there and put in place on the main thread,
    // which this call waits for.
    void setUpDisplayListForAddressBook(bool unfiled, const ABAddressBookRef& addressBook);
    // The filtered list and its saved copy become copies of every section of displayList.
    void setUpDisplayListForSearchInAddressBook(const ABAddressBookRef& addressBook);

    // The list the table shows now.
    const Ref<DisplayList>& shownList() const {
        return searchMode || useFilteredList ? filteredListContent : displayList;
    }

    // --- Buttons and jobs ---
    void addNew();
    // The Action button: the "Selected Contacts" sheet (Delete, Merge, and "Dates Into Calendar"
    // where the platform has the event store).
    void actionForSelectContacts();
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    Ref<UIActionSheet> selectedContactsSheet;
    // The worker of a job: the rebuild (3) builds from its own handle; the delete (2) and the
    // merge (12) work on the ids selected when the job started, through a handle of their own.
    void performAction(bool unfiled);
    // The end of the rebuild, on the main thread.
    void action();
    // Deletes the contacts with a save after each; progress is shown before each contact.
    // Worker thread (or main); changes no list the main thread reads.
    ContactJobResult doActualDeleteWork(const std::vector<ABRecordID>& ids);
    // Merges the contacts (two or more that still exist) into one new contact, in one save.
    ContactJobResult doActualMergeContactsWork(const std::vector<ABRecordID>& ids);
    // Main thread: the progress bar and its label from floatProgressView and progressPercent.
    void updateProgressView();
    std::atomic<int> progressPercent{0}; // whole percent done, (i + 1) * 100 / n
    // Main thread, at the end of a delete or merge (the tab's or a group members screen's): the
    // shared handle and lists are refreshed, the tab's list rebuilt, the selection thinned
    // (delete) or emptied (merge), and failed saves reported.
    static void finishContactJob(const ContactJobResult& result);
    // How the delete and merge jobs save their handle (ABAddressBookSave unless a test
    // replaces it).
    std::function<bool(const ABAddressBookRef&, NSError*)> contactJobSave;
    // "Dates Into Calendar": hands the shared selection itself to the contact dates screen,
    // presented in a navigation controller of its own.
    void presentContactDatesScreen();

    // --- Pickers ---
    void doneAndSave();
    void cancel();
    void segmentAction();
    void selectAllAction();

    // Routines that nothing calls: the groups of allGroupList holding the person, and the
    // earlier form of the merge of selected contacts (the same rules, saved as one change on
    // the shared handle).
    std::vector<ABRecordRef> groupsBelongToPerson(const ABRecordRef& person);
    bool mergeContactsInSourceWithLinkedPerson(const std::vector<ABRecordRef>& people, const ABRecordRef& source,
                                               const ABRecordRef& linkedPerson);
    // Writes the selected contacts' cards, in selection order, to Library/vCard.vcf (made
    // anew), logging each card; an id that names no contact is passed over. The selection is
    // emptied and the table reloaded. Nothing calls it.
    void generateVcard();

    // The properties the person viewer shows for a contact of a list, in this order.
    static const std::vector<ABPropertyID>& viewerProperties();

    // --- Table ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView& tableView) override;
    long tableViewSectionForSectionIndexTitleAtIndex(UITableView& tableView, const std::string& title,
                                                     long index) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView, UITableViewCellEditingStyle editingStyle,
                                                      NSIndexPath indexPath) override;
    void tableViewWillBeginEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidEndEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void setEditingAnimated(bool editing, bool animated) override;

    // --- Search bar ---
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;

    // --- New person ---
    void newPersonViewControllerDidCompleteWithNewPerson(ABNewPersonViewController& newPersonView,
                                                         const ABRecordRef& person) override;

    // --- Life cycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void didReceiveMemoryWarning() override;

    // What a rebuild reads of the screen and the shared state, taken on the main thread so a
    // worker never reads what the main thread may change.
    struct BuildInputs {
        bool unfiled = false;
        bool groupMode = false;
        ABRecordID currentGroupId = -1;
        bool useForSelectContacts = false;
        std::vector<ABRecordRef> preSelectedContacts;
    // The dates picker's opener (the contact dates screen), held strongly.
    Ref<ContactDatesOpener> addDatesViewController;
    // The "Select All" variant's controls.
    Ref<UISegmentedControl> cancelDoneControl;
        // The groups whose members the unfiled list leaves out, by record id.
        std::vector<ABRecordID> groupIds;
        // The dates picker's preselection: the ids its opener's list names.
        std::optional<std::vector<ABRecordID>> datesPreselection;
    };
    // Taken on the main thread (a worker waits for it).
    BuildInputs buildInputs(bool unfiled);
    // The lists of one rebuild, made on the calling thread from the inputs and `addressBook`.
    struct BuiltLists {
        Ref<DisplayList> displayList, filteredListContent, savedContent;
    };
    BuiltLists buildDisplayList(const BuildInputs& inputs, const ABAddressBookRef& addressBook) const;

    // updateTableView: (nothing calls it) makes the list of the given sections, keys in localized
    // order and each section's rows by name, and reloads; an empty dictionary changes nothing.
    void updateTableView(const std::map<std::string, std::vector<Ref<DisplayListEntry>>>& sections);

private:
    std::vector<ABRecordID> jobIds_; // the selection a delete or merge started with
    void startSelectionJob(int code);
    void endSelectionJob(const ContactJobResult& result);
    bool saveJobHandle(const ABAddressBookRef& book, NSError* error);
    void installLists(BuiltLists lists);
    void setNavigationButtonsEnabled(bool enabled);
    bool leftButtonEnabled();
    void deleteEntry(const Ref<DisplayListEntry>& entry);
    void reloadAfterAccessGranted();
    Ref<DisplayListEntry> entryAt(NSIndexPath indexPath) const;
    void pickerTap(UITableView& tableView, NSIndexPath indexPath);
};
