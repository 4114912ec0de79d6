// The merge of selected contacts: source buckets, the merge into one new contact under the
// "save conflicts in Note" policy whatever the setting, one save for the merged contact and the
// inputs' removal, and linked cards taken out of a list of rows.
#include "AddressBookFixture.h"
#include "Classes/duplicates/DupWrapper.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "addressbook/ABVCard.h"

namespace {

// Merges selected contacts through the fixture's `utilities` and judges the outcome mostly through
// a second address book handle, so the checks see what was stored and not just pending changes in
// `book`. Tests build people in the default source or in a named one, call the merge, then find
// the merged contact as the person whose id is not among the known ones. Bucketing is tested on
// its own, by flattening the rewritten request into lines of text. The failure test passes its own
// save function, which lets it count saves and refuse them.
class MergeSelected : public AddressBookFixture {
protected:
    // Keeps the order of the input, so two results can be compared as whole vectors.
    static std::vector<ABRecordID> ids(const std::vector<ABRecordRef>& people) {
        std::vector<ABRecordID> out;
        for (const auto& p : people) out.push_back(ABRecordGetRecordID(p));
        return out;
    }
    // The buckets of one group of people, as "source name: member ids".
    std::vector<std::string> bucketsOf(const std::vector<ABRecordRef>& people) {
        // The request holds one group, which starts out as a plain list of people. The call
        // rewrites it in place into a list of buckets, and std::get below throws if a group was
        // left in its first form.
        std::vector<MergeRequestGroup> request{people};
        utilities.handleLinkedContactForMerge(request);
        std::vector<std::string> out;
        for (const auto& group : request)
            for (const auto& bucket : std::get<std::vector<Ref<DupWrapper>>>(group)) {
                // A source without a name is written as "default", so a line reads like "Work: 2
                // 4" or "default: 1 3".
                std::string line = ABRecordCopyStringValue(bucket->source, kABSourceNameProperty).value_or("default") + ":";
                // Members are variants too; here they must hold records, otherwise std::get throws
                // and the test fails.
                for (const auto& m : bucket->arrayOfDupsInSource) line += " " + std::to_string(ABRecordGetRecordID(std::get<ABRecordRef>(m)));
                // Buckets made on this path carry -1 in both id fields; the source is found
                // through `bucket->source`.
                EXPECT_EQ(bucket->sourceID, -1);
                EXPECT_EQ(bucket->linkedPersonID, -1);
                out.push_back(line);
            }
        return out;
    }
    ABRecordRef inSource(const ABRecordRef& source, Values values) {
        // The source is chosen at creation, before the record joins the book. The save at the end
        // gives the record its real id; a person not yet saved reports -1, which would make ids
        // useless for comparison.
        ABRecordRef p = ABPersonCreateInSource(source);
        for (const auto& [property, value] : values) EXPECT_TRUE(ABRecordSetValue(p, property, value));
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        saveBook();
        return p;
    }
    // The people of a fresh handle (kept for the records) other than `known`.
    std::vector<ABRecordRef> newPeople(const std::vector<ABRecordID>& known) {
        std::vector<ABRecordRef> out;
        // Each call replaces `fresh_`, the handle that the returned records came from. Take what
        // you need from an earlier result before calling this again.
        fresh_ = ABAddressBookCreate();
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(fresh_))
            if (std::find(known.begin(), known.end(), ABRecordGetRecordID(p)) == known.end()) out.push_back(p);
        return out;
    }
    ABAddressBookRef fresh_;
};

