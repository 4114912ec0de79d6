// The window front: clicks, drags and swipes become the taps, scrolls and swipes a finger makes;
// and the front itself runs under Xvfb: one tap, a screenshot, a clean quit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/uikit/TestApplication.h"
#include "simulator/WindowFront.h"
#include "support/TemporaryFolder.h"
#include "support/XvfbChild.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"
#include "uikit/UIColor.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIPickerView.h"
#include "uikit/UITextView.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITapGestureRecognizer.h"
#include "uikit/UITextField.h"
#include "uikit/UIWebView.h"

using namespace testapp;

namespace {
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::string> rows;
    std::vector<long> selected, accessories, deleted;
    long switchRow = -1;
    Ref<UISwitch> rowSwitch;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return (long)rows.size(); }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        auto cell = t.dequeueReusableCellWithIdentifier("r");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("r"));
        cell->textLabel()->setText(rows[(size_t)p.row]);
        cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
        if (p.row == switchRow && !rowSwitch) {
            rowSwitch = std::make_shared<UISwitch>(CGRectMake(150, 8, 0, 0));
            cell->contentView()->addSubview(rowSwitch);
        }
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath p) override { selected.push_back(p.row); }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView&, NSIndexPath p) override {
        accessories.push_back(p.row);
    }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView& t, UITableViewCellEditingStyle, NSIndexPath p) override {
        deleted.push_back(p.row);
        rows.erase(rows.begin() + p.row);
        t.deleteRowsAtIndexPathsWithRowAnimation({p}, UITableViewRowAnimationNone);
    }
};

constexpr CGFloat kTableTop = 64, kRow = 44;

class WindowFrontInput : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->backgroundColor = UIColor::whiteColor();
        for (int i = 0; i < 30; ++i) rows.rows.push_back("Row " + std::to_string(i));
        table = std::make_shared<UITableView>(CGRectMake(0, kTableTop, 320, 300));
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        sw = std::make_shared<UISwitch>(CGRectMake(200, 400, 0, 0));
        window->addSubview(sw);
        window->makeKeyAndVisible();
        table->reloadData();
        window->layoutIfNeeded();
    }
    void TearDown() override {
        resetUIKit();
        if (window) window->removeFromSuperview();
    }
    static CGPoint rowPoint(long row, CGFloat x = 100) { return CGPointMake(x, kTableTop + kRow * (CGFloat)row + kRow / 2); }

    Rows rows;
    Ref<UIWindow> window;
    Ref<UITableView> table;
    Ref<UISwitch> sw;
    WindowFront front;
};
} // namespace

// A click reaches the tap recognizer of the view under it or around it before the view's own
// handling; a control inside keeps its touches.
TEST_F(WindowFrontInput, ClicksGoToTapRecognizersButControlsKeepTheirOwn) {
    auto panel = std::make_shared<UIView>(CGRectMake(0, 380, 320, 100));
    window->addSubview(panel);
    panel->addSubview(sw); // the switch, at (200, 20) in the panel
    sw->setFrame(CGRectMake(200, 20, sw->frame().size.width, sw->frame().size.height));
    std::vector<CGPoint> taps;
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->initWithTargetAction(nullptr, [&](UIGestureRecognizer* r) { taps.push_back(r->locationInView(panel.get())); });
    panel->addGestureRecognizer(tap);
    front.tapAt(CGPointMake(40, 400));
    front.tapAt(CGPointMake(210, 410)); // on the switch
    EXPECT_EQ(taps, (std::vector<CGPoint>{CGPointMake(40, 20)}));
    EXPECT_TRUE(sw->isOn());
    // On a table the recognizer takes the tap instead of the row.
    table->addGestureRecognizer(tap);
    front.tapAt(rowPoint(2));
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_TRUE(rows.selected.empty());
    tap->setEnabled(false);
    front.tapAt(rowPoint(2));
    EXPECT_EQ(rows.selected, std::vector<long>{2});
}

