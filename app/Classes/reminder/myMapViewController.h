#pragma once
// myMapViewController: the older full-screen map; it opens the maps application when it loads.
#include "reminders/BV_myMapViewController.h"

class myMapViewController : public BV_myMapViewController {};
