/*
 * Draws a view tree into a graphics context and publishes the geometry it draws by. Drawing a
 * window lays it out and then recurses through renderView: clip, background, layer, the built-in
 * look chosen by dynamic type, the view's own drawRect, and then the subviews. Bars, overlays and
 * the section index are drawn from the same slot and frame functions that callers can ask, so a
 * change of layout belongs there. Text that may not fit goes through one shared rule: smaller,
 * then wrapped, then cut. Open PDF documents and each thread's text fits outlive a frame.
 */
#include "uikit/UIRenderer.h"

#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "foundation/NSFileManager.h"
#include <map>
#include <optional>
#include <unordered_map>

#include "uikit/CALayer.h"
#include "uikit/PDFLibrary.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIActivityIndicatorView.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIButton.h"
#include "uikit/UIColor.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIImageView.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UILabel.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIScreen.h"
#include "uikit/UIProgressView.h"
#include "uikit/UISearchBar.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UIStringDrawing.h"
#include "uikit/UISwitch.h"
#include "uikit/UITabBar.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"
#include "uikit/UIToolbar.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWebView.h"
#include "uikit/UIWindow.h"

namespace {
// ---- the look --------------------------------------------------------------------------------
using RGBA = std::array<CGFloat, 4>;
// Colours are red, green, blue and opacity, each from 0 to 1, in the order setFill and setStroke
// pass them on.
constexpr RGBA kBar{0.18, 0.23, 0.30, 1};          // navigation, tool and search bars
constexpr RGBA kBarBlack{0.07, 0.07, 0.08, 1};
constexpr RGBA kBarItem{0.30, 0.37, 0.46, 1};      // bordered bar buttons
constexpr RGBA kTabBar{0.11, 0.13, 0.16, 1};
constexpr RGBA kAccent{0.10, 0.42, 0.85, 1};       // selection and actions
// The row offset query uses this constant, while the wheel drawing writes 44 and its half, 22, as
// plain numbers. They have to change together, or the row found at a point is not the row drawn
// there.
constexpr CGFloat kWheelRowHeight = 44;              // rows of pickers
constexpr RGBA kWhite{1, 1, 1, 1};
constexpr RGBA kBlack{0, 0, 0, 1};
constexpr RGBA kText{0.08, 0.08, 0.10, 1};
constexpr RGBA kSecondaryText{0.35, 0.37, 0.40, 1};
constexpr RGBA kDisabledText{0.62, 0.64, 0.67, 1};
constexpr RGBA kTabItem{0.80, 0.82, 0.85, 1};
constexpr RGBA kTabItemDisabled{0.33, 0.35, 0.38, 1};
constexpr RGBA kSeparator{0.82, 0.84, 0.87, 1};
constexpr RGBA kHeader{0.89, 0.91, 0.94, 1};
constexpr RGBA kBorder{0.55, 0.58, 0.62, 1};
constexpr RGBA kTrack{0.84, 0.86, 0.89, 1};
constexpr RGBA kDestructive{0.85, 0.15, 0.13, 1};
constexpr RGBA kBadge{0.86, 0.12, 0.10, 1};
constexpr RGBA kDim{0, 0, 0, 0.45};
constexpr RGBA kPanel{0.96, 0.97, 0.98, 1};

Ref<UIFont> font(CGFloat size, bool bold = false) {
    return bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
}

RGBA rgba(const Ref<UIColor>& c, RGBA fallback) {
    // Null means that the view has no colour of its own, so the look's colour is used.
    if (!c) return fallback;
    return {c->red(), c->green(), c->blue(), c->alpha()};
}

void setFill(CGContextRef c, RGBA col) { CGContextSetRGBFillColor(c, col[0], col[1], col[2], col[3]); }
void setStroke(CGContextRef c, RGBA col) { CGContextSetRGBStrokeColor(c, col[0], col[1], col[2], col[3]); }

void fillRect(CGContextRef c, CGRect r, RGBA col) {
    setFill(c, col);
    CGContextFillRect(c, r);
}

void roundedPath(CGContextRef c, CGRect r, CGFloat radius) { CALayer::addRoundedRectToContext(c, r, radius); }

void fillRounded(CGContextRef c, CGRect r, CGFloat radius, RGBA col) {
    if (CGRectIsEmpty(r)) return;
    roundedPath(c, r, radius);
    setFill(c, col);
    CGContextFillPath(c);
}

void strokeRounded(CGContextRef c, CGRect r, CGFloat radius, RGBA col, CGFloat width = 1) {
    if (CGRectIsEmpty(r)) return;
    // A stroke is centred on its path, so the path moves in by half the line width. A border 2
    // points wide then lies wholly inside `r`.
    roundedPath(c, CGRectInset(r, width / 2, width / 2), radius);
    setStroke(c, col);
    CGContextSetLineWidth(c, width);
    CGContextStrokePath(c);
}

void line(CGContextRef c, CGPoint a, CGPoint b, RGBA col, CGFloat width = 1) {
    setStroke(c, col);
    CGContextSetLineWidth(c, width);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, a.x, a.y);
    CGContextAddLineToPoint(c, b.x, b.y);
    CGContextStrokePath(c);
}

// One line of text in `r`, centred vertically, aligned horizontally, truncated at the tail.
void textIn(CGContextRef c, const std::string& text, CGRect r, const Ref<UIFont>& f, RGBA col,
            NSTextAlignment align = NSTextAlignmentCenter, NSLineBreakMode mode = NSLineBreakByTruncatingTail) {
    if (text.empty() || r.size.width <= 0) return;
    setFill(c, col);
    // Centred by the font's line height: a line of 20 points in a bar of 44 starts 12 below the
    // top. A line taller than `r` starts above it.
    CGFloat y = r.origin.y + (r.size.height - f->lineHeight()) / 2;
    drawTextInContext(c, text, CGRectMake(r.origin.x, y, r.size.width, 0), f, mode, align, true);
}

// Addresses and links keep both ends when cut: what tells them apart is often at the end.
NSLineBreakMode cutModeFor(const std::string& text) {
    const bool blank = text.find(' ') != std::string::npos;
    const bool mail = !blank && text.find('@') != std::string::npos;
    const bool link = text.find("://") != std::string::npos || text.rfind("www.", 0) == 0;
    return mail || link ? NSLineBreakByTruncatingMiddle : NSLineBreakByTruncatingTail;
}

// `text` fitted into `r` by the platform's rule (UIRenderer::fitText) on at most `maxLines`
// lines, centred vertically; what still does not fit is cut by `cut` (by the text's kind when
// not given).
void fittedTextIn(CGContextRef c, const std::string& text, CGRect r, const Ref<UIFont>& f, RGBA col,
                  NSTextAlignment align = NSTextAlignmentCenter, int maxLines = 1,
                  std::optional<NSLineBreakMode> cut = std::nullopt) {
    if (text.empty() || r.size.width <= 0) return;
    // A mode given by the caller wins over the one guessed from the text.
    const NSLineBreakMode mode = cut ? *cut : cutModeFor(text);
    UIRenderer::TextFit fit = UIRenderer::fitText(text, f, r.size.width, maxLines);
    // The flag is up only while text laid out by the fitting rule is drawn. It must be lowered
    // before returning, or text drawn later would be marked as well.
    c->setFittingText(true);
    if (fit.lines <= 1) {
        textIn(c, text, r, fit.font, col, align, mode);
    } else {
        setFill(c, col);
        const CGFloat h = fit.size.height;
        // A block taller than `r` starts at the top of `r` instead of above it, so its first line
        // stays visible. The rectangle is as high as the lines that were granted, which limits
        // what is drawn.
        drawTextInContext(c, text, CGRectMake(r.origin.x, r.origin.y + std::max<CGFloat>(0, (r.size.height - h) / 2), r.size.width, h),
                          fit.font, mode, align, false);
    }
    c->setFittingText(false);
}

// Draws `image` fitted into `r` (aspect kept, centred); as a mask in `tint` when given.
void imageIn(CGContextRef c, const Ref<UIImage>& image, CGRect r, const RGBA* tint = nullptr,
             bool fill = false) {
    if (!image || CGRectIsEmpty(r)) return;
    CGSize s = image->size();
    if (s.width <= 0 || s.height <= 0) return;
    // Filling takes the larger ratio, which leaves no gap but hangs over the edges, so the caller
    // has to clip. Fitting takes the smaller one and does not enlarge. A 20 by 10 image in a 60 by
    // 60 place gets the factor 6 when filling and 1 when fitting.
    CGFloat k = fill ? std::max(r.size.width / s.width, r.size.height / s.height)
                     : std::min({1.0, r.size.width / s.width, r.size.height / s.height});
    CGRect d = CGRectMake(r.origin.x + (r.size.width - s.width * k) / 2,
                          r.origin.y + (r.size.height - s.height * k) / 2, s.width * k, s.height * k);
    if (!tint) {
        image->drawInRectOfContext(c, d);
        return;
    }
    // The mask below goes straight to cairo, past the context's own drawing calls, so a recording
    // context is told of the image here. The recorded opacity is the tint's times the context's,
    // the same as the one painted.
    if (c->isRecording()) {
        CGDrawingRecord rec;
        rec.kind = CGDrawingRecord::Kind::Image;
        rec.rect = d;
        rec.color = {(*tint)[0], (*tint)[1], (*tint)[2], (*tint)[3] * c->alpha()};
        rec.imageName = image->name();
        c->record(std::move(rec));
    }
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    cairo_translate(cr, d.origin.x, d.origin.y);
    // The surface is measured in pixels and `d` in points, so the scale maps one to the other: a
    // bitmap 60 pixels wide shown 30 points wide gets 0.5.
    cairo_scale(cr, d.size.width / image->CGImage()->width(), d.size.height / image->CGImage()->height());
    cairo_set_source_rgba(cr, (*tint)[0], (*tint)[1], (*tint)[2], (*tint)[3] * c->alpha());
    // Only the image's alpha counts as a mask; its own colours are replaced by the tint.
    cairo_mask_surface(cr, image->CGImage()->surface(), 0, 0);
    cairo_restore(cr);
}

RGBA dimmed(RGBA col, CGFloat k) { return {col[0], col[1], col[2], col[3] * k}; }

bool isBlack(UIBarStyle style) { return style != UIBarStyleDefault; }

RGBA barColour(UIBarStyle style, const Ref<UIColor>& tint) {
    return rgba(tint, isBlack(style) ? kBarBlack : kBar);
}

void drawBarBackground(CGContextRef c, CGRect b, RGBA col) {
    fillRect(c, b, col);
    // Half a point up from the edge, so that the line of one point falls within the bar's last
    // row.
    line(c, CGPointMake(b.origin.x, CGRectGetMaxY(b) - 0.5), CGPointMake(CGRectGetMaxX(b), CGRectGetMaxY(b) - 0.5),
         {0, 0, 0, 0.5});
}

// ---- bar items -------------------------------------------------------------------------------
CGFloat itemWidth(const UIBarButtonItem& item) {
    // The order of these tests is the rule. An explicit width is read before the test for spaces,
    // so a fixed space keeps its width while a space without one counts as 0. A title 50.2 points
    // wide gives 51 + 20 = 71, and short titles get at least 44.
    if (item.customView) return item.customView->frame().size.width;
    if (item.width > 0) return item.width;
    if (item.isSpace()) return 0;
    if (item.image && item.displayTitle().empty()) return std::max<CGFloat>(36, item.image->size().width + 16);
    return std::max<CGFloat>(44, std::ceil(sizeWithFont(item.displayTitle(), font(13, true)).width) + 20);
}

CGFloat itemHeight(const UIBarButtonItem& item, CGFloat barHeight) {
    // A custom view keeps its height up to that of the bar; the other items are 30 high.
    if (item.customView) return std::min(barHeight, item.customView->frame().size.height);
    return 30;
}

void drawBarItem(CGContextRef c, const UIBarButtonItem& item, CGRect f, bool back, UIBarStyle style,
                 CGFloat titleSize = 13) {
    if (item.customView) {
        CGContextSaveGState(c);
        // renderView adds the view's own frame origin, so it is taken off here. A custom view at
        // (10, 5) meant for a slot at (200, 7) is shifted by (190, 2) and lands on the slot.
        CGContextTranslateCTM(c, f.origin.x - item.customView->frame().origin.x,
                              f.origin.y - item.customView->frame().origin.y);
        UIRenderer::renderView(c, *item.customView);
        CGContextRestoreGState(c);
        return;
    }
    if (item.isSpace()) return;
    bool enabled = item.isEnabled();
    // A Done item takes the accent colour even when it has a tint. For the others the tint comes
    // first, then a default that depends on the bar's style.
    RGBA fill = item.style == UIBarButtonItemStyleDone ? kAccent : rgba(item.tintColor, isBlack(style) ? RGBA{0.25, 0.25, 0.27, 1} : kBarItem);
    // A plain item is drawn as bare text or image; the back button gets its shape whatever its
    // style.
    if (item.style != UIBarButtonItemStylePlain || back) {
        if (back) {
            // A left-pointing tab: the back button.
            CGFloat mid = CGRectGetMidY(f), tip = 10;
            // The outline starts at the tip in the middle of the left edge and runs clockwise,
            // with the two right corners rounded by 4 points.
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, f.origin.x, mid);
            CGContextAddLineToPoint(c, f.origin.x + tip, f.origin.y);
            CGContextAddLineToPoint(c, CGRectGetMaxX(f) - 4, f.origin.y);
            CGContextAddArcToPoint(c, CGRectGetMaxX(f), f.origin.y, CGRectGetMaxX(f), mid, 4);
            CGContextAddArcToPoint(c, CGRectGetMaxX(f), CGRectGetMaxY(f), f.origin.x + tip, CGRectGetMaxY(f), 4);
            CGContextAddLineToPoint(c, f.origin.x + tip, CGRectGetMaxY(f));
            CGContextClosePath(c);
            setFill(c, enabled ? fill : dimmed(fill, 0.5));
            CGContextFillPath(c);
        } else {
            fillRounded(c, f, 5, enabled ? fill : dimmed(fill, 0.5));
        }
    }
    RGBA textCol = enabled ? kWhite : RGBA{1, 1, 1, 0.45};
    std::string title = back ? item.displayTitle() : item.displayTitle();
    // The back button's text starts further in, clear of the pointed end.
    CGRect textRect = back ? CGRectMake(f.origin.x + 8, f.origin.y, f.size.width - 10, f.size.height) : f;
    // The image is drawn only for an item without a title, as a mask in the text's colour.
    if (item.image && title.empty()) imageIn(c, item.image, CGRectInset(f, 6, 4), &textCol);
    else fittedTextIn(c, title, CGRectInset(textRect, 4, 0), font(titleSize, true), textCol);
}

