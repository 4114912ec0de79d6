/*
 * Presents one of the repeat editor's three lists, chosen by theFrequency, as rows that can be
 * checked. The table methods all go through entries(), which looks the list up afresh on each
 * call, so no copy is kept here and a tap changes the editor's data directly.
 */
#include "Classes/events/SelectDaysMonthsTableViewController.h"

#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"

void SelectDaysMonthsTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("Day"));
}

void SelectDaysMonthsTableViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    view()->backgroundColor = UIColor::groupTableViewBackgroundColor();
}

// Returns a view of the editor's own list, so writes through it reach the editor. Without an
// editor, or with a frequency outside 1 to 3, the view is empty and the table has no rows.
std::span<RecurrenceChoiceEntry> SelectDaysMonthsTableViewController::entries() {
    if (!theRecurrencyViewController) return {};
    RecurrenceRuleEditor& editor = *theRecurrencyViewController;
    switch (theFrequency) {
    case 1: return editor.dayOfWeekArray;
    case 2: return editor.dayOfMonthArray;
    case 3: return editor.monthOfYearArray;
    default: return {};
    }
}

long SelectDaysMonthsTableViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return long(entries().size());
}

Ref<UITableViewCell> SelectDaysMonthsTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                         NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    const std::span<RecurrenceChoiceEntry> list = entries();
    if (indexPath.row < 0 || size_t(indexPath.row) >= list.size()) return cell;
    const RecurrenceChoiceEntry& entry = list[size_t(indexPath.row)];
    std::string text;
    // Each frequency reads a different field of the entry: 1 the week day's name, 2 the day number
    // as text, such as "15", and 3 the month's name.
    if (theFrequency == 1) text = entry.dayOfWeekName;
    else if (theFrequency == 2) text = stringWithFormat("%i", int(entry.dayOfMonthObj));
    else text = entry.monthName;
    cell->textLabel()->setText(text);
    cell->accessoryType = entry.checked ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
    return cell;
}

void SelectDaysMonthsTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
    const std::span<RecurrenceChoiceEntry> list = entries();
    if (indexPath.row < 0 || size_t(indexPath.row) >= list.size()) return;
    // Taken by reference, since toggling a copy would leave the editor's entry unchanged.
    RecurrenceChoiceEntry& entry = list[size_t(indexPath.row)];
    entry.checked = !entry.checked;
    tableView.reloadData();
}
