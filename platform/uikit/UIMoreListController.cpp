/*
 * Provides the tab bar controller's More list and its Edit screen, both reached from outside only
 * through the free functions at the end. Rows stand for the controllers that follow those on the
 * bar, and a tap or a button press is handed back to the owner. Both classes hold the owner as a
 * bare pointer, so UIMoreListControllerDetach must be called before the owner is destroyed. The
 * reload functions bring the screens up to date after the owner's tabs change.
 */
#include "uikit/UIMoreListController.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarController.h"
#include "uikit/UITableViewController.h"

namespace {

class MoreListController : public UITableViewController {
public:
    explicit MoreListController(UITabBarController* owner) : owner_(owner) {}
    UITabBarController* owner_;

    // Removes the button when no tab may be customized and adds it only when there is none, so
    // repeated calls do not replace it. It needs weak_from_this, so the list must already be owned
    // by a shared pointer.
    void refreshEditButton() {
        if (!owner_) return;
        if (owner_->customizableViewControllers.empty()) {
            navigationItem()->setRightBarButtonItem(nullptr);
        } else if (!navigationItem()->rightBarButtonItem()) {
            // The button reaches the owner through the list, which forgets an owner that went away.
            WeakRef<UIViewController> weak = weak_from_this();
            navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
                UIBarButtonSystemItemEdit, [weak](UIBarButtonItem*) {
                    auto list = std::static_pointer_cast<MoreListController>(weak.lock());
                    if (list && list->owner_) list->owner_->beginCustomizingTabBar();
                }));
        }
    }

    long tableViewNumberOfRowsInSection(UITableView&, long) override {
        if (!owner_ || !owner_->hasMoreTab()) return 0;
        // Seven controllers with four bar slots give three rows. The subtraction is unsigned, so
        // it relies on hasMoreTab holding only when there are more controllers than slots.
        return (long)(owner_->viewControllers().size() - owner_->barSlots());
    }

    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("MoreCell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, std::string("MoreCell"));
        // Row 0 is the first controller after the bar's own: with four slots, row 2 is controller
        // 6. The count in tableViewNumberOfRowsInSection must use the same offset.
        auto& controller = owner_->viewControllers()[owner_->barSlots() + (size_t)path.row];
        auto item = controller->tabBarItem();
        cell->textLabel()->setText(item->displayTitle());
        // A tab's badge shows at the end of its row, as on its bar button.
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(item->badgeValue.value_or(""));
        cell->imageView()->setImage(item->image);
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        return cell;
    }

    void tableViewDidSelectRowAtIndexPath(UITableView& table, NSIndexPath path) override {
        table.deselectRowAtIndexPathAnimated(path, true);
        if (owner_) owner_->chooseMoreListRow((size_t)path.row);
    }
};

// The Edit screen: a bar titled "Configure" with Done, and the tabs one may drag.
class CustomizeView : public UIView {
public:
    CustomizeView(UITabBarController* owner) : UIView(CGRectMake(0, 0, 320, 411)), owner_(owner) {
        bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
        bar->autoresizingMask = UIViewAutoresizingFlexibleWidth;
        auto item = std::make_shared<UINavigationItem>(UIKitLocalizedString("Configure"));
        item->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemDone, [this](UIBarButtonItem*) {
                // owner_ is read when Done is pressed, not when the button is made, so after a
                // detach the press does nothing.
                if (owner_) owner_->endCustomizingTabBar();
            }));
        bar->setItemsAnimated({item}, false);
        addSubview(bar);
        autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    }
    Ref<UINavigationBar> bar;
    std::vector<Ref<UILabel>> labels;
    UITabBarController* owner_;
};

} // namespace

Ref<UIViewController> UIMoreListControllerMake(UITabBarController* owner) {
    auto list = std::make_shared<MoreListController>(owner);
    list->initWithStyle(UITableViewStylePlain);
    list->setTitle(UIKitLocalizedString("More"));
    // Has to follow make_shared: inside the constructor weak_from_this would still be empty, and
    // the Edit button would never find its list.
    list->refreshEditButton();
    return list;
}

void UIMoreListControllerReload(UIViewController& list) {
    auto* more = dynamic_cast<MoreListController*>(&list);
    if (!more) return;
    more->refreshEditButton();
    // Only a loaded view is reloaded; one that loads later asks for its rows then.
    if (more->isViewLoaded()) more->tableView()->reloadData();
}

Ref<UIView> UIMoreListControllerMakeCustomizeView(UITabBarController* owner) {
    auto view = std::make_shared<CustomizeView>(owner);
    UIMoreListControllerReloadCustomizeView(*view, owner);
    return view;
}

void UIMoreListControllerReloadCustomizeView(UIView& view, UITabBarController* owner) {
    auto* v = dynamic_cast<CustomizeView*>(&view);
    if (!v) return;
    // Only the labels from the previous fill are taken out, so the bar stays in place.
    for (auto& l : v->labels) l->removeFromSuperview();
    v->labels.clear();
    // Labels start below the 44-point bar and are 34 points apart, at 60, 94, 128 and so on, which
    // leaves 4 points between them.
    CGFloat y = 60;
    for (auto& c : owner->customizableViewControllers) {
        auto label = std::make_shared<UILabel>(CGRectMake(20, y, 280, 30));
        label->setText(c->tabBarItem()->displayTitle());
        v->addSubview(label);
        v->labels.push_back(label);
        y += 34;
    }
}

void UIMoreListControllerDetach(UIViewController* list, UIView* customizeView) {
    // dynamic_cast of a null pointer gives null, so either argument may be null. Clearing owner_
    // matters because the list or the view may be kept alive by others after the owner has gone.
    if (auto* more = dynamic_cast<MoreListController*>(list)) more->owner_ = nullptr;
    if (auto* v = dynamic_cast<CustomizeView*>(customizeView)) v->owner_ = nullptr;
}
