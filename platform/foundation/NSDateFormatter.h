#pragma once
// NSDateFormatter: dates to texts and back with a pattern ("yyyy-MM-dd HH:mm") or with the
// locale's date and time styles, in a locale and a time zone, over ICU. A formatter may be used
// from several threads; it takes its own lock.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unicode/uversion.h>
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

class NSLocale;
class NSTimeZone;

enum NSDateFormatterStyle : NSUInteger {
    NSDateFormatterNoStyle = 0,
    NSDateFormatterShortStyle = 1,
    NSDateFormatterMediumStyle = 2,
    NSDateFormatterLongStyle = 3,
    NSDateFormatterFullStyle = 4,
};

class NSDateFormatter {
public:
    // The current locale, the default time zone, no styles and no format: formats to "".
    NSDateFormatter();
    ~NSDateFormatter();
    NSDateFormatter(const NSDateFormatter&) = delete;
    NSDateFormatter& operator=(const NSDateFormatter&) = delete;

    // Setting a style makes the format the locale's pattern for the two styles; setting a
    // format afterwards replaces it (and the other way round).
    std::string dateFormat() const;
    void setDateFormat(const std::string& pattern);
    NSDateFormatterStyle dateStyle() const;
    void setDateStyle(NSDateFormatterStyle s);
    NSDateFormatterStyle timeStyle() const;
    void setTimeStyle(NSDateFormatterStyle s);
    // The locale's best pattern for the fields of a template ("yMMMd" -> "MMM d, y").
    void setLocalizedDateFormatFromTemplate(const std::string& tmpl);
    static std::string dateFormatFromTemplateOptionsLocale(const std::string& tmpl,
                                                           NSUInteger options,
                                                           Ref<NSLocale> locale);

    Ref<NSLocale> locale() const;
    void setLocale(Ref<NSLocale> locale);   // null: the current locale
    Ref<NSTimeZone> timeZone() const;
    void setTimeZone(Ref<NSTimeZone> tz);   // null: the default time zone
    bool isLenient() const;
    void setLenient(bool lenient);

    std::string stringFromDate(NSDate date) const;
    // The whole text must match the format; a missing year is 2000, other missing fields take
    // their first value. None when the text does not match or names no valid date.
    std::optional<NSDate> dateFromString(const std::string& text) const;

    static std::string localizedStringFromDateDateStyleTimeStyle(NSDate date,
                                                                 NSDateFormatterStyle dateStyle,
                                                                 NSDateFormatterStyle timeStyle);

private:
    void patternFromStyles(); // with lock_ held
    icu::SimpleDateFormat* formatter() const; // with lock_ held; null without a pattern

    mutable std::mutex lock_;
    std::string pattern_;
    NSDateFormatterStyle dateStyle_ = NSDateFormatterNoStyle;
    NSDateFormatterStyle timeStyle_ = NSDateFormatterNoStyle;
    bool patternFromStyles_ = false; // the pattern follows the styles and the locale
    Ref<NSLocale> locale_;
    Ref<NSTimeZone> timeZone_;
    bool lenient_ = false;
    mutable std::unique_ptr<icu::SimpleDateFormat> fmt_; // rebuilt when a setting changes
};
