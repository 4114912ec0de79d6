// Text measuring and drawing: truncation by mode, clipping at the width, wrapping in a rect,
// shrinking, and the faces the fonts map to.
#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIStringDrawing.h"

namespace {
const std::string kEllipsis = "\u2026";
// Wider than the widths it is cut to in these tests. Its start "Barth" and its end "gomery" show
// which part of it survived a truncation.
const std::string kLong = "Bartholomew Fitzgerald-Montgomery";

// Needs no length check: compare clamps the count to what s has, so a shorter s simply compares
// unequal.
bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// The length check must come first. For a shorter s the subtraction would wrap around to a huge
// position, and compare would throw out_of_range.
bool endsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The family Pango actually picks for the font's first face.
std::string resolvedFamily(const Ref<UIFont>& font) {
    // Loads the font through a font map of its own and then asks the loaded font to describe
    // itself, which gives the family after any substitution instead of the one requested.
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* ctx = pango_font_map_create_context(map);
    PangoFontDescription* d = pango_font_description_from_string(font->pangoDescription().c_str());
    PangoFont* f = pango_font_map_load_font(map, ctx, d);
    PangoFontDescription* got = pango_font_describe(f);
    // Copied into a std::string before got is freed, because the returned name belongs to the
    // description.
    std::string family = pango_font_description_get_family(got);
    pango_font_description_free(got);
    g_object_unref(f);
    pango_font_description_free(d);
    g_object_unref(ctx);
    g_object_unref(map);
    return family;
}

// The rightmost column holding a dark pixel in the image.
int rightmostInk(const Ref<UIImage>& img) {
    int best = -1;
    for (size_t y = 0; y < img->CGImage()->height(); ++y)
        for (size_t x = 0; x < img->CGImage()->width(); ++x) {
            uint32_t p = img->CGImage()->pixel(x, y);
            // Pixels are read as ARGB, and only alpha and the lowest byte, blue, are looked at.
            // The alpha test is needed because a fully transparent pixel is 0 and would otherwise
            // pass as dark. It suits black text on a clear image; pure red would count as ink too.
            if ((p >> 24) > 0x40 && (p & 0xff) < 0x80) best = std::max(best, (int)x);
        }
    return best;
}
} // namespace

TEST(UIStringDrawingTests, FontsMapToInstalledFaces) {
    // name is what the font must report about itself, family what Pango must find for it. The two
    // differ on purpose: "Helvetica" is drawn with DejaVu Sans. The check therefore depends on the
    // fonts installed on the machine.
    struct Case { Ref<UIFont> font; const char* name; const char* family; bool bold; };
    const Case cases[] = {
        {UIFont::systemFontOfSize(17), "Helvetica", "DejaVu Sans", false},
        {UIFont::boldSystemFontOfSize(22), "Helvetica-Bold", "DejaVu Sans", true},
        {UIFont::fontWithNameSize("Arial", 18), "Arial", "Liberation Sans", false},
        {UIFont::fontWithNameSize("Arial-BoldMT", 18), "Arial-BoldMT", "Liberation Sans", true},
        {UIFont::fontWithNameSize("helvetica-bold", 12), "Helvetica-Bold", "DejaVu Sans", true},
    };
    for (const auto& c : cases) {
        // Stops here on null, which is what an unknown name gives, as the check after the loop
        // shows; the lines below dereference the font.
        ASSERT_TRUE(c.font) << c.name;
        // The name comes back in its proper spelling, not as it was asked for: "helvetica-bold"
        // has to report "Helvetica-Bold".
        EXPECT_EQ(c.font->fontName(), c.name);
        EXPECT_EQ(c.font->isBold(), c.bold);
        EXPECT_EQ(resolvedFamily(c.font), c.family) << c.name;
        EXPECT_GT(c.font->ascender(), 0);
        EXPECT_LT(c.font->descender(), 0);
        // The descender is negative, so subtracting it adds the part below the baseline.
        EXPECT_NEAR(c.font->lineHeight(), c.font->ascender() - c.font->descender(), 1e-9);
        // Together with the next check this keeps the line height plausible: for 17 points it must
        // lie between 17 and 25.5.
        EXPECT_GT(c.font->lineHeight(), c.font->pointSize());
        EXPECT_LT(c.font->lineHeight(), c.font->pointSize() * 1.5);
    }
    EXPECT_EQ(UIFont::fontWithNameSize("NoSuchFont", 12), nullptr);
    // A size of 0 stands for the default size; it does not make an empty font.
    EXPECT_EQ(UIFont::systemFontOfSize(0)->pointSize(), UIFont::systemFontSize());
}

