// A walk through the demo device's screens, phone and tablet, in English and Japanese, each drawn
// with the drawing recorder on: no text is cut that could still be set smaller or wrapped, no
// text lies under an opaque bar, no text crosses a control of its row or an item of its bar, no
// bar item lies outside its bar, and no wrapped line ends in a hyphen the layout added. The row
// view's own drawings keep the places and fonts their design fixes (the name in up to 220 points
// at 18 shrinking to 16, the groups line in 130, the event's calendar name in 90), so their
// cuts are allowed.
#include <gtest/gtest.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "LaunchFixture.h"
#include "coregraphics/CGContext.h"
#include "foundation/NSBundle.h"
#include "simulator/DemoDevice.h"
#include "uikit/UIDevice.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBar.h"
#include "uikit/UIControl.h"
#include "uikit/UITableViewCell.h"
#include "uikit/UIToolbar.h"

namespace {

// The opaque bars on screen, in the window's coordinates.
void collectBars(UIView& v, std::vector<CGRect>& out) {
    if (v.isHidden() || v.alpha <= 0.01) return;
    if (dynamic_cast<UINavigationBar*>(&v) || dynamic_cast<UIToolbar*>(&v) || dynamic_cast<UITabBar*>(&v))
        out.push_back(v.convertRectToView(v.bounds(), nullptr));
    for (auto& s : v.subviews())
        if (s) collectBars(*s, out);
}

bool rowViewDrawing(const CGDrawingRecord& r) {
    auto near = [](CGFloat a, CGFloat b) { return std::abs(a - b) < 0.01; };
    // The name ends before the first button of its row, so its width is at most 220.
    return (r.width > 0 && r.width <= 220 && r.fontSize >= 16 && r.fontSize <= 18 && r.fontName.find("Bold") == std::string::npos) ||
           (near(r.width, 130) && r.fontSize >= 10 && r.fontSize <= 12) || (near(r.width, 90) && near(r.fontSize, 12));
}

// For each bar, the index of the record that fills its background (the count when none does).
std::vector<size_t> whenBarsAreDrawn(const std::vector<CGDrawingRecord>& records, const std::vector<CGRect>& bars) {
    std::vector<size_t> drawn(bars.size(), records.size());
    for (size_t b = 0; b < bars.size(); ++b)
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].kind == CGDrawingRecord::Kind::FillRect &&
                CGRectEqualToRect(CGRectIntegral(records[i].rect), CGRectIntegral(bars[b]))) {
                drawn[b] = i;
                break;
            }
    return drawn;
}

// What the screen on show draws wrong: cut texts that could still fit, texts under a bar.
std::string faultsOnScreen(const std::string& step, bool checkBars) {
    auto window = UIWindow::keyWindow();
    if (!window) return step + ": no window\n";
    const CGSize size = UIRenderer::screenSize(*window);
    auto rec = CGContext::createRecording(size);
    UIRenderer::renderWindow(rec.get(), *window);
    std::vector<CGRect> bars;
    collectBars(*window, bars);
    const auto& records = rec->records();
    // A bar covers what was drawn before its own background.
    const std::vector<size_t> barDrawn = whenBarsAreDrawn(records, bars);
    std::ostringstream out;
    for (size_t i = 0; i < records.size(); ++i) {
        const CGDrawingRecord& r = records[i];
        if (r.kind != CGDrawingRecord::Kind::Text) continue;
        const CGRect shown = CGRectIntersection(r.rect, r.clip);
        if (CGRectIsEmpty(shown) || shown.size.width < 1 || shown.size.height < 1) continue;
        if (r.cut && !r.fitted && !rowViewDrawing(r))
            out << step << ": \"" << r.wholeText << "\" is cut to \"" << r.text << "\" at " << r.fontSize << " points\n";
        for (size_t b = 0; b < bars.size(); ++b) {
            const CGRect under = CGRectIntersection(shown, bars[b]);
            if (checkBars && i < barDrawn[b] && barDrawn[b] < records.size() && under.size.width >= 2 && under.size.height >= 2)
                out << step << ": \"" << r.wholeText << "\" lies under a bar\n";
        }
    }
    return out.str();
}

// The rows on screen with the controls in them, in the window's coordinates.
struct RowControls {
    CGRect row;
    std::vector<std::pair<CGRect, std::string>> controls;
};

void collectControls(UIView& v, std::vector<std::pair<CGRect, std::string>>& out) {
    if (v.isHidden() || v.alpha <= 0.01) return;
    if (dynamic_cast<UIControl*>(&v)) out.push_back({v.convertRectToView(v.bounds(), nullptr), v.accessibilityText()});
    for (auto& s : v.subviews())
        if (s) collectControls(*s, out);
}

