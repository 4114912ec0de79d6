#pragma once
// The event as the store now holds it: the object itself when nobody changed it, a fresh copy
// (the same occurrence for a series) when another store did; none when it is gone.
#include "eventkit/EKEvent.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Ref.h"

Ref<EKEvent> currentStoredEvent(const Ref<EKEventStore>& store, const Ref<EKEvent>& event);
