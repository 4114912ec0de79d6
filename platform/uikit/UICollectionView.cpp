/*
 * Shows those of a data source's items that the layout places inside the bounds, and recycles the
 * views that leave. Changes of data, layout, frame or offset mostly mark state as stale and ask
 * for a layout pass; updateVisible then loads the counts, prepares the layout, takes its
 * attributes for the bounds and brings the views on screen in line with them. Views that leave go
 * into queues by identifier, which the dequeue methods try before they make a new view. Selection
 * is kept as index paths apart from the cells, so it survives scrolling.
 */
#include "uikit/UICollectionView.h"
#include <algorithm>
#include "foundation/NSLog.h"
#include "uikit/UINib.h"

namespace {
// The limit is per queue: the 65th waiting view is taken off screen but not kept.
constexpr size_t kReuseQueueLimit = 64;
}

UICollectionView::UICollectionView(CGRect frame, const Ref<UICollectionViewLayout>& layout) : UIScrollView(frame) {
    setCollectionViewLayout(layout);
}

UICollectionView::~UICollectionView() {
    // The layout is shared and may outlive this view, so its pointer back is cleared, unless it
    // already belongs to another collection view.
    if (layout_ && layout_->collectionView() == this) layout_->setCollectionView(nullptr);
}

void UICollectionView::setCollectionViewLayout(const Ref<UICollectionViewLayout>& layout) {
    // Let go of the old layout before taking the new one; when both are the same object, the later
    // step attaches it again.
    if (layout_ && layout_->collectionView() == this) layout_->setCollectionView(nullptr);
    layout_ = layout;
    if (layout_) layout_->setCollectionView(this);
    setNeedsLayout();
}

void UICollectionView::setDataSource(UICollectionViewDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    // Cells and selection belong to the old source's items, so both go before the switch; the new
    // counts wait for the next ensureLoaded or count query.
    discardAll();
    selected_.clear();
    dataSource_ = dataSource;
    loaded_ = false;
    setNeedsLayout();
}

void UICollectionView::setDelegate(UICollectionViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    if (layout_) layout_->invalidateLayout(); // a flow layout's sizes may come from the delegate
}

// ---- Reuse ----

void UICollectionView::registerClassForCellWithReuseIdentifier(CellMaker make, const std::string& identifier) {
    // A new or removed registration affects only cells still to be made: those already queued
    // under the identifier are handed out first.
    if (make) cellMakers_[identifier] = std::move(make);
    else cellMakers_.erase(identifier);
}

void UICollectionView::registerNibForCellWithReuseIdentifier(const Ref<UINib>& nib, const std::string& identifier) {
    if (!nib) return registerClassForCellWithReuseIdentifier(nullptr, identifier);
    registerClassForCellWithReuseIdentifier([nib](const std::string&) {
        return UINibFirstObjectOfKind<UICollectionViewCell>(nib->instantiateWithOwnerOptions(nullptr));
    }, identifier);
}

void UICollectionView::registerClassForSupplementaryViewOfKindWithReuseIdentifier(ViewMaker make, const std::string& kind,
                                                                                  const std::string& identifier) {
    if (make) viewMakers_[supplementaryKey(kind, identifier)] = std::move(make);
    else viewMakers_.erase(supplementaryKey(kind, identifier));
}

void UICollectionView::registerNibForSupplementaryViewOfKindWithReuseIdentifier(const Ref<UINib>& nib,
                                                                                const std::string& kind,
                                                                                const std::string& identifier) {
    if (!nib) return registerClassForSupplementaryViewOfKindWithReuseIdentifier(nullptr, kind, identifier);
    registerClassForSupplementaryViewOfKindWithReuseIdentifier([nib](const std::string&) {
        return UINibFirstObjectOfKind<UICollectionReusableView>(nib->instantiateWithOwnerOptions(nullptr));
    }, kind, identifier);
}

void UICollectionView::enqueue(const std::string& key, const Ref<UICollectionReusableView>& view) {
    if (!view) return;
    if (view->superview() == this) view->removeFromSuperview();
    auto& queue = queues_[key];
    if (queue.size() < kReuseQueueLimit) queue.push_back(view);
}

void UICollectionView::discardAll() {
    // A cell without an identifier could not be found again by a dequeue, so it is only taken off
    // screen.
    for (auto& [p, cell] : visible_)
        if (cell->reuseIdentifier()) enqueue(*cell->reuseIdentifier(), cell);
        else if (cell->superview() == this) cell->removeFromSuperview();
    visible_.clear();
    for (auto& [key, view] : visibleSupplementary_)
        enqueue(supplementaryKey(key.first, view->reuseIdentifier().value_or("")), view);
    visibleSupplementary_.clear();
}

