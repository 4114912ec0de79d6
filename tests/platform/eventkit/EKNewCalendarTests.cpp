// A calendar the import makes is staged with its items: nothing of it reaches the file before the
// commit that writes them, and two stores or imports making one title end with one calendar.
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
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

// Two stores stage one title before either commits: the first commit writes its calendar; the
// second writes nothing (its items were meant for a calendar of their own) and says so, keeps
// its changes until a reset, and then lists the calendar the first wrote.
TEST_F(NewCalendarTest, AStoreMakingATitleAnotherWroteMeanwhileWritesNothing) {
    struct Case {
        bool subscribed;
        const char* items; // the calendar's row in the file after both commits
    };
    for (const Case c : {Case{false, "Same:1"}, Case{true, "Same:0"}}) {
        SCOPED_TRACE(c.subscribed ? "subscribed" : "own");
        Device::useFolder(folder_.path() + (c.subscribed ? "/subscribed" : "/own"));
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        auto a = EKEventStore::make(), b = EKEventStore::make();
        // Both read the calendars before either commits: neither sees the other's.
        auto ca = stageWithEvent(a, "Same", c.subscribed);
        auto cb = stageWithEvent(b, "Same", c.subscribed);
        NSError error;
        ASSERT_TRUE(a->commit(&error)) << error.localizedDescription;
        EXPECT_FALSE(b->commit(&error));
        EXPECT_EQ(error.code, EKErrorCalendarMadeElsewhere);
        EXPECT_EQ(error.localizedDescription, "The calendar \"Same\" was made elsewhere meanwhile; nothing was written.");
        EXPECT_EQ(calendarsInFile("Same"), std::vector<std::string>{c.items});
        EXPECT_TRUE(b->hasPendingChanges());
        if (c.subscribed) {
            EXPECT_EQ(sourcesInFile(EKSourceTypeSubscribed), 1);
        }
        b->reset();
        ASSERT_TRUE(listed(b, "Same"));
        EXPECT_EQ(listed(b, "Same")->rowID, ca->rowID);
        EXPECT_EQ(cb->rowID, 0);
    }
}

// Two processes import one file at once into a calendar that neither finds, ten rounds each
// for a calendar of one's own and for a subscription: one calendar. The import that made it
// says so; the other says it came into the calendar that was there, its items copies of the
// UIDs the calendar holds (or, for a subscription, a refresh to the same items).
TEST_F(NewCalendarTest, TwoImportsMakingOneCalendarAtOnceEndInOneCalendarWithTheCopiesTold) {
    constexpr long kEvents = 1500;
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    for (long i = 0; i < kEvents; ++i)
        ics += "BEGIN:VEVENT\r\nUID:trip" + std::to_string(i) + "@test\r\nDTSTART:202603" +
               std::to_string(10 + i % 18) + "T" + std::to_string(10 + i % 9) + "0000Z\r\nSUMMARY:Leg " +
               std::to_string(i) + "\r\nEND:VEVENT\r\n";
    ics += "END:VCALENDAR\r\n";
    ASSERT_FALSE(EKEventStore::make()->calendars().empty()); // the store file is made
    struct Outcome {
        char ok = 0, made = 0, refreshed = 0;
        long events = 0, copies = 0;
    };
    for (const bool subscribed : {false, true}) {
        for (int round = 0; round < 10; ++round) {
            const std::string name = std::string(subscribed ? "Feed " : "Trip ") + std::to_string(round);
            SCOPED_TRACE(name);
            int go[2], told[2];
            ASSERT_EQ(pipe(go), 0);
            ASSERT_EQ(pipe(told), 0);
            pid_t children[2];
            for (pid_t& child : children) {
                child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    char byte;
                    if (read(go[0], &byte, 1) != 1) _exit(2);
                    EKICalendarImportOptions options;
                    options.calendarName = name;
                    options.subscribed = subscribed;
                    EKICalendarImportResult result;
                    Outcome o;
                    o.ok = EKICalendarImportText(EKEventStore::make(), ics, "trip.ics", options, &result);
                    o.made = result.madeCalendar;
                    o.refreshed = result.refreshed;
                    o.events = result.events;
                    o.copies = result.copies;
                    _exit(write(told[1], &o, sizeof o) == sizeof o ? 0 : 3);
                }
            }
            ASSERT_EQ(write(go[1], "gg", 2), 2);
            Outcome outcomes[2];
            for (Outcome& o : outcomes) ASSERT_EQ(read(told[0], &o, sizeof o), (ssize_t)sizeof o);
            for (pid_t child : children) waitpid(child, nullptr, 0);
            for (int fd : {go[0], go[1], told[0], told[1]}) close(fd);
            EXPECT_EQ(calendarsInFile(name),
                      std::vector<std::string>{name + ":" + std::to_string(subscribed ? kEvents : 2 * kEvents)});
            const Outcome& maker = outcomes[0].made ? outcomes[0] : outcomes[1];
            const Outcome& other = outcomes[0].made ? outcomes[1] : outcomes[0];
            EXPECT_TRUE(maker.ok && maker.made && maker.copies == 0);
            EXPECT_TRUE(other.ok) << "both imports came in";
            EXPECT_FALSE(other.made) << "only one made the calendar";
            EXPECT_EQ(other.events, kEvents);
            EXPECT_EQ(other.copies, subscribed ? 0 : kEvents);
            EXPECT_EQ(bool(other.refreshed), subscribed);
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
