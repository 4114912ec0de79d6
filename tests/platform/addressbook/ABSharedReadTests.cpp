// Handles of one process over a store nobody changed share the values one read of it made: a
// fresh handle holds the same values (the very same multi-values), one handle's unsaved change
// reaches no other handle, and a save of anyone, this process or another, is read afresh.
#include <atomic>
#include <fstream>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "AddressBookTestFixture.h"
#include "addressbook/ABMultiValue.h"

namespace {

// SetUp saves the fixture through a handle of its own, and each test then opens fresh handles and
// compares them through the one line of text that view makes of a handle. Only record ids are kept
// between handles, because each handle has records of its own; person and club look the record up
// again in the handle they are given.
class SharedReadTest : public AddressBookTest {
public:
    // Anna and Bert Berg with a phone each, Carl Ode without one; Anna and Bert in "Club".
    void SetUp() override {
        AddressBookTest::SetUp();
        ABAddressBookRef setup = open();
        ABRecordRef club = ABGroupCreate();
        ABRecordSetValue(club, kABGroupNameProperty, std::string("Club"));
        ASSERT_TRUE(ABAddressBookAddRecord(setup, club));
        std::vector<ABRecordRef> people;
        for (const char* first : {"Anna", "Bert", "Carl"}) {
            ABRecordRef p = addPerson(setup, first, first[0] == 'C' ? "Ode" : "Berg");
            if (first[0] != 'C') {
                setPhone(p, std::string("+49 30 ") + first);
                ASSERT_TRUE(ABGroupAddMember(club, p));
            }
            people.push_back(p);
        }
        ASSERT_TRUE(ABAddressBookSave(setup));
        // Ids are collected after the save has succeeded, so that other handles can find the same
        // records by them.
        for (const ABRecordRef& p : people) ids.push_back(ABRecordGetRecordID(p));
        clubID = ABRecordGetRecordID(club);
    }

    static void setPhone(const ABRecordRef& p, const std::string& number) {
        // Puts a new multi-value with this one number in place of the whole property. The
        // multi-value the record held is not touched, which matters here because it can be the
        // very object another handle holds.
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, number, std::string("mobile"));
        ASSERT_TRUE(ABRecordSetValue(p, kABPersonPhoneProperty, ABValue(phones)));
    }
    static std::string phoneOf(const ABRecordRef& p) {
        return ABMultiValueCopyStringValueAtIndex(ABRecordCopyMultiValue(p, kABPersonPhoneProperty), 0)
            .value_or("<none>");
    }
    ABRecordRef person(const ABAddressBookRef& book, size_t i) const {
        return ABAddressBookGetPersonWithRecordID(book, ids[i]);
    }
    ABRecordRef club(const ABAddressBookRef& book) const { return ABAddressBookGetGroupWithRecordID(book, clubID); }

    // What a handle shows of the fixture: names, phones, club members, who a name search finds.
    std::string view(const ABAddressBookRef& book) const {
        std::string out;
        // People appear in the order the handle returns them, so the expected texts pin that order
        // too. A missing last name would show as "-".
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(book))
            out += firstName(p) + " " + ABRecordCopyStringValue(p, kABPersonLastNameProperty).value_or("-") + " " +
                   phoneOf(p) + "; ";
        out += "club:";
        for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(club(book))) out += " " + firstName(m);
        out += "; berg:" + std::to_string(ABAddressBookCopyPeopleWithName(book, "berg").size());
        return out;
    }

    std::vector<ABRecordID> ids; // Anna, Bert, Carl
    ABRecordID clubID = kABRecordInvalidID;
};

const char* const kStored = "Anna Berg +49 30 Anna; Bert Berg +49 30 Bert; Carl Ode <none>; club: Anna Bert; berg:2";

