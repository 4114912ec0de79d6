// The drawn row view and its cell: what each row kind draws (read from a recording of the
// drawing calls), the check buttons and the selections, and the row cell's mark.
#include <algorithm>
#include "app/Classes/AddressBookFixture.h"
#include "Classes/ContactWrapper.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/ViewForCell.h"
#include "coregraphics/CGContext.h"
#include "eventkit/EKEvent.h"
#include "foundation/Device.h"
#include "foundation/NSDateFormatter.h"
#include "uikit/UIFont.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIImage.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIScreen.h"
#include "uikit/UIStringDrawing.h"
#include "uikit/UITableView.h"
#include "uikit/UITableViewCell.h"

namespace {

// Holds its own copy of the records, so it can be read after the context is gone. The filters keep
// the drawing order, which the tests rely on: the name is the first text and the groups line, if
// there is one, the second.
struct Drawing {
    std::vector<CGDrawingRecord> records;
    std::vector<CGDrawingRecord> texts() const {
        std::vector<CGDrawingRecord> t;
        for (const auto& r : records)
            if (r.kind == CGDrawingRecord::Kind::Text) t.push_back(r);
        return t;
    }
    std::vector<CGDrawingRecord> images() const {
        std::vector<CGDrawingRecord> t;
        for (const auto& r : records)
            if (r.kind == CGDrawingRecord::Kind::Image) t.push_back(r);
        return t;
    }
};

// Makes the recording the current context while the view draws, so that drawing calls which take
// no context land in it, and pops it afterwards to keep later drawing out. Drawing also changes
// the view itself: it places buttons, sets the background and can replace the row kind. Tests that
// check those things therefore call this first and read the view afterwards.
Drawing draw(ViewForCell& view) {
    auto context = CGContext::createRecording(view.bounds().size);
    UIGraphicsPushContext(context.get());
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    return {context->records()};
}

// The titles of the buttons the row shows (the check buttons by their names).
std::vector<std::string> buttonsShown(const ViewForCell& view) {
    // The names come in the order of the subviews, so comparing them with a list also checks the
    // order in which the buttons were added.
    std::vector<std::string> out;
    for (const auto& v : view.subviews()) out.push_back(v->accessibilityText());
    return out;
}

class RowView : public AddressBookFixture {
protected:
    // Builds a 320 by 50 row for a contact with the id 7. Its list of groups is left unset, so a
    // row made here draws only its name until a test assigns that list. The kind and the mark are
    // set before the wrapper is handed over.
    Ref<ViewForCell> row(const std::string& name, int kind, bool checked = false) {
        auto v = std::make_shared<ViewForCell>(CGRectMake(0, 0, 320, 50));
        auto w = std::make_shared<ContactWrapper>();
        w->sortAndDisplayName = name;
        w->personId = 7;
        w->checkedForGroup = checked;
        v->typeOfCell = kind;
        v->setContactWrapper(w);
        return v;
    }
    // The buttons' places are fractions of the screen's width, not of the row's, so the expected
    // frames are worked out from this.
    const CGFloat W = UIScreen::mainScreen().bounds().size.width;
};

TEST_F(RowView, AContactRowDrawsItsNameTheGroupsLineAndTheCheckImage) {
    ABRecordRef a = group("A"), b = group("B");
    auto v = row("Anna Berg", 1, true);
    // Two groups are needed to see the separators: each name gets a blank in front, so the line
    // begins with one too.
    v->theContactWrapper()->ListOfGroupsBelongTo = std::vector<ABRecordRef>{a, b};
    Drawing d = draw(*v);
    auto texts = d.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Anna Berg");
    EXPECT_EQ(texts[0].fontSize, 18);
    // This is the width the text is fitted to, not the width its letters take up; "Anna Berg"
    // needs less than 220.
    EXPECT_EQ(texts[0].width, 220);
    EXPECT_EQ(texts[0].rect.origin.x, 10);
    EXPECT_NEAR(texts[0].rect.origin.y, 8, 1);
    EXPECT_EQ(texts[0].color, (std::array<CGFloat, 4>{0, 0, 0, 1}));
    EXPECT_EQ(texts[1].text, " A B") << "a blank before each group's name";
    EXPECT_EQ(texts[1].fontSize, 12);
    EXPECT_EQ(texts[1].width, 130);
    EXPECT_EQ(texts[1].rect.origin.x, 10);
    EXPECT_NEAR(texts[1].rect.origin.y, 34, 1);
    // Only a rough range is checked here; the exact grey of one third is compared in the test of
    // every text.
    EXPECT_LT(texts[1].color[0], 0.5) << "dark grey";
    EXPECT_GT(texts[1].color[0], 0.1);
    auto images = d.images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].rect.origin.x, 263);
    // The image is centred in the 50 point row, so an image 30 high, for instance, would start at
    // y 10.
    const CGFloat h = v->theContactWrapper()->image->size().height;
    EXPECT_EQ(images[0].rect.origin.y, (50 - h) / 2);
}

