/*
 * Keeps one date and one count-down duration and presents them as wheels. Setters called from code
 * change the value silently, while the spin methods stand for the person's hand and send value
 * changed when the value differs. A turn of one wheel looks up its unit and step through wheels,
 * moves the date with the calendar and ends in spinToDate, which rounds and then clamps. The rows
 * are not cached: each call to wheels rebuilds them from the mode, locale, time zone and current
 * value.
 */
#include "uikit/UIDatePicker.h"
#include <algorithm>
#include <cmath>
#include "foundation/NSCalendar.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSLog.h"
#include "foundation/NSTimeZone.h"
#include "foundation/NSString.h"
#include "uikit/UIKitLocalizedString.h"

namespace {
constexpr CGFloat kPickerHeight = 216;
// The longest count-down the wheels can show, 23 hours and 59 minutes.
constexpr NSTimeInterval kMaxCountDown = 23 * 3600 + 59 * 60;
} // namespace

// The base constructor cannot reach this class's setFrame override, so it is called again here to
// apply the fixed height and default width.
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
    // A new limit can move the date, and this sends no event.
    date_ = clamped(date_);
    setNeedsDisplay();
}

void UIDatePicker::setMaximumDate(std::optional<NSDate> d) {
    maximumDate_ = d;
    date_ = clamped(date_);
    setNeedsDisplay();
}

void UIDatePicker::setMinuteInterval(long interval) {
    // 15 passes; 7 is refused because 60 % 7 is 4 and its rows would not close the hour. Only the
    // interval changes below: a stored duration is floored to it when next set.
    if (interval < 1 || interval > 30 || 60 % interval != 0) {
        NSLogf("UIDatePicker: minute interval %ld refused (1 to 30, dividing 60)", interval);
        return;
    }
    minuteInterval_ = interval;
}

void UIDatePicker::setCountDownDuration(NSTimeInterval duration) {
    // Must come before the clamp, which would let NaN through because its comparisons are all
    // false.
    if (std::isnan(duration)) duration = 0;
    duration = std::clamp(duration, 0.0, kMaxCountDown);
    NSTimeInterval step = 60.0 * double(minuteInterval_);
    // Rounds down to a whole step: with an interval of 15 the step is 900, so 3000 seconds become
    // 2700. The maximum then becomes 23:45 rather than 23:59.
    countDownDuration_ = std::floor(duration / step) * step;
    setNeedsDisplay();
}

// The wheels show local whole minutes on the interval: drop the seconds and round the minutes
// down, in the picker's time zone (zones may be off by half or quarter hours).
NSDate UIDatePicker::onMinuteWheel(NSDate d) const {
    // The date mode has no minute wheel, so the time of day is kept as it is.
    if (datePickerMode == UIDatePickerModeDate) return d;
    Ref<NSTimeZone> tz = timeZone ? timeZone : NSTimeZone::defaultTimeZone();
    double offset = tz ? double(tz->secondsFromGMTForDate(d)) : 0.0;
    double step = 60.0 * double(minuteInterval_);
    double local = d.timeIntervalSinceReferenceDate() + offset;
    // Rounding happens in local time and the offset is then taken off again. In a zone at +5:45
    // with an interval of 30, local 05:45 becomes 05:30; rounding the GMT value, a whole hour
    // there, would leave it at 05:45.
    return NSDate::dateWithTimeIntervalSinceReferenceDate(std::floor(local / step) * step - offset);
}

bool UIDatePicker::spinToDate(NSDate d) {
    if (!isEnabled()) return false;
    // Rounding comes before clamping, so a limit may hold the date off the interval: with a
    // minimum of 10:07 and an interval of 15, a spin to 10:10 rounds to 10:00 and ends at 10:07.
    NSDate now = clamped(onMinuteWheel(d));
    // The turn was accepted, so this is still true, but no event is sent.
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
    // Compares the stored values after flooring, so a turn that ends in the same step sends
    // nothing.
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
    // The style for the part that the mode does not show is switched off, so the time mode has no
    // date and the date mode no time.
    f.setDateStyle(datePickerMode == UIDatePickerModeTime ? NSDateFormatterNoStyle : NSDateFormatterMediumStyle);
    f.setTimeStyle(datePickerMode == UIDatePickerModeDate ? NSDateFormatterNoStyle : NSDateFormatterShortStyle);
    return f.stringFromDate(date_);
}

