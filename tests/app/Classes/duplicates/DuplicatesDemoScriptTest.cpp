// The Duplicates tab through the script front on the demo device: find the exact duplicates,
// remove them, and after a relaunch every removed contact is gone while the contact kept of
// each set is still there.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include "Classes/TextCompare.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"

namespace {

// Drives one removal through the script front and checks the outcome against the address book. The
// test counts the seeded book, runs the find script, copies ids and names from the list the find
// left in the controller, runs the remove script and then relaunches. The order matters: the count
// and the ids are taken before the removal, and the later checks rest on them.
class DuplicatesDemoScriptTest : public LaunchFixture {
protected:
    // Both sides of the name check pass through this, so " anna " and "ANNA" fold to one key.
    static std::string folded(const std::string& name) {
        return TextCompare::uppercase(TextCompare::trimWhitespaceAndNewlines(name));
    }
};

TEST_F(DuplicatesDemoScriptTest, FindRemoveAndRelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    const long before = ABAddressBookGetPersonCount(ABAddressBookCreate());

    QuillbookAppDelegate& app = launch();
    std::ostringstream out, err;
    ASSERT_EQ(ScriptRunner::runLines({"alert \"OK\"", "tab \"Duplicates\"", "tap \"Find\"", "alert \"Exact Duplicates\"",
                                      "wait", "expect \"Duplicate Contacts: \""},
                                     "find", out, err),
              0)
        << err.str();
    std::vector<ABRecordID> removed;
    std::set<std::string> names;
    for (const auto& e : app.theDuplicatesCleanerTableViewController->duplicatedContactArray) {
        removed.push_back(e->personRecordID);
        names.insert(folded(e->sortAndDisplayName));
    }
    // With an empty list the later loops would pass without having tested a removal.
    ASSERT_FALSE(removed.empty()) << "the demo book holds exact duplicates";
    // With 20 contacts before and 3 listed, the screen must read "Total Contacts: 17"; the cast
    // keeps the subtraction signed.
    ASSERT_EQ(ScriptRunner::runLines({"tap \"Remove\"", "alert \"OK\"", "wait", "expect \"Total Contacts: " +
                                                                               std::to_string(before - (long)removed.size()) + "\""},
                                     "remove", out, err),
              0)
        << err.str();

    QuillbookAppDelegate& again = relaunch();
    EXPECT_EQ((long)again.allPeopleList.size(), before - (long)removed.size());
    for (ABRecordID id : removed) EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(again.addressBook, id)) << id;
    std::set<std::string> kept;
    MyUtilities utilities;
    for (const auto& p : again.allPeopleList)
        kept.insert(folded(utilities.getNonEmptyPropertyAndPersonRecord(ABRecordGetRecordID(p), p)));
    // The kept contact may spell its name in another case.
    for (const auto& name : names) EXPECT_TRUE(kept.count(name)) << "a kept contact named \"" << name << "\"";
}

} // namespace
