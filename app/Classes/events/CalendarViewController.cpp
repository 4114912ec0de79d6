#include "Classes/events/CalendarViewController.h"
#include <cmath>
#include "Classes/events/GViewForCell.h"
#include "uikit/UIApplication.h"

void CalendarViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    uniformRowHeight = long(kDefaultRowHeight);
    pinchRecognizer = std::make_shared<UIPinchGestureRecognizer>();
    // The table may outlive the screen (someone else may hold it): the pinch then does nothing.
    pinchRecognizer->initWithTargetAction(this, [weakSelf = weak_from_this(), this](UIGestureRecognizer* r) {
        if (auto alive = weakSelf.lock()) handlePinch(static_cast<UIPinchGestureRecognizer&>(*r));
    });
    tableView()->addGestureRecognizer(pinchRecognizer);
}

void CalendarViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    auto table = tableView();
    long sections = numberOfSectionsInTableView(*table);
    if ((long)sectionInfoArray.size() != sections) {
        std::vector<Ref<SectionInfo>> infos;
        for (long s = 0; s < sections; ++s) {
            auto info = std::make_shared<SectionInfo>();
            info->open = false;
            for (long row = 0; row < kStoredHeights; ++row)
                info->insertObjectInRowHeightsAtIndex(kDefaultRowHeight, info->countOfRowHeights());
            infos.push_back(info);
        }
        sectionInfoArray = std::move(infos);
    }
}

bool CalendarViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) { return true; }

unsigned CalendarViewController::supportedInterfaceOrientations() { return UIInterfaceOrientationMaskAll; }

void CalendarViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation) {
    if (auto table = tableView()) table->reloadData();
}

long CalendarViewController::numberOfSectionsInTableView(UITableView&) { return 1; }

long CalendarViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return kNumberOfRows; }

SectionInfo* CalendarViewController::infoForSection(long section) const {
    if (section < 0 || section >= (long)sectionInfoArray.size()) return nullptr;
    return sectionInfoArray[size_t(section)].get();
}

CGFloat CalendarViewController::tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath indexPath) {
    if (SectionInfo* info = infoForSection(indexPath.section); info && indexPath.row >= 0)
        if (auto height = info->objectInRowHeightsAtIndex(NSUInteger(indexPath.row))) return *height;
    return CGFloat(uniformRowHeight);
}

Ref<UITableViewCell> CalendarViewController::tableViewCellForRowAtIndexPath(UITableView& table, NSIndexPath indexPath) {
    static const std::string kCellIdentifier = "Cell";
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    // A reused cell still holds the drawn row of the row it showed before; drawn twice, an old
    // title row would put the weekday names over this one.
    std::vector<Ref<UIView>> old = cell->contentView()->subviews();
    for (auto& v : old)
        if (dynamic_cast<GViewForCell*>(v.get())) v->removeFromSuperview();
    CGRect cellBounds = cell->bounds();
    auto row = std::make_shared<GViewForCell>(
        CGRectMake(cellBounds.origin.x, cellBounds.origin.y, view()->bounds().size.width, cellBounds.size.height));
    // The cell takes the row's height after it is made; the drawing follows it.
    row->autoresizingMask = UIViewAutoresizingFlexibleHeight;
    row->forTitle = indexPath.row == 0;
    cell->contentView()->addSubview(row);
    return cell;
}

void CalendarViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) {}

void CalendarViewController::handlePinch(UIPinchGestureRecognizer& pinch) {
    switch (pinch.state()) {
    case UIGestureRecognizerStateBegan: {
        auto table = tableView();
        pinchedIndexPath = table->indexPathForRowAtPoint(pinch.locationInView(table.get()));
        SectionInfo* info = pinchedIndexPath ? infoForSection(pinchedIndexPath->section) : nullptr;
        std::optional<CGFloat> stored;
        if (info && pinchedIndexPath->row >= 0) stored = info->objectInRowHeightsAtIndex(NSUInteger(pinchedIndexPath->row));
        // A row without a stored height (and a pinch outside every row) changes nothing.
        if (!stored) {
            pinchedIndexPath.reset();
            return;
        }
        initialPinchHeight = *stored;
        updateForPinchScaleAtIndexPath(pinch.scale(), pinchedIndexPath);
        break;
    }
    case UIGestureRecognizerStateChanged: updateForPinchScaleAtIndexPath(pinch.scale(), pinchedIndexPath); break;
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: pinchedIndexPath.reset(); break;
    case UIGestureRecognizerStatePossible:
    case UIGestureRecognizerStateFailed: break;
    }
}

void CalendarViewController::updateForPinchScaleAtIndexPath(CGFloat scale, std::optional<NSIndexPath> indexPath) {
    auto table = tableView();
    if (indexPath && indexPath->section != NSNotFound && indexPath->row != NSNotFound) {
        CGFloat newHeight = std::round(std::max(scale * initialPinchHeight, kDefaultRowHeight));
        SectionInfo* info = infoForSection(indexPath->section);
        if (info && indexPath->row >= 0 &&
            info->replaceObjectInRowHeightsAtIndexWithObject(NSUInteger(indexPath->row), newHeight)) {
            bool animationsEnabled = UIView::areAnimationsEnabled();
            UIView::setAnimationsEnabled(false);
            table->beginUpdates();
            table->endUpdates();
            UIView::setAnimationsEnabled(animationsEnabled);
        }
    }
    table->reloadData();
}
