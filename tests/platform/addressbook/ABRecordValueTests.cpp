// Record values: type checks, multi-values and their identifiers, composite names, name order
// and labels.
#include "AddressBookTestFixture.h"

// Checks the values a record takes and gives back, and how names, labels and images are worked out
// from them. Tests of pure value rules use loose records from the create calls, while those about
// storage save through one handle and read through a newly opened one. Most expectations sit in
// tables, one row per case, run by a single loop. Language, locale and preferences are set on the
// shared current device, and the name overrides also outlive the call that sets them, so a test
// has to set what it depends on before it checks.
class RecordValueTest : public AddressBookTest {};

TEST_F(RecordValueTest, ValuesOfTheWrongTypeAreRefusedWithAnError) {
    ABRecordRef p = ABPersonCreate();
    auto dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
    ABMultiValueAddValueAndLabel(dates, NSDate(), kABOtherLabel);
    struct Case {
        ABRecordRef record;
        ABPropertyID property;
        ABValue value;
    };
    // The rows go through the ways a value can fail to fit: a wrong single type, a single value
    // for a multi property, a multi-value of another type, an unknown property id, an empty value,
    // and a property of the other record kind in both directions. The kind property takes a
    // number, so even a sensible word is refused.
    const std::vector<Case> refused = {
        {p, kABPersonFirstNameProperty, NSDate()},
        {p, kABPersonBirthdayProperty, "1990-01-01"},
        {p, kABPersonKindProperty, "company"},
        {p, kABPersonPhoneProperty, "+49 30 1"},
        {p, kABPersonPhoneProperty, dates},
        {p, kABPersonAddressProperty, ABDictionary{{"City", "Oslo"}}},
        {p, 999, "x"},
        {p, kABPersonFirstNameProperty, ABValue()},
        {ABGroupCreate(), kABPersonFirstNameProperty, "x"},
        {p, kABGroupNameProperty, "x"},
    };
    for (const auto& c : refused) {
        NSError error;
        EXPECT_FALSE(ABRecordSetValue(c.record, c.property, c.value, &error)) << c.property;
        EXPECT_EQ(error.domain, kABAddressBookErrorDomain);
        // A refused set must leave no trace. None of these properties was set before, so each has
        // to read as none afterwards.
        EXPECT_TRUE(ABRecordCopyValue(c.record, c.property).isNone()) << c.property;
    }
    // The same multi-value was refused for the phone property above, which shows that the refusal
    // came from the property's type and not from the value.
    EXPECT_TRUE(ABRecordSetValue(p, kABPersonDateProperty, dates));
    EXPECT_TRUE(ABRecordSetValue(p, kABPersonKindProperty, (long long)kABPersonKindOrganization));
    // A multi-value made with the single value type (as the merge makes its empty lists) fits
    // the multi property of that value type, and reads back as the property's own type.
    auto addresses = ABMultiValueCreateMutable(kABDictionaryPropertyType);
    ASSERT_TRUE(ABMultiValueAddValueAndLabel(addresses, ABDictionary{{"City", "Oslo"}}, kABWorkLabel));
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonAddressProperty, addresses));
    EXPECT_EQ(ABMultiValueGetPropertyType(ABRecordCopyMultiValue(p, kABPersonAddressProperty)),
              kABMultiDictionaryPropertyType);
}