TEST_F(RowView, WhatEachStateLeavesOut) {
    ABRecordRef a = group("A");
    struct Case {
        const char* what;
        // Changes one thing in an unchecked row of kind 1 with one group, which by itself draws
        // two texts and no image. The two counts are what must be left after that change.
        std::function<void(ViewForCell&)> set;
        size_t texts, images;
    };
    // Two cases decide between competing states. Editing wins over a set mark, so even the check
    // image is gone. For kind 2 the image comes from `contactPreSelected`, as the contact's own
    // mark stays false there.
    const std::vector<Case> cases = {
        {"not checked: no check image", [](ViewForCell&) {}, 2, 0},
        {"a group row has no groups line", [](ViewForCell& v) { v.theContactWrapper()->toDisplayGroups = true; }, 1, 0},
        {"no groups: no line", [](ViewForCell& v) { v.theContactWrapper()->ListOfGroupsBelongTo.reset(); }, 1, 0},
        {"editing draws nothing", [](ViewForCell& v) { v.editing = true; v.theContactWrapper()->checkedForGroup = true; }, 0, 0},
        {"kind 2 preselected shows the image", [](ViewForCell& v) { v.typeOfCell = 2; v.contactPreSelected = true; }, 2, 1},
    };
    for (const auto& c : cases) {
        auto v = row("Anna Berg", 1);
        // The list is filled before the case's change runs, because one case takes the list away
        // again.
        v->theContactWrapper()->ListOfGroupsBelongTo = std::vector<ABRecordRef>{a};
        c.set(*v);
        Drawing d = draw(*v);
        EXPECT_EQ(d.texts().size(), c.texts) << c.what;
        EXPECT_EQ(d.images().size(), c.images) << c.what;
        // A row being edited is empty in every respect: besides drawing nothing it gets no buttons
        // and has no text to read out.
        if (v->editing) {
            EXPECT_TRUE(v->subviews().empty()) << c.what;
            EXPECT_EQ(v->accessibilityText(), "") << c.what;
        }
    }
}

TEST_F(RowView, AHighlightedRowDrawsBothTextsWhite) {
    ABRecordRef a = group("A");
    auto v = row("Anna Berg", 1);
    // The group is there to give the row its second text, since the highlight must replace the
    // black of the name and the grey of the groups line alike.
    v->theContactWrapper()->ListOfGroupsBelongTo = std::vector<ABRecordRef>{a};
    v->setHighlighted(true);
    for (const auto& t : draw(*v).texts()) EXPECT_EQ(t.color, (std::array<CGFloat, 4>{1, 1, 1, 1})) << t.text;
}

TEST_F(RowView, ALongNameIsTruncatedAtTheTail) {
    auto v = row(std::string(80, 'W'), 1);
    auto texts = draw(*v).texts();
    ASSERT_EQ(texts.size(), 1u);
    // The size counts bytes, and the ellipsis takes three of them in UTF-8. At most 76 of the 80
    // letters can therefore be left for this to hold.
    EXPECT_LT(texts[0].text.size(), 80u);
    EXPECT_NE(texts[0].text.find("\u2026"), std::string::npos) << texts[0].text;
}

