#pragma once
// NSFetchRequest: every object of one entity, in the order of its sort descriptors (none: the
// store's order). There is no predicate.
#include <string>
#include <vector>
#include "coredata/NSSortDescriptor.h"

class NSFetchRequest {
public:
    NSFetchRequest() = default;
    explicit NSFetchRequest(std::string entity) : entityName(std::move(entity)) {}
    static NSFetchRequest fetchRequestWithEntityName(std::string entity) { return NSFetchRequest(std::move(entity)); }

    std::string entityName;
    std::vector<NSSortDescriptor> sortDescriptors;
    // 0: no batching (the only kind this layer has; kept for callers that set it).
    unsigned long fetchBatchSize = 0;
};
