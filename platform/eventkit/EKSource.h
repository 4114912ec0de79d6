#pragma once
// EKSource: an account that holds calendars (the device itself, subscriptions, birthdays).
// One object per source in each store; it lists that store's calendars.
#include <string>
#include <vector>
#include "eventkit/EKTypes.h"
#include "foundation/Ref.h"

class EKCalendar;
class EKEventStore;

class EKSource {
public:
    std::string sourceIdentifier;
    EKSourceType sourceType = EKSourceTypeLocal;
    std::string title;

    // The source's calendars in the store's fixed order.
    std::vector<Ref<EKCalendar>> calendars() const;
    std::vector<Ref<EKCalendar>> calendarsForEntityType(EKEntityType entityType) const;

    // Set by the store that made the source.
    WeakRef<EKEventStore> store;
    long long rowID = 0;
};
