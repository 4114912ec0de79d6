// The demo device's calendars: made for the device's today by the bundle's demo script and
// imported once, when the device has no event store yet.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>
#include <functional>
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABPerson.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"
#include "simulator/DemoDevice.h"
#include "simulator/ImportExport.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"
#include "platform/uikit/TestApplication.h"
#include "uikit/UINib.h"

namespace {

const std::string kBundleDemo = std::string(QB_BUNDLE_DIR) + "/demo";

bool haveIcalendar() {
    return std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") == 0;
}

class DemoCalendarSeeding : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        PlatformClock::pin(local(2026, 12, 18, 10, 0));
        EKEventStoreBeginOwnerAccess();
    }
    void TearDown() override {
        EKEventStoreEndOwnerAccess();
        PlatformClock::unpin();
        Device::useTemporaryFolder();
    }
    static NSDate local(int y, int mo, int d, int h = 0, int mi = 0) {
        NSDateComponents c;
        c.year = y;
        c.month = mo;
        c.day = d;
        c.hour = h;
        c.minute = mi;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    static std::vector<std::string> titles(const std::vector<Ref<EKCalendar>>& calendars) {
        std::vector<std::string> out;
        for (const auto& c : calendars) out.push_back(c->title);
        return out;
    }
    static Ref<EKCalendar> named(const Ref<EKEventStore>& store, EKEntityType type,
                                 const std::string& title) {
        for (const auto& c : store->calendarsForEntityType(type))
            if (c->title == title) return c;
        return nullptr;
    }
    // The occurrences of the named calendar in [from, to).
    static size_t occurrences(const std::string& calendar, NSDate from, NSDate to) {
        Ref<EKEventStore> store = EKEventStore::make();
        Ref<EKCalendar> c = named(store, EKEntityTypeEvent, calendar);
        if (!c) return 0;
        return store
            ->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
                from, to, std::vector<Ref<EKCalendar>>{c}))
            .size();
    }
};

TEST_F(DemoCalendarSeeding, ANewDeviceGetsTheDemoCalendarsForToday) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(kBundleDemo, &report)) << report;
    EXPECT_NE(report.find("Home.ics: "), std::string::npos) << report;
    EXPECT_NE(report.find("WorkReminders.ics: "), std::string::npos) << report;

    Ref<EKEventStore> store = EKEventStore::make();
    std::set<std::string> events, lists;
    for (const auto& t : titles(store->calendarsForEntityType(EKEntityTypeEvent))) events.insert(t);
    for (const auto& t : titles(store->calendarsForEntityType(EKEntityTypeReminder))) lists.insert(t);
    for (const char* name : {"Home", "Work", "Holidays"}) EXPECT_TRUE(events.count(name)) << name;
    for (const char* name : {"Errands", "Work"}) EXPECT_TRUE(lists.count(name)) << name;
    Ref<EKCalendar> home = named(store, EKEntityTypeEvent, "Home");
    Ref<EKCalendar> holidays = named(store, EKEntityTypeEvent, "Holidays");
    ASSERT_TRUE(home && holidays);
    EXPECT_TRUE(home->allowsContentModifications());
    EXPECT_TRUE(holidays->isSubscribed());
    EXPECT_FALSE(holidays->allowsContentModifications());

    // Made for the pinned today: events today, and a year of them around it.
    EXPECT_GT(occurrences("Home", local(2026, 12, 18), local(2026, 12, 19)), 0u);
    EXPECT_GT(occurrences("Work", local(2026, 12, 18), local(2026, 12, 19)), 0u);
    const size_t year = occurrences("Home", local(2026, 9, 1), local(2027, 10, 1)) +
                        occurrences("Work", local(2026, 9, 1), local(2027, 10, 1));
    EXPECT_GT(year, 1400u);
}

TEST_F(DemoCalendarSeeding, ARelaunchDoesNotSeedAgain) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(kBundleDemo, &report)) << report;
    const size_t before = occurrences("Home", local(2026, 9, 1), local(2027, 10, 1));
    ASSERT_GT(before, 0u);
    // The next day's start finds the store there and leaves it as it is.
    PlatformClock::pin(local(2026, 12, 19, 10, 0));
    ASSERT_TRUE(seedDemoDeviceIfNew(kBundleDemo, &report));
    EXPECT_EQ(report, "");
    EXPECT_EQ(occurrences("Home", local(2026, 9, 1), local(2027, 10, 1)), before);
    Ref<EKEventStore> store = EKEventStore::make();
    size_t homes = 0;
    for (const auto& t : titles(store->calendarsForEntityType(EKEntityTypeEvent))) homes += t == "Home";
    EXPECT_EQ(homes, 1u);
}

