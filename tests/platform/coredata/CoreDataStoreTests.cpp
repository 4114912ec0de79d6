// The managed-object store: stores in a file and in memory, migration, fetches that see unsaved
// changes, saves as one transaction, validation errors.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <filesystem>
#include "coredata/CoreData.h"
#include "support/TemporaryFolder.h"

namespace {

// Builds a string attribute with an empty default value. With optional set to false it becomes an
// attribute that a save must find a value for, since there is no default to fall back on.
NSAttributeDescription text(std::string name, bool optional = true) {
    return NSAttributeDescription{std::move(name), NSStringAttributeType, optional, {}};
}

// Each call builds a separate model, so a test may alter the one it gets without touching a stack
// opened earlier. The extra attributes go after body (index 0) and count (index 1), and the
// type-change test relies on count staying at index 1.
Ref<NSManagedObjectModel> noteModel(std::vector<NSAttributeDescription> extra = {}) {
    auto model = std::make_shared<NSManagedObjectModel>();
    NSEntityDescription note;
    note.name = "Note";
    note.properties = {text("body"), NSAttributeDescription{"count", NSInteger64AttributeType, true, {}}};
    for (auto& a : extra) note.properties.push_back(a);
    model->entities.push_back(note);
    return model;
}

// Writes both keys with the same value, so passing false means the options are present and off,
// not absent.
PlistValue migrationOptions(bool on = true) {
    PlistValue o = PlistValue::Dictionary{};
    o.setObjectForKey(NSMigratePersistentStoresAutomaticallyOption, on);
    o.setObjectForKey(NSInferMappingModelAutomaticallyOption, on);
    return o;
}

// Keeps the references of one opened store together, so that a test's inner block drops them at
// its closing brace, before the same file is opened again. The error is the one left by adding the
// store, and tests reuse it for later saves.
struct Stack {
    Ref<NSPersistentStoreCoordinator> coordinator;
    Ref<NSManagedObjectContext> context;
    Ref<NSPersistentStore> store;
    NSError error;
};

// A path selects the SQLite store and nullopt the in-memory one. A refused store does not stop the
// helper: the context is still built and attached, so the caller has to look at store, and at
// error for the reason, before relying on the result.
Stack open(Ref<NSManagedObjectModel> model, const std::optional<std::string>& path, PlistValue options = migrationOptions()) {
    Stack s;
    s.coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(model);
    s.store = s.coordinator->addPersistentStoreWithTypeConfigurationURLOptionsError(
        path ? NSSQLiteStoreType : NSInMemoryStoreType, std::nullopt, path, options, &s.error);
    s.context = std::make_shared<NSManagedObjectContext>(NSMainQueueConcurrencyType);
    s.context->setPersistentStoreCoordinator(s.coordinator);
    return s;
}

// The note is registered in the context and stays there as an unsaved insert until the test calls
// save. Only body is set, which is what leaves a required title missing in the validation test.
Ref<NSManagedObject> insertNote(NSManagedObjectContext& context, const std::string& body) {
    auto note = NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("Note", context);
    note->setValueForKey("body", body);
    return note;
}

std::vector<std::string> bodies(NSManagedObjectContext& context) {
    NSFetchRequest request("Note");
    request.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKeyAscending("body", true)};
    std::vector<std::string> out;
    NSError e;
    auto objects = context.executeFetchRequestError(request, &e);
    // ASSERT macros need a void function, so a failed fetch is recorded here and the helper goes
    // on with an empty list.
    if (!objects) ADD_FAILURE() << e.localizedDescription;
    for (auto& o : objects.value_or(std::vector<Ref<NSManagedObject>>{}))
        out.push_back(o->valueForKey("body").stringValue().value_or("<none>"));
    return out;
}

TEST(CoreDataStore, SavedObjectsComeBackSortedByCodePointInANewStack) {
    // Declared before the stacks because locals are destroyed in reverse order: the folder goes
    // last, after the stacks have let go of the file inside it.
    TemporaryFolder dir;
    {
        auto s = open(noteModel(), dir.file("n.sqlite"));
        ASSERT_TRUE(s.store) << s.error.localizedDescription;
        // The repeated "apple" must come back as two rows, and the quotes, the line break and the
        // non-ASCII letter must pass through the database unchanged.
        for (const char* b : {"banana", "Zebra", "apple", "Äpfel", "apple", "\"quoted\"\nline"}) insertNote(*s.context, b);
        EXPECT_TRUE(s.context->hasChanges());
        ASSERT_TRUE(s.context->save(&s.error)) << s.error.localizedDescription;
        EXPECT_FALSE(s.context->hasChanges());
    }
    auto s = open(noteModel(), dir.file("n.sqlite"));
    ASSERT_TRUE(s.store);
    // The order follows code points: the quote is U+0022, Z is U+005A, a is U+0061, b is U+0062
    // and Ä is U+00C4. A dictionary order would place Zebra last and Äpfel beside apple.
    EXPECT_EQ(bodies(*s.context),
              (std::vector<std::string>{"\"quoted\"\nline", "Zebra", "apple", "apple", "banana", "Äpfel"}));
}