Ref<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, NSIndexPath indexPath) {
    auto& queue = queues_[identifier];
    if (!queue.empty()) {
        // Cells and supplementary views share queues_, so the cast guards against a view that is
        // no cell; such a view is dropped and a new cell made.
        auto cell = std::dynamic_pointer_cast<UICollectionViewCell>(queue.back());
        queue.pop_back();
        if (cell) {
            // Only a recycled cell gets this call; a freshly made one has no old content to clear.
            cell->prepareForReuse();
            return cell;
        }
    }
    auto make = cellMakers_.find(identifier);
    Ref<UICollectionViewCell> cell = make == cellMakers_.end() ? nullptr : make->second(identifier);
    if (!cell) {
        NSLogf("UICollectionView: no cell is registered under the identifier %@ (item %ld of section %ld)",
               identifier, indexPath.row, indexPath.section);
        return nullptr;
    }
    // Without the identifier, updateVisible could not queue the cell when it scrolls away.
    cell->setReuseIdentifier(identifier);
    return cell;
}

Ref<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
    const std::string& kind, const std::string& identifier, NSIndexPath indexPath) {
    std::string key = supplementaryKey(kind, identifier);
    auto& queue = queues_[key];
    if (!queue.empty()) {
        Ref<UICollectionReusableView> view = queue.back();
        queue.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto make = viewMakers_.find(key);
    Ref<UICollectionReusableView> view = make == viewMakers_.end() ? nullptr : make->second(identifier);
    if (!view) {
        NSLogf("UICollectionView: no %@ view is registered under the identifier %@ (section %ld)", kind, identifier,
               indexPath.section);
        return nullptr;
    }
    view->setReuseIdentifier(identifier);
    return view;
}

// ---- Data ----

void UICollectionView::loadCounts() {
    // Set before the calls out, so that a data source that asks for the counts meanwhile gets
    // those read so far instead of starting the load again.
    loaded_ = true;
    counts_.clear();
    if (!dataSource_) return;
    long n = std::max(0L, dataSource_->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < n; s++) counts_.push_back(std::max(0L, dataSource_->collectionViewNumberOfItemsInSection(*this, s)));
}

void UICollectionView::ensureLoaded() {
    if (!loaded_) {
        loadCounts();
        // The order matters: fresh counts make the old positions stale, and the content size is
        // read only after the layout has been prepared.
        if (layout_) layout_->invalidateLayout();
    }
    if (layout_) {
        layout_->prepareIfNeeded();
        CGSize size = layout_->collectionViewContentSize();
        if (size != contentSize()) setContentSize(size);
    }
}

long UICollectionView::numberOfSections() {
    // Loads the counts but not the layout, so a layout can ask while it prepares without starting
    // a second prepare.
    if (!loaded_) loadCounts();
    return long(counts_.size());
}

long UICollectionView::numberOfItemsInSection(long section) {
    if (!loaded_) loadCounts();
    return section >= 0 && section < long(counts_.size()) ? counts_[size_t(section)] : 0;
}

// Reads counts_ as it stands, so callers load first. With counts {3, 0}, section 0 has rows 0 to 2
// and section 1 has no valid path.
bool UICollectionView::validPath(NSIndexPath p) const {
    return p.section >= 0 && p.section < long(counts_.size()) && p.row >= 0 && p.row < counts_[size_t(p.section)];
}

void UICollectionView::reloadData() {
    discardAll();
    selected_.clear();
    loadCounts();
    if (layout_) layout_->invalidateLayout();
    setNeedsLayout();
}

// Goes by index path, not by item: if 5 rows become 3, rows 3 and 4 go, while rows 0 to 2 keep
// their cells and are not asked for again.
void UICollectionView::dataChanged() {
    // Items that no longer exist lose their cell and selection; the others stay.
    loadCounts();
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (validPath(it->first)) { ++it; continue; }
        if (it->second->reuseIdentifier()) enqueue(*it->second->reuseIdentifier(), it->second);
        it = visible_.erase(it);
    }
    std::erase_if(selected_, [&](const NSIndexPath& p) { return !validPath(p); });
    if (layout_) layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) {
    for (auto& p : paths) {
        auto it = visible_.find(p);
        if (it == visible_.end()) continue;
        if (it->second->reuseIdentifier()) enqueue(*it->second->reuseIdentifier(), it->second);
        visible_.erase(it);
    }
    dataChanged();
}

