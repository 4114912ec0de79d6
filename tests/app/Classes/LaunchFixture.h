#pragma once
// The application launched as the host launches it (main interface, then the launch message)
// on a temporary device, with short ways to read its tabs and settings file.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/SettingsFile.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/PlistValue.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINib.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UIWindow.h"

class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        resetApplication();
    }
    void TearDown() override {
        // A job a test left running ends while the application it works for is still there,
        // not under the next test or the end of the process.
        runMainLoopUntilIdle(30);
        resetApplication();
        Device::useTemporaryFolder();
    }

    static void resetApplication() {
        UIOverlayStack::clear();
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
        QuillbookAppDelegate::setShared(nullptr);
    }

    // Loads the main interface and sends the launch; the delegate is the application's.
    QuillbookAppDelegate& launch() {
        resetApplication();
        UIApplication& app = UIApplication::sharedApplication();
        loadNibNamedOwnerOptions(NSBundle::mainBundle(), "MainWindow", &app);
        app.finishLaunching();
        UIAutomation::waitUntilIdle(5);
        QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
        EXPECT_NE(delegate, nullptr);
        return *delegate;
    }
    // Ends the run as the host does, then launches again.
    QuillbookAppDelegate& relaunch() {
        UIApplication::sharedApplication().terminate();
        return launch();
    }
    void closeWelcome() { ASSERT_TRUE(UIAutomation::chooseAlertButton("OK")); }

    static std::vector<std::string> tabTitles(QuillbookAppDelegate& app) {
        std::vector<std::string> titles;
        for (const auto& c : app.MyTabBarController->viewControllers())
            titles.push_back(c->tabBarItem()->displayTitle());
        return titles;
    }
    static std::vector<std::string> tabKeys(QuillbookAppDelegate& app) {
        std::vector<std::string> keys;
        for (const auto& c : app.MyTabBarController->viewControllers())
            keys.push_back(QuillbookAppDelegate::tabKeyForController(*c));
        return keys;
    }
    static std::optional<PlistValue> mySetupFile() {
        return PlistValue::dictionaryWithContentsOfFile(SettingsFile::mySetupPath());
    }
    static void writeMySetup(const PlistValue& dictionary) {
        ASSERT_TRUE(dictionary.writeToFile(SettingsFile::mySetupPath(), true));
    }
    static bool screenShows(const std::string& text) {
        return UIAutomation::screenText().find(text) != std::string::npos;
    }
};

inline const std::vector<std::string> kElevenTabTitles{
    "Duplicates", "Merge", "Delete Events", "Events", "Groups", "All Contacts",
    "Settings", "Delete", "ToDo", "Backup", "Help"};
inline const std::vector<std::string> kElevenTabKeys{
    "DuplicatesCleanerTableViewController", "MergeContactTableViewController",
    "MyEventCalendarTableViewController", "AllMyEventViewController", "GroupTableViewController",
    "allContactsViewController", "MergeOptionTableViewController",
    "BV_CleanReminderTableViewController", "BV_ReminderListViewController", "BackupViewController",
    "InfoTableViewController"};
