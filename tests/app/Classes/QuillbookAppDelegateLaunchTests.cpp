// The launch: tabs in their saved order, the welcome text, the settings, termination, the
// shared event stores and the events list's range.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "Classes/InfoTableViewController.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "LaunchFixture.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "reminders/BV_ReminderListViewController.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationItem.h"

namespace {

using Dict = PlistValue::Dictionary;

// These tests prepare the device, the clock or the settings files first, then call launch() and
// look at the delegate, the screen text and the files written. The order matters, since the tab
// set, the language and the stored settings take effect during the launch. relaunch() stands for
// the next start with the same files, while calling SetUp() again inside a test gives a table case
// a fresh beginning.
class LaunchTest : public LaunchFixture {};

TEST_F(LaunchTest, EachSystemVersionHasItsTabSetInTheDefaultOrder) {
    struct Case {
        std::string version;
        std::vector<std::string> titles;
        std::vector<std::string> keys;
        bool reminders;
    };
    // Drops two neighbouring entries, so eleven become nine. Titles and keys are cut at the same
    // index and so stay parallel; the vector comes in by value, which leaves the shared constants
    // whole.
    auto without = [](std::vector<std::string> v, size_t at) {
        v.erase(v.begin() + at, v.begin() + at + 2);
        return v;
    };
    for (const Case& c : {Case{"6.0", kElevenTabTitles, kElevenTabKeys, true},
                          Case{"5.1", without(kElevenTabTitles, 7), without(kElevenTabKeys, 7), false}}) {
        Device::current().setSystemVersion(c.version);
        QuillbookAppDelegate& app = launch();
        EXPECT_EQ(tabTitles(app), c.titles) << c.version;
        EXPECT_EQ(tabKeys(app), c.keys) << c.version;
        // On 5.1 both reminder controllers stay null, so code that uses them has to allow for
        // that.
        EXPECT_EQ(app.theCleanViewController != nullptr, c.reminders) << c.version;
        EXPECT_EQ(app.theReminderListViewController != nullptr, c.reminders) << c.version;
        for (const auto& tab : app.MyTabBarController->viewControllers()) {
            EXPECT_NE(dynamic_cast<UINavigationController*>(tab.get()), nullptr);
            EXPECT_NE(tab->tabBarItem()->image, nullptr) << tab->tabBarItem()->displayTitle() << " has no image";
        }
        EXPECT_EQ(app.window->rootViewController(), app.MyTabBarController);
        EXPECT_TRUE(app.window->isKeyWindow());
        EXPECT_EQ(app.MyTabBarController->delegate, &app);
        // The More list has a navigation controller of its own, and the delegate must be set there
        // as well as on the tab bar controller.
        EXPECT_EQ(app.MyTabBarController->moreNavigationController()->delegate, &app);
        // The bar has room for four tabs and More. The two tabs missing on 5.1 sit at positions 7
        // and 8, behind More, so the visible bar is the same for both versions.
        EXPECT_TRUE(screenShows("Tabs: [Duplicates] | Merge | Delete Events | Events | More"))
            << UIAutomation::screenText();
    }
}

TEST_F(LaunchTest, TabScreensHaveTheirTitlesAndTableStyles) {
    QuillbookAppDelegate& app = launch();
    EXPECT_EQ(app.theEventTableViewController->navigationItem()->title, std::optional<std::string>("Duplicate Events"));
    EXPECT_EQ(app.theAllEventViewController->navigationItem()->title, std::optional<std::string>("All Events"));
    EXPECT_EQ(app.theReminderListViewController->title(), std::optional<std::string>("Reminders"));
    EXPECT_EQ(app.theMergeOptionTableViewController->tableViewStyle(), UITableViewStyleGrouped);
    EXPECT_EQ(app.theInfoViewController->tableViewStyle(), UITableViewStyleGrouped);
    EXPECT_EQ(app.theReminderListViewController->tableViewStyle(), UITableViewStyleGrouped);
    EXPECT_EQ(app.theAllEventViewController->tableViewStyle(), UITableViewStylePlain);
    // Tells the controller that it serves as the tab's own screen.
    EXPECT_TRUE(app.myAllContactsController->usedInAllContactsTabBar);
    // Each tab shows its title and an empty table; the Merge tab its summary row.
    closeWelcome();
    // The welcome alert has to be closed before this, and the tabs beyond the fourth are reached
    // by title just like the visible ones.
    ASSERT_TRUE(UIAutomation::tapTab("Merge"));
    EXPECT_TRUE(screenShows("Duplicate Contacts:")) << UIAutomation::screenText();
    for (const char* title : {"Groups", "Backup"}) {
        ASSERT_TRUE(UIAutomation::tapTab(title)) << title;
        EXPECT_TRUE(screenShows("(no rows)")) << UIAutomation::screenText();
    }
    ASSERT_TRUE(UIAutomation::tapTab("Help"));
    EXPECT_TRUE(screenShows("0.0 Quillbook v6.0.3")) << UIAutomation::screenText();
}

TEST_F(LaunchTest, ACustomizedOrderIsStoredAndComesBackAtTheNextLaunch) {
    launch();
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("More"));
    ASSERT_TRUE(UIAutomation::tapButton("Edit"));
    // Help, last by default, trades places with Duplicates, the first. The swap of front and back
    // below builds the same order for the comparison.
    ASSERT_TRUE(UIAutomation::moveTab("Help", "Duplicates"));
    ASSERT_TRUE(UIAutomation::tapButton("Done"));

