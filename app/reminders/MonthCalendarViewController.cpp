/*
 * Shows one month as a grid of week rows, each a collection view section of seven days, and lets a
 * tap pick a day or open a reminder editor. copyCalendarData turns a date into dateArray, which
 * the data source methods read, while currentDate says which month is shown and so how days are
 * coloured. The two have to change together and before a reload, as in showMonthsFromCurrent.
 * Pinches pass from the gesture recognizer to the layout, which zooms the touched cell. The editor
 * reports back here, where the reminder is saved.
 */
#include "reminders/MonthCalendarViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"
#include "reminders/MonthCalendarDayCell.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINib.h"
#include "uikit/UIPinchGestureRecognizer.h"
#include "uikit/UITabBarItem.h"

namespace {

constexpr long kSlotsPerWeek = 7;
constexpr long kMostWeeks = 6;

bool isTablet() { return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// Keeping only year and month drops the time, so the result is the start of day 1. If the calendar
// can't build that date, the given date comes back unchanged.
NSDate firstOfMonth(const NSCalendar& calendar, NSDate date) {
    NSDateComponents c = calendar.componentsFromDate(NSCalendarUnitYear | NSCalendarUnitMonth, date);
    c.day = 1;
    return calendar.dateFromComponents(c).value_or(date);
}

bool isPlaceholderWeek(const MonthCalendarWeek& week) {
    for (const std::optional<NSDate>& slot : week)
        if (slot) return false;
    return true;
}

} // namespace

// Fixes the rules the grid's indexes rest on, whatever the user's own calendar settings are:
// weekday 1 is Sunday, and a first week of even one day counts as week 1. Day 1 of a month is
// therefore in week 1, and week and weekday less one give row and column.
Ref<NSCalendar> MonthCalendarViewController::gridCalendar() {
    Ref<NSCalendar> calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    calendar->setTimeZone(NSTimeZone::systemTimeZone());
    calendar->setFirstWeekday(1);
    calendar->setMinimumDaysInFirstWeek(1);
    return calendar;
}

// Fills all seven slots of the week that holds the date, overwriting what is there. For a
// Wednesday, weekday 4, slot 0 is three days earlier, the Sunday, and slot 6 three days later, the
// Saturday.
void MonthCalendarViewController::putDateInWeekArrayInCalendar(NSDate date, MonthCalendarWeek& week,
                                                               const NSCalendar& calendar) const {
    const NSDate day = calendar.startOfDayForDate(date);
    const NSInteger weekday = calendar.componentFromDate(NSCalendarUnitWeekday, day);
    for (long slot = 0; slot < kSlotsPerWeek; ++slot) {
        // Day arithmetic of the calendar, so a daylight-saving change within the week moves
        // no day off its midnight.
        std::optional<NSDate> d = calendar.dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, slot - (weekday - 1), day);
        if (!d) continue;
        const NSInteger dWeekday = calendar.componentFromDate(NSCalendarUnitWeekday, *d);
        if (dWeekday >= 1 && dWeekday <= kSlotsPerWeek && (size_t)dWeekday <= week.size()) week[dWeekday - 1] = *d;
    }
}

// Places the month's days first, then completes the outer weeks from the neighbouring months. Take
// a 30-day month starting on a Wednesday: days 1 to 4 go to row 0, columns 3 to 6, and days 26 to
// 30 to row 4, columns 0 to 4. The unused sixth row is dropped, row 0 gains the last three days of
// the month before, and row 4 the first two of the month after.
MonthCalendarGrid MonthCalendarViewController::copyCalendarData(NSDate date) const {
    const Ref<NSCalendar> calendar = gridCalendar();
    MonthCalendarGrid grid(kMostWeeks, MonthCalendarWeek(kSlotsPerWeek));
    const NSDate first = firstOfMonth(*calendar, date);
    const NSRange days = calendar->rangeOfUnitInUnitForDate(NSCalendarUnitDay, NSCalendarUnitMonth, first);
    NSDate last = first;
    for (NSUInteger i = 0; i < days.length; ++i) {
        std::optional<NSDate> d = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, (NSInteger)i, first);
        if (!d) continue;
        last = *d;
        const NSDateComponents c = calendar->componentsFromDate(NSCalendarUnitWeekOfMonth | NSCalendarUnitWeekday, *d);
        if (c.weekOfMonth < 1 || c.weekOfMonth > kMostWeeks || c.weekday < 1 || c.weekday > kSlotsPerWeek) continue;
        grid[c.weekOfMonth - 1][c.weekday - 1] = *d;
    }
    // At most one row is dropped, so the grid has five or six. A 28-day month starting on a Sunday
    // fills four; its fifth row stays empty here and is filled below with the next month's first
    // week.
    if (isPlaceholderWeek(grid.back())) grid.pop_back();
    // An empty first slot means the month starts after Sunday, so the day before it lies in the
    // same week. The month's own days in that row are written again with the same midnights.
    if (!grid.front()[0]) {
        if (std::optional<NSDate> before = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, -1, first))
            putDateInWeekArrayInCalendar(*before, grid.front(), *calendar);
    }
    if (!grid.back()[kSlotsPerWeek - 1]) {
        if (std::optional<NSDate> after = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, 1, last))
            putDateInWeekArrayInCalendar(*after, grid.back(), *calendar);
    }
    return grid;
}