// F12 saves under the first free number, so the pictures of an earlier run stay as they were.
TEST_F(WindowFrontInput, AScreenshotKeyKeepsTheEarlierPictures) {
    TemporaryFolder folder;
    const std::string earlier = folder.write("quillbook-shot-1.png", "an earlier run's picture");
    std::string why;
    EXPECT_EQ(WindowFront::saveScreenshotInto(folder.path(), &why), folder.file("quillbook-shot-2.png")) << why;
    EXPECT_EQ(WindowFront::saveScreenshotInto(folder.path(), &why), folder.file("quillbook-shot-3.png")) << why;
    std::ifstream in(earlier);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier run's picture");
    EXPECT_TRUE(UIImage::imageWithContentsOfFile(folder.file("quillbook-shot-2.png")));
    EXPECT_EQ(WindowFront::saveScreenshotInto(folder.file("gone"), &why), "");
    EXPECT_EQ(why, "cannot write " + folder.file("gone/quillbook-shot-1.png") + ": No such file or directory");
}

TEST_F(WindowFrontInput, ClicksTapRowsAccessoriesAndControls) {
    front.tapAt(rowPoint(2));
    EXPECT_EQ(rows.selected, std::vector<long>{2});
    front.tapAt(rowPoint(3, 302)); // over the detail disclosure button
    EXPECT_EQ(rows.accessories, std::vector<long>{3});
    EXPECT_EQ(rows.selected, std::vector<long>{2});
    front.tapAt(CGPointMake(sw->frame().origin.x + 10, sw->frame().origin.y + 10));
    EXPECT_TRUE(sw->isOn());
    sw->setEnabled(false);
    front.tapAt(CGPointMake(sw->frame().origin.x + 10, sw->frame().origin.y + 10));
    EXPECT_TRUE(sw->isOn()); // a disabled control takes no touch
}

TEST(WindowFrontRows, AControlInARowTakesTheTouchBeforeTheRow) {
    Device::useTemporaryFolder();
    resetUIKit();
    Rows rows;
    rows.rows = {"Anna Berg", "Carl Dahl"};
    rows.switchRow = 1;
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto table = std::make_shared<UITableView>(CGRectMake(0, kTableTop, 320, 300));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->reloadData();
    window->layoutIfNeeded();
    ASSERT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)));
    ASSERT_TRUE(rows.rowSwitch);
    WindowFront front;
    CGRect sw = rows.rowSwitch->frame();
    CGFloat x = rows.rowSwitch->superview()->frame().origin.x + sw.origin.x + 10;
    front.tapAt(CGPointMake(x, kTableTop + kRow + sw.origin.y + 10));
    EXPECT_TRUE(rows.rowSwitch->isOn());
    EXPECT_TRUE(rows.selected.empty());
    front.tapAt(CGPointMake(20, kTableTop + kRow + 22)); // beside the switch: the row
    EXPECT_EQ(rows.selected, std::vector<long>{1});
    resetUIKit();
}

TEST_F(WindowFrontInput, KeysGoToTheFieldThatWasTapped) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 430, 150, 30));
    window->addSubview(field);
    front.typeText("x"); // nobody is first responder yet: nothing happens
    front.tapAt(CGPointMake(20, 445));
    ASSERT_TRUE(field->isFirstResponder());
    front.typeText("Anna");
    front.pressBackspace();
    EXPECT_EQ(field->text(), "Ann");
    front.tapAt(CGPointMake(300, 20)); // the background: editing ends
    EXPECT_FALSE(field->isFirstResponder());
    front.typeText("b");
    EXPECT_EQ(field->text(), "Ann");
}

TEST_F(WindowFrontInput, DragsScrollWithinTheContent) {
    front.dragFromTo(rowPoint(5), CGPointMake(100, rowPoint(5).y - 100));
    EXPECT_EQ(table->contentOffset().y, 100);
    front.tapAt(rowPoint(0)); // the row now under the top of the table
    ASSERT_EQ(rows.selected.size(), 1u);
    EXPECT_EQ(rows.selected[0], 2);
    front.dragFromTo(rowPoint(1), CGPointMake(100, rowPoint(1).y + 1000));
    EXPECT_EQ(table->contentOffset().y, 0);
    front.dragFromTo(rowPoint(6), CGPointMake(100, rowPoint(6).y - 100000));
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y);
}

