#pragma once
// UITableView: sections of rows, filled by a data source and steered by a delegate, asking for
// cells only for the rows that show. Row rectangles come from cached cumulative heights.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "uikit/NSIndexPath.h"
#include "uikit/UIScrollView.h"
#include "uikit/UITableViewCell.h"

class UISearchBar;

class UINib;
class UITableView;
class UIFont;

enum UITableViewStyle { UITableViewStylePlain, UITableViewStyleGrouped };
enum UITableViewScrollPosition {
    UITableViewScrollPositionNone,
    UITableViewScrollPositionTop,
    UITableViewScrollPositionMiddle,
    UITableViewScrollPositionBottom,
};
enum UITableViewRowAnimation {
    UITableViewRowAnimationFade,
    UITableViewRowAnimationRight,
    UITableViewRowAnimationLeft,
    UITableViewRowAnimationTop,
    UITableViewRowAnimationBottom,
    UITableViewRowAnimationNone,
    UITableViewRowAnimationMiddle,
    UITableViewRowAnimationAutomatic = 100,
};
// The section index's magnifying glass entry.
inline const char* const UITableViewIndexSearch = "{search}";

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long tableViewNumberOfRowsInSection(UITableView& tableView, long section) = 0;
    virtual Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) = 0;

    virtual long numberOfSectionsInTableView(UITableView& tableView) { (void)tableView; return 1; }
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) {
        (void)tableView; (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView& tableView, long section) {
        (void)tableView; (void)section;
        return std::nullopt;
    }
    // Empty: the table shows no section index.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView& tableView) {
        (void)tableView;
        return {};
    }
    // Without an answer, index entry i goes to section i.
    virtual long tableViewSectionForSectionIndexTitleAtIndex(UITableView& tableView, const std::string& title,
                                                             long index) {
        (void)tableView; (void)title;
        return index;
    }
    virtual bool tableViewCanEditRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
        return true;
    }
    // A data source without this operation offers no swipe to delete and no editing controls.
    virtual void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& tableView,
        UITableViewCellEditingStyle editingStyle, NSIndexPath indexPath);
    virtual bool tableViewCanMoveRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
        return true;
    }
    // A data source without this operation offers no reordering.
    virtual void tableViewMoveRowAtIndexPathToIndexPath(UITableView& tableView, NSIndexPath from, NSIndexPath to);
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath);
    // Without an answer: the table's section header (footer) height when the section has a
    // title or a view, else nothing in a plain table and the small gap in a grouped one.
    virtual CGFloat tableViewHeightForHeaderInSection(UITableView& tableView, long section);
    virtual CGFloat tableViewHeightForFooterInSection(UITableView& tableView, long section);
    virtual Ref<UIView> tableViewViewForHeaderInSection(UITableView& tableView, long section) {
        (void)tableView; (void)section;
        return nullptr;
    }
    virtual Ref<UIView> tableViewViewForFooterInSection(UITableView& tableView, long section) {
        (void)tableView; (void)section;
        return nullptr;
    }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView& tableView, UITableViewCell& cell,
                                                           NSIndexPath indexPath) {
        (void)tableView; (void)cell; (void)indexPath;
    }
    // nullopt: the row is not selected (deselected). Another path selects that row instead.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
    }
    virtual std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(UITableView& tableView,
                                                                           NSIndexPath indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
    }
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
    }
    virtual UITableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UITableView& tableView,
                                                                               NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
        return UITableViewCellEditingStyleDelete;
    }
    virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UITableView& tableView,
                                                                                   NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
        return UIKitLocalizedString("Delete");
    }
    virtual bool tableViewShouldIndentWhileEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
        return true;
    }
    virtual void tableViewWillBeginEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
    }
    virtual void tableViewDidEndEditingRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
    }
    virtual NSIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
        UITableView& tableView, NSIndexPath from, NSIndexPath proposed) {
        (void)tableView; (void)from;
        return proposed;
    }
    // A delegate without an answer (below 0) leaves the level that the data source gave the cell.
    virtual long tableViewIndentationLevelForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
        (void)tableView; (void)indexPath;
        return -1;
    }
};

class UITableView : public UIScrollView {
public:
    explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
    ~UITableView() override;
    UITableViewStyle style() const { return style_; }

    UITableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UITableViewDelegate* delegate);

    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat height);
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat height);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat height);
    UITableViewCellSeparatorStyle separatorStyle = UITableViewCellSeparatorStyleSingleLine;
    Ref<UIColor> separatorColor;
    Ref<UIView> backgroundView;
    long sectionIndexMinimumDisplayRowCount = 0;

    // The search bar a search display shows over this table, its results table; a touch on a
    // row ends its typing, as it ends the typing of a search bar in the table's header.
    std::weak_ptr<UISearchBar> resultsSearchBar;
    const Ref<UIView>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(const Ref<UIView>& view);
    const Ref<UIView>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(const Ref<UIView>& view);

    // Data. Counts are those of the last reload or update, as the platform keeps them.
    void reloadData();
    void reloadRowsAtIndexPathsWithRowAnimation(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void reloadSectionsWithRowAnimation(const std::set<long>& sections, UITableViewRowAnimation animation);
    void reloadSectionIndexTitles();
    long numberOfSections();
    long numberOfRowsInSection(long section);
    // The section index as the data source gave it at the last reload.
    const std::vector<std::string>& sectionIndexTitles();
    // The index shows when there are titles and at least sectionIndexMinimumDisplayRowCount rows.
    bool showsSectionIndex();

    // Updates between beginUpdates and endUpdates (or one alone) are checked against the data
    // source's new counts: every section must hold its old rows plus those inserted minus
    // those deleted. A batch that does not add up is refused: the failure is logged, kept in
    // lastUpdateFailure, given to the failure handler, and the table reloads from its data
    // source so it shows what the data source holds.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPathsWithRowAnimation(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPathsWithRowAnimation(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation animation);
    void insertSectionsWithRowAnimation(const std::set<long>& sections, UITableViewRowAnimation animation);
    void deleteSectionsWithRowAnimation(const std::set<long>& sections, UITableViewRowAnimation animation);
    void moveRowAtIndexPathToIndexPath(NSIndexPath from, NSIndexPath to);
    const std::optional<std::string>& lastUpdateFailure() const { return lastUpdateFailure_; }
    // Called with the table and the failure text of every refused update (tests, automation).
    static inline std::function<void(UITableView&, const std::string&)> updateFailureHandler;

    // Geometry, in the table's content coordinates.
    CGRect rectForSection(long section);
    CGRect rectForHeaderInSection(long section);
    CGRect rectForFooterInSection(long section);
    // Rows of a grouped table are inset from the table's sides by this margin (0 when plain):
    // 10 points on a phone, wider on a tablet once the table is wide enough.
    CGFloat groupedSectionInset() const;
    // A grouped table's section title stands above its group in this font. A title too long
    // for one line is set smaller, then wraps onto up to three lines, and its header grows for
    // them (the default header height); a header of a given height holds the lines that fit.
    static Ref<UIFont> groupedHeaderTitleFont();
    static int groupedHeaderTitleLines(CGFloat headerHeight);
    // The room the title takes over `width` on at most `lines` lines: at least one line's 26.
    static CGFloat groupedHeaderTitleHeight(const std::string& title, CGFloat width, int lines);
    CGRect rectForRowAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    std::vector<NSIndexPath> indexPathsForRowsInRect(CGRect rect);

    // Cells. Only rows that show have cells; the data source is asked for no other row.
    Ref<UITableViewCell> cellForRowAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    std::vector<Ref<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    // Header and footer views of the sections that show, from the delegate.
    Ref<UIView> headerViewForSection(long section);
    Ref<UIView> footerViewForSection(long section);
    // A cell that left the screen under the identifier, made ready by prepareForReuse; else a new
    // cell from a registered interface; else null.
    Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    void registerNibForCellReuseIdentifier(const Ref<UINib>& nib, const std::string& identifier);
    // registerClass:forCellReuseIdentifier:, as a function that makes a cell of the class.
    void registerClassForCellReuseIdentifier(std::function<Ref<UITableViewCell>(const std::string& identifier)> make,
                                             const std::string& identifier);
    // The form that always gives a cell when the identifier is registered; without a
    // registration it logs and gives null.
    Ref<UITableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                       NSIndexPath indexPath);

    void scrollToRowAtIndexPathAtScrollPositionAnimated(NSIndexPath indexPath, UITableViewScrollPosition position,
                                                        bool animated);
    void setContentOffset(CGPoint offset, bool animated = false) override;
    void setFrame(CGRect frame) override;

    // Selection. From code the delegate is not told.
    bool allowsSelection = true;
    bool allowsSelectionDuringEditing = false;
    bool allowsMultipleSelection = false;
    bool allowsMultipleSelectionDuringEditing = false;
    void selectRowAtIndexPathAnimatedScrollPosition(std::optional<NSIndexPath> indexPath, bool animated,
                                                    UITableViewScrollPosition position);
    void deselectRowAtIndexPathAnimated(NSIndexPath indexPath, bool animated);
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;

    // Editing: every row that shows gets the editing control its delegate asks for.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditingAnimated(editing, false); }
    virtual void setEditingAnimated(bool editing, bool animated);
    // The row that shows a swipe's Delete button, if any (the swipe stays open until it ends
    // even if its row went away).
    const std::optional<NSIndexPath>& swipedRow() const { return swipedRow_; }

    // What a person does. Each returns false (and changes nothing) when the table would not
    // react, e.g. a row that does not exist or selection that is off.
    bool tapRowAtIndexPath(NSIndexPath indexPath);
    bool tapAccessoryButtonForRowAtIndexPath(NSIndexPath indexPath);
    // A swipe over the row shows its Delete button (the delegate hears will-begin-editing).
    bool swipeRowAtIndexPath(NSIndexPath indexPath);
    // The Delete button of the swiped row: commits the delete, then did-end-editing.
    bool tapDeleteConfirmationButton();
    // A touch elsewhere hides the Delete button: did-end-editing without a commit.
    bool cancelSwipe();
    // In editing mode, the row's minus (then Delete) or plus control: commits that style.
    bool tapEditingControlForRowAtIndexPath(NSIndexPath indexPath);
    // In editing mode, drags the row by its reorder control.
    bool dragRowAtIndexPathToIndexPath(NSIndexPath from, NSIndexPath to);
    // A tap on entry `index` of the section index: scrolls to the section the data source names.
    bool tapSectionIndexTitleAtIndex(long index);

    // Called by the data source's default bodies: the operation the table asked for is not
    // implemented by this data source.
    void noteUnimplementedDataSourceOperation() { unimplementedCalled_ = true; }

    void layoutSubviews() override;

