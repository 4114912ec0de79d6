/*
 * Lets the shared position screen load, then sets the textured background.
 */
#include "reminders/BV_SetWeekViewController.h"

#include "uikit/UIColor.h"

void BV_SetWeekViewController::viewDidLoad() {
    SetWeekViewController::viewDidLoad();
    view()->backgroundColor = UIColor::scrollViewTexturedBackgroundColor();
}
