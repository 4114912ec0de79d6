/*
 * Finds fonts in a fixed table that maps platform names onto lists of installed faces, and
 * measures them with Pango. Lookups go through a normalised key and build a fresh UIFont from the
 * matching row. Nothing is measured until a caller first asks for a height; then the description
 * string built from faces, style and size both selects the font in Pango and serves as the key of
 * a per-thread cache.
 */
#include "uikit/UIFont.h"

#include <unordered_map>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "uikit/PangoThread.h"

namespace {
// Installed faces for each family we answer to. Noto Sans CJK JP comes last in every list so
// Japanese (and other CJK) text finds glyphs.
const char* const kSansFaces = "DejaVu Sans, Noto Sans CJK JP";
const char* const kArialFaces = "Liberation Sans, DejaVu Sans, Noto Sans CJK JP";
const char* const kMonoFaces = "Liberation Mono, DejaVu Sans Mono, Noto Sans Mono CJK JP";
const char* const kSerifFaces = "Liberation Serif, DejaVu Serif, Noto Serif CJK JP";

struct KnownFont {
    const char* name;
    const char* family;
    const char* faces;
    bool bold, italic;
};

// The first three rows must stay regular, bold and oblique in that order: the system font methods
// take them by index 0, 1 and 2. The family listings come out in table order too.
const KnownFont kKnownFonts[] = {
    {"Helvetica", "Helvetica", kSansFaces, false, false},
    {"Helvetica-Bold", "Helvetica", kSansFaces, true, false},
    {"Helvetica-Oblique", "Helvetica", kSansFaces, false, true},
    {"Helvetica-BoldOblique", "Helvetica", kSansFaces, true, true},
    {"HelveticaNeue", "Helvetica Neue", kSansFaces, false, false},
    {"HelveticaNeue-Bold", "Helvetica Neue", kSansFaces, true, false},
    {"HelveticaNeue-Italic", "Helvetica Neue", kSansFaces, false, true},
    {"Arial", "Arial", kArialFaces, false, false},
    {"ArialMT", "Arial", kArialFaces, false, false},
    {"Arial-BoldMT", "Arial", kArialFaces, true, false},
    {"Arial-ItalicMT", "Arial", kArialFaces, false, true},
    {"Arial-BoldItalicMT", "Arial", kArialFaces, true, true},
    {"Courier", "Courier", kMonoFaces, false, false},
    {"Courier-Bold", "Courier", kMonoFaces, true, false},
    {"CourierNewPSMT", "Courier New", kMonoFaces, false, false},
    {"CourierNewPS-BoldMT", "Courier New", kMonoFaces, true, false},
    {"TimesNewRomanPSMT", "Times New Roman", kSerifFaces, false, false},
    {"TimesNewRomanPS-BoldMT", "Times New Roman", kSerifFaces, true, false},
    {"Georgia", "Georgia", kSerifFaces, false, false},
    {"Georgia-Bold", "Georgia", kSerifFaces, true, false},
    {"DejaVuSans", "DejaVu Sans", kSansFaces, false, false},
    {"DejaVuSans-Bold", "DejaVu Sans", kSansFaces, true, false},
    {"LiberationSans", "Liberation Sans", kArialFaces, false, false},
    {"LiberationSans-Bold", "Liberation Sans", kArialFaces, true, false},
};

// Names compare without case and without blanks ("Arial MT" finds "ArialMT").
std::string key(const std::string& s) {
    std::string k;
    // Only blanks are dropped, so a dash still counts: "Arial Bold MT" gives "arialboldmt" and
    // misses "arial-boldmt". The cast matters because tolower is undefined for negative char
    // values other than EOF.
    for (char c : s)
        if (c != ' ') k += (char)std::tolower((unsigned char)c);
    return k;
}

Ref<UIFont> make(const KnownFont& f, CGFloat size) {
    return std::make_shared<UIFont>(f.name, f.family, f.faces, f.bold, f.italic, size);
}

// A non-positive or absurd size falls back to the platform's default system font size.
CGFloat sane(CGFloat size) { return size > 0 && size < 10000 ? size : UIFont::systemFontSize(); }
} // namespace

// Every font is built here, so size_ is always above 0 and below 10000; a request for size 0
// yields 14.
UIFont::UIFont(std::string name, std::string family, std::string faces, bool bold, bool italic,
               CGFloat size)
    : name_(std::move(name)), family_(std::move(family)), faces_(std::move(faces)), bold_(bold),
      italic_(italic), size_(sane(size)) {}

