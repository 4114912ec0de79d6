#include "uikit/UIStringDrawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "uikit/PangoThread.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"

namespace {
const char* const kEllipsis = "\u2026";

Ref<UIFont> orDefault(const Ref<UIFont>& font) {
    return font ? font : UIFont::systemFontOfSize(UIFont::systemFontSize());
}

// Owns a layout of `text` in `font` made in `ctx`.
class Layout {
public:
    Layout(PangoContext* ctx, const std::string& text, const UIFont& font) : l_(pango_layout_new(ctx)) {
        PangoFontDescription* d = pango_font_description_from_string(font.pangoDescription().c_str());
        pango_layout_set_font_description(l_, d);
        pango_font_description_free(d);
        pango_layout_set_text(l_, text.data(), (int)text.size());
    }
    ~Layout() { g_object_unref(l_); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    PangoLayout* get() const { return l_; }
    CGRect logical() const {
        PangoRectangle ink, log;
        pango_layout_get_extents(l_, &ink, &log);
        return CGRectMake(log.x / (CGFloat)PANGO_SCALE, log.y / (CGFloat)PANGO_SCALE,
                          log.width / (CGFloat)PANGO_SCALE, log.height / (CGFloat)PANGO_SCALE);
    }
private:
    PangoLayout* l_;
};

// One line: line breaks become blanks.
std::string singleLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += (ch == '\n' || ch == '\r') ? ' ' : ch;
    }
    return out;
}

// Invalid UTF-8 would make Pango refuse the text; such bytes are replaced.
std::string validUTF8(const std::string& text) {
    if (g_utf8_validate(text.data(), (gssize)text.size(), nullptr)) return text;
    gchar* fixed = g_utf8_make_valid(text.data(), (gssize)text.size());
    std::string out(fixed);
    g_free(fixed);
    return out;
}

// The widths of the lines measured last, by font and text: a screen drawn again, and a text
// fitted to its place, measure the same lines over and over. Each thread keeps its own.
CGFloat measure(const std::string& text, const UIFont& font) {
    if (text.empty()) return 0;
    constexpr size_t kKept = 256;
    thread_local std::unordered_map<std::string, CGFloat> widths;
    std::string key = font.pangoDescription();
    key += '\0';
    key += text;
    if (auto it = widths.find(key); it != widths.end()) return it->second;
    Layout l(qb_pango::measuringContext(), text, font);
    const CGFloat width = l.logical().size.width;
    if (widths.size() >= kKept) widths.clear();
    widths.emplace(std::move(key), width);
    return width;
}

// Byte offsets where the text may be cut: cursor positions (grapheme boundaries), or, for word
// cuts, places where a line may break. Always holds 0 and text.size().
std::vector<size_t> cutPoints(const std::string& text, const UIFont& font, bool words) {
    Layout l(qb_pango::measuringContext(), text, font);
    int n = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(l.get(), &n);
    std::vector<size_t> out;
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < n; ++i) {
        size_t off = (size_t)(p - text.data());
        bool ok = words ? (attrs[i].is_line_break || i == 0 || i == n - 1) : attrs[i].is_cursor_position;
        if (ok || off == 0 || off == text.size()) out.push_back(off);
        if (p >= end) break;
        p = g_utf8_next_char(p);
    }
    if (out.empty() || out.back() != text.size()) out.push_back(text.size());
    return out;
}

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

std::string trimLeft(std::string s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// The largest index into `cuts` for which fits(index) holds (fits is monotone: true, then
// false); -1 when none does.
template <class F> int largestFitting(size_t count, F fits) {
    int lo = 0, hi = (int)count - 1, best = -1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (fits((size_t)mid)) { best = mid; lo = mid + 1; }
        else hi = mid - 1;
    }
    return best;
}

// The shortest run from the start (or the end) of the text, cut at a character, that is
// already wider than `width`; the whole text when none is. Truncation keeps less than this run,
// so its search works on the run: the cost follows the width, not the length of the text.
std::string overflowingRun(const std::string& text, const UIFont& font, CGFloat width, bool fromEnd) {
    for (size_t n = 64;; n *= 2) {
        if (n >= text.size()) return text;
        size_t at = fromEnd ? text.size() - n : n;
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            fromEnd ? ++at : --at;
        std::string run = fromEnd ? text.substr(at) : text.substr(0, at);
        if (measure(run, font) > width) return run;
    }
}