TEST_F(WindowFrontInput, DragsOverAWebViewScrollItsDocument) {
    std::string html;
    for (int i = 0; i < 60; ++i) html += "<p>Line " + std::to_string(i) + "</p>";
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 100, 320, 200));
    window->addSubview(web);
    web->loadHTMLStringBaseURL(html, std::nullopt);
    runMainLoopUntil([&] { return !web->isLoading(); }, 5);
    auto& scroll = web->scrollView();
    front.dragFromTo(CGPointMake(100, 250), CGPointMake(100, 170));
    EXPECT_EQ(scroll->contentOffset().y, 80);
    EXPECT_EQ(table->contentOffset().y, 0); // the table under it stays
    front.dragFromTo(CGPointMake(100, 120), CGPointMake(100, 290));
    EXPECT_EQ(scroll->contentOffset().y, 0);
    front.dragFromTo(CGPointMake(100, 290), CGPointMake(100, -100000));
    EXPECT_EQ(scroll->contentOffset().y, scroll->contentSize().height - 200);
}

TEST_F(WindowFrontInput, SwipeLeftShowsDeleteAndATapThereDeletes) {
    front.dragFromTo(rowPoint(1, 250), rowPoint(1, 120));
    ASSERT_TRUE(table->swipedRow());
    EXPECT_EQ(table->swipedRow()->row, 1);
    EXPECT_TRUE(rows.selected.empty());
    front.tapAt(rowPoint(1, 300));
    EXPECT_EQ(rows.deleted, std::vector<long>{1});
    EXPECT_EQ(rows.rows[1], "Row 2");
    // A short or steep move is no swipe.
    front.dragFromTo(rowPoint(1, 250), rowPoint(1, 230));
    front.dragFromTo(rowPoint(1, 250), CGPointMake(150, rowPoint(1).y - 120));
    EXPECT_FALSE(table->swipedRow());
}

TEST_F(WindowFrontInput, AnAlertTakesEveryTouch) {
    struct Chooser : UIAlertViewDelegate {
        long clicked = -1;
        void alertViewClickedButtonAtIndex(UIAlertView&, long i) override { clicked = i; }
    } chooser;
    auto alert = UIAlertView::make(std::string("Merge?"), std::string(""), &chooser, std::string("Cancel"), {"OK"});
    alert->show();
    front.tapAt(rowPoint(6)); // under the dimming, outside the box
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(rows.selected.empty());
    CGRect ok = alert->convertRectToView(UIRenderer::overlayButtonFrames(*alert)[1], nullptr);
    front.tapAt(CGPointMake(CGRectGetMidX(ok), CGRectGetMidY(ok)));
    EXPECT_EQ(chooser.clicked, 1);
    EXPECT_FALSE(alert->isVisible());
}

// A sheet grown to show a long title is tapped where its buttons are drawn.
TEST_F(WindowFrontInput, AGrownSheetsButtonsTakeTheirTaps) {
    struct Chooser : UIActionSheetDelegate {
        long clicked = -1;
        void actionSheetClickedButtonAtIndex(UIActionSheet&, long i) override { clicked = i; }
    } chooser;
    const std::string title = "Please backup the Address Book before removing.\nChoose OK to start removing.\n"
                              "It cannot be undone.\nSo take care.";
    for (long button : {0L, 1L, 2L}) {
        auto sheet = UIActionSheet::make(title, &chooser, std::string("Cancel"), std::string("Remove"), {"Keep"});
        sheet->showInView(table.get());
        auto frames = UIRenderer::overlayButtonFrames(*sheet);
        ASSERT_EQ(frames.size(), 3u);
        CGRect f = frames[(size_t)button];
        // The drawn box reaches above the sheet's own frame; the top button lies partly there.
        EXPECT_LT(UIRenderer::actionSheetBoxRect(*sheet).origin.y, 0);
        CGPoint onScreen = CGPointMake(sheet->frame().origin.x + CGRectGetMidX(f), sheet->frame().origin.y + CGRectGetMidY(f));
        front.tapAt(onScreen);
        EXPECT_EQ(chooser.clicked, button);
        EXPECT_FALSE(sheet->isVisible());
    }
}

