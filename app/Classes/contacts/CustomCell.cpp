/*
 * Wraps one row view in a table cell and keeps the row's mark in step with its wrapper. The
 * wrapper goes straight to the row view and is read back from there, so the cell holds no second
 * reference that could go stale on reuse.
 */
#include "Classes/contacts/CustomCell.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "foundation/NSBundle.h"
#include "uikit/UINavigationController.h"

CustomCell::CustomCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    const CGRect content = contentView()->bounds();
    theViewForCell = std::make_shared<ViewForCell>(CGRectMake(0, 0, content.size.width, content.size.height));
    theViewForCell->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    contentView()->addSubview(theViewForCell);
}

void CustomCell::setContactWrapper(const Ref<ContactWrapper>& wrapper) { theViewForCell->setContactWrapper(wrapper); }

void CustomCell::checkAction() {
    const Ref<ContactWrapper>& wrapper = theViewForCell->theContactWrapper();
    checked = wrapper && wrapper->checkedForGroup;
    if (canSelectGroup) {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        // A missing app, controller or navigation controller ends as a null nav: nothing is pushed
        // and no mark changes.
        UINavigationController* nav = app && app->myAllContactsController
                                          ? app->myAllContactsController->navigationController()
                                          : nullptr;
        if (nav && wrapper) {
            auto picker = std::make_shared<GroupTableViewController>();
            picker->init();
            picker->forSelectGroupOnly = true;
            picker->currentPersonId = wrapper->personId;
            nav->pushViewControllerAnimated(picker, true);
        }
        return;
    }
    // With the wrapper's mark true, both flags end false. Without a wrapper, checked was set to
    // false above and ends true.
    checked = !checked;
    if (wrapper) wrapper->checkedForGroup = !wrapper->checkedForGroup;
    theViewForCell->typeOfCell = 1;
    theViewForCell->setNeedsDisplay();
}

void CustomCell::setHighlightedAnimated(bool highlighted, bool animated) {
    UITableViewCell::setHighlightedAnimated(highlighted, animated);
    theViewForCell->setHighlighted(highlighted);
}

void CustomCell::setSelectedAnimated(bool selected, bool animated) {
    UITableViewCell::setSelectedAnimated(selected, animated);
    // Deselecting does not clear the drawing while the cell is still highlighted by a touch.
    theViewForCell->setHighlighted(selected || isHighlighted());
}