// Fonts, places, widths, shrinking and colours of every text a row draws.
TEST_F(RowView, EveryTextIsDrawnWithItsFontPlaceWidthAndColour) {
    // Dark grey is a third of white in each channel, which has no exact binary form; hence the
    // small tolerance when the colours are compared.
    const std::array<CGFloat, 4> black{0, 0, 0, 1}, darkGray{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
    const std::string systemFont = UIFont::systemFontOfSize(12)->fontName();
    ABRecordRef longGroup = group(std::string(60, 'G'));
    // Each case makes a fresh view, draws it and looks at a single text. Equal smallest and
    // largest sizes pin the size exactly, which is how shrinking is told apart from merely cutting
    // the tail.
    struct Case {
        const char* what;
        std::function<Ref<ViewForCell>()> make;
        size_t index;       // which text of the drawing
        CGPoint at;         // where it starts
        CGFloat width;      // the width it is fitted to
        CGFloat minSize;    // the smallest size a text too long for the width may shrink to
        CGFloat maxSize;
        std::array<CGFloat, 4> color;
        bool truncated;
    };
    // Returns a maker and not a view, so each view is built when its case runs. The inner lambda
    // copies what it uses, because the arguments of the outer call are gone by then; it needs
    // `this` to call `row`.
    auto contact = [&](const std::string& name, bool longGroups) {
        return [=, this] {
            auto v = row(name, 1);
            if (longGroups) v->theContactWrapper()->ListOfGroupsBelongTo = std::vector<ABRecordRef>{longGroup};
            return v;
        };
    };
    // A row of kind 6 gets no contact wrapper. Its two texts come from the start date and the
    // calendar's name, and the calendar's colour is used for the second.
    auto event = [](const std::string& calendar) {
        return [=] {
            auto v = std::make_shared<ViewForCell>(CGRectMake(0, 0, 320, 50));
            v->typeOfCell = 6;
            v->eventStartDate = NSDate::dateWithTimeIntervalSinceReferenceDate(0);
            v->calendarName = calendar;
            v->calendarColor = UIColor::blueColor();
            return v;
        };
    };
    // A contact's texts first shrink, the name from 18 to 16 and the groups line from 12 to 10,
    // and lose their tail only if that is not enough. An event's texts do not shrink: the long
    // calendar name is cut while still at size 12.
    const std::vector<Case> cases = {
        {"a short name at full size", contact("Anna Berg", false), 0, {10, 8}, 220, 18, 18, black, false},
        {"a long name shrinks to 16, then loses its tail", contact(std::string(40, 'M'), false), 0, {10, 8}, 220, 16,
         16, black, true},
        {"a long groups line shrinks to 10, then loses its tail", contact("Anna", true), 1, {10, 34}, 130, 10, 10,
         darkGray, true},
        {"the event's start in the second colour, not shrunk", event("Work"), 0, {37.5, 8}, 320, 12, 12, darkGray,
         false},
        {"a long calendar name keeps its size and loses its tail", event(std::string(40, 'C')), 1, {37.5, 28}, 90, 12,
         12, {0, 0, 1, 1}, true},
    };
    for (const auto& c : cases) {
        auto v = c.make();
        auto texts = draw(*v).texts();
        // Stops before the access below if the row drew fewer texts than the case expects.
        ASSERT_GT(texts.size(), c.index) << c.what;
        const CGDrawingRecord& t = texts[c.index];
        EXPECT_EQ(t.rect.origin.x, c.at.x) << c.what;
        EXPECT_NEAR(t.rect.origin.y, c.at.y, 2) << c.what;
        EXPECT_EQ(t.width, c.width) << c.what;
        EXPECT_GE(t.fontSize, c.minSize) << c.what;
        EXPECT_LE(t.fontSize, c.maxSize) << c.what;
        EXPECT_EQ(t.fontName, systemFont) << c.what;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.color[i], c.color[i], 1e-6) << c.what;
        EXPECT_EQ(t.text.find("\u2026") != std::string::npos, c.truncated) << c.what << ": " << t.text;
    }
    // The event's start is written as date and time of the device's zone.
    auto v = event("Work")();
    // The expected text is made with a formatter of the same pattern and not written out, since
    // the reference date reads differently in each time zone.
    NSDateFormatter f;
    f.setDateFormat("yyyy-MM-dd HH:mm");
    EXPECT_EQ(draw(*v).texts()[0].text, f.stringFromDate(NSDate::dateWithTimeIntervalSinceReferenceDate(0)));
    // Ten characters for the date, a blank and five for the time. This catches an empty or
    // shortened result, which the comparison above would accept if both sides had it.
    EXPECT_EQ(f.stringFromDate(NSDate::dateWithTimeIntervalSinceReferenceDate(0)).size(), 16u);
}

