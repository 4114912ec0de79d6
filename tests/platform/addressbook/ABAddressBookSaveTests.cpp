// Saving, reverting and reading back through other handles.
#include <fstream>
#include <iterator>
#include <thread>
#include "AddressBookTestFixture.h"

namespace {

// Records are changed through one handle, saved, and then looked up through a second handle or
// after a revert, so that what is compared comes from the store and not from the objects just
// written. A handle works on its own view: changes stay in it until a save, and saves made
// elsewhere show up after a revert. Later tests put two handles, two threads or a ruined store
// file against each other. This helper builds the labelled string lists they store, where an
// absent label and an empty one are different inputs.
ABMutableMultiValueRef strings(std::vector<std::pair<std::string, std::optional<std::string>>> v) {
    auto mv = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    for (auto& [value, label] : v) ABMultiValueAddValueAndLabel(mv, value, label);
    return mv;
}

} // namespace

class AddressBookSaveTest : public AddressBookTest {};

TEST_F(AddressBookSaveTest, EveryKindOfPropertyIsReadBackByAnotherHandle) {
    ABAddressBookRef book = open();
    ABRecordRef p = addPerson(book, "Anna", "Berg");
    // Negative and with half a second, about 11.6 days before the reference date, so a lost sign
    // or fraction would show in the comparison.
    NSDate birthday = NSDate::dateWithTimeIntervalSinceReferenceDate(-1000000.5);
    // The three entries have a normal label, no label and an empty label. The one without a label
    // is removed again below.
    auto phones = strings({{"+49 30 1234", kABPersonPhoneMobileLabel}, {"555", std::nullopt},
                           {"556", ""}});
    // The entries have identifiers 0, 1 and 2. Removing index 1 leaves 0 and 2, and the save has
    // to keep that gap: the second entry is later expected at index 1 with identifier 2, not
    // renumbered to 1.
    ABMultiValueRemoveValueAndLabelAtIndex(phones, 1); // leaves a gap in the identifiers
    auto addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
    ABMultiValueAddValueAndLabel(addresses,
                                 ABDictionary{{kABPersonAddressStreetKey, "Main St 1\nBack house"},
                                              {kABPersonAddressCityKey, "Berlin"},
                                              {kABPersonAddressCountryCodeKey, "de"}},
                                 kABHomeLabel);
    auto dates = ABMultiValueCreateMutable(kABMultiDateTimePropertyType);
    ABMultiValueAddValueAndLabel(dates, birthday, kABPersonAnniversaryLabel);
    struct Value {
        ABPropertyID property;
        ABValue value;
    };
    // One value for each storage form: plain text, text with quotes and line breaks, a date, a
    // number, and multi-values of strings, dictionaries and dates. The same list drives both the
    // writing and the comparison after reading.
    const std::vector<Value> values = {
        {kABPersonMiddleNameProperty, "Maria"},
        {kABPersonOrganizationProperty, "Acme \"Tools\"; Ltd"},
        {kABPersonNoteProperty, "line one\nline two"},
        {kABPersonBirthdayProperty, birthday},
        {kABPersonKindProperty, (long long)kABPersonKindOrganization},
        {kABPersonPhoneProperty, phones},
        {kABPersonAddressProperty, addresses},
        {kABPersonDateProperty, dates},
        {kABPersonRelatedNamesProperty, strings({{"Karl", kABPersonFatherLabel}})},
    };
    for (const auto& v : values) ASSERT_TRUE(ABRecordSetValue(p, v.property, v.value));
    // The zero in the middle shows up an image that is cut at a null byte.
    ABPersonSetImageData(p, ABData{1, 2, 3, 0, 4});
    // A record has no identifier until a save gives it one, so code that needs the id must read it
    // after the save.
    EXPECT_EQ(ABRecordGetRecordID(p), kABRecordInvalidID);
    NSError error;
    ASSERT_TRUE(ABAddressBookSave(book, &error)) << error.localizedDescription;
    ABRecordID id = ABRecordGetRecordID(p);
    EXPECT_GT(id, 0);

    ABAddressBookRef other = open();
    ABRecordRef q = ABAddressBookGetPersonWithRecordID(other, id);
    ASSERT_TRUE(q);
    // The second handle hands out its own object. If it were the same one, the comparisons below
    // would test memory and not the store.
    EXPECT_NE(q, p);
    for (const auto& v : values) EXPECT_EQ(ABRecordCopyValue(q, v.property), v.value) << v.property;
    ABMultiValueRef readPhones = ABRecordCopyMultiValue(q, kABPersonPhoneProperty);
    ASSERT_EQ(ABMultiValueGetCount(readPhones), 2);
    EXPECT_EQ(ABMultiValueGetIdentifierAtIndex(readPhones, 1), 2);
    // The empty label comes back as an empty string and not as an absent label.
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(readPhones, 1), std::optional<std::string>(""));
    EXPECT_EQ(ABPersonCopyImageData(q), (ABData{1, 2, 3, 0, 4}));
    // The test sets neither the creation nor the modification date, so both were filled in on the
    // way to the store.
    EXPECT_TRUE(ABRecordCopyDateValue(q, kABPersonCreationDateProperty));
    EXPECT_TRUE(ABRecordCopyDateValue(q, kABPersonModificationDateProperty));
}

