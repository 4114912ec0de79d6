// The older reminder editor, opened from the older list's row: its seven sections and the two
// switches, the place rows, leave and arrive, Due at the due date, edits of title and notes,
// the older priorities and Delete at once.
#include <gtest/gtest.h>
#include "Classes/reminder/EditCell.h"
#include "Classes/reminder/MyDateTimePickerViewController.h"
#include "Classes/reminder/MyReminderEditViewController.h"
#include "Classes/reminder/PlacemarksListViewController.h"
#include "Classes/reminder/PriorityViewController.h"
#include "Classes/reminder/ReminderListViewController.h"
#include "Classes/reminder/StructuredLocationViewController.h"
#include "app/Classes/reminder/OlderReminderFixture.h"
#include "corelocation/CLGeocoder.h"
#include "corelocation/CLLocation.h"
#include "uikit/UIColor.h"
#include "uikit/UITextView.h"

namespace {

using Editor = MyReminderEditViewController;

// Each test starts from a saved reminder and goes through the list to the editor, which is
// presented in its own navigation controller. Checks then read the editor's rows, its reminder or
// what the store holds.
class OlderEditorTest : public OlderReminderTest {
protected:
    // The older list over `r` alone and the editor of its row.
    Editor* openEditorOf(const Ref<EKReminder>& r) {
        // Committed before the app starts, so the list's first fetch finds it and row 0 is sure to
        // be this reminder.
        EXPECT_TRUE(store_->saveReminderCommitError(r, true));
        startOlder();
        list_ = std::make_shared<ReminderListViewController>();
        list_->initWithStyle(UITableViewStylePlain);
        show(list_);
        settleList();
        EXPECT_TRUE(UIAutomation::tapRow(0, 0));
        settleList();
        return shown();
    }
    // Needs list_, so it works only after openEditorOf() has made the list. It waits for the
    // list's fetch and for background threads before the main run loop counts as idle.
    void settleList() {
        EXPECT_TRUE(runMainLoopUntil([&] {
            return !list_->isFetching() && NSThread::runningDetachedThreads() == 0 && NSRunLoop::mainRunLoop().isIdle();
        }, 30));
    }
    // Takes the first controller, not the top one, so the editor is still found when a picker is
    // pushed over it. The result is null once the editor has been dismissed.
    Editor* shown() {
        auto* nav = dynamic_cast<UINavigationController*>(list_->presentedViewController());
        return nav ? dynamic_cast<Editor*>(nav->viewControllers().front().get()) : nullptr;
    }
    // "label|detail|mark" of every row of a section; mark ">" disclosure, "v" check, "s" switch.
    static std::vector<std::string> rows(Editor& e, long section) {
        std::vector<std::string> out;
        UITableView& t = *e.tableView();
        for (long r = 0; r < e.tableViewNumberOfRowsInSection(t, section); ++r) {
            // Built by the editor directly, so rows scrolled out of sight are read too. This can
            // move a switch into the new cell, since a view has only one parent, hence the reload
            // at the end.
            auto cell = e.tableViewCellForRowAtIndexPath(t, NSIndexPath::indexPathForRowInSection(r, section));
            // An accessory view is tested first and wins over the accessory type.
            std::string mark = cell->accessoryView() ? "s"
                               : cell->accessoryType == UITableViewCellAccessoryDisclosureIndicator ? ">"
                               : cell->accessoryType == UITableViewCellAccessoryCheckmark           ? "v"
                                                                                                     : "";
            // A cell without a detail label reads as an empty detail, so "Repeat||" means no
            // detail and no mark.
            out.push_back(cell->textLabel()->text() + "|" + (cell->detailTextLabel() ? cell->detailTextLabel()->text() : "") +
                          "|" + mark);
        }
        // The switches go back into the cells on screen.
        t.reloadData();
        // Lets the reload finish, so that a tap or switch right after this call meets the new
        // cells.
        UIAutomation::waitUntilIdle(5);
        return out;
    }
    using Rows = std::vector<std::string>;
    // Searches the stored reminders, not the editor's object, so it shows what was really saved.
    // The first match wins and none gives null.
    Ref<EKReminder> stored(const std::string& title) {
        for (const auto& r : everyStoredReminder())
            if (r->title == title) return r;
        return nullptr;
    }
    Ref<ReminderListViewController> list_;
};

// A due date alone leaves the day switch off at load; the reminder with a repeat rule in a later
// test starts with it on.
TEST_F(OlderEditorTest, ADueDateWithoutRepeatShowsItsRowsOnlyOnceTheDaySwitchIsOn) {
    auto r = reminder(list("Errands"), "Gym", due(2026, 12, 21, 10, 30));
    r->priority = 3;
    Editor* e = openEditorOf(r);
    ASSERT_NE(e, nullptr);
    UITableView& t = *e->tableView();
    // In order: title, day, location, priority, list, notes and Delete. The section numbers used
    // in these tests follow this order.
    EXPECT_EQ(e->numberOfSectionsInTableView(t), 7);
    EXPECT_EQ(rows(*e, 1), (Rows{"Remind Me On a Day||s"}));
    EXPECT_EQ(rows(*e, 2), (Rows{"Remind Me On a Location||s"}));
    // "Higth" is the spelling the screen itself uses, so it must match exactly.
    EXPECT_EQ(rows(*e, 3), (Rows{"Priority|Higth|>"}));
    EXPECT_EQ(rows(*e, 4), (Rows{"List|Errands|>"}));
    { auto res = UIAutomation::setSwitch("Remind Me On a Day", true); ASSERT_TRUE(res.ok) << res.message << UIAutomation::screenText(); }
    EXPECT_EQ(rows(*e, 1), (Rows{"Remind Me On a Day||s", "Due|2026-12-21|>", "Repeat||"}));
    // Switching off hides the two extra rows but leaves the reminder's due date, with its hour 10,
    // as it was.
    ASSERT_TRUE(UIAutomation::setSwitch("Remind Me On a Day", false));
    EXPECT_EQ(rows(*e, 1).size(), 1u);
    ASSERT_TRUE(e->theReminder->dueDateComponents);
    EXPECT_EQ(e->theReminder->dueDateComponents->hour, 10);

    // The text cells have no label; Delete is centred on dark red.
    auto title = std::dynamic_pointer_cast<EditCell>(t.cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->label, nullptr);
    EXPECT_EQ(title->textView->text(), "Gym");
    auto del = e->tableViewCellForRowAtIndexPath(t, NSIndexPath::indexPathForRowInSection(0, 6));
    EXPECT_EQ(del->textLabel()->text(), "Delete");
    EXPECT_EQ(del->textLabel()->textAlignment, UITextAlignmentCenter);
    CGFloat red = 0, green = 0, blue = 0, alpha = 0;
    ASSERT_TRUE(del->contentView()->backgroundColor->getRedGreenBlueAlpha(&red, &green, &blue, &alpha));
    // 0.75, 0 and 1 are exact in binary floating point, so comparing them for equality is sound
    // here.
    EXPECT_EQ(std::vector<double>({red, green, blue, alpha}), std::vector<double>({0.75, 0, 0, 1}));
}

TEST_F(OlderEditorTest, TheLocationRowsAndLeaveAndArrive) {
    // shown holds the rows once the switch is on, and afterArrive the same rows after a tap on
    // "When I Arrive". Without an alarm the tap changes nothing, so both lists are equal. With
    // one, the check moves from leave to arrive.
    struct Case {
        const char* name;
        bool alarm, place;
        Rows shown, afterArrive;
    } cases[] = {
        {"no alarm", false, false,
         {"Remind Me On a Location||s", "||>", "When I Leave||", "When I Arrive||", "Alert||>"},
         {"Remind Me On a Location||s", "||>", "When I Leave||", "When I Arrive||", "Alert||>"}},
        {"a place left", true, true,
         {"Remind Me On a Location||s", "Home|\xCF\x86:52.5200, \xCE\xBB:13.4050|>", "When I Leave||v", "When I Arrive||",
          "Alert|Custom|>"},
         {"Remind Me On a Location||s", "Home|\xCF\x86:52.5200, \xCE\xBB:13.4050|>", "When I Leave||", "When I Arrive||v",
          "Alert|Custom|>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = reminder(list("Errands"), "Keys");
        if (c.alarm) {
            auto alarm = EKAlarm::alarmWithRelativeOffset(0);
            alarm->structuredLocation = EKStructuredLocation::locationWithTitle("Home");
            // The coordinates are shown with four decimals, so 52.52 reads 52.5200 and 13.405
            // reads 13.4050.
            alarm->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(52.52, 13.405);
            alarm->proximity = EKAlarmProximityLeave;
            r->addAlarm(alarm);
        }
        Editor* e = openEditorOf(r);
        ASSERT_NE(e, nullptr);
        // At load the switch shows whether an alarm has a place.
        EXPECT_EQ(e->isRemindOnLocation, c.place);
        // With a place the switch is already on and the rows are showing, so it is set only in the
        // other case.
        if (!c.place) {
            ASSERT_TRUE(UIAutomation::setSwitch("Remind Me On a Location", true));
        }
        EXPECT_EQ(rows(*e, 2), c.shown);
        // Row 3 counts the switch row as 0, then the place and "When I Leave".
        ASSERT_TRUE(UIAutomation::tapRow(2, 3));
        EXPECT_EQ(rows(*e, 2), c.afterArrive);
        if (c.alarm) {
            ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
            settleList();
            auto s = stored("Keys");
            // Still a single alarm: the tap changed the proximity of the existing one and added
            // none.
            ASSERT_TRUE(s && s->alarms().size() == 1);
            EXPECT_EQ(s->alarms()[0]->proximity, EKAlarmProximityEnter);
        }
        // The test framework sets up and tears down once per test, so the loop does it for each
        // case. Otherwise the first "Keys" would still be stored and the list would have two rows.
        // The last SetUp() pairs with the framework's own final TearDown().
        TearDown();
        SetUp();
    }
}

TEST_F(OlderEditorTest, DueOpensAtTheDueDateAndTitleAndNotesFollowTheirEdits) {
    auto r = reminder(list("Errands"), "Milk", due(2026, 12, 21, 10, 30));
    // The repeat rule is what makes the day switch start on, so the Due row can be tapped without
    // touching the switch.
    r->setRecurrenceRules(
        {EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt)});
    Editor* e = openEditorOf(r);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isRemindOnDate);
    EXPECT_EQ(rows(*e, 1), (Rows{"Remind Me On a Day||s", "Due|2026-12-21|>", "Repeat|Custom|>"}));
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    settleList();
    auto* picker = dynamic_cast<MyDateTimePickerViewController*>(e->navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->title(), "Due");
    // The picker starts at the due date down to the minute, not at the current time.
    EXPECT_EQ(picker->datePicker->date(), local(2026, 12, 21, 10, 30));
    ASSERT_TRUE(UIAutomation::goBack());
    settleList();

    // Section 0 holds the title and 5 the notes. Each is scrolled to first, because the table
    // returns no cell for a row out of sight.
    for (long section : {0L, 5L}) {
        e->tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated(NSIndexPath::indexPathForRowInSection(0, section),
                                                                       UITableViewScrollPositionTop, false);
        UIAutomation::waitUntilIdle(5);
        auto cell = std::dynamic_pointer_cast<EditCell>(e->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, section)));
        ASSERT_TRUE(cell && cell->textView);
        // Typed text goes to the first responder, so the view takes focus before it is emptied and
        // typed into.
        ASSERT_TRUE(cell->textView->becomeFirstResponder());
        cell->textView->setText("");
        // The notes contain quotes and a line break, which must stay in the text and not end the
        // edit.
        ASSERT_TRUE(UIAutomation::typeText(section == 0 ? "Oat milk" : "two \"litres\"\nfrom the shop"));
        // Ends this edit before the loop scrolls on to the next section.
        ASSERT_TRUE(cell->textView->resignFirstResponder());
    }
    // The editor's reminder has the new texts before Done is tapped; the store is read only after
    // it.
    EXPECT_EQ(e->theReminder->title, "Oat milk");
    EXPECT_EQ(e->theReminder->notes, "two \"litres\"\nfrom the shop");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settleList();
    auto s = stored("Oat milk");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->notes, "two \"litres\"\nfrom the shop");
}