    std::vector<std::string> customized = kElevenTabKeys;
    std::swap(customized.front(), customized.back());
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    // The file stores one number per tab under its key, not a list: Help's key gets 0, Duplicates'
    // key gets 10, and the tabs between keep their index.
    for (size_t i = 0; i < customized.size(); ++i) {
        const PlistValue* position = file->objectForKey(customized[i]);
        ASSERT_NE(position, nullptr) << customized[i];
        EXPECT_EQ(position->integerValue(), (int64_t)i) << customized[i];
    }

    QuillbookAppDelegate& again = relaunch();
    // Compared by key as well as by title, because the keys are what the stored positions hang on.
    EXPECT_EQ(tabKeys(again), customized);
    EXPECT_EQ(tabTitles(again).front(), "Help");

    // Ending the customizing once more without a change writes the same positions again.
    closeWelcome();
    ASSERT_TRUE(UIAutomation::tapTab("More"));
    ASSERT_TRUE(UIAutomation::tapButton("Edit"));
    ASSERT_TRUE(UIAutomation::tapButton("Done"));
    // Compares the whole file, so a shifted number or an additional key would show.
    EXPECT_EQ(mySetupFile(), file);
}

// The key of a tab comes from the root of its navigation stack. Taking it from the topmost screen
// would lose the tab's position whenever something is pushed.
TEST_F(LaunchTest, APushedScreenDoesNotChangeItsTabsKey) {
    QuillbookAppDelegate& app = launch();
    auto* groups = app.theGroupViewController->navigationController();
    ASSERT_NE(groups, nullptr);
    auto pushed = std::make_shared<UIViewController>();
    pushed->init();
    groups->pushViewControllerAnimated(pushed, false);
    // Calls the delegate method directly and passes false for a changed order; the positions are
    // written all the same.
    app.tabBarControllerDidEndCustomizingViewControllersChanged(
        *app.MyTabBarController, app.MyTabBarController->viewControllers(), false);
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    ASSERT_NE(file->objectForKey("GroupTableViewController"), nullptr);
    // Groups is the fifth tab, so its index is 4, and the pushed screen's class must not appear as
    // a key.
    EXPECT_EQ(file->objectForKey("GroupTableViewController")->integerValue(), 4);
    EXPECT_EQ(file->objectForKey("UIViewController"), nullptr);
}

TEST_F(LaunchTest, PositionsOfTabsThisSystemLacksAreIgnoredAndKept) {
    Device::current().setSystemVersion("5.1");
    // Position 0 belongs to a tab that 5.1 does not have. Of the other two, Help with 1 has to
    // come before Duplicates with 2, the reverse of the default.
    writeMySetup(PlistValue(Dict{{"BV_ReminderListViewController", 0}, {"InfoTableViewController", 1},
                                 {"DuplicatesCleanerTableViewController", 2}}));
    QuillbookAppDelegate& app = launch();
    EXPECT_EQ(tabTitles(app), (std::vector<std::string>{"Help", "Merge", "Delete Events", "Events", "Groups",
                                                        "All Contacts", "Settings", "Backup", "Duplicates"}));
    // This answer makes the application write its settings, which puts the kept position to the
    // test: the write must carry over the entry for the absent tab instead of dropping it.
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Don't show me again"));
    ASSERT_TRUE(mySetupFile().has_value());
    ASSERT_NE(mySetupFile()->objectForKey("BV_ReminderListViewController"), nullptr);
    EXPECT_EQ(mySetupFile()->objectForKey("BV_ReminderListViewController")->integerValue(), 0);
}

