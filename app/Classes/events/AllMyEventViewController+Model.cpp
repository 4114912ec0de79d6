// The events list's data: the range, the fetch, the two orders, store changes, the search with
// its scopes, and Select All.
#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/EventSelection.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSLocale.h"
#include "foundation/NSString.h"
#include "foundation/NSTimeZone.h"

namespace {

constexpr NSStringCompareOptions kTitleOrderOptions =
    NSCaseInsensitiveSearch | NSNumericSearch | NSWidthInsensitiveSearch | NSForcedOrderingSearch; // 833
constexpr NSStringCompareOptions kSearchOptions = NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch; // 129
constexpr NSCalendarUnit kScopeUnits = NSCalendarUnit(NSCalendarUnitYear | NSCalendarUnitMonth | NSWeekCalendarUnit); // 268

// `field` begins with `text`, compared over the text's length with the search options. A field
// that is absent or shorter than the text does not match.
bool beginsWith(const std::optional<std::string>& field, const std::string& text, NSUInteger textLength) {
    if (!field || NSString::length(*field) < textLength) return false;
    return NSString::compareOptionsRangeLocale(*field, text, kSearchOptions, NSRange{0, textLength}, nullptr) ==
           NSOrderedSame;
}

} // namespace

// The start of the day `days` and `months` away from now, in the Gregorian calendar of the
// system time zone.
NSDate eventsListDayFromNow(NSInteger days, NSInteger months) {
    const Ref<NSCalendar> gregorian = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    gregorian->setTimeZone(NSTimeZone::systemTimeZone());
    NSDateComponents offset;
    if (days) offset.day = days;
    if (months) offset.month = months;
    const NSDate now = NSDate::date();
    return gregorian->startOfDayForDate(gregorian->dateByAddingComponentsToDateOptions(offset, now).value_or(now));
}

void AllMyEventViewController::retrieveAllEvents() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    NSDate start = eventsListDayFromNow(0, -3);
    NSDate end = eventsListDayFromNow(0, 3);
    if (app->fromDateForEvent) start = *app->fromDateForEvent;
    if (app->toDateForEvent) end = *app->toDateForEvent;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    const Ref<EKEventStore>& store = app->eventStoreInDelegate;
    eventsArray.clear();
    if (!store) return;
    std::vector<Ref<EKEvent>> fetched =
        store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(start, end, std::nullopt));
    // One row per occurrence, whatever the store hands out.
    EventOccurrenceKeySet seen;
    seen.reserve(fetched.size());
    eventsArray.reserve(fetched.size());
    for (Ref<EKEvent>& event : fetched)
        if (event && seen.insert(event->occurrenceKey()).second) eventsArray.push_back(std::move(event));
    sortEventsByTitle(false);
    refilterSearch();
}

void AllMyEventViewController::sortEventsByTitle(bool reversed) {
    if (eventsArray.size() < 2) return;
    // One collation key per event, then byte compares: n keys plus n log n compares.
    const Ref<NSLocale> locale = NSLocale::currentLocale();
    std::vector<std::pair<std::string, Ref<EKEvent>>> keyed;
    keyed.reserve(eventsArray.size());
    for (Ref<EKEvent>& event : eventsArray)
        keyed.emplace_back(NSString::collationKeyOptionsLocale(event->title, kTitleOrderOptions, locale), std::move(event));
    if (reversed)
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) eventsArray[i] = std::move(keyed[i].second);
}

void AllMyEventViewController::sortEventsByDate(bool reversed) {
    if (eventsArray.size() < 2) return;
    std::stable_sort(eventsArray.begin(), eventsArray.end(), [reversed](const Ref<EKEvent>& a, const Ref<EKEvent>& b) {
        return reversed ? b->compareStartDateWithEvent(*a) == NSOrderedAscending
                        : a->compareStartDateWithEvent(*b) == NSOrderedAscending;
    });
}

void AllMyEventViewController::sortByDate(UIBarButtonItem* sender) {
    if (typeOfSort != 0) typeOfSort = 0;
    else if (sender) reverseSorting = !reverseSorting;
    if (eventsArray.size() < 2) return;
    sortEventsByDate(reverseSorting);
    refilterSearch();
    if (isViewLoaded()) tableView()->reloadData();
}

