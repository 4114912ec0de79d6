#pragma once
// The number of occurrences of a reminder's end "After" N times: the events' screen on the
// textured background, its field with a rounded border. Loaded from
// "BV_InputNumberViewController"; it works on a reminder repeat editor.
#include "Classes/events/InputNumberViewController.h"

class BV_InputNumberViewController : public InputNumberViewController {
public:
    void viewDidLoad() override;
};
