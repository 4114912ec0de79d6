#include "eventkit/EKEventStore.h"

EKEventStore::EKEventStore() = default;
EKEventStore::~EKEventStore() = default;
