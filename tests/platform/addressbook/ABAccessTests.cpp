// Access to contacts: the platform's prompt, the kept answer, and what a handle shows without it.
#include <atomic>
#include <thread>
#include "AddressBookTestFixture.h"
#include "foundation/NSRunLoop.h"

// The fixture stores one person and one group with access granted, and each test then changes the
// device's contacts status and looks at the same store through a handle opened before or after
// that change. What the tests compare is what the handle shows, what the status call reports and
// what the device keeps as its answer. Requests for access run asynchronously: a helper starts one
// and turns the main loop until the completion has filled in an answer object. The prompt itself
// is replaced by a presenter that the test sets on the device.
class AccessTest : public AddressBookTest {
protected:
    // One saved person and one saved group make the later zero counts meaningful: they can then
    // come from missing access and not from an empty store.
    void SetUp() override {
        AddressBookTest::SetUp();
        ABAddressBookRef book = open();
        addPerson(book, "Stored", "Person");
        ABRecordRef g = ABGroupCreate();
        ABAddressBookAddRecord(book, g);
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    void TearDown() override { Device::current().setPromptPresenter(nullptr); }

    struct Answer {
        std::atomic<bool> done{false};
        bool granted = false;
        bool hadError = false;
        std::thread::id thread;
    };
    // Blocks until the completion has run, by turning the main loop for up to five seconds. The
    // lambda keeps a reference to the answer, so the answer has to outlive the request.
    void request(Answer& a) {
        ABAddressBookRequestAccessWithCompletion(open(), [&a](bool granted, const NSError* e) {
            a.granted = granted;
            a.hadError = e != nullptr;
            a.thread = std::this_thread::get_id();
            // Set last: the waiting thread reads the plain fields once it sees this atomic flag,
            // so a field written after it could be read too early.
            a.done = true;
        });
        ASSERT_TRUE(runMainLoopUntil([&] { return a.done.load(); }, 5));
    }
};

TEST_F(AccessTest, WithoutAccessAHandleShowsNothingAndCannotSave) {
    for (AccessStatus s : {AccessStatus::Denied, AccessStatus::NotDetermined, AccessStatus::Restricted}) {
        Device::current().setAccessStatus("contacts", s);
        // The cast compares the two enums by number, so their values have to stay in step.
        EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), (ABAuthorizationStatus)s);
        ABAddressBookRef book = open();
        ASSERT_TRUE(book);
        EXPECT_EQ(ABAddressBookGetPersonCount(book), 0);
        EXPECT_TRUE(ABAddressBookCopyArrayOfAllPeople(book).empty());
        EXPECT_TRUE(ABAddressBookCopyArrayOfAllGroups(book).empty());
        EXPECT_TRUE(ABAddressBookCopyArrayOfAllSources(book).empty());
        EXPECT_FALSE(ABAddressBookCopyDefaultSource(book));
        // Record 1 is the person saved in SetUp, so the lookup fails for want of access and not
        // for want of a record.
        EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(book, 1));
        EXPECT_TRUE(ABAddressBookCopyPeopleWithName(book, "stored").empty());
        NSError error;
        EXPECT_FALSE(ABAddressBookAddRecord(book, ABPersonCreate(), &error));
        EXPECT_EQ(error.code, kABOperationNotPermittedByUserError);
    }
    // With access back, a fresh handle finds the one person again, so the refused calls above left
    // the store as it was.
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    EXPECT_EQ(ABAddressBookGetPersonCount(open()), 1);
}

TEST_F(AccessTest, OwnerAccessReachesTheStoreWithoutChangingTheAnswer) {
    Device::current().setAccessStatus("contacts", AccessStatus::Denied);
    ABAddressBookBeginOwnerAccess();
    ABAddressBookBeginOwnerAccess(); // scopes nest
    // Opened inside the owner scope, so it shows the stored person although the status is still
    // Denied.
    ABAddressBookRef book = open();
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 1);
    addPerson(book, "Imported", "Person");
    EXPECT_TRUE(ABAddressBookSave(book));
    ABAddressBookEndOwnerAccess();
    EXPECT_EQ(ABAddressBookGetPersonCount(open()), 2) << "the outer scope still holds";
    ABAddressBookEndOwnerAccess();
    EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusDenied);
    EXPECT_EQ(ABAddressBookGetPersonCount(open()), 0);
    EXPECT_EQ(Device::current().accessStatus("contacts"), AccessStatus::Denied);
}

TEST_F(AccessTest, AHandleMadeBeforeTheGrantReadsAfterIt) {
    Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
    ABAddressBookRef book = open();
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 0);
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    // The handle was made while nothing could be read and still shows its empty view. The revert
    // reads the store again, now with access.
    ABAddressBookRevert(book);
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 1);
}

TEST_F(AccessTest, AnUndeterminedRequestShowsThePromptAndKeepsTheAnswer) {
    struct Case {
        int button;
        bool granted;
        AccessStatus kept;
    };
    // The button is an index into the titles checked below: 0 is "Don't Allow" and 1 is "OK".
    for (const Case& c : {Case{1, true, AccessStatus::Authorized}, Case{0, false, AccessStatus::Denied}}) {
        Device::current().setAccessStatus("contacts", AccessStatus::NotDetermined);
        int prompts = 0;
        std::string title;
        std::vector<std::string> buttons;
        Device::current().setPromptPresenter(
            [&](const std::string& t, const std::string&, const std::vector<std::string>& b,
                std::function<void(int)> done) {
                ++prompts;
                title = t;
                buttons = b;
                done(c.button);
            });
        Answer a;
        request(a);
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(title, "\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Contacts");
        EXPECT_EQ(buttons, (std::vector<std::string>{"Don't Allow", "OK"}));
        EXPECT_EQ(a.granted, c.granted);
        // A refusal arrives with an error and a grant with a null one.
        EXPECT_EQ(a.hadError, !c.granted);
        // The completion runs on another thread than the test's, which is why the answer's flag is
        // atomic.
        EXPECT_NE(a.thread, std::this_thread::get_id());
        EXPECT_EQ(Device::current().accessStatus("contacts"), c.kept);

        // Answered once: the next request does not ask again.
        Answer again;
        request(again);
        // The count is still 1 from the first request, so this answer came from the kept status
        // without a prompt.
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(again.granted, c.granted);
    }
}

TEST_F(AccessTest, OlderSystemsNeverAskAndLackTheNewerCalls) {
    Device::current().setSystemVersion("5.1");
    Device::current().setAccessStatus("contacts", AccessStatus::Denied);
    EXPECT_FALSE(ABAddressBookCreateWithOptionsAvailable());
    EXPECT_FALSE(ABAddressBookRequestAccessWithCompletionAvailable());
    NSError error;
    EXPECT_FALSE(ABAddressBookCreateWithOptions(nullptr, &error));
    EXPECT_FALSE(error.localizedDescription.empty());
    // The plain create call pays no heed to the Denied status under 5.1: the handle shows the
    // stored person and the status reads as authorized.
    ABAddressBookRef book = ABAddressBookCreate();
    ASSERT_TRUE(book);
    EXPECT_EQ(ABAddressBookGetPersonCount(book), 1);
    EXPECT_EQ(ABAddressBookGetAuthorizationStatus(), kABAuthorizationStatusAuthorized);
}