Ref<UIFont> UIFont::systemFontOfSize(CGFloat size) { return make(kKnownFonts[0], size); }
Ref<UIFont> UIFont::boldSystemFontOfSize(CGFloat size) { return make(kKnownFonts[1], size); }
Ref<UIFont> UIFont::italicSystemFontOfSize(CGFloat size) { return make(kKnownFonts[2], size); }

Ref<UIFont> UIFont::fontWithNameSize(const std::string& name, CGFloat size) {
    std::string k = key(name);
    for (const auto& f : kKnownFonts)
        if (key(f.name) == k) return make(f, size);
    return nullptr;
}

std::vector<std::string> UIFont::familyNames() {
    std::vector<std::string> out;
    for (const auto& f : kKnownFonts)
        if (std::find(out.begin(), out.end(), f.family) == out.end()) out.push_back(f.family);
    return out;
}

// An unknown family gives an empty list; the comparison ignores case and blanks, so
// "helveticaneue" finds "Helvetica Neue".
std::vector<std::string> UIFont::fontNamesForFamilyName(const std::string& family) {
    std::vector<std::string> out;
    for (const auto& f : kKnownFonts)
        if (key(f.family) == key(family)) out.push_back(f.name);
    return out;
}

Ref<UIFont> UIFont::fontWithSize(CGFloat size) const {
    return std::make_shared<UIFont>(name_, family_, faces_, bold_, italic_, size);
}

std::string UIFont::pangoDescription() const {
    std::string d = faces_;
    if (bold_) d += " Bold";
    if (italic_) d += " Italic";
    // Absolute size in user units: one point of ours is one unit of the context.
    char buf[32];
    // With Helvetica-Bold at 17 the result is "DejaVu Sans, Noto Sans CJK JP Bold 17.000px". The
    // bound on size_ keeps the text well inside the 32 bytes.
    std::snprintf(buf, sizeof buf, " %.3fpx", size_);
    return d + buf;
}

const UIFont::Metrics& UIFont::metrics() const {
    // A font may be shared between threads: the first caller measures while others wait, and
    // afterwards metrics_ is only read, so it needs no lock.
    std::call_once(measured_, [this] {
        // Fonts are values made afresh wherever a size is asked for: the metrics of a face and
        // size are read from Pango once per thread and kept.
        constexpr size_t kKept = 256;
        thread_local std::unordered_map<std::string, Metrics> kept;
        const std::string description = pangoDescription();
        if (auto it = kept.find(description); it != kept.end()) {
            metrics_ = it->second;
            return;
        }
        PangoFontDescription* desc = pango_font_description_from_string(description.c_str());
        PangoContext* ctx = qb_pango::measuringContext();
        PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, pango_language_from_string("en"));
        // Pango reports whole numbers in units of 1/1024, so 15360 becomes 15 points.
        metrics_.ascent = pango_font_metrics_get_ascent(m) / (CGFloat)PANGO_SCALE;
        metrics_.descent = pango_font_metrics_get_descent(m) / (CGFloat)PANGO_SCALE;
        pango_font_metrics_unref(m);
        // Cap and x heights from the ink of "H" and "x".
        PangoLayout* layout = pango_layout_new(ctx);
        pango_layout_set_font_description(layout, desc);
        PangoRectangle ink, logical;
        int baseline;
        pango_layout_set_text(layout, "H", -1);
        pango_layout_get_extents(layout, &ink, &logical);
        baseline = pango_layout_get_baseline(layout);
        // Both values count downwards from the top of the layout, so their difference is the
        // height above the baseline: 16384 - 4096 = 12288, which is 12 points.
        metrics_.capHeight = (baseline - ink.y) / (CGFloat)PANGO_SCALE;
        pango_layout_set_text(layout, "x", -1);
        pango_layout_get_extents(layout, &ink, &logical);
        // The baseline found for "H" serves here as well, since both are single lines in the same
        // font.
        metrics_.xHeight = (baseline - ink.y) / (CGFloat)PANGO_SCALE;
        g_object_unref(layout);
        pango_font_description_free(desc);
        // A full map is emptied before the insert, so it never holds more than 256 entries.
        if (kept.size() >= kKept) kept.clear();
        kept.emplace(description, metrics_);
    });
    return metrics_;
}

CGFloat UIFont::ascender() const { return metrics().ascent; }
// Pango gives the descent as a positive distance; the sign is turned here, so ascender() -
// descender() equals lineHeight(): 15 - (-4) = 19.
CGFloat UIFont::descender() const { return -metrics().descent; }
CGFloat UIFont::lineHeight() const { return metrics().ascent + metrics().descent; }
CGFloat UIFont::capHeight() const { return metrics().capHeight; }
CGFloat UIFont::xHeight() const { return metrics().xHeight; }
