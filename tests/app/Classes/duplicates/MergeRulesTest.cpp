// How several contacts become one: single values and their conflicts, the multi-valued fields
// within the limits of the target's source, the note text of what did not fit, images, groups
// and the values the tables do not name.
#include <gtest/gtest.h>
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "app/Classes/duplicates/DuplicateTestBook.h"

namespace {

class MergeRulesTest : public DuplicateTestBook {
protected:
    void SetUp() override {
        DuplicateTestBook::SetUp();
        merge = std::make_shared<MergeContactTableViewController>();
        merge->init();
        local = ABAddressBookCopyDefaultSource(book);
    }
    ABRecordRef exchange() {
        if (!exchange_) exchange_ = ABAddressBookCreateSource(book, "Work", kABSourceTypeExchange);
        return exchange_;
    }
    ABRecordRef personIn(const ABRecordRef& source, const ValueList& values) {
        ABRecordRef p = ABPersonCreateInSource(source);
        for (const auto& [property, value] : values) EXPECT_TRUE(ABRecordSetValue(p, property, value));
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        saveBook();
        return p;
    }
    BucketMergeOutcome mergeInto(const ABRecordRef& source, const std::vector<ABRecordRef>& members, int policy = 1,
                                 const ABRecordRef& linked = nullptr) {
        ContactMergeRun run(book, policy);
        return merge->mergeBucketWithSourceAndLinkedPerson(members, source, linked, run);
    }
    static std::vector<std::string> textsOf(const ABRecordRef& p, ABPropertyID property) {
        std::vector<std::string> out;
        ABMultiValueRef m = ABRecordCopyMultiValue(p, property);
        for (long i = 0; i < ABMultiValueGetCount(m); ++i)
            out.push_back(ABMultiValueCopyStringValueAtIndex(m, i).value_or("?"));
        return out;
    }
    static std::optional<std::string> note(const ABRecordRef& p) {
        return ABRecordCopyStringValue(p, kABPersonNoteProperty);
    }

