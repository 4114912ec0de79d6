#pragma once
// The reminders module's event viewer: the events list's viewer with its tool bar, whose
// "Custom Recurrence" and "Custom Alert" refuse. The reminder editors work on the shared
// selection of reminders, which holds reminders only, so the viewer's event cannot be handed
// to them: each tool writes why to the log, opens nothing and leaves the selection as it is.
#include "Classes/events/MyEventViewController.h"

class BV_MyEventViewController : public MyEventViewController {
public:
    void repeatAction() override;
    void alertAction() override;
    // Does nothing.
    void moveAction() override {}

protected:
    bool isOpenersList(UIViewController& controller) const override;
};