TEST_F(OlderEditorTest, ThePriorityPickerRunsFromNoneToHigth) {
    auto r = reminder(list("Errands"), "Milk");
    // Starts at 2, so that the 3 expected at the end must come from the pick.
    r->priority = 2;
    Editor* e = openEditorOf(r);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(3, 0));
    settleList();
    auto* picker = dynamic_cast<PriorityViewController*>(e->navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    // Names and values are paired by position: row 3 is "Higth" and stands for 3.
    EXPECT_EQ(picker->sortedKeys, (std::vector<std::string>{"None", "Low", "Medium", "Higth"}));
    EXPECT_EQ(picker->sortedValues, (std::vector<NSInteger>{0, 1, 2, 3}));
    ASSERT_TRUE(UIAutomation::tapRow(0, 3));
    // This Done belongs to the picker and returns to the editor, whose priority row then shows the
    // pick.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settleList();
    EXPECT_EQ(rows(*e, 3), (Rows{"Priority|Higth|>"}));
    EXPECT_EQ(e->theReminder->priority, 3);
}

TEST_F(OlderEditorTest, DeleteRemovesTheReminderWithoutAsking) {
    auto r = reminder(list("Errands"), "Milk");
    Editor* e = openEditorOf(r);
    ASSERT_NE(e, nullptr);
    // No alert is answered after this tap, yet the editor is gone and the store empty.
    ASSERT_TRUE(UIAutomation::tapRow(6, 0));
    settleList();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_TRUE(storedTitles().empty());
}

} // namespace

