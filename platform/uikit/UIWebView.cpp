/*
 * Turns HTML, plain text, web archives and PDF files into tidied text, text blocks and page sizes,
 * and places them in a scroll view. loadHTMLStringBaseURL, loadRequest and reload meet in
 * startLoad, which asks the delegate and posts two steps to the main run loop; the second reaches
 * finishLoad, which reads the document, lays it out and tells the delegate. Queued steps are tied
 * to the view by two pieces of state: alive_, a shared flag that outlives the view, and
 * generation_, a counter that changes with each accepted load or effective stop. The HTML
 * functions share readMarkup, so text and blocks agree on where tags, comments and skipped
 * elements end. Layout works from the stored sizes and blocks, so it can be repeated whenever the
 * view's size changes.
 */
#include "uikit/UIWebView.h"
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <glib.h>
#include "foundation/NSRunLoop.h"
#include "foundation/PlistValue.h"
#include "uikit/PDFLibrary.h"
#include "uikit/UIFont.h"
#include "uikit/UIStringDrawing.h"

namespace {

std::string lower(std::string s) {
    // The cast matters for bytes of UTF-8 text: tolower is undefined for negative values other
    // than EOF.
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Each byte after the first carries six bits. For 0xA9 the two-byte case gives 0xC0 | 2 = 0xC2 and
// 0x80 | 0x29 = 0xA9. Values from 0x110000 up add nothing.
void appendUTF8(std::string& out, unsigned long cp) {
    if (cp < 0x80) out += (char)cp;
    else if (cp < 0x800) { out += (char)(0xC0 | (cp >> 6)); out += (char)(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12)); out += (char)(0x80 | ((cp >> 6) & 0x3F)); out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += (char)(0xF0 | (cp >> 18)); out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F)); out += (char)(0x80 | (cp & 0x3F));
    }
}

// Decodes the entity starting at html[i] ('&'); returns false when it is none.
bool decodeEntity(const std::string& html, size_t& i, std::string& out) {
    size_t semi = html.find(';', i);
    // The name may have at most nine characters, so a bare '&' in running text does not pair up
    // with a semicolon much further on.
    if (semi == std::string::npos || semi - i > 10) return false;
    std::string name = html.substr(i + 1, semi - i - 1);
    static const std::pair<const char*, const char*> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
        {"copy", "\xC2\xA9"}, {"reg", "\xC2\xAE"}, {"hellip", "\xE2\x80\xA6"}, {"mdash", "\xE2\x80\x94"},
        {"ndash", "\xE2\x80\x93"}, {"rsquo", "\xE2\x80\x99"}, {"lsquo", "\xE2\x80\x98"},
        {"rdquo", "\xE2\x80\x9D"}, {"ldquo", "\xE2\x80\x9C"}};
    if (!name.empty() && name[0] == '#') {
        unsigned long cp = 0;
        bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string digits = name.substr(hex ? 2 : 1);
        // "&#;" and "&#x;" are no entities and stay in the text as written.
        if (digits.empty()) return false;
        for (char c : digits) {
            if (hex ? !std::isxdigit((unsigned char)c) : !std::isdigit((unsigned char)c)) return false;
            // For "&#xA9;" the digits give 10, then 10 * 16 + 9 = 169. Checking the limit after
            // each digit also keeps a long number from overflowing.
            cp = cp * (hex ? 16 : 10) + (unsigned long)(std::isdigit((unsigned char)c) ? c - '0' : std::tolower(c) - 'a' + 10);
            if (cp > 0x10FFFF) return false;
        }
        appendUTF8(out, cp);
        // On success i is left on the semicolon, so the caller goes on one further. On failure
        // neither i nor out has changed.
        i = semi;
        return true;
    }
    for (auto& [n, v] : named)
        if (name == n) {
            out += v;
            i = semi;
            return true;
        }
    return false;
}

