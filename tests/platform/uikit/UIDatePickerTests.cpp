// The date picker keeps its date inside the limits and shows whole minutes on its interval.
#include <gtest/gtest.h>
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIPickerView.h"

namespace {

// Drives the date picker and the plain wheel view without a screen and compares what they report.
// Setters act as program code and the spin calls as the user's hand; a spin can send a change
// event or call the delegate, and it returns false when refused. Each test builds its own
// controls, so no state passes between tests. Most times are seconds from the reference date,
// 2001-01-01 00:00 UTC, while the wheel table counts from 1970.
NSDate at(double t) { return NSDate::dateWithTimeIntervalSinceReferenceDate(t); }

TEST(UIDatePicker, DateStaysBetweenTheLimits) {
    struct Case {
        const char* name;
        // An empty limit means its setter is not called at all, so the case runs with that side as
        // a new picker has it.
        std::optional<double> min, max;
        double set, expect;
    };
    const Case cases[] = {
        {"no limits", std::nullopt, std::nullopt, 5000, 5000},
        {"below the minimum", 1000.0, 9000.0, 500, 1000},
        {"above the maximum", 1000.0, 9000.0, 9500, 9000},
        {"inside", 1000.0, 9000.0, 4000, 4000},
        {"minimum only", 1000.0, std::nullopt, -7, 1000},
        {"limits the wrong way round are ignored", 9000.0, 1000.0, 5000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = std::make_shared<UIDatePicker>();
        if (c.min) p->setMinimumDate(at(*c.min));
        if (c.max) p->setMaximumDate(at(*c.max));
        // The limits are already in place here, so it is setDate that clamps: 500 becomes 1000 and
        // 9500 becomes 9000. The next test takes the other order.
        p->setDate(at(c.set));
        EXPECT_EQ(p->date().timeIntervalSinceReferenceDate(), c.expect);
    }
}

TEST(UIDatePicker, NewLimitsMoveTheDate) {
    auto p = std::make_shared<UIDatePicker>();
    p->setDate(at(100));
    // The date of 100 now lies below the minimum, so the setter itself raises it to 200.
    p->setMinimumDate(at(200));
    EXPECT_EQ(p->date(), at(200));
    p->setMaximumDate(at(150)); // now the limits make no sense: the date stays
    EXPECT_EQ(p->date(), at(200));
    // Without the minimum, 150 is a valid maximum on its own, so the date drops from 200 to 150
    // with no call to setDate.
    p->setMinimumDate(std::nullopt);
    EXPECT_EQ(p->date(), at(150));
}

TEST(UIDatePicker, SpinningShowsWholeLocalMinutesOnTheInterval) {
    auto p = std::make_shared<UIDatePicker>();
    p->timeZone = NSTimeZone::timeZoneWithName("Asia/Kolkata"); // UTC+5:30
    ASSERT_TRUE(p->timeZone);
    p->setMinuteInterval(15);
    int changes = 0;
    p->addTargetActionForControlEvents(nullptr, [&](UIControl*) { changes++; }, UIControlEventValueChanged);
    // 00:07:30 UTC is 05:37:30 in Kolkata: the wheel shows 05:30, which is 00:00 UTC.
    double midnightUTC = 86400.0 * 100;
    ASSERT_TRUE(p->spinToDate(at(midnightUTC + 7 * 60 + 30)));
    EXPECT_EQ(p->date(), at(midnightUTC));
    EXPECT_EQ(changes, 1);
    // 00:01 UTC is 05:31 in Kolkata, which falls back to 05:30. The date does not change, so no
    // second event is sent.
    p->spinToDate(at(midnightUTC + 60)); // the same wheel position
    EXPECT_EQ(changes, 1);
    p->setMaximumDate(at(midnightUTC + 600));
    // 01:00 UTC is on the interval but past the maximum of 00:10 UTC. The limit wins over the
    // interval: the result is 05:40 local time, which is no multiple of 15, and it counts as one
    // change.
    p->spinToDate(at(midnightUTC + 3600));
    EXPECT_EQ(p->date(), at(midnightUTC + 600)) << "the wheels spring back to the maximum";
    EXPECT_EQ(changes, 2);
    p->setEnabled(false);
    EXPECT_FALSE(p->spinToDate(at(midnightUTC)));
}

TEST(UIDatePicker, IntervalsAndCountDown) {
    auto p = std::make_shared<UIDatePicker>();
    // An interval must be positive and divide the hour evenly, or the minute wheel could not go
    // round in equal steps. 60 / 7 and 60 / 45 leave a remainder; -5 divides 60 but has the wrong
    // sign.
    for (long bad : {0L, 7L, 45L, -5L}) {
        p->setMinuteInterval(bad);
        EXPECT_EQ(p->minuteInterval(), 1) << bad;
    }
    p->setMinuteInterval(5);
    p->datePickerMode = UIDatePickerModeCountDownTimer;
    // 479 seconds are cut down, not rounded, to the interval: 7 min 59 s gives 5 min.
    p->setCountDownDuration(7 * 60 + 59);
    EXPECT_EQ(p->countDownDuration(), 5 * 60);
    // Two days are too long for the wheels, so the value stops at the last five-minute step below
    // 24 hours, 23 h 55 min.
    p->setCountDownDuration(48 * 3600);
    EXPECT_EQ(p->countDownDuration(), 23 * 3600 + 55 * 60);
    p->setCountDownDuration(-1);
    EXPECT_EQ(p->countDownDuration(), 0);
    p->setCountDownDuration(55 * 60);
    // No frame was ever set, so 216 points is the height the picker takes by itself.
    EXPECT_EQ(p->frame().size.height, 216);
    EXPECT_EQ(p->accessibilityText(), "0 h 55 min") << "count-down shows hours and minutes";
}

TEST(UIDatePicker, TextShowsTheWheelsInTheLocaleAndZone) {
    auto p = std::make_shared<UIDatePicker>();
    // Locale and zone are both fixed so that the text does not depend on the machine that runs the
    // test.
    p->locale = NSLocale::localeWithLocaleIdentifier("en_US");
    p->timeZone = NSTimeZone::timeZoneWithName("Asia/Tokyo");
    p->setDate(at(0)); // 2001-01-01 09:00 in Tokyo
    p->datePickerMode = UIDatePickerModeDate;
    EXPECT_EQ(p->accessibilityText(), "Jan 1, 2001");
    p->datePickerMode = UIDatePickerModeTime;
    // A search instead of an exact match leaves open how the day half is written around the time.
    EXPECT_NE(p->accessibilityText().find("9:00"), std::string::npos) << p->accessibilityText();
}

struct Wheels : UIPickerViewDataSource, UIPickerViewDelegate {
    // The test changes these counts to stand for new data; the picker takes them up at
    // reloadAllComponents.
    std::vector<long> rows{5, 3};
    std::vector<std::string> selected;
    long numberOfComponentsInPickerView(UIPickerView&) override { return long(rows.size()); }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long c) override { return rows[size_t(c)]; }
    // Titles read component first, then row, the reverse of the argument order. The selection log
    // uses the same form.
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView&, long r, long c) override {
        return std::to_string(c) + "/" + std::to_string(r);
    }
    void pickerViewDidSelectRowInComponent(UIPickerView&, long r, long c) override {
        selected.push_back(std::to_string(c) + "/" + std::to_string(r));
    }
};

