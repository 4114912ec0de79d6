// The duplicate-reminder test and the scan that marks duplicates for removal.
#include <gtest/gtest.h>
#include <random>
#include "app/reminders/ReminderFixture.h"
#include "eventkit/EKReminder.h"
#include "reminders/BV_DuplicateReminderRule.h"

namespace {

using Rule = BV_DuplicateReminderRule;
using Values = BV_ReminderValues;

class DuplicateReminderRuleTest : public PinnedClockTest {};

// This and the helpers below take the values by copy and return the changed copy, so one base such
// as milk can serve many cases and calls can be nested.
Values withDue(Values v, NSDateComponents due) {
    v.due = due;
    return v;
}
Values withStart(Values v, NSDateComponents start) {
    v.start = start;
    return v;
}
// Passing nullopt gives a reminder that is completed but has no completion date, a state the rule
// treats separately.
Values completedAt(Values v, std::optional<NSDate> when) {
    v.completed = true;
    v.completionDate = when;
    return v;
}
Values repeating(Values v) {
    v.setHasRecurrenceRules(true);
    return v;
}
Values withPriority(Values v, NSInteger p) {
    v.priority = p;
    return v;
}

// The calendar day is compared in every case, the time only if both sides have a zone. The zones
// themselves are not compared: 09:00 in Berlin equals 09:00 in New York, though these are
// different moments. A side without a zone, or without a time, matches any time of the same day.
TEST_F(DuplicateReminderRuleTest, DateComponentsCompareTimesOnlyWhenBothCarryAZone) {
    struct Case {
        NSDateComponents a, b;
        bool equal;
    };
    const Case cases[] = {
        {day(2026, 5, 5), day(2026, 5, 5), true},
        {day(2026, 5, 5), day(2026, 5, 6), false},
        {at(2026, 5, 5, 9, 0, "Europe/Berlin"), at(2026, 5, 5, 10, 0, "Europe/Berlin"), false},
        {at(2026, 5, 5, 9, 0, "Europe/Berlin"), at(2026, 5, 5, 9, 0, "America/New_York"), true},
        {at(2026, 5, 5, 9, 0, "Europe/Berlin"), at(2026, 5, 5, 10, 0), true},
        {at(2026, 5, 5, 9, 0), at(2026, 5, 5, 10, 0), true},
        {at(2026, 5, 5, 9, 0), day(2026, 5, 5), true},
        {at(2026, 5, 5, 9, 15, "UTC"), at(2026, 5, 5, 9, 16, "UTC"), false},
    };
    // Both orders are tried, since the comparison has to be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(Rule::isDateComponent1EqualsToDateComponent2(c.a, c.b), c.equal);
        EXPECT_EQ(Rule::isDateComponent1EqualsToDateComponent2(c.b, c.a), c.equal);
    }
}

