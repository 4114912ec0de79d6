// The stored text of date components read back: the six numbers or "-", then the zone's name,
// which may hold blanks. Numbers of a row are written as "%.17g" writes them, and every field of
// an alarm reads back as it was written.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include "eventkit/EKInternal.h"
#include "eventkit/EventKit.h"
#include "foundation/NSTimeZone.h"

namespace {

// Short name for a component that is not set, written as "-" in the stored text.
constexpr NSInteger U = NSDateComponentUndefined;

// When read is false the numbers and the zone are not looked at; they are there to fill the row.
struct Decoding {
    const char* text;
    bool read;
    NSInteger year, month, day, hour, minute, second;
    const char* zone; // "" for none
};

TEST(StoredComponents, TextsReadBackAsWrittenAndMalformedOnesAreNone) {
    // Six numbers alone are not enough: a seventh part, a zone or "-", must follow, and trailing
    // blanks do not count as one. Blanks, tabs and line breaks all separate the parts, so a zone
    // on the next line is found, while a line break after the zone's name ends it.
    const Decoding cases[] = {
        {"2026 12 1 9 30 0 Europe/Berlin", true, 2026, 12, 1, 9, 30, 0, "Europe/Berlin"},
        {"2026 12 1 - - - -", true, 2026, 12, 1, U, U, U, ""},
        {"- - - - - - -", true, U, U, U, U, U, U, ""},
        {"-5 1 1 0 0 0 UTC", true, -5, 1, 1, 0, 0, 0, "UTC"},
        {"2026  12\t1 9 30 0   America/New_York", true, 2026, 12, 1, 9, 30, 0, "America/New_York"},
        {"2026 12 1 9 30 0 Asia/Tokyo\nmore", true, 2026, 12, 1, 9, 30, 0, "Asia/Tokyo"},
        {"2026 12 1\n9 30 0\nUTC", true, 2026, 12, 1, 9, 30, 0, "UTC"},
        {"", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1 9 30 0", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1 9 30 0    ", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1 9 30 0 \nUTC", true, 2026, 12, 1, 9, 30, 0, "UTC"},
    };
    for (const Decoding& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<NSDateComponents> d = EKDecodeComponents(c.text);
        ASSERT_EQ(d.has_value(), c.read);
        // For a malformed text the check above was the whole test, and there is no value to look
        // into.
        if (!d) continue;
        EXPECT_EQ(d->year, c.year);
        EXPECT_EQ(d->month, c.month);
        EXPECT_EQ(d->day, c.day);
        EXPECT_EQ(d->hour, c.hour);
        EXPECT_EQ(d->minute, c.minute);
        EXPECT_EQ(d->second, c.second);
        // A missing zone is compared as "", the way the table writes it.
        EXPECT_EQ(d->timeZone ? d->timeZone->name() : "", c.zone);
    }
}

TEST(StoredComponents, WrittenComponentsReadBackTheSame) {
    NSDateComponents c;
    // The second is left unset, so a partly filled value goes through both directions.
    c.year = 2027, c.month = 2, c.day = 28, c.hour = 23, c.minute = 59;
    c.timeZone = NSTimeZone::timeZoneWithName("Australia/Sydney");
    for (bool zoned : {true, false}) {
        NSDateComponents one = c;
        if (!zoned) one.timeZone = nullptr;
        // The comparison is made on the encoded text, which holds the six numbers and the zone's
        // name together. It therefore does not matter whether reading gives another zone object.
        const auto back = EKDecodeComponents(EKEncodeComponents(one));
        ASSERT_TRUE(back);
        EXPECT_EQ(EKEncodeComponents(*back), EKEncodeComponents(one));
    }
}

} // namespace

namespace {

// The reference for the encoder. Seventeen significant digits are enough to bring any double back
// unchanged, and the longest such text fits the buffer easily.
std::string printed(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

} // namespace

TEST(RowCoding, TimesAreWrittenAsPrintfWritesThem) {
    // The values sit where "%.17g" changes its form: -0.0 keeps its sign as "-0", 0.1 becomes
    // "0.10000000000000001", 1e15 is written out in full, and 1e17 turns into "1e+17".
    // 9007199254740993 has no double of its own and is already rounded to 9007199254740992 here.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -3600.0,
                             1800.0,
                             788914800.0,
                             788914800.25,
                             0.1,
                             -1.5,
                             999999999999999.0,
                             1e15,
                             -1e15,
                             9007199254740993.0,
                             1e17,
                             123456789012345678.0,
                             -1e300,
                             5e-324,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double d : values) {
        SCOPED_TRACE(printed(d));
        EXPECT_EQ(EKEncodeDoubles({d}), printed(d));
    }
    // Several numbers are joined by one blank, with none before the first or after the last.
    EXPECT_EQ(EKEncodeDoubles({-3600.0, 0.5, 1e20}), "-3600 0.5 1e+20");
    // NaN is compared with what printf gives and not with a fixed word, since its spelling differs
    // between C libraries.
    EXPECT_EQ(EKEncodeDoubles({std::nan("")}), printed(std::nan("")));
}

// Five alarms, each filling different fields, go through one blob, so a field that leaked into its
// neighbour or was dropped would show.
TEST(RowCoding, AlarmsReadBackAsWritten) {
    auto display = EKAlarm::alarmWithRelativeOffset(-900);
    // The offset is -0.0 on purpose: its sign is lost if it is ever written as a plain 0.
    display->triggerAsRead_ = EKAlarm::TriggerAsRead{"TRIGGER;RELATED=END:-PT5M", -0.0, 3600.5};

    auto mail = EKAlarm::alarmWithRelativeOffset(-3600);
    mail->type = EKAlarmTypeEmail;
    mail->emailAddress = "john@example.org";
    mail->keptLines_ = "ATTENDEE:mailto:john@example.org\nSUMMARY:Meeting\nDESCRIPTION:Starts in an hour";

    auto sound = EKAlarm::alarmWithRelativeOffset(0);
    sound->type = EKAlarmTypeAudio;
    sound->soundName = "";
    // The fraction .125 is exact in binary, so the date can be compared without a tolerance.
    auto program = EKAlarm::alarmWithAbsoluteDate(NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.125));
    program->type = EKAlarmTypeProcedure;
    program->url = "file:///bin/true";

