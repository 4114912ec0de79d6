#pragma once
// The reminder list tab: the reminders of the lists chosen for display (Library/BVSetup.plist,
// changed through the "List" screen) in the sections Past due, Today, Upcoming and Completed,
// each row with a check box that completes its reminder. Edit mode adds a tool bar to add,
// copy, delete, move, select all and share reminders; a tapped row opens the reminder editor.
//
// Fetches complete on a thread of the reminder store, where their reminders are grouped; the
// result is installed on the main thread. Fetches are numbered and a result older than the one
// shown is dropped. The tool bar's jobs take the reminders of the rows selected in the table
// on screen when they start.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/RemovalLeftovers.h"
#include "foundation/NSDate.h"
#include "foundation/NSPredicate.h"
#include "foundation/Ref.h"
#include "reminders/BV_ListViewController.h"
#include "reminders/BV_MoveEventTableViewController.h"
#include "reminders/BV_MyDateCalendarViewController.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "reminders/BV_ReminderGrouping.h"
#include "reminders/BV_ReminderListCell.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UIPopoverController.h"
#include "uikit/UIProgressView.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISearchDisplayController.h"
#include "uikit/UITableViewController.h"

class EKCalendar;
class EKEventStore;
class EKReminder;

class BV_ReminderListViewController : public UITableViewController,
                                      public BV_ReminderListCellDelegate,
                                      public BV_MyReminderEditViewControllerDelegate,
                                      public BV_MyDateCalendarViewControllerDelegate,
                                      public BV_ListViewControllerDelegate,
                                      public BV_MoveEventTableViewControllerDelegate,
                                      public UISearchDisplayDelegate,
                                      public UISearchBarDelegate,
                                      public UIActionSheetDelegate,
                                      public UIAlertViewDelegate {
public:
    enum : int { kDelete = 9, kCopy = 10, kMove = 11 };
    static constexpr const char* kCellIdentifier = "ReminderListCell";

    ~BV_ReminderListViewController() override;
    void initWithStyle(UITableViewStyle style) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotate() override { return false; }
    void setEditingAnimated(bool editing, bool animated) override;

    // --- Model ---
    void retrieveAllReminders();
    // A fetch was started whose reminders are not installed yet.
    bool isFetching() const { return fetchInstalled_ < fetchesStarted_; }
    BV_ReminderSectionTable getRemindersFromArrayOption(const BV_FetchedReminders& reminders,
                                                        const std::vector<std::string>& keys) const;
    std::vector<BV_ReminderSectionList> getSortedValuesFromDict(const BV_ReminderSectionTable& table) const;
    std::vector<std::string> getSortedKeysFromDict(const BV_ReminderSectionTable& table) const;
    void listControllerDidFinishSelectCalendars(BV_ListViewController& sender,
                                                const std::vector<std::string>& calendarIdentifiers) override;
    // EKEventStoreChangedNotification of the reminder store; the duplicate tab also sends it.
    void storeChanged();
    const std::vector<Ref<EKReminder>>& getReminderArray() const { return eventsArray.list(); }
    static bool isReminderInDict(const Ref<EKReminder>& reminder, const BV_ReminderSectionTable& table);

    // --- Bars ---
    void listViewAction();
    void createToolbarItems();
    // Enables or disables the tool bar items with these titles; with none, every item.
    void setEnableMyToolBarItems(bool enable, const std::optional<std::vector<std::string>>& titles);
    void addReminderAction();
    void copyPasteAction();
    void deleteAction();
    void moveAction();
    void selectAllAction();
    void shareAction();
    // Not reached from any control. dateAction pushes the month calendar to pick a day.
    void dateAction();
    void testAction();

    // --- Rows ---
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void didTouchCompleteButtonCompleteStatus(BV_ReminderListCell& cell, bool completeStatus) override;
    // The reminder of a row of either table; null past the rows.
    Ref<EKReminder> reminderAt(UITableView& tableView, NSIndexPath indexPath);

    // --- Search ---
    // The reminders of reminderDict in the scope whose title, location or notes begin with the
    // text (case and diacritics ignored), in their sections.
    void filterContentForSearchTextScope(const std::string& searchText, const std::string& scope);
    // By calendar days: "All" and unknown titles pass everything; "Past due", "Today",
    // "Upcoming" and "Completed" (localized) as the sections read them.
    bool isReminderInSearchScope(const Ref<EKReminder>& reminder, const std::string& scope) const;
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController& controller,
                                                                 const std::string& searchString) override;
    bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController& controller,
                                                                long searchOption) override;
    void searchBarSelectedScopeButtonIndexDidChange(UISearchBar& searchBar, long selectedScope) override;
    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    void searchBarResultsListButtonClicked(UISearchBar& searchBar) override;
    // The scope titles of the bar: "All" and the sections (no "Past due" on phones).
    std::vector<std::string> searchScopeTitles() const;

    // --- Editor ---
    void editReminderDidFinishReminder(BV_MyReminderEditViewController& editor, const Ref<EKReminder>& reminder) override;
    // The month calendar's picked day: nothing is done with it.
    void selectDateDidFinishSelectedDate(BV_MyDateCalendarViewController& calendar, NSDate date) override {
        (void)calendar;
        (void)date;
    }

    // --- Jobs ---
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override;
    // Puts the reminders of the rows selected in the table on screen into the hand-over list.
    void handOverSelectedRows();
    void startJob(int code);
    void performAction();
    void deleteSelectedReminders();
    // The answers of the copy and move set-up screen: the shift, then the job.
    void didFinishSetupMovingEventsWithMovingTimeInterval(MoveEventTableViewController& sender, int interval) override;
    void didFinishSetupPastingEventsWithMovingTimeInterval(MoveEventTableViewController& sender, int interval) override;
    // Copies (10) or moves (11) the reminders taken at the job's start by movingTimeInterval
    // into destineCalendar (or their own lists), with one commit.
    void moveReminders();
    void updateProgressView();
    void action();

    // --- State (main thread unless atomic) ---
    BV_ReminderSectionKeys sectionKeys;
    BV_FetchedReminders eventsArray;
    BV_ReminderSectionTable reminderDict;
    std::optional<std::vector<Ref<EKCalendar>>> selectedCalendarArray;
    Ref<NSPredicate> predicate;
    std::vector<BV_ReminderSectionList> dataSourceArray;
    // The search results by section key, and their sections as the results table last counted them.
    BV_ReminderSectionTable filteredListContent;
    std::vector<BV_ReminderSectionList> searchSections;
    std::optional<std::string> savedSearchTerm;
    long savedScopeButtonIndex = 0;
    bool searchWasActive = false;
    std::atomic<int> typeOfWork{0};
    Ref<UIProgressView> progressBar;
    Ref<UILabel> progressLabel;
    std::atomic<float> floatProgressView{0};
    std::atomic<size_t> progressDone_{0}, progressTotal_{0};
    std::atomic<bool> progressShowing{false};
    long movingTimeInterval = 0;
    Ref<EKCalendar> destineCalendar;
    bool selectAll = false;
    Ref<UIActionSheet> alertForConfirmation;
    Ref<UIAlertView> nothingToShareAlert;
    Ref<UIPopoverController> popOver;
    Ref<UISearchBar> theSearchBar;
    Ref<UISearchDisplayController> searchController;
    Ref<UIBarButtonItem> shareItem;

