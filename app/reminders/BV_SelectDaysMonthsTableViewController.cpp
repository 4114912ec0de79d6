/*
 * Lets the shared check list finish loading, then gives its view the textured background.
 */
#include "reminders/BV_SelectDaysMonthsTableViewController.h"

#include "uikit/UIColor.h"

void BV_SelectDaysMonthsTableViewController::viewDidLoad() {
    SelectDaysMonthsTableViewController::viewDidLoad();
    view()->backgroundColor = UIColor::scrollViewTexturedBackgroundColor();
}
