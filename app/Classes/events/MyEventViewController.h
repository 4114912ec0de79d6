#pragma once
// The events list's event viewer: the platform's viewer with a tool bar of "Custom Recurrence"
// and "Custom Alert" for an event of a calendar that takes changes. The two editors work on
// the shared selection of events and empty it when they finish, so the viewer lends them its
// event: it saves the list's selection at the first lending and gives it back when it leaves
// (popped, or dismissed on a tablet), whatever was pushed or opened meanwhile. While it shows
// it is its navigation controller's delegate, and gives the place back to the one before.
#include <vector>
#include "eventkitui/EKEventViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIToolbar.h"

class MyEventViewController : public EKEventViewController, public UINavigationControllerDelegate {
public:
    static constexpr CGFloat kToolbarHeight = 54;

    // The tool bar, placed along the bottom above the tab bar; added only for a calendar that
    // allows content modifications.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    // The tool bar lies over the table and stays where it is while the rows scroll under it.
    void scrollViewDidScroll(UIScrollView& scrollView) override;

    // Presents the group message composer (no control sends it).
    virtual void moveAction();
    // "Custom Recurrence" and "Custom Alert": lend the event to the editor, presented modally.
    virtual void repeatAction();
    virtual void alertAction();
    void navigationControllerWillShowViewControllerAnimated(UINavigationController& navigationController,
                                                            UIViewController& viewController, bool animated) override;
    void viewerDidLeave() override;

    Ref<UIToolbar> myToolBar;
    bool isCustomized = false;
    std::vector<Ref<EKEvent>> savedArrayForSelectedItems;
    // The navigation controller's delegate before the viewer; its owner outlives the viewer.
    UINavigationControllerDelegate* aDelegate = nullptr;

    // The tool bar's frame at load (above the navigation bar's and, on a phone, the tab bar's
    // share of the view) and after a rotation (the view's new bottom edge).
    CGRect toolbarFrame() const;
    CGRect rotatedToolbarFrame() const;

protected:
    // Whether the controller about to show is the list the viewer was opened from.
    virtual bool isOpenersList(UIViewController& controller) const;

private:
    CGFloat barHeights(bool withTabBar) const;
    void takeNavigationDelegate();
    // Saves the selection (once) and puts the viewer's event alone into it.
    void lendEvent();
    // Gives the saved selection back (once) and the navigation delegate.
    void giveBack();
    UINavigationController* delegatingNavigation_ = nullptr;
    bool lent_ = false;
    bool givenBack_ = false;
    CGFloat barScrolledBy_ = 0; // the table's offset the bar's place was last set for
};
