/*
 * Works out the frames of items, headers and footers in one pass down the sections, then answers
 * lookups from the stored result. prepareLayout fills sections_, contentSize_ and laidOutWidth_,
 * so the lookups depend on it having run first. They hand out copies, which keeps callers from
 * moving the stored frames. The delegate's default answers read the layout's own properties, so a
 * delegate can override one measure and leave the others.
 */
#include "uikit/UICollectionViewFlowLayout.h"
#include <algorithm>

namespace {
// Null for a layout of another class; the defaults below then use fixed values, such as 50 by 50
// items and a spacing of 10.
UICollectionViewFlowLayout* flow(UICollectionViewLayout& layout) {
    return dynamic_cast<UICollectionViewFlowLayout*>(&layout);
}
} // namespace

CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&,
    UICollectionViewLayout& layout, NSIndexPath) {
    auto* f = flow(layout);
    return f ? f->itemSize : CGSizeMake(50, 50);
}
UIEdgeInsets UICollectionViewDelegateFlowLayout::collectionViewLayoutInsetForSectionAtIndex(UICollectionView&,
    UICollectionViewLayout& layout, long) {
    auto* f = flow(layout);
    return f ? f->sectionInset : UIEdgeInsets{};
}
CGFloat UICollectionViewDelegateFlowLayout::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView&,
    UICollectionViewLayout& layout, long) {
    auto* f = flow(layout);
    return f ? f->minimumLineSpacing : 10;
}
CGFloat UICollectionViewDelegateFlowLayout::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    UICollectionView&, UICollectionViewLayout& layout, long) {
    auto* f = flow(layout);
    return f ? f->minimumInteritemSpacing : 10;
}
CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView&,
    UICollectionViewLayout& layout, long) {
    auto* f = flow(layout);
    return f ? f->headerReferenceSize : CGSizeZero;
}
CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForFooterInSection(UICollectionView&,
    UICollectionViewLayout& layout, long) {
    auto* f = flow(layout);
    return f ? f->footerReferenceSize : CGSizeZero;
}

// y is the running bottom edge: each section adds header, top inset, lines, bottom inset and
// footer in that order. Without a collection view the result is empty, with zero content size.
void UICollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    contentSize_ = CGSizeZero;
    UICollectionView* cv = collectionView();
    if (!cv) return;
    // Null when there is no delegate or it is of a plainer type; the measures then come from the
    // layout's properties.
    auto* d = dynamic_cast<UICollectionViewDelegateFlowLayout*>(cv->delegate());
    CGFloat width = cv->bounds().size.width;
    laidOutWidth_ = width;
    CGFloat y = 0;
    long sectionCount = cv->numberOfSections();
    for (long s = 0; s < sectionCount; s++) {
        Section sec;
        CGFloat top = y;
        UIEdgeInsets inset = d ? d->collectionViewLayoutInsetForSectionAtIndex(*cv, *this, s) : sectionInset;
        CGFloat lineSpacing = d ? d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(*cv, *this, s) : minimumLineSpacing;
        CGFloat itemSpacing = d ? d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(*cv, *this, s)
                                : minimumInteritemSpacing;
        CGSize header = d ? d->collectionViewLayoutReferenceSizeForHeaderInSection(*cv, *this, s) : headerReferenceSize;
        CGSize footer = d ? d->collectionViewLayoutReferenceSizeForFooterInSection(*cv, *this, s) : footerReferenceSize;
        // Only the height counts: a header spans the full width, outside the insets, and one of
        // zero height gets no attributes.
        if (header.height > 0) {
            sec.header = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(
                UICollectionElementKindSectionHeader, {s, 0});
            sec.header->frame = CGRectMake(0, y, width, header.height);
            y += header.height;
        }
        y += inset.top;
        // Insets wider than the view leave 0 here, not a negative width.
        CGFloat available = std::max<CGFloat>(0, width - inset.left - inset.right);
        long count = cv->numberOfItemsInSection(s);
        std::vector<Ref<UICollectionViewLayoutAttributes>> line;
        CGFloat lineWidth = 0;
        bool firstLine = true;
        // A full line spreads its items over the width; a lone item sits in the middle.
        auto flush = [&] {
            // A section without items therefore gets no line height or line spacing, only its
            // insets, header and footer.
            if (line.empty()) return;
            if (!firstLine) y += lineSpacing;
            firstLine = false;
            CGFloat sum = 0, height = 0;
            for (auto& a : line) { sum += a->frame.size.width; height = std::max(height, a->frame.size.height); }
            // With 320 available and three items 90 wide, the gap is (320 - 270) / 2 = 25, so they
            // start at 0, 115 and 230 past the left inset.
            CGFloat gap = line.size() > 1 ? (available - sum) / CGFloat(line.size() - 1) : 0;
            // A lone item wider than the space overhangs evenly: 320 in 300 starts 10 left of the
            // inset.
            CGFloat x = inset.left + (line.size() == 1 ? (available - sum) / 2 : 0);
            for (auto& a : line) {
                // Items are centred on the line's height: beside one 60 high, one 40 high starts
                // 10 lower.
                a->frame.origin = CGPointMake(x, y + (height - a->frame.size.height) / 2);
                x += a->frame.size.width + gap;
            }
            y += height;
            line.clear();
            lineWidth = 0;
        };
        for (long i = 0; i < count; i++) {
            CGSize size = d ? d->collectionViewLayoutSizeForItemAtIndexPath(*cv, *this, {s, i}) : itemSize;
            // An exact fit stays on the line: three items 100 wide with spacing 10 fill 320. The
            // empty check lets an item that is too wide still take a line of its own, without
            // flushing nothing first.
            if (!line.empty() && lineWidth + itemSpacing + size.width > available) flush();
            auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath({s, i});
            // Only the size is known now; flush sets the origin once the line is complete. Line
            // and section hold the same object, so the section's entry gets that origin too.
            a->frame.size = size;
            lineWidth += (line.empty() ? 0 : itemSpacing) + size.width;
            line.push_back(a);
            sec.items.push_back(a);
        }
        // The loop flushes a line only when the next item does not fit, so the last one is still
        // waiting and must be placed before the bottom inset is added.
        flush();
        y += inset.bottom;
        if (footer.height > 0) {
            sec.footer = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(
                UICollectionElementKindSectionFooter, {s, 0});
            sec.footer->frame = CGRectMake(0, y, width, footer.height);
            y += footer.height;
        }
        // Each section starts where the one before ended, which the search in
        // layoutAttributesForElementsInRect relies on.
        sec.frame = CGRectMake(0, top, width, y - top);
        sections_.push_back(std::move(sec));
    }
    contentSize_ = CGSizeMake(width, y);
}

