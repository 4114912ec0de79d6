// Control events and what a person's touches and typing do to buttons, switches, segments,
// text fields and text views.
#include <gtest/gtest.h>
#include "uikit/UIButton.h"
#include "uikit/UIKeyInput.h"
#include "uikit/UISegmentedControl.h"
#include "uikit/UISwitch.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"

namespace {

// Records every control event the control sends, by name.
struct EventLog {
    std::vector<std::string> events;
    // Adds a separate action per event, so one touch yields a readable list of names. The actions
    // keep `this`, so the log must still exist whenever the control sends something.
    void watch(UIControl& c) {
        const std::pair<unsigned, const char*> names[] = {
            {UIControlEventTouchDown, "down"}, {UIControlEventTouchUpInside, "upInside"},
            {UIControlEventTouchUpOutside, "upOutside"}, {UIControlEventValueChanged, "value"},
            {UIControlEventEditingDidBegin, "editBegin"}, {UIControlEventEditingChanged, "editChanged"},
            {UIControlEventEditingDidEnd, "editEnd"}, {UIControlEventEditingDidEndOnExit, "endOnExit"}};
        for (auto [mask, name] : names) {
            // Copied into a string that the action owns, so it does not depend on the loop
            // variable.
            std::string n = name;
            c.addTargetActionForControlEvents(this, [this, n](UIControl*) { events.push_back(n); }, mask);
        }
    }
};

TEST(UIControl, TapSendsTouchDownThenUpInsideAndDisabledSendsNothing) {
    auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setFrame(CGRectMake(0, 0, 100, 40));
    EventLog log;
    log.watch(*b);
    EXPECT_TRUE(b->tap());
    // The button is 100 points wide, so x = 150 is outside. The touch still starts on the button
    // and counts as handled, but it ends as "upOutside".
    EXPECT_TRUE(b->tapAtPoint(CGPointMake(150, 10)));
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "upInside", "down", "upOutside"}));
    // The highlight must be gone after a touch that ended outside as well.
    EXPECT_FALSE(b->isHighlighted());
    // Starts an empty list, so anything found after disabling comes from the last tap.
    log.events.clear();
    b->setEnabled(false);
    EXPECT_FALSE(b->tap());
    EXPECT_TRUE(log.events.empty());
}

TEST(UIControl, RemovingATargetStopsOnlyItsActions) {
    auto b = UIButton::buttonWithType(UIButtonTypeCustom);
    int mine = 0, theirs = 0;
    // Their addresses serve as the identity of the two targets; the values are not read.
    int me = 0, them = 0;
    b->addTargetActionForControlEvents(&me, [&](UIControl*) { mine++; }, UIControlEventTouchUpInside);
    b->addTargetActionForControlEvents(&them, [&](UIControl*) { theirs++; }, UIControlEventTouchUpInside | UIControlEventTouchDown);
    // Takes one event out of a registration made for two. The action stays in place for touch
    // down, so this cannot simply drop the whole entry.
    b->removeTargetActionForControlEvents(&them, UIControlEventTouchUpInside);
    b->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 0);
    b->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_EQ(theirs, 1) << "the other event of that target stays";
    // `them` still counts as a target because one of its events is left.
    EXPECT_EQ(b->allTargets().size(), 2u);
}

// Titles are looked up by the present state, and the label must follow on each change of state
// without the title being set again.
TEST(UIButton, ValuesPerStateFallBackToNormal) {
    auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setTitleForState("Find", UIControlStateNormal);
    b->setTitleForState("Finding", UIControlStateDisabled);
    EXPECT_EQ(b->currentTitle(), "Find");
    EXPECT_EQ(b->titleLabel()->text(), "Find");
    b->setEnabled(false);
    // The change of state alone switches the text, both in currentTitle and in the label.
    EXPECT_EQ(b->currentTitle(), "Finding");
    EXPECT_EQ(b->titleLabel()->text(), "Finding");
    b->setEnabled(true);
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "Find") << "no selected title: the normal one";
    auto info = UIButton::buttonWithType(UIButtonTypeInfoDark);
    // An info button without a title still describes itself; a title given later replaces that
    // description.
    EXPECT_EQ(info->accessibilityText(), "Info");
    info->setTitleForState("Detail Disclosure", UIControlStateNormal);
    EXPECT_EQ(info->accessibilityText(), "Detail Disclosure");
}

