#pragma once
// The application's screen of one contact: the platform's person viewer, its own delegate, so
// that a tap on a phone number, address, e-mail or link does what the platform does by default.
#include "addressbookui/ABPersonViewController.h"

class myPersonViewController : public ABPersonViewController, public ABPersonViewControllerDelegate {
public:
    void init() override;
    // Leaving editing saves the contact; a save the store refuses shows the common warning
    // with the store's reason.
    void setEditingAnimated(bool editing, bool animated) override;
    bool personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
        ABPersonViewController& personViewController, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;
};