void collectRows(UIView& v, std::vector<RowControls>& out) {
    if (v.isHidden() || v.alpha <= 0.01) return;
    if (auto* cell = dynamic_cast<UITableViewCell*>(&v)) {
        RowControls row{cell->convertRectToView(cell->bounds(), nullptr), {}};
        collectControls(*cell, row.controls);
        if (!row.controls.empty()) out.push_back(row);
        return;
    }
    for (auto& s : v.subviews())
        if (s) collectRows(*s, out);
}

// The item slots of the bars on screen, in the window's coordinates, with their bar's.
struct BarItems {
    CGRect bar;
    std::vector<CGRect> items;
};

void collectBarItems(UIView& v, std::vector<BarItems>& out) {
    if (v.isHidden() || v.alpha <= 0.01) return;
    std::vector<UIRenderer::BarSlot> slots;
    if (auto* nav = dynamic_cast<UINavigationBar*>(&v)) slots = UIRenderer::navigationBarSlots(*nav);
    else if (auto* tool = dynamic_cast<UIToolbar*>(&v)) slots = UIRenderer::toolbarSlots(*tool);
    if (!slots.empty()) {
        BarItems bar{v.convertRectToView(v.bounds(), nullptr), {}};
        for (auto& slot : slots) bar.items.push_back(v.convertRectToView(slot.frame, nullptr));
        out.push_back(bar);
    }
    for (auto& s : v.subviews())
        if (s) collectBarItems(*s, out);
}

bool crosses(CGRect text, CGRect control) {
    const CGRect both = CGRectIntersection(text, control);
    return !CGRectIsEmpty(both) && both.size.width >= 1 && both.size.height >= 1 &&
           !CGRectContainsRect(CGRectInset(control, -1, -1), text);
}

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' && ch != '\n' && ch != '\t') out += ch;
    return out;
}

// What the screen on show lays out wrong: a text crossing a control of its row or an item of
// its bar, a bar item outside its bar, a wrapped line ending in a hyphen the text does not have.
std::string geometryFaults(const std::string& step) {
    auto window = UIWindow::keyWindow();
    if (!window) return "";
    auto rec = CGContext::createRecording(UIRenderer::screenSize(*window));
    UIRenderer::renderWindow(rec.get(), *window);
    std::vector<RowControls> rows;
    collectRows(*window, rows);
    std::vector<BarItems> bars;
    collectBarItems(*window, bars);
    // A bar's own texts are drawn after its background; what scrolls under it, before.
    std::vector<CGRect> opaque;
    collectBars(*window, opaque);
    const auto& records = rec->records();
    const std::vector<size_t> barDrawn = whenBarsAreDrawn(records, opaque);
    auto onBar = [&](size_t i, CGPoint p) {
        for (size_t b = 0; b < opaque.size(); ++b)
            if (i > barDrawn[b] && CGRectContainsPoint(opaque[b], p)) return true;
        return false;
    };
    std::ostringstream out;
    for (const BarItems& bar : bars)
        for (const CGRect& item : bar.items)
            if (!CGRectContainsRect(CGRectInset(bar.bar, -0.5, -0.5), item))
                out << step << ": a bar item at x " << item.origin.x << " to " << CGRectGetMaxX(item) << " lies outside its bar\n";
    for (size_t i = 0; i < records.size(); ++i) {
        const CGDrawingRecord& r = records[i];
        if (r.kind != CGDrawingRecord::Kind::Text) continue;
        const CGRect shown = CGRectIntersection(r.rect, r.clip);
        if (CGRectIsEmpty(shown) || shown.size.width < 1 || shown.size.height < 1) continue;
        const CGPoint mid = CGPointMake(CGRectGetMidX(shown), CGRectGetMidY(shown));
        const bool barText = onBar(i, mid);
        for (const RowControls& row : rows) {
            if (barText || !CGRectContainsPoint(row.row, mid)) continue;
            for (const auto& [frame, name] : row.controls)
                if (crosses(shown, frame)) out << step << ": \"" << r.wholeText << "\" crosses the control \"" << name << "\"\n";
        }
        for (const BarItems& bar : bars) {
            if (!barText || !CGRectContainsPoint(bar.bar, mid)) continue;
            for (const CGRect& item : bar.items)
                if (crosses(shown, item)) out << step << ": \"" << r.wholeText << "\" crosses a bar item\n";
        }
        // The lines before the last, joined, are the start of the text: a hyphen the layout added
        // at a break is not.
        if (r.lines.size() > 1) {
            std::string joined;
            for (size_t i = 0; i + 1 < r.lines.size(); ++i) joined += withoutBlanks(r.lines[i]);
            if (withoutBlanks(r.wholeText).rfind(joined, 0) != 0)
                out << step << ": \"" << r.wholeText << "\" wraps with an added hyphen\n";
        }
    }
    return out.str();
}