TEST_F(LaunchTest, TheWelcomeButtons) {
    struct Case {
        const char* button;
        bool shownAgain;
    };
    // The same flag predicts three things. For Cancel, shownAgain is true: notShowWelcomeAgain
    // stays false, no file appears, and the relaunch greets again. For the refusal all three turn
    // round.
    for (const Case& c : {Case{"OK", true}, Case{"Cancel", true}, Case{"Don't show me again", false}}) {
        // Removes the traces of the previous button, so the file check below speaks for this
        // button alone.
        SetUp();
        QuillbookAppDelegate& app = launch();
        ASSERT_TRUE(screenShows("Alert: Welcome")) << UIAutomation::screenText();
        EXPECT_TRUE(screenShows("Please back up your address book"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton(c.button)) << c.button;
        EXPECT_EQ(app.notShowWelcomeAgain, !c.shownAgain) << c.button;
        EXPECT_EQ(mySetupFile().has_value(), !c.shownAgain) << c.button << ": only the refusal writes";
        // Uses the files as the button left them; a further SetUp here would wipe out the answer
        // under test.
        relaunch();
        EXPECT_EQ(screenShows("Alert: Welcome"), c.shownAgain) << c.button;
    }
}

TEST_F(LaunchTest, DecliningTheWelcomeIsTheFirstWriteAndStoresTheFourDefaults) {
    QuillbookAppDelegate& app = launch();
    EXPECT_TRUE(app.deleteLinkedCard);
    // An integer in memory, yet the file below holds it as true. Code that reads the setting back
    // has to accept that form.
    EXPECT_EQ(app.theMergeAction, 1);
    EXPECT_FALSE(app.exportNoteInVcard || app.exportPhotoInVcard);
    EXPECT_FALSE(app.lookForDuplicatesAdvanced || app.lookForDuplicatesExtensive);
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Don't show me again"));
    // The whole dictionary is compared, so the file must hold these five entries and no others.
    // The two lookForDuplicates settings checked above are not among them.
    EXPECT_EQ(mySetupFile(), PlistValue(Dict{{"deleteLinkedCard", true}, {"theMergeAction", true},
                                             {"exportNoteInVcard", false}, {"exportPhotoInVcard", false},
                                             {"notShowWelcome", true}}));
}

TEST_F(LaunchTest, TheCommonWarningLeavesTheWelcomeSettingAlone) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    // The two texts are joined by one space into the title, even when the second is empty: "No
    // access." and "" give "No access. " with the space at the end. The message stays unset.
    for (const auto& [first, second, title] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"No access.", "", "No access. "},
                                                                         {"No", "access", "No access"}}) {
        app.showWarningMessage1AndMsg2(first, second);
        // The cast gives null when nothing is on top or when it is not an alert, which the
        // assertion after it catches before the pointer is used.
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIOverlayStack::top());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title, std::optional<std::string>(title));
        EXPECT_FALSE(alert->message.has_value());
        EXPECT_EQ(alert->numberOfButtons(), 1);
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    }
    // Closing this alert must not be taken for an answer to the welcome, so neither the flag nor
    // the file may change.
    EXPECT_FALSE(app.notShowWelcomeAgain);
    EXPECT_FALSE(mySetupFile().has_value());
}

TEST_F(LaunchTest, TheWelcomeTextIsReadInTheUsersLanguage) {
    // The language is chosen before the launch because the welcome text is read then. The texts
    // checked cover the title, the body and a button.
    Device::current().setPreferredLanguages({"ja"});
    launch();
    EXPECT_TRUE(screenShows("Alert: ようこそ")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("Quillbook は連絡先、イベント、リマインダーを整理します。"));
    EXPECT_TRUE(screenShows("今後表示しない"));
}

TEST_F(LaunchTest, WithoutTheWelcomeResourceNothingIsShown) {
    TemporaryFolder emptyBundle;
    const std::string saved = NSBundle::mainBundle().resourcePath();
    // The bundle is shared by the whole process. Its path is put back straight after the launch,
    // so the checks and later tests find the real resources again.
    NSBundle::mainBundle().setResourcePath(emptyBundle.path());
    QuillbookAppDelegate& app = launch();
    NSBundle::mainBundle().setResourcePath(saved);
    EXPECT_EQ(UIOverlayStack::top(), nullptr);
    EXPECT_EQ(app.MyTabBarController->viewControllers().size(), 11u);
}