// The tail cut of a left-to-right text found from one layout of it: where each character
// starts gives the longest start that leaves room for the ellipsis, which one measurement then
// confirms (or the next shorter start does, where shaping at the cut differs). None for text
// that runs right to left, or where neither is confirmed: the search then decides.
std::optional<std::string> tailCutFromPositions(const std::string& text, const UIFont& font, CGFloat width) {
    const CGFloat room = width - measure(kEllipsis, font);
    std::vector<size_t> cuts;
    std::vector<CGFloat> xs;
    {
        Layout l(qb_pango::measuringContext(), text, font);
        int n = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(l.get(), &n);
        const char* p = text.data();
        for (int i = 0; i < n && p <= text.data() + text.size(); ++i) {
            const size_t off = (size_t)(p - text.data());
            if (attrs[i].is_cursor_position || off == 0) {
                PangoRectangle pos;
                pango_layout_index_to_pos(l.get(), (int)off, &pos);
                if (pos.width < 0) return std::nullopt; // a run right to left
                cuts.push_back(off);
                xs.push_back(pos.x / (CGFloat)PANGO_SCALE);
            }
            if (off >= text.size()) break;
            p = g_utf8_next_char(p);
        }
    }
    // The longest start whose end lies within the room.
    int k = -1;
    for (size_t i = 0; i < cuts.size(); ++i)
        if (xs[i] <= room + 0.01) k = (int)i;
    auto candidate = [&](int i) { return trimRight(text.substr(0, cuts[(size_t)i])) + kEllipsis; };
    auto fits = [&](int i) { return i >= 0 && measure(candidate(i), font) <= width; };
    if (k < 0) return std::nullopt;
    if (fits(k)) return candidate(k);
    return fits(k - 1) ? std::optional<std::string>(candidate(k - 1)) : std::nullopt;
}

std::string truncate(const std::string& whole, const UIFont& font, CGFloat width, NSLineBreakMode mode) {
    if (width <= 0 || whole.empty() || mode == NSLineBreakByClipping) return whole;
    std::string front = overflowingRun(whole, font, width, false);
    if (front.size() == whole.size() && measure(whole, font) <= width) return whole;
    // Each mode searches only the part of the text it can keep.
    std::string text = front;
    if (mode == NSLineBreakByTruncatingHead) {
        text = overflowingRun(whole, font, width, true);
    } else if (mode == NSLineBreakByTruncatingMiddle) {
        std::string back = overflowingRun(whole, font, width, true);
        text = front.size() + back.size() < whole.size() ? front + back : whole;
    }
    switch (mode) {
    case NSLineBreakByWordWrapping:
    case NSLineBreakByCharWrapping: {
        auto cuts = cutPoints(text, font, mode == NSLineBreakByWordWrapping);
        int k = largestFitting(cuts.size(), [&](size_t i) {
            return measure(trimRight(text.substr(0, cuts[i])), font) <= width;
        });
        std::string head = k <= 0 ? "" : trimRight(text.substr(0, cuts[k]));
        // A first word longer than the line is cut by characters.
        if (head.empty() && mode == NSLineBreakByWordWrapping)
            return truncate(whole, font, width, NSLineBreakByCharWrapping);
        return head;
    }
    case NSLineBreakByTruncatingHead: {
        auto cuts = cutPoints(text, font, false);
        // Index i keeps the text from cuts[size-1-i]: more kept as i grows.
        int k = largestFitting(cuts.size(), [&](size_t i) {
            return measure(kEllipsis + trimLeft(text.substr(cuts[cuts.size() - 1 - i])), font) <= width;
        });
        if (k < 0) return "";
        return kEllipsis + trimLeft(text.substr(cuts[cuts.size() - 1 - k]));
    }
    case NSLineBreakByTruncatingMiddle: {
        auto cuts = cutPoints(text, font, false);
        size_t pieces = cuts.size() - 1; // characters
        auto build = [&](size_t keep) {
            size_t front = (keep + 1) / 2, back = keep / 2;
            return trimRight(text.substr(0, cuts[front])) + kEllipsis +
                   trimLeft(text.substr(cuts[pieces - back]));
        };
        int k = largestFitting(pieces, [&](size_t keep) { return measure(build(keep), font) <= width; });
        return k < 0 ? "" : build((size_t)k);
    }
    case NSLineBreakByTruncatingTail:
    default: {
        if (auto cut = tailCutFromPositions(text, font, width)) return *cut;
        auto cuts = cutPoints(text, font, false);
        int k = largestFitting(cuts.size(), [&](size_t i) {
            return measure(trimRight(text.substr(0, cuts[i])) + kEllipsis, font) <= width;
        });
        if (k < 0) return "";
        return trimRight(text.substr(0, cuts[k])) + kEllipsis;
    }
    }
}

