/*
 * Shows rows in sections, making cells for the rows in view and keeping discarded ones for reuse.
 * Counts come from the data source (loadCounts), heights from the delegate or the table's defaults
 * (rebuildGeometry), and updateVisibleCells turns both into cells at layout; loaded_ and
 * geometryValid_ tell which step must run again. Batch updates gather in pending_ until the
 * outermost endUpdates, which checks them against the data source's new counts and then moves
 * cells, selection and swipe to their new paths. The tap, swipe and drag methods act as a person
 * would and consult the delegate.
 */
#include "uikit/UITableView.h"
#include "uikit/UISearchBar.h"
#include <algorithm>
#include "foundation/NSLog.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UINib.h"

namespace {
// Counted per reuse identifier, not for the whole table: discardCell compares it with the length
// of one identifier's queue.
constexpr size_t kReuseQueueLimit = 64;
} // namespace

// Default bodies that tell the table the data source lacks the operation.
void UITableViewDataSource::tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView,
    UITableViewCellEditingStyle, NSIndexPath) {
    // The operation returns nothing, so this call is how dataSourceImplements learns that no
    // override ran. An override that also calls this base body would count as missing.
    tableView.noteUnimplementedDataSourceOperation();
}

void UITableViewDataSource::tableViewMoveRowAtIndexPathToIndexPath(UITableView& tableView, NSIndexPath, NSIndexPath) {
    tableView.noteUnimplementedDataSourceOperation();
}

// The three default heights hand back the table's own values, so a delegate that overrides none of
// them gives the same layout as having no delegate.
CGFloat UITableViewDelegate::tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath) {
    return tableView.rowHeight();
}

CGFloat UITableViewDelegate::tableViewHeightForHeaderInSection(UITableView& tableView, long section) {
    return tableView.defaultHeaderHeight(section, false);
}

CGFloat UITableViewDelegate::tableViewHeightForFooterInSection(UITableView& tableView, long section) {
    return tableView.defaultHeaderHeight(section, true);
}

// The style decides the starting heights of section headers and footers: 22 points in a plain
// table, 10 in a grouped one, where the value serves as the gap around sections without titles.
UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style),
      sectionHeaderHeight_(style == UITableViewStylePlain ? 22 : 10),
      sectionFooterHeight_(style == UITableViewStylePlain ? 22 : 10) {}

UITableView::~UITableView() = default;

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    // Cells, selection and a swipe belong to the old data source's rows.
    discardAllCells();
    // Paths mean nothing in another data source, so a selected path kept here would mark an
    // unrelated row.
    selected_.clear();
    swipeStart_.reset();
    swipedRow_.reset();
    dataSource_ = dataSource;
    // The new counts are read on the next use or layout, not here, so the data source need not be
    // ready to answer at the moment it is set.
    loaded_ = false;
    setNeedsLayout();
}