// Lays out items from the left edge (or from the right edge when `fromRight`).
void placeItems(std::vector<UIRenderer::BarSlot>& out, const std::vector<Ref<UIBarButtonItem>>& items,
                CGFloat& x, CGFloat top, CGFloat height, bool fromRight) {
    for (auto& item : items) {
        if (!item) continue;
        CGFloat w = itemWidth(*item), h = itemHeight(*item, height);
        CGFloat y = top + (height - h) / 2;
        // `x` is the caller's running edge and moves with each item, before placing from the right
        // and after placing from the left. From x 314, widths of 50 and 44 give frames at 264 and
        // 214, so the first item of a right-hand list lies outermost.
        if (fromRight) { x -= w; out.push_back({item, CGRectMake(x, y, w, h)}); x -= 6; }
        else { out.push_back({item, CGRectMake(x, y, w, h)}); x += w + 6; }
    }
}

// ---- kinds -------------------------------------------------------------------------------
void drawNavigationBar(CGContextRef c, UINavigationBar& bar) {
    CGRect b = bar.bounds();
    drawBarBackground(c, b, barColour(bar.barStyle, bar.tintColor));
    auto top = bar.topItem();
    if (!top) return;
    CGFloat barTop = 0;
    if (top->prompt) {
        textIn(c, *top->prompt, CGRectMake(8, 0, b.size.width - 16, 30), font(13), {1, 1, 1, 0.85});
        // With a prompt, the items and the title use the bar's last 44 points: a bar 74 high puts
        // them at 30, just under the prompt's line.
        barTop = b.size.height - 44;
    }
    auto slots = UIRenderer::navigationBarSlots(bar);
    CGFloat left = 8, right = b.size.width - 8;
    for (auto& s : slots) {
        if (s.back) {
            // The slot of the back button carries no item, so a temporary one is filled in to go
            // through the common drawing.
            UIBarButtonItem backItem;
            backItem.title = bar.backButtonTitle();
            backItem.style = UIBarButtonItemStyleBordered;
            drawBarItem(c, backItem, s.frame, true, bar.barStyle);
        } else {
            drawBarItem(c, *s.item, s.frame, false, bar.barStyle);
        }
        // Slots that start in the left half push the title's left limit, and the others pull in
        // its right one. A back button from 6 to 76 on a bar 320 wide moves the left limit from 8
        // to 82.
        if (s.frame.origin.x < b.size.width / 2) left = std::max(left, CGRectGetMaxX(s.frame) + 6);
        else right = std::min(right, s.frame.origin.x - 6);
    }
    CGRect titleArea = CGRectMake(left, barTop, std::max<CGFloat>(0, right - left), 44);
    if (top->titleView) {
        CGRect f = top->titleView->frame();
        CGContextSaveGState(c);
        // The view is centred on the whole bar, not in the room between the items. Its own frame
        // origin is subtracted because renderView adds it again.
        CGContextTranslateCTM(c, b.size.width / 2 - f.size.width / 2 - f.origin.x,
                              barTop + (44 - f.size.height) / 2 - f.origin.y);
        UIRenderer::renderView(c, *top->titleView);
        CGContextRestoreGState(c);
        return;
    }
    // The title is centred on the bar when it fits there, else in the room left between items.
    // A title too wide for the room is set smaller before it is cut.
    std::string title = bar.displayedTitle();
    // The fit is asked for its font alone; the place is chosen below. With room from 82 to 312 on
    // a 320 point bar, a title 100 wide is centred on the bar at 110. One 180 wide would start at
    // 70, under the back button, so it is centred within the room.
    auto f = UIRenderer::fitText(title, font(18, true), titleArea.size.width, 1).font;
    CGFloat w = sizeWithFont(title, f).width;
    CGRect centred = CGRectMake((b.size.width - w) / 2, barTop, w, 44);
    if (CGRectContainsRect(titleArea, centred)) titleArea = centred;
    c->setFittingText(true);
    textIn(c, title, titleArea, f, kWhite, NSTextAlignmentCenter, cutModeFor(title));
    c->setFittingText(false);
}

void drawToolbar(CGContextRef c, UIToolbar& bar) {
    drawBarBackground(c, bar.bounds(), barColour(bar.barStyle, bar.tintColor));
    // Slots carry the title size that the layout settled on, so a bar that had to close up is
    // drawn as it was measured.
    for (auto& s : UIRenderer::toolbarSlots(bar)) drawBarItem(c, *s.item, s.frame, false, bar.barStyle, s.titleSize);
}

void drawBadge(CGContextRef c, const std::string& text, CGPoint topRight) {
    auto f = font(11, true);
    // The badge grows to the left from its top right corner. At the least width of 18 it is as
    // wide as it is high, so a single digit sits in a circle.
    CGFloat w = std::max<CGFloat>(18, sizeWithFont(text, f).width + 10);
    CGRect r = CGRectMake(topRight.x - w, topRight.y, w, 18);
    fillRounded(c, r, 9, kBadge);
    strokeRounded(c, r, 9, kWhite, 1.5);
    textIn(c, text, r, f, kWhite);
}

void drawTabBar(CGContextRef c, UITabBar& bar) {
    CGRect b = bar.bounds();
    fillRect(c, b, rgba(bar.tintColor, kTabBar));
    auto frames = UIRenderer::tabBarItemFrames(bar);
    const auto& items = bar.items();
    for (size_t i = 0; i < items.size() && i < frames.size(); ++i) {
        const auto& item = items[i];
        CGRect f = frames[i];
        bool selected = item == bar.selectedItem();
        if (selected) fillRounded(c, CGRectInset(f, 2, 2), 4, {1, 1, 1, 0.14});
        // Disabled comes before selected, so a disabled item looks disabled even when it is the
        // selected one.
        RGBA col = !item->isEnabled() ? kTabItemDisabled : selected ? rgba(bar.selectedImageTintColor, RGBA{0.40, 0.68, 1, 1}) : kTabItem;
        Ref<UIImage> img = selected && item->selectedImage ? item->selectedImage : item->image;
        // The image serves as a mask in the item's colour, so only its alpha matters.
        imageIn(c, img, CGRectMake(f.origin.x, f.origin.y + 4, f.size.width, 28), &col);
        fittedTextIn(c, item->displayTitle(), CGRectMake(f.origin.x + 1, f.origin.y + 33, f.size.width - 2, 14), font(10, true), col);
        // An empty badge text counts as no badge.
        if (item->badgeValue && !item->badgeValue->empty())
            drawBadge(c, *item->badgeValue, CGPointMake(CGRectGetMaxX(f) - 6, f.origin.y + 1));
    }
}

UITableViewCell* enclosingCell(const UIView& v);

CGFloat smallestFittingSizeFor(const Ref<UIFont>& f) { return UIRenderer::smallestFittingSize(f->pointSize()); }

void drawLabel(CGContextRef c, UILabel& label, bool inHighlightedCell) {
    CGRect b = label.bounds();
    Ref<UIFont> f = label.font ? label.font : font(17);
    RGBA col = rgba(label.textColor, kText);
    // A highlighted label without a highlighted colour keeps its own, but inside a selected cell
    // it turns white to stay readable on the selection. The disabled colour is applied last and
    // wins over both.
    if ((label.highlighted || inHighlightedCell) ) col = rgba(label.highlightedTextColor, inHighlightedCell ? kWhite : col);
    if (!label.enabled) col = kDisabledText;
    const std::string& text = label.text();
    if (text.empty()) return;
    setFill(c, col);
    // A table cell's own texts follow the platform's fitting rule: smaller, then (where the label
    // has the lines) wrapped, then cut; an e-mail address or a link in the middle.
    const UITableViewCell* cell = enclosingCell(label);
    // Covers the cell's own two labels only. One that asks for shrinking with a minimum size of
    // its own is left to the later branches.
    const bool cellText = cell && !(label.adjustsFontSizeToFitWidth && label.minimumFontSize > 0) &&
                          (cell->textLabel().get() == &label || cell->detailTextLabel().get() == &label);
    if (cellText && label.numberOfLines == 1) {
        // Tail truncation is the only mode replaced by the one that suits the text; another mode
        // set on the label is kept.
        const NSLineBreakMode mode = label.lineBreakMode == NSLineBreakByTruncatingTail ? cutModeFor(text) : label.lineBreakMode;
        return fittedTextIn(c, text, b, f, col, label.textAlignment, 1, mode);
    }
    if (cellText) {
        // More lines than one: as the label asks while the text fits its height; else fitted.
        const int room = std::max(1, (int)std::floor(b.size.height / f->lineHeight() + 1e-6));
        // The label's line count is limited by what its height holds, and 0 means no limit of its
        // own. With 20 point lines and a height of 60 the room is 3, so a count of 2 gives 2 and a
        // count of 0 gives 3. The tiny amount added before rounding down keeps an exact multiple
        // from losing a line.
        const int lines = label.numberOfLines > 0 ? std::min((int)label.numberOfLines, room) : room;
        // The large height stands for no limit, so the result is the height the whole text needs.
        const CGFloat need = sizeWithFontConstrainedToSizeLineBreakMode(text, f, CGSizeMake(b.size.width, 100000),
                                                                        label.lineBreakMode).height;
        // One point of slack absorbs rounding in the measured height. Text that fits falls through
        // to the ordinary drawing below, at its own size.
        if (need > f->lineHeight() * lines + 1) {
            const Ref<UIFont> small = f->fontWithSize(UIRenderer::smallestFittingSize(f->pointSize()));
            // Lines are counted at the smallest size, because more of them fit there. Counted at
            // the full size, text that would fit after shrinking would be refused lines it could
            // have.
            const int smallRoom = std::max(1, (int)std::floor(b.size.height / small->lineHeight() + 1e-6));
            const int most = label.numberOfLines > 0 ? std::min((int)label.numberOfLines, smallRoom) : smallRoom;
            return fittedTextIn(c, text, b, f, col, label.textAlignment, most, NSLineBreakByTruncatingTail);
        }
    }
    // A label that may shrink and take more lines than one: smaller first, then wrapped, then cut.
    if (label.numberOfLines != 1 && label.adjustsFontSizeToFitWidth && label.minimumFontSize > 0) {
        const Ref<UIFont> small = f->fontWithSize(std::max(label.minimumFontSize, smallestFittingSizeFor(f)));
        const int room = std::max(1, (int)std::floor(b.size.height / small->lineHeight() + 1e-6));
        const int lines = label.numberOfLines > 0 ? std::min((int)label.numberOfLines, room) : room;
        return fittedTextIn(c, text, b, f, col, label.textAlignment, lines, NSLineBreakByTruncatingTail);
    }
    if (label.numberOfLines == 1) {
        if (label.adjustsFontSizeToFitWidth && label.minimumFontSize > 0) {
            CGFloat actual = f->pointSize();
            // Writes the size that fits, no smaller than the label's minimum, into `actual`. The
            // returned size is not needed.
            sizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(text, f, label.minimumFontSize, &actual,
                                                                       b.size.width, label.lineBreakMode);
            f = f->fontWithSize(actual);
        }
        textIn(c, text, b, f, col, label.textAlignment, label.lineBreakMode);
        return;
    }
    // The limit is the label's lines plus one point of slack, within its bounds: two lines of 20
    // in a label 100 high give 41. The text is then measured under that limit and centred by the
    // measured height.
    CGFloat maxH = label.numberOfLines > 0 ? f->lineHeight() * (CGFloat)label.numberOfLines + 1 : b.size.height;
    maxH = std::min(maxH, b.size.height);
    CGSize s = sizeWithFontConstrainedToSizeLineBreakMode(text, f, CGSizeMake(b.size.width, maxH), label.lineBreakMode);
    CGFloat y = std::max<CGFloat>(0, (b.size.height - s.height) / 2);
    drawTextInContext(c, text, CGRectMake(0, y, b.size.width, maxH), f, label.lineBreakMode, label.textAlignment, false);
}

void drawImageView(CGContextRef c, UIImageView& v) {
    auto img = v.currentImage();
    if (!img) return;
    CGRect b = v.bounds();
    CGSize s = img->size();
    switch (v.contentMode) {
    // The factor used here stops at 1, so an image smaller than the view is centred at its own
    // size.
    case UIViewContentModeScaleAspectFit: imageIn(c, img, b); break;
    case UIViewContentModeScaleAspectFill: {
        CGContextSaveGState(c);
        // A filling image hangs over the view on one axis, and the view itself need not clip.
        CGContextClipToRect(c, b);
        imageIn(c, img, b, nullptr, true);
        CGContextRestoreGState(c);
        break;
    }
    case UIViewContentModeCenter:
        img->drawInRectOfContext(c, CGRectMake((b.size.width - s.width) / 2, (b.size.height - s.height) / 2, s.width, s.height));
        break;
    case UIViewContentModeTopLeft:
        img->drawInRectOfContext(c, CGRectMake(0, 0, s.width, s.height));
        break;
    // The remaining modes stretch the image over the bounds without keeping its aspect.
    default:
        img->drawInRectOfContext(c, b);
        break;
    }
}

