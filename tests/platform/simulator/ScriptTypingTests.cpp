// Typing through the script commands: `field N` and `row S R` reach text fields and text views,
// `clear` and `delete N` change what is typed, `scroll` moves the screen and not a row's text.
#include <atomic>
#include <gtest/gtest.h>
#include "platform/uikit/TestApplication.h"
#include "addressbook/ABAddressBook.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIAutomation.h"
#include "uikit/UITextField.h"
#include "uikit/UITextView.h"

using namespace testapp;

namespace {

// Notes the delegate calls it gets; refuses changes while `refuse` is set.
class FieldWatcher : public UITextFieldDelegate, public UITextViewDelegate {
public:
    bool refuse = false;
    std::vector<std::string> calls;
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField&, NSRange r, const std::string& s) override {
        calls.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " \"" + s + "\"");
        return !refuse;
    }
    bool textFieldShouldClear(UITextField&) override {
        calls.push_back("clear");
        return !refuse;
    }
    bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange r, const std::string& s) override {
        calls.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " \"" + s + "\"");
        return !refuse;
    }
};

// Rows under a title field and a notes view: row 0 holds an editable text across its middle, as
// an editor's notes row does; the other rows make the table scroll.
class EditorRows : public ListScreen {
public:
    EditorRows() : ListScreen("Editor") {
        rows.push_back("");
        for (int i = 1; i < 40; ++i) rows.push_back("Line " + std::to_string(i));
    }
    Ref<UITextView> rowText = std::make_shared<UITextView>(CGRectMake(10, 2, 280, 40));
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath p) override {
        if (p.row != 0) return ListScreen::tableViewCellForRowAtIndexPath(t, p);
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("Notes"));
        cell->contentView()->addSubview(rowText);
        return cell;
    }
};

class EditorScreen : public UIViewController {
public:
    FieldWatcher watcher;
    Ref<UITextField> title = std::make_shared<UITextField>(CGRectMake(10, 5, 300, 30));
    Ref<UITextView> notes = std::make_shared<UITextView>(CGRectMake(10, 40, 300, 50));
    Ref<EditorRows> list = std::make_shared<EditorRows>();
    Ref<UITextView>& rowText = list->rowText;
    Ref<UITableView> tableView() { return list->tableView(); }

    void viewDidLoad() override {
        title->placeholder = "Title";
        title->delegate = &watcher;
        notes->setText("Notes");
        notes->setDelegate(&watcher);
        view()->addSubview(title);
        view()->addSubview(notes);
        list->initWithStyle(UITableViewStylePlain);
        list->onSelect = [](ListScreen&, long row) { note("Editor.select " + std::to_string(row)); };
        list->tableView()->setFrame(CGRectMake(0, 100, 320, 316));
        view()->addSubview(list->tableView());
        rowText->setText(std::string(400, 'x'));
        rowText->setContentSize(CGSizeMake(280, 400));
    }
};

class ScriptTyping : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        screen->init();
        screen->setTitle(std::string("Editor"));
        window = showInWindow(UINavigationController::withRootViewController(screen));
    }
    void TearDown() override { resetUIKit(); }
    static void run(const std::string& line) {
        auto r = ScriptRunner::execute(line);
        ASSERT_TRUE(r.ok) << line << "\n" << r.message;
    }
    static std::string failure(const std::string& line) {
        auto r = ScriptRunner::execute(line);
        EXPECT_FALSE(r.ok) << line;
        return r.message;
    }
    static std::string screenText() { return UIAutomation::screenText(); }
    Ref<EditorScreen> screen = std::make_shared<EditorScreen>();
    Ref<UIWindow> window;
};

// Fields and text views are numbered as the screen reads them; a text view dumps as Text:, with
// the bar while it is edited.
TEST_F(ScriptTyping, FieldsAndTextViewsAreNumberedAsTheScreenReadsThem) {
    EXPECT_NE(screenText().find("Field: Title\nText: Notes\n"), std::string::npos) << screenText();
    run("field 1");
    EXPECT_TRUE(screen->notes->isFirstResponder());
    EXPECT_NE(screenText().find("Text: Notes |"), std::string::npos) << screenText();
    run("type \" for Monday\"");
    EXPECT_EQ(screen->notes->text(), "Notes for Monday");
    run("field 0");
    run("type \"Plan\"");
    EXPECT_EQ(screen->title->text(), "Plan");
    run("field 2");
    EXPECT_TRUE(screen->rowText->isFirstResponder()) << "the text inside a row counts too";
    EXPECT_NE(failure("field 3").find("There is no field 3 (3 fields show: field 0 to 2)"), std::string::npos);
    screen->notes->editable = false;
    EXPECT_NE(failure("field 2").find("There is no field 2 (2 fields show"), std::string::npos)
        << "a text view one cannot edit is no field";
    for (const char* bad : {"field", "field one", "field -1", "field 1 2"})
        EXPECT_NE(failure(bad).find("Usage: field N"), std::string::npos) << bad;
}

// A touch on a row whose middle holds an editable text edits that text instead of selecting the
// row; another row is selected as before.
TEST_F(ScriptTyping, ARowWhoseMiddleHoldsATextEditsIt) {
    takeLog();
    run("row 0 0");
    EXPECT_TRUE(screen->rowText->isFirstResponder());
    run("type \"!\"");
    EXPECT_EQ(screen->rowText->text().back(), '!');
    EXPECT_EQ(takeLog(), std::vector<std::string>{}) << "the row was not selected";
    run("row 0 1");
    EXPECT_EQ(takeLog(), std::vector<std::string>{"Editor.select 1"});
}