// Unlike setDataSource this has no early return: setting the same delegate again makes the table
// ask for all heights anew. The scroll view part keeps its own pointer to the delegate and must be
// given the same one.
void UITableView::setDelegate(UITableViewDelegate* delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setRowHeight(CGFloat h) { rowHeight_ = h; geometryValid_ = false; setNeedsLayout(); }
void UITableView::setSectionHeaderHeight(CGFloat h) { sectionHeaderHeight_ = h; geometryValid_ = false; setNeedsLayout(); }
void UITableView::setSectionFooterHeight(CGFloat h) { sectionFooterHeight_ = h; geometryValid_ = false; setNeedsLayout(); }

void UITableView::setTableHeaderView(const Ref<UIView>& view) {
    // The old view is taken out only while it is still a child of this table; if it has since been
    // put into another view, it stays there.
    if (tableHeaderView_ && tableHeaderView_->superview() == this) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    // The header's height is where the first section starts, so a new header shifts every section
    // down or up.
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setTableFooterView(const Ref<UIView>& view) {
    if (tableFooterView_ && tableFooterView_->superview() == this) tableFooterView_->removeFromSuperview();
    tableFooterView_ = view;
    if (view) addSubview(view);
    geometryValid_ = false;
    setNeedsLayout();
}

void UITableView::setFrame(CGRect frame) {
    // Heights can depend on the width, since a grouped header's title wraps to it, and the content
    // size holds the width too. A change of height alone only alters which rows show, which the
    // layout pass handles without asking for heights again.
    bool widthChanged = frame.size.width != this->frame().size.width;
    UIScrollView::setFrame(frame);
    if (widthChanged) geometryValid_ = false;
    setNeedsLayout();
}

// Scrolling brings other rows into view, and the layout pass is what makes their cells and retires
// those that left.
void UITableView::setContentOffset(CGPoint offset, bool animated) {
    UIScrollView::setContentOffset(offset, animated);
    setNeedsLayout();
}

// ---- Counts and geometry ----

void UITableView::loadCounts() {
    // Set before the data source is asked, so that a data source calling numberOfSections or
    // numberOfRowsInSection from its own callbacks does not start the loading over and recurse.
    // During loading such calls see the counts read so far.
    loaded_ = true;
    geometryValid_ = false;
    sections_.clear();
    indexTitles_.clear();
    if (!dataSource_) return;
    // Negative counts are taken as 0, here and for rows; the sizes below are unsigned and a
    // negative number would turn into a huge one.
    long n = std::max(0L, dataSource_->numberOfSectionsInTableView(*this));
    sections_.resize(size_t(n));
    for (long s = 0; s < n; s++)
        sections_[size_t(s)].rows = std::max(0L, dataSource_->tableViewNumberOfRowsInSection(*this, s));
    indexTitles_ = dataSource_->sectionIndexTitlesForTableView(*this);
}

// Counts must come before geometry, because loadCounts marks the geometry as out of date. Methods
// that use sections_ for positions call this first.
void UITableView::ensureLoaded() {
    if (!loaded_) loadCounts();
    if (!geometryValid_) rebuildGeometry();
}

// Works out a header's or footer's height when no one gives one. A plain table uses the base
// height if there is a title or a view and 0 otherwise; a grouped table keeps at least the base
// height as spacing. The delegate is asked for a view only when there is no title.
CGFloat UITableView::defaultHeaderHeight(long section, bool footer) {
    bool hasTitle = false, hasView = false;
    if (dataSource_) {
        hasTitle = footer ? dataSource_->tableViewTitleForFooterInSection(*this, section).has_value()
                          : dataSource_->tableViewTitleForHeaderInSection(*this, section).has_value();
    }
    if (!hasTitle && delegate_) {
        hasView = footer ? delegate_->tableViewViewForFooterInSection(*this, section) != nullptr
                         : delegate_->tableViewViewForHeaderInSection(*this, section) != nullptr;
    }
    CGFloat base = footer ? sectionFooterHeight_ : sectionHeaderHeight_;
    if (style_ == UITableViewStylePlain) return hasTitle || hasView ? base : 0;
    if (!hasTitle) return base;
    if (footer) return base + 30;
    // The title's width is the table's width less the section inset on both sides and 20 more. A
    // 320 point wide table with an inset of 10 leaves 280; a title that fits the minimum height of
    // 26 then gives a header of 10 + 4 + 26 = 40 with the default base height.
    const CGFloat width = bounds().size.width - 2 * groupedSectionInset() - 20;
    return base + 4 + groupedHeaderTitleHeight(*dataSource_->tableViewTitleForHeaderInSection(*this, section), width, 3);
}

Ref<UIFont> UITableView::groupedHeaderTitleFont() { return UIFont::boldSystemFontOfSize(17); }

// Goes the other way from a header's height to the number of title lines it can hold, counted at
// the smallest size the font may shrink to. The tiny addition keeps a quotient that should be a
// whole number, such as 2, from being floored to 1 by rounding; the result stays within 1 to 3.
int UITableView::groupedHeaderTitleLines(CGFloat headerHeight) {
    const Ref<UIFont> f = groupedHeaderTitleFont();
    const CGFloat small = f->fontWithSize(UIRenderer::smallestFittingSize(f->pointSize()))->lineHeight();
    return std::clamp((int)std::floor((headerHeight - 4) / small + 1e-6), 1, 3);
}

CGFloat UITableView::groupedHeaderTitleHeight(const std::string& title, CGFloat width, int lines) {
    // Without any width there is nothing to fit the text into, so the minimum height is returned.
    // This happens while the table has no frame yet.
    if (width <= 0) return 26;
    return std::max<CGFloat>(26, std::ceil(UIRenderer::fitText(title, groupedHeaderTitleFont(), width, lines).size.height));
}

void UITableView::computeSectionHeights(long s) {
    Section& sec = sections_[size_t(s)];
    sec.headerHeight = delegate_ ? delegate_->tableViewHeightForHeaderInSection(*this, s) : defaultHeaderHeight(s, false);
    sec.footerHeight = delegate_ ? delegate_->tableViewHeightForFooterInSection(*this, s) : defaultHeaderHeight(s, true);
    // rowTops holds one entry more than there are rows: the top of each row, counted from the end
    // of the header, and last the height of all rows together. Rows of 44 and 60 points give 0,
    // 44, 104. A section without rows still has the single entry 0, so rowTops.back() works there.
    sec.rowTops.assign(size_t(sec.rows) + 1, 0);
    CGFloat y = 0;
    for (long r = 0; r < sec.rows; r++) {
        sec.rowTops[size_t(r)] = y;
        // A negative height counts as 0, so the tops never decrease; the binary searches that find
        // rows by position depend on that order.
        y += std::max<CGFloat>(0, delegate_ ? delegate_->tableViewHeightForRowAtIndexPath(*this, {s, r}) : rowHeight_);
    }
    sec.rowTops[size_t(sec.rows)] = y;
}

void UITableView::rebuildGeometry() {
    // Marked valid before the heights are asked for: a delegate that calls back for a rectangle
    // goes through ensureLoaded, which would otherwise begin this rebuild again and never end.
    geometryValid_ = true;
    CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    sectionsTop_ = y;
    for (long s = 0; s < long(sections_.size()); s++) {
        computeSectionHeights(s);
        // Section tops are in content coordinates and start below the table's header view, while
        // rowTops are relative to their section, so a row's position is the sum of section top,
        // header height and row top.
        sections_[size_t(s)].top = y;
        y += sections_[size_t(s)].height();
    }
    if (tableFooterView_) y += tableFooterView_->frame().size.height;
    // The scroll view needs the full height to know how far it can scroll, so everything that
    // clamps an offset has to run after this.
    setContentSize(CGSizeMake(bounds().size.width, y));
}

long UITableView::numberOfSections() {
    if (!loaded_) loadCounts();
    return long(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) {
    if (!loaded_) loadCounts();
    if (section < 0 || section >= long(sections_.size())) return 0;
    return sections_[size_t(section)].rows;
}

const std::vector<std::string>& UITableView::sectionIndexTitles() {
    if (!loaded_) loadCounts();
    return indexTitles_;
}

// The index shows only when there are titles and the rows of all sections together reach the
// minimum count.
bool UITableView::showsSectionIndex() {
    if (sectionIndexTitles().empty()) return false;
    long total = 0;
    for (auto& sec : sections_) total += sec.rows;
    return total >= sectionIndexMinimumDisplayRowCount;
}

// Checks against the counts the table holds now and does not load them, so callers call
// ensureLoaded first. checkUpdates relies on this: during an update sections_ still has the old
// counts, which are the ones deleted and reloaded rows refer to.
bool UITableView::validPath(NSIndexPath p) const {
    return p.section >= 0 && p.section < long(sections_.size()) && p.row >= 0 &&
           p.row < sections_[size_t(p.section)].rows;
}

CGRect UITableView::rectForSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= long(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(section)];
    return CGRectMake(0, s.top, bounds().size.width, s.height());
}

CGRect UITableView::rectForHeaderInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= long(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(section)];
    return CGRectMake(0, s.top, bounds().size.width, s.headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= long(sections_.size())) return CGRectZero;
    const Section& s = sections_[size_t(section)];
    // The last entry of rowTops is the height of all rows, so the footer begins right after the
    // last one.
    return CGRectMake(0, s.top + s.headerHeight + s.rowTops.back(), bounds().size.width, s.footerHeight);
}

// The margin on each side of a grouped table's rows; plain tables have none. Phones and tables
// narrower than 400 points use 10. On a pad it is 6% of the width, held between 31 and 45: a width
// of 600 gives 36, 768 would give about 46 and gets 45, and 400 would give 24 and gets 31.
CGFloat UITableView::groupedSectionInset() const {
    if (style_ != UITableViewStyleGrouped) return 0;
    CGFloat width = bounds().size.width;
    if (width <= 20) return 0;
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiomPad || width < 400) return 10;
    return std::max<CGFloat>(31, std::min<CGFloat>(45, width * 0.06));
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath p) {
    ensureLoaded();
    if (!validPath(p)) return CGRectZero;
    const Section& s = sections_[size_t(p.section)];
    CGFloat top = s.top + s.headerHeight + s.rowTops[size_t(p.row)];
    CGFloat inset = groupedSectionInset();
    // A row's height is the difference between neighbouring tops, which is why the extra entry at
    // the end of rowTops is needed for the last row.
    return CGRectMake(inset, top, std::max<CGFloat>(0, bounds().size.width - 2 * inset),
                      s.rowTops[size_t(p.row) + 1] - s.rowTops[size_t(p.row)]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().size.width || sections_.empty()) return std::nullopt;
    // The last section that starts at or above the point.
    auto it = std::upper_bound(sections_.begin(), sections_.end(), point.y,
                               [](CGFloat y, const Section& s) { return y < s.top; });
    if (it == sections_.begin()) return std::nullopt;
    --it;
    CGFloat local = point.y - it->top - it->headerHeight;
    // A point on a section's header or footer belongs to no row.
    if (local < 0 || local >= it->rowTops.back()) return std::nullopt;
    // Takes the last row that starts at or above the point. With tops 0, 44, 88 a local y of 44
    // finds the entry 88 and steps back to row 1. A row of zero height is passed over, since the
    // next row starts at the same place.
    auto r = std::upper_bound(it->rowTops.begin(), it->rowTops.end(), local) - it->rowTops.begin() - 1;
    return NSIndexPath{long(it - sections_.begin()), long(r)};
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) {
    ensureLoaded();
    std::vector<NSIndexPath> out;
    rect = CGRectStandardize(rect);
    CGFloat y0 = rect.origin.y, y1 = rect.origin.y + rect.size.height;
    // An empty rectangle touches no row, so a table with no height makes no cells.
    if (y1 <= y0) return out;
    auto it = std::upper_bound(sections_.begin(), sections_.end(), y0,
                               [](CGFloat y, const Section& s) { return y < s.top; });
    // Steps back to the section that holds the upper edge; it began above the rectangle but its
    // rows may reach into it. If the edge lies above the first section, the search starts there.
    if (it != sections_.begin()) --it;
    for (; it != sections_.end() && it->top < y1; ++it) {
        CGFloat rowsTop = it->top + it->headerHeight;
        long s = long(it - sections_.begin());
        // First row whose bottom lies below y0, then every row that starts above y1.
        auto first = std::upper_bound(it->rowTops.begin() + 1, it->rowTops.end(), y0 - rowsTop) - it->rowTops.begin() - 1;
        for (long r = long(first); r < it->rows && rowsTop + it->rowTops[size_t(r)] < y1; r++) {
            if (it->rowTops[size_t(r) + 1] == it->rowTops[size_t(r)]) continue; // zero height rows never show
            out.push_back({s, r});
        }
    }
    return out;
}

