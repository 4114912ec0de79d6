// The events list's data: the range, the fetch, the two orders, store changes, the search with
// its scopes, and Select All.
#include <algorithm>
#include <set>
#include <unordered_map>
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

void AllMyEventViewController::retrieveAllEvents() { reReadTheRange(ListOrder::Title); }

// The title keys of one sort or merge, one per distinct title.
struct AllMyEventViewController::OrderKeys {
    Ref<NSLocale> locale = NSLocale::currentLocale();
    std::unordered_map<std::string, std::string> byTitle;
    const std::string& of(const EKEvent& event) {
        auto [it, fresh] = byTitle.try_emplace(event.title);
        if (fresh) it->second = NSString::collationKeyOptionsLocale(event.title, kTitleOrderOptions, locale);
        return it->second;
    }
    // Equal titles by start, equal starts by title: whether the list was read whole or in
    // part, events come in one order.
    static bool before(ListOrder order, const std::string& keyA, const EKEvent& a, const std::string& keyB,
                       const EKEvent& b) {
        const auto titleBefore = [](const std::string& kx, const EKEvent& x, const std::string& ky, const EKEvent& y) {
            const int byTitle = kx.compare(ky);
            return byTitle != 0 ? byTitle < 0 : x.compareStartDateWithEvent(y) == NSOrderedAscending;
        };
        const auto startBefore = [](const std::string& kx, const EKEvent& x, const std::string& ky, const EKEvent& y) {
            const NSComparisonResult byStart = x.compareStartDateWithEvent(y);
            return byStart != NSOrderedSame ? byStart == NSOrderedAscending : kx < ky;
        };
        switch (order) {
        case ListOrder::Title: return titleBefore(keyA, a, keyB, b);
        case ListOrder::TitleReversed: return titleBefore(keyB, b, keyA, a);
        case ListOrder::Date: return startBefore(keyA, a, keyB, b);
        case ListOrder::DateReversed: return startBefore(keyB, b, keyA, a);
        case ListOrder::Unknown: break;
        }
        return false;
    }
    bool before(ListOrder order, const EKEvent& a, const EKEvent& b) { return before(order, of(a), a, of(b), b); }
};

AllMyEventViewController::ListOrder AllMyEventViewController::knownOrder() const {
    return eventsArray.data() == orderedData_ && eventsArray.size() == orderedCount_ ? listOrder_ : ListOrder::Unknown;
}

void AllMyEventViewController::noteOrder(ListOrder order) {
    listOrder_ = order;
    orderedData_ = eventsArray.data();
    orderedCount_ = eventsArray.size();
    orderedRows_.clear();
    orderedRows_.reserve(eventsArray.size());
    for (const Ref<EKEvent>& event : eventsArray) orderedRows_.emplace_back(event->rowID, event->seriesRowID);
}

AllMyEventViewController::ListOrder AllMyEventViewController::chosenOrder() const {
    if (typeOfSort == 0) return reverseSorting ? ListOrder::DateReversed : ListOrder::Date;
    if (typeOfSort == 1) return reverseSorting ? ListOrder::TitleReversed : ListOrder::Title;
    return ListOrder::Title;
}

