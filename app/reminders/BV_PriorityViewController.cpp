/*
 * Lets the user choose one priority from a short list of named numbers. Loading turns the rows
 * from priorityRows into two parallel vectors, names and numbers, which share the table's row
 * index. A tap only changes selectedPriority and redraws the ticks; the delegate hears of the
 * choice when Done is pressed.
 */
#include "reminders/BV_PriorityViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

namespace {
constexpr const char* kCellIdentifier = "Cell";
}

void BV_PriorityViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    setTitle(NSLocalizedString("Priority"));
    // The index-path form of dequeue used for the rows relies on a registered identifier, so this
    // has to happen before the table asks for cells.
    tableView()->registerClassForCellReuseIdentifier(
        [](const std::string& identifier) { return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, identifier); },
        kCellIdentifier);
    const std::vector<std::pair<const char*, NSInteger>> rows = priorityRows();
    // Emptied first so that loading the view again does not append a second set of rows.
    priorityDict.clear();
    sortedKeys.clear();
    sortedValues.clear();
    for (const auto& [name, number] : rows) {
        // The map orders its entries by localized name, so the display order lives in the two
        // vectors, which must be filled together.
        priorityDict[NSLocalizedString(name)] = number;
        sortedKeys.push_back(NSLocalizedString(name));
        sortedValues.push_back(number);
    }
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemDone, [this](UIBarButtonItem*) { doneAndSave(); }, this));
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, [this](UIBarButtonItem*) { cancelAction(); }, this));
}

std::vector<std::pair<const char*, NSInteger>> BV_PriorityViewController::priorityRows() const {
    return {{"None", 0}, {"Low", 9}, {"Medium", 5}, {"High", 1}};
}

long BV_PriorityViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

// The count comes from the map, so the localized names must differ: two equal ones would share an
// entry and shorten the table.
long BV_PriorityViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return (long)priorityDict.size(); }

Ref<UITableViewCell> BV_PriorityViewController::tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, indexPath);
    const std::size_t row = std::size_t(indexPath.row);
    if (!cell || row >= sortedKeys.size()) return cell;
    cell->textLabel()->setText(sortedKeys[row]);
    // The tick is worked out from the number each time a cell is built. A selectedPriority of 5
    // ticks row 2, Medium.
    cell->accessoryType = sortedValues[row] == selectedPriority ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
    return cell;
}

void BV_PriorityViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    const std::size_t row = std::size_t(indexPath.row);
    if (row >= sortedValues.size()) return;
    selectedPriority = sortedValues[row];
    // Rebuilds the visible cells, so the old tick goes as the new one appears: from 9, a tap on
    // row 3 stores 1 and moves the tick from Low to High.
    tableView.reloadData();
}

void BV_PriorityViewController::doneAndSave() {
    if (theDelegate) theDelegate->priorityViewControllerDidSelectPriority(*this, selectedPriority);
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void BV_PriorityViewController::cancelAction() {
    if (UINavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}