namespace {

// Builds a geocoder answer by hand. The address dictionary is updated last, after the fields it is
// made from have been set.
Ref<CLPlacemark> namedPlace(const std::string& name, const std::string& street, const std::string& city,
                            const std::string& country, double lat, double lon) {
    auto p = std::make_shared<CLPlacemark>();
    p->location = CLLocation::initWithLatitudeLongitude(lat, lon);
    p->name = name;
    p->thoroughfare = street;
    p->locality = city;
    p->country = country;
    p->updateAddressDictionary();
    return p;
}

// The place row opens the older picker on the first alarm; a typed address is logged, its list
// is the older one, a pick titles the place with the placemark's name, and Done saves the
// reminder with that place on the same alarm, never a second one.
TEST_F(OlderEditorTest, ThePlaceRowOpensTheOlderPickerAndItsDoneSavesThePlaceOnTheFirstAlarm) {
    // Without an alarm the picker gets a new one; with one it must work on that very object. Both
    // cases end with a single stored alarm.
    struct Case {
        const char* name;
        bool alarm;
    } cases[] = {{"no alarm", false}, {"an alarm with a place", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted before the search, so the result is fixed and needs no network: one placemark
        // and no error.
        CLGeocoder::scriptAnswers(
            {{{namedPlace("Town Hall", "Jungfernstieg", "Hamburg", "Germany", 53.5503, 9.9927)}, std::nullopt}});
        auto r = reminder(list("Errands"), "Keys");
        if (c.alarm) {
            auto alarm = EKAlarm::alarmWithRelativeOffset(0);
            // This place has a title but no coordinates; the pick supplies both.
            alarm->structuredLocation = EKStructuredLocation::locationWithTitle("Home");
            alarm->proximity = EKAlarmProximityLeave;
            r->addAlarm(alarm);
        }
        Editor* e = openEditorOf(r);
        ASSERT_NE(e, nullptr);
        if (!c.alarm) {
            ASSERT_TRUE(UIAutomation::setSwitch("Remind Me On a Location", true));
        }
        // Kept to check below that the picker holds this same object and not an equal copy.
        const Ref<EKAlarm> first = c.alarm ? e->theReminder->alarms().front() : nullptr;
        ASSERT_TRUE(UIAutomation::tapRow(2, 1));
        settleList();
        auto* nav = dynamic_cast<UINavigationController*>(e->presentedViewController());
        ASSERT_NE(nav, nullptr);
        auto* picker = dynamic_cast<StructuredLocationViewController*>(nav->viewControllers().front().get());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->theAlarm);
        if (c.alarm) {
            EXPECT_EQ(picker->theAlarm, first);
        } else {
            // The offset of 10 marks the alarm made for a reminder that had none.
            EXPECT_EQ(picker->theAlarm->relativeOffset, 10);
        }

        ASSERT_TRUE(picker->searchStringTextField->becomeFirstResponder());
        picker->searchStringTextField->setText("Jungfernstieg, Hamburg");
        // The address is set directly and only the Return key is typed, which starts the search.
        ASSERT_TRUE(UIAutomation::typeText("\n"));
        settleList();
        EXPECT_TRUE(logged("geocodeAddressString:completionHandler: Completion Handler called!"));
        // The log gives the address and the coordinates to eight decimals, but not the name "Town
        // Hall".
        EXPECT_TRUE(logged("Received placemarks: (\n    \"Jungfernstieg, Hamburg, Germany @ <+53.55030000,+9.99270000>\"\n)"));
        auto* places = dynamic_cast<PlacemarksListViewController*>(nav->topViewController());
        ASSERT_NE(places, nullptr);
        EXPECT_EQ(places->title(), "CLPlacemarks");
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        // Done is tapped twice in this test: here it closes the list of places and returns to the
        // picker, and the later one closes the picker.
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        settleList();
        ASSERT_TRUE(picker->location);
        EXPECT_EQ(picker->location->title, "Town Hall");
        // The row reads the last place taken, its whole address.
        auto row = picker->tableViewCellForRowAtIndexPath(*picker->tableView(), NSIndexPath::indexPathForRowInSection(1, 0));
        // The same pick reads differently in two spots: the place's title is the name, while this
        // row gives street, city and country on separate lines.
        EXPECT_EQ(row->textLabel()->text(), "Jungfernstieg\nHamburg\nGermany");
        EXPECT_EQ(row->detailTextLabel()->text(), "\xCF\x86:53.5503, \xCE\xBB:9.9927");

        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        settleList();
        EXPECT_FALSE(e->presentedViewController());
        // Index 1 is the place row, just below the switch.
        EXPECT_EQ(rows(*e, 2)[1], "Town Hall|\xCF\x86:53.5503, \xCE\xBB:9.9927|>");
        // The editor's own Done is never tapped, so the picker's Done alone must have saved the
        // reminder.
        auto s = stored("Keys");
        ASSERT_TRUE(s);
        ASSERT_EQ(s->alarms().size(), 1u);
        ASSERT_TRUE(s->alarms()[0]->structuredLocation);
        EXPECT_EQ(s->alarms()[0]->structuredLocation->title, "Town Hall");
        if (c.alarm) {
            // The new place replaces the old one, but the alarm keeps its leave setting.
            EXPECT_EQ(s->alarms()[0]->proximity, EKAlarmProximityLeave);
        }
        // Cleared before the next case scripts its own answer, so none is carried over, not even
        // past the end of the test.
        CLGeocoder::clearScriptedAnswers();
        TearDown();
        SetUp();
    }
}

} // namespace