// Expects a lower-case name, as readMarkup delivers it. Opening and closing tags both count, so
// "</p><p>" yields two line breaks; tidy later removes the empty line between them.
bool isBlockTag(const std::string& tag) {
    static const char* blocks[] = {"br", "p", "div", "li", "ul", "ol", "tr", "table", "h1", "h2", "h3", "h4",
                                   "h5", "h6", "center", "blockquote", "pre", "hr", "dt", "dd", "section", "body"};
    for (const char* b : blocks)
        if (tag == b) return true;
    return false;
}

// Collapses runs of blanks inside lines, trims lines and drops repeated empty lines (every
// empty line unless keepEmptyLines).
std::string tidy(const std::string& raw, bool keepEmptyLines = true) {
    // With empty lines kept, " a  b \n\n\nc" becomes "a b\n\nc"; without them it becomes "a b\nc".
    // Trailing line breaks are removed in both cases.
    std::string out, line;
    // Starting as if an empty line had just been seen drops the empty lines at the top.
    bool lastEmpty = true;
    auto flush = [&] {
        size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
        std::string t = a == std::string::npos ? "" : line.substr(a, b - a + 1);
        if (t.empty()) {
            if (!lastEmpty && keepEmptyLines) out += "\n";
            lastEmpty = true;
        } else {
            out += t + "\n";
            lastEmpty = false;
        }
        line.clear();
    };
    for (char c : raw) {
        if (c == '\n') flush();
        else if (c == ' ' || c == '\t' || c == '\r') {
            // A blank is added just after a non-blank character, which skips leading blanks and
            // shortens runs to one. Since '\r' counts as a blank, CRLF line ends leave nothing
            // behind.
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else line += c;
    }
    // The last line may have no line break after it, so it is flushed here.
    flush();
    while (!out.empty() && (out.back() == '\n')) out.pop_back();
    return out;
}

// A file that cannot be opened gives nullopt, while an empty file gives an empty string;
// finishLoad reports the first as a failure and shows the second as an empty page.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string extensionOf(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: "/a.b/c" has no extension, while
    // "/a.b/c.PDF" gives "pdf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

// The markup that starts at html[i] ('<'). `next` is where reading goes on: after a comment,
// after the tag, or after the whole element for a script, style or title (whose body is
// [bodyStart, bodyEnd)). NO when the tag never ends.
struct Markup {
    std::string tag; // lower case; empty for a comment
    bool closing = false;
    bool whole = false; // a script, style or title read to its end
    // Lies beyond i whenever readMarkup returns true, which is what keeps the callers' loops
    // moving forward.
    size_t next = 0;
    // Offsets into the html passed in, set just when whole is true.
    size_t bodyStart = 0, bodyEnd = 0;
};
bool readMarkup(const std::string& html, size_t i, Markup& m) {
    const size_t n = html.size();
    m = Markup{};
    // Comments are tested before tags because a comment may contain '>'. One that is not closed
    // runs to the end of the document.
    if (html.compare(i, 4, "<!--") == 0) {
        size_t end = html.find("-->", i + 4);
        m.next = end == std::string::npos ? n : end + 3;
        return true;
    }
    size_t end = html.find('>', i);
    if (end == std::string::npos) return false;
    m.closing = i + 1 < end && html[i + 1] == '/';
    // The name ends at the first character that is not a letter or digit, so "<br/>" gives "br".
    // "<!DOCTYPE html>" gives an empty name, which callers pass over like a comment.
    size_t start = i + (m.closing ? 2 : 1), stop = start;
    while (stop < end && std::isalnum((unsigned char)html[stop])) ++stop;
    m.tag = lower(html.substr(start, stop - start));
    m.next = end + 1;
    if (!m.closing && (m.tag == "script" || m.tag == "style" || m.tag == "title")) {
        // The search runs on a lower-case copy so that "</TITLE>" matches too, and j counts from
        // m.next. For "<title>Hi</title>" next is 7 and j is 2, so the body is [7, 9) and reading
        // goes on at 17. Without a closing tag the body runs to the end.
        size_t j = lower(html.substr(m.next)).find("</" + m.tag);
        m.whole = true;
        m.bodyStart = m.next;
        m.bodyEnd = j == std::string::npos ? n : m.next + j;
        size_t gt = html.find('>', m.bodyEnd);
        m.next = gt == std::string::npos ? n : gt + 1;
    }
    return true;
}

} // namespace