struct Step {
    std::string name;
    std::function<UIAutomationResult()> act;
    // A list that scrolls under a bar it holds shows its last rows only when scrolled there.
    bool checkBars = true;
};

// Back from a pushed screen, or out of one presented over the tab (a tablet's event viewer).
UIAutomationResult leave() {
    UIAutomationResult r = UIAutomation::goBack();
    if (r) return r;
    for (const char* close : {"Done", "Cancel"})
        if (UIAutomationResult closed = UIAutomation::tapBarButton(UIKitLocalizedString(close))) return closed;
    return r;
}

struct Walk {
    DeviceIdiom idiom;
    const char* language;
};

class DemoScreensWalk : public LaunchFixture, public testing::WithParamInterface<Walk> {
protected:
    void TearDown() override {
        Device::current().setPreferredLanguages({"en"});
        LaunchFixture::TearDown();
    }
};

TEST_P(DemoScreensWalk, TextsAreSetToFitAndKeepClearOfBarsControlsAndAddedHyphens) {
    Device::current().setIdiom(GetParam().idiom);
    Device::current().setPreferredLanguages({GetParam().language});
    for (const char* kind : {"contacts", "calendars", "reminders"}) Device::current().setAccessStatus(kind, AccessStatus::Authorized);
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    launch();
    closeWelcome();
    using A = UIAutomation;
    auto tab = [](const char* title) { return [title] { return A::tapTab(NSLocalizedString(title)); }; };
    const std::vector<Step> steps = {
        {"Duplicates", tab("Duplicates")},
        {"Merge", tab("Merge")},
        {"Merge, found", [] {
             UIAutomationResult r = A::tapButton(NSLocalizedString("Find"));
             A::waitUntilIdle(30);
             return r;
         }},
        {"a duplicate group", [] { return A::tapRow(0, 2); }},
        {"the merged contact's preview", [] { return A::tapRow(0, 0); }},
        {"the duplicate group again", leave},
        {"Merge again", leave},
        {"Delete Events", tab("Delete Events")},
        {"Events", tab("Events")},
        {"an event", [] { return A::tapRow(0, 0); }, false},
        {"an event, at its end", [] { return A::scrollBy(2000); }},
        {"Events again", leave},
        {"Groups", tab("Groups")},
        {"a group's members", [] { return A::tapRow(0, 0); }},
        {"Groups again", leave},
        {"Groups in edit mode", [] { return A::toggleEditing(); }},
        {"Groups out of edit mode", [] { return A::toggleEditing(); }},
        {"All Contacts", tab("All Contacts")},
        {"a contact", [] { return A::tapRow(1, 0); }},
        {"All Contacts again", leave},
        {"Settings", tab("Settings")},
        {"ToDo", tab("ToDo")},
        {"ToDo in edit mode", [] { return A::toggleEditing(); }},
        {"ToDo out of edit mode", [] { return A::toggleEditing(); }},
        {"Backup", tab("Backup")},
        {"Help", tab("Help")},
    };
    std::string faults;
    bool previewed = false;
    for (const Step& s : steps) {
        UIAutomationResult r = s.act();
        EXPECT_TRUE(r) << s.name << ": " << r.message;
        UIAutomation::waitUntilIdle(10);
        if (s.name == std::string("the merged contact's preview"))
            previewed = UIAutomation::screenText().find("amelie.wagner@example.org") != std::string::npos;
        faults += faultsOnScreen(s.name, s.checkBars);
        faults += geometryFaults(s.name);
    }
    EXPECT_TRUE(previewed) << "the walk is to show the preview of a contact whose address wraps";
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(IdiomsAndLanguages, DemoScreensWalk,
                         testing::Values(Walk{DeviceIdiom::Phone, "en"}, Walk{DeviceIdiom::Tablet, "en"},
                                         Walk{DeviceIdiom::Phone, "ja"}, Walk{DeviceIdiom::Tablet, "ja"}),
                         [](const testing::TestParamInfo<Walk>& i) {
                             return std::string(i.param.idiom == DeviceIdiom::Phone ? "Phone" : "Tablet") +
                                    (std::string(i.param.language) == "ja" ? "Japanese" : "English");
                         });

} // namespace
