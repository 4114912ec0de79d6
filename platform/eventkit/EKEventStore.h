#pragma once
// EKEventStore: the device's calendar and reminder store. For now a store is only made and
// handed around; the calendars, events and reminders it holds come with the event tools.
#include "foundation/Ref.h"

class EKEventStore {
public:
    EKEventStore();
    virtual ~EKEventStore();
    // A store made with the plain initialiser.
    static Ref<EKEventStore> make() { return std::make_shared<EKEventStore>(); }

    EKEventStore(const EKEventStore&) = delete;
    EKEventStore& operator=(const EKEventStore&) = delete;
};