    Ref<MergeContactTableViewController> merge;
    ABRecordRef local, exchange_;
};

TEST_F(MergeRulesTest, SingleValuesUnderEachPolicy) {
    struct Case {
        const char* name;
        int policy;
        ValueList first, second;
        bool result;
        std::optional<std::string> company, note;
    };
    const NSDate may1 = localDate(1980, 5, 1, 9), may2 = localDate(1980, 5, 2, 9);
    const std::vector<Case> cases = {
        {"equal ignoring case and blanks", 1, {{kABPersonOrganizationProperty, "Acme"}},
         {{kABPersonOrganizationProperty, "ACME "}}, true, "Acme", std::nullopt},
        {"conflict goes to the note", 1, {{kABPersonOrganizationProperty, "Acme"}},
         {{kABPersonOrganizationProperty, "Acme Inc"}}, true, "Acme", "\nAcme Inc"},
        {"conflict stops under policy 0", 0, {{kABPersonOrganizationProperty, "Acme"}},
         {{kABPersonOrganizationProperty, "Acme Inc"}}, false, "Acme", std::nullopt},
        {"a value only the member has is taken", 0, {}, {{kABPersonOrganizationProperty, "Acme"}}, true, "Acme",
         std::nullopt},
        {"a blank target value takes the member's", 0, {{kABPersonOrganizationProperty, "  "}},
         {{kABPersonOrganizationProperty, "Acme"}}, true, "Acme", std::nullopt},
        {"birthdays written yyyy-MM-dd", 1, {{kABPersonBirthdayProperty, may1}}, {{kABPersonBirthdayProperty, may2}},
         true, std::nullopt, "\n1980-05-02"},
        {"a birthday without a year written as month and day", 1, {{kABPersonBirthdayProperty, may1}},
         {{kABPersonBirthdayProperty, localDate(1604, 4, 3, 0)}}, true, std::nullopt, "\n04-03"},
        {"same birthday at another hour", 0, {{kABPersonBirthdayProperty, may1}},
         {{kABPersonBirthdayProperty, localDate(1980, 5, 1, 22)}}, true, std::nullopt, std::nullopt},
        {"notes a and b", 1, {{kABPersonNoteProperty, "a"}}, {{kABPersonNoteProperty, "b"}}, true, std::nullopt,
         "a\nb"},
        {"another policy keeps the target's value", 7, {{kABPersonOrganizationProperty, "Acme"}},
         {{kABPersonOrganizationProperty, "Beta"}}, true, "Acme", std::nullopt},
    };
    for (const Case& c : cases) {
        ABRecordRef target = personWith(c.first, false);
        ABRecordRef member = personWith(c.second, false);
        EXPECT_EQ(MergeContactTableViewController::mergePersonUniquePropertySecondPerson(target, member, c.policy, {}),
                  c.result)
            << c.name;
        EXPECT_EQ(ABRecordCopyStringValue(target, kABPersonOrganizationProperty), c.company) << c.name;
        EXPECT_EQ(note(target), c.note) << c.name;
    }
}

TEST_F(MergeRulesTest, ConflictLinesFollowTheTableOrder) {
    ABRecordRef target = personWith({{kABPersonFirstNameProperty, "Ann"}, {kABPersonJobTitleProperty, "Chief"},
                                     {kABPersonOrganizationProperty, "Acme"}}, false);
    ABRecordRef member = personWith({{kABPersonFirstNameProperty, "Anne"}, {kABPersonJobTitleProperty, "Boss"},
                                     {kABPersonOrganizationProperty, "Beta"}}, false);
    EXPECT_TRUE(MergeContactTableViewController::mergePersonUniquePropertySecondPerson(target, member, 1, {}));
    EXPECT_EQ(note(target), "\nAnne\nBeta\nBoss");
}

TEST_F(MergeRulesTest, PresentValuesAndLimitsBySource) {
    struct Case {
        const char* name;
        bool exchangeTarget;
        ABPropertyID property;
        std::vector<std::vector<std::string>> members;
        std::vector<std::string> kept;
        std::string noteText;
    };
    std::vector<std::string> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back("555-01" + std::to_string(10 + i));
    // Hundreds of numbers, then all of them again in reverse beside five new ones: each is kept
    // once however often the keys' table has grown in between.
    std::vector<std::string> many, again, manyKept;
    for (int i = 0; i < 300; ++i) many.push_back("555-2" + std::to_string(1000 + i));
    again.assign(many.rbegin(), many.rend());
    for (int i = 0; i < 5; ++i) again.push_back("555-3" + std::to_string(1000 + i));
    manyKept = many;
    manyKept.insert(manyKept.end(), again.end() - 5, again.end());
    const std::vector<Case> cases = {
        {"trailing blank is the same number", false, kABPersonPhoneProperty, {{"555 1234"}, {"555 1234 "}},
         {"555 1234"}, ""},
        {"without its hyphen it is another", false, kABPersonPhoneProperty, {{"555-1234"}, {"5551234"}},
         {"555-1234", "5551234"}, ""},
        {"five e-mail addresses into Exchange", true, kABPersonEmailProperty,
         {{"a@x.org", "b@x.org"}, {"c@x.org", "d@x.org"}, {"e@x.org"}}, {"a@x.org", "b@x.org", "c@x.org"},
         "\nd@x.org\ne@x.org"},
        {"a local target keeps thirty phones", false, kABPersonPhoneProperty,
         {std::vector<std::string>(thirty.begin(), thirty.begin() + 15),
          std::vector<std::string>(thirty.begin() + 15, thirty.end())},
         thirty, ""},
        {"repeats after the keys have grown", false, kABPersonPhoneProperty, {many, again}, manyKept, ""},
        {"one URL in Exchange", true, kABPersonURLProperty, {{"http://a.org"}, {"HTTP://A.ORG", "http://b.org"}},
         {"http://a.org"}, "\nhttp://b.org"},
    };
    for (const Case& c : cases) {
        const ABRecordRef source = c.exchangeTarget ? exchange() : local;
        std::vector<ABRecordRef> members;
        for (const auto& values : c.members) {
            ABMutableMultiValueRef m = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            for (const auto& v : values) ABMultiValueAddValueAndLabel(m, v, kABHomeLabel);
            members.push_back(personIn(local, {{c.property, m}}));
        }
        BucketMergeOutcome out = mergeInto(source, members);
        ASSERT_TRUE(out.target) << c.name;
        EXPECT_EQ(out.merged.size(), members.size()) << c.name;
        EXPECT_EQ(textsOf(out.target, c.property), c.kept) << c.name;
        EXPECT_EQ(note(out.target), c.noteText.empty() ? std::nullopt : std::optional<std::string>("\n" + c.noteText))
            << c.name;
    }
}

TEST_F(MergeRulesTest, DatesOfOneDayWithTwoLabels) {
    const NSDate day = localDate(2020, 1, 2, 12);
    auto member = [&](const char* label) {
        ABMutableMultiValueRef dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
        ABMultiValueAddValueAndLabel(dates, day, std::string(label));
        return personIn(local, {{kABPersonDateProperty, dates}});
    };
    BucketMergeOutcome inLocal = mergeInto(local, {member(kABPersonAnniversaryLabel), member(kABOtherLabel)});
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(inLocal.target, kABPersonDateProperty)), 2);
    BucketMergeOutcome inExchange = mergeInto(exchange(), {member(kABPersonAnniversaryLabel), member(kABOtherLabel)});
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(inExchange.target, kABPersonDateProperty)), 1);
    EXPECT_EQ(note(inExchange.target), "\nJan 02, 2020\n");
}

