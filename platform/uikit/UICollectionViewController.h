#pragma once
// UICollectionViewController: a screen whose view is a collection view laid out by the layout
// it was made with, with itself as data source and delegate (the flow layout's delegate
// too). It loads the items when it first appears and clears the selection every time it
// appears (clearsSelectionOnViewWillAppear).
#include "uikit/UICollectionView.h"
#include "uikit/UICollectionViewFlowLayout.h"
#include "uikit/UIViewController.h"

class UICollectionViewController : public UIViewController,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegateFlowLayout {
public:
    UICollectionViewController() = default;
    ~UICollectionViewController() override;
    // initWithCollectionViewLayout:; init uses a flow layout.
    virtual void initWithCollectionViewLayout(const Ref<UICollectionViewLayout>& layout);
    void init() override;
    const Ref<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }

    // The collection view (loads the view).
    Ref<UICollectionView> collectionView();
    void setCollectionView(const Ref<UICollectionView>& collectionView);
    bool clearsSelectionOnViewWillAppear = true;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // No items unless a screen answers.
    long collectionViewNumberOfItemsInSection(UICollectionView& collectionView, long section) override;
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& collectionView,
                                                                   NSIndexPath indexPath) override;

private:
    Ref<UICollectionViewLayout> layout_;
    bool loadedOnce_ = false;
};
