// A calendar the import makes is staged with its items: nothing of it reaches the file before the
// commit that writes them, and two stores making one title end with one calendar.
#include <fstream>
#include <sqlite3.h>
#include "EventKitTestFixture.h"

namespace {

// Rows of the store file, read by a connection of its own: "title:items" per calendar titled
// `title` (of events), and the sources of `type`.
std::vector<std::string> calendarsInFile(const std::string& title) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT title, (SELECT COUNT(*) FROM items WHERE calendar_id = c.id) FROM calendars c "
                           "WHERE title = ?1 AND entity = 0 ORDER BY id",
                           -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(std::string((const char*)sqlite3_column_text(s, 0)) + ":" +
                          std::to_string(sqlite3_column_int(s, 1)));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

long sourcesInFile(EKSourceType type) {
    long n = -1;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(EKEventStoreStorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sources WHERE type = ?1", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(s, 1, (int)type);
        if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

Ref<EKCalendar> listed(const Ref<EKEventStore>& store, const std::string& title) {
    for (auto& c : store->calendarsForEntityType(EKEntityTypeEvent))
        if (c->title == title) return c;
    return nullptr;
}

} // namespace

class NewCalendarTest : public EventKitTest {
protected:
    // A new calendar of `title` staged in `store`, with one event in it (not committed).
    Ref<EKCalendar> stageWithEvent(const Ref<EKEventStore>& store, const std::string& title, bool subscribed = false) {
        auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeEvent, store);
        c->title = title;
        if (subscribed) {
            c->subscribed_ = true;
            c->type_ = EKCalendarTypeSubscription;
            c->source = EKEventStoreEnsureSource(store, EKSourceTypeSubscribed, "Subscribed Calendars");
        }
        NSError error;
        EXPECT_TRUE(EKEventStoreStageCalendar(store, c, &error)) << error.localizedDescription;
        if (subscribed) return c; // its items come from the import only
        auto e = newEvent(store, title + " event", at(2026, 3, 10, 9));
        e->calendar = c;
        EXPECT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, false, &error)) << error.localizedDescription;
        return c;
    }
};

TEST_F(NewCalendarTest, AStagedCalendarReachesTheFileOnlyWithItsItems) {
    auto store = EKEventStore::make();
    auto trip = stageWithEvent(store, "Trip");
    // The store object shows it and its event; the file and another store object do not.
    EXPECT_TRUE(listed(store, "Trip"));
    EXPECT_EQ(fetch(store, at(2026, 3, 1), at(2026, 4, 1), std::vector<Ref<EKCalendar>>{trip}).size(), 1u);
    EXPECT_TRUE(store->hasPendingChanges());
    EXPECT_TRUE(calendarsInFile("Trip").empty());
    EXPECT_FALSE(listed(EKEventStore::make(), "Trip"));

    NSError error;
    ASSERT_TRUE(store->commit(&error)) << error.localizedDescription;
    EXPECT_GT(trip->rowID, 0);
    EXPECT_EQ(calendarsInFile("Trip"), std::vector<std::string>{"Trip:1"});
    auto other = EKEventStore::make();
    ASSERT_TRUE(listed(other, "Trip"));
    EXPECT_EQ(fetch(other, at(2026, 3, 1), at(2026, 4, 1), std::vector<Ref<EKCalendar>>{listed(other, "Trip")}).size(), 1u);
    // The committed calendar is the same object in its store, and takes further items.
    EXPECT_EQ(listed(store, "Trip"), trip);
    auto more = newEvent(store, "More", at(2026, 3, 11, 9));
    more->calendar = trip;
    EXPECT_TRUE(store->saveEventSpanError(more, EKSpanThisEvent, &error)) << error.localizedDescription;
    EXPECT_EQ(calendarsInFile("Trip"), std::vector<std::string>{"Trip:2"});
}