// ---- Cells ----

void UITableView::discardCell(const Ref<UITableViewCell>& cell) {
    if (!cell) return;
    if (cell->superview() == this) cell->removeFromSuperview();
    if (!cell->reuseIdentifier()) return;
    // A data source that makes new cells instead of dequeuing would let the queue grow with
    // every reload; a few screens' worth is all that can be reused.
    auto& queue = reusePool_[*cell->reuseIdentifier()];
    if (queue.size() < kReuseQueueLimit) queue.push_back(cell);
}

void UITableView::discardAllCells() {
    for (auto& [path, cell] : visible_) discardCell(cell);
    visible_.clear();
    // Header and footer views are not pooled: they are dropped here and the delegate is asked for
    // them again when their section next shows.
    for (auto& [s, v] : headerViews_) if (v->superview() == this) v->removeFromSuperview();
    for (auto& [s, v] : footerViews_) if (v->superview() == this) v->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();
}

// Looks first for a discarded cell, then for a registered nib, then for a registered class, so a
// nib wins over a class under the same identifier. Only a cell from the queue is told to prepare
// for reuse, as only that one carries an earlier row's content. Null means the data source has to
// make the cell itself.
Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reusePool_.find(identifier);
    if (it != reusePool_.end() && !it->second.empty()) {
        Ref<UITableViewCell> cell = it->second.back();
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto nib = registeredNibs_.find(identifier);
    if (nib != registeredNibs_.end() && nib->second)
        return UINibFirstObjectOfKind<UITableViewCell>(nib->second->instantiateWithOwnerOptions(nullptr));
    auto made = registeredClasses_.find(identifier);
    if (made != registeredClasses_.end()) return made->second(identifier);
    return nullptr;
}

void UITableView::registerClassForCellReuseIdentifier(
    std::function<Ref<UITableViewCell>(const std::string& identifier)> make, const std::string& identifier) {
    // An empty function takes the registration away, just as a null nib does in
    // registerNibForCellReuseIdentifier.
    if (make) registeredClasses_[identifier] = std::move(make);
    else registeredClasses_.erase(identifier);
}

Ref<UITableViewCell> UITableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        NSLogf("UITableView: no cell is registered under the identifier %@ (row %ld of section %ld)", identifier,
               indexPath.row, indexPath.section);
    return cell;
}

void UITableView::registerNibForCellReuseIdentifier(const Ref<UINib>& nib, const std::string& identifier) {
    if (nib) registeredNibs_[identifier] = nib;
    else registeredNibs_.erase(identifier);
}

// Brings a cell in line with the table's state for its row: frame, editing style, indentation,
// selection and Delete button. It runs for new cells, after a batch update and when editing
// changes. The data source must be set when the table is editing; callers keep to this because
// visible_ holds no cells without one.
void UITableView::configureCell(UITableViewCell& cell, NSIndexPath p) {
    const CGRect frame = rectForRowAtIndexPath(p);
    // The index's column, with a margin before it (see UIRenderer::sectionIndexSlots).
    cell.sectionIndexInset =
        showsSectionIndex() ? std::max<CGFloat>(0, CGRectGetMaxX(frame) - (bounds().size.width - 20)) : 0;
    cell.setFrame(frame);
    UITableViewCellEditingStyle style = UITableViewCellEditingStyleNone;
    // A swipe also sets editing_, but then only the swiped row shows its Delete button; testing
    // swipeStart_ keeps the editing controls off every row.
    bool rowEditing = editing_ && !swipeStart_ && dataSource_->tableViewCanEditRowAtIndexPath(*this, p);
    if (rowEditing) {
        style = delegate_ ? delegate_->tableViewEditingStyleForRowAtIndexPath(*this, p) : UITableViewCellEditingStyleDelete;
        cell.shouldIndentWhileEditing = !delegate_ || delegate_->tableViewShouldIndentWhileEditingRowAtIndexPath(*this, p);
    }
    cell.setEditingStyle(style);
    cell.setEditingAnimated(rowEditing, false);
    // A negative level leaves the cell's own indentation as it is.
    if (delegate_)
        if (const long level = delegate_->tableViewIndentationLevelForRowAtIndexPath(*this, p); level >= 0)
            cell.indentationLevel = level;
    cell.setSelectedAnimated(selected_.count(p) > 0, false);
    cell.setShowingDeleteConfirmation(swipedRow_ == p,
        swipedRow_ == p && delegate_ ? delegate_->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, p)
                                     : UIKitLocalizedString("Delete"));
}

