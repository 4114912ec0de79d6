#pragma once
// The "Events" tab: the events of a date range from every calendar of the shared event store,
// in title or start-date order, searched by text within a time scope, and checked for the bulk
// tools. The range is QuillbookAppDelegate's fromDateForEvent/toDateForEvent (edited by the
// filter screen), the selection is QuillbookAppDelegate's selectedEvents.
//
// The list's data (AllMyEventViewController+Model.cpp): the fetch, the two orders and their
// reversal, the re-read on store changes, the search and Select All. Title order compares with
// the options case-insensitive, numeric, width-insensitive and forced ordering in the current
// locale, through collation keys made once per re-read; untitled events sort as the empty text,
// so they come first in ascending order and last in reversed order.
//
// The screen (AllMyEventViewController.cpp): tool bar, search bar and its display controller,
// rows, the viewer, the editor, Filter and FAQ. Everything runs on the main thread.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "Classes/MyUtilities.h"
#include "eventkit/EKCalendar.h"
#include "eventkit/EKEvent.h"
#include "eventkit/EKEventStore.h"
#include "eventkitui/EKEventEditViewController.h"
#include "eventkitui/EKEventViewController.h"
#include "uikit/UIBarButtonItem.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISearchDisplayController.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UITableViewController.h"

class AllMyEventViewController : public UITableViewController,
                                 public UIActionSheetDelegate,
                                 public UISearchDisplayDelegate,
                                 public UISearchBarDelegate,
                                 public EKEventEditViewDelegate,
                                 public EKEventViewDelegate {
public:
    // Select All is offered up to this many events.
    static constexpr size_t kSelectAllLimit = 8000;

    ~AllMyEventViewController() override;
    // Tab image, titles, the list's utilities and an empty list; fills an absent start or end
    // of the range in memory: 00:00 seven days ago, 00:00 one month ahead (system time zone).
    void initWithStyle(UITableViewStyle style) override;

    // ---- The list (AllMyEventViewController+Model.cpp) ----

    // Re-reads eventsArray over the range (a missing end: three months from today either way),
    // one entry per occurrence, and leaves it in ascending title order. No reload. When the
    // range, the device's zones and the store object are those of the list's last read and all
    // that changed since is that store object's own doing (a delete, an edit, a tool's job), only
    // the events of the rows it touched are read again; otherwise the whole range is.
    void retrieveAllEvents();
    // Set the order and sort; a sender that is the tool bar's button (not null) tapping the
    // current order again reverses it. Internal callers pass null (the list itself).
    void sortByDate(UIBarButtonItem* sender);
    void sortByTitle(UIBarButtonItem* sender);
    // The event store changed (also sent by the duplicate-events tab): re-reads in the chosen
    // order and reloads, unless the delete job runs or an address-book job works, or nothing
    // changed since the list was read. The search results are filtered again from the new list.
    void storeChanged(UIViewController* sender = nullptr);
    // Rebuilds filteredListContent: events of the scope whose title, location or notes begins
    // with the text, ignoring case and diacritics.
    void filterContentForSearchTextScope(const std::string& searchText, const std::string& scope);
    bool isEventInSearchScope(const EKEvent& event, const std::string& scope) const;
    // The Select All toggle: checks every unchecked row, then unchecks every checked one.
    void selectAllAction(UIBarButtonItem* sender = nullptr);
    // The check marks of the rows on screen read the shared selection again (after the viewer
    // put it back); nothing is fetched.
    void refreshVisibleSelectionMarks();

    // ---- The screen (AllMyEventViewController.cpp) ----

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;
    // Select All (only when asked), abc, time, Add and FAQ.
    void createToolbarItems(bool withSelectAll);
    // The list's tool-bar items with the given actions (an empty action does nothing):
    // "Select All" (only with withSelectAll), a flexible space, sort by title, sort by date, a
    // flexible space, Add, a flexible space, "FAQ". The event editor's tool bar reuses it.
    struct ToolbarActions {
        UIBarButtonItemAction selectAll, sortByTitle, sortByDate, add, help;
    };
    static std::vector<Ref<UIBarButtonItem>> makeToolbarItems(bool withSelectAll, const ToolbarActions& actions,
                                                          const void* target);

    long numberOfSectionsInTableView(UITableView& tableView) override;
    // The list's own table rebuilds the tool bar first.
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // 30 on tablets, 14 on phones: the texts start right of the row view's date.
    long tableViewIndentationLevelForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    // The detail text of a row: the time until the start, then the location.
    std::string detailTextForEvent(const EKEvent& event) const;

    void addEvent();
    void eventEditViewControllerDidCompleteWithAction(EKEventEditViewController& controller,
                                                      EKEventEditViewAction action) override;
    void eventViewControllerDidCompleteWithAction(EKEventViewController& controller,
                                                  EKEventViewAction action) override;
    void filterAction();
    void helpAction();
    // ---- The bulk tools (AllMyEventViewController+Tools.cpp) ----

    // The navigation bar's Action button: the access check, a re-read in the chosen order, and
    // the tools sheet.
    void action(UIBarButtonItem* sender);
    // The dispatcher of the tools sheet and the span sheet. Also entered with the span sheet and
    // index 10 (start the job with the span as it stands) and, with no sheet, by the copy and
    // move set-up screen: 0 copy, 2 move, 6 cancelled.
    void actionSheetClickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex);
    // The job's thread: copy, move or delete, then the end on the main thread.
    void performAction();
    void moveEvents();
    void deleteSelectedEvents();
    // Main thread: the bar at floatProgressView and the label with its whole percent.
    void updateProgressView();
    // Main thread: the end of the job.
    void action();
    // The tools sheet last shown.
    Ref<UIActionSheet> toolsSheet;

    void searchBarTextDidBeginEditing(UISearchBar& searchBar) override;
    void searchBarTextDidChange(UISearchBar& searchBar, const std::string& searchText) override;
    void searchBarTextDidEndEditing(UISearchBar& searchBar) override;
    void searchBarSearchButtonClicked(UISearchBar& searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar& searchBar) override;
    void searchBarResultsListButtonClicked(UISearchBar& searchBar) override;
    void searchBarSelectedScopeButtonIndexDidChange(UISearchBar& searchBar, long selectedScope) override;
    bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController& controller,
                                                                 const std::string& searchString) override;
    bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController& controller,
                                                                long searchOption) override;
    void actionSheetClickedButtonAtIndex(UIActionSheet& actionSheet, long buttonIndex) override {
        actionSheetClickedButtonAtIndex(&actionSheet, buttonIndex);
    }

    // Operations no control reaches.
    void editEvent() {}
    void doActualMove() {}
    // Pushes the week grid.
    void weekAction();
    void segmentAction(UISegmentedControl& control);
    void cutSelectEvents();
    void pasteSelectEvents();
    void duplicateSelectedEvents();
    // Tool-bar entries into the tools dispatcher (no sheet): delete 1, copy 0, move 2.
    void deleteSelectedEventsToolBarAction();
    void duplicateSelectedEventsToolBarAction();
    void moveEventsToolBarAction();

    // The scope titles, localized, in the bar's order.
    static std::vector<std::string> scopeTitles();

    std::vector<Ref<EKEvent>> eventsArray;
    // What the list was read from: the range, the device's zones, the store object and the
    // store's read mark as the list last took it in.
    struct ListSource {
        bool valid = false;
        NSDate start, end;
        std::string systemZone, defaultZone;
        const EKEventStore* store = nullptr;
        EKEventStoreReadMark mark;
    };
    ListSource listSource;
    Ref<MyUtilities> theUtilities;
    int typeOfWork = 0;
    Ref<UIProgressView> progressBar;
    float floatProgressView = 0;
    Ref<UILabel> progressLabel;
    bool progressShowing = false;
    bool shouldRemove = false;
    int movingTimeInterval = 0;
    Ref<EKCalendar> destineCalendar;
    int typeOfSort = 0; // 0 by start date, 1 by title
    bool selectAll = false;
    Ref<UIActionSheet> styleAlertForEventConfirmation;
    EKSpan eventSpanOption = EKSpanThisEvent;
    bool reverseSorting = false;
    std::vector<Ref<EKEvent>> filteredListContent;
    std::optional<std::string> savedSearchTerm;
    long savedScopeButtonIndex = 0;
    bool searchWasActive = false;
    Ref<UISearchBar> theSearchBar;
    Ref<UISearchDisplayController> searchController;
    Ref<EKCalendar> defaultCalendar;
    bool isRemovingNow = false;
    bool shouldReloadData = false;
    bool shouldMoveToDate = false;
    std::optional<NSDate> moveToEventStartDate;

    // The two-segment "Title"/"Time" control made at load and placed nowhere.
    Ref<UISegmentedControl> segmentedControl;
    // The last event viewer a row tap opened (for tests and the tablet's dismissal).
    WeakRef<EKEventViewController> shownViewer;

