// The calendar chooser: what it lists in each display style and entity type, how taps change
// the selection in each selection style, and what Done and Cancel tell the delegate.
#include "EventScreensFixture.h"
#include "eventkitui/EKCalendarChooser.h"

namespace {

// Writes every callback as a word into one list, so that a single comparison checks which calls
// came, how many and in what order.
class Recorder : public EKCalendarChooserDelegate {
public:
    std::vector<std::string> calls;
    void calendarChooserSelectionDidChange(EKCalendarChooser&) override { calls.push_back("change"); }
    void calendarChooserDidFinish(EKCalendarChooser&) override { calls.push_back("finish"); }
    void calendarChooserDidCancel(EKCalendarChooser&) override { calls.push_back("cancel"); }
};

class CalendarChooser : public EventScreensFixture {
protected:
    // The store comes from the base fixture. The chooser gets the plain address of the recorder,
    // which is a member of the fixture, so a chooser must not call its delegate after the test
    // object is gone. The delegate is set before any selection is made, so calls made by later
    // setters would be recorded too.
    Ref<EKCalendarChooser> chooser(EKCalendarChooserSelectionStyle selection, EKCalendarChooserDisplayStyle display,
                                   EKEntityType type = EKEntityTypeEvent) {
        auto c = std::make_shared<EKCalendarChooser>();
        c->initWithSelectionStyleDisplayStyleEntityTypeEventStore(selection, display, type, store);
        c->delegate = &recorder;
        return c;
    }
    static std::vector<std::string> titles(const std::vector<Ref<EKCalendar>>& calendars) {
        std::vector<std::string> out;
        for (const auto& c : calendars) out.push_back(c->title);
        return out;
    }
    // Runs the sections together into one list, so a test that compares it checks the order of the
    // calendars but not where one section ends and the next begins.
    static std::vector<std::string> listed(EKCalendarChooser& c) {
        std::vector<std::string> out;
        for (const auto& section : c.sections())
            for (const auto& cal : section) out.push_back(cal->title);
        return out;
    }
    // Taps the listed calendar of that title.
    static bool tap(EKCalendarChooser& c, const std::string& title) {
        // The row is looked up in the chooser but tapped on the screen, so the chooser has to be
        // shown first. The first calendar with the title is the one tapped, and a title that is
        // not listed gives false without a tap.
        const auto& sections = c.sections();
        for (size_t s = 0; s < sections.size(); ++s)
            for (size_t r = 0; r < sections[s].size(); ++r)
                if (sections[s][r]->title == title) return bool(UIAutomation::tapRow((long)s, (long)r));
        return false;
    }
    Recorder recorder;
};

// Birthdays is the calendar that tells the two display styles apart: it is listed among all
// calendars and missing among the writable ones. The reminder case shows that the entity type
// changes both the list and the screen's title.
TEST_F(CalendarChooser, ListsByDisplayStyleAndEntityType) {
    struct Case {
        EKCalendarChooserDisplayStyle display;
        EKEntityType type;
        std::vector<std::string> listed;
        std::string title;
    } cases[] = {
        {EKCalendarChooserDisplayAllCalendars, EKEntityTypeEvent, {"Calendar", "Work", "Birthdays"}, "Calendars"},
        {EKCalendarChooserDisplayWritableCalendarsOnly, EKEntityTypeEvent, {"Calendar", "Work"}, "Calendars"},
        {EKCalendarChooserDisplayWritableCalendarsOnly, EKEntityTypeReminder, {"Reminders"}, "Lists"},
    };
    for (const auto& c : cases) {
        auto ch = chooser(EKCalendarChooserSelectionStyleSingle, c.display, c.type);
        show(ch);
        EXPECT_EQ(listed(*ch), c.listed);
        EXPECT_EQ(ch->title(), c.title);
        // The sections above are the chooser's own data; this checks that the same titles reach
        // the screen.
        for (const auto& t : c.listed) EXPECT_TRUE(screenShows(t)) << t;
    }
}

// In the single style a tap moves the choice, in the multiple style it toggles the tapped
// calendar. For the taps Work, Birthdays, Work the selection goes from Work to Work and Birthdays,
// then to Birthdays alone, which makes three changes.
TEST_F(CalendarChooser, TapsChangeTheSelectionBySelectionStyle) {
    struct Case {
        EKCalendarChooserSelectionStyle style;
        std::vector<std::string> taps;
        std::vector<std::string> selected;
        size_t changes;
    } cases[] = {
        {EKCalendarChooserSelectionStyleSingle, {"Work"}, {"Work"}, 1},
        {EKCalendarChooserSelectionStyleSingle, {"Work", "Calendar"}, {"Calendar"}, 2},
        {EKCalendarChooserSelectionStyleSingle, {"Work", "Work"}, {"Work"}, 1}, // a tap on the chosen one changes nothing
        {EKCalendarChooserSelectionStyleMultiple, {"Work", "Birthdays"}, {"Work", "Birthdays"}, 2},
        {EKCalendarChooserSelectionStyleMultiple, {"Work", "Birthdays", "Work"}, {"Birthdays"}, 3},
    };
    for (const auto& c : cases) {
        // The recorder is shared by all cases, so the calls of the case before are dropped before
        // counting.
        recorder.calls.clear();
        auto ch = chooser(c.style, EKCalendarChooserDisplayAllCalendars);
        show(ch);
        for (const auto& t : c.taps) ASSERT_TRUE(tap(*ch, t)) << t;
        EXPECT_EQ(titles(ch->selectedCalendars()), c.selected);
        // Compares with a list of that many "change" words, so a stray "finish" or "cancel" fails
        // as well as a wrong count.
        EXPECT_EQ(recorder.calls, std::vector<std::string>(c.changes, "change"));
        for (long s = 0; s < (long)ch->sections().size(); ++s)
            for (long r = 0; r < (long)ch->sections()[s].size(); ++r) {
                // Goes over every row, not just the tapped ones, so that a check mark left behind
                // on a calendar no longer chosen is noticed. The index path takes the row first
                // and the section second.
                auto cell = ch->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, s));
                ASSERT_TRUE(cell);
                const bool on = cell->accessoryType == UITableViewCellAccessoryCheckmark;
                const std::string& t = ch->sections()[s][r]->title;
                EXPECT_EQ(on, std::find(c.selected.begin(), c.selected.end(), t) != c.selected.end()) << t;
            }
    }
}