TEST(UIPickerView, SelectionSurvivesReloadsWhileTheRowExists) {
    // Declared before the picker and so destroyed after it, because the picker is handed its plain
    // address.
    Wheels w;
    auto p = std::make_shared<UIPickerView>();
    p->dataSource = &w;
    p->delegate = &w;
    p->selectRowInComponentAnimated(4, 0, false);
    p->selectRowInComponentAnimated(9, 1, false); // no such row: ignored
    EXPECT_EQ(p->selectedRowInComponent(0), 4);
    EXPECT_EQ(p->selectedRowInComponent(1), 0);
    EXPECT_TRUE(w.selected.empty()) << "selection from code tells no one";
    // The first wheel shrinks from 5 rows to 2, so its selected row 4 moves to the last one left,
    // 1. The second has no rows, which reads as -1, the same answer as for component 7, which does
    // not exist.
    w.rows = {2, 0};
    p->reloadAllComponents();
    EXPECT_EQ(p->selectedRowInComponent(0), 1);
    EXPECT_EQ(p->selectedRowInComponent(1), -1);
    EXPECT_EQ(p->selectedRowInComponent(7), -1);
    EXPECT_TRUE(p->spinToRowInComponent(0, 0));
    // Component 1 is empty, so even row 0 is refused and the delegate hears nothing.
    EXPECT_FALSE(p->spinToRowInComponent(0, 1));
    EXPECT_EQ(w.selected, (std::vector<std::string>{"0/0"}));
    // The empty wheel still gets its place after the separator, with no text.
    EXPECT_EQ(p->accessibilityText(), "0/0 | ");
}

