// The message database of the application delegate: made only on first use, migrated in place,
// saved at termination (a failed save logs its detailed errors and ends with -1), and a store
// that cannot be opened set aside or replaced by one in memory.
#include <filesystem>
#include <fstream>
#include "Classes/contacts/MyMessage.h"
#include "LaunchFixture.h"
#include "coredata/CoreData.h"
#include "foundation/NSLog.h"
#include <sqlite3.h>
#include "uikit/UIAutomation.h"

namespace {

// Drives the delegate's message database through whole launches on a temporary device and checks
// both the context and the files left on disk. Tests that need an existing store write it before
// launch(), since the delegate opens the file at the first managedObjectContext() call and reports
// trouble in an alert at that moment. The welcome alert is closed beforehand, so that later alert
// checks see only the database's message. Relaunching terminates the application first, which is
// how unsaved changes reach the file and how a new run reads them back.
class MessageDatabase : public LaunchFixture {
protected:
    static std::string storePath() { return Device::current().libraryDirectory() + "/Quillbook.sqlite"; }
    static bool exists(const std::string& p) { return std::filesystem::exists(p); }
    // Reads in binary so that damaged stores can be compared byte for byte. A file that is missing
    // gives an empty string, not an error.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sorting by the body makes the result independent of insertion order. A failed fetch also
    // gives an empty list, so an empty result alone does not prove that the fetch worked.
    static std::vector<std::string> messageBodies(NSManagedObjectContext& context) {
        NSFetchRequest request("MyMessage");
        request.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKeyAscending("messageBody", true)};
        std::vector<std::string> out;
        for (auto& o : context.executeFetchRequestError(request, nullptr).value_or(std::vector<Ref<NSManagedObject>>{}))
            out.push_back(o->valueForKey("messageBody").stringValue().value_or(""));
        return out;
    }
    // Only inserts the object; the caller saves, or leaves that to termination.
    static void addMessage(NSManagedObjectContext& context, const std::string& text) {
        auto m = std::dynamic_pointer_cast<MyMessage>(
            NSEntityDescription::insertNewObjectForEntityForNameInManagedObjectContext("MyMessage", context));
        ASSERT_TRUE(m);
        m->setMessageBody(text);
    }
    // A store of the application's model holding one template, written by a stack of its own.
    static void writeStoreWith(const std::string& text, Ref<NSManagedObjectModel> model = nullptr) {
        std::filesystem::create_directories(Device::current().libraryDirectory());
        // With no model given, the store gets the merged model the application uses; the migration
        // test passes its own to write an older layout.
        auto coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(
            model ? model : NSManagedObjectModel::mergedModelFromBundles(nullptr));
        ASSERT_TRUE(coordinator->addPersistentStoreWithTypeConfigurationURLOptionsError(NSSQLiteStoreType, std::nullopt,
                                                                                       storePath(), PlistValue(), nullptr));
        // The context and its coordinator are locals, so this stack is let go before the
        // application opens the same file.
        NSManagedObjectContext context;
        context.setPersistentStoreCoordinator(coordinator);
        auto m = context.insertNewObjectForEntityName("MyMessage");
        m->setValueForKey("messageBody", text);
        ASSERT_TRUE(context.save(nullptr));
    }
};

TEST_F(MessageDatabase, NoFileUntilFirstUseThenTheTerminationSaveKeepsChanges) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    EXPECT_FALSE(exists(storePath()));
    EXPECT_FALSE(app.hasMessageDatabaseContext());
    auto context = app.managedObjectContext();
    ASSERT_TRUE(context);
    // A second call must hand back the same context, otherwise changes made through one would be
    // missing from the other.
    EXPECT_EQ(app.managedObjectContext(), context);
    EXPECT_TRUE(exists(storePath()));
    // Nothing saves this message explicitly, so finding it after the relaunch proves that
    // termination did.
    addMessage(*context, "Kept at termination");
    QuillbookAppDelegate& again = relaunch();
    EXPECT_FALSE(screenShows("could not be opened"));
    EXPECT_EQ(messageBodies(*again.managedObjectContext()), (std::vector<std::string>{"Kept at termination"}));
}