namespace {
// Where a field's letter first appears in a date pattern, outside quoted text.
size_t fieldPosition(const std::string& pattern, const std::string& letters) {
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A doubled quote, which stands for a literal one, flips the flag twice and leaves it as
        // it was.
        if (pattern[i] == '\'') quoted = !quoted;
        else if (!quoted && letters.find(pattern[i]) != std::string::npos) return i;
    }
    return std::string::npos;
}
} // namespace

Ref<NSCalendar> UIDatePicker::wheelCalendar() const {
    Ref<NSCalendar> cal = calendar;
    // A calendar set by the owner is used as it stands; only the fallback receives the picker's
    // time zone and locale.
    if (!cal) {
        cal = NSCalendar::currentCalendar();
        cal->setTimeZone(timeZone);
        if (locale) cal->setLocale(locale);
    }
    return cal;
}

bool UIDatePicker::spinWheelByRows(size_t index, long rows) {
    // Asked for the selected rows only: what counts here is each wheel's unit, step and place, so
    // the index follows the locale's order.
    const std::vector<UIDatePickerWheel> all = wheels(0);
    if (index >= all.size()) return false;
    if (rows == 0) return true;
    const UIDatePickerWheel& w = all[index];
    if (datePickerMode == UIDatePickerModeCountDownTimer) {
        long minutes = long(countDownDuration_ / 60);
        if (w.unit == NSCalendarUnitHour) {
            // The hour wheel stops at 0 and 23 and keeps the minutes: five rows down from 22:40
            // ends at 23:40.
            minutes = std::clamp(minutes + rows * 60, minutes % 60, 23 * 60 + minutes % 60);
        } else {
            // The minute wheel wraps without carrying into the hour: 1:45 with an interval of 15,
            // turned two rows, gives 1:15. Adding 60 before the last remainder keeps a turn
            // upwards from going negative.
            const long turned = ((minutes % 60 / w.step + rows) * w.step % 60 + 60) % 60;
            minutes = minutes / 60 * 60 + turned;
        }
        return spinToCountDownDuration(minutes * 60.0);
    }
    Ref<NSCalendar> cal = wheelCalendar();
    NSInteger value = rows * w.step;
    // A step of 12 hours marks the half-day wheel; the ordinary hour wheel has a step of 1.
    if (w.step == 12 && w.unit == NSCalendarUnitHour) {
        // Two rows, the morning above the afternoon: the wheel stops at either end.
        const bool pm = cal->componentFromDate(NSCalendarUnitHour, date_) >= 12;
        if ((pm && rows > 0) || (!pm && rows < 0)) return true;
        // The number of rows is ignored, as there is only one other row to reach.
        value = pm ? -12 : 12;
    }
    // With wrapping, the larger units stay put: ten minutes added to 10:55 gives 10:05, not 11:05.
    const auto turned = cal->dateByAddingUnitValueToDateOptions(w.unit, value, date_,
                                                                w.wraps ? NSCalendarWrapComponents : NSCalendarOptions{});
    return turned ? spinToDate(*turned) : false;
}

