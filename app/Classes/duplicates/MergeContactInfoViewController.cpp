/*
 * Shows fixed how-to text in a table with a single row. Initialization builds the read-only text
 * view and fills it with the localized steps; the table callbacks later place that same view in
 * the row's cell. The shared textView member links the two stages, so the text is built once
 * however often the cell is requested.
 */
#include "Classes/duplicates/MergeContactInfoViewController.h"

#include "foundation/NSBundle.h"
#include "uikit/UIColor.h"
#include "uikit/UIDevice.h"
#include "uikit/UIFont.h"
#include "uikit/UIScreen.h"
#include "uikit/UITableViewCell.h"

namespace {

void styleHowToText(UITextView& view) {
    view.textColor = UIColor::blackColor();
    view.font = UIFont::fontWithNameSize("Arial", 18);
    view.backgroundColor = UIColor::whiteColor();
}

} // namespace

void MergeContactInfoViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    setTitle(NSLocalizedString("About"));
    // The width is taken once, at 85 percent of the screen width at that moment: 320 points give
    // 272. A later rotation does not recompute it here.
    textView = std::make_shared<UITextView>(CGRectMake(5, 5, 0.85 * UIScreen::mainScreen().bounds().size.width, 350));
    styleHowToText(*textView);
    textView->editable = false;
    // Each string is also its localization key, including the leading line break that starts a new
    // line, so editing one here changes the key that is looked up.
    static const char* const kSteps[] = {
        "\n1.    Click the Find duplicates button.",
        "\n2.    We'll display the duplicates we've found. You can view the details and \u2018swipe to delete\u2019 any "
        "that you don't want to merge.",
        "\n3.    When you're ready, click Merge button.",
        "\n4.    If you have a large number of duplicates, Merge duplicates first and then repeat step 1-3.",
        "\n5.    Set 'Look for Duplicates' option to Fast, Advanced or Extensive.",
        "\n6.    Swipe to Delete:  To keep a duplicate as it is and remove it from the merge.",
    };
    std::string text = NSLocalizedString("Merging contacts");
    for (const char* step : kSteps) text += NSLocalizedString(step);
    textView->setText(text);
}

bool MergeContactInfoViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad ||
           orientation == UIInterfaceOrientationPortrait;
}

unsigned MergeContactInfoViewController::supportedInterfaceOrientations() {
    // Must agree with shouldAutorotateToInterfaceOrientation: every orientation on a pad, upright
    // portrait alone elsewhere.
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? (unsigned)UIInterfaceOrientationMaskAll
               : (unsigned)UIInterfaceOrientationMaskPortrait;
}

long MergeContactInfoViewController::tableViewNumberOfRowsInSection(UITableView&, long) { return 1; }

Ref<UITableViewCell> MergeContactInfoViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                  NSIndexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    // A reused cell may already hold the view, and then nothing is added. A view has one
    // superview, so adding it to another cell moves it there.
    if (textView && textView->superview() != cell->contentView().get()) cell->contentView()->addSubview(textView);
    return cell;
}

// Leaves room for the text view built at initialization, which ends at 5 + 350 = 355 points.
CGFloat MergeContactInfoViewController::tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) { return 400; }

void MergeContactInfoViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) {}

// Replaces the member as well as returning it, so the caller and this controller share the new
// view.
Ref<UITextView> MergeContactInfoViewController::create_UITextView() {
    textView = std::make_shared<UITextView>(CGRectMake(0, 0, 100, 380));
    styleHowToText(*textView);
    textView->returnKeyType = UIReturnKeyDefault;
    textView->keyboardType = UIKeyboardTypeDefault;
    return textView;
}