TEST_F(RecordValueTest, MultiValueIdentifiersStayWithTheirValues) {
    auto mv = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    ABMultiValueIdentifier a, b, c, d;
    ASSERT_TRUE(ABMultiValueAddValueAndLabel(mv, "a", kABHomeLabel, &a));
    ASSERT_TRUE(ABMultiValueAddValueAndLabel(mv, "b", kABWorkLabel, &b));
    // An insert at index 0 moves the others up, so the order is now c, a, b. From here on an index
    // and an identifier no longer point to the same value by chance.
    ASSERT_TRUE(ABMultiValueInsertValueAndLabelAtIndex(mv, "c", std::nullopt, 0, &c));
    EXPECT_FALSE(ABMultiValueAddValueAndLabel(mv, NSDate(), kABHomeLabel)); // wrong type
    // Three values are held, so index 9 lies past the end; the insert fails and does not stretch
    // the list.
    EXPECT_FALSE(ABMultiValueInsertValueAndLabelAtIndex(mv, "x", std::nullopt, 9));
    ASSERT_TRUE(ABMultiValueRemoveValueAndLabelAtIndex(mv, 1)); // "a"
    // With "a" gone and "d" at the end the order is c, b, d, which is the order the read-back
    // below expects.
    ASSERT_TRUE(ABMultiValueAddValueAndLabel(mv, "d", kABOtherLabel, &d));
    EXPECT_NE(d, a); // not reused
    // The position is looked up by identifier because removing "a" moved "b" from index 2 to 1.
    ASSERT_TRUE(ABMultiValueReplaceValueAtIndex(mv, "B", ABMultiValueGetIndexForIdentifier(mv, b)));
    ASSERT_TRUE(ABMultiValueReplaceLabelAtIndex(mv, "custom", 0));

    ABAddressBookRef book = open();
    ABRecordRef p = addPerson(book, "Multi", "Value");
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonEmailProperty, mv));
    ABMultiValueAddValueAndLabel(mv, "after set", std::nullopt); // the record kept its own copy
    ASSERT_TRUE(ABAddressBookSave(book));

    // Reading through a new handle makes this a check of the stored form: order, labels and
    // identifiers must all come back from the save, not just the strings.
    ABMultiValueRef read = ABRecordCopyMultiValue(
        ABAddressBookGetPersonWithRecordID(open(), ABRecordGetRecordID(p)), kABPersonEmailProperty);
    ASSERT_EQ(ABMultiValueGetCount(read), 3);
    EXPECT_EQ(ABMultiValueGetPropertyType(read), kABMultiStringPropertyType);
    EXPECT_EQ(ABMultiValueGetIndexForIdentifier(read, c), 0);
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(read, 0), "custom");
    EXPECT_EQ(ABMultiValueCopyStringValueAtIndex(read, ABMultiValueGetIndexForIdentifier(read, b)), "B");
    // The identifier of a removed value is still unknown after the save, and -1 is the answer for
    // not found.
    EXPECT_EQ(ABMultiValueGetIndexForIdentifier(read, a), -1);
    EXPECT_EQ(ABMultiValueGetIndexForIdentifier(read, d), 2);

    auto copy = ABMultiValueCreateMutableCopy(read);
    ABMultiValueIdentifier e;
    ABMultiValueAddValueAndLabel(copy, "e", std::nullopt, &e);
    // Identifiers go on rising in a copy of a list that was read back, so the new value cannot be
    // mistaken for an older one. The count below shows that adding to the copy left its source
    // alone.
    EXPECT_GT(e, d);
    EXPECT_EQ(ABMultiValueGetCount(read), 3);
    EXPECT_EQ(ABMultiValueGetCount(nullptr), 0);
    // Three values fill indexes 0 to 2, so 3 is the first one out of range and gives an empty
    // value instead of failing.
    EXPECT_TRUE(ABMultiValueCopyValueAtIndex(read, 3).isNone());
}

TEST_F(RecordValueTest, AnEmptyMultiValueRemovesTheProperty) {
    ABRecordRef p = ABPersonCreate();
    auto mv = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    ABMultiValueAddValueAndLabel(mv, "1", std::nullopt);
    ABRecordSetValue(p, kABPersonPhoneProperty, mv);
    // The phone list is filled first, so a missing value afterwards proves that the empty list
    // took it away.
    ASSERT_TRUE(ABRecordSetValue(p, kABPersonPhoneProperty, ABMultiValueCreateMutable(kABMultiStringPropertyType)));
    EXPECT_FALSE(ABRecordCopyMultiValue(p, kABPersonPhoneProperty));
}