TEST_F(MergeSelected, TheMergedContactKeepsTheLinesTheCardsOfEveryInputBroughtEachOnce) {
    // two cards of one person, each with a key of its own and a line they share
    ABVCardImportReport report;
    // The adjacent literals join into one text with two cards. They share the name and X-SHARED:1
    // but differ in KEY and UID, so the merge has lines to keep, a line to fold and ids to
    // replace.
    ASSERT_TRUE(ABVCardImportIntoAddressBook(
        book, nullptr,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nKEY:first-key\r\nX-SHARED:1\r\nUID:a-1\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nKEY:second-key\r\nX-SHARED:1\r\nUID:a-2\r\nEND:VCARD\r\n",
        &report));
    const std::vector<ABRecordRef> cards = ABAddressBookCopyArrayOfAllPeople(book);
    ASSERT_EQ(cards.size(), 2u);
    ASSERT_TRUE(utilities.mergeContactsInSourceWithLinkedPerson(cards, ABPersonCopySource(cards[0]), nullptr));
    std::vector<ABRecordRef> made = newPeople(ids(cards));
    ASSERT_EQ(made.size(), 1u);
    const std::string text = ABVCardCreateRepresentationWithPeopleAndGroups(made, {});
    // The line breaks on both sides make the search match a whole line, not part of a longer one.
    for (const char* line : {"\r\nKEY:first-key\r\n", "\r\nKEY:second-key\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The first and the last position agree, so the shared line is not repeated although both
    // cards brought it.
    EXPECT_EQ(text.find("X-SHARED:1"), text.rfind("X-SHARED:1")) << text;
    // one UID, neither of the cards' own
    EXPECT_EQ(text.find("\r\nUID:"), text.rfind("\r\nUID:")) << text;
    // Both cards' ids begin with "a-", so one search covers the two.
    EXPECT_EQ(text.find("UID:a-"), std::string::npos) << text;
}

TEST_F(MergeSelected, PeopleAreBucketedBySourceInOrderOfFirstAppearanceAndASourcelessOneByTheDefault) {
    ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
    // People of the two sources are created alternately, so neither bucket is simply a run of
    // neighbouring records.
    ABRecordRef a = named("Anna"), b = inSource(work, {{kABPersonFirstNameProperty, std::string("Bea")}});
    ABRecordRef c = named("Carl"), d = inSource(work, {{kABPersonFirstNameProperty, std::string("Dora")}});
    ABRecordRef unsaved = ABPersonCreate(); // in no source yet
    auto id = [](const ABRecordRef& p) { return std::to_string(ABRecordGetRecordID(p)); };
    // Bea comes first, so "Work" leads with Bea and Dora. Anna opens the default bucket, Carl
    // joins it, and the unsaved person ends it with id -1. Inside a bucket the order of the input
    // is kept.
    EXPECT_EQ(bucketsOf({b, a, d, c, unsaved}),
              (std::vector<std::string>{"Work: " + id(b) + " " + id(d), "default: " + id(a) + " " + id(c) + " -1"}));
    EXPECT_TRUE(bucketsOf({}).empty()) << "a group without people is dropped";
}

TEST_F(MergeSelected, ThreeContactsOfOneSourceBecomeOneNewContactInItsGroupsAndTheInputsGo) {
    // Two inputs bring different phone numbers and one brings an address, hence the counts of 2
    // phones and 1 email further down.
    ABRecordRef a = person({{kABPersonFirstNameProperty, std::string("Ann")}, {kABPersonPhoneProperty, texts({"1"})}});
    ABRecordRef b = person({{kABPersonFirstNameProperty, std::string("Ann")}, {kABPersonEmailProperty, texts({"a@x"})}});
    ABRecordRef c = person({{kABPersonFirstNameProperty, std::string("Ann")}, {kABPersonPhoneProperty, texts({"2"})}});
    group("Family", {a});
    group("Choir", {c});
    // Filled after both groups exist, so the delegate's list contains them when the merge runs.
    delegate.allGroupList = ABAddressBookCopyArrayOfAllGroups(book);
    // Collected while the inputs still exist; the merge removes them from the book.
    const std::vector<ABRecordID> inputs = ids({a, b, c});
    ASSERT_TRUE(utilities.mergeContactsInSourceWithLinkedPerson({a, b, c}, ABPersonCopySource(a), nullptr));
    ABAddressBookRef fresh = ABAddressBookCreate();
    for (ABRecordID input : inputs) EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(fresh, input));
    // With no known ids everybody in the book is returned, so a size of one also shows that no
    // input and no extra contact is left.
    std::vector<ABRecordRef> made = newPeople({});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ABRecordCopyStringValue(made[0], kABPersonFirstNameProperty), "Ann");
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(made[0], kABPersonPhoneProperty)), 2);
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(made[0], kABPersonEmailProperty)), 1);
    // Comparing whole id lists means the merged contact has taken the input's place in the group
    // and does not stand beside it.
    for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(fresh))
        EXPECT_EQ(ids(ABGroupCopyArrayOfAllMembers(g)), ids(made)) << ABRecordCopyStringValue(g, kABGroupNameProperty).value_or("");
}

TEST_F(MergeSelected, ConflictsGoToTheNoteUnderEitherSettingAndTheStoredPolicyStays) {
    auto controller = std::make_shared<MergeContactTableViewController>();
    // Controller and delegate both start at 0, and both are read again at the end: whatever the
    // merge uses while it runs, the stored value must be 0 afterwards.
    controller->theMergeAction = 0;
    delegate.theMergeAction = 0;
    delegate.theMergeViewController = controller;
    ABRecordRef a = person({{kABPersonFirstNameProperty, std::string("Ann")}, {kABPersonJobTitleProperty, std::string("Cook")}});
    ABRecordRef b = person({{kABPersonFirstNameProperty, std::string("Ann")}, {kABPersonJobTitleProperty, std::string("Pilot")}});
    const std::vector<ABRecordID> inputs = ids({a, b});
    ASSERT_TRUE(utilities.mergeContactsInSourceWithLinkedPerson({a, b}, ABPersonCopySource(a), nullptr));
    std::vector<ABRecordRef> made = newPeople(inputs);
    ASSERT_EQ(made.size(), 1u);
    // The first input's title stays in the field. The second one's, "Pilot", moves to the note
    // with a line break before and after it.
    EXPECT_EQ(ABRecordCopyStringValue(made[0], kABPersonJobTitleProperty), "Cook");
    EXPECT_EQ(ABRecordCopyStringValue(made[0], kABPersonNoteProperty), "\nPilot\n");
    EXPECT_EQ(controller->theMergeAction, 0);
    EXPECT_EQ(delegate.theMergeAction, 0);
    // Detaches the controller made for this test from the delegate.
    delegate.theMergeViewController.reset();
}

