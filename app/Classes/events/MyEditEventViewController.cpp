/*
 * Puts two buttons on the platform's event editor, each opening an editor of the app's own. Both
 * take the same path: lendEvent replaces the contents of the app delegate's selectedEvents with
 * the edited event, then a grouped table editor is presented inside a new navigation controller.
 * The editor is handed no event directly, so the lending comes before it is made.
 */
#include "Classes/events/MyEditEventViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/events/AlarmViewController.h"
#include "Classes/events/RecurrenceViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"

void MyEditEventViewController::viewDidLoad() {
    EKEventEditViewController::viewDidLoad();
    MyEditEventViewController* self = this;
    // The two texts are shown as they stand.
    std::vector<Ref<UIBarButtonItem>> items{
        UIBarButtonItem::itemWithTitle("Custom Repeat", UIBarButtonItemStyleBordered,
                                       [self](UIBarButtonItem*) { self->repeatAction(); }, this),
        UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace),
        UIBarButtonItem::itemWithTitle("Custom Alert", UIBarButtonItemStyleBordered,
                                       [self](UIBarButtonItem*) { self->alertAction(); }, this)};
    // Skipped when no navigation controller contains the editor; the bar made below gets the same
    // items either way.
    if (navigationController()) setToolbarItems(items);
    // The bar's lower edge is at 436 + 44 = 480, the bottom of a view 320 by 480.
    myToolBar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 44));
    myToolBar->setItems(items);
    view()->addSubview(myToolBar);
}

void MyEditEventViewController::createToolbarItems(bool withSelectAll) {
    std::vector<Ref<UIBarButtonItem>> items = AllMyEventViewController::makeToolbarItems(withSelectAll, {}, this);
    // back() needs at least one item, and the tint goes to whichever item the builder puts last.
    items.back()->tintColor = UIColor::redColor();
    setToolbarItems(std::move(items));
    if (UINavigationController* nav = navigationController()) nav->toolbar()->translucent = true;
}

void MyEditEventViewController::viewWillAppear(bool animated) {
    EKEventEditViewController::viewWillAppear(animated);
    // The bar is null until viewDidLoad has run.
    if (myToolBar) myToolBar->setHidden(false);
}

void MyEditEventViewController::viewWillDisappear(bool animated) {
    EKEventEditViewController::viewWillDisappear(animated);
    if (myToolBar) myToolBar->setHidden(true);
}

// Without an app delegate nothing is lent, yet the calling action still presents its editor.
void MyEditEventViewController::lendEvent() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app) return;
    // Cleared even when there is no event, so an earlier selection is never left for the editor to
    // change.
    app->selectedEvents.clear();
    if (event()) app->selectedEvents.add(event());
}

void MyEditEventViewController::repeatAction() {
    lendEvent();
    auto editor = std::make_shared<RecurrenceViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    presentModalViewControllerAnimated(UINavigationController::withRootViewController(editor), true);
}

void MyEditEventViewController::alertAction() {
    lendEvent();
    auto editor = std::make_shared<AlarmViewController>();
    editor->initWithStyle(UITableViewStyleGrouped);
    presentModalViewControllerAnimated(UINavigationController::withRootViewController(editor), true);
}

void MyEditEventViewController::navigationControllerWillShowViewControllerAnimated(UINavigationController& navigationController,
                                                                                 UIViewController& viewController,
                                                                                 bool animated) {
    EKEventEditViewController::navigationControllerWillShowViewControllerAnimated(navigationController, viewController,
                                                                                  animated);
}
