#include "eventkit/EKEventStore.h"

#include "foundation/NSClassFromString.h"

namespace {
// The event store is a class this platform offers (applications ask for it by name).
[[maybe_unused]] const bool registered = NSRegisterClass("EKEventStore");
} // namespace

EKEventStore::EKEventStore() = default;
EKEventStore::~EKEventStore() = default;
