#pragma once
// A people picker titled "All contacts" that answers its own questions: cancel closes it, and
// choosing a person or a value goes on. No screen opens it.
#include "addressbookui/ABPeoplePickerNavigationController.h"

class myAddressBookViewController : public ABPeoplePickerNavigationController,
                                    public ABPeoplePickerNavigationControllerDelegate {
public:
    void init() override;
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& peoplePicker) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        ABPeoplePickerNavigationController& peoplePicker, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;
};
