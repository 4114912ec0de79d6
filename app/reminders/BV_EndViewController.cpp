/*
 * Fills in two hooks of the events' end screen. The number screen it makes is given this screen's
 * own theRecurrencyViewController, so both work on the same object.
 */
#include "reminders/BV_EndViewController.h"

#include "foundation/NSBundle.h"
#include "reminders/BV_InputNumberViewController.h"

UITableViewCellAccessoryType BV_EndViewController::chosenAfterAccessory() const {
    return UITableViewCellAccessoryDisclosureIndicator;
}

Ref<UIViewController> BV_EndViewController::makeNumberScreen() {
    auto input = std::make_shared<BV_InputNumberViewController>();
    input->initWithNibNameBundle(std::string("BV_InputNumberViewController"), nullptr);
    input->theRecurrencyViewController = theRecurrencyViewController;
    return input;
}
