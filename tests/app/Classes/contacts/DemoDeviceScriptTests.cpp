// A script run on the demo device, as a person would use the tab: find a contact, open it,
// come back, delete one by a swipe, and find it gone when the application starts again.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "simulator/UIApplicationMain.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIApplication.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIWindow.h"
#include "Classes/QuillbookAppDelegate.h"

namespace {

class DemoScript : public testing::Test {
protected:
    void TearDown() override {
        UIOverlayStack::clear();
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
        QuillbookAppDelegate::setShared(nullptr);
    }
    int run(const std::string& name, const std::string& text) {
        UIOverlayStack::clear();
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
        QuillbookAppDelegate::setShared(nullptr);
        std::string path = folder.write(name, text);
        SimulatorRun run = runSimulator({"script", path, "--device", folder.file("device"), "--demo"});
        out = run.out;
        err = run.err;
        return run.status;
    }
    TemporaryFolder folder;
    std::string out, err;
};

TEST_F(DemoScript, SearchOpenGoBackDeleteBySwipeAndItStaysGone) {
    ASSERT_EQ(run("first.txt", R"(grant contacts
alert "OK"
tab "All Contacts"
expect "Amelie Petrov"
search "Jonas Sch"
expect "Jonas Schneider"
return
row 0 0
expect "Info"
expect "Jonas Schneider"
back
expect "All Contacts"
swipe 0 0
wait
dump
quit
)"), 0) << err << out;
    EXPECT_EQ(out.find("Jonas Schneider"), std::string::npos) << "gone from the list at once: " << out;

    ASSERT_EQ(run("second.txt", R"(alert "OK"
tab "All Contacts"
expect "Amelie Petrov"
search "Jonas"
expect "Jonas Petrov"
dump
quit
)"), 0) << err << out;
    EXPECT_EQ(out.find("Jonas Schneider"), std::string::npos) << "still gone after the relaunch: " << out;
}

// Access granted in the device's settings while the application runs: the contacts and their
// groups show without a relaunch, whether the list is on screen then or shown later, and the
// command after it finds no busy overlay (a tab switch would be refused under one).
TEST_F(DemoScript, ContactsGrantedWhileRunningShowWithTheirGroups) {
    struct Case {
        const char* name;
        const char* beforeGrant; // where the run stands when access is granted
    };
    const Case cases[] = {
        {"list on screen", ""},
        {"list shown later", "tab \"Duplicates\"\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder.file("device")); // a new device: access not asked yet
        const std::string script = std::string("alert \"OK\"\ntab \"All Contacts\"\nexpect \"(no rows)\"\n") +
                                   c.beforeGrant +
                                   "grant contacts\ntab \"All Contacts\"\ndump\ntab \"Groups\"\nexpect \"Book club\"\nquit\n";
        ASSERT_EQ(run(std::string("grant-") + (c.beforeGrant[0] ? "later" : "shown") + ".txt", script), 0)
            << c.name << "\n" << err << out;
        EXPECT_NE(out.find("Amelie Petrov | Football team"), std::string::npos) << c.name << ": " << out;
        EXPECT_EQ(out.find("(busy)"), std::string::npos) << c.name << ": " << out;
    }
}

} // namespace
