// An event with a mail alarm, imported onto a demo device made for 10 March 2026, its alarm moved
// from 15 to 30 minutes before through the viewer's "Custom Alert" and the alert picker: after a
// relaunch the viewer shows the new time, and the export writes the mail alarm at 30 minutes with
// its address, subject and text, and every other line as the export before the edit wrote it.
#include <algorithm>
#include "MarchDemoScriptFixture.h"
#include "support/SimulatorRun.h"
#include "support/VCardText.h"

namespace {

class MailAlarmDemoScriptTest : public MarchDemoScriptFixture {
protected:
    // `quillbook export --calendar Mail` of the device into folder/name.
    std::string exportMail(const std::string& name) {
        SimulatorRun r = runSimulator({"export", "--calendar", "Mail", folder.file(name), "--device", folder.file("device")});
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        return fileContents(folder.file(name));
    }
    // The lines, without the item's stamps (a save here writes its own).
    static std::vector<std::string> withoutStamps(const std::string& text) {
        std::vector<std::string> lines = unfoldedLines(text);
        std::erase_if(lines, [](const std::string& l) { return l.starts_with("DTSTAMP:") || l.starts_with("LAST-MODIFIED:"); });
        return lines;
    }
};

TEST_F(MailAlarmDemoScriptTest, AMailAlarmRetimedInTheAlertEditorStaysAMailWithItsLines) {
    ASSERT_EQ(runScript("first.txt", "alert \"OK\"\ngrant calendars\nquit\n", true), 0);
    SimulatorRun imported = runSimulator({"import", std::string(QB_FIXTURES_DIR) + "/ics/mail-alarm.ics", "--calendar",
                                          "Mail", "--device", folder.file("device")});
    ASSERT_EQ(imported.status, 0) << imported.err << imported.out;
    const std::string before = exportMail("before.ics");
    const std::vector<std::string> alarm{"BEGIN:VALARM",
                                         "ACTION:EMAIL",
                                         "TRIGGER:-PT15M",
                                         "ATTENDEE:mailto:anna@example.com",
                                         "SUMMARY:Budget review at 2 pm",
                                         "DESCRIPTION:Bring the figures for March.",
                                         "X-OTHER-APP-ALARM-ID:a7",
                                         "END:VALARM"};
    const std::vector<std::string> beforeLines = unfoldedLines(before);
    ASSERT_NE(std::search(beforeLines.begin(), beforeLines.end(), alarm.begin(), alarm.end()), beforeLines.end()) << before;

    ASSERT_EQ(runScript("edit.txt", R"S(alert "OK"
tab "Events"
search "Budget review"
row 0 0
expect "1.0 Alert | 15 minutes before"
tap "Custom Alert"
expect "0.0 before |  15 minute(s)"
row 0 0
row 0 0
picker 3 30
back
expect "0.0 before |  30 minute(s)"
tap "Done"
wait
expect "1.0 Alert | 30 minutes before"
quit
)S", false), 0);
    ASSERT_EQ(runScript("relaunch.txt", R"S(alert "OK"
tab "Events"
search "Budget review"
row 0 0
expect "1.0 Alert | 30 minutes before"
quit
)S", false), 0);

    // the export before the edit, with the new trigger in place of the old
    std::vector<std::string> expected = withoutStamps(before);
    std::replace(expected.begin(), expected.end(), std::string("TRIGGER:-PT15M"), std::string("TRIGGER:-PT30M"));
    const std::string after = exportMail("after.ics");
    EXPECT_EQ(withoutStamps(after), expected) << after;
    EXPECT_EQ(occurrences(after, "\r\nDTSTAMP:"), 1u) << after;
    // The file's stamp until the edit, and no last change it did not give; the edit's time after it.
    EXPECT_NE(before.find("\r\nDTSTAMP:20260301T080000Z\r\n"), std::string::npos) << before;
    EXPECT_EQ(occurrences(before, "\r\nLAST-MODIFIED:"), 0u) << before;
    EXPECT_EQ(after.find("DTSTAMP:20260301T080000Z"), std::string::npos) << after;
    const size_t changed = after.find("\r\nLAST-MODIFIED:");
    ASSERT_NE(changed, std::string::npos) << after;
    EXPECT_NE(after.find("\r\nDTSTAMP:" + after.substr(changed + 16, 16) + "\r\n"), std::string::npos)
        << "DTSTAMP and LAST-MODIFIED are the edit's time\n" << after;
    EXPECT_EQ(occurrences(after, "BEGIN:VALARM"), 1u) << after;
}

} // namespace
