// The texts the controllers make themselves (Edit and Done, the More list and its Edit screen,
// the access prompt, the share sheet) follow the device's first preferred language; the
// application's own texts are left as given.
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "uikit/UIActivityViewController.h"
#include "uikit/UIAutomation.h"

using namespace testapp;

namespace {

// What the screen must show for one device language. A test walks through the table and compares
// with these fields, so a further language needs a row and no new test code.
struct Texts {
    const char* language;
    const char* edit;
    const char* done;
    const char* more;
    const char* configure;
    const char* dontAllow;
    const char* accessTitle;
    const char* copy;
    const char* cancel;
};

const Texts kTexts[] = {
    {"ja", "編集", "完了", "その他", "カスタマイズ", "許可しない",
     "\xE2\x80\x9CQuillbook\xE2\x80\x9D" "が連絡先へのアクセスを求めています", "コピー", "キャンセル"},
    {"en", "Edit", "Done", "More", "Configure", "Don't Allow",
     "\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Contacts", "Copy", "Cancel"},
};

class ControllerTexts : public testing::Test {
protected:
    // The device is pointed at a temporary folder before UIKit is reset, so the test starts
    // without files of earlier runs.
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
    }
    void TearDown() override {
        resetUIKit();
        // The device is shared by the whole process, so the language is put back for the tests
        // that follow.
        Device::current().setPreferredLanguages({"en"});
    }
    // Looks for a piece of the screen's text dump, so a match may be part of a longer text.
    static bool shows(const std::string& text) { return UIAutomation::screenText().find(text) != std::string::npos; }
    // Tabs of these titles on screen, on a device whose first language is `language`.
    Ref<UITabBarController> showTabs(const char* language, const std::vector<std::string>& titles) {
        // Clears the screen of the previous language, which would otherwise still be there for
        // shows() to find.
        resetUIKit();
        // Set before the controllers are made, so texts built at creation are in this language as
        // well.
        Device::current().setPreferredLanguages({language, "en"});
        auto tabs = std::make_shared<UITabBarController>();
        tabs->init();
        tabs->setViewControllers(makeTabs(titles));
        // Kept in the fixture, so the window outlives this function.
        window = showInWindow(tabs);
        return tabs;
    }
    Ref<UIWindow> window;
};

TEST_F(ControllerTexts, EditDoneTheMoreListAndItsEditScreen) {
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.language);
        // Six tabs are more than the bar has room for, so the later ones, Backup among them, move
        // into the More list.
        auto tabs = showTabs(t.language, {"Contacts", "Groups", "Events", "Reminders", "Backup", "Help"});
        auto list = static_cast<ListScreen*>(
            static_cast<UINavigationController*>(tabs->viewControllers()[0].get())->topViewController());
        list->rows = {"one", "two"};
        // The button has to be in the bar for the automation to find it by its title.
        list->navigationItem()->setRightBarButtonItem(list->editButtonItem());

        EXPECT_EQ(list->editButtonItem()->displayTitle(), t.edit);
        ASSERT_TRUE(UIAutomation::toggleEditing().ok) << UIAutomation::screenText();
        EXPECT_TRUE(list->isEditing());
        EXPECT_EQ(list->editButtonItem()->displayTitle(), t.done);
        ASSERT_TRUE(UIAutomation::toggleEditing().ok) << "Done is found in the device's language";
        EXPECT_FALSE(list->isEditing());

        // The application's tab titles stay as given; the More list is the platform's.
        ASSERT_TRUE(UIAutomation::tapTab(t.more).ok) << UIAutomation::screenText();
        EXPECT_EQ(tabs->moreNavigationController()->topViewController()->title(), std::optional<std::string>(t.more));
        EXPECT_TRUE(shows("Backup")) << UIAutomation::screenText();
        // This is the Edit of the More list, which opens the screen for arranging tabs; it is not
        // the list's editing mode tested above.
        ASSERT_TRUE(UIAutomation::tapBarButton(t.edit).ok) << UIAutomation::screenText();
        ASSERT_TRUE(tabs->isCustomizing());
        EXPECT_TRUE(shows(t.configure)) << UIAutomation::screenText();
        ASSERT_TRUE(UIAutomation::tapBarButton(t.done).ok) << UIAutomation::screenText();
        EXPECT_FALSE(tabs->isCustomizing());
    }
}

TEST_F(ControllerTexts, TheAccessPromptAndTheShareSheet) {
    // Device prompts are shown as alert views from here on, so they appear in the screen text and
    // can be answered by title.
    UIAlertView::installAsPromptPresenter();
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.language);
        auto tabs = showTabs(t.language, {"Reminders"});

        // The address book asks in English; the prompt shows in the device's language.
        int answer = -1;
        Device::current().showPrompt("\xE2\x80\x9CQuillbook\xE2\x80\x9D Would Like to Access Your Contacts", "",
                                     {"Don't Allow", "OK"}, [&](int i) { answer = i; });
        EXPECT_TRUE(shows(t.accessTitle)) << UIAutomation::screenText();
        // "OK" is expected unchanged in both languages.
        EXPECT_TRUE(shows(std::string("[") + t.dontAllow + "] [OK]")) << UIAutomation::screenText();
        ASSERT_TRUE(UIAutomation::chooseAlertButton(t.dontAllow).ok);
        // The button was picked by its translated title, but the caller gets its place in the list
        // it passed: 0 for "Don't Allow".
        EXPECT_EQ(answer, 0);

        std::vector<std::string> finished;
        auto sheet = UIActivityViewController::withActivityItems({std::string("Buy milk")});
        // Cancelling gives no activity type, which is written as "none"; the vector is new in each
        // round, so one call of the handler is expected per language.
        sheet->completionHandler = [&](const std::optional<std::string>& type, bool completed) {
            finished.push_back(type.value_or("none") + (completed ? " done" : " cancelled"));
        };
        tabs->presentViewControllerAnimatedCompletion(sheet, false, nullptr);
        EXPECT_TRUE(shows(std::string("[") + t.copy + "] [" + t.cancel + "]")) << UIAutomation::screenText();
        ASSERT_TRUE(sheet->chooseActivity(t.cancel));
        EXPECT_EQ(finished, (std::vector<std::string>{"none cancelled"}));
    }
}

} // namespace
