#pragma once
// UIDatePicker: wheels for a time, a date, both, or a count-down duration. The date always
// stays between minimumDate and maximumDate when both bounds make sense.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "uikit/UIControl.h"

class NSLocale;
class NSTimeZone;
class NSCalendar;

enum UIDatePickerMode {
    UIDatePickerModeTime,
    UIDatePickerModeDate,
    UIDatePickerModeDateAndTime,
    UIDatePickerModeCountDownTimer,
};

// One wheel as it shows: the rows around the selected one (the middle entry; "" where the
// wheel has no row) and its share of the picker's width.
struct UIDatePickerWheel {
    std::vector<std::string> rows;
    CGFloat weight = 1;
    // What a row of the wheel stands for: `step` of `unit`, turning within the next larger unit
    // when it `wraps` (the minutes within the hour). The half of the day turns by 12 hours.
    NSCalendarUnit unit = NSCalendarUnitDay;
    NSInteger step = 1;
    bool wraps = false;
};

class UIDatePicker : public UIControl {
public:
    explicit UIDatePicker(CGRect frame = CGRectZero);
    void setFrame(CGRect frame) override; // the wheels have a fixed height

    UIDatePickerMode datePickerMode = UIDatePickerModeDateAndTime;
    // Null means the current locale, default time zone and current calendar.
    Ref<NSLocale> locale;
    Ref<NSTimeZone> timeZone;
    Ref<NSCalendar> calendar;

    NSDate date() const { return date_; }
    // From code: no event is sent; the date is pinned into the limits.
    void setDate(NSDate date) { setDateAnimated(date, false); }
    void setDateAnimated(NSDate date, bool animated);
    const std::optional<NSDate>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<NSDate> date);
    const std::optional<NSDate>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<NSDate> date);

    // Minutes between the rows of the minute wheel: 1 to 30, dividing 60. Other values are
    // refused (the interval stays) and logged.
    long minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(long interval);
    // Seconds, for the count-down mode: 0 to 23:59, in steps of the minute interval.
    NSTimeInterval countDownDuration() const { return countDownDuration_; }
    void setCountDownDuration(NSTimeInterval duration);

    // The person turns the wheels to `date`: the wheels show whole minutes on the interval, then
    // spring back into the limits; value changed is sent when the date changed.
    bool spinToDate(NSDate date);
    bool spinToCountDownDuration(NSTimeInterval duration);
    // The person turns wheel `wheel` (as wheels() lists them) by `rows` rows, down the wheel
    // when positive; through spinToDate. False for a wheel that does not exist.
    bool spinWheelByRows(size_t wheel, long rows);

    std::string accessibilityText() const override;
    // The wheels of the mode in the locale's order (month, day and year for a date; hour,
    // minute and the half of the day when the locale writes 12 hours; the day, hour and minute
    // for date and time; hours and minutes of a count-down), each with `around` rows above and
    // below the selected one.
    std::vector<UIDatePickerWheel> wheels(long around = 2) const;

private:
    Ref<NSCalendar> wheelCalendar() const;
    NSDate clamped(NSDate date) const;
    NSDate onMinuteWheel(NSDate date) const;

    NSDate date_;
    std::optional<NSDate> minimumDate_;
    std::optional<NSDate> maximumDate_;
    long minuteInterval_ = 1;
    NSTimeInterval countDownDuration_ = 0;
};
