// The busy overlays, the switching of conflicting controls and the tab guard.
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "LaunchFixture.h"
#include "Classes/MyUtilities.h"
#include "coregraphics/CGContext.h"
#include "uikit/UIActivityIndicatorView.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"

namespace {

// Each test launches the app through the fixture, calls the application delegate directly or taps
// through UIAutomation, and then reads the live views, so what is compared is the state on the
// screen and not a record of calls. The helpers compare frames within 1e-9, colours by value, and
// an overlay's place by its being the last subview of the window. Showing is paired with hiding,
// and disabling with enabling, because several checks run more than once on one launch and the
// later round must start from a restored screen.
void expectFrame(CGRect actual, CGRect expected, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what;
}

// A missing colour on either side gives false, even when both are missing. An EXPECT_TRUE around
// this therefore also fails for a view whose colour was never set.
bool sameColor(const Ref<UIColor>& a, const Ref<UIColor>& b) { return a && b && a->isEqual(*b); }

// Subviews are drawn in order, so the last one lies over the others. The empty check has to come
// first, since back() on an empty list is undefined.
bool isOnTopOfWindow(QuillbookAppDelegate& app, const Ref<UIView>& overlay) {
    return !app.window->subviews().empty() && app.window->subviews().back() == overlay;
}

class OverlayTest : public LaunchFixture {};

TEST_F(OverlayTest, TheSpinnerCoversTheWindowWithOneCentredWheel) {
    for (DeviceIdiom idiom : {DeviceIdiom::Phone, DeviceIdiom::Tablet}) {
        // The idiom is set before launch(), so the window whose bounds are read below belongs to
        // this device kind.
        Device::current().setIdiom(idiom);
        QuillbookAppDelegate& app = launch();
        const CGRect b = app.window->bounds();
        app.showActivityViewer();
        app.showActivityViewer(); // twice: still one wheel
        ASSERT_TRUE(isOnTopOfWindow(app, app.activityView));
        expectFrame(app.activityView->frame(), CGRectMake(0, 0, b.size.width, b.size.height), "overlay");
        EXPECT_DOUBLE_EQ(app.activityView->alpha, 0.5);
        EXPECT_TRUE(sameColor(app.activityView->backgroundColor, UIColor::blackColor()));
        ASSERT_EQ(app.activityView->subviews().size(), 1u);
        // The wheel is held here so that it can still be asked whether it spins after the overlay
        // has been hidden.
        auto wheel = std::dynamic_pointer_cast<UIActivityIndicatorView>(app.activityView->subviews()[0]);
        ASSERT_NE(wheel, nullptr);
        // The wheel is 24 by 24, so its origin is the window's centre less 12 each way: a window
        // of 320 by 480 puts it at (148, 228).
        expectFrame(wheel->frame(), CGRectMake(b.size.width / 2 - 12, b.size.height / 2 - 12, 24, 24), "wheel");
        EXPECT_EQ(wheel->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleWhite);
        // With all four margins flexible, a resized overlay shares the change between opposite
        // sides and the wheel stays centred.
        EXPECT_EQ(wheel->autoresizingMask, (unsigned)(UIViewAutoresizingFlexibleLeftMargin |
                                                      UIViewAutoresizingFlexibleRightMargin |
                                                      UIViewAutoresizingFlexibleTopMargin |
                                                      UIViewAutoresizingFlexibleBottomMargin));
        EXPECT_TRUE(wheel->isAnimating());
        app.hideActivityViewer();
        EXPECT_EQ(app.activityView->superview(), nullptr);
        EXPECT_FALSE(wheel->isAnimating());
        app.hideActivityViewer(); // not shown: nothing happens
        EXPECT_EQ(app.activityView->superview(), nullptr);
    }
}

// One launch serves two rounds of show and hide. The second round proves that the overlay is set
// up afresh: two subviews and not four, the bar back at zero and the label back at its first text,
// although the first round left both changed.
TEST_F(OverlayTest, TheProgressOverlayHoldsABarAtZeroAndOneLabelEachTime) {
    struct Case {
        DeviceIdiom idiom;
        double W, H;
        // Whether the bar's background is expected to be clear; on the tablet it must be something
        // else.
        bool clearBar;
    };
    for (const Case& c : {Case{DeviceIdiom::Phone, 320, 480, true}, Case{DeviceIdiom::Tablet, 768, 1024, false}}) {
        Device::current().setIdiom(c.idiom);
        QuillbookAppDelegate& app = launch();
        for (int merge = 0; merge < 2; ++merge) {
            app.showProgressViewer(app.theMergeViewController.get());
            ASSERT_TRUE(isOnTopOfWindow(app, app.activityView_1));
            EXPECT_DOUBLE_EQ(app.activityView_1->alpha, 0.5);
            EXPECT_TRUE(sameColor(app.activityView_1->backgroundColor, UIColor::blackColor()));
            ASSERT_EQ(app.activityView_1->subviews().size(), 2u) << "merge " << merge;
            auto bar = std::dynamic_pointer_cast<UIProgressView>(app.activityView_1->subviews()[0]);
            auto label = std::dynamic_pointer_cast<UILabel>(app.activityView_1->subviews()[1]);
            // Both casts must have succeeded before the lines below use the pointers.
            ASSERT_TRUE(bar && label);
            EXPECT_EQ(bar->progress(), 0.0f) << "merge " << merge;
            EXPECT_EQ(bar->tag, 1000);
            EXPECT_EQ(bar->progressViewStyle, UIProgressViewStyleDefault);
            EXPECT_EQ(sameColor(bar->backgroundColor, UIColor::clearColor()), c.clearBar);
            // The frames are fractions of the window with a fixed height of 24. On 320 by 480 the
            // bar is at (60.8, 158.4) and 192 wide; the label starts at y 124.8 and ends at 148.8,
            // which leaves 9.6 above the bar.
            expectFrame(bar->frame(), CGRectMake(0.19 * c.W, 0.33 * c.H, 0.6 * c.W, 24), "bar");
            expectFrame(label->frame(), CGRectMake(0.19 * c.W, 0.26 * c.H, 0.7 * c.W, 24), "label");
            EXPECT_EQ(label->text(), "Please wait ...");
            ASSERT_NE(label->font, nullptr);
            EXPECT_TRUE(label->font->isBold());
            EXPECT_EQ(label->font->pointSize(), 22);
            EXPECT_TRUE(sameColor(label->textColor, UIColor::blackColor()));
            EXPECT_TRUE(sameColor(label->backgroundColor, UIColor::clearColor()));
            // The merge job moves the bar and the label, then ends.
            bar->setProgress(0.5f);
            // Left behind on purpose: if the next show kept the old label, the second round would
            // read this percentage instead of the plain text.
            label->setText("Please wait ... 50%");
            app.hideProgressViewer(app.theMergeViewController.get());
            EXPECT_EQ(app.activityView_1->superview(), nullptr);
        }
    }
}

// A screen's progress label shows its whole text, percentage included: set smaller first, then
// wrapped onto a second line above; and the spinner over it stands beside the label instead of
// on the bar.
TEST_F(OverlayTest, AProgressLabelShowsItsPercentageAndTheSpinnerKeepsOffTheBar) {
    for (DeviceIdiom idiom : {DeviceIdiom::Phone, DeviceIdiom::Tablet}) {
        SCOPED_TRACE(idiom == DeviceIdiom::Phone ? "phone" : "tablet");
        Device::current().setIdiom(idiom);
        QuillbookAppDelegate& app = launch();
        closeWelcome();
        ASSERT_TRUE(UIAutomation::tapTab("Merge"));
        auto& merge = *app.theMergeViewController;
        // No job runs in this test, so the bar and the label are brought into view by hand; the
        // renderer is asked for the label's text further down.
        merge.progressBar->setHidden(false);
        merge.progressLabel->setHidden(false);
        // The frame before any text is set is the measure for the bottom edge and the height of
        // each case, and for the restored label at the end.
        const CGRect part = merge.progressLabel->frame();
        struct Case {
            std::string text;
            int lines;
        } cases[] = {
            {"Please wait ... 85%", 1},
            {"お待ちください ... 100%", 1},
            {"Please wait, comparing contacts ... 85%", idiom == DeviceIdiom::Phone ? 2 : 1},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.text);
            MyUtilities::setProgressLabelText(*merge.progressLabel, k.text);
            const CGRect f = merge.progressLabel->frame();
            // Only the bottom edge is fixed. A label that needs a second line grows upwards, so it
            // cannot cover the bar beneath it.
            EXPECT_EQ(CGRectGetMaxY(f), CGRectGetMaxY(part)) << "the label's bottom stays over the bar";
            // This checks both directions: one line must keep the original height, and two lines
            // must change it.
            EXPECT_EQ(f.size.height == part.size.height, k.lines == 1);
            // The spinner is shown after the text is set, so its place is judged against the frame
            // which that text produced.
            app.showActivityViewer();
            // A recording context keeps what was drawn as records, so the test can ask whether a
            // text was cut and how it was broken into lines, which pixels would not tell.
            auto rec = CGContext::createRecording(app.window->bounds().size);
            UIRenderer::renderWindow(rec.get(), *app.window);
            const CGDrawingRecord* drawn = nullptr;
            for (const auto& r : rec->records())
                if (r.kind == CGDrawingRecord::Kind::Text && r.wholeText == k.text) drawn = &r;
            ASSERT_TRUE(drawn);
            EXPECT_FALSE(drawn->cut) << drawn->text;
            // A record may carry no line list for an unwrapped text, so an empty list counts as
            // one line.
            EXPECT_EQ(std::max<size_t>(1, drawn->lines.size()), (size_t)k.lines);
            // The overlay starts at the window's origin, so the wheel's frame can be read as
            // window coordinates. The bar lies deeper in the view tree and is converted to the
            // window, which is what the null view stands for.
            const CGRect wheel = app.activityView->subviews()[0]->frame();
            EXPECT_FALSE(CGRectIntersectsRect(wheel, merge.progressBar->convertRectToView(merge.progressBar->bounds(), nullptr)));
            EXPECT_FALSE(CGRectIntersectsRect(wheel, drawn->rect));
            app.hideActivityViewer();
        }
        // The short text must give back the first frame exactly, so the size taken for a long text
        // does not stick to the label.
        MyUtilities::setProgressLabelText(*merge.progressLabel, "Please wait ...");
        EXPECT_EQ(merge.progressLabel->frame(), part);
    }
}