namespace {
// Two wheels of names, the delegate noting every row it is told of.
struct NameWheels : UIPickerViewDataSource, UIPickerViewDelegate {
    std::vector<std::vector<std::string>> rows{{"None", "All", "Work", "Family", "Football team"}, {"To", "Cc", "Bcc"}};
    std::vector<std::string> told;
    long numberOfComponentsInPickerView(UIPickerView&) override { return (long)rows.size(); }
    long pickerViewNumberOfRowsInComponent(UIPickerView&, long c) override { return (long)rows[(size_t)c].size(); }
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView&, long r, long c) override {
        return rows[(size_t)c][(size_t)r];
    }
    void pickerViewDidSelectRowInComponent(UIPickerView& p, long r, long c) override {
        told.push_back(rows[(size_t)c][(size_t)r]);
        (void)p;
    }
};

// A picker and a date picker over a title field and a notes view, as editors show them.
struct WheelsScreen {
    NameWheels names;
    Ref<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    Ref<UIPickerView> picker = std::make_shared<UIPickerView>(CGRectMake(0, 0, 320, 216));
    Ref<UIDatePicker> due = std::make_shared<UIDatePicker>(CGRectMake(0, 216, 320, 216));
    Ref<UITextView> notes = std::make_shared<UITextView>(CGRectMake(0, 432, 320, 48));
    std::vector<NSDate> dueChanges;
    WheelsScreen() {
        window->backgroundColor = UIColor::whiteColor();
        picker->dataSource = &names;
        picker->delegate = &names;
        due->datePickerMode = UIDatePickerModeDate;
        due->locale = NSLocale::localeWithLocaleIdentifier("en_US");
        due->timeZone = NSTimeZone::timeZoneWithName("UTC");
        due->setDate(NSDate::dateWithTimeIntervalSinceReferenceDate(12 * 3600)); // 2001-01-01, noon
        due->addTargetActionForControlEvents(nullptr, [this](UIControl*) { dueChanges.push_back(due->date()); },
                                             UIControlEventValueChanged);
        notes->setText("Water plants");
        window->addSubview(picker);
        window->addSubview(due);
        window->addSubview(notes);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // The middle of wheel `k` of a picker, `rows` rows from its band, in screen points.
    static CGPoint wheelPoint(UIView& v, size_t k, long rows) {
        CGRect f = UIRenderer::pickerWheelFrames(v)[k];
        return v.convertPointToView(CGPointMake(CGRectGetMidX(f), v.bounds().size.height / 2 + 44 * (CGFloat)rows), nullptr);
    }
    std::string dueText() const {
        NSDateFormatter f;
        f.setDateFormat("yyyy-MM-dd");
        f.setTimeZone(NSTimeZone::timeZoneWithName("UTC"));
        return f.stringFromDate(due->date());
    }
};
} // namespace