// The reminder tab's choice of lists: a new device names every reminder list, so the demo's
// reminders show at the first launch; a choice already there (readable or not) is kept.
TEST_F(DemoCalendarSeeding, ANewDeviceChoosesEveryReminderListAndKeepsAChoiceAlreadyMade) {
    const std::string path = Device::current().libraryDirectory() + "/BVSetup.plist";
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(kBundleDemo, &report)) << report;
    std::optional<PlistValue> file = PlistValue::dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(file);
    const PlistValue* list = file->objectForKey("list");
    ASSERT_TRUE(list && list->arrayValue());
    std::set<std::string> chosen, lists;
    for (const PlistValue& v : *list->arrayValue()) chosen.insert(v.stringValue().value_or("?"));
    for (const auto& c : EKEventStore::make()->calendarsForEntityType(EKEntityTypeReminder))
        lists.insert(c->calendarIdentifier());
    EXPECT_EQ(chosen, lists);
    EXPECT_GE(lists.size(), 3u) << "the default list, Errands and Work";

    for (const std::string& contents : {std::string("<plist><dict><key>list</key><array><string>mine</string></array></dict></plist>"),
                                       std::string("not a \"property list\"\n")}) {
        Device::useTemporaryFolder();
        NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
            Device::current().libraryDirectory(), true);
        const std::string kept = Device::current().libraryDirectory() + "/BVSetup.plist";
        ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPathContentsAttributes(kept, contents));
        ASSERT_TRUE(seedDemoDeviceIfNew(kBundleDemo, &report)) << report;
        EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(kept), contents);
    }
}

TEST_F(DemoCalendarSeeding, ExportedHomeCalendarIsTheDemoFile) {
    if (!haveIcalendar())
        GTEST_SKIP() << "python3-icalendar is not installed (scripts/install-deps installs it)";
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(kBundleDemo, &report)) << report;
    TemporaryFolder out;
    const std::string device = Device::current().folder();
    SimulatorRun run = runSimulator({"export", "--calendar", "Home", out.file("Home.ics"), "--device", device});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(std::system(("/usr/bin/python3 " + kBundleDemo + "/make-demo-calendar --today 2026-12-18 --out " +
                           out.file("generated") + " >/dev/null").c_str()),
              0);
    const std::string command = "/usr/bin/python3 " + std::string(QB_SOURCE_DIR) +
                                "/tests/platform/simulator/compare_demo_export.py " + out.file("Home.ics") +
                                " " + out.file("generated/Home.ics");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(DemoCalendarSeeding, AMissingScriptIsReportedAndStoresNothing) {
    TemporaryFolder empty;
    std::string report;
    EXPECT_FALSE(seedDemoCalendars(empty.path(), NSDate::date(), &report));
    EXPECT_NE(report.find("cannot find " + empty.path() + "/make-demo-calendar"), std::string::npos) << report;
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(EKEventStoreStorePath()));
    // A script that fails says why.
    empty.write("make-demo-calendar", "import sys\nsys.stderr.write('no room left\\n')\nsys.exit(3)\n");
    EXPECT_FALSE(seedDemoCalendars(empty.path(), NSDate::date(), &report));
    EXPECT_NE(report.find("make-demo-calendar --today 2026-12-18 failed: no room left"), std::string::npos)
        << report;
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(EKEventStoreStorePath()));
}

