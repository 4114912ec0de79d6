#pragma once
// CalendarViewController: a sketch of a week view. One section of 25 drawn rows, the first
// headed by the weekday names; a pinch on one of the first 23 rows stretches or shrinks it
// (never below the uniform height). It shows no events and changes nothing.
#include <optional>
#include <vector>
#include "Classes/events/SectionInfo.h"
#include "foundation/Ref.h"
#include "uikit/NSIndexPath.h"
#include "uikit/UIPinchGestureRecognizer.h"
#include "uikit/UITableViewController.h"

class CalendarViewController : public UITableViewController {
public:
    // The rows and how many of them keep a height of their own.
    static constexpr long kNumberOfRows = 25;
    static constexpr long kStoredHeights = 23;
    static constexpr CGFloat kDefaultRowHeight = 78;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    bool canBecomeFirstResponder() const override { return true; }

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The pinch recognizer's action.
    void handlePinch(UIPinchGestureRecognizer& pinchRecognizer);
    // Sets the row's stored height to `scale` times the height it had when the pinch began
    // (at least the uniform height, whole points) and updates the table's row heights without
    // animation; then reloads the table in every case.
    void updateForPinchScaleAtIndexPath(CGFloat scale, std::optional<NSIndexPath> indexPath);

    std::vector<Ref<SectionInfo>> sectionInfoArray;
    std::optional<NSIndexPath> pinchedIndexPath;
    CGFloat initialPinchHeight = 0;
    long uniformRowHeight = 0;
    long openSectionIndex = 0;
    Ref<UIPinchGestureRecognizer> pinchRecognizer;

private:
    // The section's info, or null for a section without one.
    SectionInfo* infoForSection(long section) const;
};