TEST(UIStringDrawingTests, TruncationByMode) {
    auto font = UIFont::systemFontOfSize(18);
    CGFloat full = sizeWithFont(kLong, font).width;
    // Half of the short text's full width, so both texts have to be cut in each mode.
    CGFloat width = full / 2;
    // head and tail say which ends of the text must still be there. Truncating the tail keeps the
    // head and the other way round, while truncating the middle keeps both and has to put the
    // ellipsis between them.
    struct Case { NSLineBreakMode mode; bool head, tail, middle; };
    const Case cases[] = {
        {NSLineBreakByTruncatingTail, true, false, false},
        {NSLineBreakByTruncatingHead, false, true, false},
        {NSLineBreakByTruncatingMiddle, true, true, true},
    };
    // A short text, and one far longer than a line (a note pasted into a name).
    std::string veryLong = "Barth";
    for (int i = 0; i < 60; ++i) veryLong += " and friends " + std::to_string(i);
    // Ends like the short text and also starts with "Barth", so the same head and tail checks work
    // for both.
    veryLong += " Montgomery";
    for (const std::string& text : {kLong, veryLong})
        for (const auto& c : cases) {
            std::string line = truncatedLine(text, font, width, c.mode);
            EXPECT_LE(sizeWithFont(line, font).width, width) << line;
            // Without a lower bound, a line of little more than the ellipsis could pass the width
            // check. The result has to fill between 60 and 100 percent of the width.
            EXPECT_GT(sizeWithFont(line, font).width, width * 0.6) << line; // not cut far too short
            EXPECT_NE(line.find(kEllipsis), std::string::npos) << line;
            EXPECT_EQ(startsWith(line, "Barth"), c.head) << line;
            EXPECT_EQ(endsWith(line, "gomery"), c.tail) << line;
            if (c.middle) {
                EXPECT_FALSE(startsWith(line, kEllipsis) || endsWith(line, kEllipsis)) << line;
            }
        }
    // Fitting text stays whole; a word-wrapped single line ends at a word.
    EXPECT_EQ(truncatedLine("Anna", font, 200, NSLineBreakByTruncatingTail), "Anna");
    // Room for "Anna Berg" and 3 points more, too little for the next word. The line ends at the
    // word, without an ellipsis and without the blank that followed it.
    EXPECT_EQ(truncatedLine("Anna Berg Carlsson", font, sizeWithFont("Anna Berg", font).width + 3,
                            NSLineBreakByWordWrapping), "Anna Berg");
    // Not even the ellipsis fits: nothing.
    EXPECT_EQ(truncatedLine(kLong, font, 2, NSLineBreakByTruncatingTail), "");
}

TEST(UIStringDrawingTests, TruncationKeepsCharactersWhole) {
    auto font = UIFont::systemFontOfSize(14);
    // Japanese (Noto CJK) and a decomposed accent must not be split inside a character.
    for (std::string text : {std::string("\u5c71\u7530\u592a\u90ce\u3055\u3093\u306e\u9023\u7d61\u5148"),
                             std::string("Rene\u0301e Rene\u0301e Rene\u0301e Rene\u0301e")}) {
        // Widths in steps of 15 points move the cut to different places in the text, so that it is
        // tried against several characters.
        for (CGFloat w : {20.0, 35.0, 50.0, 65.0}) {
            std::string line = truncatedLine(text, font, w, NSLineBreakByTruncatingTail);
            // Each of the Japanese characters takes three bytes in UTF-8; a cut within one would
            // leave an invalid sequence.
            EXPECT_TRUE(g_utf8_validate(line.data(), (gssize)line.size(), nullptr)) << w;
            // A plain "e" before the ellipsis can be right: the word ends in an unaccented "e"
            // after the accented one. In that case the combining accent stands earlier in the
            // line, and this is what the check looks for.
            size_t at = line.find("e" + kEllipsis);
            EXPECT_TRUE(at == std::string::npos || line.find("\u0301") != std::string::npos ||
                        line.size() < 8) << line;
        }
        EXPECT_GT(sizeWithFont(text, font).width, 0);
    }
}