// The demo's record in Device.plist: each part (contacts; calendars) goes in once, and only while
// its store is empty; a failed part is tried again; what the owner emptied stays empty.
TEST_F(DemoCalendarSeeding, EachPartIsSeededOnceWhileItsStoreIsEmpty) {
    TemporaryFolder noScript; // the demo's contacts without its calendar script: that part fails
    for (const char* name : {"DemoContacts.vcf", "DemoContactsWork.vcf"})
        noScript.write(name, fileContents(kBundleDemo + "/" + name));
    auto people = [] {
        ABAddressBookBeginOwnerAccess();
        ABAddressBookRef book = ABAddressBookCreate();
        const long n = ABAddressBookGetPersonCount(book);
        book.reset();
        ABAddressBookEndOwnerAccess();
        return n;
    };
    auto seed = [](const std::string& bundle, bool expectOk = true) {
        std::string report;
        EXPECT_EQ(seedDemoDeviceIfNew(bundle, &report), expectOk) << report;
        return report;
    };
    auto seeded = [](const std::string& report) {
        return std::string(report.find("DemoContacts.vcf: ") != std::string::npos ? "contacts" : "") +
               (report.find("Home.ics: ") != std::string::npos ? " calendars" : "");
    };
    struct Case {
        const char* name;
        std::function<void()> before;  // on the new device
        const char* first;             // what the first run with --demo seeds
        std::function<void()> between; // before the second run
        const char* second;            // what the second seeds
    };
    const Case cases[] = {
        {"new device", [] {}, "contacts calendars", [] {}, ""},
        {"started once without --demo: both stores made, empty",
         [] {
             ABAddressBookBeginOwnerAccess();
             ABAddressBookCreate().reset();
             ABAddressBookEndOwnerAccess();
             EKEventStore::make()->calendars();
         },
         "contacts calendars", [] {}, ""},
        {"the owner's contacts", [] {
             std::string report;
             ASSERT_TRUE(importContactsIntoDevice("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Owner;Olga;;;\r\nFN:Olga "
                                                  "Owner\r\nEND:VCARD\r\n",
                                                  "", kABSourceTypeLocal, &report))
                 << report;
         },
         " calendars", [] {}, ""},
        {"the demo deleted by its owner", [] {}, "contacts calendars",
         [] {
             ABAddressBookBeginOwnerAccess();
             ABAddressBookRef book = ABAddressBookCreate();
             for (const ABRecordRef& person : ABAddressBookCopyArrayOfAllPeople(book)) ABAddressBookRemoveRecord(book, person);
             ASSERT_TRUE(ABAddressBookSave(book));
             book.reset();
             ABAddressBookEndOwnerAccess();
             auto store = EKEventStore::make();
             for (const char* title : {"Home", "Work", "Holidays"}) {
                 if (auto c = named(store, EKEntityTypeEvent, title)) {
                     ASSERT_TRUE(store->removeCalendarCommitError(c, true));
                 }
             }
             for (const char* title : {"Errands", "Work"}) {
                 if (auto c = named(store, EKEntityTypeReminder, title)) {
                     ASSERT_TRUE(store->removeCalendarCommitError(c, true));
                 }
             }
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device::useFolder(noScript.file(std::string("device-") + c.name));
        Device::current().setTimeZoneName("Europe/Berlin");
        c.before();
        EXPECT_EQ(seeded(seed(kBundleDemo)), c.first);
        c.between();
        EXPECT_EQ(seeded(seed(kBundleDemo)), c.second);
    }
    EXPECT_EQ(people(), 0) << "the emptied book stays empty";

    // A failed part is not recorded, so the next run gives it.
    Device::useFolder(noScript.file("device-failed"));
    Device::current().setTimeZoneName("Europe/Berlin");
    const std::string failed = seed(noScript.path(), false);
    EXPECT_NE(failed.find("cannot find " + noScript.path() + "/make-demo-calendar"), std::string::npos) << failed;
    EXPECT_EQ(seeded(failed), "contacts");
    const long demoPeople = people();
    EXPECT_GT(demoPeople, 0);
    EXPECT_EQ(seeded(seed(kBundleDemo)), " calendars");
    EXPECT_EQ(people(), demoPeople);
    const PlistValue record = Device::current().descriptionValueForKey("DemoSeeded");
    EXPECT_TRUE(record.objectForKey("contacts") && record.objectForKey("calendars"));
}

// `quillbook script FILE --demo` (as `run --demo`, which `make run` starts) on a new device
// folder seeds it for the day --now names; the next start leaves it alone.
TEST(DemoDeviceRun, ANewDeviceIsSeededOnceForItsToday) {
    testapp::resetUIKit();
    testapp::registerMainInterface();
    TemporaryFolder folder;
    const std::string script = folder.write("script.txt", "quit\n");
    const std::vector<std::string> args{"script", script, "--device", folder.file("device"), "--demo",
                                        "--now", "2027-03-01"};
    SimulatorRun first = runSimulator(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Holidays.ics: 12 events"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Home.ics: "), std::string::npos) << first.out;
    SimulatorRun second = runSimulator(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find(".ics: "), std::string::npos) << second.out;

    SimulatorRun exported = runSimulator({"export", "--calendar", "Holidays", folder.file("h.ics"), "--device",
                                          folder.file("device")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::ifstream in(folder.file("h.ics"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The holidays of the year from 91 days before 1 March 2027.
    EXPECT_NE(text.find("DTSTART;VALUE=DATE:20261225"), std::string::npos);
    EXPECT_EQ(text.find("DTSTART;VALUE=DATE:20261003"), std::string::npos);
    UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
    testapp::resetUIKit();
}

// `export DIR --demo` on a new device seeds it first and writes the demo out; a second export
// seeds nothing.
TEST(DemoDeviceRun, AnExportWithDemoOnANewDeviceWritesTheDemo) {
    TemporaryFolder folder;
    const std::vector<std::string> args{"export", folder.file("out"), "--device", folder.file("device"), "--demo",
                                        "--now", "2027-03-01"};
    SimulatorRun first = runSimulator(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("DemoContacts.vcf: "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Home.ics: "), std::string::npos) << first.out;
    EXPECT_GT(occurrences(fileContents(folder.file("out/contacts.vcf")), "BEGIN:VCARD"), 250u);
    EXPECT_GT(occurrences(fileContents(folder.file("out/Home.ics")), "BEGIN:VEVENT"), 0u);
    SimulatorRun second = runSimulator(args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find(".vcf: "), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find(".ics: "), std::string::npos) << second.out;
}

// Two runs started at once on one new device folder seed it once: the second waits for the
// first and then finds the stores there, so the demo calendars do not come in twice.
TEST(DemoDeviceRun, TwoRunsStartedAtOnceOnANewDeviceSeedItOnce) {
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    TemporaryFolder folder;
    const std::string run = "printf 'quit\\n' | '" + binary + "' run --front terminal --device '" +
                            folder.file("device") + "' --demo --now 2027-03-01";
    const std::string both = "(" + run + " >'" + folder.file("a.out") + "' 2>&1 & " + run + " >'" +
                             folder.file("b.out") + "' 2>&1; wait)";
    ASSERT_EQ(std::system(both.c_str()), 0);
    auto read = [&](const std::string& name) {
        std::ifstream in(folder.file(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string out = read("a.out") + read("b.out");
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Home.ics: "), 1u) << out;
    EXPECT_EQ(count("DemoContacts.vcf: "), 1u) << out;
}

// What a device holds, as its export shows it: each file's cards, events and to-dos.
std::map<std::string, size_t> exportedPicture(const std::string& binary, const std::string& device,
                                              const std::string& out) {
    const std::string command = "'" + binary + "' export '" + out + "' --device '" + device + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, size_t> picture;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* what : {"BEGIN:VCARD", "BEGIN:VEVENT", "BEGIN:VTODO"}) {
            size_t n = 0;
            for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
            if (n) picture[entry.path().filename().string() + " " + what] = n;
        }
    }
    return picture;
}

// `run --demo` killed at many moments of its seeding (each on a new device), then run again:
// every part is complete, as on a device whose seeding was never cut short.
TEST(DemoDeviceRun, KilledAtAnyMomentOfItsSeedingTheNextRunCompletesTheDemo) {
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    TemporaryFolder folder;
    const std::string script = folder.write("quit.txt", "quit\n");
    // The run's own process group, so that a kill takes the demo script it started too; its
    // temporary folders go under the test's folder.
    auto start = [&](const std::string& device) {
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            setenv("TMPDIR", folder.path().c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl(binary.c_str(), binary.c_str(), "script", script.c_str(), "--device", device.c_str(), "--demo",
                  "--now", "2027-03-01", (char*)nullptr);
            _exit(127);
        }
        return pid;
    };
    auto wait = [](pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    };
    // The time a whole seeding takes: the quicker of two runs, since the first also warms the
    // caches that later runs find warm.
    double seconds = 0;
    for (const char* name : {"whole", "whole-again"}) {
        const auto begun = std::chrono::steady_clock::now();
        const int whole = wait(start(folder.file(name)));
        ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        seconds = seconds == 0 ? took : std::min(seconds, took);
    }
    const auto expected = exportedPicture(binary, folder.file("whole"), folder.file("whole-out"));
    ASSERT_GT(expected.at("contacts.vcf BEGIN:VCARD"), 300u);
    ASSERT_GT(expected.at("Home.ics BEGIN:VEVENT"), 500u);

    // Kills spread over the time a whole seeding takes, from its first moments to its end.
    constexpr int kKills = 16;
    int cut = 0;
    for (int k = 0; k < kKills; ++k) {
        const std::string device = folder.file("killed-" + std::to_string(k));
        const double after = seconds * (k + 0.5) / kKills;
        const pid_t pid = start(device);
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        kill(-pid, SIGKILL);
        const int status = wait(pid);
        if (WIFSIGNALED(status)) ++cut;
        // A run that ended before its kill took less than the time measured: the later kills
        // are spread over what it took at most, so that they still come while seeding runs.
        else seconds = std::min(seconds, after);
        const int again = wait(start(device));
        ASSERT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << "kill " << k;
        EXPECT_EQ(exportedPicture(binary, device, folder.file("out-" + std::to_string(k))), expected)
            << "killed after " << after << " s";
    }
    EXPECT_GT(cut, kKills / 2) << "most kills came while the seeding ran";
}

} // namespace