// Reads the document once from front to back, gathering raw text with line breaks at block tags,
// and leaves the blanks to tidy. The title goes to the caller separately and is not part of the
// returned text.
std::string UIWebViewTextFromHTML(const std::string& html, std::string* title) {
    std::string raw;
    std::string pageTitle;
    size_t i = 0, n = html.size();
    while (i < n) {
        char c = html[i];
        if (c == '<') {
            Markup m;
            // When a '<' has no '>' after it, reading ends there and the text gathered so far is
            // kept.
            if (!readMarkup(html, i, m)) break;
            i = m.next;
            const std::string& tag = m.tag;
            if (m.whole) {
                // The title's body goes through this same function, so its entities are decoded
                // and its blanks collapsed. With several titles the last one stands.
                if (tag == "title") pageTitle = UIWebViewTextFromHTML(html.substr(m.bodyStart, m.bodyEnd - m.bodyStart));
                continue;
            }
            if (isBlockTag(tag)) raw += '\n';
            else if (tag == "td" || tag == "th") raw += ' ';
            continue;
        }
        if (c == '&') {
            std::string decoded;
            // Decoding works on a copy of the position, so when it fails the '&' falls through and
            // is added as an ordinary character.
            size_t j = i;
            if (decodeEntity(html, j, decoded)) {
                raw += decoded;
                i = j + 1;
                continue;
            }
        }
        // Line breaks in the source are mere blanks in HTML; the breaks that count come from block
        // tags.
        raw += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
        ++i;
    }
    if (title) *title = pageTitle;
    return tidy(raw, false);
}

// For "<h1>A</h1>b<br>c" the result is the heading "A" and then the block "b\nc".
std::vector<UIWebViewTextBlock> UIWebViewBlocksFromHTML(const std::string& html) {
    std::vector<UIWebViewTextBlock> blocks;
    // The document is cut at each block element's tags; each piece's text is read as a whole
    // document would be (inline tags, entities, line breaks).
    size_t from = 0;
    // Describes the piece that begins at from, so it is changed after the flush of the piece
    // before it.
    bool heading = false;
    auto flush = [&](size_t to) {
        std::string text = UIWebViewTextFromHTML(html.substr(from, to - from));
        // Adjacent block tags enclose nothing but blanks; such pieces make no block.
        if (!text.empty()) blocks.push_back(UIWebViewTextBlock{std::move(text), heading});
    };
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        if (html[i] != '<') {
            ++i;
            continue;
        }
        Markup m;
        if (!readMarkup(html, i, m)) break;
        const std::string& tag = m.tag;
        const bool closing = m.closing;
        if (tag.empty() || m.whole) {
            // A comment, or an element left whole to the piece's reading, which drops it.
            i = m.next;
            continue;
        }
        const bool isHeading = tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
        // A br stays inside its piece, where UIWebViewTextFromHTML turns it into a line break
        // instead of starting a new block.
        if ((isHeading || isBlockTag(tag)) && tag != "br") {
            flush(i);
            from = m.next;
            heading = isHeading && !closing;
        }
        i = m.next;
    }
    // The text after the last block tag, or the whole document when it has none, still has to be
    // added.
    flush(n);
    return blocks;
}

// Paragraphs are separated by empty lines, and lines within one stay separate: "a\nb\n\nc" gives
// "a\nb" and "c". No block is marked as a heading.
std::vector<UIWebViewTextBlock> UIWebViewBlocksFromText(const std::string& text) {
    std::vector<UIWebViewTextBlock> blocks;
    std::string block;
    std::istringstream in(tidy(text));
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (!block.empty()) blocks.push_back(UIWebViewTextBlock{block, false});
            block.clear();
        } else {
            block += (block.empty() ? "" : "\n") + line;
        }
    }
    // tidy removes trailing line breaks, so the last paragraph has no empty line to close it.
    if (!block.empty()) blocks.push_back(UIWebViewTextBlock{block, false});
    return blocks;
}

