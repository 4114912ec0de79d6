/*
 * Builds a table row from labels, an image view and accessory views, and lays them out for its
 * style. The constructor makes the subviews that the style needs and leaves the pointers to the
 * others null. The setters store state and swap accessory views in or out, then ask for a new
 * layout or redraw. layoutSubviews works from the outside in: it takes the editing indent,
 * accessory, Delete button and section index off the row to size the content view, then places
 * image and texts inside it.
 */
#include "uikit/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {
    contentView_ = std::make_shared<UIView>(bounds());
    contentView_->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    // First subview, so that accessory views and views added to the cell itself lie above it.
    addSubview(contentView_);
    textLabel_ = std::make_shared<UILabel>();
    contentView_->addSubview(textLabel_);
    // detailTextLabel_ stays null in the default style. layoutSubviews relies on this split: its
    // cases for the other three styles use the label without a null check.
    if (style != UITableViewCellStyleDefault) {
        detailTextLabel_ = std::make_shared<UILabel>();
        switch (style) {
        case UITableViewCellStyleSubtitle:
            // A bold line over a smaller grey one.
            textLabel_->font = UIFont::boldSystemFontOfSize(18);
            detailTextLabel_->font = UIFont::systemFontOfSize(14);
            detailTextLabel_->textColor = UIColor::grayColor();
            break;
        case UITableViewCellStyleValue1:
            // The value on the right, in a quieter colour.
            detailTextLabel_->textAlignment = UITextAlignmentRight;
            detailTextLabel_->textColor = UIColor::colorWithRedGreenBlueAlpha(0.22, 0.33, 0.53, 1);
            break;
        case UITableViewCellStyleValue2:
            // A small blue label right-aligned in a column, the value beside it.
            textLabel_->textAlignment = UITextAlignmentRight;
            textLabel_->font = UIFont::boldSystemFontOfSize(12);
            textLabel_->textColor = UIColor::colorWithRedGreenBlueAlpha(0.32, 0.40, 0.57, 1);
            detailTextLabel_->font = UIFont::boldSystemFontOfSize(15);
            break;
        default: break;
        }
        contentView_->addSubview(detailTextLabel_);
    }
    if (style != UITableViewCellStyleValue2) {
        imageView_ = std::make_shared<UIImageView>();
        contentView_->addSubview(imageView_);
    }
}

void UITableViewCell::setAccessoryView(const Ref<UIView>& view) {
    if (accessoryView_ == view) return;
    // The view may have been moved to another parent since it was set, so it is removed only while
    // this cell still holds it.
    if (accessoryView_ && accessoryView_->superview() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    // While editing, the view is only stored; setEditingAnimated adds it when editing ends.
    if (view && !editing_) addSubview(view);
    setNeedsLayout();
}

void UITableViewCell::setEditingAccessoryView(const Ref<UIView>& view) {
    if (editingAccessoryView_ == view) return;
    if (editingAccessoryView_ && editingAccessoryView_->superview() == this)
        editingAccessoryView_->removeFromSuperview();
    editingAccessoryView_ = view;
    if (view && editing_) addSubview(view);
    setNeedsLayout();
}

void UITableViewCell::setSelectedAnimated(bool selected, bool) {
    selected_ = selected;
    bool lit = selected_ || highlighted_;
    // With selection style none the cell still records that it is selected, but its labels and
    // image stay unlit.
    bool shows = lit && selectionStyle != UITableViewCellSelectionStyleNone;
    textLabel_->highlighted = shows;
    if (detailTextLabel_) detailTextLabel_->highlighted = shows;
    if (imageView_) imageView_->highlighted = shows;
    setNeedsDisplay();
}

// Goes through the virtual setSelectedAnimated with the selection unchanged, so a subclass that
// overrides that method also hears of highlight changes.
void UITableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    setSelectedAnimated(selected_, animated);
}

