/*
 * Prepares a temporary device with contacts access and an open address book, then gives tests the
 * helpers to fill that book, show a screen and read back its text and the URLs it opened. The
 * usual order is addPerson, then show, then taps and checks. `book` is the handle shared by the
 * helpers and the screens, while `nav` and `window` keep the shown screen alive. TearDown clears
 * the state that lives outside the fixture.
 */
#pragma once
// A temporary device with contacts access, an address book with a few people, and a window
// whose navigation controller shows the screen under test.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIScreen.h"
#include "uikit/UIWindow.h"

class PersonScreensFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        UIApplication::sharedApplication().resetForTesting();
        book = ABAddressBookCreate();
        // A failure here is fatal, so the test body does not run with a null book.
        ASSERT_TRUE(book);
    }
    void TearDown() override {
        UIOverlayStack::clear();
        // Takes the screen out of the key window, so it does not stay on show when the next test
        // starts.
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
    }

    // Shows `root` in a navigation controller in a key window.
    Ref<UINavigationController> show(const Ref<UIViewController>& root) {
        nav = UINavigationController::withRootViewController(root);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        // Becoming visible takes turns of the main loop, so the call waits for it; a tap sent
        // earlier could miss the screen.
        runMainLoopUntil([&] { return root->isVisible(); }, 2);
        return nav;
    }

    // Saves at once, so the person has a record ID and `book` has no pending changes. Tests that
    // check for unsaved changes afterwards rely on this.
    ABRecordRef addPerson(const std::string& first, const std::string& last,
                          const std::vector<std::pair<ABPropertyID, ABValue>>& values = {}) {
        ABRecordRef p = ABPersonCreate();
        ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        ABRecordSetValue(p, kABPersonLastNameProperty, last);
        for (const auto& [property, value] : values) EXPECT_TRUE(ABRecordSetValue(p, property, value));
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        EXPECT_TRUE(ABAddressBookSave(book));
        return p;
    }
    // The values must fit `type`, since adding one that is refused fails the test.
    static ABMutableMultiValueRef multi(ABPropertyType type, std::vector<std::pair<ABValue, std::string>> values) {
        ABMutableMultiValueRef m = ABMultiValueCreateMutable(type);
        for (const auto& [v, label] : values) EXPECT_TRUE(ABMultiValueAddValueAndLabel(m, v, label));
        return m;
    }
    static bool screenShows(const std::string& text) {
        return UIAutomation::screenText().find(text) != std::string::npos;
    }
    static const std::vector<std::string>& opened() { return UIApplication::sharedApplication().openedURLs(); }

    ABAddressBookRef book;
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
};