private:
    // Sorts by the current order and direction (two or more events only); nothing to do when
    // the list is in that order already.
    void sortEventsByTitle(bool reversed);
    void sortEventsByDate(bool reversed);
    // The orders a sort leaves the list in. The order stays known while eventsArray holds the
    // entries the sort left (the same buffer and count); any other change forgets it.
    enum class ListOrder { Unknown, Title, TitleReversed, Date, DateReversed };
    ListOrder listOrder_ = ListOrder::Unknown;
    const void* orderedData_ = nullptr;
    size_t orderedCount_ = 0;
    // Beside the list in the order it is known in: each entry's row and series row, so that
    // finding the entries of changed rows reads no event.
    std::vector<std::pair<long long, long long>> orderedRows_;
    ListOrder knownOrder() const;
    // rowsKnown: orderedRows_ already holds the rows of the list in its new order.
    void noteOrder(ListOrder order, bool rowsKnown = false);
    // The order storeChanged puts the list in.
    ListOrder chosenOrder() const;
    // retrieveAllEvents, leaving the list in `order`: the events read again go into their places
    // when the list is in that order already, and the list is sorted otherwise. NO when nothing
    // changed (the list is as it was).
    bool reReadTheRange(ListOrder order);
    // What the orders read of an entry (start, title, rows), gathered once per sort.
    struct EntryFacts;
    // `facts`, when given, are those of eventsArray's entries in its order.
    void sortInto(ListOrder order, const std::vector<EntryFacts>* facts = nullptr);
    bool sortByRanks(ListOrder order, const std::vector<EntryFacts>* facts);
    // The title collation keys of the last sort by ranks, by title, and the locale they were
    // made in: the next sort collates only the titles that are new to it.
    struct TitleKeys {
        std::string locale;
        std::unordered_map<std::string, std::string> byTitle;
    };
    TitleKeys titleKeys_;
    // Whether `a` comes before `b` in `order`; titles by their collation keys, each made once.
    struct OrderKeys;
    // Runs the last search again over the current list, when a search is shown.
    void refilterSearch();
    // The calendar access check of Filter and the tools button: YES when access is granted.
    bool checkAccessForButtons();
    // The warning and the access request; a grant re-reads (main queue), and with the flag
    // first remembers the store's default calendar.
    void warnAndRequestAccess(bool rememberDefaultCalendar);
    void observeStore();
    bool isResultsTable(const UITableView& tableView);
    // The bulk tools' job: what it works on, fixed on the main thread when it starts, and what
    // it hands back to the main thread at its end.
    struct ToolsJob;
    std::shared_ptr<ToolsJob> job_;
    void startJob();
    void placeProgressDisplay();
    void openSetUpScreen(bool copy);
    void openSingleEventTool(bool recurrence);
    void datesIntoCalendar();
    std::string selectedScopeTitle() const;
    const EKEventStore* observedStore_ = nullptr;
    bool observingAny_ = false;
};