void UITableViewCell::setEditingAnimated(bool editing, bool) {
    if (editing_ == editing) return;
    editing_ = editing;
    // Swap the accessory that shows.
    Ref<UIView> out = editing ? accessoryView_ : editingAccessoryView_;
    Ref<UIView> in = editing ? editingAccessoryView_ : accessoryView_;
    // Removal comes before adding: if one view serves as both accessories, the other order would
    // leave it off the cell.
    if (out && out->superview() == this) out->removeFromSuperview();
    if (in) addSubview(in);
    if (!editing) showingDeleteConfirmation_ = false;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setShowingDeleteConfirmation(bool showing, const std::string& title) {
    showingDeleteConfirmation_ = showing;
    deleteConfirmationTitle_ = showing ? title : "";
    setNeedsDisplay();
}

// Clears selection, highlight and the Delete button only. Texts, image, accessories and editing
// state stay as they were, so the code that fills the cell again must set them.
void UITableViewCell::prepareForReuse() {
    setSelectedAnimated(false, false);
    setHighlightedAnimated(false, false);
    showingDeleteConfirmation_ = false;
    deleteConfirmationTitle_.clear();
}

void UITableViewCell::layoutSubviews() {
    CGRect b = bounds();
    CGFloat left = 0, right = b.size.width;
    if (editing_ && editingStyle_ != UITableViewCellEditingStyleNone && shouldIndentWhileEditing) left += 32;
    if (auto v = currentAccessoryView()) {
        CGSize s = v->frame().size;
        // The extra 10 is the gap to the row's right edge: in a row 320 wide, a view 20 wide
        // starts at 290 and ends at 310, and the content view ends at 290.
        right -= s.width + 10;
        v->setFrame(CGRectMake(right, (b.size.height - s.height) / 2, s.width, s.height));
    } else if (currentAccessoryType() != UITableViewCellAccessoryNone) {
        right -= 30;
    }
    if (showingDeleteConfirmation_) right -= 64;
    // The index inset is a limit, not a further deduction, as it overlaps the strip already taken
    // by the accessory. With width 320, an accessory type and an inset of 25, right stays 290
    // rather than dropping to 265.
    right = std::min(right, b.size.width - sectionIndexInset);
    contentView_->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, right - left), b.size.height));

    // Indentation moves the image and the texts, not the content view.
    CGRect c = contentView_->bounds();
    const CGFloat indent = CGFloat(indentationLevel) * indentationWidth;
    CGFloat x = indent + 10;
    if (imageView_ && imageView_->image()) {
        // The image at its own size, shrunk to the row's height when it is taller, and centred
        // in the row's height.
        const CGSize natural = imageView_->image()->size();
        // An image of 100 by 88 in a row 44 high gets scale 0.5, so it is 50 by 44 and, without
        // indentation, the text starts at 60. Smaller images are not enlarged.
        const CGFloat scale = natural.height > c.size.height && natural.height > 0 ? c.size.height / natural.height : 1;
        CGFloat iw = natural.width * scale, ih = natural.height * scale;
        // An image without a usable size gets a square as high as the row.
        if (iw <= 0 || ih <= 0) iw = ih = c.size.height;
        imageView_->setFrame(CGRectMake(indent, std::round((c.size.height - ih) / 2), iw, ih));
        x = indent + iw + 10;
    }
    CGFloat w = std::max<CGFloat>(0, c.size.width - x - 10);
    CGFloat h = c.size.height;
    bool detail = detailTextLabel_ && !detailTextLabel_->text().empty();
    switch (style_) {
    case UITableViewCellStyleDefault:
        textLabel_->setFrame(CGRectMake(x, 0, w, h));
        break;
    case UITableViewCellStyleSubtitle: {
        if (!detail) {
            // Without a subtitle the text stands alone in the middle of the row.
            textLabel_->setFrame(CGRectMake(x, 0, w, h));
            detailTextLabel_->setFrame(CGRectMake(x, h, w, 0));
            break;
        }
        // The two texts stacked, each on as many lines as it may use, the pair centred in the row.
        auto height = [&](const Ref<UILabel>& label) {
            const CGFloat line = std::ceil(label->effectiveFont()->lineHeight());
            if (label->numberOfLines == 1) return line;
            return std::max(line, std::ceil(label->sizeThatFits(CGSizeMake(w, h)).height));
        };
        CGFloat th = height(textLabel_);
        // The main text gets its height first and the subtitle only what is left. With h 44, th 22
        // and a subtitle of 18, top is 2 and the subtitle starts at 24.
        CGFloat dh = std::min(height(detailTextLabel_), std::max<CGFloat>(0, h - th));
        CGFloat top = std::max<CGFloat>(0, std::round((h - th - dh) / 2));
        textLabel_->setFrame(CGRectMake(x, top, w, th));
        detailTextLabel_->setFrame(CGRectMake(x, top + th, w, dh));
        break;
    }
    case UITableViewCellStyleValue1: {
        // The text keeps its own width; the value takes the rest, right-aligned, and gives way
        // to the text only down to 40 percent of the row.
        constexpr CGFloat gap = 8;
        CGFloat tw = std::ceil(textLabel_->sizeThatFits(CGSizeMake(w, h)).width);
        CGFloat dw = detail ? std::ceil(detailTextLabel_->sizeThatFits(CGSizeMake(w, h)).width) : 0;
        // With w 300, tw 200 and dw 150, the room beside the text is 92 but the 40 percent floor
        // is 120, so shown is 120 and the text is cut to 172. An empty value gives 0, and the text
        // then takes the full width without a gap.
        CGFloat shown = std::min({dw, w, std::max(w - tw - gap, w * 0.4)});
        CGFloat textW = std::max<CGFloat>(0, w - (shown > 0 ? shown + gap : 0));
        textLabel_->setFrame(CGRectMake(x, 0, textW, h));
        detailTextLabel_->setFrame(CGRectMake(x + w - shown, 0, shown, h));
        break;
    }
    case UITableViewCellStyleValue2:
        textLabel_->setFrame(CGRectMake(x, 0, 67, h));
        // The value starts 6 points after the 67 point label column.
        detailTextLabel_->setFrame(CGRectMake(x + 73, 0, std::max<CGFloat>(0, w - 73), h));
        break;
    }
}

std::string UITableViewCell::accessibilityText() const {
    std::string t = textLabel_->text();
    if (detailTextLabel_ && !detailTextLabel_->text().empty())
        t += (t.empty() ? "" : " | ") + detailTextLabel_->text();
    // Reached only when both labels are empty, so a cell with any text of its own does not report
    // its custom views.
    if (t.empty()) {
        // A cell that draws its own content: the texts of its content view's views.
        for (auto& v : contentView_->subviews()) {
            if (v == textLabel_ || v == detailTextLabel_ || v == imageView_ || v->isHidden()) continue;
            std::string s = v->accessibilityText();
            if (!s.empty()) t += (t.empty() ? "" : " | ") + s;
        }
    }
    return t;
}
