/*
 * Shows one event as a grouped table and lets the user edit or delete it. reloadEvent is the
 * centre: it refreshes the event, decides canEdit_ and rebuilds rows_, and the table methods then
 * work from those two, so reloadData has to follow it once the table shows. Editing comes back
 * through the editor's delegate call and deleting through the action sheet. Both end either in
 * another reload or, like Done, in finish, which tells the delegate or takes the screen away.
 */
#include "eventkitui/EKEventViewController.h"

#include "eventkitui/EKEventTexts.h"
#include "eventkitui/EventKitUILocalizedString.h"
#include "foundation/NSLog.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIRenderer.h"

#include <algorithm>
#include <cmath>


void EKEventViewController::init() {
    initWithStyle(UITableViewStyleGrouped);
    setTitle(EventKitUILocalizedString("Event Details"));
}

void EKEventViewController::reloadEvent() {
    rows_.clear();
    canEdit_ = false;
    if (!event) return;
    // An event changed or removed elsewhere since it was read is not offered for editing, so
    // nothing overwrites or recreates the newer row.
    const bool current = event->refresh();
    canEdit_ = allowsEditing && current && event->calendar && event->calendar->allowsContentModifications();

    // The heading is there for every event, the later sections only when they have rows, so
    // section numbers shift from event to event. An empty label makes the cell code use the plain
    // one-text style.
    std::vector<Row> heading{{"", event->title.empty() ? EventKitUILocalizedString("New Event") : event->title.str()}};
    if (event->location && !event->location->empty()) heading.push_back({"", *event->location});
    for (const std::string& line : EKEventDateLines(*event)) heading.push_back({"", line});
    rows_.push_back(heading);

    std::vector<Row> details;
    if (event->hasRecurrenceRules())
        details.push_back({EventKitUILocalizedString("Repeat"), EKRepeatText(event->recurrenceRules())});
    if (event->hasAlarms()) details.push_back({EventKitUILocalizedString("Alert"), EKAlertText(event->alarms())});
    if (event->calendar) details.push_back({EventKitUILocalizedString("Calendar"), event->calendar->title});
    if (!details.empty()) rows_.push_back(details);

    std::vector<Row> more;
    if (event->URL && !event->URL->empty()) more.push_back({EventKitUILocalizedString("URL"), *event->URL});
    if (event->hasNotes()) more.push_back({EventKitUILocalizedString("Notes"), *event->notes});
    if (!more.empty()) rows_.push_back(more);

    // Before the view is loaded only the rows and canEdit_ are rebuilt; viewDidLoad calls this
    // again and the bar buttons are set then.
    if (!isViewLoaded()) return;
    EKEventViewController* self = this;
    navigationItem()->setRightBarButtonItem(
        canEdit_ ? UIBarButtonItem::itemWithBarButtonSystemItem(
                       UIBarButtonSystemItemEdit, [self](UIBarButtonItem*) { self->editAction(); }, this)
                 : nullptr);
    // Presented as the root of its own navigation controller: Done closes it.
    UINavigationController* nav = navigationController();
    const bool root = nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
    navigationItem()->setLeftBarButtonItem(
        root && nav->presentingViewController()
            ? UIBarButtonItem::itemWithBarButtonSystemItem(
                  UIBarButtonSystemItemDone, [self](UIBarButtonItem*) { self->doneAction(); }, this)
            : nullptr);
}

void EKEventViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    reloadEvent();
}

void EKEventViewController::viewDidDisappear(bool animated) {
    UITableViewController::viewDidDisappear(animated);
    const UINavigationController* nav = navigationController();
    // A dismissal of the whole navigation controller is asked of that controller, not of this
    // screen. When another screen merely covers this one, none of the three holds.
    if (isMovingFromParentViewController() || isBeingDismissed() || (nav && nav->isBeingDismissed())) viewerDidLeave();
}

void EKEventViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // Picks up changes made while another screen was in front; reloadData follows at once so that
    // the table and rows_ agree.
    reloadEvent();
    tableView()->reloadData();
}

long EKEventViewController::numberOfSectionsInTableView(UITableView&) {
    // The delete row is a section of its own after the last of rows_, so its number is
    // rows_.size(), which the cell and selection methods test for.
    return (long)rows_.size() + (hasDeleteRow() ? 1 : 0);
}

long EKEventViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    if (section >= 0 && section < (long)rows_.size()) return (long)rows_[section].size();
    return section == (long)rows_.size() && hasDeleteRow() ? 1 : 0;
}

Ref<UITableViewCell> EKEventViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    if (path.section == (long)rows_.size()) return EKEventDeleteCell();
    const Row& row = rows_[path.section][path.row];
    const bool labelled = !row.label.empty();
    // One identifier per style, since a cell's style is fixed when it is made and a recycled one
    // must have the labels filled in below.
    const std::string identifier = labelled ? "EKEventValue" : "EKEventText";
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = std::make_shared<UITableViewCell>(labelled ? UITableViewCellStyleValue2 : UITableViewCellStyleDefault,
                                                 identifier);
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    if (labelled) {
        cell->textLabel()->setText(row.label);
        cell->detailTextLabel()->setText(row.text);
        cell->detailTextLabel()->numberOfLines = kMostLines;
    } else {
        cell->textLabel()->setText(row.text);
        cell->textLabel()->numberOfLines = kMostLines;
    }
    return cell;
}

