// What is typed into the reminder editor survives a visit to each of its rows: the title and the
// notes show when the editor comes back and, after Done and a relaunch, are stored.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include "app/reminders/ReminderTabsFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UIAutomation.h"

namespace {

class ReminderTypedTextTest : public ReminderTabsTest {
protected:
    // Needs app_ set, because settle() reads it. A failing script ends only this function, not the
    // test that called it; the name tells the runner which step the lines belong to.
    void run(const std::vector<std::string>& lines, const std::string& name) {
        std::ostringstream out, err;
        ASSERT_EQ(ScriptRunner::runLines(lines, name.c_str(), out, err), 0) << err.str();
        settle();
    }
};

TEST_F(ReminderTypedTextTest, TitleAndNotesSurviveEveryRowOfTheEditor) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    struct Case {
        const char* leftBy;
        std::vector<std::string> visit;
    };
    // Each case visits one of the rows between Title (0.0) and Notes (6.0) and leaves it
    // unchanged, by "back" or by "Cancel" depending on what the row opens.
    const Case cases[] = {
        {"Due", {"row 1 0", "back"}},
        {"Repeat", {"row 2 0", "tap \"Cancel\""}},
        {"Alert", {"row 3 0", "tap \"Cancel\""}},
        {"Priority", {"row 4 0", "tap \"Cancel\""}},
        {"List", {"row 5 0", "back"}},
    };
    app_ = &launch();
    run({"alert \"OK\"", "tab \"ToDo\"", "wait"}, "open");
    // Every round adds a reminder of its own, with the row's name in both texts, so that a text
    // kept from an earlier round cannot pass for the current one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftBy);
        const std::string title = std::string("Title left by ") + c.leftBy;
        const std::string notes = std::string("Notes left by ") + c.leftBy;
        run({"tap \"Edit\"", "tap \"Add\"", "field 0", "type \"" + title + "\""}, "title");
        // One line at a time, so that the application settles after each step and a failure names
        // the line. The visit is made here with only the title typed, and again below once the
        // notes are in.
        for (const auto& line : c.visit) run({line}, line);
        run({"field 1", "type \"" + notes + "\""}, "notes");
        for (const auto& line : c.visit) run({line}, line);
        // Read after the second visit: by now the title has come through two visits and the notes
        // through one.
        const std::string screen = UIAutomation::screenText();
        EXPECT_NE(screen.find("0.0 Title | " + title), std::string::npos) << screen;
        EXPECT_NE(screen.find("6.0 Notes | " + notes), std::string::npos) << screen;
        // The second Done is needed because the next round begins by tapping "Edit" again.
        run({"tap \"Done\"", "wait", "tap \"Done\""}, "done");
    }
    relaunch();
    std::map<std::string, std::string> stored;
    // Keyed by title, so the other reminders of the demo device do no harm. A title that was not
    // stored yields an empty string below, which differs from the expected notes and fails the
    // case.
    for (const auto& r : everyStoredReminder()) stored[r->title] = r->notes.value_or("");
    for (const Case& c : cases)
        EXPECT_EQ(stored[std::string("Title left by ") + c.leftBy], std::string("Notes left by ") + c.leftBy) << c.leftBy;
}

// On a fresh device the platform asks once for each store and for the contacts, however many
// screens ask meanwhile; after OK no warning is left to send the person to Settings, after
// "Don't Allow" the warnings stay until each is answered, and no second question comes.
TEST_F(ReminderTypedTextTest, OneAccessQuestionAndNoWarningLeftAfterOK) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    struct Case {
        const char* service;
        std::vector<std::string> open;
        const char* question;
        const char* privacy;
    };
    // The question for contacts comes from tapping "Find", not from opening the tab, so its steps
    // differ from the other two.
    const Case cases[] = {
        {"reminders", {"tab \"ToDo\"", "wait"}, "Would Like to Access Your Reminders", "Privacy > Reminders"},
        {"calendars", {"tab \"Events\"", "wait"}, "Would Like to Access Your Calendar", "Privacy > Calendars"},
        {"contacts", {"tab \"Duplicates\"", "tap \"Find\""}, "Would Like to Access Your Contacts", "Privacy > Contacts"},
    };
    bool first = true;
    for (const Case& c : cases)
        for (const char* answer : {"OK", "Don't Allow"}) {
            SCOPED_TRACE(std::string(c.service) + " " + answer);
            // Set back before the launch, so that each of the six passes, three services with two
            // answers, starts with the question still open.
            Device::current().setAccessStatus(c.service, AccessStatus::NotDetermined);
            app_ = first ? &launch() : &relaunch();
            first = false;
            UIAlertView::installAsPromptPresenter(); // as the host does
            run({"alert \"OK\""}, "welcome");
            run(c.open, "open");
            std::string screen = UIAutomation::screenText();
            // Checked while the question is still on the screen; the next script answers it.
            EXPECT_NE(screen.find(c.question), std::string::npos) << screen;
            run({std::string("alert \"") + answer + "\"", "wait"}, "answer");
            screen = UIAutomation::screenText();
            if (std::string(answer) == "OK") {
                EXPECT_EQ(screen.find("Alert:"), std::string::npos) << "no warning left\n" << screen;
            } else {
                EXPECT_NE(screen.find(c.privacy), std::string::npos) << screen;
                // The screen is read anew each time, since one warning may follow another. With
                // two warnings, two rounds answer them and the condition ends the loop. The limit
                // of four stops a warning that keeps coming back, and the check after the loop
                // then fails.
                for (int i = 0; i < 4 && UIAutomation::screenText().find("Alert:") != std::string::npos; ++i) {
                    // These words are common to all three questions, so a second question about
                    // another service is caught as well.
                    EXPECT_EQ(UIAutomation::screenText().find("Would Like to Access"), std::string::npos) << "asked once";
                    run({"alert \"OK\"", "wait"}, "warning");
                }
                EXPECT_EQ(UIAutomation::screenText().find("Alert:"), std::string::npos) << UIAutomation::screenText();
            }
            // The answer must also have reached the device's own status, not just the screen.
            EXPECT_EQ(Device::current().accessStatus(c.service),
                      std::string(answer) == "OK" ? AccessStatus::Authorized : AccessStatus::Denied);
        }
}

} // namespace
