#pragma once
// PriorityViewController: the older priority picker, on the scale of the older screens: None,
// Low, Medium and "Higth" (so spelled) for 0, 1, 2 and 3, in that order.
#include "reminders/BV_PriorityViewController.h"

using PriorityViewControllerDelegate = BV_PriorityViewControllerDelegate;

class PriorityViewController : public BV_PriorityViewController {
protected:
    std::vector<std::pair<const char*, NSInteger>> priorityRows() const override;
};
