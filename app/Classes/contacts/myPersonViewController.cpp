#include "Classes/contacts/myPersonViewController.h"

void myPersonViewController::init() {
    ABPersonViewController::init();
    setPersonViewDelegate(this);
}

bool myPersonViewController::personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
    ABPersonViewController&, const ABRecordRef&, ABPropertyID, ABMultiValueIdentifier) {
    return true;
}