TEST(UIStringDrawingTests, DrawingAtPointClipsAtTheWidth) {
    auto font = UIFont::boldSystemFontOfSize(18);
    for (NSLineBreakMode mode : {NSLineBreakByClipping, NSLineBreakByTruncatingTail}) {
        UIGraphicsBeginImageContext(CGSizeMake(300, 30));
        // The text has to be black, because rightmostInk finds dark pixels only.
        UIColor::blackColor()->set();
        CGSize drawn = drawAtPointForWidthWithFontLineBreakMode("WWWWWWWWWWWWWWWWWWWW", CGPointMake(10, 5),
                                                                100, font, mode);
        // The image must be taken before the context is ended, as it is made from the current one.
        auto img = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(img);
        EXPECT_LE(drawn.width, 100) << mode;
        int right = rightmostInk(img);
        // The drawing starts at x 10 with a width of 100. Ink beyond 60 shows that the width was
        // really used, and ink below 110 that nothing ran over it.
        EXPECT_GT(right, 60) << mode;
        EXPECT_LT(right, 110) << mode; // nothing beyond x 10 + 100
    }
}

TEST(UIStringDrawingTests, SizesOfWrappedText) {
    auto font = UIFont::systemFontOfSize(15);
    // A single line measures as the line height rounded up to a whole point, so the expected
    // heights are built from the rounded value.
    CGFloat line = std::ceil(font->lineHeight());
    std::string text = "one two three four five six seven eight nine ten eleven twelve";
    CGSize one = sizeWithFont(text, font);
    EXPECT_EQ(one.height, line);
    CGSize wrapped = sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(100, 10000),
                                                                NSLineBreakByWordWrapping);
    EXPECT_LE(wrapped.width, 100);
    // Three points of slack, because a wrapped height is rounded once for the whole block and not
    // for each line. With a line height of 17.5, three lines take 53 points, while 3 * 18 would be
    // 54.
    EXPECT_GE(wrapped.height, 3 * line - 3);
    // Height limits the lines; at least one line is measured.
    CGSize twoLines = sizeWithFontConstrainedToSizeLineBreakMode(text, font, CGSizeMake(100, 2.5 * line),
                                                                 NSLineBreakByTruncatingTail);
    EXPECT_NEAR(twoLines.height, 2 * line, 2);
    // A height of 1 is less than any line, yet one full line is measured. A width of 0, checked
    // further down, gives no size at all.
    CGSize tiny = sizeWithFontConstrainedToSize(text, font, CGSizeMake(100, 1));
    EXPECT_NEAR(tiny.height, line, 1);
    EXPECT_EQ(sizeWithFont("", font), CGSizeZero);
    EXPECT_EQ(sizeWithFontConstrainedToSize(text, font, CGSizeMake(0, 100)), CGSizeZero);
    // A place that is not a number draws nothing and leaves the context working.
    UIGraphicsBeginImageContext(CGSizeMake(20, 20));
    drawAtPointWithFont("Anna", CGPointMake(NAN, 0), font);
    drawInRectWithFont("Anna", CGRectMake(0, NAN, 100, 100), font);
    // The fill comes after the two drawings that must be ignored; reading back opaque red at (10,
    // 10) shows that the context still paints.
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 20, 20));
    auto after = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->CGImage()->pixel(10, 10), 0xFFFF0000u);
    // Without a context drawing measures and draws nothing.
    EXPECT_EQ(drawAtPointWithFont("Anna", CGPointZero, font), sizeWithFont("Anna", font));
}

