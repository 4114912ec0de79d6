// Typed text survives the screens around it: editing ends through the delegate before a screen
// is pushed, popped, presented, dismissed or its tab changes, a table reload keeps the field
// being typed into, and typing goes to the caret.
#include <gtest/gtest.h>
#include "platform/uikit/TestApplication.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"

using namespace testapp;

namespace {

// A notes delegate that keeps the text when editing ends, as editors do, and may refuse to end.
class Keeper : public UITextViewDelegate {
public:
    bool refuse = false;
    std::string kept;
    std::vector<std::string> calls;
    bool textViewShouldEndEditing(UITextView& view) override {
        calls.push_back("shouldEnd");
        kept = view.text();
        return !refuse;
    }
    void textViewDidEndEditing(UITextView&) override { calls.push_back("didEnd"); }
};

// A screen with a notes view being typed into.
class NotesScreen : public UIViewController {
public:
    Keeper keeper;
    Ref<UITextView> notes = std::make_shared<UITextView>(CGRectMake(10, 10, 300, 100));
    void viewDidLoad() override {
        notes->setDelegate(&keeper);
        view()->addSubview(notes);
    }
    void type(const std::string& text) {
        ASSERT_TRUE(notes->becomeFirstResponder());
        notes->insertText(text);
    }
};

class TextEditing : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
    }
    void TearDown() override { resetUIKit(); }
};

// Each way of leaving the screen asks the delegate first (it keeps the text); a delegate that
// refuses is asked, then editing ends all the same and it hears of the end.
TEST_F(TextEditing, LeavingAScreenEndsItsEditingThroughTheDelegate) {
    struct Case {
        const char* way;
        bool refuse;
    };
    const Case cases[] = {{"push", false}, {"push", true}, {"pop", false},     {"present", false},
                          {"present", true}, {"dismiss", false}, {"tab", false}, {"tab", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.refuse ? ", refused" : ""));
        resetUIKit();
        auto screen = std::make_shared<NotesScreen>();
        screen->keeper.refuse = c.refuse;
        auto nav = std::make_shared<UINavigationController>();
        auto other = makeList("Other");
        auto tabs = std::make_shared<UITabBarController>();
        tabs->init();
        const std::string way = c.way;
        if (way == "pop") {
            nav->initWithRootViewController(makeList("Root"));
            nav->pushViewControllerAnimated(screen, false);
        } else {
            nav->initWithRootViewController(screen);
        }
        if (way == "dismiss") {
            auto host = makeList("Host");
            tabs->setViewControllersAnimated({host, other}, false);
        } else {
            tabs->setViewControllersAnimated({nav, other}, false);
        }
        auto window = showInWindow(tabs);
        if (way == "dismiss") tabs->presentViewControllerAnimatedCompletion(nav, false, nullptr);
        screen->type("Water the plants");
        if (way == "push") nav->pushViewControllerAnimated(makeList("Due"), false);
        if (way == "pop") nav->popViewControllerAnimated(false);
        if (way == "present") tabs->presentViewControllerAnimatedCompletion(makeList("Alert"), false, nullptr);
        if (way == "dismiss") tabs->dismissViewControllerAnimatedCompletion(false, nullptr);
        if (way == "tab") tabs->setSelectedIndex(1);
        EXPECT_FALSE(screen->notes->isFirstResponder());
        EXPECT_EQ(screen->keeper.kept, "Water the plants");
        EXPECT_EQ(screen->keeper.calls, (std::vector<std::string>{"shouldEnd", "didEnd"}));
        window->removeFromSuperview();
    }
}

// A view taken out of the window while typed into (no screen change announced it) still asks
// its delegate, which keeps the text.
TEST_F(TextEditing, AViewRemovedWhileTypedIntoStillAsksItsDelegate) {
    auto screen = std::make_shared<NotesScreen>();
    auto window = showInWindow(screen);
    screen->type("Buy milk");
    screen->notes->removeFromSuperview();
    EXPECT_FALSE(screen->notes->isFirstResponder());
    EXPECT_EQ(screen->keeper.kept, "Buy milk");
    EXPECT_EQ(screen->keeper.calls, (std::vector<std::string>{"shouldEnd", "didEnd"}));
    window->removeFromSuperview();
}

