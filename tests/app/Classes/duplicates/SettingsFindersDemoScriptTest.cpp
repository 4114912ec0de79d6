// The Settings tab's finder rows through the script front on the demo device: an Advanced find,
// the preview of a group and the merge, then an Extensive find and removal, and after a
// relaunch the choice, the merged contact, the "No Name" group and the removed repeat.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <sstream>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/duplicates/MergeEngine.h"
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UITableViewCell.h"

namespace {

class SettingsFindersDemoScriptTest : public LaunchFixture {
protected:
    // The digits of each phone number (the merge keeps one of numbers with the same digits).
    static std::set<std::string> phonesOf(const ABRecordRef& p) {
        std::set<std::string> out;
        ABMultiValueRef m = ABRecordCopyMultiValue(p, kABPersonPhoneProperty);
        for (long i = 0; i < ABMultiValueGetCount(m); ++i) {
            std::string digits;
            for (char c : ABMultiValueCopyStringValueAtIndex(m, i).value_or(""))
                if (c >= '0' && c <= '9') digits += c;
            out.insert(digits);
        }
        return out;
    }
};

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
    // The first group's values, which its proposal and then the merged contact must hold.
    const std::vector<ABRecordID> firstGroup = *app.theMergeViewController->duplicatedContactArray[0].ids;
    std::set<std::string> groupPhones;
    for (ABRecordID id : firstGroup)
        for (const std::string& phone : phonesOf(ABAddressBookGetPersonWithRecordID(app.addressBook, id)))
            groupPhones.insert(phone);
    ASSERT_EQ(ScriptRunner::runLines({"row 0 1", "expect \"Preview Proposed Contact\"", "row 0 0", "expect \"Info\""},
                                     "preview", out, err),
              0)
        << err.str();
    ASSERT_TRUE(app.theMergeViewController->theMergeEngine);
    ABRecordRef proposal = app.theMergeViewController->theMergeEngine->getPersonAtIndex(0);
    ASSERT_TRUE(proposal);
    const std::set<std::string> proposed = phonesOf(proposal);
    EXPECT_TRUE(std::includes(proposed.begin(), proposed.end(), groupPhones.begin(), groupPhones.end()));
    ASSERT_EQ(ScriptRunner::runLines({"back", "back", "expect \"Duplicate Contacts: \"", "tap \"Merge\"",
                                      "alert \"OK\"", "wait", "expect \"41 of 41 groups merged.\"",
                                      "expect \"Contacts: 335 before, 82 removed, 41 made, 294 after.\"", "alert \"OK\"",
                                      "tab \"Settings\"", "row 2 2", "tab \"Merge\"",
                                      "tap \"Find\"", "wait"},
                                     "extensive", out, err),
              0)
        << err.str();
    for (ABRecordID id : firstGroup)
        EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), id)) << "the previewed group was merged";
    EXPECT_LT(ABAddressBookGetPersonCount(app.addressBook), before);
    EXPECT_LE(before - ABAddressBookGetPersonCount(app.addressBook), listed) << "only listed contacts go";
    EXPECT_EQ(app.theMergeViewController->duplicatedContactArray.form(), MergeResultList::Form::Extensive);
    const bool repeats = !app.theMergeViewController->duplicatedContactArray.empty();
    ABRecordID repeatedIn = kABRecordInvalidID;
    RepeatedValueEntry repeat;
    long valuesBefore = 0;
    EXPECT_TRUE(repeats) << "the demo book holds a contact with a phone number twice";
    if (repeats) {
        const Ref<ExtensiveDupWrapper>& first = app.theMergeViewController->duplicatedContactArray[0].extensive;
        ASSERT_TRUE(first && !first->propertyAndIndexArray.empty());
        repeatedIn = first->personID;
        repeat = first->propertyAndIndexArray.front();
        valuesBefore = ABMultiValueGetCount(ABRecordCopyMultiValue(
            ABAddressBookGetPersonWithRecordID(app.addressBook, repeatedIn), repeat.propertyID));
    }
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
    // The merged contact of the previewed group is there, with every phone of its members.
    bool merged = false;
    for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(again.addressBook)) {
        const std::set<std::string> own = phonesOf(p);
        merged |= std::includes(own.begin(), own.end(), groupPhones.begin(), groupPhones.end());
    }
    EXPECT_TRUE(merged) << "the merged contact is there";
    if (repeats) {
        ABRecordRef person = ABAddressBookGetPersonWithRecordID(again.addressBook, repeatedIn);
        ASSERT_TRUE(person);
        ABMultiValueRef values = ABRecordCopyMultiValue(person, repeat.propertyID);
        EXPECT_EQ(ABMultiValueGetIndexForIdentifier(values, repeat.valueID), -1) << "the repeat is gone";
        EXPECT_EQ(ABMultiValueGetCount(values), valuesBefore - 1) << "its first copy stays";
    }
    ASSERT_TRUE(UIAutomation::tapTab("Settings"));
    MergeOptionTableViewController& settings = *again.theMergeOptionTableViewController;
    Ref<UITableViewCell> extensive = settings.tableViewCellForRowAtIndexPath(
        *settings.tableView(), NSIndexPath::indexPathForRowInSection(2, 2));
    EXPECT_EQ(extensive->textLabel()->text(), "Extensive");
    EXPECT_EQ(extensive->accessoryType, UITableViewCellAccessoryCheckmark) << "the Settings tab shows Extensive";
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
