// scripts/make-demo-calendar: the demo calendars of a new device, for a given day.
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "support/TemporaryFolder.h"

namespace {

const std::string kScript = std::string(QB_SOURCE_DIR) + "/scripts/make-demo-calendar";
const char* kFiles[] = {"Home.ics", "Work.ics", "Holidays.ics", "Errands.ics", "WorkReminders.ics"};

int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool haveIcalendar() {
    return std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") == 0;
}

TEST(DemoCalendarScript, SameDayGivesTheSameBytes) {
    TemporaryFolder a, b, c;
    ASSERT_EQ(run(kScript + " --today 2026-12-18 --out " + a.path()), 0);
    ASSERT_EQ(run(kScript + " --today 2026-12-18 --out " + b.path()), 0);
    ASSERT_EQ(run(kScript + " --today 2026-12-19 --out " + c.path()), 0);
    for (const char* f : kFiles) {
        const std::string first = readFile(a.file(f));
        EXPECT_FALSE(first.empty()) << f;
        EXPECT_EQ(first, readFile(b.file(f))) << f;
        EXPECT_NE(first, readFile(c.file(f))) << f;
    }
}

TEST(DemoCalendarScript, FilesReadByAnotherReaderHoldTheDemoCases) {
    if (!haveIcalendar())
        GTEST_SKIP() << "python3-icalendar is not installed (scripts/install-deps installs it)";
    const std::string checker =
        std::string(QB_SOURCE_DIR) + "/tests/platform/simulator/check_demo_calendar.py";
    // An ordinary day, a leap day, the turn of a year and a day before a clock change.
    for (const char* day : {"2026-12-18", "2028-02-29", "2026-12-31", "2027-03-27"}) {
        TemporaryFolder out;
        ASSERT_EQ(run(kScript + " --today " + day + " --out " + out.path()), 0) << day;
        const std::string command = "/usr/bin/python3 " + checker + " " + out.path() + " " + day;
        EXPECT_EQ(std::system(command.c_str()), 0) << day;
    }
}

TEST(DemoCalendarScript, RefusesWhatIsNotADay) {
    TemporaryFolder out;
    for (const char* bad : {"2026-02-30", "18.12.2026", "'2026-12-18; rm -rf x'", "''"})
        EXPECT_EQ(run(kScript + " --today " + bad + " --out " + out.path()), 2) << bad;
    EXPECT_EQ(run(kScript + " --out " + out.path()), 2);
    EXPECT_EQ(readFile(out.file("Home.ics")), "");
}

} // namespace