void drawButton(CGContextRef c, UIButton& button) {
    CGRect b = button.bounds();
    bool enabled = button.isEnabled(), highlighted = button.isHighlighted() || button.isSelected();
    UIButtonType type = button.buttonType();
    // These types are a fixed circle of 22 points with one glyph, centred in the bounds. They
    // return before the title, image and insets are looked at.
    if (type == UIButtonTypeDetailDisclosure || type == UIButtonTypeInfoLight || type == UIButtonTypeInfoDark ||
        type == UIButtonTypeContactAdd) {
        CGRect r = CGRectMake((b.size.width - 22) / 2, (b.size.height - 22) / 2, 22, 22);
        RGBA col = type == UIButtonTypeInfoLight ? kWhite : kAccent;
        setFill(c, enabled ? col : kDisabledText);
        CGContextFillEllipseInRect(c, r);
        RGBA ink = type == UIButtonTypeInfoLight ? kAccent : kWhite;
        const char* glyph = type == UIButtonTypeContactAdd ? "+" : type == UIButtonTypeDetailDisclosure ? "\u203a" : "i";
        textIn(c, glyph, r, font(16, true), ink);
        return;
    }
    if (auto bg = button.currentBackgroundImage()) {
        // A background image replaces the rounded shape, and a disabled button shows it at half
        // strength.
        bg->drawInRectOfContext(c, b, kCGBlendModeNormal, enabled ? 1 : 0.5);
    } else if (type == UIButtonTypeRoundedRect) {
        fillRounded(c, b, 8, highlighted ? kAccent : kWhite);
        strokeRounded(c, b, 8, enabled ? kBorder : kSeparator);
    }
    CGRect content = UIEdgeInsetsInsetRect(b, button.contentEdgeInsets);
    auto img = button.currentImage();
    std::string title = button.currentTitle();
    Ref<UIFont> f = button.font() ? button.font() : font(15, true);
    CGSize imgS = img ? img->size() : CGSizeZero;
    // Width and height are limited separately, so an image larger than the button is squeezed into
    // it.
    imgS.width = std::min(imgS.width, content.size.width);
    imgS.height = std::min(imgS.height, content.size.height);
    // A title too wide for the button is set smaller, down to the floor, before it is cut.
    const CGFloat titleRoom = content.size.width - imgS.width - (img ? 4 : 0) -
                              button.titleEdgeInsets.left - button.titleEdgeInsets.right;
    // Without any room left the font stays as it is, since there is no width to fit to.
    if (!title.empty() && titleRoom > 0) f = UIRenderer::fitText(title, f, titleRoom, 1).font;
    CGFloat titleW = title.empty() ? 0 : std::min(content.size.width, sizeWithFont(title, f).width);
    // Image and title are placed as one block with 4 points between them. A 20 point image and a
    // 50 point title make 74, which starts 13 points into a content area 100 wide.
    CGFloat total = imgS.width + titleW + (img && titleW > 0 ? 4 : 0);
    CGFloat x = content.origin.x + (content.size.width - total) / 2;
    if (button.contentHorizontalAlignment == UIControlContentHorizontalAlignmentLeft) x = content.origin.x;
    else if (button.contentHorizontalAlignment == UIControlContentHorizontalAlignmentRight) x = CGRectGetMaxX(content) - total;
    if (img) {
        CGRect ir = UIEdgeInsetsInsetRect(CGRectMake(x, content.origin.y + (content.size.height - imgS.height) / 2, imgS.width, imgS.height),
                                          button.imageEdgeInsets);
        img->drawInRectOfContext(c, ir, kCGBlendModeNormal, enabled ? 1 : 0.5);
        x += imgS.width + 4;
    }
    if (!title.empty()) {
        RGBA defaultCol = type == UIButtonTypeRoundedRect ? (highlighted ? kWhite : kAccent) : kWhite;
        RGBA col = rgba(button.currentTitleColor(), defaultCol);
        // A colour set for the disabled state is respected. Without one, grey replaces whatever
        // colour was found above.
        if (!enabled && !button.titleColorForState(UIControlStateDisabled)) col = kDisabledText;
        // The title's room runs from the end of the image to the content's right edge. It is drawn
        // left-aligned because `x` already includes the button's alignment.
        CGRect tr = UIEdgeInsetsInsetRect(CGRectMake(x, content.origin.y, CGRectGetMaxX(content) - x, content.size.height),
                                          button.titleEdgeInsets);
        c->setFittingText(true);
        textIn(c, title, tr, f, col, NSTextAlignmentLeft);
        c->setFittingText(false);
    }
}

void drawSwitch(CGContextRef c, UISwitch& s) {
    CGRect b = s.bounds();
    bool on = s.isOn();
    RGBA fill = on ? rgba(s.onTintColor, kAccent) : kTrack;
    if (!s.isEnabled()) fill = dimmed(fill, 0.5);
    fillRounded(c, b, b.size.height / 2, fill);
    strokeRounded(c, b, b.size.height / 2, kBorder);
    // The knob leaves 2 points free on all sides. A switch of 79 by 27 has a knob of 23, at x 54
    // when on and 2 when off.
    CGFloat k = b.size.height - 4;
    CGRect knob = CGRectMake(on ? b.size.width - k - 2 : 2, 2, k, k);
    setFill(c, kWhite);
    CGContextFillEllipseInRect(c, knob);
    setStroke(c, kBorder);
    CGContextStrokeEllipseInRect(c, knob);
    // The word stands on the side the knob has left free.
    CGRect label = on ? CGRectMake(4, 0, b.size.width - k - 8, b.size.height) : CGRectMake(k + 4, 0, b.size.width - k - 8, b.size.height);
    textIn(c, on ? "ON" : "OFF", label, font(13, true), on ? kWhite : kSecondaryText);
}

void drawSegmented(CGContextRef c, UISegmentedControl& seg) {
    CGRect b = seg.bounds();
    size_t n = seg.numberOfSegments();
    if (n == 0 || CGRectIsEmpty(b)) return;
    RGBA tint = rgba(seg.tintColor, seg.segmentedControlStyle == UISegmentedControlStyleBar ? kBarItem : kAccent);
    bool bar = seg.segmentedControlStyle == UISegmentedControlStyleBar;
    fillRounded(c, b, 6, bar ? tint : kWhite);
    long selected = seg.displayedSelectedSegmentIndex();
    for (size_t i = 0; i < n; ++i) {
        CGRect r = seg.rectForSegmentAtIndex(i);
        bool enabled = seg.isEnabled() && seg.isEnabledForSegmentAtIndex(i);
        if ((long)i == selected) {
            // The segment's rectangle has square corners. Clipping to the whole control's outline
            // keeps the first and last segments from painting outside its rounded ends.
            CGContextSaveGState(c);
            roundedPath(c, b, 6);
            CGContextClip(c);
            fillRect(c, r, bar ? RGBA{0.08, 0.30, 0.65, 1} : tint);
            CGContextRestoreGState(c);
        }
        // Each divider is the left edge of its segment, so the first segment draws none.
        if (i > 0) line(c, CGPointMake(r.origin.x, 0), CGPointMake(r.origin.x, b.size.height), bar ? RGBA{0, 0, 0, 0.35} : tint);
        // Bar style has a tinted ground throughout, so its titles are white whether selected or
        // not. In the other styles an unselected title takes the tint on white.
        RGBA ink = (long)i == selected || bar ? kWhite : tint;
        if (!enabled) ink = dimmed(ink, 0.4);
        const auto& s = seg.segments()[i];
        if (s.image) imageIn(c, s.image, CGRectInset(r, 4, 4), nullptr);
        else if (s.title) fittedTextIn(c, *s.title, CGRectInset(r, 4, 0), font(bar ? 12 : 13, true), ink);
    }
    // Drawn last, so the segment fills and dividers do not cover the outline.
    strokeRounded(c, b, 6, bar ? RGBA{0, 0, 0, 0.45} : tint);
}

void drawProgress(CGContextRef c, UIProgressView& p) {
    CGRect b = p.bounds();
    CGFloat h = std::min<CGFloat>(b.size.height, 9);
    CGRect track = CGRectMake(0, (b.size.height - h) / 2, b.size.width, h);
    fillRounded(c, track, h / 2, rgba(p.trackTintColor, kTrack));
    CGFloat k = std::clamp<CGFloat>(p.progress(), 0, 1);
    // The filled part is at least as wide as the track is high, which keeps its rounded ends
    // whole: 1 percent of 150 points is drawn 9 wide instead of 1.5. Zero draws nothing.
    if (k > 0) fillRounded(c, CGRectMake(0, track.origin.y, std::max(h, track.size.width * k), h), h / 2, rgba(p.progressTintColor, kAccent));
    strokeRounded(c, track, h / 2, kBorder);
}

void drawSpinner(CGContextRef c, UIActivityIndicatorView& v) {
    if (!v.isAnimating() && v.hidesWhenStopped()) return;
    CGRect b = v.bounds();
    RGBA col = rgba(v.color, v.activityIndicatorViewStyle() == UIActivityIndicatorViewStyleGray ? kSecondaryText : kWhite);
    CGFloat r = std::min(b.size.width, b.size.height) / 2;
    CGPoint m = CGPointMake(b.size.width / 2, b.size.height / 2);
    CGContextSetLineCap(c, kCGLineCapRound);
    // Twelve spokes stand 30 degrees apart, from 0.45 to 0.9 of the radius. Their opacity rises
    // evenly from 0.25 for the first to 1 for the last. No time enters into it, so repeated
    // drawings look the same.
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        line(c, CGPointMake(m.x + std::cos(a) * r * 0.45, m.y + std::sin(a) * r * 0.45),
             CGPointMake(m.x + std::cos(a) * r * 0.9, m.y + std::sin(a) * r * 0.9), dimmed(col, 0.25 + 0.75 * i / 11.0),
             std::max<CGFloat>(2, r / 6));
    }
    CGContextSetLineCap(c, kCGLineCapButt);
}

// What a text field shows of its text: dots for secure entry.
std::string shownFieldText(const UITextField& t) {
    if (!t.secureTextEntry) return t.text();
    std::string dots;
    // One dot for each Unicode character, not for each byte: an "é" stored in two bytes gives one
    // dot. Offsets into the dots therefore differ from offsets into the text.
    for (size_t i = 0, n = g_utf8_strlen(t.text().c_str(), -1); i < n; ++i) dots += "\u2022";
    return dots;
}

// Where a text field's text is drawn: the area beside the clear button, the font, and the x at
// which the text starts (left of the area when the text is too long: the end shows).
struct FieldTextLayout {
    CGRect area;
    Ref<UIFont> font;
    CGFloat textX = 0;
};
FieldTextLayout fieldTextLayout(const UITextField& t, const std::string& shown) {
    FieldTextLayout l;
    CGRect b = t.bounds();
    l.font = t.font ? t.font : font(17);
    l.area = CGRectInset(b, 7, 0);
    // Keeps the text clear of the clear button; drawTextField takes off the same 22 points.
    if (t.showsClearButton()) l.area.size.width -= 22;
    const CGFloat w = shown.empty() ? 0 : sizeWithFont(shown, l.font).width;
    l.textX = l.area.origin.x;
    // Text that is too long is set against the right edge, whatever its alignment. In an area from
    // 7 to 193, text 250 wide starts at -57, so its end shows. Alignment counts only when the text
    // fits.
    if (w > l.area.size.width) l.textX = CGRectGetMaxX(l.area) - w;
    else if (t.textAlignment == NSTextAlignmentCenter) l.textX += (l.area.size.width - w) / 2;
    else if (t.textAlignment == NSTextAlignmentRight) l.textX += l.area.size.width - w;
    return l;
}

// Where a text view's text is drawn.
struct TextViewLayout {
    CGPoint origin;
    CGFloat width = 0;
    Ref<UIFont> font;
};
TextViewLayout textViewLayout(const UITextView& t) {
    CGRect b = t.bounds();
    // Eight points stay free on both sides and above the text. Drawing, caret and hit testing all
    // take their origin and width from here.
    return {CGPointMake(b.origin.x + 8, 8), b.size.width - 16, t.font ? t.font : font(17)};
}

void drawTextField(CGContextRef c, UITextField& t) {
    CGRect b = t.bounds();
    if (t.background) t.background->drawInRectOfContext(c, b);
    switch (t.borderStyle) {
    case UITextBorderStyleLine: setStroke(c, kBlack); CGContextStrokeRect(c, CGRectInset(b, 0.5, 0.5)); break;
    case UITextBorderStyleBezel:
        setStroke(c, kBorder);
        CGContextStrokeRectWithWidth(c, CGRectInset(b, 1, 1), 2);
        break;
    case UITextBorderStyleRoundedRect:
        fillRounded(c, b, 7, kWhite);
        strokeRounded(c, b, 7, kBorder);
        break;
    default: break;
    }
    Ref<UIFont> f = t.font ? t.font : font(17);
    // The same insets as in fieldTextLayout, which places the caret and finds the touched
    // character. Changing one without the other moves the caret away from the text.
    CGRect area = CGRectInset(b, 7, 0);
    if (t.showsClearButton()) {
        CGRect x = CGRectMake(b.size.width - 25, (b.size.height - 19) / 2, 19, 19);
        setFill(c, kDisabledText);
        CGContextFillEllipseInRect(c, x);
        textIn(c, "\u00d7", x, font(14, true), kWhite);
        area.size.width -= 22;
    }
    const std::string shown = shownFieldText(t);
    if (shown.empty()) {
        textIn(c, t.placeholder, area, f, kDisabledText, t.textAlignment);
    } else {
        // Cutting at the head keeps the end in view, in line with the layout that sets long text
        // against the right edge.
        textIn(c, shown, area, f, t.isEnabled() ? rgba(t.textColor, kText) : kDisabledText, t.textAlignment,
               NSLineBreakByTruncatingHead);
    }
    // The caret needs both conditions, and it is drawn after the text so that it stays on top.
    if (t.isEditing() && t.isFirstResponder()) {
        CGRect caret = UIRenderer::caretRect(t);
        line(c, caret.origin, CGPointMake(caret.origin.x, CGRectGetMaxY(caret)), kAccent, 2);
    }
}

void drawTextView(CGContextRef c, UITextView& t) {
    const TextViewLayout l = textViewLayout(t);
    setFill(c, rgba(t.textColor, kText));
    drawTextInContext(c, t.text(), CGRectMake(l.origin.x, l.origin.y, l.width, 0), l.font, NSLineBreakByWordWrapping,
                      t.textAlignment, false);
    if (t.isFirstResponder()) {
        CGRect caret = UIRenderer::caretRect(t);
        line(c, caret.origin, CGPointMake(caret.origin.x, CGRectGetMaxY(caret)), kAccent, 2);
    }
}

