#pragma once
// The managed-object store: models, coordinators over SQLite, contexts, fetches.
#include "coredata/CoreDataErrors.h"
#include "coredata/NSEntityDescription.h"
#include "coredata/NSFetchRequest.h"
#include "coredata/NSFetchedResultsController.h"
#include "coredata/NSManagedObject.h"
#include "coredata/NSManagedObjectContext.h"
#include "coredata/NSManagedObjectModel.h"
#include "coredata/NSPersistentStoreCoordinator.h"
#include "coredata/NSSortDescriptor.h"
