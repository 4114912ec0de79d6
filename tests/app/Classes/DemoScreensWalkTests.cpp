// A walk through the demo device's screens, phone and tablet, each drawn with the drawing
// recorder on: no text is cut that could still be set smaller or wrapped, and no text lies under
// an opaque bar. The row view's own drawings keep the places and fonts their design fixes (the
// name in 220 points at 18 shrinking to 16, the groups line in 130, the event's calendar name in
// 90), so their cuts are allowed.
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
#include "uikit/UINavigationBar.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBar.h"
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
    return (near(r.width, 220) && r.fontSize >= 16 && r.fontSize <= 18) ||
           (near(r.width, 130) && r.fontSize >= 10 && r.fontSize <= 12) || (near(r.width, 90) && near(r.fontSize, 12));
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
    std::vector<size_t> barDrawn(bars.size(), records.size());
    for (size_t b = 0; b < bars.size(); ++b)
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].kind == CGDrawingRecord::Kind::FillRect && CGRectEqualToRect(CGRectIntegral(records[i].rect), CGRectIntegral(bars[b]))) {
                barDrawn[b] = i;
                break;
            }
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
        if (UIAutomationResult closed = UIAutomation::tapBarButton(close)) return closed;
    return r;
}

class DemoScreensWalk : public LaunchFixture, public testing::WithParamInterface<DeviceIdiom> {};

TEST_P(DemoScreensWalk, NoTextIsCutThatCouldFitAndNoneLiesUnderABar) {
    Device::current().setIdiom(GetParam());
    for (const char* kind : {"contacts", "calendars", "reminders"}) Device::current().setAccessStatus(kind, AccessStatus::Authorized);
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    launch();
    closeWelcome();
    using A = UIAutomation;
    const std::vector<Step> steps = {
        {"Duplicates", [] { return A::tapTab("Duplicates"); }},
        {"Merge", [] { return A::tapTab("Merge"); }},
        {"Delete Events", [] { return A::tapTab("Delete Events"); }},
        {"Events", [] { return A::tapTab("Events"); }},
        {"an event", [] { return A::tapRow(0, 0); }, false},
        {"an event, at its end", [] { return A::scrollBy(2000); }},
        {"Events again", leave},
        {"Groups", [] { return A::tapTab("Groups"); }},
        {"a group's members", [] { return A::tapRow(0, 0); }},
        {"Groups again", leave},
        {"Groups in edit mode", [] { return A::toggleEditing(); }},
        {"Groups out of edit mode", [] { return A::toggleEditing(); }},
        {"All Contacts", [] { return A::tapTab("All Contacts"); }},
        {"a contact", [] { return A::tapRow(1, 0); }},
        {"All Contacts again", leave},
        {"Settings", [] { return A::tapTab("Settings"); }},
        {"ToDo", [] { return A::tapTab("ToDo"); }},
        {"Backup", [] { return A::tapTab("Backup"); }},
        {"Help", [] { return A::tapTab("Help"); }},
    };
    std::string faults;
    for (const Step& s : steps) {
        UIAutomationResult r = s.act();
        EXPECT_TRUE(r) << s.name << ": " << r.message;
        UIAutomation::waitUntilIdle(10);
        faults += faultsOnScreen(s.name, s.checkBars);
    }
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(Idioms, DemoScreensWalk, testing::Values(DeviceIdiom::Phone, DeviceIdiom::Tablet),
                         [](const testing::TestParamInfo<DeviceIdiom>& i) {
                             return std::string(i.param == DeviceIdiom::Phone ? "Phone" : "Tablet");
                         });

} // namespace