TEST_F(MessageDatabase, AStoreOfAnEarlierModelIsMigratedInPlace) {
    // The earlier model: templates without "frequency", no scheduled messages.
    auto earlier = std::make_shared<NSManagedObjectModel>();
    NSEntityDescription message;
    message.name = message.managedObjectClassName = "MyMessage";
    // The third value marks the attribute as optional; the strict model further down passes false
    // to make its value required.
    message.properties = {NSAttributeDescription{"messageBody", NSStringAttributeType, true, {}}};
    NSEntityDescription signature;
    signature.name = signature.managedObjectClassName = "Signature";
    signature.properties = {NSAttributeDescription{"signatureString", NSStringAttributeType, true, {}}};
    earlier->entities = {message, signature};
    writeStoreWith("From the earlier version", earlier);
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    auto context = app.managedObjectContext();
    EXPECT_FALSE(screenShows("could not be opened"));
    // A file set aside here would mean that the store had been replaced instead of migrated.
    EXPECT_FALSE(exists(storePath() + ".unreadable"));
    EXPECT_EQ(messageBodies(*context), (std::vector<std::string>{"From the earlier version"}));
    // The earlier model has no such entity, so inserting and saving one shows that the file itself
    // gained the new layout, not just that the old rows can be read.
    auto scheduled = context->insertNewObjectForEntityName("ScheduledMessage");
    ASSERT_TRUE(scheduled);
    EXPECT_TRUE(context->save(nullptr));
}

TEST_F(MessageDatabase, AFailedTerminationSaveLogsEachDetailedErrorAndExitsWithMinusOne) {
    // A model whose entity needs a value the inserts do not give.
    NSManagedObjectModelRegistration strict("ZZStrictTest", [] {
        NSManagedObjectModel m;
        NSEntityDescription e;
        e.name = "Strict";
        e.properties = {NSAttributeDescription{"needed", NSStringAttributeType, false, {}}};
        m.entities = {e};
        return m;
    });
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    auto context = app.managedObjectContext();
    // Two objects without the required value give two validation errors, which Core Data wraps in
    // one error with details. That makes four lines: one summary, two details and the final
    // unresolved error.
    context->insertNewObjectForEntityName("Strict");
    context->insertNewObjectForEntityName("Strict");
    std::vector<std::string> lines;
    std::vector<int> exits;
    // Capturing starts just before termination, so the log of the launch stays out. The exit hook
    // records the status in place of ending the test process.
    NSLogSetCapture([&](const std::string& l) { lines.push_back(l); });
    PlatformSetExitHook([&](int status) { exits.push_back(status); });
    UIApplication::sharedApplication().terminate();
    // Both hooks refer to local vectors and must be gone before those are destroyed, as the
    // fixture's teardown still runs application code. The strict model is unregistered too, or
    // later tests would merge it.
    NSLogSetCapture(nullptr);
    PlatformSetExitHook(nullptr);
    NSManagedObjectModel::unregisterModel("ZZStrictTest");
    // Other code may log during termination, so only lines belonging to the save are counted.
    std::vector<std::string> saveLines;
    for (auto& l : lines)
        if (l.find("data store") != std::string::npos || l.find("DetailedError") != std::string::npos ||
            l.find("Unresolved error") != std::string::npos)
            saveLines.push_back(l);
    ASSERT_EQ(saveLines.size(), 4u);
    EXPECT_NE(saveLines[0].find("Failed to save to data store: Multiple validation errors occurred."), std::string::npos);
    EXPECT_NE(saveLines[1].find("  DetailedError: {NSLocalizedDescription = \"Strict.needed is a required value.\"}"),
              std::string::npos);
    EXPECT_NE(saveLines[2].find("  DetailedError: "), std::string::npos);
    EXPECT_NE(saveLines[3].find("Unresolved error Error Domain=NSCocoaErrorDomain Code=1560"), std::string::npos);
    EXPECT_EQ(exits, (std::vector<int>{-1}));
}

// One way to spoil a store: make must leave a file at the given path, and name labels the failures
// and selects the journal check.
struct UnreadableStore {
    const char* name;
    std::function<void(const std::string& path)> make;
};

