// The alert at the end of a merge: its title says what its lines say, in every language.
#include <gtest/gtest.h>
#include "Classes/duplicates/MergeReport.h"
#include "foundation/Device.h"

namespace {

class MergeReportTest : public testing::Test {
protected:
    void SetUp() override { Device::useTemporaryFolder(); }
    void TearDown() override { Device::current().setPreferredLanguages({"en"}); }
};

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST_F(MergeReportTest, TheTitleAgreesWithTheLines) {
    struct Case {
        const char* what;
        const char* language;
        bool groupLeft, membershipLost;
        const char* title;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {"only a membership lost", "en", false, true, "All Merged; Some Group Memberships Not Carried Over",
         {"2 of 2 groups merged.", "Not carried over: the group Band of Work"}},
        {"only a group left", "en", true, false, "Not Everything Was Merged As Listed",
         {"1 of 2 groups merged.", "Left: Ann, Ann (their values differ"}},
        {"both", "en", true, true, "Not Everything Was Merged As Listed",
         {"1 of 2 groups merged.", "Left: Ann, Ann", "Not carried over: the group Band of Work"}},
        {"only a membership lost", "ja", false, true, "すべて統合しました（一部のグループへの所属は引き継げませんでした）",
         {"2 グループのうち 2 グループを統合しました。", "引き継げなかったグループ: Work の Band"}},
        {"only a group left", "ja", true, false, "一覧のとおりには統合できませんでした",
         {"2 グループのうち 1 グループを統合しました。", "残した連絡先: Ann, Ann"}},
        {"both", "ja", true, true, "一覧のとおりには統合できませんでした",
         {"2 グループのうち 1 グループを統合しました。", "残した連絡先: Ann, Ann", "引き継げなかったグループ: Work の Band"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.language + ")");
        Device::current().setPreferredLanguages({c.language});
        MergeReport report;
        report.listedGroups = 2;
        report.mergedGroups = c.groupLeft ? 1 : 2;
        if (c.groupLeft) report.leave({"Ann", "Ann"}, MergeReport::Why::Conflict);
        if (c.membershipLost) report.notCarriedOver({{"Band", "Work"}});
        EXPECT_FALSE(report.asListed());
        EXPECT_EQ(report.title(), c.title);
        const std::string message = report.message();
        for (const char* line : c.lines) EXPECT_TRUE(holds(message, line)) << line << "\n" << message;
        EXPECT_EQ(holds(message, c.language == std::string("en") ? "Left:" : "残した連絡先"), c.groupLeft) << message;
    }
}

TEST_F(MergeReportTest, AMergeThatFellShortOfTheListKeepsTheShortfallTitle) {
    // Fewer groups merged than listed, with nothing left by name (a stop before the rest was
    // counted) and a membership lost: not everything was merged.
    MergeReport report;
    report.listedGroups = 3;
    report.mergedGroups = 2;
    report.notCarriedOver({{"Band", "Work"}});
    EXPECT_EQ(report.title(), "Not Everything Was Merged As Listed");
}
