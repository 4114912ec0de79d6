#pragma once
// NSFetchedResultsController: the result of one fetch request, as table sections. Without a
// section key path there is one section; no cache and no change tracking: the owner fetches
// again (performFetch) when it wants the present state.
#include <optional>
#include <string>
#include <vector>
#include "coredata/NSFetchRequest.h"
#include "foundation/NSError.h"
#include "foundation/Ref.h"
#include "uikit/NSIndexPath.h"

class NSManagedObject;
class NSManagedObjectContext;

struct NSFetchedResultsSectionInfo {
    std::string name;
    size_t numberOfObjects = 0;
};

class NSFetchedResultsController {
public:
    NSFetchedResultsController(NSFetchRequest fetchRequest, Ref<NSManagedObjectContext> context,
                               std::optional<std::string> sectionNameKeyPath = std::nullopt,
                               std::optional<std::string> cacheName = std::nullopt);

    const NSFetchRequest& fetchRequest() const { return request_; }
    const Ref<NSManagedObjectContext>& managedObjectContext() const { return context_; }

    // Fetches; on failure the sections are gone (none) and `error` says why.
    bool performFetch(NSError* error);
    // The objects of the last successful fetch; empty before one.
    const std::vector<Ref<NSManagedObject>>& fetchedObjects() const { return objects_; }
    // One section after a successful fetch, none before one or after a failed one.
    std::vector<NSFetchedResultsSectionInfo> sections() const;
    // Null outside the fetched objects.
    Ref<NSManagedObject> objectAtIndexPath(const NSIndexPath& indexPath) const;

private:
    NSFetchRequest request_;
    Ref<NSManagedObjectContext> context_;
    std::vector<Ref<NSManagedObject>> objects_;
    bool fetched_ = false;
};