void drawSearchBar(CGContextRef c, UISearchBar& bar) {
    CGRect b = bar.bounds();
    drawBarBackground(c, b, barColour(bar.barStyle, bar.tintColor));
    CGFloat top = 0;
    if (bar.prompt) {
        textIn(c, *bar.prompt, CGRectMake(8, 0, b.size.width - 16, 30), font(13), {1, 1, 1, 0.85});
        top = 30;
    }
    CGRect cancel = UIRenderer::searchBarCancelButtonFrame(bar);
    // The field ends 6 points before the Cancel button, or 8 points from the edge when there is
    // none. On a bar 320 wide without the button it runs from 8 to 312.
    CGFloat fieldRight = CGRectIsEmpty(cancel) ? b.size.width - 8 : cancel.origin.x - 6;
    CGRect field = CGRectMake(8, top + 7, fieldRight - 8, 30);
    fillRounded(c, field, 15, kWhite);
    // A magnifier: a ring and a handle.
    setStroke(c, kSecondaryText);
    CGContextSetLineWidth(c, 1.5);
    CGContextStrokeEllipseInRect(c, CGRectMake(field.origin.x + 9, field.origin.y + 8, 11, 11));
    line(c, CGPointMake(field.origin.x + 18.5, field.origin.y + 17.5), CGPointMake(field.origin.x + 23, field.origin.y + 22), kSecondaryText, 2);
    CGRect textArea = CGRectMake(field.origin.x + 28, field.origin.y, field.size.width - 36, field.size.height);
    // The placeholder is cut at its tail, but typed text at its head, so that the latest letters
    // stay in view.
    if (bar.text().empty()) textIn(c, bar.placeholder, textArea, font(15), kDisabledText, NSTextAlignmentLeft);
    else textIn(c, bar.text(), textArea, font(15), kText, NSTextAlignmentLeft, NSLineBreakByTruncatingHead);
    if (!CGRectIsEmpty(cancel)) {
        // A temporary item lets the Cancel button share the look of the bar buttons.
        UIBarButtonItem item;
        item.title = UIKitLocalizedString("Cancel");
        item.style = UIBarButtonItemStyleBordered;
        drawBarItem(c, item, cancel, false, bar.barStyle);
    }
    auto scopes = UIRenderer::scopeButtonFrames(bar);
    for (size_t i = 0; i < scopes.size(); ++i) {
        bool sel = (long)i == bar.selectedScopeButtonIndex();
        fillRounded(c, scopes[i], 5, sel ? kAccent : kBarItem);
        fittedTextIn(c, bar.scopeButtonTitles[i], CGRectInset(scopes[i], 3, 0), font(12, true), kWhite);
    }
}

void drawWheelFrame(CGContextRef c, CGRect b) {
    fillRect(c, b, {0.16, 0.18, 0.22, 1});
    CGRect inner = CGRectInset(b, 8, 8);
    fillRounded(c, inner, 6, kPanel);
    // The band is one row high around the middle, where the selected row of the wheels is drawn.
    CGRect band = CGRectMake(inner.origin.x, b.size.height / 2 - 22, inner.size.width, 44);
    fillRect(c, band, {0.10, 0.42, 0.85, 0.18});
    line(c, CGPointMake(band.origin.x, band.origin.y), CGPointMake(CGRectGetMaxX(band), band.origin.y), kAccent);
    line(c, CGPointMake(band.origin.x, CGRectGetMaxY(band)), CGPointMake(CGRectGetMaxX(band), CGRectGetMaxY(band)), kAccent);
}

// One row of a wheel: the selected row (d == 0) large and bold, shrunk down to the size of the
// other rows when it would not fit its wheel whole; the others smaller, truncated at the tail.
void wheelRowText(CGContextRef c, const std::string& text, CGRect r, long d, RGBA col) {
    Ref<UIFont> f = font(d == 0 ? 20 : 17, d == 0);
    if (d == 0) {
        CGFloat actual = f->pointSize();
        // Tries 20 points first and goes down to 17, the size of the neighbouring rows. A text
        // still too wide at 17 is cut when drawn.
        sizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(text, f, 17, &actual, r.size.width,
                                                                   NSLineBreakByTruncatingTail);
        f = f->fontWithSize(actual);
    }
    textIn(c, text, r, f, col);
}

void drawPicker(CGContextRef c, UIPickerView& p) {
    CGRect b = p.bounds();
    drawWheelFrame(c, b);
    long comps = p.numberOfComponents();
    if (comps <= 0) return;
    CGRect inner = CGRectInset(b, 12, 8);
    CGFloat w = inner.size.width / (CGFloat)comps;
    for (long k = 0; k < comps; ++k) {
        CGFloat x = inner.origin.x + w * (CGFloat)k;
        if (k > 0) line(c, CGPointMake(x, inner.origin.y), CGPointMake(x, CGRectGetMaxY(inner)), kSeparator);
        long rows = p.numberOfRowsInComponent(k), sel = p.selectedRowInComponent(k);
        // At most two rows show on either side of the selected one. A wheel without rows has the
        // selection -1 and a count of 0, so the range test below skips everything.
        for (long d = -2; d <= 2; ++d) {
            long row = sel + d;
            if (row < 0 || row >= rows) continue;
            CGRect r = CGRectMake(x + 4, b.size.height / 2 - 22 + 44 * (CGFloat)d, w - 8, 44);
            // Rows may stick out of the inner panel by 10 points at most. In a picker 216 high the
            // panel runs from 8 to 208, and the outer rows, from -2 to 42 and from 174 to 218, are
            // just kept. A lower picker drops them.
            if (r.origin.y < inner.origin.y - 10 || CGRectGetMaxY(r) > CGRectGetMaxY(inner) + 10) continue;
            wheelRowText(c, p.titleForRowForComponent(row, k), r, d, d == 0 ? kText : kSecondaryText);
        }
    }
}

// The wheels of the picker's mode, the selected row of each in the band across the middle.
void drawDatePicker(CGContextRef c, UIDatePicker& p) {
    CGRect b = p.bounds();
    drawWheelFrame(c, b);
    constexpr long kAround = 2;
    auto wheels = p.wheels(kAround);
    CGFloat total = 0;
    for (auto& w : wheels) total += w.weight;
    // Without any weight there is no width to share out, and the division below would be by zero.
    if (total <= 0) return;
    CGRect inner = CGRectInset(b, 12, 8);
    CGFloat x = inner.origin.x;
    for (size_t k = 0; k < wheels.size(); ++k) {
        // Wheels share the width by weight: weights of 2, 1 and 1 over 296 points give 148, 74 and
        // 74.
        CGFloat w = inner.size.width * wheels[k].weight / total;
        if (k > 0) line(c, CGPointMake(x, inner.origin.y), CGPointMake(x, CGRectGetMaxY(inner)), kSeparator);
        for (long d = -kAround; d <= kAround; ++d) {
            // The list is centred on the selection, so the selected text is at index 2 and the
            // offsets from -2 to 2 read the entries 0 to 4. An empty entry means that there is no
            // row at that place.
            const std::string& text = wheels[k].rows[size_t(d + kAround)];
            if (text.empty()) continue;
            CGRect r = CGRectMake(x + 3, b.size.height / 2 - 22 + 44 * (CGFloat)d, w - 6, 44);
            if (r.origin.y < inner.origin.y - 10 || CGRectGetMaxY(r) > CGRectGetMaxY(inner) + 10) continue;
            RGBA col = d == 0 ? (p.isEnabled() ? kText : kDisabledText) : kSecondaryText;
            wheelRowText(c, text, r, d, col);
        }
        x += w;
    }
}

UITableViewCell* enclosingCell(const UIView& v) {
    // The search starts at the superview, so a cell does not count as its own enclosing cell. Null
    // means that the view is in no cell.
    for (UIView* s = v.superview(); s; s = s->superview())
        if (auto cell = dynamic_cast<UITableViewCell*>(s)) return cell;
    return nullptr;
}

bool cellShowsSelection(const UITableViewCell* cell) {
    // Null is accepted and gives false, so the result of enclosingCell can be passed in directly.
    return cell && (cell->isSelected() || cell->isHighlighted()) &&
           cell->selectionStyle != UITableViewCellSelectionStyleNone;
}

UITableView* enclosingTable(const UIView& v) {
    for (UIView* s = v.superview(); s; s = s->superview())
        if (auto t = dynamic_cast<UITableView*>(s)) return t;
    return nullptr;
}

void drawChevron(CGContextRef c, CGPoint m, RGBA col) {
    setStroke(c, col);
    CGContextSetLineWidth(c, 2.5);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, m.x - 3, m.y - 5);
    CGContextAddLineToPoint(c, m.x + 2, m.y);
    CGContextAddLineToPoint(c, m.x - 3, m.y + 5);
    CGContextStrokePath(c);
}

// The separator under the row, drawn over the cell's content so that a content view as tall as
// the cell does not hide it.
void drawCellSeparator(CGContextRef c, UITableViewCell& cell) {
    UITableView* table = enclosingTable(cell);
    if (table && table->separatorStyle == UITableViewCellSeparatorStyleNone) return;
    CGRect b = cell.bounds();
    bool grouped = table && table->style() == UITableViewStyleGrouped;
    // In a plain table the line starts 10 points in; in a grouped one it crosses the whole row.
    // Half a point above the lower edge keeps it within the cell.
    line(c, CGPointMake(b.origin.x + (grouped ? 0 : 10), b.size.height - 0.5),
         CGPointMake(CGRectGetMaxX(b), b.size.height - 0.5), table ? rgba(table->separatorColor, kSeparator) : kSeparator);
}

void drawCell(CGContextRef c, UITableViewCell& cell) {
    CGRect b = cell.bounds();
    UITableView* table = enclosingTable(cell);
    bool grouped = table && table->style() == UITableViewStyleGrouped;
    // A grouped table already insets its rows: the cell is the group's width.
    CGRect bg = b;
    bool sel = cellShowsSelection(&cell);
    RGBA selCol = cell.selectionStyle == UITableViewCellSelectionStyleGray ? RGBA{0.55, 0.57, 0.60, 1} : kAccent;
    // In a grouped table the rounded group behind the rows is the rows' white.
    if (!cell.backgroundView && !cell.backgroundColor && !grouped) fillRect(c, bg, kWhite);
    // A selected background view of the cell's own takes the place of this fill.
    if (sel && !cell.selectedBackgroundView) fillRect(c, bg, selCol);
    if (cell.isEditing()) {
        // The editing control is drawn into the cell itself, 8 points from the left and centred in
        // its height.
        CGRect ctl = CGRectMake(bg.origin.x + 8, (b.size.height - 22) / 2, 22, 22);
        if (cell.editingStyle() == UITableViewCellEditingStyleDelete) {
            setFill(c, kDestructive);
            CGContextFillEllipseInRect(c, ctl);
            fillRect(c, CGRectMake(ctl.origin.x + 5, ctl.origin.y + 10, 12, 2.5), kWhite);
        } else if (cell.editingStyle() == UITableViewCellEditingStyleInsert) {
            setFill(c, {0.15, 0.62, 0.25, 1});
            CGContextFillEllipseInRect(c, ctl);
            textIn(c, "+", ctl, font(18, true), kWhite);
        }
    }
    CGFloat right = CGRectGetMaxX(bg);
    if (cell.showingDeleteConfirmation()) {
        CGRect del = CGRectMake(right - 68, (b.size.height - 30) / 2, 60, 30);
        fillRounded(c, del, 5, kDestructive);
        textIn(c, cell.deleteConfirmationTitle(), del, font(13, true), kWhite);
        // Returns before the accessory, which would lie under the confirmation button.
        return;
    }
    // A cell with an accessory view of its own gets no drawn accessory.
    if (cell.currentAccessoryView()) return;
    CGPoint m = CGPointMake(right - 18, b.size.height / 2);
    switch (cell.currentAccessoryType()) {
    case UITableViewCellAccessoryDisclosureIndicator: drawChevron(c, m, sel ? kWhite : kDisabledText); break;
    case UITableViewCellAccessoryDetailDisclosureButton:
        setFill(c, sel ? kWhite : kAccent);
        CGContextFillEllipseInRect(c, CGRectMake(m.x - 11, m.y - 11, 22, 22));
        drawChevron(c, CGPointMake(m.x + 1, m.y), sel ? kAccent : kWhite);
        break;
    case UITableViewCellAccessoryCheckmark: {
        setStroke(c, sel ? kWhite : kAccent);
        CGContextSetLineWidth(c, 3);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, m.x - 8, m.y);
        CGContextAddLineToPoint(c, m.x - 3, m.y + 6);
        CGContextAddLineToPoint(c, m.x + 7, m.y - 7);
        CGContextStrokePath(c);
        break;
    }
    default: break;
    }
}

