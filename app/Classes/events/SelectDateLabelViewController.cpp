/*
 * Shows the date labels as a check list, in the form that addDatesViewController gives them
 * through shownLabel. Drawing and tapping both convert the stored label first and then search
 * selectedLabelMutableArray for the result, so the chosen list holds shown forms, not stored ones.
 * A tap edits that shared list at once, and viewWillDisappear passes the same reference back to
 * the opener.
 */
#include "Classes/events/SelectDateLabelViewController.h"

#include <algorithm>
#include "foundation/NSBundle.h"
#include "uikit/UIApplication.h"
#include "uikit/UITableViewCell.h"

void SelectDateLabelViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    theUtilities = std::make_shared<MyUtilities>();
    setTitle(NSLocalizedString("Dates"));
}

void SelectDateLabelViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    if (addDatesViewController) addDatesViewController->setSelectedLabelMutableArray(selectedLabelMutableArray);
}

unsigned SelectDateLabelViewController::supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAll; }

long SelectDateLabelViewController::tableViewNumberOfRowsInSection(UITableView&, long) {
    return dateLabelMutableArray ? (long)dateLabelMutableArray->size() : 0;
}

Ref<UITableViewCell> SelectDateLabelViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                  NSIndexPath indexPath) {
    static const std::string kIdentifier = "Cell";
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kIdentifier);
    // Stays empty when the opener or the label list is unset or the row is out of range, and the
    // cell is then drawn without a label.
    std::string shown;
    if (dateLabelMutableArray && addDatesViewController && indexPath.row >= 0 &&
        indexPath.row < (long)dateLabelMutableArray->size())
        shown = addDatesViewController->shownLabel((*dateLabelMutableArray)[size_t(indexPath.row)]);
    cell->textLabel()->setText(shown);
    // The search uses the shown text because that is what a tap stores; comparing the stored label
    // would miss the tick wherever the two forms differ.
    const bool chosen = selectedLabelMutableArray &&
                        std::find(selectedLabelMutableArray->begin(), selectedLabelMutableArray->end(), shown) !=
                            selectedLabelMutableArray->end();
    cell->accessoryType = chosen ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone;
    return cell;
}

void SelectDateLabelViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    table.deselectRowAtIndexPathAnimated(indexPath, true);
    if (!dateLabelMutableArray || dateLabelMutableArray->empty() || !selectedLabelMutableArray || !addDatesViewController ||
        indexPath.row < 0 || indexPath.row >= (long)dateLabelMutableArray->size())
        return;
    const std::string shown = addDatesViewController->shownLabel((*dateLabelMutableArray)[size_t(indexPath.row)]);
    auto it = std::find(selectedLabelMutableArray->begin(), selectedLabelMutableArray->end(), shown);
    // A label already chosen is removed, otherwise it goes to the end, so the list keeps the order
    // of tapping: tapping A, B, then A again leaves only B.
    if (it != selectedLabelMutableArray->end()) selectedLabelMutableArray->erase(it);
    else selectedLabelMutableArray->push_back(shown);
    table.reloadData();
}