TEST(UIStringDrawingTests, ShrinkingStopsAtTheMinimumAndThenTruncates) {
    auto font = UIFont::systemFontOfSize(18);
    CGFloat full = sizeWithFont("Anna Berg", font).width;
    CGFloat actual = 0;
    UIGraphicsBeginImageContext(CGSizeMake(300, 30));
    // The text needs about 95 percent of its size to fit, roughly 17.1 of 18 points. That is above
    // the minimum of 16, so shrinking alone is enough.
    drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
        "Anna Berg", CGPointMake(0, 0), full * 0.95, font, 16, &actual, NSLineBreakByTruncatingTail,
        UIBaselineAdjustmentAlignBaselines);
    EXPECT_LT(actual, 18);
    EXPECT_GE(actual, 16);
    // Even at 16 points this text is far wider than 80, so the size stops at the minimum and
    // truncation does the rest.
    drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
        kLong, CGPointMake(0, 0), 80, font, 16, &actual, NSLineBreakByTruncatingTail,
        UIBaselineAdjustmentAlignBaselines);
    EXPECT_EQ(actual, 16);
    // A text that fits keeps its size. actual still holds 16 from the call before, so reading 18
    // proves that it is written even when nothing shrinks.
    drawAtPointForWidthWithFontMinFontSizeActualFontSizeLineBreakModeBaselineAdjustment(
        "Anna", CGPointMake(0, 0), 200, font, 16, &actual, NSLineBreakByTruncatingTail,
        UIBaselineAdjustmentAlignBaselines);
    EXPECT_EQ(actual, 18);
    UIGraphicsEndImageContext();
}

TEST(UIStringDrawingTests, RecordingContextSeesTheTruncatedText) {
    auto rec = CGContext::createRecording(CGSizeMake(320, 44));
    // The drawing functions take no context and use the current one. The pushed pointer is a plain
    // one, so rec has to stay alive until the matching pop.
    UIGraphicsPushContext(rec.get());
    // The fill colour set here is the colour that the text record must carry further down.
    CGContextSetRGBFillColor(rec.get(), 0, 0, 1, 1);
    auto font = UIFont::systemFontOfSize(12);
    drawAtPointForWidthWithFontLineBreakMode(kLong, CGPointMake(10, 34), 60, font,
                                             NSLineBreakByTruncatingTail);
    drawInRectWithFontLineBreakModeAlignment("Centered", CGRectMake(0, 0, 320, 20), font,
                                             NSLineBreakByTruncatingTail, NSTextAlignmentCenter);
    drawAtPointWithFont("", CGPointMake(0, 0), font); // nothing to record
    UIGraphicsPopContext();
    // Three drawing calls but two records, since the empty text leaves none. The assertion guards
    // the two index accesses that follow.
    ASSERT_EQ(rec->records().size(), 2u);
    const auto& r = rec->records()[0];
    EXPECT_EQ(r.kind, CGDrawingRecord::Kind::Text);
    EXPECT_TRUE(endsWith(r.text, kEllipsis));
    EXPECT_EQ(r.rect.origin, CGPointMake(10, 34));
    // The record holds two widths: rect has the size of the text as drawn, at most 60, and width
    // the space it was allowed, exactly 60.
    EXPECT_LE(r.rect.size.width, 60);
    EXPECT_EQ(r.width, 60);
    EXPECT_EQ(r.fontSize, 12);
    EXPECT_EQ(r.color, (std::array<CGFloat, 4>{0, 0, 1, 1}));
    EXPECT_EQ(rec->records()[1].text, "Centered");
}