// Section headers (and footers) given as titles, the group backgrounds of a grouped table.
void drawTable(CGContextRef c, UITableView& table) {
    CGRect b = table.bounds();
    bool grouped = table.style() == UITableViewStyleGrouped;
    CGFloat inset = grouped ? table.groupedSectionInset() : 10;
    if (grouped && !table.backgroundColor) fillRect(c, b, rgba(UIColor::groupTableViewBackgroundColor(), kHeader));
    else if (!table.backgroundColor) fillRect(c, b, kWhite);
    UITableViewDataSource* ds = table.dataSource();
    // Titles, rows and group backgrounds all depend on the data source, so a table without one
    // shows its ground only.
    if (!ds) return;
    long sections = table.numberOfSections();
    for (long s = 0; s < sections; ++s) {
        // Sections and headers are compared by their vertical extent: what scrolls is y.
        auto showsVertically = [&](CGRect r) {
            return r.size.height > 0 && r.origin.y < CGRectGetMaxY(b) && CGRectGetMaxY(r) > b.origin.y;
        };
        CGRect sr = table.rectForSection(s);
        // Skipped before any question about its rows or titles, so sections off screen cost no
        // calls to the data source.
        if (!showsVertically(sr)) continue;
        long rows = table.numberOfRowsInSection(s);
        if (grouped && rows > 0) {
            CGRect first = table.rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, s));
            CGRect last = table.rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(rows - 1, s));
            CGRect group = CGRectUnion(first, last);
            // The border is a second rounded shape one point larger, painted behind the white one.
            // Its radius is one point larger too, so the visible rim stays even around the
            // corners.
            fillRounded(c, CGRectInset(group, -1, -1), 9, kBorder);
            fillRounded(c, group, 8, kWhite);
        }
        CGRect hr = table.rectForHeaderInSection(s);
        // The header spans the visible width whatever the table reports for it.
        hr.size.width = b.size.width;
        // A header view replaces the title, which is then not asked for.
        if (showsVertically(hr) && !table.headerViewForSection(s)) {
            auto title = ds->tableViewTitleForHeaderInSection(table, s);
            if (title) {
                if (grouped) {
                    // Above the group, on as many lines as the header's height holds (a table
                    // grows a header for a long title: UITableView::groupedHeaderTitleHeight).
                    const CGFloat w = b.size.width - 2 * inset - 20;
                    const int lines = UITableView::groupedHeaderTitleLines(hr.size.height);
                    const CGFloat h = UITableView::groupedHeaderTitleHeight(*title, w, lines);
                    // The text stands on the group, its bottom 4 points above the header's lower
                    // edge. A title 20 high in a header ending at 50 starts at 26.
                    fittedTextIn(c, *title, CGRectMake(inset + 10, CGRectGetMaxY(hr) - 4 - h, w, h),
                                 UITableView::groupedHeaderTitleFont(), {0.25, 0.30, 0.38, 1}, NSTextAlignmentLeft, lines);
                } else {
                    fillRect(c, hr, kHeader);
                    fittedTextIn(c, *title, CGRectMake(12, hr.origin.y, b.size.width - 40, hr.size.height), font(16, true),
                                 kText, NSTextAlignmentLeft);
                }
            }
        }
        CGRect fr = table.rectForFooterInSection(s);
        if (showsVertically(fr) && !table.footerViewForSection(s)) {
            if (auto title = ds->tableViewTitleForFooterInSection(table, s))
                drawTextInContext(c, *title, CGRectMake(inset + 10, fr.origin.y + 6, b.size.width - 2 * inset - 20,
                                                        fr.size.height - 6),
                                  font(14), NSLineBreakByWordWrapping, NSTextAlignmentCenter, false);
        }
    }
}

// The section index floats over the rows at the right edge.
void drawSectionIndex(CGContextRef c, UITableView& table) {
    auto slots = UIRenderer::sectionIndexSlots(table);
    if (slots.empty()) return;
    // The slots are stacked without gaps, so the union of the first and the last covers all of
    // them.
    CGRect all = CGRectUnion(slots.front().frame, slots.back().frame);
    fillRounded(c, CGRectInset(all, 0, -4), 8, {0.5, 0.5, 0.5, 0.15});
    // The font does not exceed the height of a slot, so that letters in a crowded index do not run
    // into each other.
    Ref<UIFont> f = font(std::min<CGFloat>(11, slots.front().frame.size.height), true);
    for (auto& slot : slots) {
        // The table's search entry is shown as a magnifier glyph instead of its own text.
        std::string t = slot.title == UITableViewIndexSearch ? "\u2315" : slot.title;
        textIn(c, t, slot.frame, f, {0.15, 0.30, 0.55, 1});
    }
}

// An overlay's text without the blank lines and spaces that end it: they would only leave an
// empty band above the buttons.
std::string withoutTrailingBlanks(const std::optional<std::string>& text) {
    if (!text) return {};
    // "Hi" followed by two line breaks becomes "Hi". A text of nothing but blanks becomes empty,
    // so the layouts reserve no room for it. Blanks at the start stay.
    size_t end = text->find_last_not_of(" \t\r\n");
    return end == std::string::npos ? std::string() : text->substr(0, end + 1);
}

struct AlertLayout {
    CGRect box;
    CGFloat titleHeight = 0;   // the room the title is drawn in
    CGFloat messageHeight = 0; // the room the message is drawn in (it is cut beyond it)
    Ref<UIFont> messageFont;
};
AlertLayout alertLayout(const UIAlertView& a);
CGFloat wrappedHeight(const std::string& text, const Ref<UIFont>& f, CGFloat width);

// A sheet's buttons: the title's font, the margin beside each button and the inset of its title.
constexpr CGFloat kSheetButtonFontSize = 17, kSheetButtonMargin = 20, kSheetButtonInset = 6;
struct SheetLayout {
    CGRect box;
    CGFloat titleHeight = 0;
    CGFloat buttonsTop = 0;
};
SheetLayout sheetLayout(const UIActionSheet& s);

void drawAlertBox(CGContextRef c, UIAlertView& a) {
    AlertLayout layout = alertLayout(a);
    CGRect b = layout.box;
    fillRounded(c, b, 10, kPanel);
    strokeRounded(c, b, 10, kAccent, 2);
    // Measured from the box, whose top lies above 0 when the content needs more height than the
    // alert view has.
    CGFloat y = b.origin.y + 12;
    // The layout gave the texts all the room the screen allows and a smaller message font.
    c->setFittingText(true);
    if (layout.titleHeight > 0) {
        setFill(c, kText);
        drawTextInContext(c, withoutTrailingBlanks(a.title), CGRectMake(12, y, b.size.width - 24, layout.titleHeight), font(17, true),
                          NSLineBreakByTruncatingTail, NSTextAlignmentCenter, false);
        // The gap of 6 has to match the one alertLayout counts before the message.
        y += layout.titleHeight + 6;
    }
    if (layout.messageHeight > 0) {
        setFill(c, kSecondaryText);
        drawTextInContext(c, withoutTrailingBlanks(a.message), CGRectMake(12, y, b.size.width - 24, layout.messageHeight),
                          layout.messageFont, NSLineBreakByTruncatingTail, NSTextAlignmentCenter, false);
    }
    c->setFittingText(false);
    auto frames = UIRenderer::overlayButtonFrames(a);
    for (size_t i = 0; i < frames.size(); ++i) {
        // Frames are listed by button index, so a button without a place has an empty rectangle
        // instead of being left out.
        if (CGRectIsEmpty(frames[i])) continue;
        bool cancel = (long)i == a.cancelButtonIndex;
        fillRounded(c, frames[i], 6, cancel ? RGBA{0.40, 0.43, 0.48, 1} : kAccent);
        fittedTextIn(c, a.buttonTitleAtIndex((long)i), CGRectInset(frames[i], 4, 0), font(15, !cancel ? false : true), kWhite);
    }
}

void drawActionSheet(CGContextRef c, UIActionSheet& s) {
    SheetLayout layout = sheetLayout(s);
    CGRect b = layout.box;
    fillRect(c, b, {0.20, 0.23, 0.28, 0.96});
    if (layout.titleHeight > 0) {
        c->setFittingText(true); // as tall as the screen allows
        setFill(c, {1, 1, 1, 0.85});
        drawTextInContext(c, withoutTrailingBlanks(s.title), CGRectMake(b.origin.x + 12, b.origin.y + 6, b.size.width - 24, layout.titleHeight), font(13),
                          NSLineBreakByTruncatingTail, NSTextAlignmentCenter, false);
        c->setFittingText(false);
    }
    auto frames = UIRenderer::overlayButtonFrames(s);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (CGRectIsEmpty(frames[i])) continue;
        long idx = (long)i;
        // Destructive is tested first, so a button that is both destructive and cancel is drawn
        // red.
        RGBA fill = idx == s.destructiveButtonIndex ? kDestructive : idx == s.cancelButtonIndex ? RGBA{0.10, 0.11, 0.13, 1} : kPanel;
        RGBA ink = idx == s.destructiveButtonIndex || idx == s.cancelButtonIndex ? kWhite : kText;
        fillRounded(c, frames[i], 8, fill);
        // A title too long for its button is set smaller, down to the floor, then takes a second
        // line; only a title longer than two lines is cut.
        fittedTextIn(c, s.buttonTitleAtIndex(idx), CGRectInset(frames[i], kSheetButtonInset, 0), font(kSheetButtonFontSize, true),
                     ink, NSTextAlignmentCenter, 2, NSLineBreakByTruncatingTail);
    }
}

// PDF documents stay open once shown (main thread only, like all drawing of the screen).
// Without the PDF library none opens (the web view has said so when it loaded the document).
PopplerDocument* openPDF(const PDFLibrary& pdf, const std::string& path) {
    static std::map<std::string, PopplerDocument*> open;
    auto it = open.find(path);
    if (it != open.end()) return it->second;
    PopplerDocument* doc = nullptr;
    // The library opens documents by URI. The conversion fails for a relative path, and the null
    // document is then remembered like one that could not be read.
    if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
        doc = pdf.document_new_from_file(uri, nullptr, nullptr);
        g_free(uri);
    }
    open[path] = doc; // a file that cannot be read is not tried again
    return doc;
}

// A web view shows a PDF's pages fitted to its width, one under the other; other documents as
// their text. Only what shows at the scroll view's offset is drawn. An opaque web view paints
// the page white, as a browser does for a document without a background of its own, whatever
// its background colour; only a web view that is not opaque lets its colour, or what lies
// beneath it, show through.
void drawWebView(CGContextRef c, UIWebView& w) {
    CGRect b = w.bounds();
    // White goes over a background colour that renderView has already painted, since drawKind runs
    // after it.
    if (!w.backgroundColor || w.opaque) fillRect(c, b, kWhite);
    CGFloat top = w.scrollView()->contentOffset().y;
    CGRect visible = CGRectMake(0, top, b.size.width, b.size.height);
    CGContextSaveGState(c);
    CGContextClipToRect(c, b);
    // From here on the coordinates are the document's. Scrolled down by 300, a block at 350
    // appears at 50. Because of this `visible` is in document coordinates too and can be compared
    // with the frames directly.
    CGContextTranslateCTM(c, b.origin.x, b.origin.y - top);
    const PDFLibrary* pdf = w.pdfPath().empty() ? nullptr : PDFLibrary::load();
    PopplerDocument* doc = pdf ? openPDF(*pdf, w.pdfPath()) : nullptr;
    if (doc) {
        std::vector<CGRect> frames = w.pdfPageFrames();
        // The frames and the opened document are asked separately, so the smaller count bounds the
        // loop.
        int n = std::min<int>((int)frames.size(), pdf->document_get_n_pages(doc));
        for (int i = 0; i < n; ++i) {
            CGRect f = frames[(size_t)i];
            if (f.size.height <= 0 || !CGRectIntersectsRect(f, visible)) continue;
            PopplerPage* page = pdf->document_get_page(doc, i);
            if (!page) continue;
            double pw = 0, ph = 0;
            pdf->page_get_size(page, &pw, &ph);
            if (pw > 0 && ph > 0) {
                CGContextSaveGState(c);
                CGContextClipToRect(c, f);
                // A PDF page has no ground of its own, so the paper is painted first.
                fillRect(c, f, kWhite);
                CGContextTranslateCTM(c, f.origin.x, f.origin.y);
                // Both axes use the width's ratio, which keeps the page's proportions: a page 600
                // wide in a frame of 300 is drawn at 0.5.
                CGContextScaleCTM(c, f.size.width / pw, f.size.width / pw);
                pdf->page_render(page, c->cairo());
                CGContextRestoreGState(c);
            }
            // The page came with a reference that belongs to the caller. It is released even when
            // the page had no size and was not drawn.
            g_object_unref(page);
        }
    } else if (!w.textBlocks().empty()) {
        // Headings in bold and larger, paragraphs apart.
        setFill(c, kText);
        // Frames and text blocks share their indices.
        const std::vector<CGRect> frames = w.textBlockFrames();
        for (size_t i = 0; i < frames.size(); ++i) {
            if (!CGRectIntersectsRect(frames[i], visible)) continue;
            const UIWebViewTextBlock& b = w.textBlocks()[i];
            drawTextInContext(c, b.text, frames[i],
                              b.heading ? font(UIWebView::kHeadingFontSize, true) : font(UIWebView::kTextFontSize),
                              NSLineBreakByWordWrapping, NSTextAlignmentLeft, false);
        }
    } else {
        setFill(c, kText);
        drawTextInContext(c, w.documentText(), w.textFrame(), font(UIWebView::kTextFontSize), NSLineBreakByWordWrapping,
                          NSTextAlignmentLeft, false);
    }
    CGContextRestoreGState(c);
}

// Views drawn by their owner at a place of its choosing (bar item custom views).
bool placedByOwner(const UIView& parent, const UIView& child) {
    // drawBarItem has already drawn these at their slots. Without this test the loop over the
    // subviews would draw them a second time, at their own frames.
    if (auto bar = dynamic_cast<const UIToolbar*>(&parent))
        for (auto& item : bar->items())
            if (item && item->customView.get() == &child) return true;
    return false;
}

void drawKind(CGContextRef c, UIView& v) {
    // The first match wins, so a class derived from another one in this list has to be tested
    // before it. A view of any other type draws nothing here and relies on its background, its
    // layer and its drawRect.
    if (auto p = dynamic_cast<UINavigationBar*>(&v)) return drawNavigationBar(c, *p);
    if (auto p = dynamic_cast<UIToolbar*>(&v)) return drawToolbar(c, *p);
    if (auto p = dynamic_cast<UITabBar*>(&v)) return drawTabBar(c, *p);
    if (auto p = dynamic_cast<UISearchBar*>(&v)) return drawSearchBar(c, *p);
    if (auto p = dynamic_cast<UITableViewCell*>(&v)) return drawCell(c, *p);
    if (auto p = dynamic_cast<UITableView*>(&v)) return drawTable(c, *p);
    if (auto p = dynamic_cast<UILabel*>(&v)) return drawLabel(c, *p, cellShowsSelection(enclosingCell(*p)));
    if (auto p = dynamic_cast<UIButton*>(&v)) return drawButton(c, *p);
    if (auto p = dynamic_cast<UIImageView*>(&v)) return drawImageView(c, *p);
    if (auto p = dynamic_cast<UISwitch*>(&v)) return drawSwitch(c, *p);
    if (auto p = dynamic_cast<UISegmentedControl*>(&v)) return drawSegmented(c, *p);
    if (auto p = dynamic_cast<UIProgressView*>(&v)) return drawProgress(c, *p);
    if (auto p = dynamic_cast<UIActivityIndicatorView*>(&v)) return drawSpinner(c, *p);
    if (auto p = dynamic_cast<UITextField*>(&v)) return drawTextField(c, *p);
    if (auto p = dynamic_cast<UITextView*>(&v)) return drawTextView(c, *p);
    if (auto p = dynamic_cast<UIPickerView*>(&v)) return drawPicker(c, *p);
    if (auto p = dynamic_cast<UIDatePicker*>(&v)) return drawDatePicker(c, *p);
    if (auto p = dynamic_cast<UIWebView*>(&v)) return drawWebView(c, *p);
    if (auto p = dynamic_cast<UIAlertView*>(&v)) return drawAlertBox(c, *p);
    if (auto p = dynamic_cast<UIActionSheet*>(&v)) return drawActionSheet(c, *p);
}