TEST_F(SharedReadTest, AFreshHandleOverAnUnchangedStoreHoldsTheSameValues) {
    ABAddressBookRef first = open();
    EXPECT_EQ(view(first), kStored);
    // Taken after the first handle has done its whole read, so the difference below counts the
    // second handle alone.
    const long reads = ABAddressBookWholeBookReadCount();
    ABAddressBookRef second = open();
    EXPECT_EQ(view(second), kStored);
    EXPECT_EQ(ABAddressBookWholeBookReadCount(), reads + 1) << "a handle's whole read counts, shared or not";
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(person(first, i), person(second, i)) << "each handle has records of its own";
        // get() gives the addresses of the multi-values, so equal here means one object and not
        // merely equal contents. The loop stops before Carl, who has no phone to compare.
        EXPECT_EQ(ABRecordCopyMultiValue(person(first, i), kABPersonPhoneProperty).get(),
                  ABRecordCopyMultiValue(person(second, i), kABPersonPhoneProperty).get())
            << "the values themselves are shared";
    }
    // Records of the second handle behave as read ones: linked, grouped, changed, saved.
    ASSERT_TRUE(ABRecordSetValue(person(second, 2), kABPersonLastNameProperty, std::string("Berg")));
    // Carl is a Berg by now and becomes a member, so the expected text ends with three members and
    // berg:3.
    ASSERT_TRUE(ABGroupAddMember(club(second), person(second, 2)));
    ASSERT_TRUE(ABAddressBookSave(second));
    EXPECT_EQ(view(open()), "Anna Berg +49 30 Anna; Bert Berg +49 30 Bert; Carl Berg <none>; club: Anna Bert Carl; berg:3");
}

TEST_F(SharedReadTest, OneHandlesUnsavedChangeIsSeenByNoOtherHandle) {
    struct Case {
        const char* name;
        std::function<void(SharedReadTest&, const ABAddressBookRef&)> change;
        const char* changedView;
    };
    // Each change gets the fixture as a parameter, since these lambdas capture nothing, and comes
    // with the full text its own handle must show afterwards. Renaming Anna to Zorn, for example,
    // leaves Bert as the only match, hence berg:1.
    const std::vector<Case> cases = {
        {"a name", [](SharedReadTest& t, const ABAddressBookRef& b) {
             ABRecordSetValue(t.person(b, 0), kABPersonLastNameProperty, std::string("Zorn"));
         }, "Anna Zorn +49 30 Anna; Bert Berg +49 30 Bert; Carl Ode <none>; club: Anna Bert; berg:1"},
        {"a phone", [](SharedReadTest& t, const ABAddressBookRef& b) { setPhone(t.person(b, 1), "112"); },
         "Anna Berg +49 30 Anna; Bert Berg 112; Carl Ode <none>; club: Anna Bert; berg:2"},
        {"a removed value", [](SharedReadTest& t, const ABAddressBookRef& b) {
             ABRecordRemoveValue(t.person(b, 0), kABPersonPhoneProperty);
         }, "Anna Berg <none>; Bert Berg +49 30 Bert; Carl Ode <none>; club: Anna Bert; berg:2"},
        {"a member", [](SharedReadTest& t, const ABAddressBookRef& b) {
             ABGroupRemoveMember(t.club(b), t.person(b, 0));
             ABGroupAddMember(t.club(b), t.person(b, 2));
         }, "Anna Berg +49 30 Anna; Bert Berg +49 30 Bert; Carl Ode <none>; club: Bert Carl; berg:2"},
        {"a removed person", [](SharedReadTest& t, const ABAddressBookRef& b) {
             ABAddressBookRemoveRecord(b, t.person(b, 1));
         }, "Anna Berg +49 30 Anna; Carl Ode <none>; club: Anna; berg:1"},
    };
    for (const Case& c : cases) {
        // Both handles read before the change, so they start from the same shared values; a third
        // is opened after it to show that the change did not get into what later handles take.
        ABAddressBookRef reader = open(), changer = open();
        ASSERT_EQ(view(reader), kStored) << c.name;
        ASSERT_EQ(view(changer), kStored) << c.name;
        c.change(*this, changer);
        EXPECT_EQ(view(changer), c.changedView) << c.name;
        EXPECT_EQ(view(reader), kStored) << c.name << ": a handle that read before";
        EXPECT_EQ(view(open()), kStored) << c.name << ": a handle that reads after";
        // Reverting drops the unsaved change, and the changer must then match the reader both in
        // text and in the address of Anna's phones.
        ABAddressBookRevert(changer);
        EXPECT_EQ(view(changer), kStored) << c.name << ": reverted";
        EXPECT_EQ(ABRecordCopyMultiValue(person(changer, 0), kABPersonPhoneProperty).get(),
                  ABRecordCopyMultiValue(person(reader, 0), kABPersonPhoneProperty).get())
            << c.name << ": a revert shares the read values again";
    }
}

