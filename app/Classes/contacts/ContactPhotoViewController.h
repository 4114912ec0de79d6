#pragma once
// A strip of eight contact tiles in a collection view with the zooming, snapping layout; each
// tile reads "section - item". No screen opens it.
#include "Classes/contacts/ContactPhotoLayout.h"
#include "uikit/UICollectionView.h"
#include "uikit/UIViewController.h"

class ContactPhotoViewController : public UIViewController, public UICollectionViewDataSource {
public:
    static constexpr const char* kCellIdentifier = "CONTACT_PHOTO_CELL";

    Ref<UICollectionView> collectionView;
    Ref<ContactPhotoLayout> layout;

    void loadView() override;
    void viewDidLoad() override;
    long collectionViewNumberOfItemsInSection(UICollectionView& collectionView, long section) override;
    Ref<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView& collectionView,
                                                                   NSIndexPath indexPath) override;
};
