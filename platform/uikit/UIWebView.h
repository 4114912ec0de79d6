#pragma once
// UIWebView: shows a document: an HTML string, or a file (HTML, plain text, a web archive or
// a PDF) from its address. Loading is asynchronous as on the platform: the delegate is asked
// whether the load may start, then hears of its start and its end on the main loop.
// The document's text (HTML without its tags, a PDF's page text) is what automation reads.
// The document scrolls in the web view's scrollView (a subview filling it): its content is
// every PDF page fitted to the view's width, one under the other, or the wrapped text.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSError.h"
#include "uikit/NSURL.h"
#include "uikit/UIScrollView.h"
#include "uikit/UIView.h"

class UIWebView;

// One block of a text document as it is drawn: a heading or a paragraph (lines inside a
// paragraph stay as written).
struct UIWebViewTextBlock {
    std::string text;
    bool heading = false;
    bool operator==(const UIWebViewTextBlock&) const = default;
};

enum UIWebViewNavigationType {
    UIWebViewNavigationTypeLinkClicked,
    UIWebViewNavigationTypeFormSubmitted,
    UIWebViewNavigationTypeBackForward,
    UIWebViewNavigationTypeReload,
    UIWebViewNavigationTypeFormResubmitted,
    UIWebViewNavigationTypeOther,
};

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequestNavigationType(UIWebView&, const NSURLRequest&, UIWebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void webViewDidFailLoadWithError(UIWebView&, const NSError&) {}
};

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

class UIWebView : public UIView {
public:
    explicit UIWebView(CGRect frame = CGRectZero);
    ~UIWebView() override;

    UIWebViewDelegate* delegate = nullptr;
    bool scalesPageToFit = false;

    void loadHTMLStringBaseURL(const std::string& html, const std::optional<NSURL>& baseURL);
    void loadRequest(const NSURLRequest& request);
    void stopLoading();
    void reload();
    bool isLoading() const { return loading_; }
    const NSURLRequest& request() const { return request_; }

    // What the page shows as text, once loaded.
    const std::string& documentText() const { return text_; }
    const std::string& documentTitle() const { return title_; }
    // The loaded file when it is a PDF (for the renderer), else empty.
    const std::string& pdfPath() const { return pdfPath_; }
    size_t pdfPageCount() const { return pdfPages_; }

    // The scroll position over the document; its contentSize is the laid-out document.
    const Ref<UIScrollView>& scrollView() const { return scrollView_; }
    // Where the document's parts lie in content coordinates, at the view's current width:
    // each PDF page (empty for other documents), and the text of other documents.
    std::vector<CGRect> pdfPageFrames() const;
    CGRect textFrame() const;
    // A text document's headings and paragraphs, and where each lies (one under the other,
    // kBlockGap apart, within textFrame).
    const std::vector<UIWebViewTextBlock>& textBlocks() const { return blocks_; }
    std::vector<CGRect> textBlockFrames() const;
    static constexpr CGFloat kPageGap = 4;
    static constexpr CGFloat kTextInset = 8;
    static constexpr CGFloat kTextFontSize = 14;
    static constexpr CGFloat kHeadingFontSize = 17; // bold
    static constexpr CGFloat kBlockGap = 10;

    std::string accessibilityText() const override { return text_; }

private:
    void startLoad(const NSURLRequest& request, std::optional<std::string> html);
    void finishLoad(long generation);
    void didChangeSize(CGSize oldSize) override;
    // Fits the scroll view to the view and its content to the document.
    void layOutDocument();
    NSURLRequest request_;
    std::optional<std::string> pendingHTML_;
    std::string text_;
    std::vector<UIWebViewTextBlock> blocks_;
    std::string title_;
    std::string pdfPath_;
    size_t pdfPages_ = 0;
    std::vector<CGSize> pdfPageSizes_;
    Ref<UIScrollView> scrollView_;
    bool loading_ = false;
    long generation_ = 0;
    std::shared_ptr<bool> alive_;
};

// The readable text of an HTML document: tags, scripts and styles left out, entities decoded,
// block elements on lines of their own. `title` receives the <title> when given.
std::string UIWebViewTextFromHTML(const std::string& html, std::string* title = nullptr);
// The same document as blocks: each heading (h1 to h6) and each paragraph or other block
// element's text, in order; empty blocks left out.
std::vector<UIWebViewTextBlock> UIWebViewBlocksFromHTML(const std::string& html);
// A plain text's paragraphs: the runs of lines between empty lines.
std::vector<UIWebViewTextBlock> UIWebViewBlocksFromText(const std::string& text);
// The text of every page of a PDF file, pages separated by a blank line; absent when the file
// is not a readable PDF.
// `pageSizes` receives each page's size in points.
std::optional<std::string> UIWebViewTextFromPDF(const std::string& path, size_t* pages = nullptr,
                                                std::vector<CGSize>* pageSizes = nullptr);