void AllMyEventViewController::sortByTitle(UIBarButtonItem* sender) {
    if (typeOfSort == 1) {
        if (sender) reverseSorting = !reverseSorting;
    } else {
        typeOfSort = 1;
    }
    if (eventsArray.size() < 2) return;
    sortEventsByTitle(reverseSorting);
    refilterSearch();
    if (isViewLoaded()) tableView()->reloadData();
}

void AllMyEventViewController::storeChanged(UIViewController*) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (isRemovingNow || (app && app->isWorkingOnAddressbook)) return;
    retrieveAllEvents();
    if (typeOfSort == 0) sortByDate(nullptr);
    else if (typeOfSort == 1) sortByTitle(nullptr);
    if (isViewLoaded()) tableView()->reloadData();
}

// After every re-read and sort: the results shown come from the current list, so none points
// at a removed event.
void AllMyEventViewController::refilterSearch() {
    if (!theSearchBar) return;
    if (!searchController || !searchController->isActive()) {
        // Nothing shown: keep no result of an older list.
        filteredListContent.clear();
        return;
    }
    filterContentForSearchTextScope(theSearchBar->text(), selectedScopeTitle());
    if (searchController->isShowingSearchResultsTableView()) searchController->searchResultsTableView()->reloadData();
}

void AllMyEventViewController::filterContentForSearchTextScope(const std::string& searchText, const std::string& scope) {
    filteredListContent.clear();
    const NSUInteger length = NSString::length(searchText);
    for (const Ref<EKEvent>& event : eventsArray) {
        if (!isEventInSearchScope(*event, scope)) continue;
        // An untitled event has no title to match.
        const std::optional<std::string> title =
            event->title.empty() ? std::nullopt : std::optional<std::string>(event->title);
        if (beginsWith(title, searchText, length) || beginsWith(event->location, searchText, length) ||
            beginsWith(event->notes, searchText, length))
            filteredListContent.push_back(event);
    }
}

std::vector<std::string> AllMyEventViewController::scopeTitles() {
    return {NSLocalizedString("All"), NSLocalizedString("This Week"), NSLocalizedString("Next Week"),
            NSLocalizedString("This Month")};
}

bool AllMyEventViewController::isEventInSearchScope(const EKEvent& event, const std::string& scope) const {
    const std::vector<std::string> titles = scopeTitles();
    if (scope == titles[0]) return true;
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDateComponents now = calendar->componentsFromDate(kScopeUnits, NSDate::date());
    const NSDateComponents start = calendar->componentsFromDate(kScopeUnits, event.startDate);
    // The calendar year against the week of the year, as the list has always compared them:
    // where 30 December lies in week 1, an event on 1 January is not in "This Week" then.
    if (scope == titles[1]) return start.year == now.year && start.week == now.week;
    if (scope == titles[2]) return start.year == now.year && start.week == now.week + 1;
    if (scope == titles[3]) return start.year == now.year && start.month == now.month;
    return true;
}

void AllMyEventViewController::refreshVisibleSelectionMarks() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !isViewLoaded()) return;
    std::vector<UITableView*> tables{tableView().get()};
    if (searchDisplayController() && searchDisplayController()->searchResultsTableView())
        tables.push_back(searchDisplayController()->searchResultsTableView().get());
    for (UITableView* table : tables)
        for (const Ref<UITableViewCell>& cell : table->visibleCells()) {
            auto* row = dynamic_cast<CustomCell*>(cell.get());
            if (!row || !row->theViewForCell || !row->theViewForCell->theEvent) continue;
            const Ref<ViewForCell>& view = row->theViewForCell;
            view->eventSelected = app->selectedEvents.contains(*view->theEvent);
            view->setSelectEventButtonImage();
        }
}

void AllMyEventViewController::selectAllAction(UIBarButtonItem*) {
    const bool wasSelectAll = selectAll;
    selectAll = !selectAll;
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!eventsArray.empty() && app && isViewLoaded()) {
        // Each row is built as the table shows it and flipped through its own check button;
        // removals are compacted once at the end.
        EventSelection::Batch batch(app->selectedEvents);
        UITableView& table = *tableView();
        for (size_t i = 0; i < eventsArray.size(); ++i) {
            Ref<UITableViewCell> cell = tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(long(i), 0));
            auto* row = dynamic_cast<CustomCell*>(cell.get());
            if (row && row->theViewForCell && row->theViewForCell->eventSelected == wasSelectAll)
                row->theViewForCell->selectEventAction();
        }
    }
    if (isViewLoaded()) tableView()->reloadData();
}