TEST_F(LaunchTest, TerminationWritesSetup1AndTouchesNoDatabase) {
    const std::string library = Device::current().libraryDirectory();
    // Written before the launch, which loads it into setupDictionary; termination writes that
    // dictionary back.
    ASSERT_TRUE(PlistValue(Dict{{"smsSignature", "old"}, {"other", 1}}).writeToFile(SettingsFile::setup1Path(), true));
    QuillbookAppDelegate& app = launch();
    ASSERT_TRUE(app.setupDictionary.has_value());
    app.setupDictionary->setObjectForKey("smsSignature", "Regards, Anna");
    UIApplication::sharedApplication().terminate();
    // The changed signature is stored and the untouched entry "other" survives, so the file is
    // rewritten from the loaded dictionary and not from the known keys alone.
    EXPECT_EQ(PlistValue::dictionaryWithContentsOfFile(SettingsFile::setup1Path()),
              PlistValue(Dict{{"smsSignature", "Regards, Anna"}, {"other", 1}}));
    EXPECT_FALSE(std::filesystem::exists(library + "/Quillbook.sqlite"));
    EXPECT_FALSE(mySetupFile().has_value()) << "the settings file is not written at termination";
}

TEST_F(LaunchTest, WithoutSetup1AtLaunchNothingIsWrittenAtTermination) {
    QuillbookAppDelegate& app = launch();
    // With no file at launch the dictionary stays unset, and termination takes that as having
    // nothing to store. An empty dictionary in its place could leave a file behind.
    EXPECT_FALSE(app.setupDictionary.has_value());
    UIApplication::sharedApplication().terminate();
    EXPECT_FALSE(std::filesystem::exists(SettingsFile::setup1Path()));
}

TEST_F(LaunchTest, UnreadableSettingsFilesAreSetAsideNamedOnceAndReplacedByDefaults) {
    const std::string mySetup = SettingsFile::mySetupPath(), setup1 = SettingsFile::setup1Path();
    auto contents = [](const std::string& p) { return NSFileManager::defaultManager().contentsAtPath(p); };
    // The stream is a temporary, so it is closed and flushed at the end of the statement, before
    // the launch reads the file.
    auto write = [](const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
    // There is no SetUp between the rounds, on purpose: the second launch must find the file set
    // aside by the first and choose another name.
    for (const std::string round : {"first", "second"}) {
        const std::string garbage = "\x01\x02 garbage of the " + round + " launch";
        write(mySetup, garbage);
        // The closing tags are missing, so this does not parse as a property list. The round's
        // name at the end shows later which copy was set aside.
        write(setup1, "<plist><dict><key>smsSignature</key>" + round);
        std::vector<std::string> logged;
        NSLogSetCapture([&](const std::string& l) { logged.push_back(l); });
        QuillbookAppDelegate& app = launch();
        // The capture holds a reference to logged, which ends with this round, so it has to be
        // taken off before then.
        NSLogSetCapture(nullptr);
        // The plain suffix is free in the first round. In the second it is taken, so the number 2
        // is added.
        const std::string suffix = round == "first" ? ".unreadable" : ".unreadable.2";
        EXPECT_EQ(contents(mySetup + suffix), garbage) << round;
        EXPECT_EQ(contents(setup1 + suffix).value_or("").find(round) != std::string::npos, true) << round;
        for (const auto& file : {mySetup, setup1})
            EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                                    [&](const std::string& l) { return l.find(file + suffix) != std::string::npos; }),
                      1) << round << " " << file;
        EXPECT_TRUE(screenShows("Alert: Welcome")) << "the defaults are in use";
        EXPECT_TRUE(app.deleteLinkedCard);
        EXPECT_FALSE(app.setupDictionary.has_value());
        // Proves that the settings can be written again after the bad file has been moved away.
        // The next round overwrites this good file with garbage.
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Don't show me again"));
        EXPECT_EQ(mySetupFile()->objectForKey("notShowWelcome")->boolValue(), std::optional<bool>(true));
    }
    EXPECT_EQ(contents(mySetup + ".unreadable"), std::string("\x01\x02 garbage of the first launch"))
        << "an earlier file set aside is never replaced";
}