TEST_F(SharedReadTest, ASaveOfAnyoneIsReadAfreshByTheNextHandle) {
    struct Case {
        const char* name;
        std::function<void(SharedReadTest&)> save;
    };
    // Every way of saving turns Anna's phone into 110 and leaves the rest alone, so one expected
    // text serves all the cases.
    const std::vector<Case> cases = {
        {"another handle of this process", [](SharedReadTest& t) {
             ABAddressBookRef other = open();
             setPhone(t.person(other, 0), "110");
             ASSERT_TRUE(ABAddressBookSave(other));
         }},
        {"a handle on another thread", [](SharedReadTest& t) {
             std::thread job([&t] {
                 ABAddressBookRef other = ABAddressBookCreateWithOptions(nullptr, nullptr);
                 setPhone(t.person(other, 0), "110");
                 EXPECT_TRUE(ABAddressBookSave(other));
             });
             // Waiting for the thread makes the save complete before the next handle opens.
             job.join();
         }},
        {"another process", [](SharedReadTest& t) {
             pid_t child = fork();
             ASSERT_GE(child, 0);
             // The child reports through its exit code and leaves by _exit, so it runs neither the
             // rest of the test nor the exit handlers it inherited. An assertion macro here would
             // only record the failure in the child's copy of the test state.
             if (child == 0) {
                 ABAddressBookRef other = ABAddressBookCreate();
                 ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
                 ABMultiValueAddValueAndLabel(phones, std::string("110"), std::string("mobile"));
                 const bool ok = ABRecordSetValue(ABAddressBookGetPersonWithRecordID(other, t.ids[0]),
                                                  kABPersonPhoneProperty, ABValue(phones)) &&
                                 ABAddressBookSave(other);
                 _exit(ok ? 0 : 1);
             }
             int status = 0;
             waitpid(child, &status, 0);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }},
        {"a program writing the file with SQLite alone", [](SharedReadTest& t) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(ABAddressBookStorePath().c_str(), &db), SQLITE_OK);
             const std::string sql = "UPDATE multi_values SET value = '110' WHERE person_id = " +
                                     std::to_string(t.ids[0]) + " AND property = " +
                                     std::to_string(kABPersonPhoneProperty);
             EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
             // An UPDATE that matches no row also returns SQLITE_OK, so the count proves that
             // Anna's single phone row was really changed.
             EXPECT_EQ(sqlite3_changes(db), 1);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        ABAddressBookRef before = open();
        ASSERT_EQ(view(before), kStored) << c.name;
        c.save(*this);
        ABAddressBookRef after = open();
        EXPECT_EQ(view(after), "Anna Berg 110; Bert Berg +49 30 Bert; Carl Ode <none>; club: Anna Bert; berg:2")
            << c.name << ": a whole read";
        EXPECT_EQ(phoneOf(person(before, 0)), "+49 30 Anna") << c.name << ": the older handle until it reverts";
        ABAddressBookRevert(before);
        EXPECT_EQ(phoneOf(person(before, 0)), "110") << c.name;
        // The next case starts from the stored phone again.
        setPhone(person(before, 0), "+49 30 Anna");
        // The restored phone has to be saved, or the next case would fail its first check against
        // kStored.
        ASSERT_TRUE(ABAddressBookSave(before));
    }
}

// A job's handle takes the shared values on its thread while the main handle changes the same
// people: the job reads what was stored, and (under ThreadSanitizer) no value is both read and
// written at once.
TEST_F(SharedReadTest, AJobHandleReadsTheSharedValuesWhileTheMainHandleChangesItsOwn) {
    ABAddressBookRef main = open();
    ASSERT_EQ(view(main), kStored);
    // The one local that both threads use while the job runs; seen is filled by the job alone and
    // read after the join, so it needs no lock.
    std::atomic<bool> done{false};
    std::vector<std::string> seen;
    std::thread job([&] {
        for (int round = 0; round < 20; ++round) {
            ABAddressBookRef own = ABAddressBookCreateWithOptions(nullptr, nullptr);
            seen.push_back(view(own));
        }
        done = true;
    });
    // Keeps changing Bert for as long as the job has rounds left, with a revert at rounds 0, 7, 14
    // and so on, so that the main handle takes the stored values again while the job may be
    // reading them. Nothing is saved, which is why all 20 views must equal kStored.
    for (int round = 0; !done; ++round) {
        ABRecordSetValue(person(main, 1), kABPersonFirstNameProperty, "Bert" + std::to_string(round));
        setPhone(person(main, 1), std::to_string(round));
        if (round % 7 == 0) ABAddressBookRevert(main);
    }
    job.join();
    EXPECT_EQ(seen, std::vector<std::string>(20, kStored));
    ABAddressBookRevert(main);
    EXPECT_EQ(view(main), kStored);
}

} // namespace