bool isOverlay(const UIView& v) {
    return dynamic_cast<const UIAlertView*>(&v) || dynamic_cast<const UIActionSheet*>(&v);
}

// What a scroll view holds usually reaches past its bounds, so it is clipped even when its
// clipsToBounds is off.
bool alwaysClips(const UIView& v) { return dynamic_cast<const UIScrollView*>(&v) != nullptr; }
} // namespace

void UIRenderer::renderView(CGContextRef c, UIView& v) {
    // Returning here leaves out the whole subtree, as a hidden view hides its children.
    if (!c || v.isHidden() || v.alpha <= 0.01) return;
    CGRect vf = v.frame();
    // A view placed by a layout that divided by zero has no place on screen.
    if (!std::isfinite(vf.origin.x + vf.origin.y + vf.size.width + vf.size.height)) return;
    // Views added during the layout of their parent (table cells) are laid out when reached.
    if (v.needsLayout()) v.layoutIfNeeded();
    // Read again, because the layout just above may have changed the frame.
    CGRect frame = v.frame();
    CGRect b = v.bounds();
    cairo_t* cr = c->cairo();
    if (isOverlay(v)) {
        // Dim everything under the alert or sheet: the whole context.
        CGContextSaveGState(c);
        // The dimming is done before the view's own shift and group, in the coordinates of the
        // parent, so it covers all that the clip allows. Full context alpha keeps its strength
        // independent of the views around it.
        CGContextSetAlpha(c, 1);
        CGRect all = CGContextGetClipBoundingBox(c);
        fillRect(c, all, kDim);
        CGContextRestoreGState(c);
    }
    CGContextSaveGState(c);
    bool group = v.alpha < 0.999;
    // A see-through view is drawn at full strength into a group and painted once with its alpha.
    // Applied to each drawing call instead, overlapping subviews would show through each other.
    if (group) cairo_push_group(cr);
    // Maps the view's bounds to its place in the parent. For a scroll view at y 64 with a bounds
    // origin of 200, content at 250 appears at 114.
    CGContextTranslateCTM(c, frame.origin.x - b.origin.x, frame.origin.y - b.origin.y);
    // A transform (a zoomed collection cell) acts about the view's centre, as on the platform.
    if (!CGAffineTransformIsIdentity(v.transform)) {
        const CGFloat cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
        // Moves the origin to the centre, applies the transform and moves back. The centre is
        // therefore the point that stays still when the view is scaled or turned.
        CGContextTranslateCTM(c, cx, cy);
        CGContextConcatCTM(c, v.transform);
        CGContextTranslateCTM(c, -cx, -cy);
    }
    // The layer rounds the background (and, when it masks, everything inside) and strokes its
    // border over the view's content at the end.
    const auto& layer = v.layerIfLoaded();
    bool rounded = layer && layer->cornerRadius > 0;
    // The rounded outline is needed only when the layer both masks and has a radius; the other
    // clipping cases take the plain rectangle. The clip stays in force for the subviews, up to the
    // restore at the end.
    if (layer && layer->masksToBounds && rounded) {
        layer->addOutlineToContext(c, b);
        CGContextClip(c);
    } else if (v.clipsToBounds || alwaysClips(v) || (layer && layer->masksToBounds)) {
        CGContextClipToRect(c, b);
    }
    if (v.backgroundColor && v.backgroundColor->alpha() > 0) {
        CGContextSaveGState(c);
        CGContextSetFillColorWithColor(c, v.backgroundColor->CGColor());
        // The background follows the corner radius even when the layer does not mask its content.
        if (rounded) {
            layer->addOutlineToContext(c, b);
            CGContextFillPath(c);
        } else {
            CGContextFillRect(c, b);
        }
        CGContextRestoreGState(c);
    }
    if (layer) {
        // This clip holds for the layer's own drawing only and is undone before the content.
        CGContextSaveGState(c);
        if (rounded) {
            layer->addOutlineToContext(c, b);
            CGContextClip(c);
        }
        layer->drawInContext(c, b);
        CGContextRestoreGState(c);
    }
    // The built-in look and drawRect each get a saved state, so colours, clips or line settings
    // changed by one do not reach the other or the subviews.
    CGContextSaveGState(c);
    drawKind(c, v);
    CGContextRestoreGState(c);
    CGContextSaveGState(c);
    // Makes this context the current one for drawing calls in drawRect that take no context. The
    // pop has to follow straight after, or later drawing would go to the wrong target.
    UIGraphicsPushContext(c);
    v.drawRect(b);
    UIGraphicsPopContext();
    CGContextRestoreGState(c);
    v.clearNeedsDisplay();
    // Copy the list: a drawRect may add subviews (the drawn rows place their buttons).
    std::vector<Ref<UIView>> subviews = v.subviews();
    for (auto& s : subviews)
        if (s && !placedByOwner(v, *s)) renderView(c, *s);
    // The separator and the index come after the subviews, so the cell's content or the rows
    // cannot cover them.
    if (auto cell = dynamic_cast<UITableViewCell*>(&v)) drawCellSeparator(c, *cell);
    if (auto table = dynamic_cast<UITableView*>(&v)) drawSectionIndex(c, *table);
    if (layer) layer->drawBorderInContext(c, b);
    if (group) {
        cairo_pop_group_to_source(cr);
        // The context's own alpha is multiplied in here because cairo paints the group directly.
        cairo_paint_with_alpha(cr, v.alpha * c->alpha());
    }
    CGContextRestoreGState(c);
}

CGFloat UIRenderer::smallestFittingSize(CGFloat pointSize) {
    // Two thirds of the size, rounded and at least 8, but no larger than the size itself: 17 gives
    // 11, 13 gives 9, 10 gives 8 and 6 stays 6.
    return std::min(pointSize, std::max<CGFloat>(8, std::round(pointSize * 2 / 3)));
}

// The rule worked out for one text, font, width and line count; fitText keeps its answers.
static UIRenderer::TextFit fitTextAnew(const std::string& text, const Ref<UIFont>& f, CGFloat width, int maxLines) {
    UIRenderer::TextFit out{f, CGSizeZero, 0, false};
    // The text's own lines count where it may take several; else they run on one line.
    std::vector<std::string> parts;
    // The text is split at its line breaks, and empty lines count as lines: "a", a blank line and
    // "b" make three parts.
    if (maxLines > 1) {
        for (size_t at = 0;;) {
            size_t nl = text.find('\n', at);
            parts.push_back(text.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
    } else {
        // On a single line the breaks become spaces, so the words on both sides do not run
        // together.
        std::string one = text;
        std::replace(one.begin(), one.end(), '\n', ' ');
        parts.push_back(one);
    }
    // Points into `parts`, which must not change from here on. An empty first part remains the
    // choice when no part has a width.
    const std::string* widest = &parts.front();
    CGFloat most = 0;
    for (const auto& p : parts) {
        CGFloat w = sizeWithFont(p, f).width;
        if (w > most) { most = w; widest = &p; }
    }
    const int own = (int)parts.size();
    // The common case: the text keeps its font and lines, and `cut` stays false.
    if (most <= width && own <= maxLines) {
        out.size = CGSizeMake(most, f->lineHeight() * own);
        out.lines = own;
        return out;
    }
    // Smaller, down to the floor, until the widest line fits.
    CGFloat actual = f->pointSize();
    // The other lines are narrower and shrink along, so only the widest one is tried. When the
    // lines fit in width but are too many, the size stays and the wrapping below decides what is
    // cut.
    if (most > width)
        sizeWithFontMinFontSizeActualFontSizeForWidthLineBreakMode(*widest, f, UIRenderer::smallestFittingSize(f->pointSize()), &actual,
                                                                   width, NSLineBreakByTruncatingTail);
    out.font = f->fontWithSize(actual);
    const CGFloat lh = out.font->lineHeight();
    const CGFloat shrunk = most > width ? sizeWithFont(*widest, out.font).width : most;
    // The small allowance covers rounding in the measured width at the new size.
    if (shrunk <= width + 0.01 && own <= maxLines) {
        out.size = CGSizeMake(shrunk, lh * own);
        out.lines = own;
        return out;
    }
    if (maxLines == 1) {
        out.size = CGSizeMake(width, lh);
        out.lines = 1;
        // One line cannot wrap, so at the smallest size the rest of the text has to be cut by the
        // caller's truncation mode.
        out.cut = true;
        return out;
    }
    // Wrapped at that size; cut when it needs more lines than the place holds.
    const CGFloat h = sizeWithFontConstrainedToSizeLineBreakMode(text, out.font, CGSizeMake(width, 100000),
                                                                NSLineBreakByWordWrapping).height;
    // The line count comes from the wrapped height. A height of 42 with lines of 14 gives 3; where
    // 2 are allowed, the result is 2 lines, 28 points high and marked as cut.
    const int need = std::max(1, (int)std::lround(h / lh));
    out.lines = std::min(need, maxLines);
    out.cut = need > maxLines;
    out.size = CGSizeMake(width, lh * out.lines);
    return out;
}

// A frame draws the same texts in the same places as the one before it, and a table measures a
// header before the renderer draws it: each fit is worked out once (set smaller, measured at the
// new size, wrapped) and kept, by font, width, line count and text, with the font it chose, so
// its metrics are not read again either. Each thread keeps its own.
UIRenderer::TextFit UIRenderer::fitText(const std::string& text, const Ref<UIFont>& rawFont, CGFloat width, int maxLines) {
    Ref<UIFont> f = rawFont ? rawFont : font(UIFont::systemFontSize());
    // Nothing to set: zero lines and zero size, in the font given. This comes before the cache, so
    // such calls take up no entry.
    if (text.empty() || width <= 0) return TextFit{f, CGSizeZero, 0, false};
    // The working function relies on a count of at least one.
    maxLines = std::max(1, maxLines);
    constexpr size_t kKept = 512;
    thread_local std::unordered_map<std::string, TextFit> kept;
    std::string key = f->fontName() + '\n' + f->pangoDescription();
    char room[48];
    // The width is written in hexadecimal, which is exact, so two widths that differ only in their
    // last bits do not share an entry.
    std::snprintf(room, sizeof room, "\n%a\n%d\n", (double)width, maxLines);
    key += room;
    // The text comes last in the key. Line breaks inside it can then not be taken for the
    // separators before it.
    key += text;
    auto it = kept.find(key);
    if (it == kept.end()) {
        // A full cache is emptied as a whole, which keeps it to 512 entries. No entry is in use
        // here, since the lookup has just failed and the result is copied out below.
        if (kept.size() >= kKept) kept.clear();
        it = kept.emplace(std::move(key), fitTextAnew(text, f, width, maxLines)).first;
    }
    TextFit out = it->second;
    // A text that keeps its size is set in the caller's own font.
    if (out.font->pointSize() == f->pointSize()) out.font = f;
    return out;
}

CGSize UIRenderer::screenSize(const UIWindow& window) {
    // A window of 768 by 1024 whose root view reaches x 1024 gives 1024 by 768. The half point
    // allowed keeps a rounding difference from counting as a turn, and a root view not yet loaded
    // leaves the size as it is.
    CGSize s = window.bounds().size;
    // A turned tablet lays its root view out across: the screen is shown sideways.
    if (auto& root = window.rootViewController())
        if (auto& view = root->viewIfLoaded())
            if (CGRectGetMaxX(view->frame()) > s.width + 0.5 && s.height > s.width) return CGSizeMake(s.height, s.width);
    return s;
}

void UIRenderer::renderWindow(CGContextRef c, UIWindow& window) {
    if (!c) return;
    // The layout has to come first, because the screen's size is read from the root view's frame.
    window.layoutIfNeeded();
    CGContextSaveGState(c);
    // renderView adds the window's frame origin again, so the picture starts at the context's
    // corner wherever the window is.
    CGContextTranslateCTM(c, -window.frame().origin.x, -window.frame().origin.y);
    CGSize screen = screenSize(window);
    CGRect f = CGRectMake(window.frame().origin.x, window.frame().origin.y, screen.width, screen.height);
    fillRect(c, f, kBlack);
    // The window's own bounds may be the portrait ones while the content lies across.
    CGContextClipToRect(c, f);
    bool wasClipping = window.clipsToBounds;
    // Clipping to the window's bounds would cut off a turned screen, and the clip set above takes
    // its place. The window's own setting is put back after the drawing.
    window.clipsToBounds = false;
    renderView(c, window);
    window.clipsToBounds = wasClipping;
    // The status bar strip over the top of the screen.
    fillRect(c, CGRectMake(f.origin.x, f.origin.y, f.size.width, UIStatusBarHeight), kBarBlack);
    // Drawn after the window like the strip itself, so content under the status bar cannot cover
    // it.
    fillRounded(c, CGRectMake(CGRectGetMaxX(f) - 32, f.origin.y + 6, 22, 9), 2, kTabItem);
    CGContextRestoreGState(c);
}

Ref<UIImage> UIRenderer::imageOfKeyWindow(CGFloat scale) {
    auto window = UIWindow::keyWindow();
    if (!window) return nullptr;
    CGSize size = screenSize(*window);
    // The size is in points: 320 by 480 at scale 2 makes an image of 640 by 960 pixels. The image
    // has to be taken before the context is ended.
    UIGraphicsBeginImageContextWithOptions(size, true, scale);
    renderWindow(UIGraphicsGetCurrentContext(), *window);
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return img;
}

std::vector<UIRenderer::BarSlot> UIRenderer::navigationBarSlots(const UINavigationBar& bar) {
    std::vector<BarSlot> out;
    auto top = bar.topItem();
    if (!top) return out;
    CGRect b = bar.bounds();
    // The same rule as in drawNavigationBar: with a prompt, the last 44 points of the bar hold the
    // items.
    CGFloat barTop = top->prompt ? b.size.height - 44 : 0;
    CGFloat x = 6;
    if (bar.showsBackButton()) {
        // A title 60 points wide gives a button of 86. It takes at most a third of the bar, about
        // 107 of 320, and a longer title is fitted inside it.
        CGFloat w = std::clamp<CGFloat>(std::ceil(sizeWithFont(bar.backButtonTitle(), font(13, true)).width) + 26, 50, b.size.width / 3);
        // Marked as back and without an item, because the title comes from the bar and not from an
        // item of its own.
        out.push_back({nullptr, CGRectMake(x, barTop + 7, w, 30), true});
        x += w + 6;
    }
    // The left items go on from the back button's end. The right ones are placed from the edge
    // inwards, so the first of them is the outermost.
    placeItems(out, top->leftBarButtonItems, x, barTop, 44, false);
    CGFloat r = b.size.width - 6;
    placeItems(out, top->rightBarButtonItems, r, barTop, 44, true);
    return out;
}

namespace {
// A bar item's width on a bar that has to close its items up: its title set at `size` (the
// bar's own 13 points, or smaller) with a narrower margin; items without a title to set keep
// their width.
CGFloat closeItemWidth(const UIBarButtonItem& item, CGFloat size) {
    if (item.customView || item.width > 0 || item.isSpace() || (item.image && item.displayTitle().empty()))
        return itemWidth(item);
    // Narrower than itemWidth: a margin of 12 instead of 20 and a least width of 36 instead of 44.
    // A title 50 points wide takes 62 here and 70 there.
    return std::max<CGFloat>(36, std::ceil(sizeWithFont(item.displayTitle(), font(size, true)).width) + 12);
}

// The slots of `items` along a bar of `width`: flexible spaces share what the items leave.
// Spread (as the items were given, 6 points after each entry) when `spread`; else close, the
// gaps between items only, the spaces taking nothing but the room left.
std::vector<UIRenderer::BarSlot> layOutToolbar(const std::vector<Ref<UIBarButtonItem>>& items,
                                               const std::vector<CGFloat>& widths, CGSize bar, bool spread,
                                               CGFloat titleSize = 13) {
    std::vector<UIRenderer::BarSlot> out;
    // Six points at each end of the bar.
    CGFloat fixed = 12;
    int flexible = 0, drawn = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->isFlexibleSpace()) ++flexible;
        else fixed += widths[i];
        if (!items[i]->isSpace()) ++drawn;
    }
    // Spread, a gap follows every entry but the last, spaces included. Close, gaps are counted
    // between drawn items only.
    const CGFloat gaps = spread ? (items.empty() ? 0 : (CGFloat)items.size() - 1) : (drawn ? (CGFloat)drawn - 1 : 0);
    fixed += 6 * gaps;
    // On a bar of 320, two items of 60 around a flexible space leave 320 - 144 = 176 for it when
    // spread, and 320 - 138 = 182 when close. Either way the second item ends at 314. With no room
    // left the spaces shrink to nothing.
    const CGFloat flex = flexible ? std::max<CGFloat>(0, (bar.width - fixed) / flexible) : 0;
    CGFloat x = 6;
    bool afterItem = false;
    for (size_t i = 0; i < items.size(); ++i) {
        const UIBarButtonItem& item = *items[i];
        const CGFloat w = item.isFlexibleSpace() ? flex : widths[i];
        // In the close layout the gap comes before an item and only once another has been drawn,
        // so a space at the start adds none.
        if (!spread && !item.isSpace() && afterItem) x += 6;
        const CGFloat h = itemHeight(item, bar.height);
        // Spaces take up room but produce no slot, so callers can draw every slot they get. The
        // slots are therefore not numbered like the bar's items.
        if (!item.isSpace()) out.push_back({items[i], CGRectMake(x, (bar.height - h) / 2, w, h), false, titleSize});
        x += w + (spread ? 6 : 0);
        if (!item.isSpace()) afterItem = true;
    }
    return out;
}

CGFloat neededWidth(const std::vector<Ref<UIBarButtonItem>>& items, const std::vector<CGFloat>& widths) {
    // Has to add up the same parts as the close branch of layOutToolbar: both ends, the fixed
    // widths and 6 between drawn items. If the two differed, a layout accepted here could run past
    // the bar.
    CGFloat need = 12;
    int drawn = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]->isFlexibleSpace()) need += widths[i];
        if (!items[i]->isSpace()) ++drawn;
    }
    return need + 6 * (drawn ? (CGFloat)drawn - 1 : 0);
}
} // namespace

