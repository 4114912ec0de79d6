#pragma once
// The application launched on a temporary device with reminder access, a store of the test's
// own in each of the two store slots, the log captured, and a screen made as its opener makes
// it and shown in a navigation controller over the tabs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/reminders/ReminderTabsFixture.h"
#include "foundation/NSLog.h"
#include "uikit/UINavigationController.h"

class OlderReminderTest : public ReminderTabsTest {
protected:
    void SetUp() override {
        ReminderTabsTest::SetUp();
        NSLogSetCapture([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        NSLogSetCapture(nullptr);
        ReminderTabsTest::TearDown();
    }
    QuillbookAppDelegate& startOlder() {
        QuillbookAppDelegate& app = start();
        app.eventStoreInDelegate = EKEventStore::make();
        return app;
    }
    // `root` as the root of a new navigation controller, presented without animation.
    Ref<UINavigationController> show(const Ref<UIViewController>& root) {
        auto nav = UINavigationController::withRootViewController(root);
        UIWindow::keyWindow()->rootViewController()->presentModalViewControllerAnimated(nav, false);
        UIAutomation::waitUntilIdle(10);
        return nav;
    }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    std::vector<std::string> log;
};