TEST_F(AddressBookSaveTest, RevertDropsChangesAndKeepsRecordsThatStillExist) {
    ABAddressBookRef book = open();
    ABRecordRef kept = addPerson(book, "Kept", "One");
    ABRecordRef removed = addPerson(book, "Removed", "Two");
    ASSERT_TRUE(ABAddressBookSave(book));
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));

    ABRecordSetValue(kept, kABPersonFirstNameProperty, "Changed");
    ABAddressBookRemoveRecord(book, removed);
    ABRecordRef added = addPerson(book, "Added", "Three");
    EXPECT_TRUE(ABAddressBookHasUnsavedChanges(book));
    // Two saved people, less the removed one, plus the added one, make 2 again.
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 2);

    ABAddressBookRevert(book);
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));
    // The count is 2 before and after the revert, so it proves little alone. The checks that
    // follow tell the states apart by object and by name.
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 2);
    // The revert refills the record the caller already holds and does not replace it, so
    // references kept by callers stay valid.
    EXPECT_EQ(ABAddressBookGetPersonWithRecordID(book, ABRecordGetRecordID(kept)), kept);
    EXPECT_EQ(firstName(kept), "Kept");
    EXPECT_EQ(firstName(ABAddressBookGetPersonWithRecordID(book, ABRecordGetRecordID(removed))),
              "Removed");
    EXPECT_TRUE(ABAddressBookCopyPeopleWithName(book, "Added").empty());
    EXPECT_EQ(firstName(added), "Added"); // still readable, just not in the book
    // A save after the revert must not write the dropped changes: a fresh handle still counts two
    // people.
    ASSERT_TRUE(ABAddressBookSave(book));
    EXPECT_EQ(ABAddressBookGetPersonCount(open()), 2);
}