// The wheels show the picker's own state in its locale: the order of the date's fields, the
// 12- or 24-hour clock, the minute interval, and days and months that turn over at their end.
TEST(UIDatePicker, WheelsFollowTheModeLocaleAndInterval) {
    using Wheels = std::vector<std::vector<std::string>>;
    struct Case {
        const char* locale;
        UIDatePickerMode mode;
        Wheels wheels; // one row above, the selected row, one row below
    };
    // Sunday 31 March 2024, 21:07 UTC; minute interval 5; a count-down of 1 h 30 min.
    const Case cases[] = {
        {"en_US", UIDatePickerModeDate, {{"February", "March", "April"}, {"30", "31", "1"}, {"2023", "2024", "2025"}}},
        {"ja_JP", UIDatePickerModeDate, {{"2023年", "2024年", "2025年"}, {"2月", "3月", "4月"}, {"30日", "31日", "1日"}}},
        {"de_DE", UIDatePickerModeDate, {{"30", "31", "1"}, {"Februar", "März", "April"}, {"2023", "2024", "2025"}}},
        {"en_US", UIDatePickerModeTime, {{"8", "9", "10"}, {"00", "05", "10"}, {"AM", "PM", ""}}},
        {"ja_JP", UIDatePickerModeTime, {{"20", "21", "22"}, {"00", "05", "10"}}},
        {"en_US", UIDatePickerModeDateAndTime,
         {{"Sat, Mar 30", "Sun, Mar 31", "Mon, Apr 1"}, {"8", "9", "10"}, {"00", "05", "10"}, {"AM", "PM", ""}}},
        {"en_US", UIDatePickerModeCountDownTimer, {{"0 hours", "1 hour", "2 hours"}, {"25 min", "30 min", "35 min"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " mode " + std::to_string(int(c.mode)));
        auto p = std::make_shared<UIDatePicker>();
        p->locale = NSLocale::localeWithLocaleIdentifier(c.locale);
        p->timeZone = NSTimeZone::timeZoneWithName("UTC");
        p->datePickerMode = c.mode;
        p->setMinuteInterval(5);
        p->setDate(NSDate::dateWithTimeIntervalSince1970(1711919220));
        // Both values are set in every mode. The date rows still show March 31 and the last row
        // shows 1 h 30 min, so neither value overwrites the other.
        p->setCountDownDuration(5400);
        Wheels shown;
        // One row on each side gives three entries with the selection in the middle: 21:07 at
        // interval 5 gives 00, 05, 10. Wheels that do not turn over fill the missing place with an
        // empty string, as below PM.
        for (auto& w : p->wheels(1)) shown.push_back(w.rows);
        EXPECT_EQ(shown, c.wheels);
    }
    auto first = std::make_shared<UIDatePicker>();
    first->locale = NSLocale::localeWithLocaleIdentifier("en_US");
    first->datePickerMode = UIDatePickerModeCountDownTimer;
    first->setCountDownDuration(0);
    // With two rows on each side the selection sits at index 2, so index 1 is the row directly
    // above zero hours.
    EXPECT_EQ(first->wheels(2).front().rows[1], "") << "no row above zero hours";
}

} // namespace