CGSize ceilSize(CGFloat w, CGFloat h) { return {std::ceil(w - 1e-6), std::ceil(h - 1e-6)}; }

// What a text drawing recorded: the text drawn, the whole text asked for, whether part of it does
// not show.
struct Shown {
    const std::string& whole;
    bool cut = false;
};

void recordText(CGContextRef c, const std::string& text, CGRect rect, const UIFont& font, CGFloat width,
                const Shown& shown, std::vector<std::string> lines = {}) {
    if (!c || !c->isRecording()) return;
    CGDrawingRecord r;
    r.kind = CGDrawingRecord::Kind::Text;
    r.rect = rect;
    r.color = c->effectiveFill();
    r.text = text;
    r.wholeText = shown.whole;
    r.cut = shown.cut;
    r.fontName = font.fontName();
    r.fontSize = font.pointSize();
    r.width = width;
    r.lines = std::move(lines);
    c->record(std::move(r));
}

// Draws one line whose top left is `point`, clipped to `width` (0: no limit). Returns its size.
CGSize drawLine(CGContextRef c, const std::string& line, CGPoint point, CGFloat width,
                const UIFont& font, CGFloat limitForRecord, Shown shown) {
    const CGFloat natural = measure(line, font);
    CGFloat w = natural;
    if (width > 0) w = std::min(w, width);
    CGSize size = ceilSize(w, font.lineHeight());
    if (width > 0) size.width = std::min(size.width, width);
    if (!c || line.empty()) return line.empty() ? CGSize{0, size.height} : size;
    // A line wider than its limit is clipped there (the clipping mode, or a cut that could not
    // get narrow enough).
    if (width > 0 && natural > width + 0.5) shown.cut = true;
    recordText(c, line, CGRectMake(point.x, point.y, size.width, size.height), font, limitForRecord, shown);
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    if (width > 0) {
        CGFloat h = font.lineHeight();
        cairo_new_path(cr);
        cairo_rectangle(cr, point.x, point.y - h, width, 3 * h);
        cairo_clip(cr);
    }
    Layout l(qb_pango::drawingContext(cr), line, font);
    c->applyFill();
    cairo_move_to(cr, point.x, point.y);
    pango_cairo_show_layout(cr, l.get());
    cairo_new_path(cr);
    cairo_restore(cr);
    return size;
}

// The size of the largest font between `minSize` and the font's own that fits `width`.
Ref<UIFont> shrunkToFit(const std::string& text, const Ref<UIFont>& font, CGFloat minSize, CGFloat width) {
    CGFloat w = measure(text, *font);
    if (width <= 0 || w <= width || minSize <= 0 || minSize >= font->pointSize()) return font;
    CGFloat size = std::max(minSize, std::floor(font->pointSize() * width / w * 2) / 2);
    Ref<UIFont> f = font->fontWithSize(size);
    while (size > minSize && measure(text, *f) > width) {
        size = std::max(minSize, size - 0.5);
        f = font->fontWithSize(size);
    }
    return f;
}

