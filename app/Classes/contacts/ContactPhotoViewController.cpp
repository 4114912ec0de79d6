/*
 * Builds the collection view as the controller's root view and supplies its tiles. loadView makes
 * the layout first, since the view is constructed with it; viewDidLoad registers the tile factory
 * before it attaches the data source, so a dequeue for kCellIdentifier finds a factory.
 */
#include "Classes/contacts/ContactPhotoViewController.h"

#include "Classes/contacts/ContactPhotoCell.h"
#include "uikit/UIScreen.h"

void ContactPhotoViewController::loadView() {
    layout = std::make_shared<ContactPhotoLayout>();
    collectionView = std::make_shared<UICollectionView>(UIScreen::mainScreen().applicationFrame(), layout);
    collectionView->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    setView(collectionView);
}

void ContactPhotoViewController::viewDidLoad() {
    collectionView->registerClassForCellWithReuseIdentifier(
        [](const std::string&) { return std::make_shared<ContactPhotoCell>(CGRectMake(0, 0, 200, 200)); },
        kCellIdentifier);
    collectionView->setDataSource(this);
}

long ContactPhotoViewController::collectionViewNumberOfItemsInSection(UICollectionView&, long) { return 8; }

Ref<UICollectionViewCell> ContactPhotoViewController::collectionViewCellForItemAtIndexPath(UICollectionView& view,
                                                                                          NSIndexPath path) {
    auto cell = std::dynamic_pointer_cast<ContactPhotoCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, path));
    // A cell of another type casts to null and is returned as null. Section 0, item 2 reads "0 -
    // 2".
    if (cell) cell->nameLabel->setText(std::to_string(path.section) + " - " + std::to_string(path.item()));
    return cell;
}
