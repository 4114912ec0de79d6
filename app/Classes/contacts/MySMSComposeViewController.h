#pragma once
// A mail composer with an extra tool bar ("Add Group", "Add Distribution List"). No screen in
// use presents it.
#include <vector>
#include "addressbook/AddressBook.h"
#include "messageui/MFMailComposeViewController.h"
#include "uikit/UIToolbar.h"

class MySMSComposeViewController;

class MySMSComposeViewControllerDelegate {
public:
    virtual ~MySMSComposeViewControllerDelegate() = default;
    virtual void addGroupContactsDidFinishAddedGroups(MySMSComposeViewController& controller,
                                                      const std::vector<ABRecordRef>& groups) = 0;
};

class MySMSComposeViewController : public MFMailComposeViewController, public UINavigationControllerDelegate {
public:
    std::shared_ptr<MySMSComposeViewControllerDelegate> theDelegate;
    Ref<UIToolbar> myToolBar;
    UINavigationControllerDelegate* aDelegate = nullptr; // the navigation controller's earlier delegate

    void viewDidLoad() override;
    void addGroupAction();
    void distriubutionListAction();
};