TEST_F(RowView, ARowThatIsNotHighlightedTurnsItsBackgroundWhite) {
    auto v = row("Anna Berg", 1);
    v->setHighlighted(true);
    // A colour the row would not choose by itself, so that a change made by drawing can be seen.
    v->backgroundColor = UIColor::redColor();
    draw(*v);
    EXPECT_TRUE(v->backgroundColor->isEqual(*UIColor::redColor())) << "a highlighted row leaves it";
    v->setHighlighted(false);
    // Set once more so that the white found afterwards must come from the second drawing.
    v->backgroundColor = UIColor::redColor();
    draw(*v);
    EXPECT_TRUE(v->backgroundColor->isEqual(*UIColor::whiteColor()));
}

TEST_F(RowView, TheRowButtonsHaveTheirImagesTitlesAndPlaces) {
    // The row is not drawn in this test: the buttons must have their frames, images and titles as
    // soon as the view is made.
    auto v = row("Anna Berg", 4);
    struct Case {
        Ref<UIButton> button;
        CGRect frame;
        const char* image;
        const char* title;
    };
    // "Assign" and "Email" have the same frame, which works because no kind shows both: kind 0 has
    // the one and kind 4 the other. On a screen 320 wide "SMS" covers 160 to 216 and "Email"
    // starts at 224, so these two fit side by side.
    for (const auto& c : std::vector<Case>{{v->selectGroupButton, CGRectMake(0.7 * W, 2, 56, 35), "group11.png", "Assign"},
                                          {v->sendEmailButton, CGRectMake(0.7 * W, 2, 56, 35), "sendemail.png", "Email"},
                                          {v->SMSButton, CGRectMake(0.5 * W, 2, 56, 35), "sendsms.png", "SMS"}}) {
        EXPECT_EQ(c.button->frame(), c.frame) << c.title;
        ASSERT_TRUE(c.button->backgroundImageForState(UIControlStateNormal)) << c.title;
        EXPECT_EQ(c.button->backgroundImageForState(UIControlStateNormal)->name(), c.image);
        EXPECT_EQ(c.button->titleForState(UIControlStateNormal), c.title);
        EXPECT_TRUE(c.button->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::blackColor())) << c.title;
        EXPECT_EQ(c.button->buttonType(), UIButtonTypeRoundedRect) << c.title;
    }
    for (const auto& b : {v->selectContactButton, v->selectEventButton}) EXPECT_EQ(b->buttonType(), UIButtonTypeCustom);
}

TEST_F(RowView, AViewThatCanGoIntoDetailsGetsAFreshUnplacedAssignButtonAtEachDrawing) {
    auto v = row("Anna Berg", 1);
    v->groupsViewCanGoIntoDetails = true;
    // Keeping a reference to each earlier button keeps it alive, so a new button cannot have the
    // same address and the comparisons below are reliable.
    Ref<UIButton> first = v->selectGroupButton;
    draw(*v);
    Ref<UIButton> second = v->selectGroupButton;
    draw(*v);
    EXPECT_NE(second, first);
    // Each drawing replaces the button, so a reference taken before a drawing no longer points to
    // the one the view holds.
    EXPECT_NE(v->selectGroupButton, second);
    // The replacement is bare: it has no frame, no title and no superview, unlike the button the
    // view was made with.
    EXPECT_EQ(v->selectGroupButton->frame(), CGRectZero);
    EXPECT_FALSE(v->selectGroupButton->superview());
    EXPECT_EQ(v->selectGroupButton->titleForState(UIControlStateNormal).value_or(""), "");
}