CGFloat EKEventViewController::tableViewHeightForRowAtIndexPath(UITableView& table, NSIndexPath path) {
    const CGFloat standard = UITableViewController::tableViewHeightForRowAtIndexPath(table, path);
    // The delete row has no entry in rows_, so it leaves here with the standard height before
    // rows_ is indexed.
    if (path.section < 0 || path.section >= (long)rows_.size() || path.row < 0 ||
        path.row >= (long)rows_[path.section].size())
        return standard;
    const Row& row = rows_[path.section][path.row];
    // The text's place in a row of this table: a cell of the row's style laid out at its width.
    const bool labelled = !row.label.empty();
    UITableViewCell cell(labelled ? UITableViewCellStyleValue2 : UITableViewCellStyleDefault);
    const CGFloat inset = table.style() == UITableViewStyleGrouped ? table.groupedSectionInset() : 0;
    // The throwaway cell gets the width of a real row: a table 320 wide with an inset of 10 gives
    // 300. It is laid out by hand because it sits in no table and its label's width is read right
    // after.
    cell.setFrame(CGRectMake(0, 0, std::max<CGFloat>(0, table.bounds().size.width - 2 * inset), standard));
    cell.layoutSubviews();
    const UILabel& label = labelled ? *cell.detailTextLabel() : *cell.textLabel();
    const auto fit = UIRenderer::fitText(row.text, label.effectiveFont(), label.frame().size.width, kMostLines);
    // With a standard height of 44, a fitted height of 60.4 gives 61 + 20 = 81, while one of 20
    // gives 40 and the row stays at 44.
    return std::max(standard, std::ceil(fit.size.height) + 2 * kRowPadding);
}

void EKEventViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (hasDeleteRow() && path.section == (long)rows_.size()) deleteAction();
}

void EKEventViewController::editAction() {
    if (!canEdit_ || !event) return;
    editor_ = std::make_shared<EKEventEditViewController>();
    editor_->init();
    // The store may be gone, in which case lock gives null. Store, event and delegate are all set
    // before presenting, so that the form finds them when it loads.
    editor_->eventStore = event->record().store.lock();
    editor_->setEvent(event);
    editor_->editViewDelegate = this;
    presentViewControllerAnimatedCompletion(editor_, true);
}

void EKEventViewController::eventEditViewControllerDidCompleteWithAction(EKEventEditViewController&,
                                                                         EKEventEditViewAction action) {
    dismissViewControllerAnimatedCompletion(true);
    editor_ = nullptr;
    if (action == EKEventEditViewActionDeleted) {
        finish(EKEventViewActionDeleted);
        return;
    }
    // Saved and Canceled both come here and show the event as it now stands. After a deletion
    // there is nothing left to show, hence the early return above.
    reloadEvent();
    if (isViewLoaded()) tableView()->reloadData();
}

void EKEventViewController::deleteAction() {
    if (!canEdit_ || !event) return;
    deleteSheet_ = EKEventDeleteSheet(this, event->repeats());
    deleteSheet_->showInView(view().get());
}

void EKEventViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    // Cancel must be dropped here, because EKEventSpanForSheetButton would turn its index into
    // EKSpanFutureEvents.
    if (&sheet != deleteSheet_.get() || index == sheet.cancelButtonIndex) return;
    removeWithSpan(EKEventSpanForSheetButton(sheet, index));
}

void EKEventViewController::removeWithSpan(EKSpan span) {
    auto store = event ? event->record().store.lock() : nullptr;
    lastError_.reset();
    NSError error;
    // Without a store the removal is not tried and error stays empty, so the next step supplies a
    // text for the alert. The true argument commits the removal at once.
    if (!store || !store->removeEventSpanCommitError(event, span, true, &error)) {
        if (error.localizedDescription.empty()) error = NSError::make(EKErrorDomain, EKErrorObjectNotFound, "no event store");
        NSLog("The event could not be deleted: " + error.localizedDescription);
        lastError_ = error;
        UIAlertView::make(EventKitUILocalizedString("Cannot Delete Event"), error.localizedDescription, nullptr,
                          EventKitUILocalizedString("OK"))
            ->show();
        // The stored event may have changed in the meantime; refreshing decides anew whether Edit
        // and "Delete Event" are still offered.
        reloadEvent();
        if (isViewLoaded()) tableView()->reloadData();
        return;
    }
    finish(EKEventViewActionDeleted);
}

void EKEventViewController::doneAction() { finish(EKEventViewActionDone); }

void EKEventViewController::finish(EKEventViewAction action) {
    if (delegate_) {
        delegate_->eventViewControllerDidCompleteWithAction(*this, action);
        return;
    }
    // Without a delegate the screen leaves by itself: popped from a stack, else dismissed.
    UINavigationController* nav = navigationController();
    // Popping needs a screen beneath and this one on top; a root is dismissed with its navigation
    // controller. If neither applies, nothing happens.
    if (nav && nav->viewControllers().size() > 1 && nav->topViewController() == this) nav->popViewControllerAnimated(true);
    else if (nav && nav->presentingViewController()) nav->dismissViewControllerAnimatedCompletion(true);
}