// Where wrapped text breaks: between words, and never with a hyphen of the layout's own
// making. A run without blanks that is wider than the line (an e-mail address, a link, a file
// name) breaks after its punctuation first, so "amelie.wagner@" ends a line and "example.org"
// starts the next; only a part still wider than the line breaks between characters. The
// places are marked with zero-width spaces in the text laid out (they draw nothing).
const char* const kZeroWidthSpace = "\u200B";

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
bool breaksAfter(char ch) { return ch == '@' || ch == '.' || ch == '-' || ch == '/' || ch == '_'; }

std::string withBreaksAfterPunctuation(const std::string& text, const UIFont& font, CGFloat width) {
    if (width <= 0 || text.find_first_of("@.-/_") == std::string::npos) return text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t blanks = i;
        while (i < text.size() && isBlank(text[i])) ++i;
        out.append(text, blanks, i - blanks);
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        const std::string run = text.substr(start, i - start);
        bool inner = false;
        for (size_t k = 0; k + 1 < run.size() && !inner; ++k) inner = breaksAfter(run[k]) && !breaksAfter(run[k + 1]);
        if (!inner || measure(run, font) <= width) {
            out += run;
            continue;
        }
        for (size_t k = 0; k < run.size(); ++k) {
            out += run[k];
            if (breaksAfter(run[k]) && k + 1 < run.size() && !breaksAfter(run[k + 1])) out += kZeroWidthSpace;
        }
    }
    return out;
}

// The layout's lines from the first, up to `count`, as they read: the marks of the breaks left
// out, and a hyphen where the layout adds one at a break.
std::vector<std::string> shownLines(PangoLayout* l, int count) {
    std::vector<std::string> out;
    const char* text = pango_layout_get_text(l);
    const size_t size = std::strlen(text);
    bool hyphens = true;
    if (PangoAttrList* attrs = pango_layout_get_attributes(l)) {
        PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
        if (auto* a = pango_attr_iterator_get(it, PANGO_ATTR_INSERT_HYPHENS))
            hyphens = ((PangoAttrInt*)a)->value != 0;
        pango_attr_iterator_destroy(it);
    }
    int attrCount = 0;
    const PangoLogAttr* logAttrs = pango_layout_get_log_attrs_readonly(l, &attrCount);
    for (GSList* node = pango_layout_get_lines_readonly(l); node && (int)out.size() < count; node = node->next) {
        auto* line = static_cast<PangoLayoutLine*>(node->data);
        const size_t start = (size_t)line->start_index, end = std::min(size, start + (size_t)line->length);
        std::string shown(text + start, end - start);
        for (size_t at; (at = shown.find(kZeroWidthSpace)) != std::string::npos;) shown.erase(at, 3);
        while (!shown.empty() && isBlank(shown.back())) shown.pop_back();
        const long next = g_utf8_pointer_to_offset(text, text + end);
        if (hyphens && end < size && next < attrCount && logAttrs[next].break_inserts_hyphen) shown += "-";
        out.push_back(std::move(shown));
    }
    return out;
}

struct MultiLine {
    CGSize size;
    int lines = 0;
    CGFloat clipHeight = 0;
};