protected:
    // What a copy of this list does differently.
    struct Behaviour {
        const char* dueDateFormat = "yyyy-MM-dd HH:mm";
        bool checkBoxWhileEditing = false; // the rows keep their check boxes in edit mode
        bool graySelection = true;
        bool reloadOnEditing = true;
        bool everyList = false; // fetches every reminder list of the store, not the chosen ones
        bool refreshSourcesOnChange = true;
        bool refetchAfterJob = true;
        bool selectAllHandsOver = true;
        bool deselectRefills = false; // a deselection hands over the rows still selected
        std::string removalLogName = "BV_ReminderListViewController"; // empty: the delete job logs nothing
        bool copiesPriority = true;
    };
    Behaviour behaviour;
    // The store the list shows and saves in.
    virtual Ref<EKEventStore> listStore() const;
    // The tool bar items that need a selection.
    virtual std::vector<std::string> jobButtonTitles() const;
    // The other tab that a delete job switches off while it runs.
    virtual void setOtherTabEnabled(bool enabled);
    // A check box's save failed (the reminder is fetched again either way).
    virtual void completionSaveFailed() {}
    // The editor's save failed.
    virtual void editorSaveFailed(const NSError& error);
    void checkAccess(const char* warning);
    void installFetch(long number, BV_FetchedReminders reminders, BV_ReminderSectionTable table);
    // The copy and move set-up screen in reminder mode, and its interface file.
    virtual Ref<MoveEventTableViewController> makeSetUpScreen() const;
    virtual const char* setUpNibName(bool copy) const;
    void presentSetUpScreen(bool copy, const char* title);
    // Opens the editor on a reminder, modally in a navigation controller of its own.
    virtual void presentEditor(const Ref<EKReminder>& reminder);
    bool loaded_ = false;

private:
    UITableView& shownTable();
    void reloadShownTable();
    bool isResultsTable(const UITableView& table) const;
    void filterWithBar();
    void setListAndEditEnabled(bool enabled);

    long fetchesStarted_ = 0;
    long fetchInstalled_ = 0;

    // The reminders a job works on, and a copy's or move's shift and destination, taken when
    // it starts.
    std::vector<Ref<EKReminder>> jobReminders_;
    long jobShift_ = 0;
    Ref<EKCalendar> jobDestination_;
    // Handed back to the main thread at a copy's or move's end.
    size_t jobSkipped_ = 0;
    std::optional<std::string> jobError_;
    // What a delete or move left where it was, by cause.
    std::optional<RemovalLeftovers> jobLeftovers_;
};
