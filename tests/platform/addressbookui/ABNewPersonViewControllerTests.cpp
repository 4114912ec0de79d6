// The new-person screen: Done saves into the handle and the parent group; Cancel and an empty
// form give no person and change nothing.
#include "PersonScreensFixture.h"
#include "addressbookui/ABAddressFormatting.h"
#include "addressbookui/ABNewPersonViewController.h"

namespace {

// Keeps what the screen reports: the number of calls, so that a double completion shows, and the
// last person given, which stays null when the screen ends without one.
class Completion : public ABNewPersonViewControllerDelegate {
public:
    int calls = 0;
    ABRecordRef person;
    void newPersonViewControllerDidCompleteWithNewPerson(ABNewPersonViewController&, const ABRecordRef& p) override {
        ++calls;
        person = p;
    }
};

class NewPerson : public PersonScreensFixture {
protected:
    // The screen works on the fixture's own handle, so a test can check `book` afterwards for
    // changes left behind.
    Ref<ABNewPersonViewController> screen(Completion& delegate) {
        auto s = std::make_shared<ABNewPersonViewController>();
        s->init();
        s->addressBook = book;
        s->newPersonViewDelegate = &delegate;
        return s;
    }
    // Sets the text of fields found by name, where a name's position in fieldNames() is also its
    // index for fieldAtIndex(). An unknown name fails the test, but ASSERT_NE leaves only this
    // function, so the caller still runs on.
    void fill(ABNewPersonViewController& s, const std::vector<std::pair<std::string, std::string>>& values) {
        const auto names = s.fieldNames();
        for (const auto& [name, text] : values) {
            auto it = std::find(names.begin(), names.end(), name);
            ASSERT_NE(it, names.end()) << name;
            s.fieldAtIndex(it - names.begin())->setText(text);
        }
    }
};

// Fills the form by typing and by setting fields, saves with Done, then reads the person back to
// compare the stored values.
TEST_F(NewPerson, DoneSavesEveryFilledFieldAndHandsThePersonOver) {
    Completion delegate;
    auto s = screen(delegate);
    show(s);
    // Typing goes into the field of the tapped row.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::typeText("Nils"));
    // The labels "mobile" and "work" name the phone and e-mail fields; the checks below expect the
    // same labels on the stored values. The quotes and the line break in the note must survive
    // saving unchanged.
    fill(*s, {{"Last", "Ek"}, {"Company", "Ek & Co"}, {"mobile", "0170 1"}, {"work", "nils@ek.se"},
              {"City", "Lund"}, {"Street", "Storgatan 1"}, {"Note", "a \"quoted\"\nnote"}});
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_EQ(delegate.calls, 1);
    ASSERT_TRUE(delegate.person);
    const ABRecordID id = ABRecordGetRecordID(delegate.person);
    EXPECT_NE(id, kABRecordInvalidID) << "saved";

    // A second handle sees what was saved, not what is merely pending in `book`.
    ABRecordRef stored = ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(ABRecordCopyStringValue(stored, kABPersonFirstNameProperty), "Nils");
    EXPECT_EQ(ABRecordCopyStringValue(stored, kABPersonOrganizationProperty), "Ek & Co");
    EXPECT_EQ(ABRecordCopyStringValue(stored, kABPersonNoteProperty), "a \"quoted\"\nnote");
    ABMultiValueRef phones = ABRecordCopyMultiValue(stored, kABPersonPhoneProperty);
    ASSERT_EQ(ABMultiValueGetCount(phones), 1);
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(phones, 0), kABPersonPhoneMobileLabel);
    ABMultiValueRef mails = ABRecordCopyMultiValue(stored, kABPersonEmailProperty);
    EXPECT_EQ(ABMultiValueCopyLabelAtIndex(mails, 0), kABWorkLabel);
    ABMultiValueRef addresses = ABRecordCopyMultiValue(stored, kABPersonAddressProperty);
    ASSERT_EQ(ABMultiValueGetCount(addresses), 1);
    // City and Street were filled as separate fields but must end up in one address, which the
    // formatter puts in its own order, street first.
    EXPECT_EQ(ABCreateStringWithAddressDictionary(*ABMultiValueCopyValueAtIndex(addresses, 0).dictionaryValue(), true),
              "Storgatan 1\nLund");
}

TEST_F(NewPerson, CancelAndAnEmptyFormGiveNoPersonAndSaveNothing) {
    // The first pass types a name and cancels; the second taps Done on an untouched form. Both
    // must complete once, with a null person.
    for (bool cancel : {true, false}) {
        Completion delegate;
        auto s = screen(delegate);
        show(s);
        if (cancel) fill(*s, {{"First", "Typed"}});
        ASSERT_TRUE(UIAutomation::tapBarButton(cancel ? "Cancel" : "Done"));
        EXPECT_EQ(delegate.calls, 1);
        EXPECT_FALSE(delegate.person);
        EXPECT_EQ(ABAddressBookGetPersonCount(ABAddressBookCreate()), 0);
        // The count above looks at the store; this looks at the handle, where a discarded person
        // could still wait for the next save.
        EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));
        // A second tap does not complete twice.
        s->done();
        EXPECT_EQ(delegate.calls, 1);
    }
}

// A person belongs to one source, so the screen has to create the new one in the group's source,
// not in the default one, before adding it to the group.
TEST_F(NewPerson, TheNewPersonJoinsTheParentGroupInTheGroupsSource) {
    ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
    ASSERT_TRUE(work);
    ABRecordRef group = ABGroupCreateInSource(work);
    ABRecordSetValue(group, kABGroupNameProperty, "Team");
    ASSERT_TRUE(ABAddressBookAddRecord(book, group));
    // Saving first stores the group, so that its record ID can be looked up through another handle
    // below.
    ASSERT_TRUE(ABAddressBookSave(book));
    Completion delegate;
    auto s = screen(delegate);
    s->parentGroup = group;
    show(s);
    fill(*s, {{"First", "Mira"}});
    s->done();
    ASSERT_TRUE(delegate.person);
    // The records are compared by ID, because the same stored record can be reached through
    // different handles.
    EXPECT_EQ(ABRecordGetRecordID(ABPersonCopySource(delegate.person)), ABRecordGetRecordID(work));
    ABAddressBookRef other = ABAddressBookCreate();
    auto members = ABGroupCopyArrayOfAllMembers(ABAddressBookGetGroupWithRecordID(other, ABRecordGetRecordID(group)));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(ABRecordGetRecordID(members[0]), ABRecordGetRecordID(delegate.person));
}

// A save that fails must still complete exactly once, with a null person and the error kept in
// lastSaveError().
TEST_F(NewPerson, AFailedSaveGivesNoPersonAndLeavesNothingInTheHandle) {
    Completion delegate;
    auto s = screen(delegate);
    show(s);
    fill(*s, {{"First", "Lost"}});
    // Access is taken away only after the form is filled, so that it is the save in done() that
    // fails. It is given back before the checks.
    Device::current().setAccessStatus("contacts", AccessStatus::Denied);
    s->done();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_FALSE(delegate.person);
    EXPECT_TRUE(s->lastSaveError());
    // The person must be taken out of the handle again; otherwise a later save of `book` would
    // store it after all.
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(book));
}

} // namespace