// Returns the text of all readable pages, with an empty line between pages that have text. It
// gives nullopt when the library cannot be loaded, the path has no URI form or the document does
// not open; pages is then left untouched.
std::optional<std::string> UIWebViewTextFromPDF(const std::string& path, size_t* pages, std::vector<CGSize>* pageSizes) {
    const PDFLibrary* pdf = PDFLibrary::load();
    if (!pdf) return std::nullopt;
    GError* error = nullptr;
    // GLib makes a URI from an absolute path and fails on a relative one. The string it returns is
    // owned here and must be freed with g_free.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    PopplerDocument* doc = pdf->document_new_from_file(uri, nullptr, &error);
    g_free(uri);
    if (!doc) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    int count = pdf->document_get_n_pages(doc);
    std::string text;
    if (pageSizes) pageSizes->clear();
    for (int p = 0; p < count; ++p) {
        PopplerPage* page = pdf->document_get_page(doc, p);
        if (!page) {
            // A page that cannot be read still gets an entry, so an index into pageSizes remains
            // the page number counted from 0.
            if (pageSizes) pageSizes->push_back(CGSizeZero);
            continue;
        }
        if (pageSizes) {
            double w = 0, h = 0;
            pdf->page_get_size(page, &w, &h);
            pageSizes->push_back(CGSizeMake(w, h));
        }
        gchar* t = pdf->page_get_text(page);
        if (t) {
            if (!text.empty()) text += "\n\n";
            text += t;
            g_free(t);
        }
        g_object_unref(page);
    }
    g_object_unref(doc);
    if (pages) *pages = (size_t)count;
    return tidy(text);
}

// The scroll view's frame starts at 0, 0 because it is placed in this view's own coordinates, not
// those of the superview.
UIWebView::UIWebView(CGRect frame)
    : UIView(frame), scrollView_(std::make_shared<UIScrollView>(CGRectMake(0, 0, frame.size.width, frame.size.height))),
      alive_(std::make_shared<bool>(true)) {
    addSubview(scrollView_);
    layOutDocument();
}

std::vector<CGRect> UIWebView::pdfPageFrames() const {
    std::vector<CGRect> frames;
    CGFloat width = bounds().size.width, y = 0;
    for (CGSize page : pdfPageSizes_) {
        // Pages are scaled to the view's width in proportion: a page of 612 by 792 in a view 306
        // wide is 792 * 306 / 612 = 396 high. A page without a usable size keeps its place in the
        // list with height 0 and adds no gap.
        CGFloat h = page.width > 0 && page.height > 0 ? page.height * width / page.width : 0;
        frames.push_back(CGRectMake(0, y, width, h));
        if (h > 0) y += h + kPageGap;
    }
    return frames;
}

// Gives one frame for each entry of blocks_, in the same order. The gap stands between blocks, not
// before the first, and the height limit of 1e7 leaves the text room to wrap to its full length.
std::vector<CGRect> UIWebView::textBlockFrames() const {
    std::vector<CGRect> frames;
    const CGFloat width = std::max<CGFloat>(0, bounds().size.width - 2 * kTextInset);
    CGFloat y = kTextInset;
    for (const UIWebViewTextBlock& b : blocks_) {
        if (!frames.empty()) y += kBlockGap;
        CGFloat h = 0;
        if (width > 0)
            h = sizeWithFontConstrainedToSizeLineBreakMode(
                    b.text, b.heading ? UIFont::boldSystemFontOfSize(kHeadingFontSize) : UIFont::systemFontOfSize(kTextFontSize),
                    CGSizeMake(width, 1e7), NSLineBreakByWordWrapping)
                    .height;
        frames.push_back(CGRectMake(kTextInset, y, width, h));
        y += h;
    }
    return frames;
}