TEST(UISwitch, TapFlipsAndReportsButCodeDoesNot) {
    auto s = std::make_shared<UISwitch>(CGRectMake(5, 5, 10, 10));
    // A switch has a fixed size: the 10 by 10 asked for becomes 94 by 27.
    EXPECT_EQ(s->frame().size, CGSizeMake(94, 27));
    EventLog log;
    log.watch(*s);
    // Set by code, so no event goes out. It also leaves the switch on, which is why the tap below
    // turns it off.
    s->setOn(true);
    EXPECT_TRUE(log.events.empty());
    s->tap();
    EXPECT_FALSE(s->isOn());
    // The value changes while the touch is being handled, so "value" comes between the two touch
    // events.
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "value", "upInside"}));
}

TEST(UISegmentedControl, TapsByModeAndEnabledSegments) {
    struct Case {
        const char* name;
        bool momentary;
        std::vector<size_t> taps;
        // Index expected after the last tap, also for the momentary case.
        long selected;
        int valueEvents;
    };
    const Case cases[] = {
        {"a tap selects", false, {1}, 1, 1},
        {"the selected segment again sends nothing", false, {1, 1}, 1, 1},
        {"momentary reports every tap", true, {1, 1}, 1, 2},
        {"a disabled segment ignores taps", false, {2}, UISegmentedControlNoSegment, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto seg = std::make_shared<UISegmentedControl>(std::vector<UISegmentedControl::Item>{
            std::string("Cancel"), std::string("Done"), std::string("More")});
        seg->momentary = c.momentary;
        // Disabled in each case, though just the last case taps it.
        seg->setEnabledForSegmentAtIndex(false, 2);
        int values = 0;
        // Neither a segment index nor UISegmentedControlNoSegment, so it cannot be taken for a
        // value read by the action.
        long seen = -2;
        seg->addTargetActionForControlEvents(nullptr, [&](UIControl* sender) {
            values++;
            // Read inside the action, because the selection has to be updated before the event is
            // sent.
            seen = static_cast<UISegmentedControl*>(sender)->selectedSegmentIndex();
        }, UIControlEventValueChanged);
        for (size_t t : c.taps) seg->tapSegment(t);
        EXPECT_EQ(seg->selectedSegmentIndex(), c.selected);
        EXPECT_EQ(values, c.valueEvents);
        // Without an event `seen` still has its starting value and says nothing.
        if (values) {
            EXPECT_EQ(seen, c.selected) << "the action reads the touched segment";
        }
    }
}

TEST(UISegmentedControl, TapAtAPointFindsTheSegmentByWidth) {
    auto seg = std::make_shared<UISegmentedControl>(std::vector<UISegmentedControl::Item>{
        std::string("A"), std::string("B"), std::string("C")});
    seg->setFrame(CGRectMake(0, 0, 300, 30));
    seg->setWidthForSegmentAtIndex(200, 0);
    // Segment 0 takes 200 of the 300 points and the other two share the rest, 50 each. Segment 1
    // covers 200 to 250 and segment 2 covers 250 to 300.
    EXPECT_EQ(seg->rectForSegmentAtIndex(1), CGRectMake(200, 0, 50, 30));
    // With equal widths 260 would also fall in the third segment, so the rectangle above is what
    // proves the widths.
    seg->tapAtPoint(CGPointMake(260, 10));
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    seg->insertSegmentWithTitleAtIndexAnimated("Z", 0, false);
    EXPECT_EQ(seg->selectedSegmentIndex(), 3) << "the selection stays on its segment";
    // Index 3 is the selected segment since the insertion, so removing it leaves no selection
    // rather than moving it to a neighbour.
    seg->removeSegmentAtIndexAnimated(3, false);
    EXPECT_EQ(seg->selectedSegmentIndex(), UISegmentedControlNoSegment);
    EXPECT_EQ(seg->accessibilityText(), "Z | A | B");
}

// Answers every question of the text field delegate and writes down the order.
struct FieldDelegate : UITextFieldDelegate {
    std::vector<std::string> calls;
    // Answers to the questions of the same names, changeable between steps of a test. A question
    // is recorded even when the answer is no.
    bool allowBegin = true, allowEnd = true, allowReturn = true;
    std::string refuse; // text the delegate refuses to take
    bool textFieldShouldBeginEditing(UITextField&) override { calls.push_back("shouldBegin"); return allowBegin; }
    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(UITextField&) override { calls.push_back("shouldEnd"); return allowEnd; }
    void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
    // Writes the range as location+length with the new text in quotes. The entry is made before
    // the answer, so refused text appears in the list too.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange r, const std::string& s) override {
        calls.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " '" + s + "'");
        return s != refuse;
    }
    bool textFieldShouldClear(UITextField&) override { calls.push_back("shouldClear"); return true; }
    bool textFieldShouldReturn(UITextField&) override { calls.push_back("shouldReturn"); return allowReturn; }
};

