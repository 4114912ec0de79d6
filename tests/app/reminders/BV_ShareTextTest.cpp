// Share text of reminders: the repeat text, the full and one-line forms, and the provider
// over the hand-over list (its order kept, from another thread too) into Mail and Copy.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <thread>
#include "app/reminders/ReminderFixture.h"
#include "app/reminders/ReminderTabsFixture.h"
#include "eventkit/EKRecurrenceRule.h"
#include "eventkit/EKReminder.h"
#include "reminders/BV_ActivityProvider.h"
#include "reminders/BV_MyUtilities.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"
#include "uikit/UIPasteboard.h"

namespace {

// Builds reminders and rules in memory and compares the generated share text character by
// character. One group of tests calls the text functions directly: the repeat text from an
// editor's checked entries, then the full and one-line forms. The other goes through the activity
// provider, which takes its reminders from the app delegate's selectedReminders, so that list must
// be filled before an item is asked for.
class ShareTextTest : public PinnedClockTest {
protected:
    std::string repeatText(const RecurrenceRuleEditor& e) {
        return BV_MyUtilities::generateRepeatRuleStringForIntervalDayOfWeekArrayDayOfMonthArrayWeekNumberArraySetWeekNumberOn(
            e.theFrequency, e.theInterval, e.dayOfWeekArray, e.dayOfMonthArray, e.weekNumberArray, e.setWeekNumberOn);
    }
    // The repeat text is passed in and not worked out from the reminder. The "R" shows up only
    // when the reminder has a rule.
    static std::string full(const Ref<EKReminder>& r, const std::string& repeat = "R") {
        return BV_MyUtilities::generateTxtForRemindersAndRepeatStringInStore({r}, repeat, nullptr);
    }
};

TEST_F(ShareTextTest, RepeatTextPieceByPiece) {
    // Each case fills a fresh editor through set, and text is the whole expected result.
    struct Case {
        const char* what;
        std::function<void(RecurrenceRuleEditor&)> set;
        std::string text;
    };
    // The arrays are indexed from 0. Day 0 is Sunday, so entries 1 and 4 are Monday and Thursday,
    // and day-of-month entries 0 and 14 are the 1st and the 15th.
    const Case cases[] = {
        {"daily", [](auto& e) { e.theFrequency = 0, e.theInterval = 2; }, "Daily, Every 2 day(s)"},
        {"weekly", [](auto& e) { e.theFrequency = 1, e.theInterval = 1, e.dayOfWeekArray[1].checked = e.dayOfWeekArray[4].checked = true; },
         "Weekly, Every 1 week(s) on Monday,Thursday"},
        {"weekly, no day", [](auto& e) { e.theFrequency = 1, e.theInterval = 1; }, "Weekly, Every 1 week(s) on "},
        {"monthly each", [](auto& e) { e.theFrequency = 2, e.theInterval = 1, e.dayOfMonthArray[0].checked = e.dayOfMonthArray[14].checked = true; },
         "Monthly, Every 1 month(s) Each  1 , 15 "},
        {"monthly on the second weekday",
         [](auto& e) {
             e.theFrequency = 2, e.theInterval = 1, e.setWeekNumberOn = true;
             // Entries 1 to 5 are Monday to Friday. Exactly these checked are written as "weekday"
             // and not as five names; position entry 1 is "second".
             for (int i = 1; i <= 5; ++i) e.dayOfWeekArray[i].checked = true;
             e.weekNumberArray[1].checked = true;
         },
         "Monthly, Every 1 month(s) On the second weekday"},
        {"two positions, in front in list order",
         [](auto& e) {
             e.theFrequency = 2, e.theInterval = 1, e.setWeekNumberOn = true;
             for (int i = 1; i <= 5; ++i) e.dayOfWeekArray[i].checked = true;
             // Entries 0 and 2 are "first" and "third". Each later position is put in front of the
             // earlier ones, which gives "third first".
             e.weekNumberArray[0].checked = e.weekNumberArray[2].checked = true;
         },
         "Monthly, Every 1 month(s) On the third first weekday"},
        {"every day",
         [](auto& e) {
             e.theFrequency = 2, e.theInterval = 3, e.setWeekNumberOn = true;
             // All seven days checked become plain "day", and position entry 4 is "last".
             for (auto& d : e.dayOfWeekArray) d.checked = true;
             e.weekNumberArray[4].checked = true;
         },
         "Monthly, Every 3 month(s) On the last day"},
        {"weekend",
         [](auto& e) {
             e.theFrequency = 2, e.theInterval = 1, e.setWeekNumberOn = true;
             // Sunday and Saturday, the two ends of the array, together become "weekend day".
             e.dayOfWeekArray[0].checked = e.dayOfWeekArray[6].checked = true;
             e.weekNumberArray[0].checked = true;
         },
         "Monthly, Every 1 month(s) On the first weekend day"},
        {"named days",
         [](auto& e) {
             e.theFrequency = 2, e.theInterval = 1, e.setWeekNumberOn = true;
             // Tuesday and Wednesday form no named group, so their names are listed. No position
             // is checked, so nothing stands before them.
             e.dayOfWeekArray[2].checked = e.dayOfWeekArray[3].checked = true;
         },
         "Monthly, Every 1 month(s) On the Tuesday,Wednesday"},
        {"yearly", [](auto& e) { e.theFrequency = 3, e.theInterval = 2; }, "Yearly, Every 2 year(s)"},
        {"unknown frequency", [](auto& e) { e.theFrequency = 7, e.theInterval = 2; }, ", Every"},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so no checked entry carries over. For the unknown frequency
        // 7 the name, the number and the unit are all left out, which leaves ", Every".
        RecurrenceRuleEditor e;
        c.set(e);
        EXPECT_EQ(repeatText(e), c.text) << c.what;
    }
}

TEST_F(ShareTextTest, FullTextLinesInOrder) {
    // A reminder without a title is shown as "Untitled " with a trailing space, and lines for
    // fields that are not set are left out.
    auto bare = std::make_shared<EKReminder>();
    EXPECT_EQ(full(bare), "Task: Untitled \nCompleted: No\n");

    auto r = std::make_shared<EKReminder>();
    // Quotes, the line break and the multi-byte character must come through unchanged.
    r->title = "Say \"hi\"\nto Anna \xF0\x9F\x98\x80";
    r->priority = 9;
    r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt));
    r->dueDateComponents = at(2026, 12, 24, 18, 30);
    r->setCompleted(true);
    r->location = "Main St.";
    r->URL = "https://example.org/a?b=1";
    r->notes = "line 1\nline 2";
    // The lines have a fixed order, whatever order the fields were set in, and the notes start on
    // a line of their own.
    EXPECT_EQ(full(r, "Daily, Every 1 day(s)"),
              "Task: Say \"hi\"\nto Anna \xF0\x9F\x98\x80\n"
              "Priority: Low\n"
              "Repeat: Daily, Every 1 day(s)\n"
              "Due Date: Dec 24, 2026, 6:30 PM\n"
              "Completed: Yes\n"
              "Location: Main St.\n"
              "URL: https://example.org/a?b=1\n"
              "Notes: \nline 1\nline 2\n");

    struct Priority {
        NSInteger value;
        const char* line;
    };
    // The values lie at the edges of the groups: 1 and 4 are high, 5 alone is medium, 6 and 9 are
    // low, and 0 means no priority and gives no line.
    for (const Priority& p : {Priority{1, "Priority: High\n"}, Priority{4, "Priority: High\n"}, Priority{5, "Priority: Medium\n"},
                              Priority{6, "Priority: Low\n"}, Priority{9, "Priority: Low\n"}, Priority{0, ""}}) {
        auto one = std::make_shared<EKReminder>();
        one->title = "T";
        one->priority = p.value;
        // "R" is passed here too, but without a rule there is no "Repeat" line.
        EXPECT_EQ(full(one), std::string("Task: T\n") + p.line + "Completed: No\n") << p.value;
    }
    EXPECT_EQ(BV_MyUtilities::generateTxtForRemindersAndRepeatStringInStore({}, "R", nullptr), "");
    EXPECT_EQ(BV_MyUtilities::tweeterGenerateTxtForReminders({}), "");
    // The one-line form of a single reminder has no line break at its end.
    EXPECT_EQ(BV_MyUtilities::tweeterGenerateTxtForReminders({bare}), "Task: Untitled ");
}

