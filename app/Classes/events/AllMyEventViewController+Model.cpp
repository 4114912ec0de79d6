// The events list's data: the range, the fetch, the two orders, store changes, the search with
// its scopes, and Select All.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/EventSelection.h"
#include "Classes/events/EventsListTables.h"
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

// The order of a number as an unsigned one: ascending numbers give ascending figures, and -0
// is 0.
uint64_t orderedBits(double d) {
    const uint64_t bits = std::bit_cast<uint64_t>(d + 0.0);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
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
    const std::string& ofText(const std::string& title) {
        auto [it, fresh] = byTitle.try_emplace(title);
        if (fresh) it->second = NSString::collationKeyOptionsLocale(title, kTitleOrderOptions, locale);
        return it->second;
    }
    const std::string& of(const EKEvent& event) { return ofText(event.title); }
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

// What the orders read of an entry, taken in one pass over the list (or while it is read).
struct AllMyEventViewController::EntryFacts {
    double start;
    const std::string* title; // equal titles of a fetch share one text
    long long row, series;
    bool allDay;
    static EntryFacts of(const EKEvent& event) {
        return {event.startDate.timeIntervalSinceReferenceDate(), &event.title.str(), event.rowID,
                event.record().seriesRowID, event.allDay};
    }
};

// The order of OrderKeys::before, from numbers alone: each distinct title gets the rank of its
// collation key among the keys (equal keys, equal ranks), and each event two numbers that sort
// as its rank, start and all-day flag would, with its place last, so ties keep the list's order
// as the stable sort does. The facts of the entries are those given (one per entry, in the
// list's order) or read here; the rows beside the list come from them. A start that is not a
// number cannot be ordered so; the list then goes by OrderKeys as before (false).
bool AllMyEventViewController::sortByRanks(ListOrder order, const std::vector<EntryFacts>* given) {
    const size_t n = eventsArray.size();
    if (n >= (size_t(1) << 31)) return false;
    std::vector<EntryFacts> read;
    if (!given || given->size() != n) {
        read.reserve(n);
        for (const Ref<EKEvent>& event : eventsArray) read.push_back(EntryFacts::of(*event));
        given = &read;
    }
    const std::vector<EntryFacts>& facts = *given;
    // Each distinct title text numbered by its address; texts that are equal but apart get one
    // key and so one rank.
    Numbering<const std::string*> titles(n / 4);
    std::vector<uint32_t> titleOf(n);
    const std::string* lastTitle = nullptr;
    uint32_t lastNumber = 0;
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(facts[i].start)) return false;
        if (facts[i].title != lastTitle) lastNumber = titles.numberOf(facts[i].title), lastTitle = facts[i].title;
        titleOf[i] = lastNumber;
    }
    // The keys of the last sort's titles are kept (in their locale): only new titles are
    // collated, and the keys kept are those of this list.
    const Ref<NSLocale> locale = NSLocale::currentLocale();
    if (titleKeys_.locale != locale->localeIdentifier()) titleKeys_.byTitle.clear();
    titleKeys_.locale = locale->localeIdentifier();
    std::unordered_map<std::string, std::string> keys;
    const std::vector<const std::string*>& texts = titles.keys();
    keys.reserve(texts.size());
    std::vector<const std::string*> keyOf(texts.size());
    for (size_t t = 0; t < texts.size(); ++t) {
        auto it = keys.find(*texts[t]);
        if (it == keys.end()) {
            auto node = titleKeys_.byTitle.extract(*texts[t]);
            if (node) it = keys.insert(std::move(node)).position;
            else it = keys.emplace(*texts[t], NSString::collationKeyOptionsLocale(*texts[t], kTitleOrderOptions, locale)).first;
        }
        keyOf[t] = &it->second;
    }
    titleKeys_.byTitle = std::move(keys); // the nodes, and so keyOf, stay
    std::vector<uint32_t> byKey(texts.size());
    for (uint32_t t = 0; t < byKey.size(); ++t) byKey[t] = t;
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) { return *keyOf[a] < *keyOf[b]; });
    std::vector<uint32_t> rankOf(texts.size());
    uint32_t rank = 0;
    for (size_t r = 0; r < byKey.size(); ++r) {
        if (r > 0 && *keyOf[byKey[r]] != *keyOf[byKey[r - 1]]) ++rank;
        rankOf[byKey[r]] = rank;
    }
    const uint32_t lastRank = rank;
    // Two numbers per event, compared as a pair. By date: the start, then the all-day flag
    // (all-day first among equal starts), the rank and the place. By title the events first go
    // to their rank's run in the list's order, and each run is sorted by start, all-day flag and
    // place. Reversed: the start, flag and rank turned around, the place not.
    struct Item {
        uint64_t major, minor;
        bool operator<(const Item& o) const { return major != o.major ? major < o.major : minor < o.minor; }
    };
    const bool reversed = order == ListOrder::TitleReversed || order == ListOrder::DateReversed;
    const bool byTitle = order == ListOrder::Title || order == ListOrder::TitleReversed;
    std::vector<Item> items(n);
    const auto runOf = [&](size_t i) { return reversed ? lastRank - rankOf[titleOf[i]] : rankOf[titleOf[i]]; };
    const auto itemOf = [&](size_t i, bool withRank) {
        const uint64_t start = orderedBits(facts[i].start);
        const uint64_t later = reversed ? facts[i].allDay : !facts[i].allDay;
        const uint64_t rankBits = withRank ? uint64_t(runOf(i)) : 0;
        return Item{reversed ? ~start : start, later << 63 | rankBits << 32 | uint64_t(i)};
    };
    if (byTitle) {
        // Runs by rank: counted, then filled in the list's order.
        std::vector<uint32_t> runStart(size_t(lastRank) + 2, 0);
        for (size_t i = 0; i < n; ++i) ++runStart[runOf(i) + 1];
        for (size_t k = 1; k < runStart.size(); ++k) runStart[k] += runStart[k - 1];
        std::vector<uint32_t> next(runStart.begin(), runStart.end() - 1);
        for (size_t i = 0; i < n; ++i) items[next[runOf(i)]++] = itemOf(i, false);
        for (size_t k = 0; k + 1 < runStart.size(); ++k)
            if (runStart[k + 1] - runStart[k] > 1) std::sort(items.begin() + runStart[k], items.begin() + runStart[k + 1]);
    } else {
        for (size_t i = 0; i < n; ++i) items[i] = itemOf(i, true);
        std::sort(items.begin(), items.end());
    }
    std::vector<Ref<EKEvent>> sorted;
    sorted.reserve(n);
    orderedRows_.clear();
    orderedRows_.reserve(n);
    for (const Item& item : items) {
        const uint32_t place = uint32_t(item.minor);
        sorted.push_back(std::move(eventsArray[place]));
        orderedRows_.emplace_back(facts[place].row, facts[place].series);
    }
    eventsArray = std::move(sorted);
    return true;
}

