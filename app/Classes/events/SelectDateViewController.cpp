/*
 * Runs a single date wheel that starts at currentDate and hands its date out by two routes.
 * dateAction writes the events list's range through writeEventsListDateForField, while
 * viewWillDisappear reports to the delegate, so Save needs only to dismiss the screen.
 */
#include "Classes/events/SelectDateViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLocale.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIColor.h"
#include "uikit/UINavigationItem.h"

void SelectDateViewController::initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) {
    UIViewController::initWithNibNameBundle(nibName, bundle);
    setTitle(NSLocalizedString("Date"));
}

void SelectDateViewController::doneAction() { dismissModalViewControllerAnimated(true); }

void SelectDateViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (datePicker) {
        datePicker->locale = NSLocale::currentLocale();
        datePicker->setDate(currentDate.value_or(NSDate::date()));
    }
    view()->backgroundColor = UIColor::lightGrayColor();
    if (usedAsModalView) {
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(
            UIBarButtonSystemItemSave, [this](UIBarButtonItem*) { doneAction(); }, this));
    }
}

void SelectDateViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (datePicker) reportWheelDate(datePicker->date());
}

void SelectDateViewController::reportWheelDate(NSDate date) {
    // The delegate is locked for the length of the call; if it is already gone, the date is
    // dropped.
    if (auto delegate = theDelegate.lock()) delegate->selectDateDidFinishSelectedDate(*this, date);
}

// The field is compared with the localized words, so callers must pass the text in the current
// language, not a fixed English key.
void writeEventsListDateForField(const std::optional<std::string>& field, NSDate date) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !field) return;
    if (*field == NSLocalizedString("From")) app->fromDateForEvent = date;
    else if (*field == NSLocalizedString("To")) app->toDateForEvent = date;
}

void SelectDateViewController::dateAction() {
    if (datePicker) writeEventsListDateForField(currentField, datePicker->date());
}