TEST_F(AddressBookSaveTest, RecordIdsAreNeverReused) {
    ABAddressBookRef book = open();
    std::vector<ABRecordRef> people;
    for (int i = 0; i < 3; ++i) people.push_back(addPerson(book, "P" + std::to_string(i), ""));
    ABRecordRef group = ABGroupCreate();
    ABRecordSetValue(group, kABGroupNameProperty, "Friends");
    ABAddressBookAddRecord(book, group);
    ASSERT_TRUE(ABAddressBookSave(book));
    EXPECT_EQ(ABRecordGetRecordID(people[0]), 1);
    EXPECT_EQ(ABRecordGetRecordID(people[2]), 3);
    EXPECT_EQ(ABRecordGetRecordID(group), 1); // groups count apart from people

    // The two highest person ids and the sole group go. Numbering on from the highest id left
    // would give 2 and 1 next, while the expected ids are 4 and 2.
    ABAddressBookRemoveRecord(book, people[1]);
    ABAddressBookRemoveRecord(book, people[2]);
    ABAddressBookRemoveRecord(book, group);
    ASSERT_TRUE(ABAddressBookSave(book));
    // Releasing the handle makes sure that the next ids follow from what the store remembers and
    // not from a counter in this handle.
    book.reset();

    ABAddressBookRef again = open();
    ABRecordRef fresh = addPerson(again, "Fresh", "");
    ABRecordRef freshGroup = ABGroupCreate();
    ABAddressBookAddRecord(again, freshGroup);
    ASSERT_TRUE(ABAddressBookSave(again));
    EXPECT_EQ(ABRecordGetRecordID(fresh), 4);
    EXPECT_EQ(ABRecordGetRecordID(freshGroup), 2);
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(again, 3));
}

TEST_F(AddressBookSaveTest, RecordsStayReadableAfterTheirHandleIsReleased) {
    ABRecordID id;
    {
        ABAddressBookRef book = open();
        ABRecordRef p = addPerson(book, "Ida", "Lind");
        ABPersonSetImageData(p, ABData(1000, 7));
        ASSERT_TRUE(ABAddressBookSave(book));
        id = ABRecordGetRecordID(p);
    }
    ABRecordRef p;
    {
        ABAddressBookRef book = open();
        p = ABAddressBookGetPersonWithRecordID(book, id);
        // This edit is not saved. It has to stay in the record after the handle goes, yet must not
        // reach the store.
        ABRecordSetValue(p, kABPersonNoteProperty, "unsaved");
    }
    EXPECT_EQ(firstName(p), "Ida");
    EXPECT_EQ(ABRecordCopyStringValue(p, kABPersonNoteProperty), "unsaved");
    EXPECT_EQ(ABRecordCopyCompositeName(p), "Ida Lind");
    EXPECT_EQ(ABPersonCopyImageData(p), ABData(1000, 7)); // read from the store on its own
    // The record's source can no longer be had once its handle is gone, unlike its own values.
    EXPECT_FALSE(ABPersonCopySource(p));
    EXPECT_FALSE(ABRecordCopyStringValue(ABAddressBookGetPersonWithRecordID(open(), id),
                                         kABPersonNoteProperty));
}

TEST_F(AddressBookSaveTest, SavesOfDifferentPropertiesByTwoHandlesBothSurvive) {
    ABAddressBookRef setup = open();
    ABRecordID id = [&] {
        ABRecordRef p = addPerson(setup, "Old", "Name");
        EXPECT_TRUE(ABAddressBookSave(setup));
        return ABRecordGetRecordID(p);
    }();
    // Both handles are opened before either one saves, so the second still holds "Old" as the
    // first name when the first stores "New".
    ABAddressBookRef a = open(), b = open();
    ABRecordSetValue(ABAddressBookGetPersonWithRecordID(a, id), kABPersonFirstNameProperty, "New");
    ABRecordSetValue(ABAddressBookGetPersonWithRecordID(b, id), kABPersonPhoneProperty,
                     strings({{"123", kABHomeLabel}}));
    ASSERT_TRUE(ABAddressBookSave(a));
    ASSERT_TRUE(ABAddressBookSave(b)); // writes only the phone, not the stale first name
    ABRecordRef p = ABAddressBookGetPersonWithRecordID(open(), id);
    EXPECT_EQ(firstName(p), "New");
    EXPECT_EQ(ABMultiValueCopyStringValueAtIndex(ABRecordCopyMultiValue(p, kABPersonPhoneProperty), 0),
              "123");
}