AllMyEventViewController::ListOrder AllMyEventViewController::knownOrder() const {
    return eventsArray.data() == orderedData_ && eventsArray.size() == orderedCount_ ? listOrder_ : ListOrder::Unknown;
}

void AllMyEventViewController::noteOrder(ListOrder order, bool rowsKnown) {
    listOrder_ = order;
    orderedData_ = eventsArray.data();
    orderedCount_ = eventsArray.size();
    if (rowsKnown) return;
    orderedRows_.clear();
    orderedRows_.reserve(eventsArray.size());
    for (const Ref<EKEvent>& event : eventsArray) orderedRows_.emplace_back(event->rowID, event->record().seriesRowID);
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
                std::erase_if(eventsArray, [&](const Ref<EKEvent>& event) { return changed(event->rowID, event->record().seriesRowID); });
                kept = ListOrder::Unknown;
            }
            orderedCount_ = eventsArray.size();
            fetched = EKEventStoreEventsOfRowsMatchingPredicate(store, predicate, changedRows);
        }
    } else {
        // Taken before the read: a change during it moves the mark, and the next read sees it.
        source.mark = EKEventStoreReadMarkOf(store);
        if (getenv("ADDRSORT")) std::sort(eventsArray.begin(), eventsArray.end(), [](const Ref<EKEvent>& a, const Ref<EKEvent>& b) { return a.get() < b.get(); });
        eventsArray.clear();
        fetched = store->eventsMatchingPredicate(predicate);
    }
    source.valid = source.mark.valid;
    listSource = source;
    // One row per occurrence, whatever the store hands out. The keys look at the identifiers
    // the events hold, which live as long as the fetched events do.
    // A whole read takes the facts its order needs on the way.
    const bool wholeRead = eventsArray.empty() && kept == ListOrder::Unknown;
    OccurrenceSet seen(fetched.size());
    std::vector<Ref<EKEvent>> fresh;
    std::vector<EntryFacts> facts;
    fresh.reserve(fetched.size());
    if (wholeRead) facts.reserve(fetched.size());
    for (Ref<EKEvent>& event : fetched)
        if (event && seen.insert(*event)) {
            if (wholeRead) facts.push_back(EntryFacts::of(*event));
            fresh.push_back(std::move(event));
        }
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
            mergedRows.emplace_back(event->rowID, event->record().seriesRowID);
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
        sortInto(order, wholeRead ? &facts : nullptr);
    }
    if (changed) refilterSearch();
    return changed;
}

void AllMyEventViewController::sortInto(ListOrder order, const std::vector<EntryFacts>* facts) {
    if (order == ListOrder::Unknown) return;
    if (knownOrder() == order) return;
    const bool ranked = eventsArray.size() >= 2 && sortByRanks(order, facts);
    if (eventsArray.size() >= 2 && !ranked) {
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
    noteOrder(order, ranked);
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
