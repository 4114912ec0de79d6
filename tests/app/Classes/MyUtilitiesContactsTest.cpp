// Groups of a person, sources, thumbnails and labels.
#include <gtest/gtest.h>
#include "AddressBookFixture.h"
#include "foundation/NSBundle.h"
#include "uikit/UIImage.h"

namespace {

// Exercises the contact helpers against a real address book: tests build sources, people and
// groups, then compare what the helpers return. Records are saved as they are made, because
// several helpers take ids or look records up again. Some helpers also depend on the shared
// application delegate, so a few tests remove it at their end to see the answer without one.
// Tables of cases hold most expectations, with the input streamed into the message so that a
// failing row can be found.
class ContactsTest : public AddressBookFixture {
protected:
    // A source that cannot be made is reported with its error text, but the test goes on with the
    // null record.
    ABRecordRef source(const std::string& name, ABSourceType type) {
        NSError error;
        ABRecordRef s = ABAddressBookCreateSource(book, name, type, &error);
        EXPECT_TRUE(s) << error.localizedDescription;
        return s;
    }
    // A person (first name) or a group (name) of the source, saved.
    ABRecordRef saved(ABRecordRef record, ABPropertyID nameProperty, const std::string& name) {
        EXPECT_TRUE(ABRecordSetValue(record, nameProperty, name));
        EXPECT_TRUE(ABAddressBookAddRecord(book, record));
        // In the AddressBook API a new record gets its lasting id only when the book is saved, and
        // the tests use ids right afterwards.
        saveBook();
        return record;
    }
    // The source is fixed when the person is created, so it has to be passed here and not set
    // later.
    ABRecordRef personIn(const ABRecordRef& src, const std::string& first) {
        return saved(ABPersonCreateInSource(src), kABPersonFirstNameProperty, first);
    }
    ABRecordRef groupIn(const ABRecordRef& src, const std::string& name) {
        return saved(ABGroupCreateInSource(src), kABGroupNameProperty, name);
    }
};

TEST_F(ContactsTest, SourceNamesPerType) {
    // An absent name means that the helper must return no name at all. The two flags are separate
    // since they disagree for four of the types: the source is not of the Exchange type, yet its
    // people count as coming from one.
    struct Case {
        ABSourceType type;
        std::optional<std::string> name;
        bool exchangeType;
        bool personFromExchange;
    };
    const std::vector<Case> cases = {
        {kABSourceTypeLocal, "From My PC", false, false},
        {kABSourceTypeExchange, "Exchange", true, true},
        {kABSourceTypeMobileMe, "MobileMe", false, false},
        {kABSourceTypeCardDAV, "CardDAV", false, false},
        {kABSourceTypeExchangeGAL, "ExchangeGAL", false, true}, // searchable Exchange: not type 1
        {kABSourceTypeLDAP, "LDAP", false, true},
        {kABSourceTypeCardDAVSearch, "CardDAVSearch", false, true},
        {3, std::nullopt, false, true}, // a type without a name
    };
    for (const Case& c : cases) {
        // Each source has the same name, "account", so the expected text can only come from the
        // type.
        ABRecordRef s = source("account", c.type);
        std::optional<std::string> expected;
        // The expectation goes through the same lookup as the helper, so the test holds in any
        // language.
        if (c.name) expected = NSLocalizedString(*c.name);
        EXPECT_EQ(utilities.getSourceName(s), expected) << c.type;
        EXPECT_EQ(utilities.isSourceExchangeType(s), c.exchangeType) << c.type;
        ABRecordRef p = personIn(s, "P");
        EXPECT_EQ(utilities.isPersonFromExchangeSource(ABRecordGetRecordID(p)), c.personFromExchange) << c.type;
    }
    EXPECT_EQ(utilities.getSourceName(nullptr), std::nullopt);
}

TEST_F(ContactsTest, SourceChoiceForAMergedContact) {
    ABRecordRef local = source("Phone", kABSourceTypeLocal);
    ABRecordRef ex1 = source("Office", kABSourceTypeExchange);
    ABRecordRef ex2 = source("Office 2", kABSourceTypeExchange);
    ABRecordRef dav = source("Cloud", kABSourceTypeCardDAV);
    // Compares records by id and turns a null record into -100, so that the empty set can share
    // the loop with the others.
    auto id = [](const ABRecordRef& r) { return r ? ABRecordGetRecordID(r) : -100; };
    struct Case {
        std::vector<ABRecordRef> set;
        ABRecordRef expected;
    };
    const std::vector<Case> cases = {
        {{ex1, local, dav}, local},  // the default source when the set holds it
        {{ex1, dav, ex2}, dav},      // else the first that is not Exchange
        {{ex2, ex1}, ex2},           // only Exchange: one of them
        {{}, nullptr},
    };
    // The default source is passed in each time, even when the set lacks it: for {ex1, dav, ex2}
    // it must not be returned, and dav wins although it stands second.
    for (const Case& c : cases)
        EXPECT_EQ(id(utilities.getSourceFromSetDefaultSource(c.set, local)), id(c.expected));
}

TEST_F(ContactsTest, SameSourceOfContactAndGroup) {
    ABRecordRef local = ABAddressBookCopyDefaultSource(book);
    ABRecordRef ex = source("Office", kABSourceTypeExchange);
    ABRecordRef anna = personIn(local, "Anna");
    ABRecordRef otto = personIn(ex, "Otto");
    ABRecordRef friends = groupIn(local, "Friends");
    const ABRecordID annaId = ABRecordGetRecordID(anna), ottoId = ABRecordGetRecordID(otto);
    const ABRecordID groupId = ABRecordGetRecordID(friends);
    struct Case {
        ABRecordID person, group;
        bool same;
    };
    const std::vector<Case> cases = {
        {annaId, groupId, true},
        {ottoId, groupId, false},
        {annaId, 0, false},
        {annaId, -1, false},
        {99999, groupId, false},  // no such person
        {annaId, 99999, false},   // no such group
    };
    for (const Case& c : cases)
        EXPECT_EQ(MyUtilities::isInSameSourceContactAndGroup(c.person, c.group), c.same)
            << c.person << "/" << c.group;
    // The method is static and takes only ids, so it depends on the shared delegate; without one,
    // even the pair that matched above gives false.
    QuillbookAppDelegate::setShared(nullptr);
    EXPECT_FALSE(MyUtilities::isInSameSourceContactAndGroup(annaId, groupId));
}

TEST_F(ContactsTest, GroupsOfAPersonAndTheirNames) {
    ABRecordRef anna = named("Anna");
    ABRecordRef bob = named("Bob");
    ABRecordRef family = group("Family", {anna});
    group("Work", {bob});
    ABRecordRef club = group("Club", {bob, anna});
    // The list is a copy, so it is taken after the three groups exist; a group made later would be
    // missing from it.
    delegate.allGroupList = ABAddressBookCopyArrayOfAllGroups(book);
    std::vector<ABRecordRef> groups = utilities.groupsBelongToPerson(anna);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(ABRecordGetRecordID(groups[0]), ABRecordGetRecordID(family));
    EXPECT_EQ(ABRecordGetRecordID(groups[1]), ABRecordGetRecordID(club));
    // Each name is preceded by a space, including the first, so "Family" and "Club" give " Family
    // Club". No groups give no value instead of an empty string.
    EXPECT_EQ(utilities.concatenateGroupNames(groups), " Family Club");
    EXPECT_EQ(utilities.concatenateGroupNames({family}), " Family");
    EXPECT_EQ(utilities.concatenateGroupNames({}), std::nullopt);
    // Carl is in no group, so the result is an empty list.
    EXPECT_TRUE(utilities.groupsBelongToPerson(named("Carl")).empty());
}

TEST_F(ContactsTest, CanCreateGroupWithAGroupCapableSource) {
    EXPECT_TRUE(utilities.canCreateGroup()); // the default source is the local one
    QuillbookAppDelegate::setShared(nullptr);
    EXPECT_FALSE(utilities.canCreateGroup());
}

TEST_F(ContactsTest, DeleteRecordFromList) {
    ABRecordRef anna = named("Anna");
    ABRecordRef bob = named("Bob");
    ABRecordRef carl = named("Carl");
    std::vector<ABRecordRef> list{anna, bob, anna};
    utilities.deleteRecordFromList(carl, list);
    EXPECT_EQ(list, (std::vector<ABRecordRef>{anna, bob, anna}));
    // Anna is fetched again by id, so the match must hold for a separately obtained reference.
    // Only the first match goes: {anna, bob, anna} loses index 0 and keeps the last entry.
    utilities.deleteRecordFromList(ABAddressBookGetPersonWithRecordID(book, ABRecordGetRecordID(anna)), list);
    EXPECT_EQ(list, (std::vector<ABRecordRef>{bob, anna}));
    // A group with the same id as a person is another record.
    ABRecordRef g = group("G");
    // People and groups are numbered separately, so the new group's id also belongs to a person.
    // The assertion below confirms this, as the check would mean nothing without such a person.
    std::vector<ABRecordRef> people{ABAddressBookGetPersonWithRecordID(book, ABRecordGetRecordID(g))};
    ASSERT_TRUE(people[0]);
    utilities.deleteRecordFromList(g, people);
    EXPECT_EQ(people.size(), 1u);
}

TEST_F(ContactsTest, Thumbnails) {
    struct Case {
        size_t w, h;
        CGSize expected;
    };
    // The longer side becomes 44 and the other keeps the proportion: 300 x 150 gives 150 * 44 /
    // 300 = 22 for the height, and 10 x 20 gives 10 * 44 / 20 = 22 for the width.
    const std::vector<Case> cases = {
        {300, 150, {44, 22}},
        {100, 400, {11, 44}},
        {44, 44, {44, 44}},
        {10, 20, {22, 44}}, // small images grow
    };
    for (const Case& c : cases) {
        // At scale 1 a point equals a pixel, so the sizes in the table apply directly.
        Ref<UIImage> image = UIImage::imageWithCGImageScale(CGImage::createBlank(c.w, c.h), 1);
        ASSERT_TRUE(image);
        Ref<UIImage> thumb = utilities.getThumnail(image);
        ASSERT_TRUE(thumb) << c.w << "x" << c.h;
        EXPECT_EQ(thumb->size(), c.expected) << c.w << "x" << c.h;
    }
    EXPECT_EQ(utilities.getThumnail(nullptr), nullptr);
    // An image object without pixels is a different case from a null image, and both must give
    // null; there is no size to scale from.
    auto empty = std::make_shared<UIImage>(CGImageRef(), 1);
    EXPECT_EQ(utilities.getThumnail(empty), nullptr);
}

// Three known labels are translated and other text comes back unchanged. The match is exact, so
// "birthday" in lower case counts as a label of the user's own.
TEST_F(ContactsTest, DateLabels) {
    EXPECT_EQ(utilities.convertLabel("Birthday"), NSLocalizedString("Birthday"));
    EXPECT_EQ(utilities.convertLabel("Anniversary"), NSLocalizedString("Anniversary"));
    EXPECT_EQ(utilities.convertLabel("Other"), NSLocalizedString("Other"));
    EXPECT_EQ(utilities.convertLabel("Name day"), "Name day");
    EXPECT_EQ(utilities.convertLabel("birthday"), "birthday");
}

} // namespace
