#pragma once
// Everything of the EventKit layer.
#include "eventkit/EKCalendarItem.h"
#include "eventkit/EKEvent.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKReminder.h"
