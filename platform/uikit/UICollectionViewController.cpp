/*
 * Runs a screen around one collection view, from making its layout to clearing its selection. The
 * layout is stored at init, and loadView builds the view with it and points the view back at this
 * controller. The first appearance then loads the items, once per controller.
 */
#include "uikit/UICollectionViewController.h"
#include "uikit/UIScreen.h"

UICollectionViewController::~UICollectionViewController() {
    // The view may be shared and outlive this object, and it holds plain pointers back. Each is
    // cleared only if it still points here, so a data source or delegate set by someone else
    // stays.
    if (auto view = std::dynamic_pointer_cast<UICollectionView>(viewIfLoaded())) {
        if (view->dataSource() == this) view->setDataSource(nullptr);
        if (view->delegate() == this) view->setDelegate(nullptr);
    }
}

void UICollectionViewController::initWithCollectionViewLayout(const Ref<UICollectionViewLayout>& layout) {
    UIViewController::initWithNibNameBundle(std::nullopt, nullptr);
    layout_ = layout ? layout : std::make_shared<UICollectionViewFlowLayout>();
}

void UICollectionViewController::init() { initWithCollectionViewLayout(nullptr); }

void UICollectionViewController::loadView() {
    // Covers a controller on which no init was run.
    if (!layout_) layout_ = std::make_shared<UICollectionViewFlowLayout>();
    auto view = std::make_shared<UICollectionView>(UIScreen::mainScreen().applicationFrame(), layout_);
    view->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    view->setDataSource(this);
    view->setDelegate(this);
    setView(view);
}

Ref<UICollectionView> UICollectionViewController::collectionView() {
    return std::dynamic_pointer_cast<UICollectionView>(view());
}

void UICollectionViewController::setCollectionView(const Ref<UICollectionView>& collectionView) {
    // Keeps collectionViewLayout() in step with the view handed in; null leaves the stored layout
    // alone.
    if (collectionView) layout_ = collectionView->collectionViewLayout();
    setView(collectionView);
}

void UICollectionViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto view = collectionView();
    if (!view) return;
    if (!loadedOnce_) {
        loadedOnce_ = true;
        view->reloadData();
    }
    // The paths come back by value, so deselecting cannot disturb the loop.
    if (clearsSelectionOnViewWillAppear)
        for (const NSIndexPath& p : view->indexPathsForSelectedItems()) view->deselectItemAtIndexPathAnimated(p, animated);
}

long UICollectionViewController::collectionViewNumberOfItemsInSection(UICollectionView&, long) { return 0; }

Ref<UICollectionViewCell> UICollectionViewController::collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath) {
    return std::make_shared<UICollectionViewCell>();
}
