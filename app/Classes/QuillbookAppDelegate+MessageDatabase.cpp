// The application delegate's message database: the model, the coordinator with its one store in
// the Library folder, and the main-thread context, each made on first use.
#include <filesystem>
#include "Classes/QuillbookAppDelegate.h"
#include "coredata/CoreData.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"

namespace {

const char kStoreName[] = "Quillbook.sqlite";

// Moves the store and its -wal and -shm files to the first free "<store>.unreadable[.N]" name;
// the name used, or absent when the store could not be moved.
std::optional<std::string> setStoreAside(const std::string& path) {
    // All three names must be free, because the moved files have to keep one common stem. The
    // names tried are ".unreadable", then ".unreadable.2", ".unreadable.3" and so on; a lone
    // leftover "-wal" file is enough to pass a name over.
    std::error_code ec;
    std::string aside = path + ".unreadable";
    for (int n = 2; std::filesystem::exists(aside, ec) || std::filesystem::exists(aside + "-wal", ec) ||
                    std::filesystem::exists(aside + "-shm", ec);
         ++n)
        aside = path + ".unreadable." + std::to_string(n);
    // The main file goes first: if it cannot be moved, the function returns with the side files
    // still next to it.
    std::filesystem::rename(path, aside, ec);
    if (ec) return std::nullopt;
    for (const char* suffix : {"-wal", "-shm"}) {
        // SQLite finds these files by the name of the main file, so they take the new stem too.
        // Their errors stay apart from `ec`, and the result tells only of the main file.
        std::error_code sideError;
        if (std::filesystem::exists(path + suffix, sideError)) std::filesystem::rename(path + suffix, aside + suffix, sideError);
    }
    return aside;
}

} // namespace

Ref<NSManagedObjectModel> QuillbookAppDelegate::managedObjectModel() {
    // A null bundle list means the main bundle is searched. A null result is not remembered, so
    // the next call searches again.
    if (!managedObjectModel_) managedObjectModel_ = NSManagedObjectModel::mergedModelFromBundles(nullptr);
    return managedObjectModel_;
}

// Tries up to three stores in turn: the file in the Library folder, a new file after the old one
// is set aside, and a store in memory. The coordinator is kept before a store is added, so later
// calls return it at once and the warning is not repeated.
Ref<NSPersistentStoreCoordinator> QuillbookAppDelegate::persistentStoreCoordinator() {
    if (persistentStoreCoordinator_) return persistentStoreCoordinator_;
    auto model = managedObjectModel();
    if (!model) return nullptr;
    persistentStoreCoordinator_ = NSPersistentStoreCoordinator::initWithManagedObjectModel(model);
    PlistValue options = PlistValue::Dictionary{};
    // The first option lets Core Data migrate an older store, the second lets it work out the
    // mapping itself when no mapping model is supplied.
    options.setObjectForKey(NSMigratePersistentStoresAutomaticallyOption, true);
    options.setObjectForKey(NSInferMappingModelAutomaticallyOption, true);

    auto library = applicationLibraryDirectory();
    std::optional<std::string> path = library ? std::optional(*library + "/" + kStoreName) : std::nullopt;
    auto& coordinator = *persistentStoreCoordinator_;
    auto addFile = [&](NSError* error) {
        std::error_code ec;
        // The error of this call is dropped, since a missing folder makes the adding of the store
        // fail and report its own error.
        if (library) std::filesystem::create_directories(*library, ec);
        return coordinator.addPersistentStoreWithTypeConfigurationURLOptionsError(NSSQLiteStoreType, std::nullopt, path,
                                                                                  options, error) != nullptr;
    };
    // A device that refuses writes cannot take a store file: its changes live for the run.
    NSError error;
    if (path && !Device::current().isReadOnly() && addFile(&error)) return persistentStoreCoordinator_;

    std::string second;
    if (path && !Device::current().isReadOnly()) {
        NSLog("The message database " + *path + " could not be opened: " + error.localizedDescription);
        std::error_code ec;
        // Starting over helps only where a file stood in the way; with no file there, the code
        // goes straight on to the store in memory.
        if (std::filesystem::exists(*path, ec)) {
            if (auto aside = setStoreAside(*path)) {
                NSError again;
                if (addFile(&again)) {
                    NSLog("The unreadable message database was kept as " + *aside + "; a new one was started.");
                    second = NSLocalizedString("A new one was started.");
                } else {
                    NSLog("A new message database could not be made either: " + again.localizedDescription);
                }
            } else {
                NSLog("The unreadable message database could not be set aside.");
            }
        }
    }
    // `second` is still empty when no file store was added, which includes a read-only device and
    // a missing Library folder.
    if (second.empty()) {
        NSError memoryError;
        coordinator.addPersistentStoreWithTypeConfigurationURLOptionsError(NSInMemoryStoreType, std::nullopt, std::nullopt,
                                                                           options, &memoryError);
        NSLog("The message database is kept in memory for this run; its changes will not be kept.");
        second = NSLocalizedString("Changes will not be kept.");
    }
    showWarningMessage1AndMsg2(NSLocalizedString("The message database could not be opened."), second);
    return persistentStoreCoordinator_;
}

Ref<NSManagedObjectContext> QuillbookAppDelegate::managedObjectContext() {
    if (managedObjectContext_) return managedObjectContext_;
    auto coordinator = persistentStoreCoordinator();
    if (!coordinator) return nullptr;
    // The main-queue type ties the context to the main thread, where its objects must be used.
    managedObjectContext_ = std::make_shared<NSManagedObjectContext>(NSMainQueueConcurrencyType);
    managedObjectContext_->setPersistentStoreCoordinator(coordinator);
    return managedObjectContext_;
}

void QuillbookAppDelegate::logFailedMessageDatabaseSave(const NSError& error) {
    NSLogf("Failed to save to data store: %@", error.localizedDescription);
    // A save that breaks several validation rules carries one error for each in this list; a
    // single failure has none, and its own user info is logged instead.
    if (!error.detailedErrors.empty()) {
        for (auto& detailed : error.detailedErrors) NSLogf("  DetailedError: %@", NSErrorUserInfoDescription(detailed));
    } else {
        NSLogf("  %@", NSErrorUserInfoDescription(error));
    }
    NSLogf("Unresolved error %@, %@", NSErrorDescription(error), NSErrorUserInfoDescription(error));
}

void QuillbookAppDelegate::saveMessageDatabaseIfMade() {
    // Looks at the member and not at managedObjectContext(), which would create the database at
    // shutdown in a run that never used it.
    if (!managedObjectContext_ || !managedObjectContext_->hasChanges()) return;
    NSError error;
    if (managedObjectContext_->save(&error)) return;
    logFailedMessageDatabaseSave(error);
    PlatformExit(-1);
}