void MonthCalendarViewController::showMonthsFromCurrent(long months) {
    const Ref<NSCalendar> calendar = gridCalendar();
    // Counting from day 1 avoids shortened dates: one month after 31 January would be the end of
    // February, while 1 January gives 1 February. A negative count goes back.
    const NSDate shown = firstOfMonth(*calendar, currentDate.value_or(NSDate::date()));
    currentDate = calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitMonth, months, shown).value_or(shown);
    dateArray = copyCalendarData(*currentDate);
    if (isViewLoaded()) collectionView()->reloadData();
}

// Null when the controller was given another kind of layout; handlePinchGesture then ignores the
// pinch.
MonthCalendarLayout* MonthCalendarViewController::calendarLayout() {
    return dynamic_cast<MonthCalendarLayout*>(collectionViewLayout().get());
}

void MonthCalendarViewController::viewDidLoad() {
    UICollectionViewController::viewDidLoad();
    tabBarItem()->image = UIImage::imageNamed("groups.png");
    tabBarItem()->title = NSLocalizedString("Reminder");

    const Ref<UICollectionView> view = collectionView();
    view->allowsSelection = true;
    view->allowsMultipleSelection = true;
    clearsSelectionOnViewWillAppear = false;
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    pinch->initWithTargetAction(this, [this](UIGestureRecognizer* sender) { handlePinchGesture(sender); });
    view->addGestureRecognizer(pinch);

    // The cell and header kinds have to be registered before the view first dequeues them, under
    // the same identifiers the data source methods use.
    view->registerNibForCellWithReuseIdentifier(UINib::nibWithNibNameBundle(cellNibName(isTablet()), nullptr),
                                                kCellIdentifier);
    view->registerNibForSupplementaryViewOfKindWithReuseIdentifier(
        UINib::nibWithNibNameBundle(headerNibName(), nullptr), UICollectionElementKindSectionHeader, kHeaderIdentifier);

    view->backgroundColor = UIColor::lightGrayColor();
    if (auto* flow = dynamic_cast<UICollectionViewFlowLayout*>(collectionViewLayout().get())) {
        const CGSize size = view->bounds().size;
        // The size method further down answers for each item, and a flow layout prefers that
        // answer to itemSize. The spacings set here replace those from the layout's constructor.
        flow->itemSize = CGSizeMake(size.width / 8, size.height / 6);
        flow->minimumInteritemSpacing = 0;
        flow->minimumLineSpacing = 0;
    }
    const NSDate now = NSDate::date();
    // Loading starts at the present month, even if showMonthsFromCurrent chose another before the
    // view was loaded.
    dateArray = copyCalendarData(now);
    currentDate = now;
}

void MonthCalendarViewController::willRotateToInterfaceOrientationDuration(UIInterfaceOrientation orientation,
                                                                           double duration) {
    UICollectionViewController::willRotateToInterfaceOrientationDuration(orientation, duration);
    // Item sizes are fractions of the view's bounds, so they have to be worked out again for the
    // new orientation.
    if (const Ref<UICollectionViewLayout>& layout = collectionViewLayout()) layout->invalidateLayout();
}

long MonthCalendarViewController::numberOfSectionsInCollectionView(UICollectionView&) {
    return (long)dateArray.size();
}

long MonthCalendarViewController::collectionViewNumberOfItemsInSection(UICollectionView&, long) {
    return kSlotsPerWeek;
}

Ref<UICollectionViewCell> MonthCalendarViewController::collectionViewCellForItemAtIndexPath(UICollectionView& view,
                                                                                            NSIndexPath indexPath) {
    Ref<UICollectionViewCell> cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, indexPath);
    auto* day = dynamic_cast<MonthCalendarDayCellBase*>(cell.get());
    if (!day) return cell;
    std::optional<NSDate> date;
    if (indexPath.section >= 0 && indexPath.section < (long)dateArray.size() && indexPath.row >= 0 &&
        indexPath.row < kSlotsPerWeek)
        date = dateArray[indexPath.section][indexPath.row];
    // Cells are reused, so a slot without a date has to clear the number left by an earlier day.
    if (!date) {
        day->nameLabel->setText("");
        day->nameLabel->backgroundColor = UIColor::clearColor();
        return cell;
    }
    const Ref<NSCalendar> calendar = gridCalendar();
    day->nameLabel->setText(std::to_string(calendar->componentFromDate(NSCalendarUnitDay, *date)));
    // Comparing month numbers without the year is enough, since the days added around a month come
    // from the months next to it.
    const bool shownMonth = calendar->componentFromDate(NSCalendarUnitMonth, *date) ==
                            calendar->componentFromDate(NSCalendarUnitMonth, currentDate.value_or(*date));
    day->nameLabel->textColor = shownMonth ? UIColor::blackColor() : UIColor::darkGrayColor();
    return cell;
}