TEST_F(ShareTextTest, DueDateInTheComponentsZoneOrTheDevices) {
    auto r = std::make_shared<EKReminder>();
    r->title = "T";
    // The time must appear as 9:00 AM in the components' own zone and not as the converted hour.
    r->dueDateComponents = at(2026, 7, 1, 9, 0, "America/New_York");
    EXPECT_NE(full(r).find("Due Date: Jul 1, 2026, 9:00 AM\n"), std::string::npos) << full(r);
    // Components without a time are printed as midnight, 12:00 AM.
    r->dueDateComponents = day(2026, 7, 1);
    EXPECT_NE(full(r).find("Due Date: Jul 1, 2026, 12:00 AM\n"), std::string::npos) << full(r);
}

TEST_F(ShareTextTest, RuleReaderWithoutRulesOrStart) {
    BV_ReminderRecurrenceViewController reader;
    EKReminder plain;
    // Without a rule the reader leaves frequency and interval at 0 and checks nothing.
    reader.readRuleOfReminder(plain);
    EXPECT_EQ(reader.theFrequency, 0);
    EXPECT_EQ(reader.theInterval, 0);
    for (const auto& e : reader.dayOfWeekArray) EXPECT_FALSE(e.checked);
    for (const auto& e : reader.dayOfMonthArray) EXPECT_FALSE(e.checked);
    for (const auto& e : reader.weekNumberArray) EXPECT_FALSE(e.checked);

    // A monthly rule naming no day, on a reminder without a start: no day and no position.
    EKReminder monthly;
    monthly.addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyMonthly, 1, std::nullopt));
    BV_ReminderRecurrenceViewController second;
    second.readRuleOfReminder(monthly);
    EXPECT_EQ(second.theFrequency, 2);
    for (const auto& e : second.dayOfMonthArray) EXPECT_FALSE(e.checked);
    for (const auto& e : second.weekNumberArray) EXPECT_FALSE(e.checked);
    // With a start, its day is the one checked.
    monthly.startDateComponents = at(2026, 12, 17, 9, 0);
    // A new reader for each reading, so earlier state cannot influence the result. Entry 16 stands
    // for the 17th, the day of the start date.
    BV_ReminderRecurrenceViewController third;
    third.readRuleOfReminder(monthly);
    EXPECT_TRUE(third.dayOfMonthArray[16].checked);
}

