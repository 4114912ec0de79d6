// The simulator's calendar import and export, the pinned clock, and the calendar prompt of the
// test application answered by a script.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "platform/uikit/TestApplication.h"
#include "simulator/ImportExport.h"
#include "simulator/UIApplicationMain.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"

using namespace testapp;

namespace {

std::string fixture(const std::string& name) { return std::string(QB_FIXTURES_DIR) + "/ics/" + name; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Command {
    int status;
    std::string out, err;
};

Command capture(const std::function<int()>& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = f();
    return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

std::vector<std::string> calendarTitles(EKEntityType type) {
    EKEventStoreBeginOwnerAccess();
    std::vector<std::string> out;
    for (auto& c : EKEventStore::make()->calendarsForEntityType(type)) out.push_back(c->title + (c->isSubscribed() ? " (subscribed)" : ""));
    EKEventStoreEndOwnerAccess();
    return out;
}

TEST(SimulatorCalendars, ImportIntoNamedCalendarsAndExportThemAgain) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    Command a = capture([] { return simulatorImport({fixture("home.ics"), "--calendar", "Family"}); });
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.out.find("Imported 2 events and 1 reminder from"), std::string::npos) << a.out;
    Command b = capture([] { return simulatorImport({fixture("other-writer.ics"), "--subscribed", "--calendar", "Holidays"}); });
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(calendarTitles(EKEntityTypeEvent),
              (std::vector<std::string>{"Calendar", "Birthdays", "Family", "Holidays (subscribed)"}));
    EXPECT_EQ(calendarTitles(EKEntityTypeReminder), (std::vector<std::string>{"Reminders", "Family"}));

    Command one = capture([&] { return simulatorExport({"--calendar", "Family", folder.file("family.ics")}); });
    ASSERT_EQ(one.status, 0) << one.err;
    std::string text = readFile(folder.file("family.ics"));
    EXPECT_NE(text.find("SUMMARY:Moved standup"), std::string::npos);
    EXPECT_NE(text.find("BEGIN:VTODO"), std::string::npos);

    Command all = capture([&] { return simulatorExport({folder.file("backup")}); });
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char* f : {"contacts.vcf", "Calendar.ics", "Reminders.ics", "Family.ics", "Holidays.ics"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(std::string("backup/") + f))) << f;
    EXPECT_EQ(readFile(folder.file("backup/Family.ics")), text);
}

TEST(SimulatorCalendars, ABrokenFileIsRefusedWithItsLineAndStoresNothing) {
    Device::useTemporaryFolder();
    Command c = capture([] { return simulatorImport({fixture("bad-rrule.ics"), "--calendar", "Broken"}); });
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("bad-rrule.ics:11: cannot read RRULE"), std::string::npos) << c.err;
    EXPECT_EQ(calendarTitles(EKEntityTypeEvent), (std::vector<std::string>{"Calendar", "Birthdays"}));
    Command u = capture([] { return simulatorImport({fixture("home.ics"), "--source", "x"}); });
    EXPECT_EQ(u.status, 2);
}

// A calendar file that cannot be read says the system's reason, as a contacts file does, and
// keeps none of the others out.
TEST(SimulatorCalendars, AnUnreadableFileSaysWhyAndTheOthersStillComeIn) {
    Device::useTemporaryFolder();
    TemporaryFolder folder;
    const std::string missing = folder.file("missing.ics");
    std::filesystem::create_directories(folder.file("folder.ics"));
    Command c = capture([&] { return simulatorImport({missing, folder.file("folder.ics"), fixture("home.ics")}); });
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find("cannot read " + missing + ": No such file or directory"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("cannot read " + folder.file("folder.ics") + ": Is a directory"), std::string::npos) << c.err;
    EXPECT_NE(c.out.find("Imported 2 events and 1 reminder from"), std::string::npos) << c.out;
}

TEST(SimulatorCalendars, NowPinsThePlatformClock) {
    struct Case {
        const char* text;
        const char* zone;
        bool valid;
        const char* utc;
    };
    const Case cases[] = {
        {"2026-12-18", "Europe/Berlin", true, "2026-12-17 23:00:00 +0000"},
        {"2026-07-01T09:30", "Europe/Berlin", true, "2026-07-01 07:30:00 +0000"},
        {"2026-02-30", "UTC", false, ""},
        {"2026-12-18 09:30", "UTC", false, ""},
        {"yesterday", "UTC", false, ""},
    };
    for (const auto& c : cases) {
        auto d = SimulatorParseNow(c.text, c.zone);
        EXPECT_EQ(d.has_value(), c.valid) << c.text;
        if (d) {
            EXPECT_EQ(d->description(), c.utc) << c.text;
        }
    }
    SimulatorOptions o;
    std::string error;
    EXPECT_FALSE(SimulatorParseCommandLine({"--now", "soon"}, o, &error));
    EXPECT_NE(error.find("--now needs a date"), std::string::npos);
}

// The test application with a launch that asks for calendar access, as the event tabs do.
class CalendarAskingDelegate : public AppDelegate {
public:
    static inline int answers = 0;
    static inline bool granted = true;
    void applicationDidFinishLaunching(UIApplication& app) override {
        AppDelegate::applicationDidFinishLaunching(app);
        EKEventStore::make()->requestAccessToEntityTypeCompletion(EKEntityTypeEvent, [](bool g, const NSError*) {
            granted = g;
            ++answers;
        });
    }
};

class CalendarPromptRun : public testing::Test {
protected:
    void SetUp() override {
        resetUIKit();
        UIInterfaceBuilderRegistry::registerBuilder("MainWindow", [](UIResponder* owner, const PlistValue&) {
            auto delegate = std::make_shared<CalendarAskingDelegate>();
            if (auto* app = dynamic_cast<UIApplication*>(owner)) app->setDelegate(delegate);
            return UINibObjects{};
        });
    }
    void TearDown() override {
        UIInterfaceBuilderRegistry::unregisterBuilder("MainWindow");
        resetUIKit();
    }
    TemporaryFolder folder;
};

TEST_F(CalendarPromptRun, AScriptAnswersTheCalendarPromptAndARelaunchAsksNoMore) {
    std::string script = folder.write("answer.txt",
                                      "wait\nexpect \"Would Like to Access Your Calendar\"\nalert \"Don't Allow\"\nwait\nquit\n");
    CalendarAskingDelegate::answers = 0;
    SimulatorRun first = runSimulator({"script", script, "--device", folder.file("device"), "--now", "2026-12-18T09:00"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(CalendarAskingDelegate::answers, 1);
    EXPECT_FALSE(CalendarAskingDelegate::granted);
    EXPECT_EQ(Device::current().accessStatus("calendars"), AccessStatus::Denied);
    EXPECT_EQ(NSDate::date().description(), "2026-12-18 08:00:00 +0000") << "the clock was pinned";
    PlatformClock::unpin();

    resetUIKit();
    std::string relaunch = folder.write("relaunch.txt", "wait\ndump\nquit\n");
    SimulatorRun second = runSimulator({"script", relaunch, "--device", folder.file("device")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find("Would Like to Access"), std::string::npos) << second.out;
    EXPECT_EQ(CalendarAskingDelegate::answers, 2);
    EXPECT_FALSE(CalendarAskingDelegate::granted);
}

} // namespace
