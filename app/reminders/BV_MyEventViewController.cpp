/*
 * Replaces the tool actions with log lines and tells the base viewer which screen counts as its
 * opener: the reminder list, recognised by its run-time type.
 */
#include "reminders/BV_MyEventViewController.h"

#include "foundation/NSLog.h"
#include "reminders/BV_ReminderListViewController.h"

void BV_MyEventViewController::repeatAction() {
    NSLog("Custom Recurrence: an event cannot be handed to the reminder repeat editor");
}

void BV_MyEventViewController::alertAction() {
    NSLog("Custom Alert: an event cannot be handed to the reminder alert editor");
}

bool BV_MyEventViewController::isOpenersList(UIViewController& controller) const {
    return dynamic_cast<BV_ReminderListViewController*>(&controller) != nullptr;
}
