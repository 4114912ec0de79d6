// The window front under a virtual display, with mouse events through SDL's own queue, on the
// demo device: the reminder editor's Title is clicked, typed into, clicked again where a word is
// missing and typed into there, and Due is set by the scroll wheel; the group mail's address
// picker is dragged to "To:" and its label wheel turned away from "All" and back, and the mail
// then goes to the group.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "app/reminders/ReminderTabsFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "simulator/WindowFront.h"
#include "support/TemporaryFolder.h"
#include "support/XvfbChild.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIDatePicker.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIRenderer.h"
#include "uikit/UITextView.h"

namespace {

template <class T> T* findView(UIView& v, const std::function<bool(T&)>& wanted = [](T&) { return true; }) {
    if (auto t = dynamic_cast<T*>(&v); t && !v.isHidden() && wanted(*t)) return t;
    for (auto& sub : v.subviews())
        if (T* found = findView<T>(*sub, wanted)) return found;
    return nullptr;
}

UIView& screen() { return *UIWindow::keyWindow(); }

// The middle of wheel `k` of a picker, `rows` rows from its band, in screen points.
CGPoint wheelPoint(UIView& picker, size_t k, long rows) {
    CGRect f = UIRenderer::pickerWheelFrames(picker)[k];
    return picker.convertPointToView(CGPointMake(CGRectGetMidX(f), picker.bounds().size.height / 2 + 44 * (CGFloat)rows),
                                     nullptr);
}

// Where a click puts the caret at `location` of a text view.
CGPoint caretPoint(UITextView& view, NSUInteger location) {
    const NSRange was = view.selectedRange;
    view.setCaretLocation(location);
    const CGRect r = UIRenderer::caretRect(view);
    view.selectedRange = was;
    return view.convertPointToView(CGPointMake(r.origin.x + 1, CGRectGetMidY(r)), nullptr);
}

class WindowFrontEditors : public ReminderTabsTest {
protected:
    std::string run(const std::vector<std::string>& lines) {
        std::ostringstream out, err;
        EXPECT_EQ(ScriptRunner::runLines(lines, "steps", out, err), 0) << err.str();
        settle();
        return out.str();
    }
    // Runs the window until the steps (one every third turn) are done.
    void runWindow(WindowFront& front, std::vector<std::function<void(WindowFront&)>> steps) {
        int turn = 0;
        front.onTurn = [&](WindowFront& f) {
            ++turn;
            const size_t step = (size_t)turn / 3;
            if (turn % 3 == 0 && step >= 1 && step <= steps.size()) steps[step - 1](f);
            if (turn % 3 == 0 && step == steps.size() + 1) f.postClose();
            if (turn > 3000) f.requestQuit(); // never hang CI
        };
        EXPECT_EQ(front.run(), 0);
    }
};

TEST_F(WindowFrontEditors, Child) {
    const char* folder = std::getenv("QB_WINDOW_FRONT_CHILD");
    if (!folder) GTEST_SKIP() << "started by WindowFrontEditors.ClickTypeWheelAndDrag";
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    app_ = &launch();
    std::ofstream results(std::string(folder) + "/results");
    WindowFront front;
    std::string error;
    ASSERT_TRUE(front.open(&error)) << error;

    // The reminder editor.
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "tap \"Edit\"", "tap \"Add\""});
    auto title = [] {
        return findView<UITextView>(screen(), [](UITextView& t) { return t.tag == 0 && t.editable; });
    };
    ASSERT_TRUE(title());
    runWindow(front, {
        [&](WindowFront& f) { f.postClick(title()->convertPointToView(CGPointMake(20, 15), nullptr)); },
        [&](WindowFront& f) { f.postText("Water plants"); },
        [&](WindowFront& f) { f.postClick(caretPoint(*title(), 5)); },
        [&](WindowFront& f) { f.postText(" the"); },
    });
    results << "title " << title()->text() << "|" << title()->selectedRange.location << "\n";
    run({"row 1 0"});
    auto* due = findView<UIDatePicker>(screen());
    ASSERT_TRUE(due);
    runWindow(front, {[&](WindowFront& f) { f.postScrollWheel(wheelPoint(*due, 0, 0), -1); }});
    run({"back"});
    const std::string editor = UIAutomation::screenText();
    for (const char* row : {"0.0 Title | ", "1.0 Due | "}) {
        const size_t at = editor.find(row);
        results << (at == std::string::npos ? std::string("missing ") + row : editor.substr(at, editor.find('\n', at) - at))
                << "\n";
    }
    run({"tap \"Done\"", "wait", "tap \"Done\""});

    // The group mail's address picker.
    run({"tab \"Groups\"", "tap \"Email\" 0 0", "row 0 0"});
    auto* picker = findView<UIPickerView>(screen());
    ASSERT_TRUE(picker);
    const CGPoint field = wheelPoint(*picker, 0, 0);
    runWindow(front, {
        [&](WindowFront& f) { f.postDrag(field, CGPointMake(field.x, field.y + 3 * 44 + 10), 10); },
        [&](WindowFront& f) { f.postScrollWheel(wheelPoint(*picker, 1, 0), -1); },
        [&](WindowFront& f) { f.postScrollWheel(wheelPoint(*picker, 1, 0), 1); },
    });
    results << "picker " << picker->accessibilityText() << "\n";
    const std::string mail = run({"back", "tap \"Continue\"", "wait", "dump"});
    const size_t to = mail.find("0.0 To:");
    results << (to == std::string::npos ? "no To:" : mail.substr(to, mail.find('\n', to) - to)) << "\n";
    results.close();
    std::ofstream(std::string(folder) + "/done") << "done\n";
}

TEST_F(WindowFrontEditors, ClickTypeWheelAndDrag) {
    QB_SKIP_WITHOUT_XVFB();
    TemporaryFolder folder;
    const XvfbChildRun child = runChildUnderXvfb("WindowFrontEditors.Child", folder);
    const std::string& log = child.log;
    std::ifstream resultsFile(folder.file("results"));
    const std::string results((std::istreambuf_iterator<char>(resultsFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ(child.status, 0) << log;
    ASSERT_TRUE(std::filesystem::exists(folder.file("done"))) << log;
    std::istringstream lines(results);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 5u) << results;
    EXPECT_EQ(got[0], "title Water the plants|9") << "typed at the caret the click put";
    EXPECT_EQ(got[1], "0.0 Title | Water the plants");
    EXPECT_EQ(got[2].rfind("1.0 Due | 2026-12-19 15:00", 0), 0u) << got[2] << ": a day on from now";
    EXPECT_EQ(got[3], "picker To: | All");
    EXPECT_NE(got[4].find("@"), std::string::npos) << got[4] << ": the group's addresses";
}

} // namespace
