// The Settings tab's finder rows through the script front on the demo device: an Advanced find
// and merge, then an Extensive find and removal, and after a relaunch the choice, the merged
// contacts and the "No Name" group are there.
#include <gtest/gtest.h>
#include <sstream>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UITableViewCell.h"

namespace {

class SettingsFindersDemoScriptTest : public LaunchFixture {};

TEST_F(SettingsFindersDemoScriptTest, AdvancedThenExtensiveAndRelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    QuillbookAppDelegate& app = launch();
    const long before = ABAddressBookGetPersonCount(app.addressBook);
    std::ostringstream out, err;
    ASSERT_EQ(ScriptRunner::runLines({"alert \"OK\"", "tab \"Settings\"", "row 2 1", "tab \"Groups\"", "tab \"Merge\"",
                                      "tap \"Find\"", "wait", "expect \"Duplicate Contacts: \""},
                                     "advanced", out, err),
              0)
        << err.str();
    ASSERT_FALSE(app.theMergeViewController->duplicatedContactArray.empty());
    const long listed = app.theMergeViewController->duplicatedContactArray.listedContacts();
    ASSERT_EQ(ScriptRunner::runLines({"tap \"Merge\"", "alert \"OK\"", "wait", "tab \"Settings\"", "row 2 2",
                                      "tab \"Merge\"", "tap \"Find\"", "wait"},
                                     "extensive", out, err),
              0)
        << err.str();
    EXPECT_LT(ABAddressBookGetPersonCount(app.addressBook), before);
    EXPECT_LE(before - ABAddressBookGetPersonCount(app.addressBook), listed) << "only listed contacts go";
    EXPECT_EQ(app.theMergeViewController->duplicatedContactArray.form(), MergeResultList::Form::Extensive);
    const bool repeats = !app.theMergeViewController->duplicatedContactArray.empty();
    ASSERT_EQ(ScriptRunner::runLines({"tap \"Merge\"", "alert \"OK\"", "wait", "tab \"Settings\""}, "clean", out, err),
              0)
        << err.str();

    QuillbookAppDelegate& again = relaunch();
    UIAutomation::chooseAlertButton("OK");
    EXPECT_TRUE(again.lookForDuplicatesExtensive);
    EXPECT_FALSE(again.lookForDuplicatesAdvanced);
    bool noNameFiled = false;
    for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(again.addressBook))
        if (ABRecordCopyStringValue(g, kABGroupNameProperty) == "No Name") noNameFiled = !ABGroupCopyArrayOfAllMembers(g).empty();
    EXPECT_TRUE(noNameFiled) << "the nameless demo contacts are in \"No Name\"";
    if (repeats) {
        again.theMergeViewController->lookForDupOptionChanged = true;
        ASSERT_TRUE(UIAutomation::tapTab("Merge"));
        ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
        runMainLoopUntil([&] { return !again.theMergeViewController->progressShowing; }, 30);
        UIAutomation::waitUntilIdle(30);
        EXPECT_TRUE(again.theMergeViewController->duplicatedContactArray.empty()) << "the repeated values are gone";
    }
}

} // namespace