// Ranges count UTF-16 units, not bytes or visible characters: "ä" is one unit and the emoji two,
// so the next key goes in at 1 + 2 = 3.
TEST(UITextField, TypingAsksTheDelegateWithUtf16Ranges) {
    auto f = std::make_shared<UITextField>();
    FieldDelegate d;
    d.refuse = "x";
    f->delegate = &d;
    EventLog log;
    log.watch(*f);
    f->insertText("ignored");
    EXPECT_EQ(f->text(), "") << "a field that is not editing takes no keys";
    ASSERT_TRUE(f->tap());
    f->insertText("ä");
    f->insertText("😀");
    // Refused, so the text keeps its length and the "b" after it is offered at 3 again.
    f->insertText("x");
    f->insertText("b");
    // Removes "b", the range 3+1. The next deletion takes the emoji whole, 1+2, and not half of
    // its surrogate pair.
    f->deleteBackward();
    f->deleteBackward();
    EXPECT_EQ(f->text(), "ä");
    EXPECT_EQ(d.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change 0+0 'ä'", "change 1+0 '😀'",
                                                 "change 3+0 'x'", "change 3+0 'b'", "change 3+1 ''", "change 1+2 ''"}));
    // Editing starts between the two touch events. Five changes follow: three accepted insertions
    // and two deletions; the refused "x" sends none.
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "editBegin", "upInside", "editChanged", "editChanged",
                                                    "editChanged", "editChanged", "editChanged"}));
}

TEST(UITextField, BeginAndEndAskTheDelegate) {
    auto f = std::make_shared<UITextField>();
    FieldDelegate d;
    f->delegate = &d;
    d.allowBegin = false;
    EXPECT_FALSE(f->becomeFirstResponder());
    EXPECT_FALSE(f->isEditing());
    d.allowBegin = true;
    ASSERT_TRUE(f->becomeFirstResponder());
    d.allowEnd = false;
    EXPECT_FALSE(f->resignFirstResponder());
    EXPECT_TRUE(f->isFirstResponder());
    auto other = std::make_shared<UITextField>();
    // To begin in one field the other must give up the keyboard first, so `f` is asked and its
    // refusal stops `other`.
    EXPECT_FALSE(other->becomeFirstResponder()) << "the field that keeps the keyboard wins";
    d.allowEnd = true;
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(f->isEditing());
    // The first "shouldBegin" was refused and so has no "didBegin". The three "shouldEnd" come
    // from the failed resign, the failed switch and the switch that succeeded; just the last leads
    // to "didEnd".
    EXPECT_EQ(d.calls, (std::vector<std::string>{"shouldBegin", "shouldBegin", "didBegin", "shouldEnd", "shouldEnd",
                                                 "shouldEnd", "didEnd"}));
    // Gives the keyboard back, so no field is left as first responder for the next test.
    other->resignFirstResponder();
}

