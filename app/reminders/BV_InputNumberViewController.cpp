/*
 * Restyles the inherited number screen once the base class has loaded it; a missing field is
 * skipped.
 */
#include "reminders/BV_InputNumberViewController.h"

#include "uikit/UIColor.h"

void BV_InputNumberViewController::viewDidLoad() {
    InputNumberViewController::viewDidLoad();
    view()->backgroundColor = UIColor::scrollViewTexturedBackgroundColor();
    if (theTextField) theTextField->borderStyle = UITextBorderStyleRoundedRect;
}