TEST_F(RowView, EachKindPlacesItsButtons) {
    struct Case {
        int kind;
        bool canSendText;
        std::vector<std::string> buttons;
        // Drawing can rewrite the kind: a number the row does not know, such as 7 or -3, becomes
        // -1, while the known kinds keep theirs.
        int kindAfter;
    };
    // Kind 4 appears twice because its "SMS" button depends on whether the device can send texts.
    // The unknown kinds get no buttons but still draw the name.
    const std::vector<Case> cases = {
        {0, true, {"Assign", "select contact"}, 0},
        {1, true, {}, 1},
        {3, true, {"select contact"}, 3},
        {4, true, {"Email", "SMS"}, 4},
        {4, false, {"Email"}, 4},
        {5, true, {}, 5},
        {7, true, {}, -1},
        {-3, true, {}, -1},
    };
    for (const auto& c : cases) {
        // This must be set before the drawing, which is when the row decides about the "SMS"
        // button.
        Device::current().setCanSendText(c.canSendText);
        auto v = row("Anna Berg", c.kind);
        Drawing d = draw(*v);
        EXPECT_EQ(buttonsShown(*v), c.buttons) << "kind " << c.kind;
        EXPECT_EQ(v->typeOfCell, c.kindAfter) << "kind " << c.kind;
        // The rows have no groups and no event, so the name is the one text each kind draws.
        EXPECT_EQ(d.texts().size(), 1u) << "the common part only: kind " << c.kind;
    }
    // The device object is shared, and the last case need not be the one that leaves it able to
    // send; later tests expect the usual setting.
    Device::current().setCanSendText(true);
    // Where the check buttons sit and what they show.
    for (auto [kind, x] : {std::pair{0, 0.5 * W}, std::pair{3, 0.75 * W}}) {
        // Both states are tried for both kinds, since the place depends on the kind and the image
        // on the selection. With a screen 320 wide the button sits at x 160 for kind 0 and at 240
        // for kind 3.
        for (bool selected : {false, true}) {
            auto v = row("Anna Berg", kind);
            // Set before drawing, because the image is read after it and has to show this state.
            v->contactSelected = selected;
            draw(*v);
            EXPECT_EQ(v->selectContactButton->frame(), CGRectMake(x, 2, 36, 35));
            EXPECT_EQ(v->selectContactButton->backgroundImageForState(UIControlStateNormal)->name(),
                      selected ? "checkblue.png" : "checkgrey.png");
        }
    }
    auto v = row("Anna Berg", 0);
    // Read without drawing: the place of "Assign" does not wait for the row to be drawn.
    EXPECT_EQ(v->selectGroupButton->frame(), CGRectMake(0.7 * W, 2, 56, 35));
}