// Sets up a wrapped layout for a rectangle of `size` and reports how much of it shows.
MultiLine setUpWrapped(PangoLayout* l, const UIFont& font, CGSize size, NSLineBreakMode mode,
                       NSTextAlignment alignment) {
    CGFloat lh = font.lineHeight();
    if (size.width > 0) pango_layout_set_width(l, (int)(size.width * PANGO_SCALE));
    pango_layout_set_wrap(l, mode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    int maxLines = std::numeric_limits<int>::max();
    if (size.height > 0 && size.height < 1e6) maxLines = std::max(1, (int)std::floor(size.height / lh + 1e-6));
    PangoEllipsizeMode e = mode == NSLineBreakByTruncatingTail     ? PANGO_ELLIPSIZE_END
                           : mode == NSLineBreakByTruncatingHead   ? PANGO_ELLIPSIZE_START
                           : mode == NSLineBreakByTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                   : PANGO_ELLIPSIZE_NONE;
    if (size.width > 0 && e != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_ellipsize(l, e);
        if (maxLines != std::numeric_limits<int>::max()) pango_layout_set_height(l, -maxLines);
    }
    pango_layout_set_alignment(l, alignment == NSTextAlignmentCenter  ? PANGO_ALIGN_CENTER
                                  : alignment == NSTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(l, alignment == NSTextAlignmentJustified);
    MultiLine m;
    int count = pango_layout_get_line_count(l);
    m.lines = std::min(count, maxLines);
    CGFloat width = 0, bottom = 0;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    int index = 0;
    do {
        if (index >= m.lines) break;
        PangoRectangle ink, log;
        pango_layout_iter_get_line_extents(it, &ink, &log);
        width = std::max(width, log.width / (CGFloat)PANGO_SCALE);
        bottom = (log.y + log.height) / (CGFloat)PANGO_SCALE;
        ++index;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    m.clipHeight = bottom;
    m.size = ceilSize(width, bottom);
    if (size.width > 0) m.size.width = std::min(m.size.width, std::ceil(size.width));
    return m;
}

CGSize drawWrapped(CGContextRef c, const std::string& text, CGRect rect, const UIFont& font,
                   NSLineBreakMode mode, NSTextAlignment alignment) {
    rect = CGRectStandardize(rect);
    const std::string laidOut = mode == NSLineBreakByCharWrapping ? text : withBreaksAfterPunctuation(text, font, rect.size.width);
    if (!c) {
        Layout l(qb_pango::measuringContext(), laidOut, font);
        return setUpWrapped(l.get(), font, rect.size, mode, alignment).size;
    }
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    Layout l(qb_pango::drawingContext(cr), laidOut, font);
    MultiLine m = setUpWrapped(l.get(), font, rect.size, mode, alignment);
    // Cut: Pango shortened a line, or lines beyond the rectangle's height are left out.
    Shown shown{text, pango_layout_is_ellipsized(l.get()) || m.lines < pango_layout_get_line_count(l.get())};
    if (c->isRecording())
        recordText(c, text, CGRectMake(rect.origin.x, rect.origin.y, m.size.width, m.size.height), font,
                   rect.size.width, shown, shownLines(l.get(), m.lines));
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width > 0 ? rect.size.width : 1e6,
                    m.clipHeight);
    cairo_clip(cr);
    c->applyFill();
    cairo_move_to(cr, rect.origin.x, rect.origin.y);
    pango_cairo_show_layout(cr, l.get());
    cairo_new_path(cr);
    cairo_restore(cr);
    return m.size;
}
} // namespace

std::string truncatedLine(const std::string& text, const Ref<UIFont>& font, CGFloat width,
                          NSLineBreakMode mode) {
    return truncate(singleLine(validUTF8(text)), *orDefault(font), width, mode);
}

CGSize drawTextInContext(CGContextRef c, const std::string& rawText, CGRect rect,
                         const Ref<UIFont>& rawFont, NSLineBreakMode mode,
                         NSTextAlignment alignment, bool singleLineOnly) {
    Ref<UIFont> font = orDefault(rawFont);
    std::string text = validUTF8(rawText);
    if (text.empty()) return CGSizeZero;
    // A place that is not a number would break the context; the text is only measured.
    if (!std::isfinite(rect.origin.x + rect.origin.y + rect.size.width + rect.size.height)) c = nullptr;
    rect = CGRectStandardize(rect);
    if (!singleLineOnly) return drawWrapped(c, text, rect, *font, mode, alignment);
    const std::string one = singleLine(text);
    std::string line = truncate(one, *font, rect.size.width, mode);
    CGFloat w = measure(line, *font);
    CGFloat x = rect.origin.x;
    if (rect.size.width > 0 && w < rect.size.width) {
        if (alignment == NSTextAlignmentCenter) x += (rect.size.width - w) / 2;
        else if (alignment == NSTextAlignmentRight) x += rect.size.width - w;
    }
    CGFloat limit = rect.size.width > 0 ? rect.origin.x + rect.size.width - x : 0;
    return drawLine(c, line, {x, rect.origin.y}, limit, *font, rect.size.width, Shown{text, line != one});
}

CGSize drawAtPointWithFont(const std::string& text, CGPoint point, const Ref<UIFont>& font) {
    return drawTextInContext(UIGraphicsGetCurrentContext(), text, CGRectMake(point.x, point.y, 0, 0),
                             font, NSLineBreakByClipping, NSTextAlignmentLeft, true);
}

CGSize drawAtPointForWidthWithFontLineBreakMode(const std::string& text, CGPoint point,
    CGFloat width, const Ref<UIFont>& font, NSLineBreakMode mode) {
    // A width of zero or less leaves no room: nothing is drawn.
    if (width <= 0) return CGSizeZero;
    return drawTextInContext(UIGraphicsGetCurrentContext(), text,
                             CGRectMake(point.x, point.y, width, 0), font, mode,
                             NSTextAlignmentLeft, true);
}

CGSize drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
    const std::string& rawText, CGPoint point, CGFloat width, const Ref<UIFont>& rawFont,
    CGFloat minFontSize, CGFloat* actualFontSize, NSLineBreakMode mode,
    UIBaselineAdjustment adjustment) {
    Ref<UIFont> font = orDefault(rawFont);
    std::string text = singleLine(validUTF8(rawText));
    Ref<UIFont> used = shrunkToFit(text, font, minFontSize, width);
    if (actualFontSize) *actualFontSize = used->pointSize();
    if (width <= 0 || text.empty()) return CGSizeZero;
    CGFloat dy = 0;
    if (adjustment == UIBaselineAdjustmentAlignBaselines) dy = font->ascender() - used->ascender();
    else if (adjustment == UIBaselineAdjustmentAlignCenters)
        dy = (font->lineHeight() - used->lineHeight()) / 2;
    return drawTextInContext(UIGraphicsGetCurrentContext(), text,
                             CGRectMake(point.x, point.y + dy, width, 0), used, mode,
                             NSTextAlignmentLeft, true);
}