TEST_F(MessageDatabase, AStoreThatCannotBeOpenedIsSetAsideAndANewOneStarts) {
    const UnreadableStore cases[] = {
        {"text", [](const std::string& p) { std::ofstream(p) << "my shopping list\nmilk\n"; }},
        {"truncated", [](const std::string& p) {
             // Starts from a valid store and keeps its first 1500 bytes, so the file still begins
             // like a database but its pages are cut off.
             writeStoreWith("lost");
             std::string bytes = read(p);
             std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes.substr(0, 1500);
         }},
        {"newer schema", [](const std::string& p) {
             writeStoreWith("newer");
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             // Raises the stored format from 1 to 7 and leaves a sound SQLite file, so it must be
             // refused for its content. The search text has to match the stored one exactly, tabs
             // included; otherwise replace() changes nothing and the alert check fails.
             sqlite3_exec(db, "UPDATE Z_METADATA SET Z_PLIST = replace(Z_PLIST, '<key>format</key>\n\t<integer>1</integer>', "
                              "'<key>format</key>\n\t<integer>7</integer>')",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so each case makes its own device and grants
        // contacts access again.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        std::filesystem::create_directories(Device::current().libraryDirectory());
        c.make(storePath());
        // An earlier set-aside store and a journal beside the damaged one.
        std::ofstream(storePath() + ".unreadable") << "earlier";
        std::ofstream(storePath() + "-wal") << "journal";
        // Taken before the launch, while the spoiled bytes are still at the original path.
        const std::string damaged = read(storePath());
        QuillbookAppDelegate& app = launch();
        closeWelcome();
        auto context = app.managedObjectContext();
        ASSERT_TRUE(context);
        EXPECT_TRUE(screenShows("The message database could not be opened. A new one was started."));
        EXPECT_TRUE(UIAutomation::chooseAlertButton("OK"));
        EXPECT_EQ(read(storePath() + ".unreadable"), "earlier");
        // The plain ".unreadable" name is taken by the earlier file, which must survive, so this
        // store gets the next free number, 2.
        EXPECT_EQ(read(storePath() + ".unreadable.2"), damaged);
        // SQLite itself clears a stray journal beside a database it could open; beside a file
        // that is none, the journal moves with it.
        if (std::string(c.name) == "text") { EXPECT_EQ(read(storePath() + ".unreadable.2-wal"), "journal"); }
        EXPECT_FALSE(exists(storePath() + "-wal"));
        EXPECT_TRUE(messageBodies(*context).empty());
        addMessage(*context, "after the mend");
        EXPECT_TRUE(context->save(nullptr));
        // Once only.
        app.managedObjectContext();
        // The alert was closed above, so text found now would come from a second report.
        EXPECT_FALSE(screenShows("could not be opened"));
        QuillbookAppDelegate& again = relaunch();
        EXPECT_EQ(messageBodies(*again.managedObjectContext()), (std::vector<std::string>{"after the mend"}));
        EXPECT_FALSE(screenShows("could not be opened"));
    }
}

TEST_F(MessageDatabase, AZeroByteFileIsANewStore) {
    std::filesystem::create_directories(Device::current().libraryDirectory());
    // SQLite treats a file of no bytes as an empty database, so nothing is reported or set aside.
    std::ofstream(storePath()).close();
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    auto context = app.managedObjectContext();
    EXPECT_FALSE(screenShows("could not be opened"));
    addMessage(*context, "first");
    EXPECT_TRUE(context->save(nullptr));
    EXPECT_FALSE(exists(storePath() + ".unreadable"));
}

TEST_F(MessageDatabase, AReadOnlyDeviceKeepsTheDatabaseInMemoryAndSavesStillWork) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    // The device turns read-only after the launch and only around the first use, so the failure
    // hits the opening of the store and nothing else.
    Device::current().setReadOnly(true);
    auto context = app.managedObjectContext();
    Device::current().setReadOnly(false);
    ASSERT_TRUE(context);
    EXPECT_TRUE(screenShows("The message database could not be opened. Changes will not be kept."));
    addMessage(*context, "for this run");
    EXPECT_TRUE(context->save(nullptr));
    EXPECT_EQ(messageBodies(*context), (std::vector<std::string>{"for this run"}));
    // The device was writable again when the save ran, so the missing file shows that the store
    // stays in memory for the rest of the run.
    EXPECT_FALSE(exists(storePath()));
}

} // namespace
