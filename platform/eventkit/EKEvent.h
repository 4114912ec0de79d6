#pragma once
// EKEvent: one calendar event of a store.
#include "eventkit/EKCalendarItem.h"

class EKEvent : public EKCalendarItem {};
