/*
 * Shows a date wheel and hands its date on in two ways: to the delegate on leaving, and to the
 * events list's range on each dateAction.
 */
#include "Classes/events/KW_SelectDateViewController.h"

#include "Classes/events/SelectDateViewController.h"
#include "foundation/NSBundle.h"

void KW_SelectDateViewController::initWithNibNameBundle(const std::optional<std::string>& nibName,
                                                        NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    setTitle(NSLocalizedString("Date"));
}

void KW_SelectDateViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (!datePicker) return;
    // theMode is a plain long, so it is range-checked before the cast; a value outside leaves the
    // picker's own mode.
    if (theMode >= UIDatePickerModeTime && theMode <= UIDatePickerModeCountDownTimer)
        datePicker->datePickerMode = UIDatePickerMode(theMode);
    datePicker->setDate(currentDate.value_or(NSDate::date()));
}

void KW_SelectDateViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // The delegate is held weakly, so it is locked for the length of the call and skipped if
    // already gone.
    if (auto delegate = theDelegate.lock(); delegate && datePicker)
        delegate->selectDateDidFinishSelectedDate(*this, datePicker->date());
}

void KW_SelectDateViewController::dateAction() {
    if (datePicker) writeEventsListDateForField(currentField, datePicker->date());
}