TEST_F(RecordValueTest, CompositeNamesFollowTheFormatAndTheKind) {
    struct Case {
        std::vector<std::pair<ABPropertyID, ABValue>> values;
        ABPersonCompositeNameFormat format;
        std::optional<std::string> name;
    };
    const auto F = kABPersonCompositeNameFormatFirstNameFirst;
    const auto L = kABPersonCompositeNameFormatLastNameFirst;
    // The rows show which parts win. A person's own name goes before the organization, which
    // stands in only when there is no name. For a record of the organization kind it is the other
    // way round, with the person's name as the fallback. An empty first name counts as missing,
    // and a nickname alone gives no composite name.
    const std::vector<Case> cases = {
        {{{kABPersonPrefixProperty, "Dr."}, {kABPersonFirstNameProperty, "Anna"},
          {kABPersonMiddleNameProperty, "M."}, {kABPersonLastNameProperty, "Berg"},
          {kABPersonSuffixProperty, "Jr."}}, F, "Dr. Anna M. Berg Jr."},
        {{{kABPersonFirstNameProperty, "Taro"}, {kABPersonLastNameProperty, "Yamada"}}, L, "Yamada Taro"},
        {{{kABPersonLastNameProperty, "Berg"}, {kABPersonOrganizationProperty, "Acme"}}, F, "Berg"},
        {{{kABPersonOrganizationProperty, "Acme"}}, F, "Acme"},
        {{{kABPersonFirstNameProperty, "Anna"}, {kABPersonOrganizationProperty, "Acme"},
          {kABPersonKindProperty, (long long)kABPersonKindOrganization}}, F, "Acme"},
        {{{kABPersonFirstNameProperty, "Anna"}, {kABPersonKindProperty, (long long)kABPersonKindOrganization}},
         F, "Anna"},
        {{{kABPersonFirstNameProperty, ""}, {kABPersonNicknameProperty, "Nick"}}, F, std::nullopt},
        {{}, F, std::nullopt},
    };
    for (const auto& c : cases) {
        ABPersonSetCompositeNameFormatOverride(c.format);
        ABRecordRef p = ABPersonCreate();
        for (const auto& [prop, v] : c.values) ASSERT_TRUE(ABRecordSetValue(p, prop, v));
        EXPECT_EQ(ABRecordCopyCompositeName(p), c.name) << c.name.value_or("<none>");
    }
}

TEST_F(RecordValueTest, PeopleCompareByLastOrFirstNameWithCompaniesByOrganization) {
    // An empty first or last name is left unset and not stored as an empty string, so person("",
    // "") is a record with no name at all.
    auto person = [](const char* first, const char* last, const char* org = nullptr) {
        ABRecordRef p = ABPersonCreate();
        if (*first) ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        if (*last) ABRecordSetValue(p, kABPersonLastNameProperty, last);
        if (org) ABRecordSetValue(p, kABPersonOrganizationProperty, org);
        return p;
    };
    ABRecordRef annaZ = person("Anna", "Zorn"), bertA = person("bert", "Arndt");
    ABRecordRef company = person("", "", "Mango"), nobody = person("", "");
    // By last name Zorn comes after Arndt; by first name Anna comes before bert. The two orders
    // disagree for this pair, so a sort setting that was ignored would show.
    EXPECT_EQ(ABPersonComparePeopleByName(annaZ, bertA, kABPersonSortByLastName), NSOrderedDescending);
    EXPECT_EQ(ABPersonComparePeopleByName(annaZ, bertA, kABPersonSortByFirstName), NSOrderedAscending);
    // The company has no last name and is placed by its organization, Mango before Zorn. A record
    // with nothing to sort by goes after the named ones.
    EXPECT_EQ(ABPersonComparePeopleByName(company, annaZ, kABPersonSortByLastName), NSOrderedAscending);
    EXPECT_EQ(ABPersonComparePeopleByName(nobody, annaZ, kABPersonSortByLastName), NSOrderedDescending);
    EXPECT_EQ(ABPersonComparePeopleByName(person("Ånna", "X"), person("anna", "X"),
                                          kABPersonSortByFirstName),
              NSOrderedDescending); // accents count, letter case does not
    EXPECT_EQ(ABPersonComparePeopleByName(person("ANNA", "X"), person("anna", "X"),
                                          kABPersonSortByFirstName),
              NSOrderedSame);
}

