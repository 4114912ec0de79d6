// The Merge tab through the script front on the demo device: find alike contacts, merge them,
// and the All Contacts tab shows one contact for an alike pair, holding the phones of both,
// also after a relaunch.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "addressbook/ABVCard.h"
#include "foundation/Device.h"

namespace {

class MergeDemoScriptTest : public LaunchFixture {
protected:
    static std::set<std::string> phonesOf(const ABRecordRef& p) {
        std::set<std::string> out;
        ABMultiValueRef m = ABRecordCopyMultiValue(p, kABPersonPhoneProperty);
        for (long i = 0; i < ABMultiValueGetCount(m); ++i) out.insert(*ABMultiValueCopyStringValueAtIndex(m, i));
        return out;
    }
    // The All Contacts rows shown with the name, and the contacts they stand for.
    static std::vector<ABRecordRef> shownAs(QuillbookAppDelegate& app, const std::string& name) {
        std::vector<ABRecordRef> out;
        for (const auto& section : *app.myAllContactsController->displayList)
            for (const auto& e : section->people)
                if (e->sortAndDisplayName == name)
                    out.push_back(ABAddressBookGetPersonWithRecordID(app.addressBook, e->personRecordID));
        return out;
    }
};

TEST_F(MergeDemoScriptTest, FindMergeAndRelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;

    QuillbookAppDelegate& app = launch();
    std::ostringstream out, err;
    ASSERT_EQ(ScriptRunner::runLines({"alert \"OK\"", "tab \"Merge\"", "tap \"Find\"", "wait",
                                      "expect \"Duplicate Contacts: \""},
                                     "find", out, err),
              0)
        << err.str();
    // An alike pair of the demo book, and the phones of both.
    const MergeResultList& listed = app.theMergeViewController->duplicatedContactArray;
    ASSERT_FALSE(listed.empty());
    const std::vector<ABRecordID> pair = *listed[0].ids;
    ASSERT_EQ(pair.size(), 2u);
    std::set<std::string> phones;
    for (ABRecordID id : pair) {
        std::set<std::string> own = phonesOf(ABAddressBookGetPersonWithRecordID(app.addressBook, id));
        phones.insert(own.begin(), own.end());
    }
    const std::string name = *ABRecordCopyCompositeName(ABAddressBookGetPersonWithRecordID(app.addressBook, pair[0]));
    ASSERT_EQ(shownAs(app, name).size(), 2u);

    // The demo lists Jonas Eriksen in two groups: the second one's other contact has another
    // birthday than the contact the first group made, so it stays, and the end says so; the
    // memberships of the work account's groups cannot follow into the default source.
    ASSERT_EQ(ScriptRunner::runLines({"tap \"Merge\"", "alert \"OK\"", "wait", "expect \"40 of 41 groups merged.\"",
                                      "expect \"Left: Jonas Eriksen (no longer alike\"",
                                      "expect \"Not carried over: the group Management of Work\"",
                                      "expect \"Contacts: 335 before, 80 removed, 40 made, 295 after.\"",
                                      "alert \"OK\"", "expect \"Duplicate Contacts: |\"", "tab \"All Contacts\""},
                                     "merge", out, err),
              0)
        << err.str();
    std::vector<ABRecordRef> merged = shownAs(app, name);
    ASSERT_EQ(merged.size(), 1u) << name;
    EXPECT_EQ(phonesOf(merged[0]), phones);

    QuillbookAppDelegate& again = relaunch();
    UIAutomation::chooseAlertButton("OK");
    ASSERT_TRUE(UIAutomation::tapTab("All Contacts"));
    std::vector<ABRecordRef> kept = shownAs(again, name);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(phonesOf(kept[0]), phones);
    for (ABRecordID id : pair) EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(again.addressBook, id));
}

TEST_F(MergeDemoScriptTest, TwoCardsEachWithAKeyMergeIntoOneCardWithBothAndOneUID) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    ABVCardImportReport imported;
    ASSERT_TRUE(ABVCardImportIntoAddressBook(
        ABAddressBookCreate(), nullptr,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Quist;Oda;;;\r\nTEL:+46 8 555 0199\r\nKEY:key-one\r\nUID:oda-1\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Quist;Oda;;;\r\nTEL:+46 8 555 0199\r\nKEY:key-two\r\nUID:oda-2\r\nEND:VCARD\r\n",
        &imported));

    launch();
    std::ostringstream out, err;
    ASSERT_EQ(ScriptRunner::runLines({"alert \"OK\"", "tab \"Merge\"", "tap \"Find\"", "wait", "tap \"Merge\"",
                                      "alert \"OK\"", "wait", "expect \"Duplicate Contacts: |\""},
                                     "merge", out, err),
              0)
        << err.str();
    QuillbookAppDelegate& again = relaunch();
    UIAutomation::chooseAlertButton("OK");
    std::vector<ABRecordRef> oda;
    for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(again.addressBook))
        if (ABRecordCopyCompositeName(p) == "Oda Quist") oda.push_back(p);
    ASSERT_EQ(oda.size(), 1u);
    const std::string card = ABVCardCreateRepresentationWithPeopleAndGroups(oda, {});
    EXPECT_NE(card.find("\r\nKEY:key-one\r\n"), std::string::npos) << card;
    EXPECT_NE(card.find("\r\nKEY:key-two\r\n"), std::string::npos) << card;
    EXPECT_EQ(card.find("\r\nUID:"), card.rfind("\r\nUID:")) << card;
}

} // namespace