// A click on a row above or below the band, a drag and the scroll wheel turn a wheel, and the
// delegate (a date picker's targets) hear of each new row.
TEST(WindowFrontWheels, ClicksDragsAndTheScrollWheelTurnThem) {
    Device::useTemporaryFolder();
    resetUIKit();
    WheelsScreen s;
    WindowFront front;
    front.tapAt(WheelsScreen::wheelPoint(*s.picker, 0, 1));
    EXPECT_EQ(s.picker->selectedRowInComponent(0), 1);
    front.tapAt(WheelsScreen::wheelPoint(*s.picker, 1, 2));
    EXPECT_EQ(s.picker->selectedRowInComponent(1), 2);
    // Up by two rows' height brings the rows two further on; a drag past the end stops there.
    CGPoint at = WheelsScreen::wheelPoint(*s.picker, 0, 0);
    front.dragFromTo(at, CGPointMake(at.x, at.y - 90));
    EXPECT_EQ(s.picker->selectedRowInComponent(0), 3);
    front.dragFromTo(at, CGPointMake(at.x, at.y - 400));
    EXPECT_EQ(s.picker->selectedRowInComponent(0), 4);
    // A drag in short moves turns as far as one long move.
    for (int i = 0; i < 9; ++i) front.dragFromTo(CGPointMake(at.x, at.y + 10 * i), CGPointMake(at.x, at.y + 10 * (i + 1)));
    EXPECT_EQ(s.picker->selectedRowInComponent(0), 2);
    front.scrollWheelAt(at, 1);
    EXPECT_EQ(s.picker->selectedRowInComponent(0), 1);
    front.scrollWheelAt(at, -2);
    EXPECT_EQ(s.picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(s.names.told, (std::vector<std::string>{"All", "Bcc", "Family", "Football team", "Family", "Work", "All", "Family"}));

    // The date picker: month, day and year wheels in the locale's order.
    front.tapAt(WheelsScreen::wheelPoint(*s.due, 1, 1)); // the day below
    EXPECT_EQ(s.dueText(), "2001-01-02");
    front.scrollWheelAt(WheelsScreen::wheelPoint(*s.due, 0, 0), -1); // a month on
    EXPECT_EQ(s.dueText(), "2001-02-02");
    at = WheelsScreen::wheelPoint(*s.due, 2, 0);
    front.dragFromTo(at, CGPointMake(at.x, at.y - 88)); // two years on
    EXPECT_EQ(s.dueText(), "2003-02-02");
    EXPECT_EQ(s.dueChanges.size(), 3u);
    s.due->setEnabled(false);
    front.tapAt(WheelsScreen::wheelPoint(*s.due, 1, 1));
    EXPECT_EQ(s.dueText(), "2003-02-02");
    resetUIKit();
}

// A click on a text view makes it take the keys with the caret where the click was; typing goes
// there, and a click past the end of the text puts the caret at the end.
TEST(WindowFrontText, AClickPutsTheCaretWhereItLands) {
    Device::useTemporaryFolder();
    resetUIKit();
    WheelsScreen s;
    WindowFront front;
    // Between "Water" and " plants", as drawn.
    CGRect caret = UIRenderer::caretRect(*s.notes); // at the end before editing begins
    s.notes->setCaretLocation(5);
    CGRect between = UIRenderer::caretRect(*s.notes);
    ASSERT_LT(between.origin.x, caret.origin.x);
    front.tapAt(s.notes->convertPointToView(CGPointMake(between.origin.x + 1, CGRectGetMidY(between)), nullptr));
    ASSERT_TRUE(s.notes->isFirstResponder());
    EXPECT_EQ(s.notes->selectedRange.location, 5u);
    front.typeText(" the");
    EXPECT_EQ(s.notes->text(), "Water the plants");
    front.tapAt(s.notes->convertPointToView(CGPointMake(300, 20), nullptr));
    front.typeText("!");
    EXPECT_EQ(s.notes->text(), "Water the plants!");
    front.pressBackspace();
    EXPECT_EQ(s.notes->text(), "Water the plants");
    resetUIKit();
}

// Runs inside Xvfb, started by the test below: opens the window over a small screen, clicks
// a row through SDL's event queue, takes a screenshot, closes the window.
// A touch on the section index chooses the title drawn there; on an elision dot, the title
// halfway between the letters around it.
TEST(WindowFrontRows, ATouchOnTheSectionIndexChoosesWhatIsDrawnThere) {
    struct Letters : UITableViewDataSource {
        std::vector<std::string> titles;
        std::vector<long> chosen;
        long numberOfSectionsInTableView(UITableView&) override { return (long)titles.size(); }
        long tableViewNumberOfRowsInSection(UITableView&, long) override { return 1; }
        std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return titles; }
        long tableViewSectionForSectionIndexTitleAtIndex(UITableView&, const std::string&, long index) override {
            chosen.push_back(index);
            return index;
        }
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("r"));
        }
    } letters;
    for (int i = 0; i < 40; ++i) letters.titles.push_back(std::string(1, (char)('!' + i)));
    Device::useTemporaryFolder();
    resetUIKit();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto table = std::make_shared<UITableView>(CGRectMake(0, kTableTop, 320, 300));
    table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44)));
    table->setDataSource(&letters);
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->reloadData();
    window->layoutIfNeeded();
    auto slots = UIRenderer::sectionIndexSlots(*table);
    ASSERT_GE(slots.size(), 3u);
    ASSERT_EQ(slots[1].title, "\u2022");
    WindowFront front;
    for (size_t i : {size_t(0), size_t(1), slots.size() - 1}) {
        CGRect f = slots[i].frame;
        front.tapAt(CGPointMake(CGRectGetMidX(f), kTableTop + CGRectGetMidY(f) - table->contentOffset().y));
        ASSERT_FALSE(letters.chosen.empty());
        EXPECT_EQ(letters.chosen.back(), slots[i].titleIndex) << i;
        table->setContentOffset(CGPointZero);
        window->layoutIfNeeded();
    }
    EXPECT_GT(slots[1].titleIndex, slots[0].titleIndex);
    EXPECT_LT(slots[1].titleIndex, slots[2].titleIndex);
    resetUIKit();
    window->removeFromSuperview();
}

