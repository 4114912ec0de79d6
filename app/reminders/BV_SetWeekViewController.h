#pragma once
// The reminder repeat editor's "On the" position: the events' screen (and interface file,
// "PositionViewController") on the textured background.
#include "Classes/events/SetWeekViewController.h"

class BV_SetWeekViewController : public SetWeekViewController {
public:
    void viewDidLoad() override;
};
