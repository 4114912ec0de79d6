// What navigation, tool and tab bars show and what taps on them do.
#include <gtest/gtest.h>
#include "uikit/UINavigationBar.h"
#include "uikit/UITabBar.h"
#include "uikit/UIToolbar.h"

namespace {

TEST(UINavigationBar, BackButtonFollowsTheItemBelow) {
    struct Case {
        const char* name;
        // Receives both items, because the back button depends on the two of them: its title comes
        // from the item below, while the top item decides whether it shows.
        std::function<void(UINavigationItem& below, UINavigationItem& top)> setup;
        bool shows;
        const char* title;
    };
    // The expected title is checked even where the button does not show: hiding it or covering it
    // with a left button leaves the title as "Contacts".
    const Case cases[] = {
        {"the title below", [](UINavigationItem&, UINavigationItem&) {}, true, "Contacts"},
        {"the back item's own button", [](UINavigationItem& b, UINavigationItem&) {
             // Set on the item below, not on the one being shown. Its title is used instead of
             // that item's own title, so "List" replaces "Contacts".
             b.backBarButtonItem = UIBarButtonItem::itemWithTitle(std::string("List"), UIBarButtonItemStyleBordered);
         }, true, "List"},
        {"no title below", [](UINavigationItem& b, UINavigationItem&) { b.title.reset(); }, true, "Back"},
        {"hidden", [](UINavigationItem&, UINavigationItem& t) { t.hidesBackButton = true; }, false, "Contacts"},
        {"a left button takes its place", [](UINavigationItem&, UINavigationItem& t) {
             t.setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemCancel));
         }, false, "Contacts"},
        {"a left button beside it", [](UINavigationItem&, UINavigationItem& t) {
             t.setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemCancel));
             // Without this flag a left button pushes the back button out, as the case before
             // shows; with it, both are on the bar.
             t.leftItemsSupplementBackButton = true;
         }, true, "Contacts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = std::make_shared<UINavigationBar>();
        auto below = std::make_shared<UINavigationItem>(std::string("Contacts"));
        auto top = std::make_shared<UINavigationItem>(std::string("Anna"));
        // Runs before the items are pushed, so the bar gets them in their final state.
        c.setup(*below, *top);
        bar->pushNavigationItemAnimated(below, false);
        bar->pushNavigationItemAnimated(top, false);
        EXPECT_EQ(bar->showsBackButton(), c.shows);
        EXPECT_EQ(bar->backButtonTitle(), c.title);
    }
}

TEST(UINavigationBar, TextShowsPromptBackTitleAndButtons) {
    auto bar = std::make_shared<UINavigationBar>();
    bar->pushNavigationItemAnimated(std::make_shared<UINavigationItem>(std::string("Groups")), false);
    auto top = std::make_shared<UINavigationItem>(std::string("Friends"));
    top->prompt = "Select criteria";
    top->setRightBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemAdd));
    bar->pushNavigationItemAnimated(top, false);
    // The parts come in a fixed order: the prompt, the back button marked with "<" and titled
    // after the item below, the title, then the right button.
    EXPECT_EQ(bar->accessibilityText(), "Select criteria / < Groups | Friends | Add");
    // Answers no to every pop. The bar must then return null instead of an item and keep the same
    // top item.
    struct Refuser : UINavigationBarDelegate {
        bool navigationBarShouldPopItem(UINavigationBar&, UINavigationItem&) override { return false; }
    } refuser;
    bar->delegate = &refuser;
    EXPECT_EQ(bar->popNavigationItemAnimated(true), nullptr);
    EXPECT_EQ(bar->topItem(), top);
}

TEST(UIBarButtonItem, SystemItemsCarryThePlatformsNamesAndStyles) {
    struct Case { UIBarButtonSystemItem item; const char* title; UIBarButtonItemStyle style; };
    // The titles are compared as displayed. A flexible space has no text, so its title is empty,
    // and its style is plain where the buttons here are bordered or done.
    const Case cases[] = {
        {UIBarButtonSystemItemDone, "Done", UIBarButtonItemStyleDone},
        {UIBarButtonSystemItemCancel, "Cancel", UIBarButtonItemStyleBordered},
        {UIBarButtonSystemItemSave, "Save", UIBarButtonItemStyleBordered},
        {UIBarButtonSystemItemEdit, "Edit", UIBarButtonItemStyleBordered},
        {UIBarButtonSystemItemAdd, "Add", UIBarButtonItemStyleBordered},
        {UIBarButtonSystemItemAction, "Action", UIBarButtonItemStyleBordered},
        {UIBarButtonSystemItemFlexibleSpace, "", UIBarButtonItemStylePlain},
    };
    for (const auto& c : cases) {
        auto item = UIBarButtonItem::itemWithBarButtonSystemItem(c.item);
        EXPECT_EQ(item->displayTitle(), c.title);
        EXPECT_EQ(item->style, c.style) << c.title;
    }
    int taps = 0;
    auto item = UIBarButtonItem::itemWithTitle(std::string("Find"), UIBarButtonItemStylePlain,
                                               [&](UIBarButtonItem*) { taps++; });
    EXPECT_TRUE(item->performAction());
    // A disabled item refuses before its handler runs: performAction returns false and the count
    // stays at the 1 of the first call.
    item->enabled = false;
    EXPECT_FALSE(item->performAction());
    EXPECT_EQ(taps, 1);
    auto toolbar = std::make_shared<UIToolbar>();
    // The flexible space leaves no trace in the text, not even a separator. The disabled Find item
    // is still listed and can still be found by its title.
    toolbar->setItems({UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace), item,
                       UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemTrash)});
    EXPECT_EQ(toolbar->accessibilityText(), "Find | Trash");
    EXPECT_EQ(toolbar->itemWithDisplayTitle("Find"), item);
}