TEST_F(MergeRulesTest, CutFromTheFrontKeepsEveryEntryInTheNote) {
    // A linked card in Exchange that already holds more than the limits allow.
    ABMutableMultiValueRef emails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    for (const char* e : {"1@x.org", "2@x.org", "3@x.org", "4@x.org"}) ABMultiValueAddValueAndLabel(emails, e, kABWorkLabel);
    ABMutableMultiValueRef addresses = dictionaries({{{"Street", "1 Main St"}, {"City", "Springfield"}},
                                                     {{"Street", "2 Elm St"}},
                                                     {{"City", "Oslo"}, {"Country", "Norway"}},
                                                     {{"Street", "4 Oak St"}}});
    ABRecordRef card = personIn(exchange(), {{kABPersonEmailProperty, emails}, {kABPersonAddressProperty, addresses},
                                             {kABPersonNoteProperty, "own"}});
    ABRecordRef member = personIn(local, {{kABPersonFirstNameProperty, "Ann"}});
    BucketMergeOutcome out = mergeInto(exchange(), {member}, 1, card);
    EXPECT_EQ(out.target, card);
    EXPECT_EQ(textsOf(card, kABPersonEmailProperty), (std::vector<std::string>{"2@x.org", "3@x.org", "4@x.org"}));
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(card, kABPersonAddressProperty)), 3);
    EXPECT_EQ(note(card), "own\n\nwork : 1@x.org\nhome : \n1 Main St\nSpringfield\n");
}

TEST_F(MergeRulesTest, TruncateAndPlainMergeOperations) {
    ABMutableMultiValueRef phones = texts({"1", "2", "3"});
    ABMultiValueReplaceLabelAtIndex(phones, std::nullopt, 0);
    EXPECT_EQ(MergeContactTableViewController::truncateMultiValueForLimit(phones, 1), "\n1\nhome : 2");
    EXPECT_EQ(ABMultiValueGetCount(phones), 1);
    EXPECT_EQ(MergeContactTableViewController::truncateMultiValueForLimit(phones, 1), "");

    ABMutableMultiValueRef merged =
        MergeContactTableViewController::merged2ArraysArray2PropertyType(texts({"a", "B ", "c"}), texts({"b"}), 257);
    EXPECT_EQ(ABMultiValueGetCount(merged), 3) << "b and 'B ' are one value; no limit applies";

    // The one-field form with a limited target (no source).
    ABMutableMultiValueRef acc = texts({"x@y.org"});
    const std::string noteText = merge->merged2Arrays_1Array2PropertyTypePropertyIDInSource(
        texts({"X@Y.ORG", "a@y.org", "b@y.org", "c@y.org"}), acc, 257, kABPersonEmailProperty, nullptr);
    EXPECT_EQ(ABMultiValueGetCount(acc), 3);
    EXPECT_EQ(noteText, "\nc@y.org");
}