// The name keeps its place and fonts and ends, cut at the tail, where the first button of its
// row begins: on a phone the contact check button at half the screen and the groups' "SMS" button
// stand within its 220 points. A row narrower than the screen (indented for editing, beside the
// section index) keeps its buttons inside, in their order, and the name ends before them there too.
TEST_F(RowView, TheNameEndsAtTheFirstButtonAndTheButtonsStayInsideTheRow) {
    // The widths of 268 stand for a row narrower than its screen. A negative name width means that
    // the expected value is worked out from the buttons found; 220 is the full width, for rows
    // whose buttons do not reach into it.
    struct Case {
        const char* what;
        int kind;
        CGFloat width;
        std::string name;
        CGFloat nameWidth;  // -1: up to the first button
    } cases[] = {
        {"contact, phone", 0, 320, "+49 108 5878515", -1},
        {"contact, short name", 0, 320, "Anna", -1},
        {"contact, row indented beside the index", 0, 268, "+49 108 5878515", -1},
        {"group, phone", 4, 320, "Football team (26)", -1},
        {"group, row indented beside the index", 4, 268, "Football team (26)", -1},
        {"member: its check button lies past the name", 3, 320, "Bartholomew Fitzgerald-Montgomery", 220},
        {"picker: no button", 1, 320, "Bartholomew Fitzgerald-Montgomery", 220},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto v = row(k.name, k.kind);
        // Replaces the 320 point frame given by `row`. The layout is brought up to date before
        // drawing, so that the buttons are measured in the narrower row.
        v->setFrame(CGRectMake(0, 0, k.width, 50));
        v->layoutIfNeeded();
        Drawing d = draw(*v);
        ASSERT_FALSE(d.texts().empty());
        const CGDrawingRecord name = d.texts()[0];
        // The record keeps the full name beside the text really drawn, so a cut name can still be
        // matched with its contact.
        EXPECT_EQ(name.wholeText, k.name);
        EXPECT_EQ(name.rect.origin.x, 10);
        EXPECT_GE(name.fontSize, 16);
        // The starting value is 236: the name's left edge at 10, its full width of 220 and a gap
        // of 6. A button further right does not lower it. A check button at 160 does, and leaves
        // 160 - 6 - 10 = 144 for the name.
        CGFloat firstButton = 10 + 220 + 6;
        std::vector<CGRect> frames;
        for (const auto& b : v->subviews()) {
            frames.push_back(b->frame());
            // Holds for the narrow rows too, where places taken as fractions of the screen could
            // reach past the row's edge.
            EXPECT_LE(CGRectGetMaxX(b->frame()), k.width) << b->accessibilityText();
            firstButton = std::min(firstButton, b->frame().origin.x);
        }
        // Sorted by their left edges, each button needs comparing only with its neighbour to show
        // that none overlap.
        std::sort(frames.begin(), frames.end(), [](CGRect a, CGRect b) { return a.origin.x < b.origin.x; });
        for (size_t i = 1; i < frames.size(); ++i) EXPECT_LE(CGRectGetMaxX(frames[i - 1]), frames[i].origin.x);
        EXPECT_EQ(name.width, k.nameWidth < 0 ? firstButton - 6 - 10 : k.nameWidth);
        EXPECT_LE(CGRectGetMaxX(name.rect), firstButton) << "the name runs under a button";
        // The name may shrink to 16 but no further. If it is too wide even at that size, it must
        // have been cut; otherwise whether it shrank is left open.
        if (sizeWithFont(k.name, UIFont::systemFontOfSize(16)).width > name.width) {
            EXPECT_TRUE(name.cut);
            // The ellipsis is three bytes long in UTF-8, so the last three bytes of the drawn text
            // must be exactly that character.
            EXPECT_EQ(name.text.substr(name.text.size() - 3), "\u2026");
        }
    }
    // A row as wide as the screen keeps the places its design gives the buttons.
    auto v = row("Anna", 4);
    // No frame is set here, so the row keeps its 320 points and the buttons their fractions of the
    // screen's width, with nothing pushed inwards.
    draw(*v);
    EXPECT_EQ(v->SMSButton->frame().origin.x, 0.5 * W);
    EXPECT_EQ(v->sendEmailButton->frame().origin.x, 0.7 * W);
}

// Beside a table's section index the row's content keeps out of the index's column.
TEST_F(RowView, TheSectionIndexCoversNoPartOfARow) {
    // Plain cells are enough, because the table itself has to keep the content view clear of the
    // index. The index titles make the column appear. The source is declared outside the loop and
    // so outlives the tables that use it.
    struct Rows : UITableViewDataSource {
        long tableViewNumberOfRowsInSection(UITableView&, long) override { return 3; }
        long numberOfSectionsInTableView(UITableView&) override { return 2; }
        std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return {"A", "B"}; }
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
        }
    } rows;
    for (bool editing : {false, true}) {
        UITableView table(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
        table.setDataSource(&rows);
        // Editing is switched on without animation and before the reload, so the first layout
        // already has the final places.
        table.setEditingAnimated(editing, false);
        table.reloadData();
        table.layoutIfNeeded();
        const auto slots = UIRenderer::sectionIndexSlots(table);
        ASSERT_FALSE(slots.empty());
        ASSERT_FALSE(table.visibleCells().empty());
        for (const auto& cell : table.visibleCells()) {
            // The content view's bounds are in its own coordinates. They are converted to the
            // table's before being compared with the index slots.
            const CGRect content = cell->contentView()->convertRectToView(cell->contentView()->bounds(), &table);
            EXPECT_LE(CGRectGetMaxX(content), slots[0].frame.origin.x) << (editing ? "editing" : "browsing");
        }
    }
}

