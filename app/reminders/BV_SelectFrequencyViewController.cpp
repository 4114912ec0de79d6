/*
 * Lets the shared frequency wheel finish loading, then sets the textured background.
 */
#include "reminders/BV_SelectFrequencyViewController.h"

#include "uikit/UIColor.h"

void BV_SelectFrequencyViewController::viewDidLoad() {
    SelectFrequencyViewController::viewDidLoad();
    view()->backgroundColor = UIColor::scrollViewTexturedBackgroundColor();
}
