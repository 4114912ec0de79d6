// A script run on the demo device through the Help tab: a suggestion mail sent, a store page
// of the other-apps list opened, the recommendation shared by mail; after a relaunch the tab
// shows the same rows.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Classes/AppIdentity.h"
#include "Classes/QuillbookAppDelegate.h"
#include "support/DemoScriptRun.h"

namespace {

class HelpDemoScript : public DemoScriptRun {
protected:
    std::string outbox(const std::string& name) const {
        std::ifstream in(folder.file("device/Outbox/" + name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

const char* kHelpRows = R"S(expect "0.0 Quillbook v6.0.3"
expect "1.0 Other Apps >"
expect "1.1 Email Suggestions >"
expect "1.2 Online Guide >"
expect "1.3 Tell a Friend >"
expect "1.4 Report a Problem >"
)S";

TEST_F(HelpDemoScript, MailASuggestionOpenAStorePageAndShareTheApplication) {
    ASSERT_EQ(run("first.txt", std::string(R"S(alert "OK"
tab "Help"
)S") + kHelpRows + R"S(row 1 1
expect "Suggestions : Quillbook  v6.0.3"
tap "Send"
wait
row 1 0
expect "Tidy Calendar"
row 0 0
expect "Opened https://apps.quillbook.example/tidy-calendar"
back
row 1 3
alert "Mail"
wait
dump
)S"), 0) << out << err;
    const std::string mail = outbox("mail-1.eml");
    EXPECT_NE(mail.find("Subject: Suggestions : Quillbook  v6.0.3"), std::string::npos) << mail;
    EXPECT_NE(mail.find(std::string("To: ") + AppIdentity::kSupportAddress), std::string::npos) << mail;
    EXPECT_EQ(outbox("opened-urls.txt"), std::string(AppIdentity::kOtherAppStoreAddresses[0]) + "\n");
    const std::string shared = outbox("shared-mail-1.txt");
    EXPECT_EQ(shared.rfind("Check out this application.\nQuillbook v6.0.3\n\nEmail Support: ", 0), 0u) << shared;
    EXPECT_NE(shared.find(AppIdentity::kStorePageAddress), std::string::npos) << shared;

    ASSERT_EQ(run("again.txt", std::string(R"S(alert "OK"
tab "Help"
)S") + kHelpRows), 0) << out << err;
}

} // namespace