// A table whose data source puts the same field into the reloaded row keeps it typed into, with
// its text and caret; a field the reload leaves out stops taking keys and its delegate hears it.
TEST_F(TextEditing, AReloadKeepsTheFieldBeingTypedInto) {
    class FieldRows : public ListScreen, public UITextFieldDelegate {
    public:
        FieldRows() : ListScreen("Form") { rows = {"Subject"}; }
        bool keepField = true;
        std::vector<std::string> calls;
        Ref<UITextField> field = std::make_shared<UITextField>(CGRectMake(10, 5, 280, 30));
        void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
        Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("Field"));
            if (keepField) cell->contentView()->addSubview(field);
            return cell;
        }
    };
    auto form = std::make_shared<FieldRows>();
    form->initWithStyle(UITableViewStylePlain);
    form->field->delegate = form.get();
    auto window = showInWindow(form);
    form->tableView()->reloadData();
    ASSERT_TRUE(form->field->becomeFirstResponder());
    form->field->insertText("Sub");
    form->field->setCaretLocation(1);
    form->tableView()->reloadData();
    ASSERT_TRUE(form->field->isFirstResponder());
    form->field->insertText("-");
    EXPECT_EQ(form->field->text(), "S-ub");
    form->tableView()->reloadRowsAtIndexPathsWithRowAnimation({NSIndexPath::indexPathForRowInSection(0, 0)},
                                                             UITableViewRowAnimationNone);
    EXPECT_TRUE(form->field->isFirstResponder());
    EXPECT_TRUE(form->calls.empty());
    form->keepField = false;
    form->tableView()->reloadData();
    EXPECT_FALSE(form->field->isFirstResponder());
    EXPECT_EQ(form->calls, std::vector<std::string>{"didEnd"});
    window->removeFromSuperview();
}

// Typing replaces the selection at the caret, deleting takes the character before it (a whole
// user-perceived character), and beginning to edit puts the caret at the end.
TEST_F(TextEditing, TypingGoesToTheCaret) {
    struct Step {
        const char* start;
        NSUInteger caret;
        NSUInteger selected;
        const char* typed; // nullptr: backspace
        const char* after;
        NSUInteger caretAfter;
    };
    const Step steps[] = {
        {"Wate plants", 4, 0, "r", "Water plants", 5},
        {"Water plants", 6, 0, "the ", "Water the plants", 10},
        {"Water plants", 0, 0, nullptr, "Water plants", 0},
        {"Water plants", 5, 0, nullptr, "Wate plants", 4},
        {"Water plants", 0, 5, "Feed", "Feed plants", 4},
        {"Water plants", 6, 6, nullptr, "Water ", 6},
        {"caf\u00e9 \U0001F331", 7, 0, nullptr, "caf\u00e9 ", 5},      // the seedling is two UTF-16 units
        {"caf\u00e9 \U0001F331", 6, 0, "!", "caf\u00e9 !\U0001F331", 6}, // inside the seedling: before it
        {"Jose\u0301", 5, 0, nullptr, "Jos", 3},                        // e and its accent go together
    };
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 300, 30));
    auto view = std::make_shared<UITextView>(CGRectMake(10, 50, 300, 100));
    window->addSubview(field);
    window->addSubview(view);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.start) + " at " + std::to_string(s.caret));
        field->setText(s.start);
        view->setText(s.start);
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(field->selectedRange.location, UIKeyInput::utf16Length(s.start));
        field->setCaretLocation(s.caret);
        field->selectedRange.length = s.selected;
        if (s.typed) field->insertText(s.typed);
        else field->deleteBackward();
        EXPECT_EQ(field->text(), s.after);
        EXPECT_EQ(field->selectedRange.location, s.caretAfter);
        ASSERT_TRUE(view->becomeFirstResponder());
        view->setCaretLocation(s.caret);
        view->selectedRange.length = s.selected;
        if (s.typed) view->insertText(s.typed);
        else view->deleteBackward();
        EXPECT_EQ(view->text(), s.after);
        EXPECT_EQ(view->selectedRange.location, s.caretAfter);
        view->resignFirstResponder();
    }
    // Bad input: a selection past the end types at the end; a NUL is text like any other.
    field->setText("Anna");
    ASSERT_TRUE(field->becomeFirstResponder());
    field->selectedRange = NSMakeRange(10, 3);
    field->insertText(std::string("\0x", 2));
    EXPECT_EQ(field->text(), std::string("Anna\0x", 6));
    window->removeFromSuperview();
}

} // namespace