// clear empties the text (through the clear button where it shows, else as one change), delete N
// presses Backspace N times at most down to nothing; a change the delegate refuses keeps the text.
TEST_F(ScriptTyping, ClearAndDeleteChangeTheEditedText) {
    struct Case {
        const char* name;
        std::string start;
        UITextFieldViewMode clearButton;
        bool refuse;
        std::vector<std::string> lines;
        std::string text;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"clear, then type", "0", UITextFieldViewModeNever, false, {"clear", "type \"2\""}, "2",
         {"change 0+1 \"\"", "change 0+0 \"2\""}},
        {"clear through the clear button", "Old name", UITextFieldViewModeWhileEditing, false, {"clear"}, "", {"clear"}},
        {"clear refused", "Keep", UITextFieldViewModeNever, true, {"clear"}, "Keep", {"change 0+4 \"\""}},
        {"delete two", "Anna", UITextFieldViewModeNever, false, {"delete 2"}, "An",
         {"change 3+1 \"\"", "change 2+1 \"\""}},
        {"delete more than there is", "Ab", UITextFieldViewModeNever, false, {"delete 999999999"}, "",
         {"change 1+1 \"\"", "change 0+1 \"\""}},
        {"delete refused stops at once", "Ab", UITextFieldViewModeNever, true, {"delete 5"}, "Ab", {"change 1+1 \"\""}},
        {"a character of two units goes whole", "a\xF0\x9F\x98\x80", UITextFieldViewModeNever, false, {"delete 1"}, "a",
         {"change 1+2 \"\""}},
    };
    for (const Case& c : cases) {
        screen->title->setText(c.start);
        screen->title->clearButtonMode = c.clearButton;
        run("field 0");
        screen->watcher.calls.clear();
        screen->watcher.refuse = c.refuse;
        for (const std::string& line : c.lines) run(line);
        EXPECT_EQ(screen->title->text(), c.text) << c.name;
        EXPECT_EQ(screen->watcher.calls, c.calls) << c.name;
        screen->watcher.refuse = false;
    }
    // A text view is cleared as one change too.
    run("field 1");
    screen->watcher.calls.clear();
    run("clear");
    EXPECT_EQ(screen->notes->text(), "");
    EXPECT_EQ(screen->watcher.calls, std::vector<std::string>{"change 0+5 \"\""});
}

TEST_F(ScriptTyping, ClearAndDeleteNeedSomethingEditedAndAWholeCount) {
    for (const char* line : {"clear", "delete 1"})
        EXPECT_NE(failure(line).find("Nothing takes typing"), std::string::npos) << line;
    run("field 0");
    for (const char* bad : {"delete", "delete 1234567890", "delete two", "delete -1", "clear now"})
        EXPECT_NE(failure(bad).find("Usage:"), std::string::npos) << bad;
    EXPECT_NE(ScriptRunner::helpText().find("delete N"), std::string::npos);
}

// scroll drags the table, not the text view inside its first row.
TEST_F(ScriptTyping, ScrollMovesTheTableNotATextInsideARow) {
    auto table = screen->tableView();
    table->layoutIfNeeded();
    ASSERT_GT(table->maximumContentOffset().y, 300);
    ASSERT_GT(screen->rowText->maximumContentOffset().y, 0) << "the row's text could scroll";
    run("scroll 300");
    EXPECT_EQ(table->contentOffset().y, 300);
    EXPECT_EQ(screen->rowText->contentOffset().y, 0);
}

} // namespace

namespace {

// grant and deny answer the question of their kind on screen, through its buttons, so that the
// asker hears the answer; a question of another kind stays, and that kind's answer is set in
// the device's settings instead.
TEST(ScriptAccess, GrantAndDenyAnswerTheQuestionOfTheirKind) {
    struct Case {
        const char* line;
        bool answered;
        bool granted;
        AccessStatus contacts;
        AccessStatus calendars;
    };
    const Case cases[] = {
        {"grant contacts", true, true, AccessStatus::Authorized, AccessStatus::NotDetermined},
        {"deny contacts", true, false, AccessStatus::Denied, AccessStatus::NotDetermined},
        {"deny calendars", false, false, AccessStatus::NotDetermined, AccessStatus::Denied},
    };
    for (const Case& c : cases) {
        Device::useTemporaryFolder();
        resetUIKit();
        Device::current().setSystemVersion("6.0");
        UIAlertView::installAsPromptPresenter();
        auto window = showInWindow(makeList("People"));
        std::atomic<int> answers{0};
        std::atomic<bool> granted{false};
        ABAddressBookRequestAccessWithCompletion(ABAddressBookCreate(), [&](bool g, const NSError*) {
            ++answers;
            granted = g;
        });
        runMainLoopUntil([] { return UIOverlayStack::top() != nullptr; }, 2);
        ASSERT_NE(UIAutomation::screenText().find("Would Like to Access Your Contacts"), std::string::npos);
        auto r = ScriptRunner::execute(c.line);
        ASSERT_TRUE(r.ok) << c.line << ": " << r.message;
        EXPECT_EQ(answers, c.answered ? 1 : 0) << c.line;
        EXPECT_EQ(granted, c.granted) << c.line;
        EXPECT_EQ(UIOverlayStack::top() == nullptr, c.answered) << c.line;
        EXPECT_EQ(Device::current().accessStatus("contacts"), c.contacts) << c.line;
        EXPECT_EQ(Device::current().accessStatus("calendars"), c.calendars) << c.line;
        resetUIKit();
    }
    for (const char* bad : {"grant photos", "deny", "grant contacts now"})
        EXPECT_NE(ScriptRunner::execute(bad).message.find("Usage: "), std::string::npos) << bad;
}

} // namespace