CGSize drawAtPointForWidthWithFontFontSizeLineBreakModeBaselineAdjustment(
    const std::string& text, CGPoint point, CGFloat width, const Ref<UIFont>& font,
    CGFloat fontSize, NSLineBreakMode mode, UIBaselineAdjustment adjustment) {
    Ref<UIFont> base = orDefault(font);
    Ref<UIFont> sized = base->fontWithSize(fontSize);
    CGFloat dy = 0;
    if (adjustment == UIBaselineAdjustmentAlignBaselines) dy = base->ascender() - sized->ascender();
    else if (adjustment == UIBaselineAdjustmentAlignCenters)
        dy = (base->lineHeight() - sized->lineHeight()) / 2;
    if (width <= 0) return CGSizeZero;
    return drawTextInContext(UIGraphicsGetCurrentContext(), text,
                             CGRectMake(point.x, point.y + dy, width, 0), sized, mode,
                             NSTextAlignmentLeft, true);
}

CGSize drawInRectWithFont(const std::string& text, CGRect rect, const Ref<UIFont>& font) {
    return drawInRectWithFontLineBreakModeAlignment(text, rect, font, NSLineBreakByWordWrapping,
                                                    NSTextAlignmentLeft);
}

CGSize drawInRectWithFontLineBreakMode(const std::string& text, CGRect rect,
                                       const Ref<UIFont>& font, NSLineBreakMode mode) {
    return drawInRectWithFontLineBreakModeAlignment(text, rect, font, mode, NSTextAlignmentLeft);
}

CGSize drawInRectWithFontLineBreakModeAlignment(const std::string& text, CGRect rect,
    const Ref<UIFont>& font, NSLineBreakMode mode, NSTextAlignment alignment) {
    rect = CGRectStandardize(rect);
    if (rect.size.width <= 0) return CGSizeZero;
    return drawTextInContext(UIGraphicsGetCurrentContext(), text, rect, font, mode, alignment, false);
}

CGSize sizeWithFont(const std::string& text, const Ref<UIFont>& font) {
    return drawTextInContext(nullptr, text, CGRectZero, font, NSLineBreakByClipping,
                             NSTextAlignmentLeft, true);
}

