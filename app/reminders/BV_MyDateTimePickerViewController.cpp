/*
 * Puts the starting date on the wheel and hands the wheel's date to theDelegate. doneAction
 * reports and then dismisses, and the disappearance reports again, so after Save the delegate
 * hears the date twice and its handler has to stand being repeated.
 */
#include "reminders/BV_MyDateTimePickerViewController.h"

#include "foundation/NSLocale.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationItem.h"

void BV_MyDateTimePickerViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (datePicker) {
        datePicker->locale = NSLocale::currentLocale();
        datePicker->setDate(currentDate.value_or(NSDate::date()));
    }
    view()->backgroundColor = UIColor::lightGrayColor();
    if (usedAsModalView)
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemSave, [this](UIBarButtonItem*) { doneAction(); }, this));
}

void BV_MyDateTimePickerViewController::report() {
    // Without a delegate or a wheel nothing is reported.
    if (theDelegate && datePicker) theDelegate->selectDateDidFinishSelectedDate(*this, datePicker->date());
}

void BV_MyDateTimePickerViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    report();
}

void BV_MyDateTimePickerViewController::doneAction() {
    report();
    dismissModalViewControllerAnimated(true);
}