TEST_F(RowView, AnEventRowDrawsItsDateAndCalendarAndShowsItsButtonOnlyWhenAsked) {
    // Both rounds expect the same texts at the same places, so hiding the button must not move
    // them.
    for (bool show : {false, true}) {
        auto v = std::make_shared<ViewForCell>(CGRectMake(0, 0, 320, 50));
        v->typeOfCell = 6;
        v->eventStartDate = NSDate::dateWithTimeIntervalSinceReferenceDate(0);
        v->calendarName = "Work";
        v->calendarColor = UIColor::redColor();
        v->showSelectEventButton = show;
        Drawing d = draw(*v);
        auto texts = d.texts();
        ASSERT_EQ(texts.size(), 2u);
        // The texts begin just past the button's right edge, which is at 36, whether the button is
        // shown or not.
        EXPECT_EQ(texts[0].rect.origin.x, 37.5);
        EXPECT_EQ(texts[0].width, 320);
        EXPECT_EQ(texts[1].text, "Work");
        EXPECT_EQ(texts[1].color, (std::array<CGFloat, 4>{1, 0, 0, 1}));
        EXPECT_EQ(v->selectEventButton->frame(), CGRectMake(0, 2, 36, 35)) << "laid out either way";
        // Hidden means that the button is not among the subviews; its frame, checked above, is set
        // all the same.
        EXPECT_EQ(buttonsShown(*v), show ? std::vector<std::string>{"select event"} : std::vector<std::string>{});
    }
    // The event list sets the mark and asks for the button's image to follow it.
    auto v = std::make_shared<ViewForCell>(CGRectMake(0, 0, 320, 50));
    // The row is not drawn between the steps. Setting the flag alone is not relied on to change
    // the image, so the call that follows it does that, and the button's frame has to stay as it
    // was.
    for (bool selected : {true, false}) {
        v->eventSelected = selected;
        v->setSelectEventButtonImage();
        EXPECT_EQ(v->selectEventButton->backgroundImageForState(UIControlStateNormal)->name(),
                  selected ? "checkblue.png" : "checkgrey.png");
        EXPECT_EQ(v->selectEventButton->frame(), CGRectMake(0, 2, 36, 35));
    }
}

TEST_F(RowView, CheckButtonsKeepEachIdOrEventOnceAndADoubleTapChangesNothing) {
    // The list already holds 7, the id `row` gives its contact, along with a 3 that no tap may
    // touch.
    delegate.selectedContacts->assign({3, 7});
    auto v = row("Anna Berg", 0);
    v->contactSelected = false; // a row that does not know it is selected yet
    // The row believes it is not selected, so this tap means "add". As 7 is already listed the
    // list stays 3, 7, but the row now counts as selected and the next tap takes 7 out.
    v->selectContactButton->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(recordIDsOfContactList(*delegate.selectedContacts), (std::vector<ABRecordID>{3, 7})) << "never listed twice";
    v->selectContactButton->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(recordIDsOfContactList(*delegate.selectedContacts), (std::vector<ABRecordID>{3}));
    // One tap adds 7 and the next removes it, so the pair ends where it began, with just 3 in the
    // list.
    v->selectContactButton->sendActionsForControlEvents(UIControlEventTouchDown);
    v->selectContactButton->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(recordIDsOfContactList(*delegate.selectedContacts), (std::vector<ABRecordID>{3})) << "a double tap leaves it as it was";

    auto event = std::make_shared<EKEvent>();
    v->theEvent = event;
    // Three calls in a row add the event, remove it and add it again, which must leave it listed
    // once. The fourth call removes it and empties the list.
    v->selectEventAction();
    v->selectEventAction();
    v->selectEventAction();
    EXPECT_EQ(delegate.selectedEvents, std::vector<Ref<EKEvent>>{event});
    v->selectEventAction();
    EXPECT_TRUE(delegate.selectedEvents.empty());
}

