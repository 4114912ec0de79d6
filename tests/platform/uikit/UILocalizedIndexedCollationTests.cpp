// Letter sections of the device's language from ICU's alphabetic index.
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include "uikit/UILocalizedIndexedCollation.h"

namespace {

// Returns -1 for a title that is not in the list, so that a missing section cannot be taken for
// the first one, at 0. The Japanese test checks "A" and "か" for this before it compares positions.
long indexOf(const std::vector<std::string>& v, const std::string& s) {
    auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : long(it - v.begin());
}

TEST(UILocalizedIndexedCollation, EnglishHasTheLettersAndHash) {
    auto c = UILocalizedIndexedCollation::collationForLocaleIdentifier("en_US");
    const auto& titles = c->sectionTitles();
    // Stops the test here on a wrong count, because the lines below read titles[25]: 26 letters
    // and "#" make 27.
    ASSERT_EQ(titles.size(), 27u);
    EXPECT_EQ(titles.front(), "A");
    EXPECT_EQ(titles[25], "Z");
    EXPECT_EQ(titles.back(), "#");
    EXPECT_EQ(c->sectionIndexTitles(), titles);
    struct Case { const char* name; const char* section; };
    const Case cases[] = {{"anna", "A"}, {"Émile", "E"}, {"Zoë", "Z"}, {"123 Taxi", "#"}, {"", "#"}, {"@home", "#"},
                          {"Ørsted", "O"}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // An accented first letter counts under its base letter. Digits, signs and the empty name
        // go to "#". The section number is used directly as an index into the titles.
        EXPECT_EQ(titles[size_t(c->sectionForString(k.name))], k.section);
    }
    EXPECT_EQ(c->sectionForSectionIndexTitleAtIndex(3), 3);
}

TEST(UILocalizedIndexedCollation, JapaneseHasLatinLettersThenKanaThenHash) {
    auto c = UILocalizedIndexedCollation::collationForLocaleIdentifier("ja_JP");
    const auto& titles = c->sectionTitles();
    long a = indexOf(titles, "A"), z = indexOf(titles, "Z"), ka = indexOf(titles, "か"), wa = indexOf(titles, "わ");
    ASSERT_GE(a, 0);
    ASSERT_GE(ka, 0);
    EXPECT_LT(z, ka) << "Latin letters come before the kana rows";
    EXPECT_GT(wa, ka);
    EXPECT_EQ(titles.back(), "#");
    struct Case { const char* name; const char* section; };
    const Case cases[] = {{"さとう", "さ"}, {"カトウ", "か"}, {"Smith", "S"}, {"ひろし", "は"}, {"1番", "#"}};
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(titles[size_t(c->sectionForString(k.name))], k.section);
    }
}

TEST(UILocalizedIndexedCollation, SortsInTheLocalesOrder) {
    auto c = UILocalizedIndexedCollation::collationForLocaleIdentifier("en_US");
    struct Person { std::string name; int id; };
    std::vector<Person> people{{"zoe", 1}, {"Émile", 2}, {"adam", 3}, {"Eva", 4}, {"emile", 5}};
    auto sorted = c->sortedArrayFromArrayCollationStringSelector<Person>(people, [](const Person& p) { return p.name; });
    std::vector<int> ids;
    for (auto& p : sorted) ids.push_back(p.id);
    // The ids read adam, emile, Émile, Eva, zoe. Base letters decide first, so both spellings of
    // emile precede Eva (m before v) in spite of Eva's capital; the accent then puts the plain
    // spelling first.
    EXPECT_EQ(ids, (std::vector<int>{3, 5, 2, 4, 1}));
    // people[1] is Émile, and counting from A as 0, E is section 4.
    EXPECT_EQ(c->sectionForObjectCollationStringSelector<Person>(people[1], [](const Person& p) { return p.name; }), 4);
}

} // namespace

namespace {

// Display lists are rebuilt on worker threads while the main thread shows the old one.
TEST(UILocalizedIndexedCollation, AnswersFromSeveralThreadsAtOnce) {
    auto c = UILocalizedIndexedCollation::collationForLocaleIdentifier("en_US");
    const std::vector<std::string> names{"Anna", "Émile", "Zoë", "123", "bert", "Ørsted"};
    std::vector<long> expected;
    // Worked out on one thread before the others start, as the measure for their answers.
    for (auto& n : names) expected.push_back(c->sectionForString(n));
    std::vector<std::vector<long>> seen(4);
    std::vector<std::thread> threads;
    // Each thread appends to its own seen[t], and the outer vector keeps its size while they run.
    // The index is captured by copy because the loop goes on changing it.
    for (size_t t = 0; t < seen.size(); t++)
        threads.emplace_back([&, t] {
            auto same = UILocalizedIndexedCollation::collationForLocaleIdentifier("en_US");
            for (int round = 0; round < 200; round++)
                for (auto& n : names) {
                    seen[t].push_back(same->sectionForString(n));
                    same->sortKey(n);
                }
        });
    for (auto& th : threads) th.join();
    // Each thread asks the six names in the same order, so answer i belongs to name i % 6: answer
    // 7 is Émile again.
    for (auto& s : seen)
        for (size_t i = 0; i < s.size(); i++) ASSERT_EQ(s[i], expected[i % names.size()]);
}

} // namespace