TEST_F(NewCalendarTest, ResetOrRemovalDropsAStagedCalendarWithItsItems) {
    auto store = EKEventStore::make();
    auto gone = stageWithEvent(store, "Gone");
    store->reset();
    EXPECT_FALSE(listed(store, "Gone"));
    EXPECT_EQ(gone->rowID, 0);
    EXPECT_FALSE(store->hasPendingChanges());
    auto late = newEvent(store, "Late", at(2026, 3, 12, 9));
    late->calendar = gone;
    EXPECT_FALSE(store->saveEventSpanCommitError(late, EKSpanThisEvent, false));

    auto removed = stageWithEvent(store, "Removed");
    auto kept = newEvent(store, "Kept", at(2026, 3, 13, 9));
    ASSERT_TRUE(store->saveEventSpanCommitError(kept, EKSpanThisEvent, false));
    EXPECT_TRUE(store->removeCalendarCommitError(removed, true));
    EXPECT_FALSE(listed(store, "Removed"));
    ASSERT_TRUE(store->commit());
    EXPECT_TRUE(calendarsInFile("Gone").empty());
    EXPECT_TRUE(calendarsInFile("Removed").empty());
    auto events = fetch(EKEventStore::make(), at(2026, 3, 1), at(2026, 4, 1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->title, "Kept");
}

TEST_F(NewCalendarTest, TwoStoresMakingOneTitleMeanwhileEndWithOneCalendar) {
    struct Case {
        bool subscribed;
        const char* items; // the calendar's row in the file after both commits
    };
    for (const Case c : {Case{false, "Same:2"}, Case{true, "Same:0"}}) {
        SCOPED_TRACE(c.subscribed ? "subscribed" : "own");
        Device::useFolder(folder_.path() + (c.subscribed ? "/subscribed" : "/own"));
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        auto a = EKEventStore::make(), b = EKEventStore::make();
        // Both read the calendars before either commits: neither sees the other's.
        auto ca = stageWithEvent(a, "Same", c.subscribed);
        auto cb = stageWithEvent(b, "Same", c.subscribed);
        NSError error;
        ASSERT_TRUE(a->commit(&error)) << error.localizedDescription;
        ASSERT_TRUE(b->commit(&error)) << error.localizedDescription;
        EXPECT_EQ(calendarsInFile("Same"), std::vector<std::string>{c.items});
        EXPECT_EQ(ca->rowID, cb->rowID);
        if (c.subscribed) {
            EXPECT_EQ(sourcesInFile(EKSourceTypeSubscribed), 1);
            EXPECT_EQ(ca->source->rowID, cb->source->rowID);
        }
    }
}

TEST_F(NewCalendarTest, AnImportThatFailsLeavesNoCalendarAndTheNextOneMakesIt) {
    auto store = EKEventStore::make();
    ASSERT_FALSE(store->calendars().empty()); // the store file is made
    // The file refuses one of the events, so the import's commit fails.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(EKEventStoreStorePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON items WHEN NEW.title = 'Boom' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto file = [&](const std::string& name, const std::string& summary) {
        const std::string path = folder_.path() + "/" + name;
        std::ofstream(path, std::ios::binary)
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a@test\r\nDTSTART:20260310T090000Z\r\n"
               "SUMMARY:Fine\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:b@test\r\nDTSTART:20260311T090000Z\r\nSUMMARY:"
            << summary << "\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nUID:t@test\r\nSUMMARY:Pack\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
        return path;
    };
    EKICalendarImportOptions options;
    options.calendarName = "Fails";
    NSError error;
    EXPECT_FALSE(EKICalendarImportFile(store, file("boom.ics", "Boom"), options, nullptr, &error));
    EXPECT_NE(error.localizedDescription.find("refused"), std::string::npos) << error.localizedDescription;
    EXPECT_FALSE(listed(store, "Fails"));
    EXPECT_TRUE(calendarsInFile("Fails").empty());
    for (auto& list : store->calendarsForEntityType(EKEntityTypeReminder)) EXPECT_NE(list->title, "Fails");

    EKICalendarImportResult result;
    ASSERT_TRUE(EKICalendarImportFile(store, file("fine.ics", "Also fine"), options, &result, &error))
        << error.localizedDescription;
    EXPECT_TRUE(result.madeCalendar);
    EXPECT_TRUE(result.madeReminderList);
    EXPECT_EQ(calendarsInFile("Fails"), std::vector<std::string>{"Fails:2"});
}