// The rule looks at fields only: many cases derive both sides from milk and so share the
// identifier "a", yet are expected to match. Identifiers and empty reminders are the concern of
// countsAsDuplicates().
TEST_F(DuplicateReminderRuleTest, DuplicateTestEdgeCases) {
    const Values milk = titled("a", "Milk");
    struct Case {
        const char* what;
        Values r, s;
        bool duplicated;
    };
    // A title missing on one side does not prevent a match, but a due date, a completion or a
    // completion date on one side only does. A start date on one side only is measured against the
    // due date of r, the first argument; without a due date there it is ignored. So r due 5 May
    // matches a start of 5 May and not one of 4 May.
    const Case cases[] = {
        {"case and blanks at the ends", titled("a", "  buy MILK\n"), titled("b", "Buy milk \t"), true},
        {"different titles", titled("a", "Milk"), titled("b", "Bread"), false},
        {"blanks inside count", titled("a", "Buy milk"), titled("b", "Buymilk"), false},
        {"title on one side only", milk, titled("b", std::nullopt), true},
        {"neither titled", titled("a", std::nullopt), titled("b", std::nullopt), true},
        {"empty title is a title", titled("a", ""), milk, false},
        {"due 09:00 and 10:00 with zones", withDue(milk, at(2026, 5, 5, 9, 0, "Europe/Berlin")),
         withDue(milk, at(2026, 5, 5, 10, 0, "Europe/Berlin")), false},
        {"one due without a zone", withDue(milk, at(2026, 5, 5, 9, 0)),
         withDue(milk, at(2026, 5, 5, 10, 0, "Europe/Berlin")), true},
        {"due on one side only", withDue(milk, day(2026, 5, 5)), milk, false},
        {"due on other days", withDue(milk, day(2026, 5, 5)), withDue(milk, day(2026, 5, 6)), false},
        {"completed the same day", completedAt(milk, local(2026, 5, 5, 8, 0)),
         completedAt(milk, local(2026, 5, 5, 22, 0)), true},
        {"completed other days", completedAt(milk, local(2026, 5, 5, 8, 0)),
         completedAt(milk, local(2026, 5, 6, 8, 0)), false},
        {"one completed", completedAt(milk, local(2026, 5, 5, 8, 0)), milk, false},
        {"only one completion date", completedAt(milk, local(2026, 5, 5, 8, 0)), completedAt(milk, std::nullopt),
         false},
        {"both completed without dates", completedAt(milk, std::nullopt), completedAt(milk, std::nullopt), true},
        {"completed with due dates, same day", completedAt(withDue(milk, day(2026, 5, 5)), local(2026, 5, 7, 8, 0)),
         completedAt(withDue(milk, day(2026, 5, 5)), local(2026, 5, 7, 9, 0)), true},
        {"completed with due dates, other days", completedAt(withDue(milk, day(2026, 5, 5)), local(2026, 5, 7, 8, 0)),
         completedAt(withDue(milk, day(2026, 5, 5)), local(2026, 5, 8, 9, 0)), false},
        {"start on both, equal", withStart(milk, day(2026, 5, 1)), withStart(milk, day(2026, 5, 1)), true},
        {"start on both, different", withStart(milk, day(2026, 5, 1)), withStart(milk, day(2026, 5, 2)), false},
        {"start on one side equal to r's due", withStart(withDue(milk, day(2026, 5, 5)), day(2026, 5, 5)),
         withDue(milk, day(2026, 5, 5)), true},
        {"start on the other side equal to r's due", withDue(milk, day(2026, 5, 5)),
         withStart(withDue(milk, day(2026, 5, 5)), day(2026, 5, 5)), true},
        {"start on one side not r's due", withDue(milk, day(2026, 5, 5)),
         withStart(withDue(milk, day(2026, 5, 5)), day(2026, 5, 4)), false},
        {"start on one side, no due dates", withStart(milk, day(2026, 5, 4)), milk, true},
        {"repeat rules and priority play no part", repeating(withPriority(milk, 1)), withPriority(milk, 9), true},
    };
    for (const Case& c : cases) EXPECT_EQ(Rule::isReminderDuplicatedWithReminder(c.r, c.s), c.duplicated) << c.what;
}

// Titles are compared whole, whatever they hold.
TEST_F(DuplicateReminderRuleTest, LongAndUnusualTitlesAreComparedWhole) {
    // The second case below differs from this text only in one character after 102400 others, so a
    // comparison that stopped at some length would wrongly report a duplicate.
    const std::string big(100 * 1024, 'x');
    struct Case {
        std::string a, b;
        bool duplicated;
    };
    const Case cases[] = {
        {big, big, true},
        {big, big + "y", false},
        {"line one\nline two", "LINE ONE\nline two", true},
        {"line one\nline two", "line one\nline three", false},
        {"Geburtstag 🎂", "geburtstag 🎂", true},
        {"Geburtstag 🎂", "Geburtstag 🎁", false},
        {"Cafe\xCC\x81", "caf\xC3\xA9", true},   // combining acute and the precomposed letter
        {"Cafe\xCC\x81", "Cafe", false},
    };
    // On failure only the first 40 bytes of each title are printed, which keeps the long ones out
    // of the log.
    for (const Case& c : cases)
        EXPECT_EQ(Rule::isReminderDuplicatedWithReminder(titled("a", c.a), titled("b", c.b)), c.duplicated)
            << c.a.substr(0, 40) << " / " << c.b.substr(0, 40);
}

