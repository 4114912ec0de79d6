// The searches for contacts without a name, a phone number or an e-mail address.
#include <gtest/gtest.h>
#include "Classes/duplicates/IncompleteContactFinder.h"
#include "DuplicateTestBook.h"

namespace {

// Adds nothing to the shared fixture; the name just groups these tests.
class IncompleteContactFinderTest : public DuplicateTestBook {};

TEST_F(IncompleteContactFinderTest, CriteriaByCode) {
    struct Case {
        const char* name;
        ValueList values;
        std::vector<int> listedBy; // codes among 15 to 19
    };
    // Code 16 wants neither name nor company, and code 18 no e-mail with text in it. Codes 17 and
    // 19 are not met once there is a phone. Code 15 is the strictest: even a blank e-mail entry
    // keeps a contact off its list, though code 18 treats that entry as no e-mail.
    const std::vector<Case> cases = {
        {"first name only", {{kABPersonFirstNameProperty, "Anna"}}, {17, 18, 19}},
        {"company only", {{kABPersonOrganizationProperty, "ACME"}}, {17, 18, 19}},
        {"nothing at all", {{kABPersonNoteProperty, "met at the fair"}}, {15, 16, 17, 18, 19}},
        {"only a blank e-mail", {{kABPersonEmailProperty, texts({"  "})}}, {16, 17, 18, 19}},
        {"blank e-mail, a phone", {{kABPersonEmailProperty, texts({" "})}, {kABPersonPhoneProperty, texts({"555"})}},
         {16, 18}},
        {"name, phone and e-mail",
         {{kABPersonLastNameProperty, "Berg"}, {kABPersonPhoneProperty, texts({"555"})},
          {kABPersonEmailProperty, texts({"a@b.org"})}},
         {}},
    };
    for (const Case& c : cases) {
        ABRecordRef p = personWith(c.values);
        for (int code = 15; code <= 19; ++code) {
            const bool expected = std::find(c.listedBy.begin(), c.listedBy.end(), code) != c.listedBy.end();
            EXPECT_EQ(IncompleteContactFinder::meetsCriterion(code, p), expected) << c.name << ", code " << code;
        }
        // A code outside 15 to 19 lists no contact, not even an empty one.
        EXPECT_FALSE(IncompleteContactFinder::meetsCriterion(1, p)) << c.name;
    }
}

TEST_F(IncompleteContactFinderTest, WalksInDisplayOrderSkippingContactsNoLongerInTheBook) {
    ABRecordRef named1 = named("Anna");
    ABRecordRef blank1 = person({{kABPersonNoteProperty, "a"}});
    ABRecordRef blank2 = person({{kABPersonNoteProperty, "b"}});
    // The contact made last comes first here, so the result can only follow the display order, not
    // the order of ids. 4242 belongs to no contact and is skipped without ending the walk.
    DisplayList list{section("A", {ABRecordGetRecordID(blank2), 4242, ABRecordGetRecordID(named1)}),
                     section("B", {ABRecordGetRecordID(blank1)})};
    EXPECT_EQ(idsOf(IncompleteContactFinder::find(16, list, book)),
              (std::vector<ABRecordID>{ABRecordGetRecordID(blank2), ABRecordGetRecordID(blank1)}));
}

TEST_F(IncompleteContactFinderTest, StopsAbove1400OnlyBetweenSections) {
    std::vector<ABRecordRef> made;
    // A note is all these contacts hold, so code 15 lists every one.
    for (int i = 0; i < 1500; ++i) made.push_back(person({{kABPersonNoteProperty, std::to_string(i)}}, false));
    saveBook();
    std::vector<ABRecordID> ids;
    for (const auto& p : made) ids.push_back(ABRecordGetRecordID(p));
    // The count is 1000 after A, which lets B begin, and 1450 after B, which is over 1400. The 50
    // contacts of C are not looked at.
    DisplayList list{section("A", std::vector<ABRecordID>(ids.begin(), ids.begin() + 1000)),
                     section("B", std::vector<ABRecordID>(ids.begin() + 1000, ids.begin() + 1450)),
                     section("C", std::vector<ABRecordID>(ids.begin() + 1450, ids.end()))};
    EXPECT_EQ(IncompleteContactFinder::find(15, list, book).size(), 1450u)
        << "the section that passes 1,400 is finished, the next one is not begun";
}

} // namespace
