#pragma once
// EKReminder: one reminder of a store.
#include "eventkit/EKCalendarItem.h"

class EKReminder : public EKCalendarItem {};