// Writes the delegate calls down in order. The two calls that end customizing also record whether
// the items changed, so a test can tell a real rearrangement from one that was merely opened and
// closed.
struct TabLog : UITabBarDelegate {
    std::vector<std::string> calls;
    void tabBarDidSelectItem(UITabBar&, UITabBarItem& i) override { calls.push_back("select " + i.displayTitle()); }
    void tabBarWillBeginCustomizingItems(UITabBar&, const std::vector<Ref<UITabBarItem>>&) override { calls.push_back("willBegin"); }
    void tabBarDidBeginCustomizingItems(UITabBar&, const std::vector<Ref<UITabBarItem>>&) override { calls.push_back("didBegin"); }
    void tabBarWillEndCustomizingItemsChanged(UITabBar&, const std::vector<Ref<UITabBarItem>>&, bool c) override {
        calls.push_back(std::string("willEnd ") + (c ? "changed" : "same"));
    }
    void tabBarDidEndCustomizingItemsChanged(UITabBar&, const std::vector<Ref<UITabBarItem>>&, bool c) override {
        calls.push_back(std::string("didEnd ") + (c ? "changed" : "same"));
    }
};

TEST(UITabBar, TapsAndCustomizing) {
    auto a = std::make_shared<UITabBarItem>(std::string("Contacts"), nullptr, 0);
    auto b = std::make_shared<UITabBarItem>(std::string("Groups"), nullptr, 1);
    auto more = UITabBarItem::itemWithTabBarSystemItem(UITabBarSystemItemMore, 2);
    auto hidden = std::make_shared<UITabBarItem>(std::string("Backup"), nullptr, 3);
    auto bar = std::make_shared<UITabBar>();
    TabLog log;
    bar->delegate = &log;
    // Three items go on the bar; the fourth, Backup, stays off it until customizing puts it there.
    bar->setItems({a, b, more});
    b->badgeValue = "3";
    b->enabled = false;
    // A disabled item returns false and causes no select call, which is why the log below begins
    // with Contacts.
    EXPECT_FALSE(bar->tapItemAtIndex(1));
    EXPECT_TRUE(bar->tapItemAtIndex(0));
    EXPECT_EQ(bar->accessibilityText(), "[Contacts] | Groups (3) (disabled) | More");

    // The list names the items that may be placed on the bar. It includes Backup, which is not
    // there yet, and leaves out More.
    bar->beginCustomizingItems({a, b, hidden});
    EXPECT_FALSE(bar->tapItemAtIndex(0)) << "no selection while customizing";
    EXPECT_FALSE(bar->replaceItemAtIndexWith(2, more)) << "the More item is not customizable";
    // Slot 0 held Contacts, the selected item. Backup takes both the slot and the selection, and
    // the log has no select call for it.
    EXPECT_TRUE(bar->replaceItemAtIndexWith(0, hidden));
    EXPECT_EQ(bar->selectedItem(), hidden) << "the selection moves with the replaced slot";
    // Returns whether the items differ from those at the start, the same value the delegate gets.
    EXPECT_TRUE(bar->endCustomizingAnimated(true));
    EXPECT_EQ(bar->items(), (std::vector<Ref<UITabBarItem>>{hidden, b, more}));
    // A second round in which nothing is replaced: it returns false, and both ending calls say
    // "same".
    bar->beginCustomizingItems({a, b, hidden});
    EXPECT_FALSE(bar->endCustomizingAnimated(true));
    // One select call, then four calls for each round of customizing. The tap refused while
    // customizing adds no entry.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"select Contacts", "willBegin", "didBegin", "willEnd changed",
                                                   "didEnd changed", "willBegin", "didBegin", "willEnd same", "didEnd same"}));
}

} // namespace
