#pragma once
// The platform's event screens: the event viewer, the event editor and the calendar chooser.
#include "eventkitui/EKCalendarChooser.h"
#include "eventkitui/EKEventEditViewController.h"
#include "eventkitui/EKEventTexts.h"
#include "eventkitui/EKEventViewController.h"
#include "eventkitui/EventKitUILocalizedString.h"