TEST(WindowFrontUnderXvfb, Child) {
    const char* folder = std::getenv("QB_WINDOW_FRONT_CHILD");
    if (!folder) GTEST_SKIP() << "started by WindowFrontUnderXvfb.TapShotAndQuit";
    Device::useTemporaryFolder();
    Rows rows;
    rows.rows = {"Anna Berg", "Carl Dahl", "Eva Fisk"};
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->backgroundColor = UIColor::whiteColor();
    auto table = std::make_shared<UITableView>(CGRectMake(0, kTableTop, 320, 400));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->addSubview(table);
    window->makeKeyAndVisible();
    WindowFrontOptions options;
    options.hidden = false;
    WindowFront front(options);
    std::string error;
    ASSERT_TRUE(front.open(&error)) << error;
    int turn = 0;
    bool shot = false;
    front.onTurn = [&](WindowFront& f) {
        ++turn;
        if (turn == 3) f.postClick(CGPointMake(100, kTableTop + kRow * 1.5));
        if (!rows.selected.empty() && !shot) {
            shot = renderScreenshot(std::string(folder) + "/shot.png");
            f.postClose();
        }
        if (turn > 2000) f.requestQuit(); // never hang CI
    };
    EXPECT_EQ(front.run(), 0);
    EXPECT_EQ(rows.selected, std::vector<long>{1});
    EXPECT_TRUE(shot);
    std::ofstream(std::string(folder) + "/done") << "selected " << rows.selected.size() << "\n";
}

TEST(WindowFrontUnderXvfb, TapShotAndQuit) {
    QB_SKIP_WITHOUT_XVFB();
    TemporaryFolder folder;
    const XvfbChildRun child = runChildUnderXvfb("WindowFrontUnderXvfb.Child", folder);
    const std::string& log = child.log;
    EXPECT_EQ(child.status, 0) << log;
    EXPECT_TRUE(std::filesystem::exists(folder.file("done"))) << log;
    auto img = UIImage::imageWithContentsOfFile(folder.file("shot.png"));
    ASSERT_TRUE(img) << log;
    EXPECT_EQ(img->CGImage()->width(), 640u);
    EXPECT_EQ(img->CGImage()->height(), 960u);
    // The selected row shows in the accent colour: blue dominates in its middle.
    uint32_t p = img->CGImage()->pixel(400, (size_t)((kTableTop + kRow * 1.5) * 2));
    EXPECT_GT((int)(p & 0xff), (int)((p >> 16) & 0xff) + 80) << std::hex << p;
}

