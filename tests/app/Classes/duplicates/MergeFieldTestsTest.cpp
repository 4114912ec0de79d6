// Equality of texts and dates, the one-property and list comparisons, and the containment test
// with and without exceptions.
#include <gtest/gtest.h>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"

namespace {

using M = MergeContactTableViewController;

// Gives each test a fresh controller. The text, date and array comparisons are static and called
// on M; those that work on an instance go through `merge`, and the containment tests find their
// contacts by id.
class MergeFieldTestsTest : public DuplicateTestBook {
protected:
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<M>();
        merge->init();
    }
    static std::vector<ABValue> values(std::initializer_list<std::string> texts) {
        return std::vector<ABValue>(texts.begin(), texts.end());
    }
    // Makes a new contact on each call, so the same values given twice yield two contacts with
    // different ids.
    ABRecordID id(const ValueList& v) { return ABRecordGetRecordID(personWith(v)); }
    Ref<M> merge;
};

TEST_F(MergeFieldTestsTest, TextAndDateEquality) {
    struct Case {
        std::optional<std::string> a, b;
        bool equal;
    };
    // A missing text equals a blank one, white space at the ends and letter case do not count, but
    // a space inside does: "Ann a" is not "Anna".
    const std::vector<Case> cases = {
        {std::nullopt, "  ", true}, {"Anna ", "ANNA", true}, {"\nAnna\t", "anna", true},
        {"Ann a", "Anna", false},   {std::nullopt, "A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::EqualStringString2(c.a, c.b), c.equal) << c.a.value_or("(none)") << "|" << c.b.value_or("(none)");
    // Only the calendar day counts. Hours 1 and 23 of March 4 are equal, while hour 23 and hour 0
    // of the next day differ although they are one hour apart.
    EXPECT_TRUE(M::compareDatesAndDate2(localDate(1990, 3, 4, 1), localDate(1990, 3, 4, 23)));
    EXPECT_FALSE(M::compareDatesAndDate2(localDate(1990, 3, 4, 23), localDate(1990, 3, 5, 0)));
}

TEST_F(MergeFieldTestsTest, OnePropertyAndListComparisons) {
    struct Case {
        const char* name;
        ABValue a, b;
        ABPropertyType type;
        ABPropertyID property;
        int code;
    };
    // The code names the side that holds everything the other has. Equal single values give
    // kAHoldsB, whereas lists with the same entries give kNothingToChoose. Phones match without
    // their punctuation, so "555-1234" is "(555) 1234". With repeats, {1, 1} against {1, 1, 2} is
    // a conflict even though B has both entries of A.
    const std::vector<Case> cases = {
        {"equal first names", "Ann", "ann ", kABStringPropertyType, kABPersonFirstNameProperty, M::kAHoldsB},
        {"only A", "Ann", ABValue(), kABStringPropertyType, kABPersonFirstNameProperty, M::kAHoldsB},
        {"only B", ABValue(), "Ann", kABStringPropertyType, kABPersonFirstNameProperty, M::kBHoldsA},
        {"neither", ABValue(), ABValue(), kABStringPropertyType, kABPersonFirstNameProperty, M::kNothingToChoose},
        {"different", "Ann", "Bob", kABStringPropertyType, kABPersonFirstNameProperty, M::kConflict},
        {"phones: A holds B's in other punctuation", texts({"555-1234", "555 9999"}), texts({"(555) 1234"}),
         kABMultiStringPropertyType, kABPersonPhoneProperty, M::kAHoldsB},
        {"phones in another order", texts({"1", "2"}), texts({"2", "1"}), kABMultiStringPropertyType,
         kABPersonPhoneProperty, M::kNothingToChoose},
        {"B has a phone A lacks", texts({"1"}), texts({"1", "2", "3"}), kABMultiStringPropertyType,
         kABPersonPhoneProperty, M::kBHoldsA},
        {"B's extra differs", texts({"1", "2"}), texts({"1", "3"}), kABMultiStringPropertyType,
         kABPersonPhoneProperty, M::kConflict},
        {"e-mails in another case", texts({"A@x.org ", "b@x.org"}), texts({"a@X.ORG", "B@x.org"}),
         kABMultiStringPropertyType, kABPersonEmailProperty, M::kNothingToChoose},
        {"a repeated entry is found once and missed once", texts({"1", "1"}), texts({"1", "1", "2"}),
         kABMultiStringPropertyType, kABPersonPhoneProperty, M::kConflict},
        {"unknown type", "a", "b", kABIntegerPropertyType, kABPersonKindProperty, M::kNotCompared},
    };
    for (const Case& c : cases)
        EXPECT_EQ(merge->getContainingRelationshipSecondPersonAndPropertyAndPropertyID(c.a, c.b, c.type, c.property),
                  c.code)
            << c.name;
    const NSDate d1 = localDate(2001, 1, 1, 8), d1late = localDate(2001, 1, 1, 20), d2 = localDate(2002, 2, 2, 8);
    // d1late falls on the same day as d1, so A has B's only date and d2 besides.
    EXPECT_EQ(merge->isContainingDateArrayAndArray({d1, d2}, {d1late}), M::kAHoldsB);
    EXPECT_EQ(merge->isContainingDateArrayAndArray({d1}, {d2}), M::kConflict);
    EXPECT_TRUE(M::compareArrayAndArray(values({"a", "b"}), values({"b", "a"})));
    // Every entry of the first list occurs in the second, and the lengths are equal, so a one-way
    // check would pass. The comparison must also notice that "b" has no partner.
    EXPECT_FALSE(M::compareArrayAndArray(values({"a", "a"}), values({"a", "b"})));
}

TEST_F(MergeFieldTestsTest, Containment) {
    const ValueList names{{kABPersonFirstNameProperty, "Ann"}, {kABPersonLastNameProperty, "Lee"}};
    // Each contact made here is Ann Lee plus the extra values, so within a pair the names are
    // always equal and the extras decide the outcome.
    auto with = [&](ValueList extra) {
        ValueList v = names;
        v.insert(v.end(), extra.begin(), extra.end());
        return id(v);
    };
    struct Case {
        const char* name;
        ABRecordID a, b;
        bool contains;
    };
    // In the second case B has all that A has, yet the answer is false: the equal names give
    // kAHoldsB, the e-mail gives kBHoldsA, and the two directions do not agree. An id that finds
    // no contact gives false as well.
    const std::vector<Case> cases = {
        {"A holds B", with({{kABPersonPhoneProperty, texts({"1"})}, {kABPersonEmailProperty, texts({"a@x.org"})}}),
         with({{kABPersonPhoneProperty, texts({"1"})}}), true},
        {"names lean to A, the e-mail to B", with({{kABPersonPhoneProperty, texts({"1"})}}),
         with({{kABPersonPhoneProperty, texts({"1"})}, {kABPersonEmailProperty, texts({"a@x.org"})}}), false},
        {"only dates, one without", id({{kABPersonDateProperty, multi(kABMultiDateTimePropertyType, {{localDate(2000, 1, 1, 9), kABOtherLabel}})}}),
         id({}), false},
        {"a conflict", with({{kABPersonOrganizationProperty, "Acme"}}), with({{kABPersonOrganizationProperty, "Beta"}}),
         false},
        {"a missing contact", with({}), 999999, false},
    };
    for (const Case& c : cases) EXPECT_EQ(merge->isOneContainsAnotherSecondPerson(c.a, c.b, book), c.contains) << c.name;

    // Two contacts that differ only in first name, last name and birthday.
    const ABRecordID x = id({{kABPersonFirstNameProperty, "Ann Marie"}, {kABPersonLastNameProperty, "Lee"},
                             {kABPersonBirthdayProperty, localDate(1970, 1, 1, 9)}, {kABPersonPhoneProperty, texts({"1"})}});
    const ABRecordID y = id({{kABPersonFirstNameProperty, "Lee"}, {kABPersonLastNameProperty, "Ann"},
                             {kABPersonBirthdayProperty, localDate(1971, 1, 1, 9)}, {kABPersonPhoneProperty, texts({"1"})}});
    // The plain test fails on the names and the birthday. With exceptionDict these no longer stand
    // in the way, and the equal phone is enough for a match.
    EXPECT_FALSE(merge->isOneContainsAnotherSecondPerson(x, y, book));
    EXPECT_TRUE(merge->isOneContainsAnotherSecondPersonWithException(x, y, &merge->exceptionDict, book));
    // A null dictionary gives true even for an id without a contact, so a true result here does
    // not prove that both contacts exist.
    EXPECT_TRUE(merge->isOneContainsAnotherSecondPersonWithException(x, 999999, nullptr, book))
        << "no exceptions given: everything is left out";
}

// A has phones 1 and 2, B only 2, so A holds B whenever the contacts can be read. Only the handle
// used changes between the three calls.
TEST_F(MergeFieldTestsTest, ContainmentReadsTheSharedHandleUnlessGivenOne) {
    const ABRecordID a = id({{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"1", "2"})}});
    const ABRecordID b = id({{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"2"})}});
    EXPECT_TRUE(merge->isOneContainsAnotherSecondPerson(a, b));
    // Only the delegate lets go of the handle; `book` still refers to it, which is why the last
    // call can find the contacts again.
    delegate.addressBook = nullptr;
    EXPECT_FALSE(merge->isOneContainsAnotherSecondPerson(a, b)) << "no shared handle, no contacts";
    EXPECT_TRUE(merge->isOneContainsAnotherSecondPerson(a, b, book));
}

TEST_F(MergeFieldTestsTest, MemoryWarningStopsOnlyTestsThatStartedBeforeIt) {
    const ABRecordID a = id({{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"1", "2"})}});
    const ABRecordID b = id({{kABPersonFirstNameProperty, "Ann"}, {kABPersonPhoneProperty, texts({"2"})}});
    merge->didReceiveMemoryWarning(); // heard while nothing ran
    // The token counts from the moment it is taken, so the warning above does not affect it. Long
    // work should take its token at the start and pass the same one through.
    const StopToken token = merge->memoryWarnings.token();
    EXPECT_TRUE(merge->isOneContainsAnotherSecondPerson(a, b, book, token));
    merge->didReceiveMemoryWarning();
    // The same pair gave true a moment ago. A false result can therefore also mean that the test
    // was stopped, and should not be kept as a finding about the contacts.
    EXPECT_FALSE(merge->isOneContainsAnotherSecondPerson(a, b, book, token));
    // A token taken after the second warning works again; nothing has to be reset on the
    // controller.
    EXPECT_TRUE(merge->isOneContainsAnotherSecondPerson(a, b, book, merge->memoryWarnings.token()));
}

} // namespace
