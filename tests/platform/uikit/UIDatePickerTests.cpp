// The date picker keeps its date inside the limits and shows whole minutes on its interval.
#include <gtest/gtest.h>
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIPickerView.h"

namespace {

NSDate at(double t) { return NSDate::dateWithTimeIntervalSinceReferenceDate(t); }

TEST(UIDatePicker, DateStaysBetweenTheLimits) {
    struct Case {
        const char* name;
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
        p->setDate(at(c.set));
        EXPECT_EQ(p->date().timeIntervalSinceReferenceDate(), c.expect);
    }
}

TEST(UIDatePicker, NewLimitsMoveTheDate) {
    auto p = std::make_shared<UIDatePicker>();
    p->setDate(at(100));
    p->setMinimumDate(at(200));
    EXPECT_EQ(p->date(), at(200));
    p->setMaximumDate(at(150)); // now the limits make no sense: the date stays
    EXPECT_EQ(p->date(), at(200));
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
    p->spinToDate(at(midnightUTC + 60)); // the same wheel position
    EXPECT_EQ(changes, 1);
    p->setMaximumDate(at(midnightUTC + 600));
    p->spinToDate(at(midnightUTC + 3600));
    EXPECT_EQ(p->date(), at(midnightUTC + 600)) << "the wheels spring back to the maximum";
    EXPECT_EQ(changes, 2);
    p->setEnabled(false);
    EXPECT_FALSE(p->spinToDate(at(midnightUTC)));
}

TEST(UIDatePicker, IntervalsAndCountDown) {
    auto p = std::make_shared<UIDatePicker>();
    for (long bad : {0L, 7L, 45L, -5L}) {
        p->setMinuteInterval(bad);
        EXPECT_EQ(p->minuteInterval(), 1) << bad;
    }
    p->setMinuteInterval(5);
    p->datePickerMode = UIDatePickerModeCountDownTimer;
    p->setCountDownDuration(7 * 60 + 59);
    EXPECT_EQ(p->countDownDuration(), 5 * 60);
    p->setCountDownDuration(48 * 3600);
    EXPECT_EQ(p->countDownDuration(), 23 * 3600 + 55 * 60);
    p->setCountDownDuration(-1);
    EXPECT_EQ(p->countDownDuration(), 0);
    p->setCountDownDuration(55 * 60);
    EXPECT_EQ(p->frame().size.height, 216);
    EXPECT_EQ(p->accessibilityText(), "0 h 55 min") << "count-down shows hours and minutes";
}

TEST(UIDatePicker, TextShowsTheWheelsInTheLocaleAndZone) {
    auto p = std::make_shared<UIDatePicker>();
    p->locale = NSLocale::localeWithLocaleIdentifier("en_US");
    p->timeZone = NSTimeZone::timeZoneWithName("Asia/Tokyo");
    p->setDate(at(0)); // 2001-01-01 09:00 in Tokyo
    p->datePickerMode = UIDatePickerModeDate;
    EXPECT_EQ(p->accessibilityText(), "Jan 1, 2001");
    p->datePickerMode = UIDatePickerModeTime;
    EXPECT_NE(p->accessibilityText().find("9:00"), std::string::npos) << p->accessibilityText();
}

struct Wheels : UIPickerViewDataSource, UIPickerViewDelegate {
    std::vector<long> rows{5, 3};
    std::vector<std::string> selected;
    long numberOfComponentsInPickerView(UIPickerView&) override { return long(rows.size()); }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long c) override { return rows[size_t(c)]; }
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView&, long r, long c) override {
        return std::to_string(c) + "/" + std::to_string(r);
    }
    void pickerViewDidSelectRowInComponent(UIPickerView&, long r, long c) override {
        selected.push_back(std::to_string(c) + "/" + std::to_string(r));
    }
};

TEST(UIPickerView, SelectionSurvivesReloadsWhileTheRowExists) {
    Wheels w;
    auto p = std::make_shared<UIPickerView>();
    p->dataSource = &w;
    p->delegate = &w;
    p->selectRowInComponentAnimated(4, 0, false);
    p->selectRowInComponentAnimated(9, 1, false); // no such row: ignored
    EXPECT_EQ(p->selectedRowInComponent(0), 4);
    EXPECT_EQ(p->selectedRowInComponent(1), 0);
    EXPECT_TRUE(w.selected.empty()) << "selection from code tells no one";
    w.rows = {2, 0};
    p->reloadAllComponents();
    EXPECT_EQ(p->selectedRowInComponent(0), 1);
    EXPECT_EQ(p->selectedRowInComponent(1), -1);
    EXPECT_EQ(p->selectedRowInComponent(7), -1);
    EXPECT_TRUE(p->spinToRowInComponent(0, 0));
    EXPECT_FALSE(p->spinToRowInComponent(0, 1));
    EXPECT_EQ(w.selected, (std::vector<std::string>{"0/0"}));
    EXPECT_EQ(p->accessibilityText(), "0/0 | ");
}

} // namespace
