#pragma once
// The events list's event viewer: the platform's viewer as it stands for now; its tool bar
// comes with the viewer extension.
#include "eventkitui/EKEventViewController.h"

class MyEventViewController : public EKEventViewController {};