std::vector<Ref<UICollectionViewLayoutAttributes>> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
    std::vector<Ref<UICollectionViewLayoutAttributes>> out;
    auto touches = [&](const CGRect& f) {
        return f.size.width > 0 && f.size.height > 0 && CGRectIntersectsRect(f, rect);
    };
    // Sections lie top to bottom: skip those above the rectangle.
    auto first = std::lower_bound(sections_.begin(), sections_.end(), CGRectGetMinY(rect),
                                  [](const Section& s, CGFloat y) { return CGRectGetMaxY(s.frame) <= y; });
    // Stops at the first section that starts at or below the rectangle's bottom. With sections at
    // 0-100, 100-250 and 250-400, a rectangle from 120 to 260 tests only the last two.
    for (auto it = first; it != sections_.end() && CGRectGetMinY(it->frame) < CGRectGetMaxY(rect); ++it) {
        if (it->header && touches(it->header->frame)) out.push_back(it->header->copy());
        for (auto& a : it->items)
            if (touches(a->frame)) out.push_back(a->copy());
        if (it->footer && touches(it->footer->frame)) out.push_back(it->footer->copy());
    }
    return out;
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    NSIndexPath p) const {
    if (p.section < 0 || p.section >= long(sections_.size())) return nullptr;
    const auto& items = sections_[size_t(p.section)].items;
    if (p.row < 0 || p.row >= long(items.size())) return nullptr;
    return items[size_t(p.row)]->copy();
}

Ref<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(
    const std::string& kind, NSIndexPath p) const {
    // The row is not looked at, as a section has at most one header and one footer. Another kind
    // gives null, like a header that was not laid out.
    if (p.section < 0 || p.section >= long(sections_.size())) return nullptr;
    const Section& s = sections_[size_t(p.section)];
    const Ref<UICollectionViewLayoutAttributes>& a =
        kind == UICollectionElementKindSectionHeader ? s.header : kind == UICollectionElementKindSectionFooter ? s.footer : nullptr;
    return a ? a->copy() : nullptr;
}

// Scrolling and height changes keep the stored frames, since lines are broken by width alone.
bool UICollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const {
    return newBounds.size.width != laidOutWidth_;
}