TEST_F(AddressBookSaveTest, APersonRemovedElsewhereIsNotBroughtBackByAnotherHandlesSave) {
    ABAddressBookRef a = open();
    ABRecordRef p = addPerson(a, "Gone", "Soon");
    ASSERT_TRUE(ABAddressBookSave(a));
    ABRecordID id = ABRecordGetRecordID(p);
    // Opened after the first save, so that it can find the person it is to remove.
    ABAddressBookRef b = open();
    ABAddressBookRemoveRecord(b, ABAddressBookGetPersonWithRecordID(b, id));
    ASSERT_TRUE(ABAddressBookSave(b));

    ABRecordSetValue(p, kABPersonNoteProperty, "edited after the removal");
    // The save reports success although its record is gone from the store. The edit is dropped
    // without an error and the person is not inserted again.
    EXPECT_TRUE(ABAddressBookSave(a));
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(open(), id));
    ABAddressBookRevert(a);
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(a, id));
    // The revert takes the record out of the handle's view and drops the unsaved note, but the
    // object the caller holds can still be read.
    EXPECT_EQ(firstName(p), "Gone");
}

TEST_F(AddressBookSaveTest, AddingARecordTwiceOrToASecondHandleIsRefused) {
    ABAddressBookRef a = open(), b = open();
    // The record belongs to the first handle from the moment it is added, even before a save. So a
    // second add fails on either handle, and the other handle cannot remove it.
    ABRecordRef p = addPerson(a, "Once", "");
    NSError error;
    EXPECT_FALSE(ABAddressBookAddRecord(a, p, &error));
    EXPECT_FALSE(ABAddressBookAddRecord(b, p, &error));
    EXPECT_EQ(error.domain, kABAddressBookErrorDomain);
    EXPECT_FALSE(ABAddressBookRemoveRecord(b, p, &error));
}

TEST_F(AddressBookSaveTest, TextsWithQuotesNulsAndTenMegabytesComeBackUnchanged) {
    // The texts cover SQL quoting, null bytes, characters outside ASCII with control characters,
    // the empty string, and a size far beyond usual fields. The second one needs its length of 11
    // given: built from the literal alone it would end at the first null byte as "nul".
    const std::vector<std::string> texts = {
        "O'Brien \"the\" ; DROP TABLE people; --",
        std::string("nul\0inside\0", 11),
        "Ünïcödé 名前 🙂 \r\n\t",
        "",
        std::string(10 * 1024 * 1024, 'x') + "end",
    };
    ABAddressBookRef book = open();
    std::vector<ABRecordRef> people;
    for (const auto& t : texts) {
        ABRecordRef p = addPerson(book, "", "");
        ABRecordSetValue(p, kABPersonFirstNameProperty, t);
        ABRecordSetValue(p, kABPersonNoteProperty, t);
        auto mv = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        ABDictionary d;
        // The same text serves as dictionary key, as dictionary value and, below, as label, so
        // each of these places has to carry it unchanged.
        d[t] = t;
        ABMultiValueAddValueAndLabel(mv, d, t);
        ABRecordSetValue(p, kABPersonAddressProperty, mv);
        people.push_back(p);
    }
    NSError error;
    ASSERT_TRUE(ABAddressBookSave(book, &error)) << error.localizedDescription;
    ABAddressBookRef other = open();
    for (size_t i = 0; i < texts.size(); ++i) {
        ABRecordRef q = ABAddressBookGetPersonWithRecordID(other, ABRecordGetRecordID(people[i]));
        ASSERT_TRUE(q);
        EXPECT_EQ(ABRecordCopyStringValue(q, kABPersonFirstNameProperty), texts[i]) << i;
        EXPECT_EQ(ABRecordCopyStringValue(q, kABPersonNoteProperty), texts[i]) << i;
        ABMultiValueRef mv = ABRecordCopyMultiValue(q, kABPersonAddressProperty);
        EXPECT_EQ(ABMultiValueCopyLabelAtIndex(mv, 0), texts[i]) << i;
        ABValue address = ABMultiValueCopyValueAtIndex(mv, 0);
        const ABDictionary* d = address.dictionaryValue();
        ASSERT_TRUE(d);
        // Exactly one entry must come back, so a key that holds null bytes or is empty may be
        // neither dropped nor split.
        ASSERT_EQ(d->size(), 1u) << i;
        EXPECT_EQ(d->begin()->first, texts[i]) << i;
        EXPECT_EQ(d->begin()->second, texts[i]) << i;
    }
    EXPECT_EQ(ABAddressBookGetPersonCount(other), (long)texts.size());
}