TEST_F(RecordValueTest, LabelsAreShownInTheDevicesLanguage) {
    struct Case {
        std::string label, english, japanese;
    };
    // A built-in label is translated. One in the same wrapping but without a translation loses the
    // wrapping and shows its inner text, so "_$!<Custom>!$_" gives "Custom" in both languages. A
    // plain label comes back as it is, and so does an empty one.
    const std::vector<Case> cases = {
        {kABHomeLabel, "home", "自宅"},
        {kABPersonPhoneMobileLabel, "mobile", "携帯"},
        {kABPersonPhoneIPhoneLabel, "iPhone", "iPhone"},
        {kABPersonAnniversaryLabel, "anniversary", "記念日"},
        {kABPersonSpouseLabel, "spouse", "配偶者"},
        {"_$!<Custom>!$_", "Custom", "Custom"},
        {"Boat", "Boat", "Boat"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        Device::current().setPreferredLanguages({"en"});
        EXPECT_EQ(ABAddressBookCopyLocalizedLabel(c.label), c.english);
        Device::current().setPreferredLanguages({"ja", "en"});
        EXPECT_EQ(ABAddressBookCopyLocalizedLabel(c.label), c.japanese);
    }
    // The device is shared, so the loop's last setting, Japanese first, would otherwise stay in
    // force after this test.
    Device::current().setPreferredLanguages({"en"});
}

TEST_F(RecordValueTest, NameOrderAndFormatComeFromTheDevicesPreferences) {
    struct Case {
        const char* locale;
        std::optional<int> sortPreference, formatPreference;
        ABPersonSortOrdering sort;
        ABPersonCompositeNameFormat format;
    };
    const auto byFirst = kABPersonSortByFirstName, byLast = kABPersonSortByLastName;
    const auto firstFirst = kABPersonCompositeNameFormatFirstNameFirst;
    const auto lastFirst = kABPersonCompositeNameFormatLastNameFirst;
    // Without stored preferences the locale decides the name format, while the sort order is by
    // last name in all three locales. A stored number overrides the locale: for sorting 0 is first
    // name and 1 last name, for the format 0 is first name first and 1 last name first. The fourth
    // and fifth rows each choose the opposite of their locale's format.
    const Case cases[] = {
        {"en_US", std::nullopt, std::nullopt, byLast, firstFirst},
        {"ja_JP", std::nullopt, std::nullopt, byLast, lastFirst},
        {"zh_Hans_CN", std::nullopt, std::nullopt, byLast, lastFirst},
        {"en_US", 0, 1, byFirst, lastFirst},
        {"ja_JP", 1, 0, byLast, firstFirst},
        {"en_US", 7, 7, byLast, firstFirst}, // unknown numbers fall back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Device::current().setLocaleIdentifier(c.locale);
        auto preference = [](const std::optional<int>& v) {
            return v ? PlistValue((int64_t)*v) : PlistValue();
        };
        // Both keys are written for each row, with an empty value where the row has none, so that
        // no row runs on the numbers of the one before.
        Device::current().setPreferenceForKey("ABPersonSortOrdering", preference(c.sortPreference));
        Device::current().setPreferenceForKey("ABPersonCompositeNameFormat",
                                              preference(c.formatPreference));
        EXPECT_EQ(ABPersonGetSortOrdering(), c.sort);
        EXPECT_EQ(ABPersonGetCompositeNameFormat(), c.format);
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Taro");
        ABRecordSetValue(p, kABPersonLastNameProperty, "Yamada");
        // The composite name is checked too, since it has to follow the same setting as the
        // getter.
        EXPECT_EQ(ABRecordCopyCompositeName(p), c.format == lastFirst ? "Yamada Taro" : "Taro Yamada");
    }
    // A test's override wins over the device until it is lifted.
    ABPersonSetSortOrderingOverride(byFirst);
    EXPECT_EQ(ABPersonGetSortOrdering(), byFirst);
    ABPersonSetSortOrderingOverride(std::nullopt);
    EXPECT_EQ(ABPersonGetSortOrdering(), byLast);
}

TEST_F(RecordValueTest, ImagesAreSetCopiedRemovedAndSaved) {
    // The two images differ in content and length, so a mix-up between original and thumbnail
    // cannot pass unseen.
    const ABData original = {0x89, 'P', 'N', 'G', 0, 1, 2, 3}, small = {0x89, 'P', 'N', 'G', 9};
    ABAddressBookRef book = open();
    ABRecordRef plain = addPerson(book, "Plain", "Photo");
    ABRecordRef withThumb = addPerson(book, "Own", "Thumbnail");
    ABRecordRef removed = addPerson(book, "Removed", "Photo");
    ABRecordRef none = addPerson(book, "No", "Photo");
    ASSERT_TRUE(ABPersonSetImageData(plain, original));
    ASSERT_TRUE(ABPersonSetImageDataWithThumbnail(withThumb, original, small));
    ASSERT_TRUE(ABPersonSetImageData(removed, original));
    ASSERT_TRUE(ABAddressBookSave(book));
    // The image is already stored when it is removed, so the second save has to delete it from the
    // store and not merely drop a pending change.
    ASSERT_TRUE(ABPersonRemoveImageData(removed));
    EXPECT_FALSE(ABPersonHasImageData(removed)) << "removal shows before the save";
    ASSERT_TRUE(ABAddressBookSave(book));

    struct Case {
        ABRecordRef person;
        std::optional<ABData> image, thumbnail;
    };
    // Opened after the second save, so the table below sees the stored state, including the
    // removal.
    ABAddressBookRef other = open();
    auto in = [&](const ABRecordRef& p) {
        return ABAddressBookGetPersonWithRecordID(other, ABRecordGetRecordID(p));
    };
    const Case cases[] = {
        {in(plain), original, original}, // no thumbnail given: the original stands in
        {in(withThumb), original, small},
        {in(removed), std::nullopt, std::nullopt},
        {in(none), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(firstName(c.person));
        // The presence flag, the plain copy and the copy by format are separate calls that have to
        // agree; for a person without an image both copies give no value rather than empty data.
        EXPECT_EQ(ABPersonHasImageData(c.person), c.image.has_value());
        EXPECT_EQ(ABPersonCopyImageData(c.person), c.image);
        EXPECT_EQ(ABPersonCopyImageDataWithFormat(c.person, kABPersonImageFormatOriginalSize), c.image);
        EXPECT_EQ(ABPersonCopyImageDataWithFormat(c.person, kABPersonImageFormatThumbnail), c.thumbnail);
    }
    // Setting empty data removes the image; a new image drops the old thumbnail.
    ABRecordRef p = in(withThumb);
    ASSERT_TRUE(ABPersonSetImageData(p, small));
    EXPECT_EQ(ABPersonCopyImageDataWithFormat(p, kABPersonImageFormatThumbnail), small);
    ASSERT_TRUE(ABPersonSetImageData(p, {}));
    EXPECT_FALSE(ABPersonHasImageData(p));
    // This handle has not saved since it was opened, so the image changes alone must mark it as
    // changed.
    EXPECT_TRUE(ABAddressBookHasUnsavedChanges(other));
    // Groups have no image.
    EXPECT_FALSE(ABPersonSetImageData(ABGroupCreate(), original));
}

TEST_F(RecordValueTest, PropertiesHaveThePlatformsTypes) {
    // The multi-value types are written as plain numbers, so a change to the value behind a
    // constant shows up here, where comparing the constant with itself would hide it.
    const std::pair<ABPropertyID, ABPropertyType> cases[] = {
        {kABPersonFirstNameProperty, kABStringPropertyType},
        {kABPersonFirstNamePhoneticProperty, kABStringPropertyType},
        {kABPersonNoteProperty, kABStringPropertyType},
        {kABPersonBirthdayProperty, kABDateTimePropertyType},
        {kABPersonCreationDateProperty, kABDateTimePropertyType},
        {kABPersonModificationDateProperty, kABDateTimePropertyType},
        {kABPersonKindProperty, kABIntegerPropertyType},
        {kABPersonPhoneProperty, 257},
        {kABPersonEmailProperty, 257},
        {kABPersonURLProperty, 257},
        {kABPersonRelatedNamesProperty, 257},
        {kABPersonDateProperty, 260},
        {kABPersonAddressProperty, 261},
        {kABPersonInstantMessageProperty, 261},
        {kABPersonSocialProfileProperty, 261},
        {kABGroupNameProperty, kABInvalidPropertyType}, // not a person property
    };
    for (const auto& [property, type] : cases)
        EXPECT_EQ(ABPersonGetTypeOfProperty(property), type) << property;
}