class ShareProviderTest : public ReminderTabsTest {
protected:
    Ref<EKReminder> titledReminder(const std::string& title) {
        auto r = std::make_shared<EKReminder>();
        r->title = title;
        return r;
    }
    // Turns an answer that holds no string into "<nil>", so the tests can tell "no item" from an
    // empty text.
    std::string item(const std::string& type) {
        UIActivityViewController sheet({});
        UIActivityItemValue v = provider.activityViewControllerItemForActivityType(sheet, type);
        const std::string* text = std::get_if<std::string>(&v);
        return text ? *text : "<nil>";
    }
    BV_ActivityProvider provider;
};

TEST_F(ShareProviderTest, OneLineAndFullFormsKeepTheHandOverOrder) {
    QuillbookAppDelegate& app = start();
    UIActivityViewController sheet({});
    // Nothing has been handed over yet: the placeholder is an empty string, while the real item is
    // no string at all.
    EXPECT_EQ(std::get<std::string>(provider.activityViewControllerPlaceholderItem(sheet)), "");
    EXPECT_EQ(item(UIActivityTypeMail), "<nil>");

    auto weekly = titledReminder("B");
    auto rule = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
        EKRecurrenceFrequencyWeekly, 1, {EKRecurrenceDayOfWeek::dayOfWeek(EKWeekday(2))}, {}, {}, {}, {}, {}, std::nullopt);
    weekly->addRecurrenceRule(rule);
    // The titles run A, B, C and the reminder with the rule sits in the middle, so a changed order
    // or a repeat text given to the wrong reminder would show.
    const std::vector<Ref<EKReminder>> three = {titledReminder("A"), weekly, titledReminder("C")};
    app.selectedReminders = three;
    EXPECT_EQ(item(UIActivityTypePostToTwitter), "Task: A\nTask: B\nTask: C\n");
    // Making the text must neither empty nor reorder the list, as the same list is asked for again
    // below.
    EXPECT_EQ(app.selectedReminders, three);
    // Each reminder is followed by a blank line. The repeat text is worked out for each one, so
    // only B has that line.
    EXPECT_EQ(item(UIActivityTypeMail),
              "Task: A\nCompleted: No\n\n"
              "Task: B\nRepeat: Weekly, Every 1 week(s) on Monday\nCompleted: No\n\n"
              "Task: C\nCompleted: No\n\n");
    EXPECT_EQ(app.selectedReminders, three);

    // Asked from another thread, the text is made on the main thread.
    std::string fromJob;
    bool done = false;
    std::thread job([&] {
        UIActivityViewController other({});
        UIActivityItemValue v = provider.activityViewControllerItemForActivityType(other, UIActivityTypePostToTwitter);
        // The result goes back to the main thread, so fromJob and done are written and read there
        // alone. The call does not wait, so v is captured by copy: the thread's own variable may
        // be gone by the time the block runs.
        performSelectorOnMainThread([&, v] {
            fromJob = std::get<std::string>(v);
            done = true;
        }, false);
    });
    // The main loop has to run before join. The worker waits for text that is made on the main
    // thread, so joining first would block both.
    EXPECT_TRUE(runMainLoopUntil([&] { return done; }, 10));
    job.join();
    EXPECT_EQ(fromJob, "Task: A\nTask: B\nTask: C\n");
    EXPECT_EQ(app.selectedReminders, three);
}