// The screen that starts the job keeps its own buttons and tab, while the other screens lose
// theirs. Each case names the caller and says which of the two cleaning screens stays enabled.
TEST_F(OverlayTest, AJobSwitchesOffTheControlsThatCouldStartAnother) {
    QuillbookAppDelegate& app = launch();
    auto dup = app.theDuplicatesCleanerTableViewController;
    auto merge = app.theMergeViewController;
    struct Case {
        const char* name;
        UIViewController* caller;
        bool dupControls, mergeControls;
    };
    for (const Case& c : {Case{"Duplicates job", dup.get(), true, false},
                          Case{"Merge job", merge.get(), false, true}}) {
        app.disableButtons(c.caller);
        EXPECT_EQ(dup->findButton->enabled, c.dupControls) << c.name;
        EXPECT_EQ(dup->cleanButton->enabled, c.dupControls) << c.name;
        EXPECT_EQ(dup->tabBarItem()->enabled, c.dupControls) << c.name;
        EXPECT_EQ(merge->findButton->enabled, c.mergeControls) << c.name;
        EXPECT_EQ(merge->cleanButton->enabled, c.mergeControls) << c.name;
        EXPECT_EQ(merge->tabBarItem()->enabled, c.mergeControls) << c.name;
        // These four tabs belong to neither caller, so they must be off in both cases.
        for (UIViewController* tab : std::vector<UIViewController*>{
                 app.myAllContactsController.get(), app.theGroupViewController.get(),
                 app.theAllEventViewController.get(), app.theEventTableViewController.get()})
            EXPECT_FALSE(tab->tabBarItem()->enabled) << c.name << " " << tab->tabBarItem()->displayTitle();
        EXPECT_TRUE(screenShows("Delete Events (disabled)")) << UIAutomation::screenText();
        app.enableButtons(c.caller);
        app.enableButtons(c.caller); // already on: nothing changes
        // This goes through the tab bar's whole list and not just the tabs named above, so a tab
        // that was switched off and forgotten shows up here.
        for (const auto& tab : app.MyTabBarController->viewControllers())
            EXPECT_TRUE(tab->tabBarItem()->enabled) << c.name << " " << tab->tabBarItem()->displayTitle();
        EXPECT_TRUE(dup->findButton->enabled && merge->cleanButton->enabled) << c.name;
    }
}

