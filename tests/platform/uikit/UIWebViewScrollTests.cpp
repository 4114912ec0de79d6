// A web view's document scrolls: its scroll view's content is the whole laid-out document, the
// renderer draws what shows at the offset, and the offset stays within the content.
#include <gtest/gtest.h>
#include <cmath>
#include <cairo-pdf.h>
#include "TestApplication.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIWebView.h"

using namespace testapp;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// A PDF of 200 x 100 point pages, each filled with its colour (r, g, b).
void writePdf(const std::string& path, const std::vector<std::array<double, 3>>& pages) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 200, 100);
    cairo_t* cr = cairo_create(pdf);
    for (auto& rgb : pages) {
        cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
        cairo_paint(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
}

Ref<UIImage> render(UIView& root, CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    UIRenderer::renderView(UIGraphicsGetCurrentContext(), root);
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

uint32_t px(const Ref<UIImage>& img, CGFloat x, CGFloat y) { return img->CGImage()->pixel((size_t)x, (size_t)y); }

int inkCount(const Ref<UIImage>& img, CGRect r) {
    int n = 0;
    for (CGFloat y = r.origin.y; y < CGRectGetMaxY(r); y += 1)
        for (CGFloat x = r.origin.x; x < CGRectGetMaxX(r); x += 1)
            if (px(img, x, y) != kWhite) ++n;
    return n;
}

void load(UIWebView& web, const std::string& path) {
    web.loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(path)));
    runMainLoopUntil([&] { return !web.isLoading(); }, 5);
}

// A 320 x 150 web view at y = 20 of a 320 x 200 screen showing a red page over a blue one:
// fitted to 320 points each page is 160 high, the pages 4 apart.
class TwoPagePdf : public testing::Test {
protected:
    void SetUp() override {
        writePdf(path, {{1, 0, 0}, {0, 0, 1}});
        root->backgroundColor = UIColor::whiteColor();
        root->addSubview(web);
        load(*web, path);
        ASSERT_EQ(web->pdfPageCount(), 2u);
    }
    TemporaryFolder folder;
    std::string path = folder.file("guide.pdf");
    Ref<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 200));
    Ref<UIWebView> web = std::make_shared<UIWebView>(CGRectMake(0, 20, 320, 150));
};

} // namespace

TEST_F(TwoPagePdf, TheContentCoversEveryPageAtTheViewsWidth) {
    auto& scroll = web->scrollView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->superview(), web.get());
    EXPECT_EQ(scroll->frame(), web->bounds());
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(320, 160 + 4 + 160));
    EXPECT_EQ(web->pdfPageFrames()[1], CGRectMake(0, 164, 320, 160));

    // Narrower, the pages shrink with it and the offset comes back within the shorter content.
    scroll->scrollVerticallyBy(100);
    web->setFrame(CGRectMake(0, 20, 200, 150));
    EXPECT_EQ(scroll->frame().size, CGSizeMake(200, 150));
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(200, 100 + 4 + 100));
    EXPECT_EQ(scroll->contentOffset().y, 204 - 150);

    // Another document shows from its top.
    load(*web, path);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(TwoPagePdf, ScrollingByOnePageShowsTheSecondPageAtTheTop) {
    auto before = render(*root, CGSizeMake(320, 200));
    EXPECT_EQ(px(before, 100, 22), kRed);
    EXPECT_EQ(px(before, 100, 20 + 148), kRed);
    EXPECT_EQ(px(before, 100, 20 + 152), kWhite); // the second page lies below the view

    web->scrollView()->scrollVerticallyBy(164);
    auto after = render(*root, CGSizeMake(320, 200));
    EXPECT_EQ(px(after, 100, 10), kWhite); // the screen above the web view stays clear
    EXPECT_EQ(px(after, 100, 22), kBlue);  // the second page at the top
    EXPECT_EQ(px(after, 100, 20 + 148), kBlue);
    EXPECT_EQ(px(after, 100, 20 + 160), kWhite); // nor does it spill below
}