TEST_F(ShareProviderTest, MailAndCopyCarryTheText) {
    QuillbookAppDelegate& app = start();
    Device::current().setHasMailAccount(true);
    // The notes are 100 KB long, so a length limit on the way to Copy or Mail would show.
    std::string big(100 * 1024, 'x');
    auto r = titledReminder("Quote \"me\"");
    r->notes = big;
    app.selectedReminders = {r};
    const std::string expected = "Task: Quote \"me\"\nCompleted: No\nNotes: \n" + big + "\n\n";

    // This provider is new and is given nothing; its text comes from the app delegate's list.
    auto sheet = UIActivityViewController::withActivityItems({Ref<UIActivityItemSource>(std::make_shared<BV_ActivityProvider>())});
    UIWindow::keyWindow()->rootViewController()->presentViewControllerAnimatedCompletion(sheet, false, nullptr);
    ASSERT_TRUE(sheet->chooseActivity("Copy"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), expected);

    auto mail = UIActivityViewController::withActivityItems({Ref<UIActivityItemSource>(std::make_shared<BV_ActivityProvider>())});
    UIWindow::keyWindow()->rootViewController()->presentViewControllerAnimatedCompletion(mail, false, nullptr);
    ASSERT_TRUE(mail->chooseActivity("Mail"));
    // The simulated device writes the mail to its outbox folder, where the body can be compared
    // with the same text.
    std::ifstream in(Device::current().outboxDirectory() + "/shared-mail-1.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), expected);
}

} // namespace