    // The kept lines of this alarm are built with an explicit length of 9: five characters, the
    // zero byte and three more. Without the length the string would end at the zero byte.
    auto place = EKAlarm::alarmWithRelativeOffset(0);
    place->structuredLocation = EKStructuredLocation::locationWithTitle("Office");
    place->structuredLocation->geoLocation = CLLocation::initWithLatitudeLongitude(52.5200066, 13.404954);
    place->structuredLocation->radius = 150.25;
    place->proximity = EKAlarmProximityLeave;
    // Bytes of every value survive, a zero byte too.
    place->keptLines_ = std::string("X-A:1\0two", 9);

    const std::vector<Ref<EKAlarm>> alarms = {display, mail, sound, program, place};
    const std::string blob = EKEncodeAlarms(alarms);
    const std::vector<Ref<EKAlarm>> read = EKDecodeAlarms(blob);
    // ASSERT, because the loop below indexes the read list by the positions of the written one.
    ASSERT_EQ(read.size(), alarms.size());
    for (size_t k = 0; k < alarms.size(); ++k) {
        SCOPED_TRACE(k);
        const EKAlarm& a = *alarms[k];
        const EKAlarm& b = *read[k];
        // The fields are compared one by one after this as well, so that the test does not rest on
        // what isEqual looks at.
        EXPECT_TRUE(a.isEqual(b));
        EXPECT_EQ(b.relativeOffset, a.relativeOffset);
        EXPECT_EQ(b.absoluteDate.has_value(), a.absoluteDate.has_value());
        if (a.absoluteDate) {
            EXPECT_EQ(b.absoluteDate->timeIntervalSinceReferenceDate(), a.absoluteDate->timeIntervalSinceReferenceDate());
        }
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.emailAddress, a.emailAddress);
        EXPECT_EQ(b.soundName, a.soundName);
        EXPECT_EQ(b.url, a.url);
        EXPECT_EQ(b.keptLines_, a.keptLines_);
        ASSERT_EQ(b.triggerAsRead_.has_value(), a.triggerAsRead_.has_value());
        if (a.triggerAsRead_) {
            EXPECT_EQ(b.triggerAsRead_->line, a.triggerAsRead_->line);
            // Compared by sign bit because -0.0 == 0.0 holds, and a plain comparison would miss a
            // lost sign.
            EXPECT_EQ(std::signbit(b.triggerAsRead_->offset), std::signbit(a.triggerAsRead_->offset));
            EXPECT_EQ(b.triggerAsRead_->span, a.triggerAsRead_->span);
        }
        // The two locations are different objects, so their presence is compared, not their
        // pointers. ASSERT stops before a null one is used.
        ASSERT_EQ(!b.structuredLocation, !a.structuredLocation);
        if (a.structuredLocation) {
            EXPECT_EQ(b.structuredLocation->title, a.structuredLocation->title);
            EXPECT_EQ(b.structuredLocation->radius, a.structuredLocation->radius);
            EXPECT_EQ(b.structuredLocation->geoLocation->coordinate.latitude,
                      a.structuredLocation->geoLocation->coordinate.latitude);
        }
    }
    // Read and written again: the same bytes; into a buffer used before as well.
    EXPECT_EQ(EKEncodeAlarms(read), blob);
    // The old text must be replaced, not added to.
    std::string reused = "left from an earlier row";
    EKEncodeAlarmsInto(read, &reused);
    EXPECT_EQ(reused, blob);
    // An empty list leaves an empty string, so the bytes of the alarms written before must be gone
    // too.
    EKEncodeAlarmsInto({}, &reused);
    EXPECT_EQ(reused, "");
}