void UITableView::updateVisibleCells() {
    // The data source and the delegate are called below and may ask for a cell or the visible
    // rows, which leads back here. The inner call returns at once and sees the cells placed so
    // far, so the loops over visible_ are not disturbed.
    if (inLayout_) return;
    ensureLoaded();
    if (!dataSource_) return;
    inLayout_ = true;
    CGRect b = bounds();
    std::vector<NSIndexPath> paths = indexPathsForRowsInRect(b);
    std::set<NSIndexPath> wanted(paths.begin(), paths.end());
    // Cells that left the view are discarded before new ones are asked for, so the data source can
    // dequeue them at once and scrolling needs few new cells.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.count(it->first)) { ++it; continue; }
        discardCell(it->second);
        it = visible_.erase(it);
    }
    for (const NSIndexPath& p : paths) {
        auto found = visible_.find(p);
        if (found != visible_.end()) {
            // A cell that stays is not configured again, but its row may have moved or changed
            // height, so the frame is always set.
            found->second->setFrame(rectForRowAtIndexPath(p));
            continue;
        }
        Ref<UITableViewCell> cell = dataSource_->tableViewCellForRowAtIndexPath(*this, p);
        // The row stays blank and, since nothing is stored in visible_, the data source is asked
        // again at the next pass.
        if (!cell) {
            NSLogf("UITableView: the data source returned no cell for row %ld of section %ld", p.row, p.section);
            continue;
        }
        configureCell(*cell, p);
        if (delegate_) delegate_->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, p);
        // Rows lie under whatever else the table holds (a bar kept over its rows), as they scroll
        // under it.
        insertSubviewAtIndex(cell, 0);
        // Stored after the delegate's will-display call, so during that call the cell cannot yet
        // be found through visible_.
        visible_[p] = cell;
        // Laid out with the texts just given (a reused cell keeps its frame): accessory views
        // get their place before anyone touches them.
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
    }
    placeHeaderFooterViews();
    inLayout_ = false;
}

void UITableView::placeHeaderFooterViews() {
    CGRect b = bounds();
    if (tableHeaderView_) {
        CGRect f = tableHeaderView_->frame();
        // Only the height of the header's own frame is kept; position and width follow the table.
        // The footer is treated alike and sits at the end of the content.
        tableHeaderView_->setFrame(CGRectMake(0, 0, b.size.width, f.size.height));
    }
    if (tableFooterView_) {
        CGRect f = tableFooterView_->frame();
        tableFooterView_->setFrame(CGRectMake(0, contentSize().height - f.size.height, b.size.width, f.size.height));
    }
    if (!delegate_) return;
    CGFloat y0 = b.origin.y, y1 = b.origin.y + b.size.height;
    // Adds, moves or drops one section's view depending on whether its rectangle touches the
    // visible part. The delegate is asked once when the section comes into view; the view then
    // stays in the map until it scrolls out. A null view is not remembered, so the question is put
    // again at the next pass.
    auto place = [&](std::map<long, Ref<UIView>>& views, long s, CGRect r, bool footer) {
        bool shows = r.size.height > 0 && r.origin.y < y1 && r.origin.y + r.size.height > y0;
        auto it = views.find(s);
        if (!shows) {
            if (it != views.end()) {
                if (it->second->superview() == this) it->second->removeFromSuperview();
                views.erase(it);
            }
            return;
        }
        if (it == views.end()) {
            Ref<UIView> v = footer ? delegate_->tableViewViewForFooterInSection(*this, s)
                                   : delegate_->tableViewViewForHeaderInSection(*this, s);
            if (!v) return;
            it = views.emplace(s, v).first;
            addSubview(v);
        }
        it->second->setFrame(r);
    };
    for (long s = 0; s < long(sections_.size()); s++) {
        place(headerViews_, s, rectForHeaderInSection(s), false);
        place(footerViews_, s, rectForFooterInSection(s), true);
    }
}

void UITableView::layoutSubviews() { updateVisibleCells(); }

// Brings the cells up to date first, so the answer fits the current offset. Null means the row is
// out of view, does not exist, or got no cell from the data source.
Ref<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath p) {
    updateVisibleCells();
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second;
}

// Searches just the cells in view, so a cell already put back into the reuse queue has no path.
std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) {
    updateVisibleCells();
    for (auto& [p, c] : visible_)
        if (c.get() == cell) return p;
    return std::nullopt;
}

std::vector<Ref<UITableViewCell>> UITableView::visibleCells() {
    updateVisibleCells();
    std::vector<Ref<UITableViewCell>> out;
    for (auto& [p, c] : visible_) out.push_back(c);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    updateVisibleCells();
    std::vector<NSIndexPath> out;
    for (auto& [p, c] : visible_) out.push_back(p);
    return out;
}

Ref<UIView> UITableView::headerViewForSection(long section) {
    updateVisibleCells();
    auto it = headerViews_.find(section);
    return it == headerViews_.end() ? nullptr : it->second;
}

Ref<UIView> UITableView::footerViewForSection(long section) {
    updateVisibleCells();
    auto it = footerViews_.find(section);
    return it == footerViews_.end() ? nullptr : it->second;
}

// ---- Reloading ----

// A table that lost rows at the end scrolls back so that it still shows content.
void UITableView::keepOffsetInContent() {
    CGPoint o = contentOffset();
    CGFloat maxY = std::max<CGFloat>(0, maximumContentOffset().y);
    // Calls the scroll view's version directly, which skips the layout request of the table's own
    // override; both callers ask for layout themselves. With a maximum of 400, an offset of 700
    // becomes 400 and one of 300 is left alone.
    if (o.y > maxY) UIScrollView::setContentOffset(CGPointMake(o.x, maxY), false);
}

