// Place alerts: which moves fire which location alarms, and that a move looks at the location
// alarms of reminders not completed only.
#include <atomic>
#include "EventKitTestFixture.h"
#include "corelocation/CLLocationManager.h"
#include "eventkit/EKLocationAlarmMonitor.h"
#include "foundation/NSRunLoop.h"

namespace {

// Checks place alerts in two layers. The case table calls alertsForMove directly with made-up
// watches, so the circle rules are tested without a store or a device move. The fixture tests save
// reminders, start a monitor on the store and move the device; alerts come back through the prompt
// presenter, which turns them into strings in a list. The monitor does its work on the main run
// loop, so a test has to wait for a move to be checked before it reads the prompts or the
// counters.
constexpr CLLocationCoordinate2D kBerlin{52.5200, 13.4050};

// A point `metres` north of a coordinate.
CLLocationCoordinate2D north(CLLocationCoordinate2D c, double metres) {
    // One degree of latitude is about 111195 m, so 50 m adds about 0.00045 degrees. Longitude
    // stays fixed because the length of its degree changes with latitude.
    return {c.latitude + metres / 111195.0, c.longitude};
}

EKLocationAlarmWatch watch(EKAlarmProximity proximity, double radius = 100) {
    return {"id", "Buy bread", "Bakery", kBerlin, radius, proximity};
}

} // namespace

TEST(EKLocationAlarmMonitorMoveTest, EnteringAndLeavingTheCircle) {
    const auto inside = north(kBerlin, 50), outside = north(kBerlin, 300);
    struct Case {
        const char* name;
        EKAlarmProximity proximity;
        std::optional<CLLocationCoordinate2D> from;
        CLLocationCoordinate2D to;
        bool fires;
    };
    // With the default radius of 100 m, 50 m is inside, and 300 m and 400 m are outside. A missing
    // earlier location counts as outside for an enter alarm, which therefore fires; a leave alarm
    // needs a known point inside first.
    const Case cases[] = {
        {"enter from outside", EKAlarmProximityEnter, outside, inside, true},
        {"enter from no location", EKAlarmProximityEnter, std::nullopt, inside, true},
        {"enter while already inside", EKAlarmProximityEnter, inside, kBerlin, false},
        {"enter: still outside", EKAlarmProximityEnter, outside, north(kBerlin, 400), false},
        {"enter: leaving", EKAlarmProximityEnter, inside, outside, false},
        {"leave from inside", EKAlarmProximityLeave, inside, outside, true},
        {"leave from no location", EKAlarmProximityLeave, std::nullopt, outside, false},
        {"leave: arriving", EKAlarmProximityLeave, outside, inside, false},
    };
    for (const Case& c : cases) {
        auto alerts = EKLocationAlarmMonitor::alertsForMove({watch(c.proximity)}, c.from, c.to);
        EXPECT_EQ(alerts.size(), c.fires ? 1u : 0u) << c.name;
        // EXPECT_EQ carries on after a failure, so this guard keeps alerts[0] from being read out
        // of an empty list.
        if (!alerts.empty()) {
            EXPECT_EQ(alerts[0].title, "Buy bread");
            EXPECT_EQ(alerts[0].message, "Bakery");
        }
    }
    // A wider circle holds a point the default one does not.
    EXPECT_EQ(EKLocationAlarmMonitor::alertsForMove({watch(EKAlarmProximityEnter, 500)}, std::nullopt, outside).size(), 1u);
}

class EKLocationAlarmMonitorTest : public EventKitTest {
protected:
    void SetUp() override {
        EventKitTest::SetUp();
        // Calls done(0) at once, as if the first button had been pressed, so no prompt is left
        // waiting for an answer. The recorded form is "title | message | first button", which the
        // tests compare whole.
        Device::current().setPromptPresenter([this](const std::string& title, const std::string& message,
                                                    const std::vector<std::string>& buttons, std::function<void(int)> done) {
            prompts.push_back(title + " | " + message + " | " + (buttons.empty() ? "" : buttons[0]));
            done(0);
        });
        store = EKEventStore::make();
    }
    // The presenter captures this fixture, so it must be unset before the fixture is destroyed.
    void TearDown() override { Device::current().setPromptPresenter(nullptr); }