TEST_F(LaunchTest, TheEventsListFillsAnAbsentRangeInMemoryOnly) {
    // Launch and expectations both ask for the current time. With the clock held still, a run
    // across midnight cannot make them differ.
    PlatformClock::pin(NSDate::dateWithTimeIntervalSinceReferenceDate(410000000)); // 2013-12-29
    const NSDate stored = NSDate::dateWithTimeIntervalSinceReferenceDate(300000000);
    struct Case {
        // Empty stands for no settings file at all, not for a file without entries.
        Dict file;
        NSInteger fromDayOffset; // days from now, or 0 for the stored date
        NSInteger toMonthOffset;
    };
    // Without a file, 29 December gives a range from 22 December to 29 January, both at 00:00.
    // With a stored start, that date is used unchanged, without rounding to the start of its day,
    // and just the missing end is filled in.
    for (const Case& c : {Case{{}, -7, 1}, Case{{{"fromDateForEvent", stored}}, 0, 1}}) {
        SetUp();
        if (!c.file.empty()) writeMySetup(PlistValue(c.file));
        QuillbookAppDelegate& app = launch();
        auto calendar = NSCalendar::currentCalendar();
        NSDateComponents days;
        days.day = c.fromDayOffset;
        NSDateComponents months;
        months.month = c.toMonthOffset;
        // Defaults start at 00:00 of their day.
        const NSDate expectedFrom =
            c.fromDayOffset ? calendar->startOfDayForDate(*calendar->dateByAddingComponentsToDateOptions(days, NSDate::date()))
                            : stored;
        ASSERT_TRUE(app.fromDateForEvent && app.toDateForEvent);
        EXPECT_EQ(*app.fromDateForEvent, expectedFrom);
        EXPECT_EQ(*app.toDateForEvent,
                  calendar->startOfDayForDate(*calendar->dateByAddingComponentsToDateOptions(months, NSDate::date())));
        // Filling in the range must not create a file, nor add the end date to an existing one, so
        // a default range moves along with the current day at later launches.
        EXPECT_EQ(mySetupFile().has_value(), !c.file.empty());
        if (mySetupFile()) {
            EXPECT_EQ(mySetupFile()->objectForKey("toDateForEvent"), nullptr);
        }
    }
    // The pinned time belongs to the process, so it is released for the tests that follow.
    PlatformClock::unpin();
}

TEST_F(LaunchTest, PhonesStayUprightAndTabletsTurnFreely) {
    // The numbers are UIKit's orientation masks: 2 is portrait alone, and 30 is 2 + 4 + 8 + 16,
    // all four orientations.
    for (const auto& [idiom, mask] : {std::pair{DeviceIdiom::Phone, 2u}, std::pair{DeviceIdiom::Tablet, 30u}}) {
        Device::current().setIdiom(idiom);
        QuillbookAppDelegate& app = launch();
        EXPECT_EQ(app.applicationSupportedInterfaceOrientationsForWindow(UIApplication::sharedApplication(),
                                                                         app.window.get()),
                  mask);
    }
}

TEST_F(LaunchTest, EachEventStoreIsMadeOncePerProcess) {
    // The two threads ask at about the same time, so unguarded creation could yield two stores.
    // Each writes its own slot and is joined before the slots are read, so the test needs no lock.
    Ref<EKEventStore> fromThreads[2];
    std::thread a([&] { fromThreads[0] = QuillbookAppDelegate::sharedEventStoreForEvent(); });
    std::thread b([&] { fromThreads[1] = QuillbookAppDelegate::sharedEventStoreForEvent(); });
    a.join();
    b.join();
    ASSERT_NE(fromThreads[0], nullptr);
    EXPECT_EQ(fromThreads[0], fromThreads[1]);
    EXPECT_EQ(QuillbookAppDelegate::sharedEventStoreForEvent(), fromThreads[0]);
    ASSERT_NE(QuillbookAppDelegate::sharedEventStoreForReminder(), nullptr);
    EXPECT_EQ(QuillbookAppDelegate::sharedEventStoreForReminder(), QuillbookAppDelegate::sharedEventStoreForReminder());
    // Events and reminders have separate stores; what is fetched from one does not belong to the
    // other.
    EXPECT_NE(QuillbookAppDelegate::sharedEventStoreForReminder(), fromThreads[0]);
}

// Both are static and work without a launch, so they can be asked for before any delegate is
// running.
TEST_F(LaunchTest, TheApplicationFoldersAreTheDevicesLibraryAndDocuments) {
    EXPECT_EQ(QuillbookAppDelegate::applicationLibraryDirectory(), Device::current().libraryDirectory());
    EXPECT_EQ(QuillbookAppDelegate::applicationDocumentsDirectory(), Device::current().documentsDirectory());
}

TEST_F(LaunchTest, SharedIsTheApplicationsDelegateUnlessOneIsInstalled) {
    QuillbookAppDelegate& app = launch();
    EXPECT_EQ(QuillbookAppDelegate::shared(), &app);
    QuillbookAppDelegate other;
    // An installed delegate takes precedence over the application's own.
    QuillbookAppDelegate::setShared(&other);
    EXPECT_EQ(QuillbookAppDelegate::shared(), &other);
    // Null brings back the application's delegate. It has to happen before the local object goes
    // out of scope, or shared() would hand out a dangling pointer to later tests.
    QuillbookAppDelegate::setShared(nullptr);
    EXPECT_EQ(QuillbookAppDelegate::shared(), &app);
}

} // namespace
