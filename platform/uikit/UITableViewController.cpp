/*
 * Builds a table sized to the application frame, installs it as the controller's view and makes
 * the controller its data source and delegate. The style given at init is only stored; loadView
 * reads it when the table is built. The table is found again by casting the view, so the code here
 * checks for a view that is not a table. Editing changes run through the base class first and then
 * on to a loaded table.
 */
#include "uikit/UITableViewController.h"
#include "uikit/UIScreen.h"

UITableViewController::UITableViewController() = default;

UITableViewController::~UITableViewController() {
    // Other owners may keep the table alive longer than the controller, so its raw pointers back
    // here are cleared, but not ones that were since set to another object.
    if (auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded())) {
        if (table->dataSource() == this) table->setDataSource(nullptr);
        if (table->delegate() == this) table->setDelegate(nullptr);
    }
}

void UITableViewController::initWithStyle(UITableViewStyle style) {
    UIViewController::initWithNibNameBundle(std::nullopt, nullptr);
    style_ = style;
}

void UITableViewController::loadView() {
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen().applicationFrame(), style_);
    table->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    table->setDataSource(this);
    table->setDelegate(this);
    // setEditingAnimated passes over the table while no view is loaded, so editing turned on
    // earlier is carried over here.
    table->setEditing(isEditing());
    setView(table);
}

Ref<UITableView> UITableViewController::tableView() {
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::setTableView(const Ref<UITableView>& tableView) { setView(tableView); }

void UITableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto table = tableView();
    if (!table) return;
    if (!loadedOnce_) {
        // Set only once a table is found, and before the reload, so a nested appearance would not
        // load twice.
        loadedOnce_ = true;
        table->reloadData();
    }
    if (clearsSelectionOnViewWillAppear)
        for (const NSIndexPath& p : table->indexPathsForSelectedRows()) table->deselectRowAtIndexPathAnimated(p, animated);
}

void UITableViewController::setEditingAnimated(bool editing, bool animated) {
    UIViewController::setEditingAnimated(editing, animated);
    if (auto table = std::dynamic_pointer_cast<UITableView>(viewIfLoaded())) table->setEditingAnimated(editing, animated);
}

void UITableViewController::tableViewWillBeginEditingRowAtIndexPath(UITableView&, NSIndexPath) {
    setEditingAnimated(true, true);
}

void UITableViewController::tableViewDidEndEditingRowAtIndexPath(UITableView&, NSIndexPath) {
    setEditingAnimated(false, true);
}

long UITableViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 0; }

Ref<UITableViewCell> UITableViewController::tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) {
    return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::nullopt);
}