TEST(CoreDataStore, UnsavedInsertsAndDeletesShowInFetchesAndADeletedObjectStaysReadable) {
    auto s = open(noteModel(), std::nullopt);
    ASSERT_TRUE(s.store);
    insertNote(*s.context, "a");
    auto b = insertNote(*s.context, "b");
    ASSERT_TRUE(s.context->save(nullptr));
    // From here the store holds a and b while the context holds an unsaved insert of c and an
    // unsaved delete of b. The fetch has to merge the two: a and b, plus c, minus b, gives a and
    // c.
    insertNote(*s.context, "c");
    s.context->deleteObject(b);
    EXPECT_EQ(bodies(*s.context), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(b->valueForKey("body").stringValue(), "b");
    ASSERT_TRUE(s.context->save(nullptr));
    // The save has now removed the row, yet the reference the test still holds must answer with
    // the value it had.
    EXPECT_EQ(b->valueForKey("body").stringValue(), "b");
    EXPECT_EQ(bodies(*s.context), (std::vector<std::string>{"a", "c"}));
    // An object inserted and deleted before a save never reaches the store.
    auto d = insertNote(*s.context, "d");
    s.context->deleteObject(d);
    // The insert and the delete cancel out, so not even a pending deletion is left over.
    EXPECT_FALSE(s.context->hasChanges());
}

TEST(CoreDataStore, AChangedValueIsSavedAndOneRowIsOneObject) {
    TemporaryFolder dir;
    auto s = open(noteModel(), dir.file("n.sqlite"));
    insertNote(*s.context, "old");
    ASSERT_TRUE(s.context->save(nullptr));
    auto first = s.context->executeFetchRequestError(NSFetchRequest("Note"), nullptr).value();
    auto again = s.context->executeFetchRequestError(NSFetchRequest("Note"), nullptr).value();
    ASSERT_EQ(first.size(), 1u);
    // Compares the references, not the values: a second fetch of the same row must hand back the
    // object already registered in the context, or a change made through one copy would be missed
    // by the other.
    EXPECT_EQ(first[0], again[0]);
    first[0]->setValueForKey("body", "new");
    EXPECT_TRUE(s.context->hasChanges());
    ASSERT_TRUE(s.context->save(nullptr));
    // A second stack on the same file has its own context, so "new" can reach it only through what
    // the save wrote.
    auto other = open(noteModel(), dir.file("n.sqlite"));
    EXPECT_EQ(bodies(*other.context), (std::vector<std::string>{"new"}));
}

TEST(CoreDataStore, MissingRequiredValuesComeAsOneOrMultipleValidationErrors) {
    // The title is required and has no default, and insertNote leaves it unset, so each note
    // inserted here fails validation.
    auto model = noteModel({text("title", false)});
    auto s = open(model, std::nullopt);
    ASSERT_TRUE(s.store);
    insertNote(*s.context, "one");
    NSError error;
    EXPECT_FALSE(s.context->save(&error));
    EXPECT_EQ(error.code, NSValidationMissingMandatoryPropertyError);
    // The first note is still pending after the refused save, so the next save validates two. One
    // failure is reported directly under its own code; two are wrapped in the multiple-errors code
    // with one detailed error per note.
    insertNote(*s.context, "two");
    EXPECT_FALSE(s.context->save(&error));
    EXPECT_EQ(error.code, NSValidationMultipleErrorsError);
    ASSERT_EQ(error.detailedErrors.size(), 2u);
    EXPECT_EQ(error.detailedErrors[0].code, NSValidationMissingMandatoryPropertyError);
    EXPECT_NE(NSErrorUserInfoDescription(error).find(NSDetailedErrorsKey), std::string::npos);
    // Nothing was written and the changes stay.
    EXPECT_TRUE(s.context->hasChanges());
    // The fetch includes unsaved inserts, so both notes are still found although neither was
    // saved.
    EXPECT_EQ(bodies(*s.context).size(), 2u);
}

TEST(CoreDataStore, AFailedSaveWritesNothing) {
    TemporaryFolder dir;
    auto s = open(noteModel(), dir.file("n.sqlite"));
    insertNote(*s.context, "kept");
    ASSERT_TRUE(s.context->save(nullptr));
    // A trigger that refuses the second insert of a save: the first must not stay either.
    sqlite3* db = s.store->database();
    // The trigger names show how the store maps a model: entity Note becomes table ZNote and
    // attribute body becomes column Zbody. RAISE(ABORT) undoes just the statement that failed and
    // leaves the transaction open, so removing the earlier "good" row is up to the save's own
    // rollback.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON ZNote WHEN NEW.Zbody = 'bad' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END", nullptr, nullptr, nullptr), SQLITE_OK);
    insertNote(*s.context, "good");
    insertNote(*s.context, "bad");
    NSError error;
    EXPECT_FALSE(s.context->save(&error));
    // The file is read through a second stack, because the first context would still list its
    // pending "good" and "bad" notes.
    auto other = open(noteModel(), dir.file("n.sqlite"));
    EXPECT_EQ(bodies(*other.context), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(s.context->hasChanges());
}

// One schema change: the attributes added to the base model, whether the migration options are on,
// and whether the store should open. The code is compared only when it should not, so it is 0 in
// the rows that open.
struct MigrationCase {
    const char* name;
    std::vector<NSAttributeDescription> added;
    bool options;
    bool opens;
    long code;
};

TEST(CoreDataStore, MigrationTable) {
    // Inference works when old rows can be given a value for the new attribute. An optional title
    // may stay empty and the required rank takes its default 7, but a required title without a
    // default leaves nothing to put in the existing row. With the options off, a changed model is
    // refused before any of that, under a different code.
    const MigrationCase cases[] = {
        {"same model", {}, false, true, 0},
        {"added optional attribute", {text("title")}, true, true, 0},
        {"added attribute with default", {NSAttributeDescription{"rank", NSInteger64AttributeType, false, PlistValue(7)}}, true, true, 0},
        {"added optional attribute without the options", {text("title")}, false, false, NSPersistentStoreIncompatibleVersionHashError},
        {"added required attribute", {text("title", false)}, true, false, NSMigrationMissingMappingModelError},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder dir;
        {
            auto s = open(noteModel(), dir.file("n.sqlite"));
            insertNote(*s.context, "kept");
            ASSERT_TRUE(s.context->save(nullptr));
        }
        auto s = open(noteModel(c.added), dir.file("n.sqlite"), migrationOptions(c.options));
        EXPECT_EQ(s.store != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(s.error.code, c.code);
            continue;
        }
        EXPECT_EQ(bodies(*s.context), (std::vector<std::string>{"kept"}));
        if (!c.added.empty()) {
            auto o = s.context->executeFetchRequestError(NSFetchRequest("Note"), nullptr).value().at(0);
            // The row written before the migration must read as the attribute's default: 7 for
            // rank, and the empty value for title.
            EXPECT_EQ(o->valueForKey(c.added[0].name), c.added[0].defaultValue);
            // The new value has to fit the attribute's type, a string for title and a number for
            // rank. Saving it shows that the migrated store accepts writes to the added attribute
            // and not just reads.
            o->setValueForKey(c.added[0].name, c.added[0].attributeType == NSStringAttributeType ? PlistValue("t") : PlistValue(3));
            EXPECT_TRUE(s.context->save(nullptr));
        }
    }
}

TEST(CoreDataStore, ATypeChangeCannotBeInferred) {
    TemporaryFolder dir;
    { open(noteModel(), dir.file("n.sqlite")); }
    // The store made above holds no notes and the migration options are on, so the refusal comes
    // from the two models alone and not from a value that fails to convert.
    auto model = noteModel();
    model->entities[0].properties[1].attributeType = NSStringAttributeType;
    auto s = open(model, dir.file("n.sqlite"));
    EXPECT_FALSE(s.store);
    EXPECT_EQ(s.error.code, NSMigrationMissingMappingModelError);
}

TEST(CoreDataStore, FilesThatAreNoStoreAreRefusedAndAnEmptyFileIsANewStore) {
    TemporaryFolder dir;
    std::string good;
    {
        auto s = open(noteModel(), dir.file("good.sqlite"));
        insertNote(*s.context, "x");
        s.context->save(nullptr);
    }
    std::ifstream in(dir.file("good.sqlite"), std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
    // The first 700 bytes of a real store still begin with the SQLite header, so a look at the
    // header would accept them, whereas the text fails at once. SQLite treats a zero-length file
    // as a new database, which is why that case opens.
    struct Case { const char* name; std::string bytes; bool opens; } cases[] = {
        {"text", "These are my notes, not a database.\n", false},
        {"truncated", good.substr(0, 700), false},
        {"zero bytes", "", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir.write(std::string(c.name) + ".sqlite", c.bytes);
        auto s = open(noteModel(), path);
        EXPECT_EQ(s.store != nullptr, c.opens) << s.error.localizedDescription;
        if (!c.opens) { EXPECT_FALSE(s.error.localizedDescription.empty()); }
    }
    // Another application's database.
    sqlite3* db = nullptr;
    sqlite3_open(dir.file("other.sqlite").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto other = open(noteModel(), dir.file("other.sqlite"));
    // The file is a sound SQLite database that already has a table, but it lacks the store's own
    // metadata. It must be told apart from an empty file and refused as a wrong type instead of
    // being filled with the model's tables.
    EXPECT_FALSE(other.store);
    EXPECT_EQ(other.error.code, NSPersistentStoreInvalidTypeError);
}

TEST(CoreDataStore, AStoreOfANewerFormatIsRefused) {
    TemporaryFolder dir;
    { open(noteModel(), dir.file("n.sqlite")); }
    sqlite3* db = nullptr;
    sqlite3_open(dir.file("n.sqlite").c_str(), &db);
    // The store's metadata is kept as property list text in Z_METADATA, so a plain SQL replace can
    // turn the number 1 into 9 and make the file look as if a later format had written it.
    sqlite3_exec(db, "UPDATE Z_METADATA SET Z_PLIST = replace(Z_PLIST, '<integer>1</integer>', '<integer>9</integer>')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto s = open(noteModel(), dir.file("n.sqlite"));
    EXPECT_FALSE(s.store);
    // The migration options are on here too; they must not lead the store to treat a newer format
    // as something it can migrate.
    EXPECT_EQ(s.error.code, NSPersistentStoreIncompatibleSchemaError);
}

TEST(CoreDataStore, AFetchOfAnUnknownEntityFailsAndAFetchedResultsControllerHasNoSectionThen) {
    auto s = open(noteModel(), std::nullopt);
    // The controller can be built for an entity the model lacks; the mistake surfaces when
    // performFetch returns false, and sections then stays empty instead of holding one section
    // without objects.
    NSFetchedResultsController unknown(NSFetchRequest("Missing"), s.context);
    NSError error;
    EXPECT_FALSE(unknown.performFetch(&error));
    EXPECT_TRUE(unknown.sections().empty());
    insertNote(*s.context, "b");
    insertNote(*s.context, "a");
    NSFetchRequest request("Note");
    // Descending order puts b in row 0 and a in row 1. Row 2 is therefore the first one past the
    // end, and asking for it must give a null reference.
    request.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKeyAscending("body", false)};
    NSFetchedResultsController notes(request, s.context);
    ASSERT_TRUE(notes.performFetch(nullptr));
    ASSERT_EQ(notes.sections().size(), 1u);
    EXPECT_EQ(notes.sections()[0].numberOfObjects, 2u);
    EXPECT_EQ(notes.objectAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0))->valueForKey("body").stringValue(), "b");
    EXPECT_FALSE(notes.objectAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0)));
}

TEST(CoreDataStore, ACoordinatorWithoutAStoreFetchesNothingAndCannotSave) {
    auto coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(noteModel());
    NSManagedObjectContext context;
    context.setPersistentStoreCoordinator(coordinator);
    // The helper reports a failure when a fetch returns no result, so this also checks that the
    // fetch succeeds with an empty list. Inserting is accepted as well; the missing store matters
    // first at the save.
    EXPECT_TRUE(bodies(context).empty());
    insertNote(context, "x");
    NSError error;
    EXPECT_FALSE(context.save(&error));
    EXPECT_EQ(error.code, NSPersistentStoreSaveError);
}

TEST(CoreDataStore, RegisteredModelsMerge) {
    NSManagedObjectModelRegistration a("TestModelA", [] { return *noteModel(); });
    NSManagedObjectModelRegistration b("TestModelB", [] {
        NSManagedObjectModel m;
        NSEntityDescription e;
        e.name = "Other";
        m.entities.push_back(e);
        return m;
    });
    // No bundle is named, and the models registered above are still expected in the result. The
    // checks look up two entity names and do not count entities, so other registered models would
    // not disturb them.
    auto merged = NSManagedObjectModel::mergedModelFromBundles(nullptr);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->entityNamed("Note"));
    EXPECT_TRUE(merged->entityNamed("Other"));
    // Registrations are held by the class under their names, so they are taken out again to keep
    // them from turning up in later merges in this process.
    NSManagedObjectModel::unregisterModel("TestModelA");
    NSManagedObjectModel::unregisterModel("TestModelB");
}

} // namespace