Ref<UICollectionReusableView> MonthCalendarViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UICollectionView& view, const std::string& kind, NSIndexPath indexPath) {
    Ref<UICollectionReusableView> reusable =
        view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, kHeaderIdentifier, indexPath);
    // The header is connected and labelled each time it is dequeued, so a reused one shows the
    // current month after a reload.
    if (auto* header = dynamic_cast<MonthCalendarHeaderBase*>(reusable.get())) {
        connectHeader(*header);
        header->setlabelDate(currentDate.value_or(NSDate::date()));
    }
    return reusable;
}

CGSize MonthCalendarViewController::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView& view,
                                                                               UICollectionViewLayout&, NSIndexPath) {
    const CGSize size = view.bounds().size;
    // Dividing by 7.3 instead of 7 leaves room for the section insets. A view 365 points wide
    // gives cells of 50, so seven take 350 and the remaining 15 hold the 5 points on either side.
    return CGSizeMake(size.width / 7.3, size.height / 6);
}

CGSize MonthCalendarViewController::collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView&,
                                                                                        UICollectionViewLayout&,
                                                                                        long section) {
    // Each week is a section, so a size for the first alone gives the month one header instead of
    // one per row.
    return section == 0 ? CGSizeMake(300, 80) : CGSizeZero;
}

// What a tap does depends on usage: picking a day reports it before the screen is popped, adding a
// reminder opens the editor, and other values do nothing. A slot without a date reports the
// present moment.
void MonthCalendarViewController::collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath indexPath) {
    switch (usage.load()) {
    case kUsagePickDay: {
        std::optional<NSDate> date;
        if (indexPath.section >= 0 && indexPath.section < (long)dateArray.size() && indexPath.row >= 0 &&
            indexPath.row < kSlotsPerWeek)
            date = dateArray[indexPath.section][indexPath.row];
        reportPickedDate(date.value_or(NSDate::date()));
        if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
        break;
    }
    case kUsageAddReminder:
        addTestReminder();
        break;
    default:
        break;
    }
}

// Prepares a reminder and shows it in an editor inside its own navigation controller. Nothing is
// saved to the store here; that happens in editReminderDidFinishReminder, which is why this
// controller is set as the delegate before the editor is presented.
void MonthCalendarViewController::addTestReminder() {
    const Ref<EKEventStore> store = reminderStore();
    if (!store) return;
    Ref<EKReminder> reminder = EKReminder::reminderWithEventStore(store);
    reminder->title = "test Reminder";
    reminder->calendar = store->defaultCalendarForNewReminders();
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) app->selectedReminders.push_back(reminder);
    const Ref<BV_MyReminderEditViewController> editor = makeReminderEditor();
    editor->initWithStyle(UITableViewStyleGrouped);
    editor->theDelegate = this;
    editor->theReminder = reminder;
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(editor);
    presentViewControllerAnimatedCompletion(nav, true);
}

void MonthCalendarViewController::editReminderDidFinishReminder(BV_MyReminderEditViewController&,
                                                                const Ref<EKReminder>& reminder) {
    const Ref<EKEventStore> store = reminderStore();
    if (store && reminder) {
        reminder->calendar = store->defaultCalendarForNewReminders();
        // A successful save, committed at once, returns here. A missing store, a missing reminder
        // and a failed save all fall through to reminderSaveFailed.
        if (store->saveReminderCommitError(reminder, true)) return;
    }
    reminderSaveFailed();
}

void MonthCalendarViewController::handlePinchGesture(UIGestureRecognizer* sender) {
    auto* pinch = dynamic_cast<UIPinchGestureRecognizer*>(sender);
    MonthCalendarLayout* layout = calendarLayout();
    if (!pinch || !layout) return;
    const Ref<UICollectionView> view = collectionView();
    switch (pinch->state()) {
    case UIGestureRecognizerStateBegan:
        // A pinch that begins between cells finds no item; the empty path then ends any earlier
        // zoom, and the moves that follow change no cell.
        layout->setPinchedCellPath(view->indexPathForItemAtPoint(pinch->locationInView(view.get())));
        break;
    case UIGestureRecognizerStateChanged:
        layout->setPinchedCellScale(pinch->scale());
        layout->setPinchedCellCenter(pinch->locationInView(view.get()));
        break;
    default:
        // Reached when the pinch ends or is cancelled. The path is kept, so the cell stays zoomed,
        // and the empty batch update makes the view settle into the current layout.
        view->performBatchUpdatesCompletion([] {}, nullptr);
        break;
    }
}

// Sets the transform outright instead of multiplying it, so repeated calls leave the calendar at
// twice its size.
void MonthCalendarViewController::editAction() { collectionView()->transform = CGAffineTransformMakeScale(2, 2); }
