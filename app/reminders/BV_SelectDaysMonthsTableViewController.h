#pragma once
// The reminder repeat editor's check list of week days, days of the month or months: the
// events' screen on the textured background.
#include "Classes/events/SelectDaysMonthsTableViewController.h"

class BV_SelectDaysMonthsTableViewController : public SelectDaysMonthsTableViewController {
public:
    void viewDidLoad() override;
};