// When it is off, toolbarSlots lays the items out spread at their full size, even where they run
// past the bar.
bool UIRenderer::fitsToolbarItems = true;

// Items that do not fit at their size close up, then have their titles set smaller, down to the
// floor the platform's labels shrink to; what still does not fit goes, from the last item back,
// behind the bar's "More" item at its end. No item lies past the bar's edge.
std::vector<UIRenderer::BarSlot> UIRenderer::toolbarSlots(const UIToolbar& bar) {
    const CGSize size = bar.bounds().size;
    std::vector<Ref<UIBarButtonItem>> items;
    // Null entries are dropped here, since the helpers above read each item without a test.
    // `items` and `widths` keep the same indices from here on.
    for (auto& item : bar.items())
        if (item) items.push_back(item);
    std::vector<CGFloat> widths;
    for (auto& item : items) widths.push_back(itemWidth(*item));
    // The width of the spread layout with its flexible spaces at nothing. If that fits, the bar
    // stays as its items were given.
    CGFloat spread = 12 + 6 * (items.empty() ? 0 : (CGFloat)items.size() - 1);
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i]->isFlexibleSpace()) spread += widths[i];
    if (spread <= size.width || !fitsToolbarItems) return layOutToolbar(items, widths, size, true);

    const CGFloat floor = smallestFittingSize(13);
    // The first round, at 13 points, only closes up the gaps and margins; the later ones also
    // shrink the titles. The floor for 13 is 9, and steps of a half are exact in binary, so 9
    // itself is tried too.
    for (CGFloat titleSize = 13; titleSize >= floor; titleSize -= 0.5) {
        for (size_t i = 0; i < items.size(); ++i) widths[i] = closeItemWidth(*items[i], titleSize);
        if (neededWidth(items, widths) <= size.width) return layOutToolbar(items, widths, size, false, titleSize);
    }
    // At the floor: the last items give way to "More", which lists them. The first item stays,
    // its title cut where even it is too wide for what the bar leaves it.
    const Ref<UIBarButtonItem>& more = bar.overflowItem();
    const CGFloat moreWidth = closeItemWidth(*more, floor);
    auto drawn = [&] { return std::count_if(items.begin(), items.end(), [](auto& i) { return !i->isSpace(); }); };
    bool hidden = false, hiddenEnabled = false;
    // Each round hides one more item from the end and tests whether the rest fits together with
    // "More". For A, B and C, the first round hides C, and the second tests A, B and "More". If
    // that is still too wide it hides B, and the third stops because one item is left.
    for (;;) {
        // Spaces after the last item kept go with the items hidden.
        while (hidden && !items.empty() && items.back()->isSpace()) {
            items.pop_back();
            widths.pop_back();
        }
        if (drawn() <= 1) break;
        // "More" is tried on copies, so the lists hold only the remaining items if another round
        // is needed.
        std::vector<Ref<UIBarButtonItem>> shown = items;
        std::vector<CGFloat> with = widths;
        if (hidden) {
            shown.push_back(more);
            with.push_back(moreWidth);
        }
        if (hidden && neededWidth(shown, with) <= size.width) {
            // "More" can be used as soon as one of the items behind it can. It belongs to the bar,
            // so this setting stays after the call.
            more->enabled = hiddenEnabled;
            return layOutToolbar(shown, with, size, false, floor);
        }
        // Brings the last drawn item to the back of the list, so that the next step hides an item
        // and not a space. More than one is still there, so the list does not run empty.
        while (!items.empty() && items.back()->isSpace()) {
            items.pop_back();
            widths.pop_back();
        }
        hiddenEnabled = hiddenEnabled || items.back()->isEnabled();
        hidden = true;
        items.pop_back();
        widths.pop_back();
    }
    // Reached with at most one item drawn. Nothing is hidden when the bar had a single item from
    // the start, and then no "More" is added.
    if (hidden) {
        items.push_back(more);
        widths.push_back(moreWidth);
        more->enabled = hiddenEnabled;
    }
    const CGFloat over = neededWidth(items, widths) - size.width;
    // The first drawn item gives up the whole excess. With a first item of 120, a "More" of 40 and
    // a bar of 100, 178 points are needed, so the first shrinks by 78 to 42.
    for (size_t i = 0; i < items.size() && over > 0; ++i)
        if (!items[i]->isSpace() && items[i] != more) {
            widths[i] = std::max<CGFloat>(0, widths[i] - over);
            break;
        }
    return layOutToolbar(items, widths, size, false, floor);
}

std::vector<CGRect> UIRenderer::tabBarItemFrames(const UITabBar& bar) {
    std::vector<CGRect> out;
    size_t n = bar.items().size();
    if (n == 0) return out;
    CGRect b = bar.bounds();
    // On a wide screen the items keep a phone-like width and gather in the middle.
    CGFloat w = std::min<CGFloat>(b.size.width / (CGFloat)n, 110);
    CGFloat x0 = (b.size.width - w * (CGFloat)n) / 2;
    for (size_t i = 0; i < n; ++i) out.push_back(CGRectMake(x0 + w * (CGFloat)i, 0, w, b.size.height));
    return out;
}

std::vector<UIRenderer::IndexSlot> UIRenderer::sectionIndexSlots(UITableView& table) {
    std::vector<IndexSlot> out;
    const auto& titles = table.sectionIndexTitles();
    // The index needs at least one section to lead to.
    if (!table.showsSectionIndex() || table.numberOfSections() < 1) return out;
    CGRect b = table.bounds();
    // The index keeps to the part of the table that shows rows: below the table's header view
    // while that is on screen.
    CGFloat top = b.origin.y;
    if (auto& header = table.tableHeaderView(); header && !header->isHidden())
        top = std::max(top, CGRectGetMaxY(header->frame()));
    // Five points are kept free above and below the letters.
    CGFloat room = CGRectGetMaxY(b) - top - 10;
    size_t n = titles.size();
    constexpr CGFloat kLegible = 11; // the least height a letter of the index keeps
    std::vector<size_t> shown;       // title indices, or n for an elision dot
    // All letters are shown while each has its least height. Fewer than three are shown in any
    // case, because a dot needs a letter on both sides.
    if (room / (CGFloat)n >= kLegible || n < 3) {
        for (size_t i = 0; i < n; ++i) shown.push_back(i);
    } else {
        // Too many letters: every other place shows a dot standing for the letters left out
        // there, the first and the last letters kept.
        size_t places = std::max<size_t>(3, (size_t)std::floor(room / kLegible));
        // Letters and dots alternate and both ends are letters, so the number of places has to be
        // odd.
        if (places % 2 == 0) --places;
        size_t letters = (places + 1) / 2;
        for (size_t j = 0; j < letters; ++j) {
            if (j > 0) shown.push_back(n);
            // Spreads the letters evenly over all titles. For 27 titles and 17 places, nine
            // letters are kept: 0, 3, 7, 10, 13, 16, 20, 23 and 26. The first and the last come
            // out exactly.
            shown.push_back((size_t)std::lround((double)j * (double)(n - 1) / (double)(letters - 1)));
        }
    }
    // At most 14 points each. The room counts as at least 1, so the height stays positive when a
    // tall header leaves nothing.
    CGFloat h = std::min<CGFloat>(14, std::max<CGFloat>(1, room) / (CGFloat)shown.size());
    CGFloat y = top + 5 + (room - h * (CGFloat)shown.size()) / 2;
    for (size_t k = 0; k < shown.size(); ++k) {
        CGRect frame = CGRectMake(CGRectGetMaxX(b) - 18, y + h * (CGFloat)k, 16, h);
        if (shown[k] < n) {
            out.push_back({frame, titles[shown[k]], (long)shown[k]});
        } else {
            // A dot leads to the letter halfway between its neighbours.
            size_t before = shown[k - 1], after = shown[k + 1];
            out.push_back({frame, "\u2022", (long)((before + after) / 2)});
        }
    }
    return out;
}

std::vector<CGRect> UIRenderer::overlayButtonFrames(const UIView& overlay) {
    std::vector<CGRect> out;
    CGRect b = overlay.bounds();
    if (auto a = dynamic_cast<const UIAlertView*>(&overlay)) {
        // The buttons follow the box as laid out, which may be higher or lower than the alert
        // view's own bounds.
        b = alertBoxRect(*a);
        long n = a->numberOfButtons();
        if (n == 2) {
            // Two buttons share a row with 12 points at both ends and between them: a box 284 wide
            // gives 124 each, at 12 and at 148.
            CGFloat w = (b.size.width - 36) / 2;
            // The cancel button sits on the left, as people expect.
            long left = a->cancelButtonIndex == 1 ? 1 : 0;
            out.assign(2, CGRectZero);
            // The places are stored under the button's index, not from left to right, so callers
            // can look a button up directly.
            out[(size_t)left] = CGRectMake(12, CGRectGetMaxY(b) - 56, w, 44);
            out[(size_t)(1 - left)] = CGRectMake(24 + w, CGRectGetMaxY(b) - 56, w, 44);
            return out;
        }
        // Stacked from the bottom up, the cancel button last.
        std::vector<long> order;
        for (long i = 0; i < n; ++i) if (i != a->cancelButtonIndex) order.push_back(i);
        // An index outside the buttons means that there is no cancel button, and the others then
        // fill the stack.
        if (a->cancelButtonIndex >= 0 && a->cancelButtonIndex < n) order.push_back(a->cancelButtonIndex);
        out.assign((size_t)n, CGRectZero);
        // The stack ends 12 points above the box's lower edge. Three buttons take 3 * 44 + 2 * 6 =
        // 144, so the first starts 156 above that edge. The step of 50 below is a button and its
        // gap.
        CGFloat y = CGRectGetMaxY(b) - 12 - 44 * (CGFloat)n - 6 * (CGFloat)(n - 1);
        for (long i : order) {
            out[(size_t)i] = CGRectMake(12, y, b.size.width - 24, 44);
            y += 50;
        }
        return out;
    }
    if (auto s = dynamic_cast<const UIActionSheet*>(&overlay)) {
        long n = s->numberOfButtons();
        // Buttons the sheet does not show keep this empty rectangle, which the drawing skips.
        out.assign((size_t)std::max<long>(0, n), CGRectZero);
        // Under the title, one row of 50 points per button, the cancel button at the bottom.
        std::vector<long> order;
        for (long i = 0; i < n; ++i) if (i != s->cancelButtonIndex && s->showsButtonAtIndex(i)) order.push_back(i);
        if (s->showsButtonAtIndex(s->cancelButtonIndex)) order.push_back(s->cancelButtonIndex);
        SheetLayout layout = sheetLayout(*s);
        CGFloat y = layout.buttonsTop;
        for (long i : order) {
            // The button is 44 high within its row of 50, with 3 points above and below.
            out[(size_t)i] = CGRectMake(layout.box.origin.x + kSheetButtonMargin, y + 3,
                                        layout.box.size.width - 2 * kSheetButtonMargin, 44);
            y += 50;
        }
    }
    return out;
}