CGRect UIWebView::textFrame() const {
    CGFloat width = std::max<CGFloat>(0, bounds().size.width - 2 * kTextInset);
    CGFloat height = 0;
    if (!blocks_.empty()) {
        const std::vector<CGRect> frames = textBlockFrames();
        // The first block starts at kTextInset, so subtracting it from the last block's bottom
        // leaves the height of blocks and gaps together.
        return CGRectMake(kTextInset, kTextInset, width, CGRectGetMaxY(frames.back()) - kTextInset);
    }
    // Reached when there are no blocks, as with a PDF, whose text is measured as a single run in
    // the body font.
    if (!text_.empty() && width > 0)
        height = sizeWithFontConstrainedToSizeLineBreakMode(text_, UIFont::systemFontOfSize(kTextFontSize),
                                                            CGSizeMake(width, 1e7), NSLineBreakByWordWrapping)
                     .height;
    return CGRectMake(kTextInset, kTextInset, width, height);
}

void UIWebView::didChangeSize(CGSize oldSize) {
    UIView::didChangeSize(oldSize);
    // Wrapping and page scaling both depend on the width, so all heights have to be worked out
    // again.
    layOutDocument();
}

void UIWebView::layOutDocument() {
    CGSize size = bounds().size;
    scrollView_->setFrame(CGRectMake(0, 0, size.width, size.height));
    CGFloat height = 0;
    // Page sizes come before text because a PDF fills both, and its scroll height must follow the
    // pages. Taking the bottom of the last page with a height leaves out the gap after it.
    if (!pdfPageSizes_.empty()) {
        for (CGRect r : pdfPageFrames())
            if (r.size.height > 0) height = CGRectGetMaxY(r);
    } else if (!text_.empty()) {
        height = CGRectGetMaxY(textFrame()) + kTextInset;
    }
    scrollView_->setContentSize(CGSizeMake(size.width, height));
    // A narrower document may end above the old place: keep the offset within the content.
    scrollView_->setContentOffset(scrollView_->clampedContentOffset(scrollView_->contentOffset()));
}

// Queued run loop blocks hold their own reference to this flag, so they can still read it after
// the view is gone.
UIWebView::~UIWebView() { *alive_ = false; }

void UIWebView::loadHTMLStringBaseURL(const std::string& html, const std::optional<NSURL>& baseURL) {
    // The URL is kept for the request alone: finishLoad takes the HTML before it looks at the URL.
    NSURL url = baseURL.value_or(*NSURL::URLWithString("about:blank"));
    startLoad(NSURLRequest::requestWithURL(url), html);
}

void UIWebView::loadRequest(const NSURLRequest& request) { startLoad(request, std::nullopt); }

// Repeats the last accepted request together with its HTML, if it had any, and the delegate is
// asked again.
void UIWebView::reload() { startLoad(request_, pendingHTML_); }

void UIWebView::stopLoading() {
    if (!loading_) return;
    // Makes the queued steps of the current load return early, so neither a finish nor a failure
    // is reported. The document already shown stays, because it is cleared in finishLoad.
    ++generation_;
    loading_ = false;
}

void UIWebView::startLoad(const NSURLRequest& request, std::optional<std::string> html) {
    // A refusal returns before any state changes, so a load already under way goes on.
    if (delegate && !delegate->webViewShouldStartLoadWithRequestNavigationType(*this, request, UIWebViewNavigationTypeOther))
        return;
    request_ = request;
    pendingHTML_ = std::move(html);
    // A newer load replaces an older one: if the older was given 5 and this one 6, the older one's
    // queued steps find 5 != 6 and return.
    long generation = ++generation_;
    loading_ = true;
    std::shared_ptr<bool> alive = alive_;
    NSRunLoop::mainRunLoop().post([this, alive, generation] {
        // The flag has to be tested first, since reading generation_ goes through this, which may
        // no longer exist.
        if (!*alive || generation != generation_) return;
        if (delegate) delegate->webViewDidStartLoad(*this);
        // The delegate may have stopped the load, started another or destroyed the view during the
        // call above, so both conditions are tested again.
        if (!*alive || generation != generation_) return;
        NSRunLoop::mainRunLoop().post([this, alive, generation] {
            if (*alive) finishLoad(generation);
        });
    });
}