TEST_F(AddressBookSaveTest, AWorkerThreadSavesThroughItsOwnHandleWhileTheMainHandleReads) {
    ABAddressBookRef mainBook = open();
    addPerson(mainBook, "Main", "Thread");
    ASSERT_TRUE(ABAddressBookSave(mainBook));
    std::atomic<bool> saved{false};
    std::thread worker([&] {
        ABAddressBookRef own = ABAddressBookCreateWithOptions(nullptr, nullptr);
        for (int i = 0; i < 200; ++i) addPerson(own, "Worker", std::to_string(i));
        saved = ABAddressBookSave(own);
    });
    while (!saved) {
        EXPECT_EQ(ABAddressBookCopyPeopleWithName(mainBook, "main").size(), 1u);
        // Leaves the loop as soon as the view changes during the worker's save. The check after
        // the join then reports the wrong count.
        if (ABAddressBookGetPersonCount(mainBook) != 1) break;
        std::this_thread::yield();
        if (saved) break;
    }
    worker.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(ABAddressBookGetPersonCount(mainBook), 1); // its own view until reverted
    ABAddressBookRevert(mainBook);
    // One person from the main handle and 200 from the worker make 201.
    EXPECT_EQ(ABAddressBookGetPersonCount(mainBook), 201);
    EXPECT_EQ(ABAddressBookCopyPeopleWithName(mainBook, "worker").size(), 200u);
}

TEST_F(AddressBookSaveTest, OneHandleSharedByAWorkerAndTheMainThreadStaysConsistent) {
    ABAddressBookRef shared = open();
    for (int i = 0; i < 300; ++i) addPerson(shared, "Shared", std::to_string(i));
    ASSERT_TRUE(ABAddressBookSave(shared));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        int removed = 0;
        // The loop walks the array it got at the start, while the removals below change the book.
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(shared)) {
            // The tests run left to right, so an odd id is skipped and a failed removal is not
            // counted. Every 50th removal saves, which mixes writes to the store with the other
            // thread's reads.
            if (ABRecordGetRecordID(p) % 2 == 0 && ABAddressBookRemoveRecord(shared, p) &&
                ++removed % 50 == 0)
                ABAddressBookSave(shared);
        }
        ABAddressBookSave(shared);
        done = true;
    });
    while (!done) {
        // A person in this array may be removed by the worker while the loop runs, and its name
        // must still be readable.
        for (const auto& p : ABAddressBookCopyArrayOfAllPeople(shared))
            ASSERT_TRUE(ABRecordCopyStringValue(p, kABPersonFirstNameProperty));
        ABAddressBookCopyPeopleWithName(shared, "shared");
    }
    worker.join();
    // The ids run from 1 to 300 in a new store. The 150 even ones are removed, so 150 stay, both
    // in the shared handle and in the store.
    EXPECT_EQ(ABAddressBookGetPersonCount(shared), 150);
    EXPECT_EQ(ABAddressBookGetPersonCount(open()), 150);
}

TEST_F(AddressBookSaveTest, AnUnreadableStoreGivesNoHandleAndIsLeftAsItWas) {
    const std::string path = ABAddressBookStorePath();
    const std::string garbage = "this is not a database\n" + std::string(5000, '\x01');
    {
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before a handle is asked for.
        std::ofstream(path, std::ios::binary) << garbage;
    }
    NSError error;
    EXPECT_FALSE(ABAddressBookCreateWithOptions(nullptr, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_FALSE(ABAddressBookCreate());
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Failing to open must not replace or repair the file: its bytes are the same as before both
    // attempts.
    EXPECT_EQ(bytes, garbage);
}
