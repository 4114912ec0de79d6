// The platform's own texts follow the device's first preferred language.
#include <gtest/gtest.h>

#include "foundation/Device.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UINavigationBar.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableView.h"

namespace {

class SystemTexts : public testing::Test {
protected:
    void TearDown() override { Device::current().setPreferredLanguages({"en"}); }
};

TEST_F(SystemTexts, CatalogueByLanguage) {
    struct Case {
        const char* language;
        const char* english;
        const char* shown;
    };
    const Case cases[] = {
        {"ja", "Done", "完了"},
        {"ja-JP", "Cancel", "キャンセル"},
        {"ja_JP", "Configure", "カスタマイズ"},
        {"en", "Done", "Done"},
        {"fr", "Done", "Done"},                    // a language without a catalogue: English
        {"ja", "Merge", "Merge"},                  // not a system text: as it stands
        {"jav", "Done", "Done"},                   // a different language that starts alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.english);
        EXPECT_EQ(UIKitLocalizedStringForLanguage(c.english, c.language), c.shown);
    }
}

// On a Japanese device the views make their system texts in Japanese; back on English they
// are English again (the text is chosen when shown, not when the item was made).
TEST_F(SystemTexts, ViewsShowThemInTheDevicesLanguage) {
    auto done = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemDone, nullptr, nullptr);
    auto edit = UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemEdit, nullptr, nullptr);
    auto more = UITabBarItem::itemWithTabBarSystemItem(UITabBarSystemItemMore, 0);
    UINavigationBar bar;
    bar.setItemsAnimated({std::make_shared<UINavigationItem>(), std::make_shared<UINavigationItem>("Anna")}, false);
    UITableViewDelegate plainDelegate;
    UITableView table;

    struct Expect {
        const char* language;
        const char* done;
        const char* edit;
        const char* more;
        const char* back;
        const char* remove;
    };
    for (const Expect& e : {Expect{"ja", "完了", "編集", "その他", "戻る", "削除"},
                            Expect{"en", "Done", "Edit", "More", "Back", "Delete"}}) {
        SCOPED_TRACE(e.language);
        Device::current().setPreferredLanguages({e.language, "en"});
        EXPECT_EQ(done->displayTitle(), e.done);
        EXPECT_EQ(edit->displayTitle(), e.edit);
        EXPECT_EQ(more->displayTitle(), e.more);
        EXPECT_EQ(bar.backButtonTitle(), e.back);
        EXPECT_EQ(plainDelegate.tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, {0, 0}), e.remove);
    }
}

} // namespace
