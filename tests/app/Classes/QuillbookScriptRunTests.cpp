// The application started as the simulator starts it, from a script on a new demo device.
#include "LaunchFixture.h"
#include "addressbook/ABVCard.h"
#include "addressbook/AddressBook.h"
#include "simulator/UIApplicationMain.h"
#include "support/TemporaryFolder.h"

namespace {

class ScriptRunTest : public LaunchFixture {
protected:
    int runScript(const std::string& script) {
        const std::string path = folder.write("launch.txt", script);
        const std::string device = folder.file("device");
        std::vector<std::string> args{"quillbook", "script", path, "--device", device, "--demo", "--language", "en"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return UIApplicationMain((int)argv.size(), argv.data(), nullptr, nullptr);
    }
    static long contactsOnDevice() {
        ABAddressBookBeginOwnerAccess();
        long n = ABAddressBookGetPersonCount(ABAddressBookCreate());
        ABAddressBookEndOwnerAccess();
        return n;
    }
    TemporaryFolder folder;
};

TEST_F(ScriptRunTest, LaunchesReadsTheTabBarAndQuits) {
    const std::string script =
        "expect \"Alert: Welcome\"\n"
        "alert \"OK\"\n"
        "expect \"Tabs: [Duplicates] | Merge | Delete Events | Events | More\"\n"
        "tab \"More\"\n"
        "expect \"0.6 Help >\"\n"
        "quit\n";
    ASSERT_EQ(runScript(script), 0);
    EXPECT_TRUE(UIApplication::sharedApplication().isTerminated());
    const long seeded = contactsOnDevice();
    EXPECT_GT(seeded, 250) << "a new device gets the demo address book";

    // The device is no longer new: a second start with --demo adds nothing.
    ASSERT_EQ(runScript("alert \"Don't show me again\"\nquit\n"), 0);
    EXPECT_EQ(contactsOnDevice(), seeded);
    ASSERT_EQ(runScript("expect \"Tabs: [Duplicates]\"\nquit\n"), 0) << "no welcome once declined";
}

} // namespace