bool AllMyEventViewController::reReadTheRange(ListOrder order) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return false;
    NSDate start = eventsListDayFromNow(0, -3);
    NSDate end = eventsListDayFromNow(0, 3);
    if (app->fromDateForEvent) start = *app->fromDateForEvent;
    if (app->toDateForEvent) end = *app->toDateForEvent;
    if (!app->eventStoreInDelegate) app->eventStoreInDelegate = QuillbookAppDelegate::sharedEventStoreForEvent();
    const Ref<EKEventStore>& store = app->eventStoreInDelegate;
    if (!store) {
        eventsArray.clear();
        listSource = ListSource{};
        return true;
    }
    ListSource source;
    source.start = start;
    source.end = end;
    // Floating and all-day events take their moments from the device's zone.
    source.systemZone = NSTimeZone::systemTimeZone()->name();
    source.defaultZone = NSTimeZone::defaultTimeZone()->name();
    source.store = store.get();
    const Ref<NSPredicate> predicate = store->predicateForEventsWithStartDateEndDateCalendars(start, end, std::nullopt);
    const bool sameSource = listSource.valid && listSource.start == start && listSource.end == end &&
                            listSource.systemZone == source.systemZone && listSource.defaultZone == source.defaultZone &&
                            listSource.store == source.store;
    std::set<long long> changedRows;
    std::vector<Ref<EKEvent>> fetched;
    ListOrder kept = ListOrder::Unknown; // the order the entries kept are in
    bool changed = true;
    if (sameSource && EKEventStoreRowsChangedSince(store, listSource.mark, source.mark, changedRows)) {
        // Only the list's own store object changed the events since it was read: the events of
        // the rows it touched leave the list and are read again, so an open series over a far
        // range is not expanded again for every command.
        kept = knownOrder();
        changed = !changedRows.empty();
        if (changed) {
            const long long lowest = *changedRows.begin(), highest = *changedRows.rbegin();
            const auto changed = [&](long long row, long long series) {
                const auto hit = [&](long long id) { return id >= lowest && id <= highest && changedRows.count(id); };
                return hit(row) || (series != 0 && hit(series));
            };
            if (kept != ListOrder::Unknown && orderedRows_.size() == eventsArray.size()) {
                // By the rows beside the list: one pass, in place, reading no event; what
                // comes before the first entry that goes stays where it is.
                size_t to = 0;
                while (to < eventsArray.size() && !changed(orderedRows_[to].first, orderedRows_[to].second)) ++to;
                for (size_t from = to; from < eventsArray.size(); ++from) {
                    if (changed(orderedRows_[from].first, orderedRows_[from].second)) continue;
                    if (to != from) eventsArray[to] = std::move(eventsArray[from]), orderedRows_[to] = orderedRows_[from];
                    ++to;
                }
                eventsArray.resize(to);
                orderedRows_.resize(to);
            } else {
                std::erase_if(eventsArray, [&](const Ref<EKEvent>& event) { return changed(event->rowID, event->seriesRowID); });
                kept = ListOrder::Unknown;
            }
            orderedCount_ = eventsArray.size();
            fetched = EKEventStoreEventsOfRowsMatchingPredicate(store, predicate, changedRows);
        }
    } else {
        // Taken before the read: a change during it moves the mark, and the next read sees it.
        source.mark = EKEventStoreReadMarkOf(store);
        eventsArray.clear();
        fetched = store->eventsMatchingPredicate(predicate);
    }
    source.valid = source.mark.valid;
    listSource = source;
    // One row per occurrence, whatever the store hands out.
    EventOccurrenceKeySet seen;
    seen.reserve(fetched.size());
    std::vector<Ref<EKEvent>> fresh;
    fresh.reserve(fetched.size());
    for (Ref<EKEvent>& event : fetched)
        if (event && seen.insert(event->occurrenceKey()).second) fresh.push_back(std::move(event));
    if (kept == order && order != ListOrder::Unknown && fresh.empty()) {
        listOrder_ = order;
        orderedData_ = eventsArray.data();
        orderedCount_ = eventsArray.size();
    } else if (kept == order && order != ListOrder::Unknown) {
        // Each event read again goes after the kept ones it does not come before, as a stable
        // sort of the kept ones followed by it would place it.
        OrderKeys keys;
        std::stable_sort(fresh.begin(), fresh.end(),
                         [&](const Ref<EKEvent>& a, const Ref<EKEvent>& b) { return keys.before(order, *a, *b); });
        std::vector<Ref<EKEvent>> merged;
        std::vector<std::pair<long long, long long>> mergedRows;
        merged.reserve(eventsArray.size() + fresh.size());
        mergedRows.reserve(eventsArray.size() + fresh.size());
        size_t from = 0;
        for (Ref<EKEvent>& event : fresh) {
            const size_t place = size_t(std::upper_bound(eventsArray.begin() + long(from), eventsArray.end(), event,
                                                         [&](const Ref<EKEvent>& a, const Ref<EKEvent>& b) {
                                                             return keys.before(order, *a, *b);
                                                         }) -
                                        eventsArray.begin());
            merged.insert(merged.end(), std::make_move_iterator(eventsArray.begin() + long(from)),
                          std::make_move_iterator(eventsArray.begin() + long(place)));
            mergedRows.insert(mergedRows.end(), orderedRows_.begin() + long(from), orderedRows_.begin() + long(place));
            mergedRows.emplace_back(event->rowID, event->seriesRowID);
            merged.push_back(std::move(event));
            from = place;
        }
        merged.insert(merged.end(), std::make_move_iterator(eventsArray.begin() + long(from)),
                      std::make_move_iterator(eventsArray.end()));
        mergedRows.insert(mergedRows.end(), orderedRows_.begin() + long(from), orderedRows_.end());
        eventsArray = std::move(merged);
        orderedRows_ = std::move(mergedRows);
        listOrder_ = order;
        orderedData_ = eventsArray.data();
        orderedCount_ = eventsArray.size();
    } else {
        eventsArray.insert(eventsArray.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        listOrder_ = ListOrder::Unknown;
        sortInto(order);
    }
    if (changed) refilterSearch();
    return changed;
}

void AllMyEventViewController::sortInto(ListOrder order) {
    if (order == ListOrder::Unknown) return;
    if (knownOrder() == order) return;
    if (eventsArray.size() >= 2) {
        // One collation key per title, then byte compares: n look-ups plus n log n compares.
        OrderKeys keys;
        std::vector<std::pair<const std::string*, Ref<EKEvent>>> keyed;
        keyed.reserve(eventsArray.size());
        for (Ref<EKEvent>& event : eventsArray) {
            const std::string* key = &keys.of(*event);
            keyed.emplace_back(key, std::move(event));
        }
        using Keyed = std::pair<const std::string*, Ref<EKEvent>>;
        std::stable_sort(keyed.begin(), keyed.end(), [order](const Keyed& a, const Keyed& b) {
            return OrderKeys::before(order, *a.first, *a.second, *b.first, *b.second);
        });
        for (size_t i = 0; i < keyed.size(); ++i) eventsArray[i] = std::move(keyed[i].second);
    }
    noteOrder(order);
}

void AllMyEventViewController::sortEventsByTitle(bool reversed) {
    sortInto(reversed ? ListOrder::TitleReversed : ListOrder::Title);
}

void AllMyEventViewController::sortEventsByDate(bool reversed) {
    sortInto(reversed ? ListOrder::DateReversed : ListOrder::Date);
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
    // Read again straight into the chosen order: what changed goes into its place. When
    // nothing changed since the list was read (a notice of a change taken in already), the list
    // and its rows stay as they are.
    if (!reReadTheRange(chosenOrder())) return;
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