// A reminder is empty when it has no title, priority, due date, start date or completion date. A
// title of no characters is still a title, and the completed flag alone does not count as content.
TEST_F(DuplicateReminderRuleTest, EmptyReminders) {
    const Values untitled = titled("b", std::nullopt);
    EXPECT_TRUE(Rule::isEmpty(untitled));
    EXPECT_FALSE(Rule::isEmpty(titled("a", "")));
    EXPECT_FALSE(Rule::isEmpty(withPriority(untitled, 5)));
    EXPECT_FALSE(Rule::isEmpty(withDue(untitled, day(2026, 1, 1))));
    EXPECT_FALSE(Rule::isEmpty(withStart(untitled, day(2026, 1, 1))));
    EXPECT_FALSE(Rule::isEmpty(completedAt(untitled, local(2026, 1, 1))));
    // Completed without a date, untitled and without priority still counts as empty.
    EXPECT_TRUE(Rule::isEmpty(completedAt(untitled, std::nullopt)));

    const Values milk = titled("a", "Milk");
    EXPECT_TRUE(Rule::is1_andOnly1ReminderIsEmptyAnd(milk, untitled));
    // Two empty reminders do not meet "exactly one is empty", which is why they can still count as
    // duplicates of each other below.
    EXPECT_FALSE(Rule::is1_andOnly1ReminderIsEmptyAnd(untitled, titled("c", std::nullopt)));
    // A titled one and an untitled one that is not empty are duplicates; with an empty one never.
    EXPECT_TRUE(Rule::countsAsDuplicates(milk, withPriority(untitled, 5)));
    // The field rule alone would accept this pair, because a title missing on one side matches.
    // The check for exactly one empty reminder is what keeps a titled reminder from being paired
    // with a blank one.
    EXPECT_FALSE(Rule::countsAsDuplicates(milk, untitled));
    EXPECT_TRUE(Rule::countsAsDuplicates(untitled, titled("c", std::nullopt)));
    // The same reminder (one identifier) is never its own duplicate.
    EXPECT_FALSE(Rule::countsAsDuplicates(milk, titled("a", "Milk")));
}

// The values of a list read the reminders' texts in place; a copy of them keeps its own.
TEST_F(DuplicateReminderRuleTest, ValuesOfAListAreThoseOfEachReminderAndCopiesOutliveThem) {
    std::vector<Ref<EKReminder>> reminders;
    // A short title, an empty one and one too long for a string's internal buffer: texts stored
    // inside the string object and texts on the heap behave differently when they are referred to
    // or copied.
    const char* titles[] = {"Milk", "", "A title well beyond the length kept inside a string"};
    for (int i = 0; i < 3; ++i) {
        auto r = std::make_shared<EKReminder>();
        r->editRecord().localIdentifier = "reminder-identifier-" + std::to_string(i) + "-of-a-long-kind";
        r->title = titles[i];
        if (i == 0)
            r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyWeekly, 1,
                                                                                          std::nullopt));
        if (i == 1) r->dueDateComponents = at(2026, 5, 5, 9, 30, "Europe/Berlin");
        // The comma operator puts all three assignments under the one if, so the third reminder
        // alone gets a start date, completion and a priority.
        if (i == 2) r->startDateComponents = day(2026, 5, 4), r->setCompleted(true), r->priority = 3;
        reminders.push_back(r);
    }
    // The entries refer to texts owned by the reminders, so this list may be read only while the
    // reminders live.
    const std::vector<Values> list = Values::ofReminders(reminders);
    ASSERT_EQ(list.size(), 3u);
    std::vector<Values> copied;
    for (size_t i = 0; i < 3; ++i) {
        // Values made from a single reminder must agree with the list's entry for it, although the
        // two are built by different functions.
        const Values one = Values::of(*reminders[i]);
        const Values& v = list[i];
        EXPECT_EQ(v.calendarItemIdentifier(), reminders[i]->calendarItemIdentifier());
        EXPECT_EQ(one.calendarItemIdentifier(), v.calendarItemIdentifier());
        ASSERT_TRUE(v.title) << "an empty title is a title";
        EXPECT_EQ(*v.title, titles[i]);
        ASSERT_TRUE(one.title);
        EXPECT_EQ(*one.title, *v.title);
        EXPECT_EQ(bool(v.due), i == 1);
        EXPECT_EQ(bool(v.start), i == 2);
        EXPECT_EQ(v.completed, i == 2);
        EXPECT_EQ(v.priority, i == 2 ? 3 : 0);
        EXPECT_EQ(v.hasRecurrenceRules(), i == 0);
        EXPECT_EQ(one.hasRecurrenceRules(), i == 0);
        EXPECT_TRUE(Rule::isReminderDuplicatedWithReminder(v, one));
        // Copied while the reminders still exist; this copy is what has to take over the texts.
        copied.push_back(v);
    }
    EXPECT_EQ(list[1].due->hour, 9);
    EXPECT_TRUE(list[1].due->zoned);
    // Drops the last references the test holds to the reminders. From here on only the copies may
    // be read, not list, whose texts belonged to them.
    reminders.clear();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copied[i].calendarItemIdentifier(), "reminder-identifier-" + std::to_string(i) + "-of-a-long-kind");
        EXPECT_EQ(*copied[i].title, titles[i]);
        EXPECT_EQ(copied[i].hasRecurrenceRules(), i == 0);
    }
}

