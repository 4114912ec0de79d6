/*
 * Turns two picker wheels into the position and week-day marks of a shared repeat editor, and
 * finds the rows again from those marks. The editor's lists hold the state: the derived row
 * methods read them and pickerViewDidSelectRowInComponent writes them. On appearing, the screen
 * moves the wheels to the derived rows and then applies those rows through the same method a turn
 * uses, so that defaults become real choices.
 */
#include "Classes/events/SetWeekViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIColor.h"
#include "uikit/UIView.h"

namespace {
const char* const kPositions[] = {"First", "Second", "Third", "Fourth", "Last"};
const char* const kKinds[] = {"day", "weekday", "weekend day"};
// Rows 0 to 6 of the second wheel are the week days and these three follow. kKinds is indexed by
// row minus 7, so its order must match: row 8 gives kKinds[1], "weekday".
constexpr long kDayRow = 7, kWeekdayRow = 8, kWeekendRow = 9;
} // namespace

void SetWeekViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    setTitle(NSLocalizedString("Day"));
}

void SetWeekViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->backgroundColor = UIColor::groupTableViewBackgroundColor();
    selectDerivedRows();
}

// Showing the screen chooses: the derived rows are applied as if picked.
void SetWeekViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    selectDerivedRows();
    if (!thePickerView) return;
    // Writing the position touches none of the week-day marks, so the day row derived next is
    // still the one the wheel was moved to.
    pickerViewDidSelectRowInComponent(*thePickerView, derivedPositionRow(), 0);
    pickerViewDidSelectRowInComponent(*thePickerView, derivedDayRow(), 1);
}

void SetWeekViewController::selectDerivedRows() {
    if (!thePickerView || !theRecurrencyViewController) return;
    thePickerView->selectRowInComponentAnimated(derivedPositionRow(), 0, true);
    thePickerView->selectRowInComponentAnimated(derivedDayRow(), 1, true);
}

long SetWeekViewController::derivedPositionRow() const {
    if (!theRecurrencyViewController) return 1;
    const auto& positions = theRecurrencyViewController->weekNumberArray;
    for (size_t i = 0; i < positions.size(); ++i)
        if (positions[i].checked) return long(i);
    return 1;
}

long SetWeekViewController::derivedDayRow() const {
    if (!theRecurrencyViewController) return 1;
    const auto& days = theRecurrencyViewController->dayOfWeekArray;
    long firstChecked = -1;
    bool all = true, weekdays = true, weekend = true;
    for (size_t i = 0; i < days.size(); ++i) {
        if (days[i].checked) {
            if (firstChecked < 0) firstChecked = long(i);
            continue;
        }
        all = false;
        if (i == 0 || i == 6) weekend = false;
        else weekdays = false;
    }
    // The full week is tested first because it also satisfies the other two tests. Indexes 0 and 6
    // form the weekend: with just those checked, all and weekdays turn false and row 9 results.
    // With only index 2 checked all three turn false and row 2 is returned.
    if (all) return kDayRow;
    if (weekdays) return kWeekdayRow;
    if (weekend) return kWeekendRow;
    return firstChecked < 0 ? 1 : firstChecked;
}

long SetWeekViewController::numberOfComponentsInPickerView(UIPickerView&) { return 2; }

long SetWeekViewController::pickerViewNumberOfRowsInComponent(UIPickerView&, long component) {
    return component == 0 ? 5 : 10;
}

std::optional<std::string> SetWeekViewController::pickerViewTitleForRowForComponent(UIPickerView&, long row,
                                                                                    long component) {
    if (component == 0) {
        if (row < 0 || row > 4) return std::nullopt;
        return NSLocalizedString(kPositions[row]);
    }
    if (row >= 0 && row < kDayRow)
        return theRecurrencyViewController ? theRecurrencyViewController->dayOfWeekArray[size_t(row)].dayOfWeekName
                                           : std::string();
    if (row >= kDayRow && row <= kWeekendRow) return NSLocalizedString(kKinds[row - kDayRow]);
    return std::nullopt;
}

void SetWeekViewController::pickerViewDidSelectRowInComponent(UIPickerView&, long row, long component) {
    if (!theRecurrencyViewController) return;
    RecurrenceRuleEditor& editor = *theRecurrencyViewController;
    if (component == 0) {
        if (row < 0 || row > 4) return;
        editor.thePosition = int(row);
        for (size_t i = 0; i < editor.weekNumberArray.size(); ++i)
            editor.weekNumberArray[i].checked = long(i) == row;
        // The week number counts from 1 and uses -1 for the last: row 2, "Third", gives 3, and row
        // 4 gives -1, not 5.
        editor.theWeekNumber = row == 4 ? -1 : int(row + 1);
        return;
    }
    auto& days = editor.dayOfWeekArray;
    // For rows 0 to 9 each mark is rewritten, which clears the earlier choice: row 8 checks 1 to 5
    // and unchecks 0 and 6.
    for (size_t i = 0; i < days.size(); ++i) {
        const long d = long(i);
        if (row < kDayRow) days[i].checked = d == row;
        else if (row == kDayRow) days[i].checked = true;
        else if (row == kWeekdayRow) days[i].checked = d >= 1 && d <= 5;
        else if (row == kWeekendRow) days[i].checked = d == 0 || d == 6;
    }
}