TEST_F(OverlayTest, NoTabOpensWhileAJobRuns) {
    QuillbookAppDelegate& app = launch();
    // The welcome is closed first, so that the refused taps below are put down to the running job
    // and not to an alert in the way.
    closeWelcome();
    app.disableButtons(app.theDuplicatesCleanerTableViewController.get());
    // Taken after the controls are disabled: a refused tap must also leave the selection where it
    // was, not merely return false.
    UIViewController* shown = app.MyTabBarController->selectedViewController();
    for (const std::string& title : kElevenTabTitles) {
        EXPECT_FALSE(UIAutomation::tapTab(title)) << title;
        EXPECT_EQ(app.MyTabBarController->selectedViewController(), shown) << title;
    }
    EXPECT_FALSE(UIAutomation::tapTab("More"));
    app.enableButtons(app.theDuplicatesCleanerTableViewController.get());
    // The same kind of tap works once the controls are back, which ties the refusals above to
    // disableButtons.
    EXPECT_TRUE(UIAutomation::tapTab("Merge"));
    // The tab holds the navigation controller around the merge screen, so that is what the tab bar
    // reports as selected.
    EXPECT_EQ(app.MyTabBarController->selectedViewController(), app.theMergeViewController->navigationController());
    EXPECT_TRUE(UIAutomation::tapTab("Help"));
}

} // namespace