void UICollectionView::reloadSections(const std::set<long>& sections) {
    // Paths are collected first, since reloading erases from visible_, which is being walked here.
    std::vector<NSIndexPath> paths;
    for (auto& [p, cell] : visible_)
        if (sections.count(p.section)) paths.push_back(p);
    reloadItemsAtIndexPaths(paths);
}

void UICollectionView::performBatchUpdatesCompletion(const std::function<void()>& updates,
                                                     const std::function<void(bool)>& completion) {
    if (updates) updates();
    dataChanged();
    // Lays out at once, without animation, so that the completion finds the new cells in place; it
    // is told true in every case.
    layoutIfNeeded();
    if (completion) completion(true);
}

// ---- Layout ----

void UICollectionView::setFrame(CGRect frame) {
    CGRect old = bounds();
    UIScrollView::setFrame(frame);
    if (layout_ && bounds().size != old.size && layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
        layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::setContentOffset(CGPoint offset, bool animated) {
    UIScrollView::setContentOffset(offset, animated);
    // Scrolling changes the bounds too, so the layout is asked at each new offset; the layout pass
    // then brings in the items scrolled to.
    if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layout_->invalidateLayout();
    setNeedsLayout();
}

void UICollectionView::updateVisible() {
    // The data source may call back in here, through visibleCells for example, while it makes a
    // cell; the flag stops a second pass over the same collections.
    if (inLayout_ || !layout_) return;
    ensureLoaded();
    if (!dataSource_) return;
    inLayout_ = true;
    std::vector<Ref<UICollectionViewLayoutAttributes>> shown = layout_->layoutAttributesForElementsInRect(bounds());
    std::set<NSIndexPath> wantedCells;
    std::set<std::pair<std::string, NSIndexPath>> wantedViews;
    for (auto& a : shown) {
        if (a->representedElementCategory == UICollectionElementCategoryCell) {
            if (validPath(a->indexPath)) wantedCells.insert(a->indexPath);
        } else if (a->representedElementCategory == UICollectionElementCategorySupplementaryView) {
            // There is no validPath test here: it accepts only existing rows, and a section with
            // no items may still have a header.
            wantedViews.insert({a->representedElementKind, a->indexPath});
        }
    }
    // Views that leave are queued before new ones are made, so when row 0 scrolls off as row 9
    // comes in, row 9 can get row 0's cell.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedCells.count(it->first)) { ++it; continue; }
        if (it->second->reuseIdentifier()) enqueue(*it->second->reuseIdentifier(), it->second);
        else if (it->second->superview() == this) it->second->removeFromSuperview();
        it = visible_.erase(it);
    }
    for (auto it = visibleSupplementary_.begin(); it != visibleSupplementary_.end();) {
        if (wantedViews.count(it->first)) { ++it; continue; }
        enqueue(supplementaryKey(it->first.first, it->second->reuseIdentifier().value_or("")), it->second);
        it = visibleSupplementary_.erase(it);
    }
    for (auto& a : shown) {
        if (a->representedElementCategory == UICollectionElementCategoryCell) {
            if (!validPath(a->indexPath)) continue;
            auto found = visible_.find(a->indexPath);
            Ref<UICollectionViewCell> cell = found == visible_.end() ? nullptr : found->second;
            if (!cell) {
                cell = dataSource_->collectionViewCellForItemAtIndexPath(*this, a->indexPath);
                if (!cell) {
                    NSLogf("UICollectionView: the data source returned no cell for item %ld of section %ld",
                           a->indexPath.row, a->indexPath.section);
                    // The item is not recorded in visible_, so the next pass asks for it again.
                    continue;
                }
                visible_[a->indexPath] = cell;
                addSubview(cell);
            }
            cell->applyLayoutAttributes(*a);
            // A raised item (a zoomed cell) is drawn over its neighbours.
            if (a->zIndex > 0) bringSubviewToFront(cell.get());
            // A recycled cell may still carry another item's selected state, so it is set from
            // selected_ on each pass.
            cell->setSelected(selected_.count(a->indexPath) > 0);
        } else if (a->representedElementCategory == UICollectionElementCategorySupplementaryView) {
            std::pair<std::string, NSIndexPath> key{a->representedElementKind, a->indexPath};
            auto found = visibleSupplementary_.find(key);
            Ref<UICollectionReusableView> view = found == visibleSupplementary_.end() ? nullptr : found->second;
            if (!view) {
                view = dataSource_->collectionViewViewForSupplementaryElementOfKindAtIndexPath(
                    *this, a->representedElementKind, a->indexPath);
                if (!view) continue;
                visibleSupplementary_[key] = view;
                addSubview(view);
            }
            view->applyLayoutAttributes(*a);
        }
    }
    inLayout_ = false;
}

void UICollectionView::layoutSubviews() { updateVisible(); }

std::vector<Ref<UICollectionViewCell>> UICollectionView::visibleCells() {
    // Brings the cells up to date first, so a caller need not wait for the layout pass that a
    // reload or scroll asked for.
    updateVisible();
    std::vector<Ref<UICollectionViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() {
    updateVisible();
    std::vector<NSIndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

Ref<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(NSIndexPath p) {
    updateVisible();
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) {
    updateVisible();
    for (auto& [p, c] : visible_)
        if (c.get() == cell) return p;
    return std::nullopt;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) {
    ensureLoaded();
    if (!layout_) return std::nullopt;
    // The layout is asked with a 1 by 1 rectangle, which may also touch a neighbour, so each frame
    // is checked against the exact point. This works from attributes, so no cell has to exist.
    for (auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1)))
        if (a->representedElementCategory == UICollectionElementCategoryCell && !a->hidden &&
            CGRectContainsPoint(a->frame, point) && validPath(a->indexPath))
            return a->indexPath;
    return std::nullopt;
}

Ref<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(NSIndexPath p) {
    ensureLoaded();
    return layout_ && validPath(p) ? layout_->layoutAttributesForItemAtIndexPath(p) : nullptr;
}

Ref<UICollectionReusableView> UICollectionView::supplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                                                   NSIndexPath p) {
    updateVisible();
    auto it = visibleSupplementary_.find({kind, p});
    return it == visibleSupplementary_.end() ? nullptr : it->second;
}

