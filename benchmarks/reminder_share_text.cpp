// The share text of N reminders as the share sheet's provider makes it: for each reminder a
// fresh rule reader (no view, no rows), its repeat text and the full description. Linear:
// 1,000 reminders cost at most 12 times 100.
#include <benchmark/benchmark.h>
#include "eventkit/EventKit.h"
#include "reminders/BV_MyUtilities.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"

namespace {

// Each reminder differs only by its index, so every run times the same mix; at the even counts
// used here, exactly half of them repeat.
std::vector<Ref<EKReminder>> makeReminders(int count) {
    std::vector<Ref<EKReminder>> out;
    for (int i = 0; i < count; ++i) {
        auto r = std::make_shared<EKReminder>();
        r->title = "Reminder " + std::to_string(i);
        // Cycles through 1, 5 and 9: i = 0, 1, 2 give these, and i = 3 gives 1 again.
        r->priority = (i % 3) * 4 + 1;
        r->notes = "Notes of reminder " + std::to_string(i) + "\nsecond line";
        NSDateComponents due;
        // The day stays within 1 to 28, so it is valid in any month; i = 28 is back at day 1.
        due.year = 2026, due.month = 12, due.day = 1 + i % 28, due.hour = 9, due.minute = 30;
        r->dueDateComponents = due;
        r->startDateComponents = due;
        // Odd reminders repeat every week on Monday (weekday 2) with no end; even ones carry no
        // rule.
        if (i % 2)
            r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                EKRecurrenceFrequencyWeekly, 1, {EKRecurrenceDayOfWeek::dayOfWeek(EKWeekday(2))}, {}, {}, {}, {}, {}, std::nullopt));
        out.push_back(r);
    }
    return out;
}

void ShareText(benchmark::State& state) {
    // Built before the timed loop, so making the reminders is not measured.
    const std::vector<Ref<EKReminder>> reminders = makeReminders(int(state.range(0)));
    for (auto _ : state) {
        std::string text;
        for (const Ref<EKReminder>& reminder : reminders) {
            // Declared inside the loop so that the rule fields of a repeating reminder cannot
            // carry over to the next one, which has none.
            BV_ReminderRecurrenceViewController reader;
            reader.readRuleOfReminder(*reminder);
            const std::string repeat =
                BV_MyUtilities::generateRepeatRuleStringForIntervalDayOfWeekArrayDayOfMonthArrayWeekNumberArraySetWeekNumberOn(
                    reader.theFrequency, reader.theInterval, reader.dayOfWeekArray, reader.dayOfMonthArray,
                    reader.weekNumberArray, reader.setWeekNumberOn);
            // A list of one, since the repeat text passed along belongs to this reminder alone.
            text += BV_MyUtilities::generateTxtForRemindersAndRepeatStringInStore({reminder}, repeat, nullptr);
            text += "\n";
        }
        benchmark::DoNotOptimize(text);
    }
    // Gives the fit below its N, the number of reminders rather than of iterations.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ShareText)->Arg(100)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