TEST_F(TwoPagePdf, OffsetsStopAtEitherEnd) {
    // The content is 324 high in a 150 high view: offsets run from 0 to 174.
    struct Case {
        CGFloat start, dy, expected;
    } cases[] = {
        {0, -50, 0}, {0, 10000, 174}, {30, 10, 40}, {40, -100, 0}, {174, 1, 174},
    };
    auto& scroll = web->scrollView();
    for (auto& c : cases) {
        scroll->setContentOffset(CGPointMake(0, c.start));
        scroll->scrollVerticallyBy(c.dy);
        EXPECT_EQ(scroll->contentOffset().y, c.expected) << c.start << " by " << c.dy;
    }
}

TEST(WebViewText, AnHtmlPageLongerThanTheViewScrollsToItsLastLine) {
    std::string html = "<html><body>";
    for (int i = 1; i <= 40; ++i) html += "<p>Line " + std::to_string(i) + "</p>";
    html += "</body></html>";
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 200));
    root->backgroundColor = UIColor::whiteColor();
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 200));
    root->addSubview(web);
    web->loadHTMLStringBaseURL(html, std::nullopt);
    runMainLoopUntil([&] { return !web->isLoading(); }, 5);

    CGFloat line = UIFont::systemFontOfSize(UIWebView::kTextFontSize)->lineHeight();
    auto& scroll = web->scrollView();
    // Forty paragraphs of a line, apart by the gap between blocks.
    const CGFloat lines = 40 * std::ceil(line) + 39 * UIWebView::kBlockGap;
    EXPECT_GE(scroll->contentSize().height, 40 * line + 39 * UIWebView::kBlockGap);
    EXPECT_LT(scroll->contentSize().height, lines + 4 * UIWebView::kTextInset);

    // At the end the last line sits just above the bottom margin, which stays white, and
    // the lines at the top are others than at the start.
    auto start = render(*root, CGSizeMake(320, 200));
    scroll->scrollVerticallyBy(100000);
    EXPECT_EQ(scroll->contentOffset().y, scroll->contentSize().height - 200);
    auto img = render(*root, CGSizeMake(320, 200));
    EXPECT_GT(inkCount(img, CGRectMake(8, 200 - UIWebView::kTextInset - line, 80, line)), 10);
    EXPECT_EQ(inkCount(img, CGRectMake(0, 200 - UIWebView::kTextInset + 1, 320, UIWebView::kTextInset - 1)), 0);
    int changed = 0;
    for (CGFloat y = 0; y < 3 * line; ++y)
        for (CGFloat x = 0; x < 100; ++x) changed += px(img, x, y) != px(start, x, y);
    EXPECT_GT(changed, 20);
}

// The page of an opaque web view is white whatever the view's own background colour, so its
// dark text shows over a dark screen; a web view that is not opaque lets a clear background
// through.
TEST(WebViewText, AnOpaqueWebViewPaintsItsPageWhiteUnderItsText) {
    struct Case {
        const char* name;
        Ref<UIColor> background;
        bool opaque;
        uint32_t page;
    } cases[] = {
        {"no colour", nullptr, true, kWhite},
        {"clear grey, opaque", UIColor::colorWithRedGreenBlueAlpha(0.578125, 0.578125, 0.578125, 0), true, kWhite},
        {"no colour, not opaque", nullptr, false, kWhite},
        {"clear, not opaque", UIColor::clearColor(), false, 0xFF000000},
    };
    for (auto& c : cases) {
        auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 200));
        root->backgroundColor = UIColor::blackColor();
        auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 200));
        web->backgroundColor = c.background;
        web->opaque = c.opaque;
        root->addSubview(web);
        web->loadHTMLStringBaseURL("<html><body><p>Guide and FAQ</p></body></html>", std::nullopt);
        runMainLoopUntil([&] { return !web->isLoading(); }, 5);
        auto img = render(*root, CGSizeMake(320, 200));
        EXPECT_EQ(px(img, 300, 190), c.page) << c.name;
        if (c.page == kWhite) {
            EXPECT_GT(inkCount(img, CGRectMake(0, 0, 320, 40)), 10) << c.name;
        }
    }
}