void UICollectionView::scrollToItemAtIndexPathAnimated(NSIndexPath p, bool animated) {
    auto a = layoutAttributesForItemAtIndexPath(p);
    if (!a) return;
    scrollRectToVisibleAnimated(a->frame, animated);
}

// ---- Selection ----

void UICollectionView::selectItemAtIndexPathAnimated(std::optional<NSIndexPath> p, bool) {
    ensureLoaded();
    if (!allowsMultipleSelection || !p) {
        for (auto& s : selected_)
            if (auto it = visible_.find(s); it != visible_.end()) it->second->setSelected(false);
        selected_.clear();
    }
    if (!p || !validPath(*p)) return;
    selected_.insert(*p);
    if (auto it = visible_.find(*p); it != visible_.end()) it->second->setSelected(true);
}

void UICollectionView::deselectItemAtIndexPathAnimated(NSIndexPath p, bool) {
    selected_.erase(p);
    if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(false);
}

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const {
    return std::vector<NSIndexPath>(selected_.begin(), selected_.end());
}

void UICollectionView::deselectByUser(NSIndexPath p) {
    // A refusal leaves the item selected, and no did-deselect call follows.
    if (delegate_ && !delegate_->collectionViewShouldDeselectItemAtIndexPath(*this, p)) return;
    deselectItemAtIndexPathAnimated(p, false);
    if (delegate_) delegate_->collectionViewDidDeselectItemAtIndexPath(*this, p);
}

// Returns whether the item took the tap, not whether it is selected now: a deselection or a
// refusal by the delegate also gives true.
bool UICollectionView::tapItemAtIndexPath(NSIndexPath p) {
    auto keep = weak_from_this().lock(); // the delegate may release the view
    ensureLoaded();
    if (!validPath(p) || !allowsSelection || !userInteractionEnabled) return false;
    if (allowsMultipleSelection && selected_.count(p)) {
        deselectByUser(p);
        return true;
    }
    // Asked before the old items are deselected, so a refusal leaves the selection as it was.
    if (delegate_ && !delegate_->collectionViewShouldSelectItemAtIndexPath(*this, p)) return true;
    // Walks a copy, because deselectByUser erases from selected_ and the delegate may change it
    // too. The tapped item is passed over, so a second tap on it keeps it selected.
    if (!allowsMultipleSelection)
        for (const NSIndexPath& old : std::set<NSIndexPath>(selected_))
            if (old != p) deselectByUser(old);
    selected_.insert(p);
    if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(true);
    if (delegate_) delegate_->collectionViewDidSelectItemAtIndexPath(*this, p);
    return true;
}