TEST_F(RowView, TheCellsCheckActionFlipsFromTheRowsOwnMark) {
    auto cell = std::make_shared<CustomCell>(UITableViewCellStyleDefault, "CellAllContacts");
    // The row view has to fill the cell's content view as soon as the cell is made.
    EXPECT_EQ(cell->theViewForCell->frame().size, cell->contentView()->bounds().size);
    auto marked = std::make_shared<ContactWrapper>();
    marked->checkedForGroup = true;
    auto unmarked = std::make_shared<ContactWrapper>();
    // Starts with a kind other than 1, so that the change to a check-list row can be seen after
    // the taps.
    cell->theViewForCell->typeOfCell = 5;
    cell->setContactWrapper(marked);
    // The mark starts as true, so the first call clears it and the second sets it again. The
    // cell's own `checked` must follow along.
    cell->checkAction();
    cell->checkAction();
    EXPECT_TRUE(cell->checked);
    EXPECT_TRUE(marked->checkedForGroup) << "two taps leave the mark as it was";
    EXPECT_EQ(cell->theViewForCell->typeOfCell, 1) << "becomes a check-list row";
    // Reused for another row: the next tap starts from that row's mark.
    cell->setContactWrapper(unmarked);
    // The cell's `checked` is still true from the previous row. Flipping that would give false, so
    // the expected true shows that the flip starts from the new contact's mark.
    cell->checkAction();
    EXPECT_TRUE(cell->checked);
    EXPECT_TRUE(unmarked->checkedForGroup);
}

// The colour that ends up filling the middle of a cell rendered as the screen shows it.
std::array<CGFloat, 4> colourBehindTheRow(UITableViewCell& cell) {
    // Renders the whole cell through the renderer and not just the row view's drawing, because the
    // colour behind the texts may be filled by the cell or by the view inside it.
    auto context = CGContext::createRecording(cell.bounds().size);
    UIRenderer::renderView(context.get(), cell);
    // Stays all zero, which is transparent, if no fill is large enough. Otherwise the last large
    // fill wins, as it covers the earlier ones. For a cell of 320 by 50, fills from 319 wide and
    // 48 high count.
    std::array<CGFloat, 4> last{};
    for (const auto& r : context->records())
        if (r.kind == CGDrawingRecord::Kind::FillRect && r.rect.size.width >= cell.bounds().size.width - 1 &&
            r.rect.size.height >= cell.bounds().size.height - 2)
            last = r.color;
    return last;
}

TEST_F(RowView, AHighlightedRowShowsTheSelectionColourBehindItsWhiteTexts) {
    auto cell = std::make_shared<CustomCell>(UITableViewCellStyleDefault, "CellAllContacts");
    // The size is given explicitly, since the search for large fills compares against the cell's
    // bounds.
    cell->setFrame(CGRectMake(0, 0, 320, 50));
    auto w = std::make_shared<ContactWrapper>();
    w->sortAndDisplayName = "Anna Berg";
    cell->setContactWrapper(w);
    const std::array<CGFloat, 4> white{1, 1, 1, 1};
    EXPECT_EQ(colourBehindTheRow(*cell), white);
    cell->setHighlighted(true);
    // Only a difference from white is asked for, so the test does not depend on the exact
    // selection colour.
    EXPECT_NE(colourBehindTheRow(*cell), white) << "white names on a white row cannot be read";
    cell->setHighlighted(false);
    // The highlight must leave nothing behind: once it is off, the row is white again.
    EXPECT_EQ(colourBehindTheRow(*cell), white);
}

// The cell passes its highlight to its row view, not its editing: a row in edit mode still draws
// and reads its name beside the delete control.
TEST_F(RowView, TheCellPassesHighlightButNotEditingToItsRowView) {
    auto cell = std::make_shared<CustomCell>(UITableViewCellStyleDefault, "CellAllContacts");
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->theViewForCell->isHighlighted());
    auto w = std::make_shared<ContactWrapper>();
    w->sortAndDisplayName = "Anna Berg";
    cell->setContactWrapper(w);
    // Editing is set on the cell after its contact. If the cell passed it on, the row view would
    // draw nothing and have no text to read out, as an editing row view does.
    cell->setEditing(true);
    EXPECT_FALSE(cell->theViewForCell->isEditing());
    EXPECT_NE(cell->theViewForCell->accessibilityText().find("Anna Berg"), std::string::npos)
        << cell->theViewForCell->accessibilityText();
}

} // namespace
