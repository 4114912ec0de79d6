#pragma once
// The reminder repeat editor's interval: the events' screen on the textured background, its
// field left empty with the editor's interval as placeholder, so that leaving it untouched
// keeps the interval and a typed positive number replaces it. Loaded from
// "BV_SetRecurrenceTimeViewController".
#include "Classes/events/SetRecurrenceTimeViewController.h"

class BV_SetRecurrenceTimeViewController : public SetRecurrenceTimeViewController {
public:
    void viewDidLoad() override;
};