void UITableView::reloadData() {
    KeepEditingThroughReload keep(*this);
    // Cells go into the reuse queues before the new rows are built, so the same cells can serve
    // again.
    discardAllCells();
    selected_.clear();
    swipedRow_.reset();
    // A reload reads the data source's counts afresh, so changes still waiting in an open batch
    // have nothing left to apply to. With the depth at 0, the endUpdates that belongs to that
    // batch returns without doing anything.
    pending_ = {};
    updateDepth_ = 0;
    loadCounts();
    rebuildGeometry();
    keepOffsetInContent();
    // The rows that show get their cells now, so that hit tests, the view tree and drawing
    // see them before the next layout pass.
    updateVisibleCells();
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableView::reloadSectionIndexTitles() {
    indexTitles_ = dataSource_ ? dataSource_->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
    setNeedsDisplay();
}

// The path names a row as it was before the batch. Its cell is discarded when the update is
// applied and the next layout pass asks for a new one, while its selection is kept.
void UITableView::reloadRowsAtIndexPathsWithRowAnimation(const std::vector<NSIndexPath>& paths,
                                                         UITableViewRowAnimation) {
    beginUpdates();
    for (auto& p : paths) pending_.reloadedRows.insert(p);
    endUpdates();
}

void UITableView::reloadSectionsWithRowAnimation(const std::set<long>& sections, UITableViewRowAnimation) {
    beginUpdates();
    pending_.reloadedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

// ---- Batch updates ----

void UITableView::beginUpdates() {
    // The old counts must be known before the app changes its data, because the update is checked
    // by comparing them with the new ones. Read only at endUpdates, they would already contain the
    // changes.
    if (!loaded_) loadCounts();
    updateDepth_++;
}

// Batches nest: only the outermost end applies the changes. The single operations below use a
// batch of their own, so outside a batch they take effect at once and inside one they wait. An end
// without a begin is ignored.
void UITableView::endUpdates() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // The changes are moved out before being applied, so a callback that starts another batch
    // begins with an empty list.
    PendingUpdates u = std::move(pending_);
    pending_ = {};
    applyUpdates(std::move(u));
}

// Inserted paths name places after the whole batch and deleted paths places before it. The order
// in which the calls were made thus makes no difference. Both are kept in sets, so a path given
// twice counts once.
void UITableView::insertRowsAtIndexPathsWithRowAnimation(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
    beginUpdates();
    pending_.insertedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

void UITableView::deleteRowsAtIndexPathsWithRowAnimation(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation) {
    beginUpdates();
    pending_.deletedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

void UITableView::insertSectionsWithRowAnimation(const std::set<long>& sections, UITableViewRowAnimation) {
    beginUpdates();
    pending_.insertedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void UITableView::deleteSectionsWithRowAnimation(const std::set<long>& sections, UITableViewRowAnimation) {
    beginUpdates();
    pending_.deletedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void UITableView::moveRowAtIndexPathToIndexPath(NSIndexPath from, NSIndexPath to) {
    beginUpdates();
    pending_.moves.emplace_back(from, to);
    endUpdates();
}

namespace {
// Maps positions that survive an update: the k-th survivor among the old positions becomes the
// k-th free position among the new ones (positions taken by insertions are not free).
long nthFree(long k, const std::vector<long>& takenSorted) {
    long n = k;
    for (long t : takenSorted) {
        if (t <= n) n++;
        else break;
    }
    return n;
}
// Counts how many survivors stand before a position, by subtracting the removed ones below it:
// with 1 and 3 removed, position 5 becomes number 3. This number is what nthFree takes as k.
long rankAmongSurvivors(long pos, const std::vector<long>& removedSorted) {
    return pos - long(std::lower_bound(removedSorted.begin(), removedSorted.end(), pos) - removedSorted.begin());
}
} // namespace

// Compares the requested changes with the old counts in sections_ and the data source's new ones,
// and returns the first contradiction as text, or nothing if all agree. It changes nothing, so the
// caller can still fall back to a full reload.
std::optional<std::string> UITableView::checkUpdates(const PendingUpdates& u, const std::vector<long>& newRows) const {
    long oldSections = long(sections_.size()), newSections = long(newRows.size());
    for (long s : u.deletedSections)
        if (s < 0 || s >= oldSections)
            return stringWithFormat("Invalid update: attempt to delete section %ld, but there are only %ld sections before the update",
                                    s, oldSections);
    for (long s : u.insertedSections)
        if (s < 0 || s >= newSections)
            return stringWithFormat("Invalid update: attempt to insert section %ld, but there are only %ld sections after the update",
                                    s, newSections);
    // This also guarantees that the lists of surviving and of not inserted sections built further
    // down have the same length, so that they can be paired by index.
    if (newSections != oldSections + long(u.insertedSections.size()) - long(u.deletedSections.size()))
        return stringWithFormat(
            "Invalid update: invalid number of sections. The number of sections contained in the table view after the "
            "update (%ld) must be equal to the number of sections contained in the table view before the update (%ld), "
            "plus or minus the number of sections inserted or deleted (%ld inserted, %ld deleted).",
            newSections, oldSections, long(u.insertedSections.size()), long(u.deletedSections.size()));
    for (const NSIndexPath& p : u.deletedRows)
        if (!validPath(p))
            return stringWithFormat("Invalid update: attempt to delete row %ld from section %ld, which contains only %ld rows before the update",
                                    p.row, p.section, p.section >= 0 && p.section < oldSections ? sections_[size_t(p.section)].rows : 0L);
    for (const NSIndexPath& p : u.reloadedRows)
        if (!validPath(p))
            return stringWithFormat("Invalid update: attempt to reload row %ld of section %ld, which contains only %ld rows before the update",
                                    p.row, p.section, p.section >= 0 && p.section < oldSections ? sections_[size_t(p.section)].rows : 0L);
    for (const NSIndexPath& p : u.insertedRows)
        if (p.section < 0 || p.section >= newSections || p.row < 0 || p.row >= newRows[size_t(p.section)])
            return stringWithFormat("Invalid update: attempt to insert row %ld into section %ld, but there are only %ld rows in section %ld after the update",
                                    p.row, p.section, p.section >= 0 && p.section < newSections ? newRows[size_t(p.section)] : 0L, p.section);
    for (auto& [from, to] : u.moves) {
        if (!validPath(from) || to.section < 0 || to.section >= newSections || to.row < 0 || to.row >= newRows[size_t(to.section)])
            return stringWithFormat("Invalid update: attempt to move row %s to %s, which does not exist", from.description(), to.description());
    }
    // Every section that stays must hold its old rows plus those inserted minus those deleted.
    std::vector<long> survivors, fresh;
    for (long s = 0; s < oldSections; s++) if (!u.deletedSections.count(s)) survivors.push_back(s);
    for (long s = 0; s < newSections; s++) if (!u.insertedSections.count(s)) fresh.push_back(s);
    // The i-th old section that stays is the i-th new one that was not inserted. For each pair the
    // counts must add up: 3 rows before, 1 inserted and 2 deleted require 2 after. Deleted and
    // inserted sections are left out, so a reloaded section may change its number of rows freely.
    for (size_t i = 0; i < survivors.size(); i++) {
        long os = survivors[i], ns = fresh[i];
        long inserted = 0, deleted = 0, movedIn = 0, movedOut = 0;
        for (auto& p : u.insertedRows) if (p.section == ns) inserted++;
        for (auto& p : u.deletedRows) if (p.section == os) deleted++;
        // A move within one section counts once as out and once as in, so it cancels itself.
        for (auto& [from, to] : u.moves) {
            if (from.section == os) movedOut++;
            if (to.section == ns) movedIn++;
        }
        long before = sections_[size_t(os)].rows, after = newRows[size_t(ns)];
        if (after != before + inserted - deleted + movedIn - movedOut)
            return stringWithFormat(
                "Invalid update: invalid number of rows in section %ld. The number of rows contained in an existing "
                "section after the update (%ld) must be equal to the number of rows contained in that section before "
                "the update (%ld), plus or minus the number of rows inserted or deleted from that section (%ld "
                "inserted, %ld deleted) and plus or minus the number of rows moved into or out of that section (%ld "
                "moved in, %ld moved out).",
                ns, after, before, inserted, deleted, movedIn, movedOut);
    }
    return std::nullopt;
}

// Records and reports the contradiction without throwing. The callers reload the table right
// afterwards, which brings it back in line with the data source.
void UITableView::failUpdate(const std::string& failure) {
    lastUpdateFailure_ = failure;
    NSLog("UITableView: " + failure);
    if (updateFailureHandler) updateFailureHandler(*this, failure);
}

// Asks for the new counts, checks them, maps every old path to its new one and carries cells,
// selection and the swiped row along. sections_ must keep the old counts until that mapping is
// done.
void UITableView::applyUpdates(PendingUpdates u) {
    KeepEditingThroughReload keep(*this);
    if (!dataSource_) return;
    bool empty = u.insertedSections.empty() && u.deletedSections.empty() && u.insertedRows.empty() &&
                 u.deletedRows.empty() && u.moves.empty() && u.reloadedRows.empty() && u.reloadedSections.empty();
    std::vector<long> newRows;
    long n = std::max(0L, dataSource_->numberOfSectionsInTableView(*this));
    for (long s = 0; s < n; s++) newRows.push_back(std::max(0L, dataSource_->tableViewNumberOfRowsInSection(*this, s)));
    // Reloaded sections count as deleted and inserted again.
    for (long s : u.reloadedSections) {
        if (s < 0 || s >= long(sections_.size())) {
            // This is checked here and not in checkUpdates, because the index is about to be
            // entered into both section sets, where the origin of a bad one could no longer be
            // told.
            failUpdate(stringWithFormat("Invalid update: attempt to reload section %ld, but there are only %ld sections",
                                        s, long(sections_.size())));
            reloadData();
            return;
        }
        u.deletedSections.insert(s);
        u.insertedSections.insert(s);
    }
    if (auto failure = checkUpdates(u, newRows)) {
        failUpdate(*failure);
        reloadData();
        return;
    }
    // An empty batch returns only after the check, so a data source whose counts changed without
    // any announced change is still noticed and leads to a reload.
    if (empty) return;

    // Where each old position goes.
    std::vector<long> sectionMap(sections_.size(), -1);
    {
        long k = 0;
        std::vector<long> inserted(u.insertedSections.begin(), u.insertedSections.end());
        // Deleted sections keep -1 and do not use up a number. With three sections, section 0
        // deleted and a new one inserted at 0, old section 1 is survivor 0 and maps to 1, and old
        // section 2 maps to 2.
        for (long s = 0; s < long(sections_.size()); s++)
            if (!u.deletedSections.count(s)) sectionMap[size_t(s)] = nthFree(k++, inserted);
    }
    std::map<long, std::vector<long>> removedRows, takenRows; // old section -> rows; new section -> rows
    for (auto& p : u.deletedRows) removedRows[p.section].push_back(p.row);
    for (auto& p : u.insertedRows) takenRows[p.section].push_back(p.row);
    std::map<NSIndexPath, NSIndexPath> moved;
    for (auto& [from, to] : u.moves) {
        // A move takes its old place away and occupies its new one, so for the other rows it works
        // like a deletion and an insertion.
        removedRows[from.section].push_back(from.row);
        takenRows[to.section].push_back(to.row);
        moved[from] = to;
    }
    // Moves were appended after the sorted rows from the sets, so the lists have to be sorted
    // again for the two helper functions.
    for (auto& [s, v] : removedRows) std::sort(v.begin(), v.end());
    for (auto& [s, v] : takenRows) std::sort(v.begin(), v.end());
    // Gives a row's new path, or nothing if it went away. Moves are looked up first because they
    // name their target directly, even out of a deleted section. With row 1 deleted and a row
    // inserted at 0, old row 3 is survivor 2, and with place 0 taken it lands on 3 again.
    auto map = [&](NSIndexPath p) -> std::optional<NSIndexPath> {
        if (auto m = moved.find(p); m != moved.end()) return m->second;
        if (p.section < 0 || p.section >= long(sectionMap.size()) || sectionMap[size_t(p.section)] < 0) return std::nullopt;
        if (u.deletedRows.count(p)) return std::nullopt;
        long ns = sectionMap[size_t(p.section)];
        long k = rankAmongSurvivors(p.row, removedRows[p.section]);
        return NSIndexPath{ns, nthFree(k, takenRows[ns])};
    };

    std::map<NSIndexPath, Ref<UITableViewCell>> keptCells;
    for (auto& [p, cell] : visible_) {
        auto to = map(p);
        // Cells of reloaded rows are not carried over; the layout pass finds their rows without a
        // cell and asks the data source again.
        if (to && !u.reloadedRows.count(p)) keptCells[*to] = cell;
        else discardCell(cell);
    }
    visible_ = std::move(keptCells);
    std::set<NSIndexPath> keptSelection;
    for (auto& p : selected_)
        if (auto to = map(p)) keptSelection.insert(*to);
    selected_ = std::move(keptSelection);
    if (swipedRow_) {
        // Becomes empty when the swiped row was removed, while swipeStart_ stays set, so the swipe
        // can still be ended properly.
        swipedRow_ = map(*swipedRow_);
    }
    // Section numbers may have shifted, so all header and footer views are dropped and asked for
    // again under their new numbers.
    for (auto& [s, v] : headerViews_) if (v->superview() == this) v->removeFromSuperview();
    for (auto& [s, v] : footerViews_) if (v->superview() == this) v->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();

    sections_.assign(newRows.size(), Section{});
    // Uses the counts that were just checked and does not ask a second time, so the table cannot
    // end up with numbers that differ from the checked ones.
    for (size_t s = 0; s < newRows.size(); s++) sections_[s].rows = newRows[s];
    indexTitles_ = dataSource_->sectionIndexTitlesForTableView(*this);
    rebuildGeometry();
    keepOffsetInContent();
    // Cells that were kept stand at new paths, so frame, editing style and selection must be set
    // for those. Rows that came into view get their cells at the next layout.
    for (auto& [p, cell] : visible_) configureCell(*cell, p);
    setNeedsLayout();
    setNeedsDisplay();
}

// ---- Scrolling ----

void UITableView::scrollToRowAtIndexPathAtScrollPositionAnimated(NSIndexPath p, UITableViewScrollPosition position,
                                                                 bool animated) {
    ensureLoaded();
    if (!validPath(p)) {
        NSLogf("UITableView: cannot scroll to row %ld of section %ld, which does not exist", p.row, p.section);
        return;
    }
    CGRect r = rectForRowAtIndexPath(p);
    CGFloat h = bounds().size.height;
    CGFloat y = contentOffset().y;
    switch (position) {
    case UITableViewScrollPositionTop: y = r.origin.y; break;
    case UITableViewScrollPositionMiddle: y = CGRectGetMidY(r) - h / 2; break;
    case UITableViewScrollPositionBottom: y = CGRectGetMaxY(r) - h; break;
    case UITableViewScrollPositionNone:
        // Scrolls as little as needed. In a view 480 high at offset 100, a row from 600 to 644
        // ends below 580, so the offset becomes 164. The test for the top comes second and so wins
        // for a row taller than the view.
        if (CGRectGetMaxY(r) > y + h) y = CGRectGetMaxY(r) - h;
        if (r.origin.y < y) y = r.origin.y;
        break;
    }
    // Keeps the offset within the content: the first rows cannot be centred and the last ones
    // cannot be brought to the top.
    y = std::clamp<CGFloat>(y, 0, std::max<CGFloat>(0, maximumContentOffset().y));
    setContentOffset(CGPointMake(contentOffset().x, y), animated);
}

// ---- Selection ----

void UITableView::selectRowAtIndexPathAnimatedScrollPosition(std::optional<NSIndexPath> p, bool animated,
                                                             UITableViewScrollPosition position) {
    ensureLoaded();
    if (!p) {
        // Walks over a copy, because each deselection erases from selected_.
        for (auto& s : std::set<NSIndexPath>(selected_)) deselectRowAtIndexPathAnimated(s, animated);
        return;
    }
    if (!validPath(*p)) return;
    if (!multipleSelectionNow()) {
        for (auto& [vp, cell] : visible_) if (vp != *p) cell->setSelectedAnimated(false, animated);
        selected_.clear();
    }
    selected_.insert(*p);
    if (auto it = visible_.find(*p); it != visible_.end()) it->second->setSelectedAnimated(true, animated);
    if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPathAtScrollPositionAnimated(*p, position, animated);
}

void UITableView::deselectRowAtIndexPathAnimated(NSIndexPath p, bool animated) {
    selected_.erase(p);
    if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelectedAnimated(false, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // With several rows selected this is the first in path order, not the one chosen last.
    return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    return std::vector<NSIndexPath>(selected_.begin(), selected_.end());
}

void UITableView::deselectByUser(NSIndexPath p) {
    // The delegate may name another row or return nothing to refuse, in which case the row stays
    // selected.
    std::optional<NSIndexPath> target = delegate_ ? delegate_->tableViewWillDeselectRowAtIndexPath(*this, p) : p;
    if (!target || !selected_.count(*target)) return;
    deselectRowAtIndexPathAnimated(*target, false);
    if (delegate_) delegate_->tableViewDidDeselectRowAtIndexPath(*this, *target);
}

void UITableView::selectByUser(NSIndexPath p) {
    std::optional<NSIndexPath> target = delegate_ ? delegate_->tableViewWillSelectRowAtIndexPath(*this, p) : p;
    // The path may come from the delegate, so it is checked before it is used.
    if (!target || !validPath(*target)) return;
    // The old selection goes before the new one is entered, and through deselectByUser, so the
    // delegate hears of it and may hold on to a row. Again a copy is walked, since rows are erased
    // on the way.
    if (!multipleSelectionNow())
        for (const NSIndexPath& old : std::set<NSIndexPath>(selected_))
            if (old != *target) deselectByUser(old);
    selected_.insert(*target);
    if (auto it = visible_.find(*target); it != visible_.end()) it->second->setSelectedAnimated(true, false);
    // Told last, when selected_ and the cell already show the new state; the delegate can deselect
    // the row right here.
    if (delegate_) delegate_->tableViewDidSelectRowAtIndexPath(*this, *target);
}

// ---- Editing ----

void UITableView::setEditingAnimated(bool editing, bool animated) {
    if (!editing && swipeStart_) {
        endSwipe(); // leaving editing ends a swipe: its Delete button goes away
        return;
    }
    if (editing_ == editing) return;
    editing_ = editing;
    if (swipeStart_) return; // the swiped row alone is editing
    // Selection does not carry over between the modes unless multiple selection allows it.
    if (!selected_.empty() && !multipleSelectionNow()) {
        // Each mode has its own permission to select, so the one for the mode being entered
        // decides whether the selection may stay.
        bool allowed = editing ? allowsSelectionDuringEditing : allowsSelection;
        if (!allowed) {
            for (auto& p : selected_) if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(false);
            selected_.clear();
        }
    }
    for (auto& [p, cell] : visible_) {
        configureCell(*cell, p);
        cell->setEditingAnimated(cell->isEditing(), animated);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// Finds out whether the data source has an optional operation by carrying it out and seeing
// whether the default body reported back. There is no way to ask without performing it, so call
// this only when the operation is really wanted.
bool UITableView::dataSourceImplements(const std::function<void()>& call) {
    unimplementedCalled_ = false;
    call();
    bool implemented = !unimplementedCalled_;
    unimplementedCalled_ = false;
    return implemented;
}

// ---- What a person does ----

bool UITableView::tapRowAtIndexPath(NSIndexPath p) {
    auto keep = weak_from_this().lock(); // the delegate may release the table
    ensureLoaded();
    if (!validPath(p) || !userInteractionEnabled) return false;
    // This tap is used up by hiding the button: it returns true, but no row gets selected.
    if (swipeStart_) return cancelSwipe(); // a tap anywhere first hides the Delete button
    bool allowed = editing_ ? allowsSelectionDuringEditing : allowsSelection;
    if (!allowed) return false;
    // The touch ends the typing in the table's search bar first: the keyboard goes away and the
    // bar's delegate hears that editing ended before the row is selected.
    UISearchBar* bar = dynamic_cast<UISearchBar*>(tableHeaderView_.get());
    // A search bar set for a results table takes precedence over one in this table's own header.
    if (auto results = resultsSearchBar.lock()) bar = results.get();
    if (bar && bar->isFirstResponder()) {
        bar->resignFirstResponder();
        // Ending the typing calls the bar's delegate, which may reload the table with fewer rows,
        // so the path is checked once more.
        if (!validPath(p)) return false;
    }
    // The row is brought into view and given its cell first, so that there is a cell to show as
    // selected and the delegate can fetch it.
    scrollToRowAtIndexPathAtScrollPositionAnimated(p, UITableViewScrollPositionNone, false);
    updateVisibleCells();
    if (multipleSelectionNow() && selected_.count(p)) deselectByUser(p);
    else selectByUser(p);
    return true;
}

bool UITableView::tapAccessoryButtonForRowAtIndexPath(NSIndexPath p) {
    auto keep = weak_from_this().lock(); // the delegate may release the table
    ensureLoaded();
    if (!validPath(p)) return false;
    scrollToRowAtIndexPathAtScrollPositionAnimated(p, UITableViewScrollPositionNone, false);
    Ref<UITableViewCell> cell = cellForRowAtIndexPath(p);
    // Only the standard detail button reports to the delegate. A custom accessory view or another
    // accessory type makes this return false, as does a row that got no cell.
    if (!cell || cell->currentAccessoryView() ||
        cell->currentAccessoryType() != UITableViewCellAccessoryDetailDisclosureButton)
        return false;
    if (delegate_) delegate_->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, p);
    return true;
}

bool UITableView::swipeRowAtIndexPath(NSIndexPath p) {
    auto keep = weak_from_this().lock(); // the delegate may release the table
    ensureLoaded();
    // One swipe at a time, and none while the whole table is in editing mode.
    if (!dataSource_ || !validPath(p) || editing_ || swipeStart_) return false;
    if (!dataSource_->tableViewCanEditRowAtIndexPath(*this, p)) return false;
    UITableViewCellEditingStyle style =
        delegate_ ? delegate_->tableViewEditingStyleForRowAtIndexPath(*this, p) : UITableViewCellEditingStyleDelete;
    if (style != UITableViewCellEditingStyleDelete) return false;
    scrollToRowAtIndexPathAtScrollPositionAnimated(p, UITableViewScrollPositionNone, false);
    // swipeStart_ marks that a swipe is going on and keeps the path it began with; swipedRow_
    // follows the row through batch updates and can become empty. Both are set before the cell is
    // fetched, so a cell made just now is configured with its Delete button.
    swipeStart_ = p;
    swipedRow_ = p;
    editing_ = true;
    if (auto cell = cellForRowAtIndexPath(p)) {
        // A cell that was already in view is not configured again by the fetch, so its button has
        // to be turned on here.
        cell->setShowingDeleteConfirmation(true,
            delegate_ ? delegate_->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, p) : UIKitLocalizedString("Delete"));
    }
    if (delegate_) delegate_->tableViewWillBeginEditingRowAtIndexPath(*this, p);
    return true;
}

// A swipe must be going on, since swipeStart_ is read without a test. The state is cleared before
// the delegate is told, so that it finds the table out of editing and may begin something new.
void UITableView::endSwipe() {
    NSIndexPath started = *swipeStart_;
    std::optional<NSIndexPath> now = swipedRow_;
    swipeStart_.reset();
    swipedRow_.reset();
    editing_ = false;
    if (now)
        if (auto it = visible_.find(*now); it != visible_.end()) it->second->setShowingDeleteConfirmation(false);
    // Reports where the row is now, or where it was at the start if it has been deleted meanwhile.
    if (delegate_) delegate_->tableViewDidEndEditingRowAtIndexPath(*this, now.value_or(started));
}

bool UITableView::tapDeleteConfirmationButton() {
    auto keep = weak_from_this().lock(); // the delegate may release the table
    if (!swipeStart_) return false;
    bool committed = false;
    if (swipedRow_) { // the row may have gone away (a reload) while its button showed
        // Copied because the commit normally deletes the row, which changes swipedRow_ while the
        // data source is still at work.
        NSIndexPath p = *swipedRow_;
        committed = dataSourceImplements([&] {
            dataSource_->tableViewCommitEditingStyleForRowAtIndexPath(*this, UITableViewCellEditingStyleDelete, p);
        });
        if (!committed) NSLog("UITableView: the data source does not commit editing; nothing was deleted");
    }
    // The commit may have ended the swipe itself (setEditing:NO); else it ends here.
    if (swipeStart_) endSwipe();
    return committed;
}

bool UITableView::cancelSwipe() {
    if (!swipeStart_) return false;
    endSwipe();
    return true;
}

bool UITableView::tapEditingControlForRowAtIndexPath(NSIndexPath p) {
    auto keep = weak_from_this().lock(); // the delegate may release the table
    ensureLoaded();
    if (!dataSource_ || !editing_ || swipeStart_ || !validPath(p)) return false;
    if (!dataSource_->tableViewCanEditRowAtIndexPath(*this, p)) return false;
    UITableViewCellEditingStyle style =
        delegate_ ? delegate_->tableViewEditingStyleForRowAtIndexPath(*this, p) : UITableViewCellEditingStyleDelete;
    if (style == UITableViewCellEditingStyleNone) return false;
    // Commits with the row's own style, delete or insert, at once and without the confirmation
    // button that a swipe shows. During a swipe this method refuses.
    return dataSourceImplements([&] { dataSource_->tableViewCommitEditingStyleForRowAtIndexPath(*this, style, p); });
}

bool UITableView::dragRowAtIndexPathToIndexPath(NSIndexPath from, NSIndexPath to) {
    auto keep = weak_from_this().lock(); // the delegate may release the table
    ensureLoaded();
    if (!dataSource_ || !editing_ || !validPath(from)) return false;
    if (!dataSource_->tableViewCanMoveRowAtIndexPath(*this, from)) return false;
    // The destination may be one past the last row of another section.
    if (to.section < 0 || to.section >= long(sections_.size())) return false;
    // Within its own section the row leaves a place, so the last position is one lower. In a
    // section of 3 rows a drag to row 9 ends at 2 if it began there, and at 3, after the last row,
    // if it came from elsewhere.
    long limit = sections_[size_t(to.section)].rows - (to.section == from.section ? 1 : 0);
    to.row = std::clamp(to.row, 0L, std::max(0L, limit));
    if (delegate_) to = delegate_->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(*this, from, to);
    // Dropping a row where it was counts as done, and the data source is not bothered.
    if (to == from) return true;
    if (!dataSourceImplements([&] { dataSource_->tableViewMoveRowAtIndexPathToIndexPath(*this, from, to); }))
        return false;
    // The data source has moved its item; the table follows without asking for counts again.
    sections_[size_t(from.section)].rows--;
    sections_[size_t(to.section)].rows++;
    // Paths between the two places have shifted, so selection and cells are dropped and not
    // mapped; the next layout asks for the cells again.
    selected_.clear();
    for (auto& [p, cell] : visible_) discardCell(cell);
    visible_.clear();
    geometryValid_ = false;
    setNeedsLayout();
    return true;
}

bool UITableView::tapSectionIndexTitleAtIndex(long index) {
    const auto& titles = sectionIndexTitles();
    if (!dataSource_ || index < 0 || index >= long(titles.size())) return false;
    long section = dataSource_->tableViewSectionForSectionIndexTitleAtIndex(*this, titles[size_t(index)], index);
    if (section == NSNotFound || section == -1) return true; // the data source scrolled by itself
    if (section < 0 || section >= numberOfSections()) {
        NSLogf("UITableView: the section index entry %ld (%@) names section %ld, but there are only %ld sections",
               index, titles[size_t(index)], section, numberOfSections());
        return false;
    }
    // Rebuilding the geometry sets the content size that the largest offset is derived from. The
    // order in which the arguments below are evaluated is not fixed, so it has to be ready
    // beforehand.
    ensureLoaded();
    // A section near the end may not fill the view; the offset then stops at the largest one and
    // the section appears lower than the top.
    CGFloat y = std::clamp<CGFloat>(rectForSection(section).origin.y, 0, std::max<CGFloat>(0, maximumContentOffset().y));
    setContentOffset(CGPointMake(contentOffset().x, y), false);
    return true;
}