TEST(UITextField, DelegateMayGiveUpTheKeyboardFromItsAnswer) {
    // A delegate that resigns inside textFieldShouldEndEditing:, as some screens do.
    struct Resigning : FieldDelegate {
        bool textFieldShouldEndEditing(UITextField& f) override {
            FieldDelegate::textFieldShouldEndEditing(f);
            // Calls back into the field while it waits for this answer. If that asked the delegate
            // again, the two would call each other without end.
            f.resignFirstResponder();
            return true;
        }
    } d;
    auto root = std::make_shared<UIView>();
    auto f = std::make_shared<UITextField>();
    root->addSubview(f);
    f->delegate = &d;
    ASSERT_TRUE(f->becomeFirstResponder());
    EXPECT_TRUE(f->resignFirstResponder());
    EXPECT_FALSE(f->isFirstResponder());
    // A single "shouldEnd" and a single "didEnd": the inner call is not asked about, and the end
    // is not reported twice.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldEnd", "didEnd"}));

    FieldDelegate stubborn;
    stubborn.allowEnd = false;
    // Exchanged while the field is not editing, so the new delegate sees a whole begin and end of
    // its own.
    f->delegate = &stubborn;
    ASSERT_TRUE(f->becomeFirstResponder());
    // Called on the parent, which has to find the editing field among its subviews; unforced, it
    // respects the refusal.
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_TRUE(f->isFirstResponder());
    EXPECT_TRUE(root->endEditing(true));
    EXPECT_FALSE(f->isFirstResponder());
    EXPECT_EQ(stubborn.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldEnd", "shouldEnd", "didEnd"}))
        << "a forced end asks all the same (the delegate may keep the text), then ends and reports it";
}

TEST(UITextField, ReturnKeyAndClearButton) {
    auto f = std::make_shared<UITextField>();
    FieldDelegate d;
    f->delegate = &d;
    f->becomeFirstResponder();
    f->insertText("Anna");
    // A newline stands for the return key and goes to "shouldReturn"; it is not put into the text.
    f->insertText("\n");
    EXPECT_TRUE(f->isFirstResponder()) << "without an end-on-exit action the field keeps typing";
    int exits = 0;
    // From here the field has an action for end-on-exit, which is what makes the same key end
    // editing.
    f->addTargetActionForControlEvents(nullptr, [&](UIControl*) { exits++; }, UIControlEventEditingDidEndOnExit);
    f->insertText("\n");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(f->isFirstResponder());
    // Works on a field that is no longer editing, and asks the delegate before emptying the text.
    f->clearButtonTapped();
    EXPECT_EQ(f->text(), "");
    EXPECT_EQ(d.calls.back(), "shouldClear");
    f->placeholder = "Name";
    // The placeholder stands in while the text is empty.
    EXPECT_EQ(f->accessibilityText(), "Name");
    f->setText("abc");
    f->secureTextEntry = true;
    // Three bullets for "abc": the length can be seen, the text cannot.
    EXPECT_EQ(f->accessibilityText(), "\u2022\u2022\u2022");
}

TEST(UITextView, TypingInsertsLinesAndTellsTheDelegate) {
    struct Delegate : UITextViewDelegate {
        std::vector<std::string> calls;
        // Called before the text changes, while textViewDidChange sees the result, so the list
        // shows question and outcome in turn.
        bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange r, const std::string& t) override {
            calls.push_back(std::to_string(r.location) + ":" + t);
            return true;
        }
        void textViewDidChange(UITextView& v) override { calls.push_back("changed " + v.text()); }
    } d;
    auto v = std::make_shared<UITextView>();
    v->setDelegate(&d);
    v->editable = false;
    // A view that cannot be edited refuses the keyboard; the same call works once `editable` is
    // set.
    EXPECT_FALSE(v->becomeFirstResponder());
    v->editable = true;
    ASSERT_TRUE(v->becomeFirstResponder());
    v->insertText("a");
    // Unlike the text field, a text view takes the newline as ordinary text, at location 1 after
    // "a".
    v->insertText("\n");
    EXPECT_EQ(v->text(), "a\n");
    EXPECT_EQ(d.calls, (std::vector<std::string>{"0:a", "changed a", "1:\n", "changed a\n"}));
    v->resignFirstResponder();
}

TEST(UIKeyInput, LastCharacterIsAWholeCluster) {
    // The location and length count UTF-16 units, while `byteStart` is an offset into the UTF-8
    // string. For "a😀" the last character is the range 1+2 and starts at byte 1.
    struct Case { std::string text; NSUInteger location, length; size_t byteStart; };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"ab", 1, 1, 1},
        {"aä", 1, 1, 1},
        {"a😀", 1, 2, 1},
        {"ae\u0301", 1, 2, 1}, // e with a combining accent goes as one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value no case expects, so the empty text shows that 0 is really written.
        size_t start = 99;
        NSRange r = UIKeyInput::lastCharacterRange(c.text, &start);
        EXPECT_EQ(r, NSMakeRange(c.location, c.length));
        EXPECT_EQ(start, c.byteStart);
    }
    // 1 + 2 + 1: the emoji is the one that needs two units.
    EXPECT_EQ(UIKeyInput::utf16Length("a😀ä"), 4u);
}

} // namespace

namespace {

TEST(UILabel, SizeToFitFollowsTheFontAndLines) {
    auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 0, 0));
    label->setText("Duplicate contacts found");
    label->sizeToFit();
    CGSize one = label->frame().size;
    // Loose limits, since the exact size depends on the font; they show that the label grew from
    // zero.
    EXPECT_GT(one.width, 100);
    EXPECT_GT(one.height, 10);
    EXPECT_EQ(label->frame().origin, CGPointMake(10, 10));
    // Zero lifts the limit on lines, which lets the text wrap at the narrower width.
    label->numberOfLines = 0;
    CGSize wrapped = label->sizeThatFits(CGSizeMake(one.width / 2, 0));
    // Leaves half a point for rounding.
    EXPECT_LE(wrapped.width, one.width / 2 + 0.5);
    EXPECT_GT(wrapped.height, one.height * 1.5) << "half the width takes more lines";
    label->numberOfLines = 1;
    label->setText("");
    // Empty text takes no space at all, not even the height of a line.
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(100, 100)), CGSizeZero);
}

} // namespace
