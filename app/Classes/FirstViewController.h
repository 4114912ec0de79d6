#pragma once
// An empty screen class; no screen of the application shows it.
#include "uikit/UIViewController.h"

class FirstViewController : public UIViewController {
public:
    void didReceiveMemoryWarning() override;
};
