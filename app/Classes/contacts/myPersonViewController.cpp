/*
 * Makes the person viewer its own delegate, so that it answers the tap question itself, and turns
 * a save that fails when editing ends into a visible warning.
 */
#include "Classes/contacts/myPersonViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"

void myPersonViewController::init() {
    ABPersonViewController::init();
    setPersonViewDelegate(this);
}

bool myPersonViewController::personViewControllerShouldPerformDefaultActionForPersonPropertyIdentifier(
    ABPersonViewController&, const ABRecordRef&, ABPropertyID, ABMultiValueIdentifier) {
    return true;
}

void myPersonViewController::setEditingAnimated(bool editing, bool animated) {
    const bool wasEditing = isEditing();
    ABPersonViewController::setEditingAnimated(editing, animated);
    // Only the step from editing to not editing can warn. Entering edit mode, or a call that
    // leaves editing on, returns here whatever lastSaveError() holds.
    if (!wasEditing || isEditing() || !lastSaveError()) return;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        app->showWarningMessage1AndMsg2(NSLocalizedString("The address book could not be saved."),
                                        lastSaveError()->localizedDescription);
}