// Runs the indexed scan and the walk over every pair on the same list, so each case that goes
// through here also checks that both agree. A difference is reported but does not end the test,
// and the caller still gets the indexed result.
std::vector<size_t> marks(const std::vector<Values>& list) {
    const std::vector<size_t> fast = Rule::scan(list);
    EXPECT_EQ(fast, Rule::scanPairwise(list));
    return fast;
}

// Gives the copies the identifiers r0, r1 and so on. They have to differ, because two entries with
// one identifier count as the same reminder and would not be marked.
std::vector<Values> copies(const Values& v, int n, const char* prefix = "r") {
    std::vector<Values> out;
    for (int i = 0; i < n; ++i) {
        Values c = v;
        c.setCalendarItemIdentifier(prefix + std::to_string(i));
        out.push_back(c);
    }
    return out;
}

TEST_F(DuplicateReminderRuleTest, ScanMarksByTheRule) {
    const Values milk = titled("", "Milk");
    struct Case {
        const char* what;
        std::vector<Values> list;
        std::vector<size_t> marked;
    };
    // Which reminder repeats decides who goes. With none repeating, the one at index 1 stays; if
    // the first repeats, it stays and both later ones go; if the second of two repeats, the first
    // goes. The repeating reminder is the one preferred to keep.
    std::vector<Values> abc = copies(milk, 3);
    std::vector<Values> firstRepeats = copies(milk, 3);
    firstRepeats[0] = repeating(firstRepeats[0]);
    std::vector<Values> secondRepeats = copies(milk, 2);
    secondRepeats[1] = repeating(secondRepeats[1]);
    std::vector<Values> sameIdentifier = copies(milk, 2);
    sameIdentifier[1].setCalendarItemIdentifier(sameIdentifier[0].calendarItemIdentifier());
    // Two interleaved pairs and a single reminder: "Milk" at 0 pairs with 2 and "Bread" at 1 with
    // 3. The earlier of each pair is marked, and "Eggs" stays out.
    std::vector<Values> mixed = {titled("a", "Milk"), titled("b", "Bread"), titled("c", " milk"),
                                 titled("d", "BREAD"), titled("e", "Eggs")};
    // A (due 5 May, no zone) matches both B (09:00) and C (10:00) with zones; B and C differ.
    std::vector<Values> nonTransitive = {withDue(titled("A", "Milk"), at(2026, 5, 5, 9, 0)),
                                         withDue(titled("B", "Milk"), at(2026, 5, 5, 9, 0, "Europe/Berlin")),
                                         withDue(titled("C", "Milk"), at(2026, 5, 5, 10, 0, "Europe/Berlin"))};
    // B is kept for A (A and R differ in time); the repeating R that matches B must not take
    // B away as well, or nothing duplicating A would stay.
    std::vector<Values> keptStays = {withDue(titled("A", "Milk"), at(2026, 5, 5, 9, 0, "Europe/Berlin")),
                                     repeating(withDue(titled("R", "Milk"), at(2026, 5, 5, 10, 0, "Europe/Berlin"))),
                                     withDue(titled("B", "Milk"), at(2026, 5, 5, 9, 0))};
    // One title on alternate days: each day's reminders pair up among themselves only, and a
    // title written otherwise on a day already seen joins that day's pair.
    std::vector<Values> alternateDays = {withDue(titled("a", "Milk"), day(2026, 5, 5)),
                                         withDue(titled("b", "Milk"), day(2026, 5, 6)),
                                         withDue(titled("c", "Milk"), day(2026, 5, 5)),
                                         withDue(titled("d", "Milk"), day(2026, 5, 6)),
                                         withDue(titled("e", "milk"), day(2026, 5, 7)),
                                         withDue(titled("f", " MILK"), day(2026, 5, 6))};
    // The numbers expected are indexes into the list, in ascending order. On alternate days, 0 and
    // 2 share 5 May, so 0 goes; 1, 3 and 5 share 6 May and give the first and the third, 1 and 5;
    // index 4 is alone on 7 May.
    const Case cases[] = {
        {"A, B, C: A and C", abc, {0, 2}},
        {"one title on alternate days", alternateDays, {0, 1, 5}},
        {"the first repeats: every later one", firstRepeats, {1, 2}},
        {"a later one repeats: the first", secondRepeats, {0}},
        {"one identifier is one reminder", sameIdentifier, {}},
        {"pairs among others", mixed, {0, 1}},
        {"not transitive: only A", nonTransitive, {0}},
        {"a kept duplicate stays", keptStays, {0}},
        {"nothing to compare", {}, {}},
        {"one reminder", {milk}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(marks(c.list), c.marked) << c.what;
}

TEST_F(DuplicateReminderRuleTest, ScanStopsAfterTheReminderThatReaches151Marks) {
    // 152 pairs: the first 151 pairs mark one each; the scan ends after the 151st pair's first
    // reminder, so the last pair stays.
    std::vector<Values> list;
    // Pair i lies at indexes 2i and 2i + 1 and has a title of its own, so each pair can yield just
    // one mark.
    for (int i = 0; i < 152; ++i) {
        list.push_back(titled("a" + std::to_string(i), "title " + std::to_string(i)));
        list.push_back(titled("b" + std::to_string(i), "title " + std::to_string(i)));
    }
    std::vector<size_t> expected;
    // The marks are the first halves at 0, 2 and so on up to 300. The last pair, at 302 and 303,
    // would add a 152nd mark if the limit were not checked between reminders.
    for (size_t i = 0; i < 151; ++i) expected.push_back(2 * i);
    EXPECT_EQ(marks(list), expected);

    // The count may pass 151 within the pass of the last reminder compared.
    std::vector<Values> many = copies(titled("", "Same"), 160);
    // Since the first reminder repeats, its single pass marks all 159 others. The limit is
    // therefore not a cap on the result: callers must be ready for more than 151 marks.
    many[0] = repeating(many[0]);
    EXPECT_EQ(marks(many).size(), 159u);
}

// The callback gets a count that starts at 1, and the total. The last reminder is reported too,
// although no later one is left to compare it with, so progress reaches 4 of 4. Comparing the
// whole vector also rules out repeated or unordered calls.
TEST_F(DuplicateReminderRuleTest, ProgressIsPostedForEveryReminderBeforeItIsCompared) {
    std::vector<std::pair<size_t, size_t>> seen;
    Rule::scan(copies(titled("", "x"), 4), [&](size_t done, size_t total) { seen.emplace_back(done, total); });
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

// The indexed scan against the walk over every pair, on lists full of near misses.
TEST_F(DuplicateReminderRuleTest, IndexedScanGivesThePairwiseMarksOnRandomLists) {
    // The fixed seed, with a plain remainder instead of a library distribution, gives the same
    // lists on each run, so a failing round can be repeated. Adding, removing or reordering calls
    // of pick() changes the lists that follow.
    std::mt19937 random(20261218);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char* titles[] = {"Milk", "milk ", "MILK", "Bread", "Eggs", ""};
    for (int round = 0; round < 300; ++round) {
        std::vector<Values> list;
        const int n = 2 + pick(40);
        for (int i = 0; i < n; ++i) {
            Values v;
            // About one entry in ten reuses the identifier of an earlier one, to cover the rule
            // that a reminder is not its own duplicate. The test i > 0 is needed: the first entry
            // has no predecessor, and pick(0) would divide by zero.
            v.setCalendarItemIdentifier(pick(10) == 0 && i > 0 ? list[size_t(pick(i))].calendarItemIdentifier()
                                                                : EKText("id" + std::to_string(i)));
            // One entry in six stays untitled, and three of the six titles are spellings of
            // "Milk", so matches are frequent. The empty string is a title of its own here, not a
            // missing one.
            if (pick(6) != 0) v.title = titles[pick(6)];
            // The four kinds of due date are none, a day, a time with a zone and a time without
            // one. Mixing them yields chains in which A matches B and C while B and C differ, the
            // hardest input for an index.
            switch (pick(4)) {
            case 0: break;
            case 1: v.due = day(2026, 5, 5 + pick(2)); break;
            case 2: v.due = at(2026, 5, 5, 9 + pick(2), 0, "Europe/Berlin"); break;
            case 3: v.due = at(2026, 5, 5, 9 + pick(2), 0); break;
            }
            if (pick(4) == 0) v.start = day(2026, 5, 5 + pick(2));
            // A third of the entries are completed, and a third of those have no date. The others
            // fall on 7 or 8 May at any hour, as only the day should matter.
            if (pick(3) == 0) {
                v.completed = true;
                if (pick(3) != 0) v.completionDate = local(2026, 5, 7 + pick(2), pick(24));
            }
            if (pick(5) == 0) v.priority = 1 + pick(9);
            v.setHasRecurrenceRules(pick(5) == 0);
            list.push_back(v);
        }
        // Stops at the first list on which the scans differ and names its round, since later
        // rounds would add nothing.
        ASSERT_EQ(Rule::scan(list), Rule::scanPairwise(list)) << "round " << round;
    }
}

// Every marked reminder keeps a duplicate that is not marked.
TEST_F(DuplicateReminderRuleTest, EveryMarkedReminderKeepsADuplicate) {
    // Titles are all equal and identifiers all distinct, so only the due time and the repeat rules
    // decide. An entry without a zone matches all the others, while zoned ones match only at the
    // same hour, 9, 10 or 11. This is where marking could take away the copy another mark relies
    // on.
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 200; ++round) {
        std::vector<Values> list;
        for (int i = 0; i < 30; ++i) {
            Values v = titled("id" + std::to_string(i), "Milk");
            switch (pick(3)) {
            case 0: v.due = at(2026, 5, 5, 9, 0); break;
            case 1: v.due = at(2026, 5, 5, 9 + pick(3), 0, "Europe/Berlin"); break;
            default: v.due = at(2026, 5, 5, 9 + pick(3), 0, "UTC"); break;
            }
            v.setHasRecurrenceRules(pick(4) == 0);
            list.push_back(v);
        }
        const std::vector<size_t> marked = Rule::scan(list);
        // One flag per index, so that the search below can tell kept reminders from marked ones
        // without going through the marks again.
        std::vector<char> isMarked(list.size(), 0);
        for (size_t m : marked) isMarked[m] = 1;
        for (size_t m : marked) {
            // Looks for an unmarked partner for m anywhere in the list. The earlier index is
            // passed first, as in list order, because the rule is not symmetric in general: a
            // start date on one side is compared with the first argument's due date.
            bool hasKept = false;
            for (size_t k = 0; k < list.size() && !hasKept; ++k)
                hasKept = !isMarked[k] && k != m &&
                          Rule::countsAsDuplicates(list[std::min(k, m)], list[std::max(k, m)]);
            EXPECT_TRUE(hasKept) << "round " << round << " reminder " << m;
        }
    }
}

} // namespace