// Every text record carries the whole text it was asked to draw and whether part of it does not
// show, whichever way it was drawn: truncated, clipped, or wrapped into too few lines.
TEST(UIStringDrawingTests, RecordsCarryTheWholeTextAndWhetherItWasCut) {
    auto font = UIFont::systemFontOfSize(12);
    const CGFloat line = font->lineHeight();
    const std::string paragraph = kLong + " " + kLong + " " + kLong;
    // The single-line cases pass a height of 0, which must not count as a cut. The last two cases
    // share text and rect and differ only in mode: one shortens its last line, the other leaves
    // lines out, and both must report cut.
    struct Case {
        const char* what;
        std::string text;
        CGRect rect;
        NSLineBreakMode mode;
        bool singleLine;
        bool cut;
    } cases[] = {
        {"fits one line", "Anna", CGRectMake(0, 0, 200, 0), NSLineBreakByTruncatingTail, true, false},
        {"tail cut", kLong, CGRectMake(0, 0, 60, 0), NSLineBreakByTruncatingTail, true, true},
        {"middle cut", "amelie.wagner@example.com", CGRectMake(0, 0, 70, 0), NSLineBreakByTruncatingMiddle, true, true},
        {"clipped", kLong, CGRectMake(0, 0, 60, 0), NSLineBreakByClipping, true, true},
        {"line breaks on one line", "Main Street 1\nBerlin", CGRectMake(0, 0, 300, 0), NSLineBreakByTruncatingTail, true, false},
        {"wrapped whole", paragraph, CGRectMake(0, 0, 120, 100 * line), NSLineBreakByTruncatingTail, false, false},
        {"wrapped, shortened", paragraph, CGRectMake(0, 0, 120, 2 * line), NSLineBreakByTruncatingTail, false, true},
        {"wrapped, lines left out", paragraph, CGRectMake(0, 0, 120, 2 * line), NSLineBreakByWordWrapping, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto rec = CGContext::createRecording(CGSizeMake(320, 480));
        drawTextInContext(rec.get(), k.text, k.rect, font, k.mode, NSTextAlignmentLeft, k.singleLine);
        ASSERT_EQ(rec->records().size(), 1u);
        const auto& r = rec->records()[0];
        // The whole text stays as it was passed in, line break included: "Main Street 1\nBerlin"
        // drawn on one line keeps its newline here and is not cut.
        EXPECT_EQ(r.wholeText, k.text);
        EXPECT_EQ(r.cut, k.cut);
        // The clip a recording context starts with is its whole size.
        EXPECT_EQ(r.clip, CGRectMake(0, 0, 320, 480));
    }
}

// A wrapped text breaks into the lines it measured at whatever scale it is drawn: a screen of
// scale 2 must not lose or gain lines against the size its layout was given.
TEST(UIStringDrawing, WrappedTextDrawsAsTallAsItMeasuresAtEveryScale) {
    // Long enough to wrap many times, with empty lines between the paragraphs, so a small
    // difference in glyph widths at some scale would likely move a break and change the height.
    const std::string paragraphs =
        "Keeps your contacts, events and reminders tidy.\n\nDuplicates: find exact duplicates and contacts "
        "without a name, phone number or e-mail address, and remove them. Merge: find alike contacts, review "
        "each set and merge it into one contact.\n\nPlease back up your address book before you remove or "
        "merge contacts.";
    for (CGFloat size : {11.0, 12.0, 14.0, 17.0}) {
        auto font = UIFont::systemFontOfSize(size);
        // Measured once, outside any image context, and then compared with all three scales. The
        // height of 10000 is there so that it never limits the lines.
        CGFloat measured = sizeWithFontConstrainedToSize(paragraphs, font, CGSizeMake(256, 10000)).height;
        for (CGFloat scale : {1.0, 2.0, 3.0}) {
            UIGraphicsBeginImageContextWithOptions(CGSizeMake(300, 700), true, scale);
            // The rect is far taller than the image of 700 points. Only the returned height
            // matters here, not what lands in the pixels.
            CGSize drawn = drawTextInContext(UIGraphicsGetCurrentContext(), paragraphs, CGRectMake(0, 0, 256, 10000),
                                             font, NSLineBreakByWordWrapping, NSTextAlignmentCenter, false);
            UIGraphicsEndImageContext();
            // Compared exactly and without tolerance: a single line more or less is the error this
            // test is for.
            EXPECT_EQ(drawn.height, measured) << "size " << size << " scale " << scale;
        }
    }
}

// Wrapped text never gets a hyphen of the layout's making. A run without blanks that is wider
// than the line (an address, a link, a file name) breaks after its punctuation; characters are
// split only where one part alone is wider than the line; a text that fits keeps its words whole.
TEST(UIStringDrawingTests, WrappedAddressesBreakAfterTheirPunctuationWithoutHyphens) {
    auto font = UIFont::boldSystemFontOfSize(15);
    // Room for twenty lines, so no case can be cut for lack of height.
    const CGFloat tall = 20 * font->lineHeight();
    // The width that just holds s: rounded up, plus 2 points of slack, which is less than another
    // character needs. With width("amelie.wagner@example") the dot after "example" no longer fits,
    // so the line has to break further back, after the "@".
    auto width = [&](const std::string& s) { return std::ceil(sizeWithFont(s, font).width) + 2; };
    // lines is the exact split expected. In the second case 4 points are taken off, which undoes
    // the slack and leaves too little room for "amelie.wagner@", so the break falls back to the
    // first dot.
    struct Case {
        const char* what;
        std::string text;
        CGFloat width;
        std::vector<std::string> lines;
    } cases[] = {
        {"address after @", "amelie.wagner@example.org", width("amelie.wagner@example"), {"amelie.wagner@", "example.org"}},
        {"address after the dot", "amelie.wagner@example.org", width("amelie.wagner@") - 4, {"amelie.", "wagner@", "example.org"}},
        {"address after a dash", "info@hohenzollern-research.example", width("info@hohenzollern-"), {"info@hohenzollern-", "research.example"}},
        {"link after slashes", "https://example.org/calendars/home_2026.ics", width("https://example.org/calendars/"),
         {"https://example.org/calendars/", "home_2026.ics"}},
        {"each line as full as its punctuation allows", "https://example.org/calendars/home_2026.ics",
         width("calendars/home_"), {"https://example.", "org/calendars/", "home_2026.ics"}},
        {"file name after the underscore", "backup_of_contacts_2026.vcf", width("backup_of_contacts_"),
         {"backup_of_contacts_", "2026.vcf"}},
        {"address after words", "Write to amelie.wagner@example.org today", width("Write to amelie.wagner@example.org"),
         {"Write to amelie.wagner@example.org", "today"}},
        {"address moves whole to the next line", "Mail amelie.wagner@example.org", width("amelie.wagner@example.org"),
         {"Mail", "amelie.wagner@example.org"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto rec = CGContext::createRecording(CGSizeMake(600, 600));
        // Drawn into a recording context, because its record lists the text of each line, which
        // pixels could not tell.
        const CGSize drawn = drawTextInContext(rec.get(), k.text, CGRectMake(0, 0, k.width, tall), font,
                                               NSLineBreakByWordWrapping, NSTextAlignmentLeft, false);
        ASSERT_EQ(rec->records().size(), 1u);
        EXPECT_EQ(rec->records()[0].lines, k.lines);
        // Breaking an address must not count as losing part of it.
        EXPECT_FALSE(rec->records()[0].cut);
        // Measuring breaks where drawing does.
        EXPECT_EQ(sizeWithFontConstrainedToSize(k.text, font, CGSizeMake(k.width, tall)).height, drawn.height);
        // The height is rounded up once for all lines. The tiny subtraction keeps a floating-point
        // product that lands just above a whole number from being rounded up by a further point.
        EXPECT_EQ(drawn.height, std::ceil(font->lineHeight() * (CGFloat)k.lines.size() - 1e-6));
    }
    // One part wider than the line is split between characters, still without a hyphen.
    auto rec = CGContext::createRecording(CGSizeMake(600, 600));
    // The line is only as wide as "averyvery", while the part between "@" and the next dot is much
    // longer and has no punctuation to break after.
    drawTextInContext(rec.get(), "x@averyveryverylongdomainname.example", CGRectMake(0, 0, width("averyvery"), tall),
                      font, NSLineBreakByWordWrapping, NSTextAlignmentLeft, false);
    ASSERT_EQ(rec->records().size(), 1u);
    std::string joined;
    // Joining the lines must give back the very same text: a hyphen put in at a break, or a
    // character lost there, would show up here.
    for (const std::string& line : rec->records()[0].lines) joined += line;
    EXPECT_EQ(joined, "x@averyveryverylongdomainname.example");
    // Makes sure that the split really took place; a text left whole on one line would pass the
    // joining check too.
    EXPECT_GT(rec->records()[0].lines.size(), 3u);
}