CGSize sizeWithFontForWidthLineBreakMode(const std::string& text, const Ref<UIFont>& font,
                                         CGFloat width, NSLineBreakMode mode) {
    if (width <= 0) return CGSizeZero;
    return drawTextInContext(nullptr, text, CGRectMake(0, 0, width, 0), font, mode,
                             NSTextAlignmentLeft, true);
}

CGSize sizeWithFontConstrainedToSize(const std::string& text, const Ref<UIFont>& font, CGSize size) {
    return sizeWithFontConstrainedToSizeLineBreakMode(text, font, size, NSLineBreakByWordWrapping);
}

CGSize sizeWithFontConstrainedToSizeLineBreakMode(const std::string& text,
    const Ref<UIFont>& font, CGSize size, NSLineBreakMode mode) {
    if (size.width <= 0) return CGSizeZero;
    return drawTextInContext(nullptr, text, CGRectMake(0, 0, size.width, size.height), font, mode,
                             NSTextAlignmentLeft, false);
}

CGSize sizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(const std::string& text,
    const Ref<UIFont>& rawFont, CGFloat minFontSize, CGFloat* actualFontSize, CGFloat width,
    NSLineBreakMode mode) {
    Ref<UIFont> font = orDefault(rawFont);
    Ref<UIFont> used = shrunkToFit(singleLine(validUTF8(text)), font, minFontSize, width);
    if (actualFontSize) *actualFontSize = used->pointSize();
    return sizeWithFontForWidthLineBreakMode(text, used, width, mode);
}

namespace {
// The text laid out for a caret: one line, or wrapped as drawWrapped wraps it.
void setUpForCaret(PangoLayout* l, const UIFont& font, CGFloat width, NSTextAlignment alignment, bool oneLine) {
    if (oneLine) return;
    setUpWrapped(l, font, CGSizeMake(width, 0), NSLineBreakByWordWrapping, alignment);
}

// Caret offsets are computed on the text as Pango sees it: valid, and on one line when asked.
bool caretTextUsable(const std::string& text, bool oneLine) {
    if (!g_utf8_validate(text.data(), (gssize)text.size(), nullptr)) return false;
    return !oneLine || text.find_first_of("\r\n") == std::string::npos;
}
} // namespace

size_t textOffsetAtPoint(const std::string& text, const Ref<UIFont>& rawFont, CGFloat width,
                         NSTextAlignment alignment, bool oneLine, CGPoint point) {
    if (text.empty()) return 0;
    if (!caretTextUsable(text, oneLine)) return text.size();
    Ref<UIFont> font = orDefault(rawFont);
    Layout l(qb_pango::measuringContext(), text, *font);
    setUpForCaret(l.get(), *font, width, alignment, oneLine);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(l.get(), (int)(point.x * PANGO_SCALE), (int)(point.y * PANGO_SCALE), &index, &trailing);
    size_t offset = std::min((size_t)std::max(index, 0), text.size());
    // Past the middle of a character: the caret goes after it.
    for (const char* p = text.data() + offset; trailing > 0 && offset < text.size(); --trailing) {
        const char* next = g_utf8_next_char(p);
        offset = std::min((size_t)(next - text.data()), text.size());
        p = next;
    }
    return offset;
}

CGRect caretRectAtOffset(const std::string& text, const Ref<UIFont>& rawFont, CGFloat width,
                         NSTextAlignment alignment, bool oneLine, size_t offset) {
    Ref<UIFont> font = orDefault(rawFont);
    if (text.empty() || !caretTextUsable(text, oneLine)) {
        const CGFloat x = text.empty() ? 0 : measure(oneLine ? singleLine(text) : text, *font);
        return CGRectMake(x, 0, 0, font->lineHeight());
    }
    Layout l(qb_pango::measuringContext(), text, *font);
    setUpForCaret(l.get(), *font, width, alignment, oneLine);
    PangoRectangle strong, weak;
    pango_layout_get_cursor_pos(l.get(), (int)std::min(offset, text.size()), &strong, &weak);
    return CGRectMake(strong.x / (CGFloat)PANGO_SCALE, strong.y / (CGFloat)PANGO_SCALE, 0,
                      std::max<CGFloat>(strong.height / (CGFloat)PANGO_SCALE, font->lineHeight()));
}
