// Access per entity type: the platform's prompt, the kept answer, what a store shows without
// access, and the older system versions.
#include <atomic>
#include <thread>
#include "EventKitTestFixture.h"
#include "addressbook/AddressBook.h"
#include "foundation/NSRunLoop.h"

// Checks what a store shows and accepts under each access status, how a first request turns into a
// prompt and a kept answer, and how an older system version changes both. The tests set the status
// per entity type on the current Device and then ask a store, so Device is the state they share.
// Requests pass through a presenter installed on Device, whose button index decides the answer.
// The last test fills the address book and reads its birthdays back as events.
class AccessTest : public EventKitTest {
protected:
    // The presenter installed by the prompt test captures that test's locals by reference, so it
    // has to be gone before they are used again.
    void TearDown() override { Device::current().setPromptPresenter(nullptr); }
};

TEST_F(AccessTest, WithoutAccessFetchesAreEmptyAndSavesFail) {
    auto s = EKEventStore::make();
    // Saved while access still stands, so that the empty fetches below come from the status and
    // not from a store with nothing in it.
    ASSERT_TRUE(s->saveEventSpanError(newEvent(s, "Stored", at(2026, 5, 4, 9)), EKSpanThisEvent));
    for (AccessStatus st : {AccessStatus::Denied, AccessStatus::NotDetermined, AccessStatus::Restricted}) {
        Device::current().setAccessStatus("calendars", st);
        // The cast relies on both enumerations giving these statuses the same numbers.
        EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), (EKAuthorizationStatus)st);
        auto store = EKEventStore::make();
        EXPECT_TRUE(fetch(store, at(2026, 5, 1), at(2026, 6, 1)).empty());
        EXPECT_TRUE(store->calendarsForEntityType(EKEntityTypeEvent).empty());
        EXPECT_FALSE(store->defaultCalendarForNewEvents());
        auto e = newEvent(store, "New", at(2026, 5, 5, 9));
        e->calendar = s->defaultCalendarForNewEvents();
        NSError error;
        EXPECT_FALSE(store->saveEventSpanError(e, EKSpanThisEvent, &error));
        EXPECT_EQ(error.code, EKErrorEventStoreNotAuthorized);
        EXPECT_FALSE(store->calendarsForEntityType(EKEntityTypeReminder).empty()) << "reminders are asked apart";
    }
}

TEST_F(AccessTest, TheFirstRequestShowsThePromptAndKeepsTheAnswer) {
    Device::current().setAccessStatus("reminders", AccessStatus::NotDetermined);
    std::vector<std::string> prompts;
    // The index of the button to press: 1 is OK, 0 is Don't Allow. The presenter captures it by
    // reference, so changing it later changes the answer to the next prompt.
    int answer = 1;
    Device::current().setPromptPresenter([&](const std::string& title, const std::string&,
                                             const std::vector<std::string>& buttons, std::function<void(int)> done) {
        prompts.push_back(title);
        EXPECT_EQ(buttons, (std::vector<std::string>{"Don't Allow", "OK"}));
        done(answer);
    });
    auto s = EKEventStore::make();
    // Turns the asynchronous request into a plain call by running the main loop until the
    // completion has set the flag. The completion writes the result and its thread id before the
    // atomic flag, so both can be read once the flag is seen.
    auto request = [&](EKEntityType t) {
        std::atomic<bool> done{false};
        bool granted = false;
        std::thread::id thread;
        s->requestAccessToEntityTypeCompletion(t, [&](bool g, const NSError*) {
            granted = g;
            thread = std::this_thread::get_id();
            done = true;
        });
        EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }, 5));
        // The completion arrives on a thread other than the one running the main loop, so callers
        // have to hop to main themselves.
        EXPECT_NE(thread, std::this_thread::get_id());
        return granted;
    };
    EXPECT_TRUE(request(EKEntityTypeReminder));
    // A hex escape swallows every hex digit after it, so the character following one must not be a
    // digit or a letter from a to f.
    EXPECT_EQ(prompts, (std::vector<std::string>{"\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Reminders"}));
    EXPECT_EQ(Device::current().accessStatus("reminders"), AccessStatus::Authorized);
    // Granted from the kept status: the list of prompts stays at one entry.
    EXPECT_TRUE(request(EKEntityTypeReminder));
    EXPECT_EQ(prompts.size(), 1u) << "asked once";

    Device::current().setAccessStatus("calendars", AccessStatus::NotDetermined);
    answer = 0;
    EXPECT_FALSE(request(EKEntityTypeEvent));
    EXPECT_EQ(prompts.back(), "\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Calendar");
    // Refusing leaves the status Denied, not NotDetermined.
    EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusDenied);
}

// The status is set to Denied on purpose: under 5.1 events still read as authorized, so the
// version outranks the kept answer. Reminder lists are missing altogether.
TEST_F(AccessTest, BelowVersionSixEventsAreOpenAndRemindersAbsent) {
    Device::current().setSystemVersion("5.1");
    Device::current().setAccessStatus("calendars", AccessStatus::Denied);
    auto s = EKEventStore::make();
    EXPECT_EQ(EKEventStore::authorizationStatusForEntityType(EKEntityTypeEvent), EKAuthorizationStatusAuthorized);
    EXPECT_TRUE(s->saveEventSpanError(newEvent(s, "Open", at(2026, 5, 4, 9)), EKSpanThisEvent));
    EXPECT_EQ(fetch(s, at(2026, 5, 1), at(2026, 6, 1)).size(), 1u);
    EXPECT_TRUE(s->calendarsForEntityType(EKEntityTypeReminder).empty());
}

TEST_F(AccessTest, BirthdaysComeFromTheAddressBook) {
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    {
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, std::string("Anna"));
        ABRecordSetValue(p, kABPersonLastNameProperty, std::string("Berg"));
        // The birthday is stored at noon, yet the event must start at midnight, so the time of day
        // is dropped.
        ABRecordSetValue(p, kABPersonBirthdayProperty, at(1990, 7, 14, 12));
        ABAddressBookAddRecord(book, p);
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    Device::current().setAccessStatus("contacts", AccessStatus::Denied); // the store reads them itself
    auto s = EKEventStore::make();
    // The two years hold 14 July 2026 and 14 July 2027, hence two events, although the birth year
    // is 1990.
    auto events = fetch(s, at(2026, 1, 1), at(2028, 1, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->title, "Anna Berg\xE2\x80\x99s Birthday");
    EXPECT_TRUE(events[0]->isAllDay());
    EXPECT_EQ(clock(events[0]->startDate), "2026-07-14 00:00");
    EXPECT_GT(events[0]->birthdayPersonID(), -1);
    EXPECT_EQ(events[0]->calendar->type(), EKCalendarTypeBirthday);
    EXPECT_FALSE(s->removeEventSpanError(events[0], EKSpanThisEvent));
    // An ordinary event answers -1, which is why a birthday's person is checked to be greater than
    // that.
    EXPECT_EQ(newEvent(s, "x", at(2026, 1, 1))->birthdayPersonID(), -1);
}
