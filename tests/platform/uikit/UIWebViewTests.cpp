// The web view's documents as text and its delegate calls in order.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIWebView.h"

using namespace testapp;

namespace {

// Drives a web view through HTML strings, files and failing or refused loads, and checks the text
// it shows, where that text lies and what its delegate hears. The parsing tests call free
// functions and need no view. The loading tests start a load and then let the main loop turn until
// the view stops loading, because the work goes on only there. The log keeps the delegate calls in
// order, and its answer to the first of them decides whether a load goes ahead.
class WebLog : public UIWebViewDelegate {
public:
    std::vector<std::string> calls;
    bool allow = true;
    // Holds the code of the latest failure; a later success does not set it back to 0.
    long errorCode = 0;
    bool webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const NSURLRequest& r, UIWebViewNavigationType) override {
        calls.push_back("shouldStart " + r.URL().absoluteString());
        return allow;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("didStart"); }
    void webViewDidFinishLoad(UIWebView&) override { calls.push_back("didFinish"); }
    void webViewDidFailLoadWithError(UIWebView&, const NSError& e) override {
        calls.push_back("didFail");
        errorCode = e.code;
    }
};

// The view has to be loading by the time load() returns, or the wait ends at once. The wait itself
// is bounded, so callers still check what the load led to.
void loadAndWait(UIWebView& web, const std::function<void()>& load) {
    load();
    runMainLoopUntil([&] { return !web.isLoading(); }, 5);
}

// The comment and the script each contain a paragraph tag, which must not open a line of its own.
// The run of spaces in "Line   one" shrinks to one, the line break becomes a newline, and the
// decimal 233 and the hexadecimal E9 both give the same two UTF-8 bytes.
TEST(UIWebViewText, HTMLLosesTagsScriptsAndStylesAndKeepsBlocksOnLines) {
    std::string title;
    std::string text = UIWebViewTextFromHTML(
        "<html><head><title>Guide &amp; FAQ</title><style>p { color: red }</style></head>"
        "<body><h1>Help &amp; FAQ</h1><p>Line   one<br>two &lt;3&gt; &#233;t&#xE9;</p>"
        "<!-- a <p> comment --><script>var x = '<p>';</script><ul><li>A</li><li>B</li></ul></body></html>",
        &title);
    EXPECT_EQ(text, "Help & FAQ\nLine one\ntwo <3> \xC3\xA9t\xC3\xA9\nA\nB");
    EXPECT_EQ(title, "Guide & FAQ");
    EXPECT_EQ(UIWebViewTextFromHTML("a &bogus; b & c"), "a &bogus; b & c") << "unknown entities stay as they are";
}

TEST(UIWebViewText, HeadingsAndParagraphsAreBlocksOfTheirOwn) {
    using B = UIWebViewTextBlock;
    // The flag in each expected block is true for a heading. A line break stays inside its block,
    // an empty paragraph gives no block, and a heading that is never closed still gives one.
    struct Case {
        const char* html;
        std::vector<B> blocks;
    } cases[] = {
        {"<html><head><title>T</title><style>h1 {}</style></head><body><h1>Guide</h1><p>One <b>two</b></p>"
         "<h2>Merge &amp; more</h2><p>Three<br>four</p></body></html>",
         {{"Guide", true}, {"One two", false}, {"Merge & more", true}, {"Three\nfour", false}}},
        {"Loose text<p>then a paragraph</p>tail", {{"Loose text", false}, {"then a paragraph", false}, {"tail", false}}},
        {"<ul><li>A</li><li>B</li></ul><p></p><script>var p = '<p>x</p>';</script>", {{"A", false}, {"B", false}}},
        {"<h3>Only a heading", {{"Only a heading", true}}},
    };
    for (const Case& c : cases) EXPECT_EQ(UIWebViewBlocksFromHTML(c.html), c.blocks) << c.html;
    // In plain text one newline stays within a block, while a run of empty lines, however long,
    // parts two blocks. The newline at the end adds nothing, and no block is a heading.
    EXPECT_EQ(UIWebViewBlocksFromText("first line\nsecond line\n\n\nnext paragraph\n"),
              (std::vector<B>{{"first line\nsecond line", false}, {"next paragraph", false}}));
}

TEST(UIWebViewLayout, ParagraphsLieApartAndHeadingsAreDrawnLarger) {
    UIWebView web(CGRectMake(0, 0, 320, 400));
    loadAndWait(web, [&] { web.loadHTMLStringBaseURL("<h2>Title</h2><p>Text</p><p>More text</p>", std::nullopt); });
    const std::vector<CGRect> frames = web.textBlockFrames();
    // Stops the test here on a wrong count, since the lines below index the frames.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_GT(frames[0].size.height, frames[1].size.height) << "the heading's font is larger";
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_DOUBLE_EQ(frames[i].origin.y, CGRectGetMaxY(frames[i - 1]) + UIWebView::kBlockGap);
    // The whole text ends where its last block ends, so the gap lies between blocks and not after
    // the last.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(web.textFrame()), CGRectGetMaxY(frames.back()));
    EXPECT_EQ(web.documentText(), "Title\nText\nMore text") << "what automation reads stays the text";
}

