/*
 * Runs a people picker as its own delegate: cancelling dismisses it, and both selection questions
 * are answered with true, so the picker carries on with its standard next step.
 */
#include "Classes/contacts/myAddressBookViewController.h"

void myAddressBookViewController::init() {
    ABPeoplePickerNavigationController::init();
    setTitle(std::string("All contacts"));
    // Without this assignment the three callbacks below would not be called.
    peoplePickerDelegate = this;
}

void myAddressBookViewController::peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) {
    dismissViewControllerAnimatedCompletion(true);
}

bool myAddressBookViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController&, const ABRecordRef&) {
    return true;
}

bool myAddressBookViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
    ABPeoplePickerNavigationController&, const ABRecordRef&, ABPropertyID, ABMultiValueIdentifier) {
    return true;
}
