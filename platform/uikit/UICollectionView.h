#pragma once
// UICollectionView: items in sections placed by a layout object, filled by a data source and
// steered by a delegate; cells only for the items that show, with reuse queues.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "uikit/NSIndexPath.h"
#include "uikit/UICollectionViewCell.h"
#include "uikit/UICollectionViewLayout.h"
#include "uikit/UIScrollView.h"

class UINib;
class UICollectionView;

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual long collectionViewNumberOfItemsInSection(UICollectionView& collectionView, long section) = 0;
    virtual Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& collectionView,
                                                                           NSIndexPath indexPath) = 0;
    virtual long numberOfSectionsInCollectionView(UICollectionView& collectionView) { (void)collectionView; return 1; }
    // A header or footer the layout asks for; null shows nothing.
    virtual Ref<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView& collectionView, const std::string& kind, NSIndexPath indexPath) {
        (void)collectionView; (void)kind; (void)indexPath;
        return nullptr;
    }
};

class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool collectionViewShouldHighlightItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; return true; }
    virtual void collectionViewDidHighlightItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; }
    virtual void collectionViewDidUnhighlightItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; }
    virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; }
    virtual bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; return true; }
    virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView& v, NSIndexPath p) { (void)v; (void)p; }
};

class UICollectionView : public UIScrollView {
public:
    UICollectionView(CGRect frame, const Ref<UICollectionViewLayout>& layout);
    ~UICollectionView() override;

    const Ref<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(const Ref<UICollectionViewLayout>& layout);
    UICollectionViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UICollectionViewDataSource* dataSource);
    UICollectionViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UICollectionViewDelegate* delegate);
    Ref<UIView> backgroundView;

    // Reuse. Cells and supplementary views are made by a registered function (a class) or
    // interface when none waits in the queue.
    using CellMaker = std::function<Ref<UICollectionViewCell>(const std::string& identifier)>;
    using ViewMaker = std::function<Ref<UICollectionReusableView>(const std::string& identifier)>;
    void registerClassForCellWithReuseIdentifier(CellMaker make, const std::string& identifier);
    void registerNibForCellWithReuseIdentifier(const Ref<UINib>& nib, const std::string& identifier);
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(ViewMaker make, const std::string& kind,
                                                                    const std::string& identifier);
    void registerNibForSupplementaryViewOfKindWithReuseIdentifier(const Ref<UINib>& nib, const std::string& kind,
                                                                  const std::string& identifier);
    // Null (and a log line) when nothing is registered under the identifier.
    Ref<UICollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(const std::string& identifier,
                                                                                 NSIndexPath indexPath);
    Ref<UICollectionReusableView> dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
        const std::string& kind, const std::string& identifier, NSIndexPath indexPath);

    // Data: counts are those of the last reload.
    void reloadData();
    long numberOfSections();
    long numberOfItemsInSection(long section);
    // Item and section changes re-read the data source; the cells that stay keep showing
    // (their items are asked for again only when they are reloaded or new).
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) { (void)paths; dataChanged(); }
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths) { (void)paths; dataChanged(); }
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths);
    void insertSections(const std::set<long>& sections) { (void)sections; dataChanged(); }
    void deleteSections(const std::set<long>& sections) { (void)sections; dataChanged(); }
    void reloadSections(const std::set<long>& sections);
    // Runs the updates, then lays out again; an empty batch is a plain re-layout.
    void performBatchUpdatesCompletion(const std::function<void()>& updates, const std::function<void(bool)>& completion);

    // What shows.
    std::vector<Ref<UICollectionViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    Ref<UICollectionViewCell> cellForItemAtIndexPath(NSIndexPath indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell* cell);
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point);
    Ref<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath indexPath);
    Ref<UICollectionReusableView> supplementaryViewOfKindAtIndexPath(const std::string& kind, NSIndexPath indexPath);
    void scrollToItemAtIndexPathAnimated(NSIndexPath indexPath, bool animated);

    // Selection; from code the delegate is not told.
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    void selectItemAtIndexPathAnimated(std::optional<NSIndexPath> indexPath, bool animated);
    void deselectItemAtIndexPathAnimated(NSIndexPath indexPath, bool animated);
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;

    // A person's tap on an item: should-select, deselection of the other item (single
    // selection), did-select; with multiple selection a tap on a selected item deselects it.
    bool tapItemAtIndexPath(NSIndexPath indexPath);

    void setFrame(CGRect frame) override;
    void setContentOffset(CGPoint offset, bool animated = false) override;
    void layoutSubviews() override;

private:
    void ensureLoaded();
    void loadCounts();
    void dataChanged();
    void updateVisible();
    void enqueue(const std::string& key, const Ref<UICollectionReusableView>& view);
    void discardAll();
    bool validPath(NSIndexPath p) const;
    void deselectByUser(NSIndexPath p);
    static std::string supplementaryKey(const std::string& kind, const std::string& identifier) {
        return kind + "\n" + identifier;
    }

    Ref<UICollectionViewLayout> layout_;
    UICollectionViewDataSource* dataSource_ = nullptr;
    UICollectionViewDelegate* delegate_ = nullptr;
    bool loaded_ = false;
    std::vector<long> counts_;
    std::map<NSIndexPath, Ref<UICollectionViewCell>> visible_;
    std::map<std::pair<std::string, NSIndexPath>, Ref<UICollectionReusableView>> visibleSupplementary_;
    std::unordered_map<std::string, std::vector<Ref<UICollectionReusableView>>> queues_;
    std::unordered_map<std::string, CellMaker> cellMakers_;
    std::unordered_map<std::string, ViewMaker> viewMakers_;
    std::set<NSIndexPath> selected_;
    bool inLayout_ = false;
};
