#pragma once
// BV_ActivityProvider: the share sheet's item for the reminders of the hand-over list at the
// moment an activity is chosen: their titles, one a line.
#include "uikit/UIActivityViewController.h"

class BV_ActivityProvider : public UIActivityItemProvider {
public:
    UIActivityItemValue activityViewControllerItemForActivityType(UIActivityViewController& controller,
                                                                  const std::string& activityType) override;
};