TEST_F(MergeSelected, TheLastPhotoWinsAndAnExchangeTargetTakesSocialProfilesAsNoteText) {
    ABRecordRef a = person({{kABPersonFirstNameProperty, std::string("Ann")}});
    ABRecordRef b = person({{kABPersonFirstNameProperty, std::string("Ann")}});
    // Both inputs get a photo with different bytes, so the result tells which one was taken: that
    // of b, the later one in the list.
    ASSERT_TRUE(ABPersonSetImageData(a, ABData{1, 2, 3}));
    ASSERT_TRUE(ABPersonSetImageData(b, ABData{4, 5, 6}));
    // The photos were set on records already made; this save stores them before the merge.
    saveBook();
    ASSERT_TRUE(utilities.mergeContactsInSourceWithLinkedPerson({a, b}, ABPersonCopySource(a), nullptr));
    std::vector<ABRecordRef> made = newPeople({});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(ABPersonCopyImageData(made[0]), (std::optional<ABData>(ABData{4, 5, 6})));

    // The second half merges two people of the default source into another source, so the target
    // and not the inputs' origin decides which fields can be kept.
    ABRecordRef mail = ABAddressBookCreateSource(book, "Mail", kABSourceTypeExchange);
    ABRecordRef c = person({{kABPersonFirstNameProperty, std::string("Cy")},
                            {kABPersonSocialProfileProperty,
                             dictionaries({{{kABPersonSocialProfileURLKey, "http://x/cy"},
                                            {kABPersonSocialProfileUsernameKey, "cy"}}})}});
    ABRecordRef d = person({{kABPersonFirstNameProperty, std::string("Cy")}});
    // The contact from the first half is still in the book and has to be left out. Its id is read
    // before newPeople() replaces the handle.
    const std::vector<ABRecordID> known{ABRecordGetRecordID(made[0])};
    ASSERT_TRUE(utilities.mergeContactsInSourceWithLinkedPerson({c, d}, mail, nullptr));
    std::vector<ABRecordRef> target = newPeople(known);
    ASSERT_EQ(target.size(), 1u);
    // The profile property ends up empty, while its address survives as text in the note.
    EXPECT_EQ(ABMultiValueGetCount(ABRecordCopyMultiValue(target[0], kABPersonSocialProfileProperty)), 0);
    const std::string note = ABRecordCopyStringValue(target[0], kABPersonNoteProperty).value_or("");
    EXPECT_NE(note.find("http://x/cy"), std::string::npos) << note;
    EXPECT_EQ(ABRecordGetRecordID(ABPersonCopySource(target[0])), ABRecordGetRecordID(mail));
}

TEST_F(MergeSelected, AFailedSaveRevertsAndKeepsEveryInputAndMakesNoContact) {
    ABRecordRef a = named("Ann", "Ash");
    ABRecordRef b = named("Ann", "Ash");
    group("Family", {a});
    int saves = 0;
    NSError error;
    // Takes the place of the real save: it counts the call, fills in the error and reports failure
    // without storing anything.
    auto refuse = [&](const ABAddressBookRef&, NSError* e) {
        ++saves;
        *e = NSError::make("test", 5, "disk full");
        return false;
    };
    EXPECT_FALSE(utilities.mergeContactsInSourceWithLinkedPersonInAddressBook({a, b}, ABPersonCopySource(a), nullptr,
                                                                            book, refuse, &error));
    EXPECT_EQ(saves, 1) << "one save holds the merged contact and every removal";
    EXPECT_EQ(error.localizedDescription, "disk full");
    // The merged contact and the removals were already pending when the save failed, so they must
    // be rolled back and not left for a later save to write.
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));
    ABAddressBookRef fresh = ABAddressBookCreate();
    // Two people in a new handle means both inputs are still there and no merged contact was
    // stored.
    EXPECT_EQ(ABAddressBookGetPersonCount(fresh), 2);
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(fresh, ABRecordGetRecordID(a)));
    EXPECT_TRUE(ABAddressBookGetPersonWithRecordID(fresh, ABRecordGetRecordID(b)));
}

TEST_F(MergeSelected, LinkedCardsLeaveAListOfRows) {
    ABRecordRef a = named("Ann"), b = named("Ann"), c = named("Carl");
    // The link is saved before the rows are built, so it is in the book when the list is filtered.
    ASSERT_TRUE(ABPersonLinkPerson(a, b));
    saveBook();
    std::vector<Ref<DisplayListEntry>> rows;
    for (const ABRecordRef& p : {a, b, c}) {
        auto row = std::make_shared<DisplayListEntry>();
        row->personRecordID = ABRecordGetRecordID(p);
        rows.push_back(row);
    }
    // Changes the list in place. Both linked people go, not only the second, so of the three rows
    // just Carl's remains.
    utilities.handleLinkedContact(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->personRecordID, ABRecordGetRecordID(c));
}

} // namespace