private:
    struct Section {
        long rows = 0;
        CGFloat headerHeight = 0;
        CGFloat footerHeight = 0;
        CGFloat top = 0;                // of the header, in content coordinates
        std::vector<CGFloat> rowTops;   // rows + 1 cumulative offsets from the first row's top
        CGFloat height() const { return headerHeight + rowTops.back() + footerHeight; }
    };
    struct PendingUpdates {
        std::set<long> insertedSections, deletedSections;
        std::set<NSIndexPath> insertedRows, deletedRows; // inserted: new paths; deleted: old paths
        std::vector<std::pair<NSIndexPath, NSIndexPath>> moves;
        std::set<long> reloadedSections;
        std::set<NSIndexPath> reloadedRows; // old paths
    };

    void ensureLoaded();
    void loadCounts();
    void rebuildGeometry();
    void computeSectionHeights(long s);
    bool validPath(NSIndexPath p) const;
    void discardCell(const Ref<UITableViewCell>& cell);
    void discardAllCells();
    void updateVisibleCells();
    void configureCell(UITableViewCell& cell, NSIndexPath path);
    CGFloat defaultHeaderHeight(long section, bool footer);
    void applyUpdates(PendingUpdates updates);
    std::optional<std::string> checkUpdates(const PendingUpdates& u, const std::vector<long>& newRows) const;
    void failUpdate(const std::string& failure);
    void selectByUser(NSIndexPath path);
    void deselectByUser(NSIndexPath path);
    bool multipleSelectionNow() const { return editing_ ? allowsMultipleSelectionDuringEditing : allowsMultipleSelection; }
    bool dataSourceImplements(const std::function<void()>& call);
    void placeHeaderFooterViews();
    void endSwipe();
    void keepOffsetInContent();

    friend class UITableViewDelegate;

    UITableViewStyle style_;
    UITableViewDataSource* dataSource_ = nullptr;
    UITableViewDelegate* delegate_ = nullptr;
    CGFloat rowHeight_ = 44;
    CGFloat sectionHeaderHeight_;
    CGFloat sectionFooterHeight_;
    Ref<UIView> tableHeaderView_;
    Ref<UIView> tableFooterView_;

    bool loaded_ = false;
    bool geometryValid_ = false;
    std::vector<Section> sections_;
    std::vector<std::string> indexTitles_;
    CGFloat sectionsTop_ = 0;

    std::map<NSIndexPath, Ref<UITableViewCell>> visible_;
    std::map<long, Ref<UIView>> headerViews_, footerViews_;
    std::unordered_map<std::string, std::vector<Ref<UITableViewCell>>> reusePool_;
    std::unordered_map<std::string, Ref<UINib>> registeredNibs_;
    std::unordered_map<std::string, std::function<Ref<UITableViewCell>(const std::string&)>> registeredClasses_;
    std::set<NSIndexPath> selected_;
    bool editing_ = false;
    std::optional<NSIndexPath> swipeStart_; // set while a swipe's Delete button is up
    std::optional<NSIndexPath> swipedRow_;  // where that row is now (none once it went away)
    int updateDepth_ = 0;
    PendingUpdates pending_;
    std::optional<std::string> lastUpdateFailure_;
    bool unimplementedCalled_ = false;
    bool inLayout_ = false;
};