std::vector<UIDatePickerWheel> UIDatePicker::wheels(long around) const {
    // A negative count is treated as 0, so the wheels keep at least their selected row.
    around = std::max(0L, around);
    std::vector<UIDatePickerWheel> out;
    if (datePickerMode == UIDatePickerModeCountDownTimer) {
        long minutes = long(countDownDuration_ / 60);
        long step = minuteInterval_;
        UIDatePickerWheel hours{{}, 1, NSCalendarUnitHour, 1, false}, mins{{}, 1, NSCalendarUnitMinute, step, true};
        for (long d = -around; d <= around; ++d) {
            long h = minutes / 60 + d;
            // Hours outside the day become empty rows rather than being skipped, which keeps the
            // selected row in the middle.
            hours.rows.push_back(h < 0 || h > 23 ? ""
                                 : stringWithFormat("%ld %@", h, UIKitLocalizedString(h == 1 ? "hour" : "hours")));
            long m = minutes % 60 / step * step + d * step;
            m = ((m % 60) + 60) % 60;
            mins.rows.push_back(stringWithFormat("%ld %@", m, UIKitLocalizedString("min")));
        }
        return {hours, mins};
    }

    Ref<NSCalendar> cal = wheelCalendar();
    NSDateFormatter f;
    f.setLocale(locale);
    f.setTimeZone(timeZone);
    // Read back from the formatter, so the patterns and the row texts use the same locale.
    Ref<NSLocale> loc = f.locale();
    auto localPattern = [&](const std::string& fields) {
        return NSDateFormatter::dateFormatFromTemplateOptionsLocale(fields, 0, loc);
    };
    // A wheel of `unit` steps around the date, each row written with `pattern`; wrapping wheels
    // turn within the next larger unit, as the fields of a date do.
    auto wheel = [&](NSCalendarUnit unit, NSInteger step, const std::string& pattern, bool wrap, CGFloat weight) {
        UIDatePickerWheel w{{}, weight, unit, step, wrap};
        // All wheels share this one formatter, so the pattern must be set before any row is
        // written.
        f.setDateFormat(pattern);
        for (long d = -around; d <= around; ++d) {
            // The selected row uses the date itself and does not depend on the calendar's
            // arithmetic.
            auto shifted = d == 0 ? std::optional<NSDate>(date_)
                                  : cal->dateByAddingUnitValueToDateOptions(unit, d * step, date_,
                                                                            wrap ? NSCalendarWrapComponents : NSCalendarOptions{});
            w.rows.push_back(shifted ? f.stringFromDate(*shifted) : "");
        }
        return w;
    };
    auto timeWheels = [&]() {
        // The template letter j asks for the locale's preferred hour field; h or K in the answer
        // means a 12-hour clock.
        bool twelveHours = fieldPosition(localPattern("j"), "hK") != std::string::npos;
        // The hour wheel shows bare numbers; the half of the day has a wheel of its own.
        out.push_back(wheel(NSCalendarUnitHour, 1, twelveHours ? "h" : "H", true, 1));
        // The minute wheel shows whole steps of the interval.
        UIDatePickerWheel minutes{{}, 1, NSCalendarUnitMinute, minuteInterval_, true};
        // Rows are computed rather than formatted because a date set from code may lie off the
        // interval: minute 52 with an interval of 15 shows 45, and the next row shows 00.
        NSInteger minute = cal->componentFromDate(NSCalendarUnitMinute, date_);
        for (long d = -around; d <= around; ++d)
            minutes.rows.push_back(stringWithFormat("%02ld", (((minute / minuteInterval_ + d) * minuteInterval_) % 60 + 60) % 60));
        out.push_back(minutes);
        if (twelveHours) {
            // Two rows: the morning, then the afternoon.
            UIDatePickerWheel half{{}, 1, NSCalendarUnitHour, 12, true};
            f.setDateFormat("a");
            bool pm = cal->componentFromDate(NSCalendarUnitHour, date_) >= 12;
            // Only the half-day text of this date is used; it lies twelve hours away, in the other
            // half.
            NSDate noon = cal->dateByAddingUnitValueToDateOptions(NSCalendarUnitHour, pm ? -12 : 12, date_).value_or(date_);
            for (long d = -around; d <= around; ++d) {
                if (d == 0) half.rows.push_back(f.stringFromDate(date_));
                else if (d == (pm ? -1 : 1)) half.rows.push_back(f.stringFromDate(noon));
                else half.rows.push_back("");
            }
            out.push_back(half);
        }
    };

    switch (datePickerMode) {
    case UIDatePickerModeDate: {
        // Month, day and year in the order the locale writes a date.
        std::string pattern = localPattern("yMMMMd");
        // Each wheel is paired with the place of its field in the locale's pattern. "MMMM d, y"
        // gives 0, 5 and 8, so month, day, year; "d MMMM y" puts the day first.
        std::vector<std::pair<size_t, UIDatePickerWheel>> fields = {
            {fieldPosition(pattern, "ML"), wheel(NSCalendarUnitMonth, 1, localPattern("MMMM"), true, 2)},
            {fieldPosition(pattern, "d"), wheel(NSCalendarUnitDay, 1, localPattern("d"), true, 1)},
            {fieldPosition(pattern, "yU"), wheel(NSCalendarUnitYear, 1, localPattern("y"), false, 1.3)},
        };
        std::stable_sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& field : fields) out.push_back(std::move(field.second));
        break;
    }
    case UIDatePickerModeDateAndTime:
        // This day wheel does not wrap, so it runs on into the next month, unlike the one in the
        // date mode.
        out.push_back(wheel(NSCalendarUnitDay, 1, localPattern("MMMEd"), false, 2.4));
        timeWheels();
        break;
    case UIDatePickerModeTime:
    // The count-down mode has already returned above; its label here completes the switch over the
    // modes.
    case UIDatePickerModeCountDownTimer:
        timeWheels();
        break;
    }
    return out;
}
