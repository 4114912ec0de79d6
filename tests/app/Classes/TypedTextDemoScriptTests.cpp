// Typed text survives until its editor is left, through the script front on the demo device,
// read back after a relaunch: the event editor's title, location and notes across pushed rows,
// the mail composer's Subject typed in parts around the body, a signature and a message template
// left by Done and back.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "support/DemoScriptRun.h"
#include "support/MailReading.h"

namespace fs = std::filesystem;

namespace {

class TypedTextDemoScript : public DemoScriptRun {};

TEST_F(TypedTextDemoScript, TheEventEditorKeepsWhatWasTypedAcrossItsPushedRows) {
    ASSERT_EQ(run("edit.txt", R"S(grant contacts
grant calendars
alert "OK"
tab "Events"
wait
row 0 0
tap "Edit"
field 0
clear
type "Lunch with Anna"
row 1 1
back
field 1
clear
type "Canteen"
row 2 0
back
scroll 1000
field 1
type "Bring the slides"
row 3 0
back
tap "Done"
wait
quit
)S"), 0) << err << out;
    // Read back by another run of the program: the calendar as it exports it.
    reset();
    const SimulatorRun exported = runSimulator({"export", folder.file("export"), "--device", folder.file("device")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string ics = fileContents(folder.file("export/Work.ics"));
    const size_t at = ics.find("SUMMARY:Lunch with Anna");
    ASSERT_NE(at, std::string::npos) << ics.substr(0, 2000);
    const size_t begin = ics.rfind("BEGIN:VEVENT", at), end = ics.find("END:VEVENT", at);
    const std::string event = ics.substr(begin, end - begin);
    EXPECT_NE(event.find("LOCATION:Canteen"), std::string::npos) << event;
    EXPECT_NE(event.find("DESCRIPTION:Bring the slides"), std::string::npos) << event;
}

TEST_F(TypedTextDemoScript, TheMailSubjectTakesEveryTypeAroundTheBody) {
    ASSERT_EQ(run("mail.txt", R"S(grant contacts
alert "OK"
tab "Groups"
tap "Email" 0 0
tap "Continue"
wait
row 0 0
type "anna@example.com"
row 0 3
type "Sub"
type "ject"
row 1 0
type "Hello all"
row 0 3
type " line"
expect "Navigation: Cancel | Subject line | Send"
tap "Send"
wait
quit
)S"), 0) << err << out;
    std::string eml;
    for (const auto& e : fs::directory_iterator(folder.file("device") + "/Outbox"))
        if (e.path().extension() == ".eml") eml = e.path().string();
    ASSERT_FALSE(eml.empty()) << out;
    if (std::system("/usr/bin/python3 -c 'import email.policy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const auto mail = readMailWithPython(eml);
    ASSERT_TRUE(mail.count("subject")) << out;
    EXPECT_EQ(mail.find("subject")->second, "Subject line");
}

TEST_F(TypedTextDemoScript, ASignatureAndATemplateAreSavedByDoneAndKeptAfterBack) {
    ASSERT_EQ(run("signature.txt", R"S(grant contacts
alert "OK"
tab "Groups"
tap "Email" 0 0
row 1 0
edit
row 0 0
field 0
type "Best, Anna"
tap "Done"
back
wait
expect "(-) Best, Anna"
edit
back
tap "Cancel"
tap "SMS" 0 0
row 1 0
edit
row 0 0
field 0
type "See you all"
tap "Done"
back
wait
expect "(-) See you all"
quit
)S"), 0) << err << out;
    ASSERT_EQ(run("read.txt", "alert \"OK\"\ntab \"Groups\"\ntap \"Email\" 0 0\nrow 1 0\ndump\nback\ntap \"Cancel\"\n"
                              "tap \"SMS\" 0 0\nrow 1 0\ndump\nquit\n"), 0)
        << err << out;
    EXPECT_NE(out.find("0.0 Best, Anna"), std::string::npos) << out;
    EXPECT_NE(out.find("See you all"), std::string::npos) << out;
}

} // namespace
