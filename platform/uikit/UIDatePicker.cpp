#include "uikit/UIDatePicker.h"
#include <algorithm>
#include <cmath>
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"

namespace {
constexpr CGFloat kPickerHeight = 216;
constexpr NSTimeInterval kMaxCountDown = 23 * 3600 + 59 * 60;
} // namespace

UIDatePicker::UIDatePicker(CGRect frame) : UIControl(frame), date_(NSDate::date()) { setFrame(frame); }

void UIDatePicker::setFrame(CGRect frame) {
    frame.size.height = kPickerHeight;
    if (frame.size.width == 0) frame.size.width = 320;
    UIControl::setFrame(frame);
}

NSDate UIDatePicker::clamped(NSDate d) const {
    if (minimumDate_ && maximumDate_ && *minimumDate_ > *maximumDate_) return d; // limits make no sense
    if (minimumDate_ && d < *minimumDate_) d = *minimumDate_;
    if (maximumDate_ && d > *maximumDate_) d = *maximumDate_;
    return d;
}

void UIDatePicker::setDateAnimated(NSDate d, bool) {
    date_ = clamped(d);
    setNeedsDisplay();
}

void UIDatePicker::setMinimumDate(std::optional<NSDate> d) {
    minimumDate_ = d;
    date_ = clamped(date_);
    setNeedsDisplay();
}

void UIDatePicker::setMaximumDate(std::optional<NSDate> d) {
    maximumDate_ = d;
    date_ = clamped(date_);
    setNeedsDisplay();
}

void UIDatePicker::setMinuteInterval(long interval) {
    if (interval < 1 || interval > 30 || 60 % interval != 0) {
        NSLogf("UIDatePicker: minute interval %ld refused (1 to 30, dividing 60)", interval);
        return;
    }
    minuteInterval_ = interval;
}

void UIDatePicker::setCountDownDuration(NSTimeInterval duration) {
    if (std::isnan(duration)) duration = 0;
    duration = std::clamp(duration, 0.0, kMaxCountDown);
    NSTimeInterval step = 60.0 * double(minuteInterval_);
    countDownDuration_ = std::floor(duration / step) * step;
    setNeedsDisplay();
}

// The wheels show local whole minutes on the interval: drop the seconds and round the minutes
// down, in the picker's time zone (zones may be off by half or quarter hours).
NSDate UIDatePicker::onMinuteWheel(NSDate d) const {
    if (datePickerMode == UIDatePickerModeDate) return d;
    Ref<NSTimeZone> tz = timeZone ? timeZone : NSTimeZone::defaultTimeZone();
    double offset = tz ? double(tz->secondsFromGMTForDate(d)) : 0.0;
    double step = 60.0 * double(minuteInterval_);
    double local = d.timeIntervalSinceReferenceDate() + offset;
    return NSDate::dateWithTimeIntervalSinceReferenceDate(std::floor(local / step) * step - offset);
}

bool UIDatePicker::spinToDate(NSDate d) {
    if (!isEnabled()) return false;
    NSDate now = clamped(onMinuteWheel(d));
    if (now == date_) return true;
    date_ = now;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

bool UIDatePicker::spinToCountDownDuration(NSTimeInterval duration) {
    if (!isEnabled()) return false;
    NSTimeInterval before = countDownDuration_;
    setCountDownDuration(duration);
    if (countDownDuration_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

std::string UIDatePicker::accessibilityText() const {
    if (datePickerMode == UIDatePickerModeCountDownTimer) {
        long minutes = long(countDownDuration_ / 60);
        return stringWithFormat("%ld h %02ld min", minutes / 60, minutes % 60);
    }
    // The wheels' values as the picker's locale writes them, in its time zone.
    NSDateFormatter f;
    f.setLocale(locale);
    f.setTimeZone(timeZone);
    f.setDateStyle(datePickerMode == UIDatePickerModeTime ? NSDateFormatterNoStyle : NSDateFormatterMediumStyle);
    f.setTimeStyle(datePickerMode == UIDatePickerModeDate ? NSDateFormatterNoStyle : NSDateFormatterShortStyle);
    return f.stringFromDate(date_);
}