// Runs inside Xvfb, started by the test below: a drag and a notch of the scroll wheel over the
// wheels and a click into the notes, then typing, all through SDL's own event queue.
TEST(WindowFrontWheelsUnderXvfb, Child) {
    const char* folder = std::getenv("QB_WINDOW_FRONT_CHILD");
    if (!folder) GTEST_SKIP() << "started by WindowFrontWheelsUnderXvfb.DragWheelClickAndType";
    Device::useTemporaryFolder();
    WheelsScreen s;
    s.notes->setCaretLocation(5);
    const CGRect between = UIRenderer::caretRect(*s.notes);
    s.notes->setCaretLocation(0);
    WindowFrontOptions options;
    WindowFront front(options);
    std::string error;
    ASSERT_TRUE(front.open(&error)) << error;
    int turn = 0;
    front.onTurn = [&](WindowFront& f) {
        ++turn;
        const CGPoint names = WheelsScreen::wheelPoint(*s.picker, 0, 0);
        if (turn == 3) f.postDrag(names, CGPointMake(names.x, names.y - 90), 6);
        if (turn == 6) f.postScrollWheel(WheelsScreen::wheelPoint(*s.due, 0, 0), -1);
        if (turn == 9) f.postClick(s.notes->convertPointToView(CGPointMake(between.origin.x + 1, CGRectGetMidY(between)), nullptr));
        if (turn == 12) f.postText(" the");
        if (turn == 15) f.postClose();
        if (turn > 2000) f.requestQuit(); // never hang CI
    };
    EXPECT_EQ(front.run(), 0);
    std::ofstream(std::string(folder) + "/done") << s.names.told.size() << " " << s.picker->selectedRowInComponent(0) << " "
                                                 << s.dueText() << " " << s.notes->text() << "|"
                                                 << s.notes->selectedRange.location << "\n";
}

TEST(WindowFrontWheelsUnderXvfb, DragWheelClickAndType) {
    QB_SKIP_WITHOUT_XVFB();
    TemporaryFolder folder;
    const XvfbChildRun child = runChildUnderXvfb("WindowFrontWheelsUnderXvfb.Child", folder);
    const std::string& log = child.log;
    EXPECT_EQ(child.status, 0) << log;
    std::ifstream doneFile(folder.file("done"));
    std::string done((std::istreambuf_iterator<char>(doneFile)), std::istreambuf_iterator<char>());
    // Two rows on ("All", then "Work"), a month on, and " the" typed where the click was.
    EXPECT_EQ(done, "2 2 2001-02-01 Water the plants|9\n") << log;
}

namespace {

// Under a virtual display `run` opens the window and still reads a pipe: a piped dump prints the
// screen and a piped quit ends the run.
TEST(WindowFrontUnderXvfb, APipedDumpAndQuitEndTheRun) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        if (std::getenv("QB_REQUIRE_XVFB")) FAIL() << "xvfb-run is not installed (scripts/install-deps installs it)";
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << "the program is not built: " << binary;
    TemporaryFolder folder;
    const std::string cmd = "printf 'dump\\nquit\\ntab \"Groups\"\\n' | timeout 60 xvfb-run -a -s '-screen 0 1024x1024x24' '" +
                            binary + "' run --front window --device '" + folder.file("device") + "' > '" +
                            folder.file("out") + "' 2> '" + folder.file("err") + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream outFile(folder.file("out")), errFile(folder.file("err"));
    const std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "124 is the timeout's: the quit was not read\n" << err;
    EXPECT_NE(out.find("Tabs: "), std::string::npos) << out << err;
    EXPECT_EQ(err.find("using the terminal front"), std::string::npos) << "the window opened: " << err;
}

} // namespace
