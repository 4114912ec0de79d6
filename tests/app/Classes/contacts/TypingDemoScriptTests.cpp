// Script runs on the demo device that read and type as a person does: the Groups tab's edit mode
// keeps the names it deletes by, a group is renamed by clearing its name, a message template and
// a text message body are typed into their text views. Relaunched where they write.
#include <gtest/gtest.h>
#include <string>
#include "foundation/PlistValue.h"
#include "support/DemoScriptRun.h"

namespace {

class TypingDemoScript : public DemoScriptRun {
protected:
    // A relaunch that opens the Groups tab and reads it; false when the run failed.
    bool relaunchInGroups(const std::string& commands = "") {
        return run("relaunch.txt", "alert \"OK\"\ntab \"Groups\"\n" + commands + "dump\nquit\n") == 0;
    }
};

TEST_F(TypingDemoScript, EditModesShowTheNamesAndTheNamedGroupGoes) {
    ASSERT_EQ(run("edit.txt", R"S(grant contacts
alert "OK"
tab "Groups"
edit
expect "0.0 (-) Book club (26) | Email | SMS"
expect "1.0 (-) Colleagues (26) | Email | SMS"
swipe 0 0
wait
expect "0.0 (-) Colleagues (26)"
edit
row 0 0
segment "delete.png"
expect "0.0 (-) "
expect " | Colleagues | select contact"
quit
)S"), 0) << err << out;

    ASSERT_TRUE(relaunchInGroups()) << err << out;
    EXPECT_EQ(out.find("Book club"), std::string::npos) << out;
    EXPECT_NE(out.find("Colleagues (26) | Email | SMS"), std::string::npos) << out;
}

TEST_F(TypingDemoScript, AGroupIsRenamedByClearingItsName) {
    ASSERT_EQ(run("rename.txt", R"S(grant contacts
alert "OK"
tab "Groups"
edit
row 0 0
expect "Field: Book club |"
clear
type "Readers"
tap "Done"
wait
edit
quit
)S"), 0) << err << out;
    ASSERT_TRUE(relaunchInGroups("scroll 1000\n")) << err << out;
    EXPECT_NE(out.find("Readers (26)"), std::string::npos) << out;
    EXPECT_EQ(out.find("Book club"), std::string::npos) << out;
    EXPECT_EQ(out.find("Book clubReaders"), std::string::npos) << out;
}

TEST_F(TypingDemoScript, ATemplateAndAMessageBodyAreTyped) {
    ASSERT_EQ(run("texts.txt", R"S(grant contacts
alert "OK"
tab "Groups"
tap "SMS" 0 0
row 1 0
edit
row 0 0
expect "Text: "
field 0
type "Hello everyone"
tap "Done"
back
wait
expect "(-) Hello everyone"
edit
row 0 0
expect "Message: | Hello everyone"
row 0 0
picker 0 0
back
tap "Continue"
wait
field 0
delete 20
type "See you at eight"
expect "Text: See you at eight |"
tap "Send"
wait
quit
)S"), 0) << err << out;
    auto message = PlistValue::dictionaryWithContentsOfFile(folder.file("device") + "/Outbox/message-1.plist");
    ASSERT_TRUE(message) << out;
    EXPECT_EQ(message->objectForKey("body")->stringValue(), "See you at eight");

    ASSERT_TRUE(relaunchInGroups("tap \"SMS\" 0 0\nrow 1 0\n")) << err << out;
    EXPECT_NE(out.find("Hello everyone"), std::string::npos) << "the template was kept: " << out;
}

} // namespace
