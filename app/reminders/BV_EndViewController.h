#pragma once
// The end of a reminder's repetition: the events' screen, its chosen "After" row with a plain
// disclosure indicator, and a second tap on it opening the reminder number screen. Loaded from
// "BV_EndViewController" (or its "-iPad" variant).
#include "Classes/events/EndViewController.h"

class BV_EndViewController : public EndViewController {
protected:
    UITableViewCellAccessoryType chosenAfterAccessory() const override;
    Ref<UIViewController> makeNumberScreen() override;
};