namespace {
// The most an overlay may take of the screen's height.
CGFloat overlayHeightLimit(CGFloat own, CGFloat margin) {
    // An overlay already taller than the limit keeps its own height. A screen of 480 and a margin
    // of 40 allow 440 to the others.
    return std::max(own, UIScreen::mainScreen().bounds().size.height - margin);
}

// The height `text` wraps to in `width` (its line breaks kept).
CGFloat wrappedHeight(const std::string& text, const Ref<UIFont>& f, CGFloat width) {
    // The height given is large enough to count as no limit.
    return sizeWithFontConstrainedToSizeLineBreakMode(text, f, CGSizeMake(width, 100000), NSLineBreakByWordWrapping).height;
}

// Tall enough for the whole title, the message and the buttons, no taller, centred where the
// alert is, and never taller than the screen allows. The title is always shown from its first line; a long
// message first gets a smaller font, then is cut; only a title that alone overfills the screen
// is cut, at its end.
AlertLayout alertLayout(const UIAlertView& a) {
    CGRect b = a.bounds();
    CGFloat w = b.size.width - 24;
    CGFloat limit = overlayHeightLimit(b.size.height, 40);
    long n = a.numberOfButtons();
    // Margins of 12 around the box's content and above the buttons: two side by side, more
    // stacked 6 apart (see overlayButtonFrames).
    CGFloat buttons = n <= 0 ? 0 : n == 2 ? 44 : 50 * (CGFloat)n - 6;
    CGFloat fixed = 24 + buttons + (n > 0 ? 12 : 0);
    AlertLayout out{b, 0, 0, font(14)};
    std::string title = withoutTrailingBlanks(a.title), message = withoutTrailingBlanks(a.message);
    CGFloat beforeMessage = title.empty() ? 0 : 6;
    // The title gets its room before the message, limited to what the margins and the buttons
    // leave.
    if (!title.empty())
        out.titleHeight = std::min(wrappedHeight(title, font(17, true), w), std::max<CGFloat>(0, limit - fixed));
    fixed += out.titleHeight;
    CGFloat need = fixed;
    if (!message.empty()) {
        fixed += beforeMessage;
        // Stops at the first size that fits. When none does, the font stays at 11 points and the
        // height is cut below.
        for (CGFloat size : {14.0, 12.0, 11.0}) {
            out.messageFont = font(size);
            out.messageHeight = wrappedHeight(message, out.messageFont, w);
            if (fixed + out.messageHeight <= limit) break;
        }
        // With a limit of 440, two buttons and a title 22 high, the rest takes 24 + 44 + 12 + 22 +
        // 6 = 108, so the message gets at most 332.
        out.messageHeight = std::min(out.messageHeight, std::max<CGFloat>(0, limit - fixed));
        need = fixed + out.messageHeight;
    }
    // As tall as its content: an alert of a title and buttons only is no taller than they.
    CGFloat h = std::min(need, limit);
    // Centred on the alert view, so a box higher than the view starts above it: content of 200 in
    // a view of 140 starts at -30.
    out.box = CGRectMake(0, (b.size.height - h) / 2, b.size.width, h);
    return out;
}

// A sheet grows to show its whole title: upwards when it stands on the bottom of the screen,
// about its centre otherwise (a tablet's sheet), never past the status bar. A tablet's sheet
// also grows about its centre to the width of its longest button title, within the screen.
SheetLayout sheetLayout(const UIActionSheet& s) {
    CGRect b = s.bounds();
    CGFloat screenH = UIScreen::mainScreen().bounds().size.height;
    CGFloat screenW = UIScreen::mainScreen().bounds().size.width;
    // Tells the two kinds of sheet apart by where the view stands, with half a point allowed for
    // rounding.
    bool onBottom = CGRectGetMaxY(s.frame()) >= screenH - 0.5;
    long shown = 0;
    CGFloat widest = 0;
    for (long i = 0; i < s.numberOfButtons(); ++i)
        if (s.showsButtonAtIndex(i)) {
            ++shown;
            widest = std::max(widest, sizeWithFont(s.buttonTitleAtIndex(i), font(kSheetButtonFontSize, true)).width);
        }
    CGFloat width = b.size.width;
    if (!onBottom) {
        // Adds the margins and insets on both sides and 2 points of slack: a title 300 wide asks
        // for 354.
        const CGFloat need = std::ceil(widest) + 2 * (kSheetButtonMargin + kSheetButtonInset) + 2;
        // The sheet does not get narrower than its view. It grows up to 20 points from each side
        // of the screen, or keeps its own width if that is more already.
        width = std::clamp(need, b.size.width, std::max(b.size.width, screenW - 2 * kSheetButtonMargin));
    }
    CGFloat w = width - 24;
    CGFloat buttons = 50 * (CGFloat)shown;
    CGFloat limit = overlayHeightLimit(b.size.height, UIStatusBarHeight);
    SheetLayout out{b, 0, 44};
    if (std::string title = withoutTrailingBlanks(s.title); !title.empty()) {
        // The buttons and 12 points around the title are set aside first, so a long title is cut
        // before it can push them off the screen.
        out.titleHeight = std::min(wrappedHeight(title, font(13), w), std::max<CGFloat>(0, limit - buttons - 12));
        // The buttons start 44 points down at the least; a title 60 high moves them to 72.
        out.buttonsTop = std::max<CGFloat>(44, out.titleHeight + 12);
    }
    // The limit is at least the sheet's own height, so the clamp's bounds are in order.
    CGFloat h = std::clamp(out.buttonsTop + buttons, b.size.height, limit);
    CGFloat grow = h - b.size.height;
    // A sheet of 200 that needs 260 starts at -60 when it stands on the bottom, which keeps its
    // lower edge in place, and at -30 otherwise.
    out.box = CGRectMake(-std::round((width - b.size.width) / 2), onBottom ? -grow : -grow / 2, width, h);
    // Until here the value counted from the box's top. Now it is in the sheet view's coordinates,
    // like the frames built from it.
    out.buttonsTop += out.box.origin.y;
    return out;
}
} // namespace

CGRect UIRenderer::alertBoxRect(const UIAlertView& a) { return alertLayout(a).box; }
CGRect UIRenderer::actionSheetBoxRect(const UIActionSheet& s) { return sheetLayout(s).box; }

NSUInteger UIRenderer::textLocationAtPoint(UIView& view, CGPoint point) {
    if (auto t = dynamic_cast<UITextField*>(&view)) {
        // A touch in a secure field puts the location at the end, so it gives no position among
        // the dots.
        if (t->secureTextEntry) return UIKeyInput::utf16Length(t->text());
        const FieldTextLayout l = fieldTextLayout(*t, t->text());
        // The point is taken relative to where the text starts, which lies left of the area for
        // long text. Alignment is already part of that start, so the text is searched as one
        // left-aligned line.
        const size_t offset = textOffsetAtPoint(t->text(), l.font, 0, NSTextAlignmentLeft, true,
                                                CGPointMake(point.x - l.textX, 0));
        // Text is held in bytes, while locations count UTF-16 units: the place after an "é" of two
        // bytes is location 1, not 2.
        return UIKeyInput::locationOfByteOffset(t->text(), offset);
    }
    if (auto t = dynamic_cast<UITextView*>(&view)) {
        const TextViewLayout l = textViewLayout(*t);
        const size_t offset = textOffsetAtPoint(t->text(), l.font, l.width, t->textAlignment, false,
                                                CGPointMake(point.x - l.origin.x, point.y - l.origin.y));
        return UIKeyInput::locationOfByteOffset(t->text(), offset);
    }
    return 0;
}

CGRect UIRenderer::caretRect(UIView& view) {
    if (auto t = dynamic_cast<UITextField*>(&view)) {
        const std::string shown = shownFieldText(*t);
        const FieldTextLayout l = fieldTextLayout(*t, shown);
        const CGFloat h = l.font->lineHeight();
        const CGFloat y = (t->bounds().size.height - h) / 2;
        CGFloat x = l.textX;
        if (!shown.empty()) {
            // The offset has to refer to the text that is shown. For dots it is the end of the
            // dots, as the selection counts in the hidden text.
            const size_t offset = t->secureTextEntry ? shown.size()
                                                     : UIKeyInput::byteOffsetOfLocation(shown, t->selectedRange.location);
            x += caretRectAtOffset(shown, l.font, 0, NSTextAlignmentLeft, true, offset).origin.x;
        }
        // Keeps the caret inside the field when its character lies left of the visible part, then
        // sets it one point clear of the letter.
        x = std::clamp(x, l.area.origin.x, CGRectGetMaxX(l.area)) + 1;
        return CGRectMake(x, y, 0, h);
    }
    if (auto t = dynamic_cast<UITextView*>(&view)) {
        const TextViewLayout l = textViewLayout(*t);
        const size_t offset = UIKeyInput::byteOffsetOfLocation(t->text(), t->selectedRange.location);
        CGRect r = caretRectAtOffset(t->text(), l.font, l.width, t->textAlignment, false, offset);
        // The offset was measured in the text's own coordinates, so the text view's margins are
        // added last.
        return CGRectOffset(r, l.origin.x, l.origin.y);
    }
    return CGRectZero;
}

std::vector<CGRect> UIRenderer::pickerWheelFrames(UIView& view) {
    std::vector<CGRect> out;
    const CGRect b = view.bounds();
    // The insets and the sharing of the width repeat those of drawPicker and drawDatePicker. They
    // have to stay the same, or a touch would be counted for the neighbouring wheel.
    const CGRect inner = CGRectInset(b, 12, 8);
    if (auto p = dynamic_cast<UIPickerView*>(&view)) {
        const long comps = p->numberOfComponents();
        for (long k = 0; k < comps; ++k) {
            const CGFloat w = inner.size.width / (CGFloat)comps;
            out.push_back(CGRectMake(inner.origin.x + w * (CGFloat)k, inner.origin.y, w, inner.size.height));
        }
    } else if (auto p = dynamic_cast<UIDatePicker*>(&view)) {
        // Only the weights are needed, so no rows around the selection are asked for.
        const auto wheels = p->wheels(0);
        CGFloat total = 0;
        for (auto& w : wheels) total += w.weight;
        CGFloat x = inner.origin.x;
        // Without any weight no frames are given, which also avoids the division by zero.
        for (size_t k = 0; total > 0 && k < wheels.size(); ++k) {
            const CGFloat w = inner.size.width * wheels[k].weight / total;
            out.push_back(CGRectMake(x, inner.origin.y, w, inner.size.height));
            x += w;
        }
    }
    return out;
}

CGFloat UIRenderer::pickerRowHeight() { return kWheelRowHeight; }

long UIRenderer::pickerRowOffsetAt(const UIView& picker, CGFloat y) {
    // Counts rows from the selected one, negative above it. In a picker 216 high the middle row
    // starts at 86: y 100 gives 0, y 140 gives 1 and y 80 gives -1. A plain cast instead of
    // rounding down would turn that last one into 0.
    return (long)std::floor((y - (picker.bounds().size.height / 2 - kWheelRowHeight / 2)) / kWheelRowHeight);
}

CGRect UIRenderer::searchBarCancelButtonFrame(const UISearchBar& bar) {
    if (!bar.showsCancelButton()) return CGRectZero;
    CGFloat top = bar.prompt ? 30 : 0;
    // A fixed 66 points wide and 6 from the right edge: from 248 to 314 on a bar of 320.
    return CGRectMake(bar.bounds().size.width - 72, top + 7, 66, 30);
}

std::vector<CGRect> UIRenderer::scopeButtonFrames(const UISearchBar& bar) {
    std::vector<CGRect> out;
    size_t n = bar.scopeButtonTitles.size();
    if (!bar.isScopeBarVisible() || n == 0) return out;
    // The scope row follows the 44 points of the search field, and the prompt's 30 when there is
    // one.
    CGFloat top = (bar.prompt ? 30 : 0) + 44;
    // Eight points stay free at both ends and 4 between the buttons: four of them on a bar of 320
    // get (320 - 16 - 12) / 4 = 73 each.
    CGFloat w = (bar.bounds().size.width - 16 - 4 * (CGFloat)(n - 1)) / (CGFloat)n;
    for (size_t i = 0; i < n; ++i) out.push_back(CGRectMake(8 + (w + 4) * (CGFloat)i, top + 7, w, 30));
    return out;
}

bool renderScreenshot(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) {
        // The caller may pass null when the reason is of no interest.
        if (error) *error = why;
        return false;
    };
    // Twice the point size, so a screen of 320 by 480 is saved as 640 by 960 pixels.
    auto img = UIRenderer::imageOfKeyWindow(2);
    if (!img) return fail("there is no window on screen");
    auto png = UIImagePNGRepresentation(img);
    if (png.empty()) return fail("the screen could not be encoded as PNG");
    // Written whole or not at all; a failure names the system's reason ("cannot write F: No
    // such file or directory").
    NSError written;
    if (!NSFileManager::defaultManager().writeContentsToFile(path, std::string(png.begin(), png.end()), true,
                                                             &written)) {
        if (error) *error = written.localizedDescription;
        return false;
    }
    return true;
}