TEST(UIWebViewLoad, DelegateCallsComeInOrderAndTheLoadIsAsynchronous) {
    UIWebView web(CGRectMake(0, 0, 320, 400));
    WebLog log;
    web.delegate = &log;
    web.loadHTMLStringBaseURL("<p>Hello</p>", std::nullopt);
    // The delegate is asked before the load call returns, while didStart waits for the main loop.
    // Without a base URL the request's address is about:blank.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"shouldStart about:blank"}));
    EXPECT_TRUE(web.isLoading());
    runMainLoopUntil([&] { return !web.isLoading(); }, 5);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"shouldStart about:blank", "didStart", "didFinish"}));
    EXPECT_EQ(web.documentText(), "Hello");
}

TEST(UIWebViewLoad, FilesOfEveryKindShowTheirText) {
    TemporaryFolder folder;
    // The space in the name makes the path go through escaping in the file URL and back.
    std::string html = folder.write("help page.html", "<h2>Groups</h2><p>Tap a group.</p>");
    PlistValue archive;
    PlistValue main;
    std::string body = "<p>Archived guide</p>";
    main.setObjectForKey("WebResourceData", PlistValue(PlistValue::Data(body.begin(), body.end())));
    main.setObjectForKey("WebResourceMIMEType", "text/html");
    archive.setObjectForKey("WebMainResource", main);
    ASSERT_TRUE(archive.writeToFile(folder.file("Guide.webarchive"), true, PlistValue::Format::Binary));
    std::string pdf = folder.file("guide.pdf");
    {
        cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 200, 200);
        cairo_t* cr = cairo_create(s);
        cairo_move_to(cr, 20, 50);
        cairo_show_text(cr, "First page");
        cairo_show_page(cr);
        // Showing text moves the current point to the end of that text, so the second page needs
        // its own start.
        cairo_move_to(cr, 20, 50);
        cairo_show_text(cr, "Second page");
        cairo_destroy(cr);
        // Destroying the surface finishes the PDF, so this has to come before any view loads the
        // file.
        cairo_surface_destroy(s);
    }
    struct Case {
        std::string path;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{html, "Groups\nTap a group."},
                                           {folder.file("Guide.webarchive"), "Archived guide"},
                                           {pdf, "First page\n\nSecond page"}}) {
        SCOPED_TRACE(c.path);
        UIWebView web;
        WebLog log;
        web.delegate = &log;
        // A fresh view and log for each file keep one document's text and calls from passing for
        // the next one's.
        loadAndWait(web, [&] { web.loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(c.path))); });
        EXPECT_EQ(log.calls.back(), "didFinish");
        EXPECT_EQ(web.documentText(), c.text);
    }
    UIWebView web;
    loadAndWait(web, [&] { web.loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath(pdf))); });
    EXPECT_EQ(web.pdfPageCount(), 2u);
    EXPECT_EQ(web.pdfPath(), pdf);
}

TEST(UIWebViewLoad, FailuresAndRefusalsReachTheDelegate) {
    UIWebView web;
    WebLog log;
    web.delegate = &log;
    loadAndWait(web, [&] { web.loadRequest(NSURLRequest::requestWithURL(NSURL::fileURLWithPath("/no/such/file.html"))); });
    EXPECT_EQ(log.calls.back(), "didFail");
    EXPECT_EQ(log.errorCode, -1100);
    // The code differs from the -1100 before it, so a value left over from the first failure
    // cannot satisfy the next check.
    loadAndWait(web, [&] { web.loadRequest(NSURLRequest::requestWithURL(*NSURL::URLWithString("http://example.org/"))); });
    EXPECT_EQ(log.errorCode, -1009) << "the device has no network";
    log.calls.clear();
    log.allow = false;
    web.loadHTMLStringBaseURL("<p>x</p>", std::nullopt);
    // Waits for an idle loop instead of the end of loading, so that a didStart sent by mistake
    // would have time to show up. The one call left is the question itself.
    runMainLoopUntilIdle(2);
    EXPECT_EQ(log.calls.size(), 1u) << "a refused load neither starts nor finishes";
}

TEST(NSURLText, FileAddressesEscapeAndReadBack) {
    NSURL url = NSURL::fileURLWithPath("/a b/Guide and FAQ.webarchive");
    EXPECT_EQ(url.absoluteString(), "file:///a%20b/Guide%20and%20FAQ.webarchive");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), "/a b/Guide and FAQ.webarchive");
    // A raw space makes the text no URL at all, so the result is empty.
    EXPECT_FALSE(NSURL::URLWithString("has space"));
    EXPECT_EQ(NSURL::URLWithString("mailto:?cc=a@b.c&subject=Hi")->scheme(), "mailto");
    // The path leaves out both the query and the fragment.
    EXPECT_EQ(NSURL::URLWithString("HTTP://x.org/p?q#f")->path(), "/p");
}

} // namespace