// Birthdays is not listed among the writable calendars, so it drops out in both styles. The single
// style then keeps the first calendar left, Work, and ignores the rest. The multiple style keeps
// the given order, Work before Calendar, and takes the repeated Work once.
TEST_F(CalendarChooser, GivenSelectionKeepsOnlyListedCalendars) {
    auto single = chooser(EKCalendarChooserSelectionStyleSingle, EKCalendarChooserDisplayWritableCalendarsOnly);
    single->setSelectedCalendars({readOnly, work, home});
    EXPECT_EQ(titles(single->selectedCalendars()), std::vector<std::string>{"Work"});
    auto multiple = chooser(EKCalendarChooserSelectionStyleMultiple, EKCalendarChooserDisplayWritableCalendarsOnly);
    multiple->setSelectedCalendars({readOnly, work, home, work});
    EXPECT_EQ(titles(multiple->selectedCalendars()), (std::vector<std::string>{"Work", "Calendar"}));
}

TEST_F(CalendarChooser, DoneAndCancelShowOnlyWhenAskedAndTellTheDelegate) {
    auto plain = chooser(EKCalendarChooserSelectionStyleSingle, EKCalendarChooserDisplayAllCalendars);
    show(plain);
    // Without the two setters neither button is there to tap, so both taps have to fail.
    EXPECT_FALSE(UIAutomation::tapBarButton("Done"));
    EXPECT_FALSE(UIAutomation::tapBarButton("Cancel"));

    auto ch = chooser(EKCalendarChooserSelectionStyleSingle, EKCalendarChooserDisplayAllCalendars);
    ch->setShowsDoneButton(true);
    ch->setShowsCancelButton(true);
    ch->setSelectedCalendars({work});
    show(ch);
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    // The list holds nothing but the two taps: setting the selection from code, although the
    // delegate was already in place, is not reported as a change.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"cancel", "finish"}));
    // Cancel does not undo the selection; the chooser only tells its delegate and leaves the rest
    // to it.
    EXPECT_EQ(titles(ch->selectedCalendars()), std::vector<std::string>{"Work"});
}

} // namespace
