/*
 * Passes the wheel's date to this class's own delegate, if set.
 */
#include "reminders/BV_SelectDateViewController.h"

void BV_SelectDateViewController::reportWheelDate(NSDate date) {
    if (theDelegate) theDelegate->selectDateDidFinishSelectedDate(*this, date);
}
