// The help screen of the duplicate tabs: which guide each caller gets, loaded from the bundle.
#include <gtest/gtest.h>
#include "Classes/duplicates/DuplicateInfoViewController.h"
#include "app/Classes/LaunchFixture.h"

namespace {

// Opens the help screen once for each type and checks the PDF that its web view loads, by file
// name, page count and first words; a screen without a type must show the same guide as "merge".
class DuplicateInfoViewControllerTest : public LaunchFixture {};

TEST_F(DuplicateInfoViewControllerTest, ShowsTheGuideOfItsType) {
    struct Case {
        std::optional<std::string> type;
        std::string pdf, firstWords;
    };
    const std::vector<Case> cases = {
        {"remove", "Removeinfo.pdf", "Removing duplicate"},
        {std::nullopt, "Mergeinfo.pdf", "Merging alike"},
        {"merge", "Mergeinfo.pdf", "Merging alike"},
    };
    for (const Case& c : cases) {
        auto info = std::make_shared<DuplicateInfoViewController>();
        info->initWithNibNameBundle("DuplicateInfoViewController", nullptr);
        info->type = c.type;
        info->view();
        ASSERT_TRUE(info->webView) << c.pdf;
        ASSERT_TRUE(runMainLoopUntil([&] { return !info->webView->isLoading(); }, 5));
        const std::string& path = info->webView->pdfPath();
        EXPECT_EQ(path.substr(path.rfind('/') + 1), c.pdf);
        EXPECT_GE(info->webView->pdfPageCount(), 1u) << c.pdf;
        // With a start position of 0, rfind can match only at the very beginning, so 0 means the
        // text starts with firstWords and any other text gives npos.
        EXPECT_EQ(info->webView->documentText().rfind(c.firstWords, 0), 0u) << info->webView->documentText();
    }
}

} // namespace
