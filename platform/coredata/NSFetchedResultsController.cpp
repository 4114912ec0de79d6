/*
 * Runs one fetch request through its context and keeps the result as a single table section. Each
 * performFetch replaces the kept objects, and the accessors answer from them without going back to
 * the store.
 */
#include "coredata/NSFetchedResultsController.h"

#include "coredata/NSManagedObjectContext.h"

NSFetchedResultsController::NSFetchedResultsController(NSFetchRequest fetchRequest, Ref<NSManagedObjectContext> context,
                                                       std::optional<std::string>, std::optional<std::string>)
    : request_(std::move(fetchRequest)), context_(std::move(context)) {}

bool NSFetchedResultsController::performFetch(NSError* error) {
    std::optional<std::vector<Ref<NSManagedObject>>> result;
    if (context_) result = context_->executeFetchRequestError(request_, error);
    else NSErrorSet(error, "NSCocoaErrorDomain", 134060, "The fetched-results controller has no context.");
    // An empty result still counts as fetched: sections() then gives one section of 0 objects,
    // while a failed fetch gives no section.
    fetched_ = result.has_value();
    objects_ = result ? std::move(*result) : std::vector<Ref<NSManagedObject>>{};
    return fetched_;
}

std::vector<NSFetchedResultsSectionInfo> NSFetchedResultsController::sections() const {
    if (!fetched_) return {};
    return {NSFetchedResultsSectionInfo{"", objects_.size()}};
}

Ref<NSManagedObject> NSFetchedResultsController::objectAtIndexPath(const NSIndexPath& indexPath) const {
    if (!fetched_ || indexPath.section != 0 || indexPath.row < 0 || (size_t)indexPath.row >= objects_.size())
        return nullptr;
    return objects_[indexPath.row];
}