    void addReminder(const std::string& title, std::optional<CLLocationCoordinate2D> place,
                     EKAlarmProximity proximity, double radius = 0, bool completed = false) {
        auto r = EKReminder::reminderWithEventStore(store);
        r->title = title;
        r->calendar = store->defaultCalendarForNewReminders();
        auto alarm = EKAlarm::alarmWithRelativeOffset(0);
        alarm->proximity = proximity;
        alarm->structuredLocation = EKStructuredLocation::locationWithTitle("Place of " + title);
        // Without a place the alarm still has a titled location, but no coordinates and so no
        // circle to enter or leave.
        if (place) alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(place->latitude, place->longitude);
        alarm->structuredLocation->radius = radius;
        r->setAlarms({alarm});
        r->setCompleted(completed);
        ASSERT_TRUE(store->saveReminderCommitError(r, true));
    }

    // Moves the device and waits until the monitor checked the move (the list may be fetched
    // first); a stopped monitor checks nothing, so then the move itself is waited for.
    void moveAndWait(const Ref<EKLocationAlarmMonitor>& monitor, CLLocationCoordinate2D to, bool stopped = false) {
        // Taken before the move: read afterwards, it could already include the check being waited
        // for, and the wait would then run out.
        const size_t before = monitor->movesChecked();
        size_t heard = 0;
        int id = CLLocationManager::addMoveObserver([&](auto&&, auto) { ++heard; });
        ASSERT_TRUE(CLLocationManager::moveDeviceTo(to));
        if (stopped) ASSERT_TRUE(runMainLoopUntil([&] { return heard > 0; }, 10));
        else ASSERT_TRUE(runMainLoopUntil([&] { return monitor->movesChecked() > before; }, 10));
        CLLocationManager::removeMoveObserver(id);
    }

    Ref<EKEventStore> store;
    std::vector<std::string> prompts;
};

TEST_F(EKLocationAlarmMonitorTest, MovesAlertForOpenRemindersWithPlacesOnly) {
    addReminder("Bread", kBerlin, EKAlarmProximityEnter);                         // radius 0: 100 m
    addReminder("Done already", kBerlin, EKAlarmProximityEnter, 0, true);        // completed
    addReminder("Nowhere", std::nullopt, EKAlarmProximityEnter);                 // no coordinates
    addReminder("Goodbye", kBerlin, EKAlarmProximityLeave, 1000);                // leave 1 km
    for (int i = 0; i < 30; ++i) addReminder("Timed " + std::to_string(i), std::nullopt, EKAlarmProximityNone);
    auto monitor = EKLocationAlarmMonitor::startWithStore(store);

    // 2000 m is outside both the 100 m and the 1000 m circle, so nothing is entered, and nothing
    // is left. The two watches examined are Bread and Goodbye; the completed reminder, the one
    // without coordinates and the 30 without a proximity are not among them.
    moveAndWait(monitor, north(kBerlin, 2000));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(monitor->watchesExaminedByLastMove(), 2u) << "only the location alarms of open reminders";

    // 80 m is inside both circles. Bread fires on entering; Goodbye waits for leaving, so arriving
    // is silent.
    moveAndWait(monitor, north(kBerlin, 80));
    EXPECT_EQ(prompts, std::vector<std::string>{"Bread | Place of Bread | OK"});

    prompts.clear();
    // Going from 80 m to 1500 m leaves both circles, but only Goodbye has a leave alarm.
    moveAndWait(monitor, north(kBerlin, 1500));
    EXPECT_EQ(prompts, std::vector<std::string>{"Goodbye | Place of Goodbye | OK"});
}

TEST_F(EKLocationAlarmMonitorTest, AReminderSavedLaterIsWatchedAtTheNextMove) {
    auto monitor = EKLocationAlarmMonitor::startWithStore(store);
    // This move is checked while there is nothing to watch, so the alert further down can only
    // come from a reminder picked up after the start. It also puts the device 5000 m out, which
    // makes the move to kBerlin an entry.
    moveAndWait(monitor, north(kBerlin, 5000));
    EXPECT_EQ(monitor->watchesExaminedByLastMove(), 0u);
    addReminder("Bread", kBerlin, EKAlarmProximityEnter);
    moveAndWait(monitor, kBerlin);
    EXPECT_EQ(prompts, std::vector<std::string>{"Bread | Place of Bread | OK"});
    monitor->stop();
    prompts.clear();
    // Going out and back in would fire Bread again if the monitor still listened. The flag makes
    // the helper wait for its own observer, since a stopped monitor does not raise movesChecked.
    moveAndWait(monitor, north(kBerlin, 5000), true);
    moveAndWait(monitor, kBerlin, true);
    EXPECT_TRUE(prompts.empty()) << "a stopped monitor hears no moves";
}
