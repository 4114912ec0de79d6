#pragma once
// The platform's event editor with a tool bar of "Custom Repeat" and "Custom Alert", each
// lending the edited event alone to its editor (the shared selection of events), presented
// modally from the editor. No screen makes it.
#include "eventkitui/EKEventEditViewController.h"
#include "uikit/UIToolbar.h"

class MyEditEventViewController : public EKEventEditViewController {
public:
    // The two items: offered to a containing navigation controller and put on the editor's own
    // tool bar at x 0, y 436, 320 by 44.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void repeatAction();
    void alertAction();
    void navigationControllerWillShowViewControllerAnimated(UINavigationController& navigationController,
                                                            UIViewController& viewController, bool animated) override;
    void navigationControllerDidShowViewControllerAnimated(UINavigationController&, UIViewController&, bool) override {}

    // The events list's tool-bar builder, "FAQ" tinted red. The editor has none of the list's
    // sorting, selecting, adding or help, so its items do nothing when tapped. Nothing calls it.
    void createToolbarItems(bool withSelectAll);

    Ref<UIToolbar> myToolBar;

private:
    void lendEvent();
};