TEST_F(MergeRulesTest, ImagesGroupsSocialProfilesAndUnnamedValues) {
    ABRecordRef one = personIn(local, {{kABPersonFirstNameProperty, "Ann"}, {kABPersonKindProperty, kABPersonKindOrganization}});
    ABRecordRef two = personIn(local, {{kABPersonFirstNameProperty, "Ann"},
                                       {kABPersonMiddleNamePhoneticProperty, "Lee"},
                                       {kABPersonSocialProfileProperty,
                                        dictionaries({{{"url", "http://t/ann"}, {"username", "ann"}}})}});
    ABRecordRef three = personIn(local, {{kABPersonFirstNameProperty, "ann"}, {kABPersonMiddleNamePhoneticProperty, "Other"}});
    ABPersonSetImageData(one, {1, 2, 3});
    ABPersonSetImageData(three, {7, 8, 9});
    ABRecordRef family = group("Family", {one});
    ABRecordRef work = group("Work", {three, two});
    saveBook();

    BucketMergeOutcome out = mergeInto(local, {one, two, three});
    ASSERT_EQ(out.merged.size(), 3u);
    EXPECT_EQ(ABPersonCopyImageData(out.target), (ABData{7, 8, 9})) << "the last image wins";
    EXPECT_EQ(ABRecordCopyStringValue(out.target, kABPersonMiddleNamePhoneticProperty), "Lee");
    EXPECT_EQ(ABRecordCopyIntegerValue(out.target, kABPersonKindProperty), kABPersonKindOrganization);
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(out.target, kABPersonSocialProfileProperty)), 1);
    EXPECT_EQ(note(out.target), std::nullopt) << "nothing to note: a lone line break is not written";
    for (const ABRecordRef& g : {family, work}) {
        std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(g);
        EXPECT_EQ(std::count(members.begin(), members.end(), out.target), 1);
    }

    // Into Exchange: a local member's profiles become note text, the target has none.
    BucketMergeOutcome ex = mergeInto(exchange(), {two});
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(ex.target, kABPersonSocialProfileProperty)), 0);
    EXPECT_EQ(note(ex.target), "\n\nhttp://t/ann\nann\n");
}

TEST_F(MergeRulesTest, PolicyZeroStopsAtTheConflictingMember) {
    ABRecordRef a = personIn(local, {{kABPersonOrganizationProperty, "Acme"}, {kABPersonPhoneProperty, texts({"1"})}});
    ABRecordRef b = personIn(local, {{kABPersonOrganizationProperty, "Acme Inc"}, {kABPersonPhoneProperty, texts({"2"})}});
    ABPersonSetImageData(b, {4});
    BucketMergeOutcome out = mergeInto(local, {a, b}, 0);
    EXPECT_TRUE(out.stoppedAtConflict);
    EXPECT_EQ(out.merged, (std::vector<ABRecordRef>{a}));
    EXPECT_EQ(textsOf(out.target, kABPersonPhoneProperty), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ABPersonCopyImageData(out.target), (ABData{4})) << "the image was taken before the conflict";
}

TEST_F(MergeRulesTest, StopTokenTakenAtTheStartOnly) {
    MemoryWarningSignal signal;
    signal.raise(); // heard while nothing ran
    ABRecordRef a = personIn(local, {{kABPersonPhoneProperty, texts({"1"})}});
    ABRecordRef b = personIn(local, {{kABPersonPhoneProperty, texts({"2"})}});
    ContactMergeRun run(book, 1, signal.token());
    BucketMergeOutcome out = merge->mergeBucketWithSourceAndLinkedPerson({a, b}, local, nullptr, run);
    EXPECT_EQ(out.merged.size(), 2u);
    signal.raise();
    ContactMergeRun late(book, 1, run.stop);
    BucketMergeOutcome stopped = merge->mergeBucketWithSourceAndLinkedPerson({a, b}, local, nullptr, late);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.merged.empty());
}

TEST_F(MergeRulesTest, BlankTextsQuotesAndLongNotes) {
    const std::string longNote(10000, 'n');
    ABRecordRef a = personIn(local, {{kABPersonFirstNameProperty, " "}, {kABPersonNoteProperty, longNote},
                                     {kABPersonAddressProperty, dictionaries({{{"City", "Bergen"}}})}});
    ABRecordRef b = personIn(local, {{kABPersonFirstNameProperty, "Jo \"JJ\"\nSmith"}, {kABPersonNoteProperty, "line\nbreak"},
                                     {kABPersonAddressProperty, dictionaries({{}})}});
    BucketMergeOutcome out = mergeInto(local, {a, b});
    EXPECT_EQ(ABRecordCopyStringValue(out.target, kABPersonFirstNameProperty), "Jo \"JJ\"\nSmith");
    EXPECT_EQ(note(out.target), longNote + "\nline\nbreak\n");
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(out.target, kABPersonAddressProperty)), 2);
}

} // namespace