// Clears the old document before reading the new one, so a failed load leaves an empty page
// instead of the previous content. Every kind of source fills the same members, which
// layOutDocument then measures.
void UIWebView::finishLoad(long generation) {
    if (generation != generation_) return;
    loading_ = false;
    text_.clear();
    blocks_.clear();
    title_.clear();
    pdfPath_.clear();
    pdfPages_ = 0;
    pdfPageSizes_.clear();
    std::optional<NSError> failure;
    // An HTML document is drawn by its blocks; a plain text by its paragraphs.
    std::optional<std::string> html;
    if (pendingHTML_) {
        html = *pendingHTML_;
    } else if (request_.URL().isFileURL()) {
        std::string path = request_.URL().path();
        std::string ext = extensionOf(path);
        std::string missing;
        // A library that cannot be loaded gets its own error, carrying the text that load put in
        // missing, apart from the error for a document that does not open.
        if (ext == "pdf" && !PDFLibrary::load(&missing)) {
            failure = NSError::make("UIWebViewErrorDomain", 103, "PDF documents cannot be shown: " + missing);
        } else if (ext == "pdf") {
            if (auto t = UIWebViewTextFromPDF(path, &pdfPages_, &pdfPageSizes_)) {
                // blocks_ stays empty for a PDF, so textFrame measures this text as a whole.
                text_ = *t;
                pdfPath_ = path;
            } else {
                failure = NSError::make(NSURLErrorDomain, -1100, "The requested URL was not found on this server.");
            }
        } else if (auto data = readFile(path)) {
            if (ext == "webarchive") {
                // A web archive is a property list whose main resource holds the page. Each lookup
                // passes a null on, so a missing level ends in the error below; the page may be
                // stored as data or as a string.
                auto plist = PlistValue::readFromData(*data);
                const PlistValue* main = plist ? plist->objectForKey("WebMainResource") : nullptr;
                const PlistValue* bytes = main ? main->objectForKey("WebResourceData") : nullptr;
                if (bytes && bytes->dataValue())
                    html = std::string(bytes->dataValue()->begin(), bytes->dataValue()->end());
                else if (bytes && bytes->stringValue())
                    html = *bytes->stringValue();
                else
                    failure = NSError::make("UIWebViewErrorDomain", 102, "The web archive holds no page");
            } else if (ext == "txt" || ext == "text") {
                text_ = tidy(*data);
                blocks_ = UIWebViewBlocksFromText(*data);
            } else {
                // Files with other extensions, or none, are read as HTML.
                html = std::move(*data);
            }
        } else {
            failure = NSError::make(NSURLErrorDomain, -1100, "The requested URL was not found on this server.");
        }
    } else if (request_.URL().scheme() == "about") {
        // An empty page.
    } else {
        // Remote addresses are not fetched; they are reported as being offline.
        failure = NSError::make(NSURLErrorDomain, -1009, "The Internet connection appears to be offline.");
    }
    if (html) {
        // HTML strings, web archives and HTML files all come together here, and this is where
        // title_ gets its value.
        text_ = UIWebViewTextFromHTML(*html, &title_);
        blocks_ = UIWebViewBlocksFromHTML(*html);
    }
    // A new document shows from its top.
    scrollView_->setContentOffset(CGPointZero);
    layOutDocument();
    setNeedsDisplay();
    // The delegate is told last, with exactly one of the two calls, when the document is in place
    // and loading_ is false. It may start another load from there, and no member is used
    // afterwards.
    if (!delegate) return;
    if (failure) delegate->webViewDidFailLoadWithError(*this, *failure);
    else delegate->webViewDidFinishLoad(*this);
}
