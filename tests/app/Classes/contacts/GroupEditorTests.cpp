// The group editor: the field, the four trimming passes, the source a new group goes to, the
// badge, and renames (exact changes only, never of a group deleted meanwhile).
#include "GroupScreensFixture.h"
#include "uikit/UIScreen.h"
#include "uikit/UITabBarItem.h"

namespace {

// Drives the group editor by simulated taps and typing, then checks what reached the store, the
// tab badge and the app delegate. Tests open the Groups screen first; openNewGroupEditor then taps
// "Add" and hands back the editor on top, and typeAndSave fills it in and taps "Done". storedNames
// reads through a fresh address book handle, so a group that is only pending in the app's shared
// handle does not show up there.
class GroupEditor : public GroupScreensFixture {
protected:
    editingViewController& openNewGroupEditor() {
        EXPECT_TRUE(UIAutomation::tapBarButton("Add"));
        UIAutomation::waitUntilIdle(5);
        auto* editor = top<editingViewController>(groupsNav());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    void typeAndSave(const std::string& text) {
        ASSERT_TRUE(UIAutomation::typeText(text));
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        UIAutomation::waitUntilIdle(5);
    }
    // A group without a name is listed as "?", so it still counts in the comparisons.
    static std::vector<std::string> storedNames() {
        std::vector<std::string> out;
        for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(ABAddressBookCreate()))
            out.push_back(ABRecordCopyStringValue(g, kABGroupNameProperty).value_or("?"));
        return out;
    }
};

TEST_F(GroupEditor, TheFieldHasItsPlaceAndLookAndAskForANameOrShowsTheOldOne) {
    openGroups();
    editingViewController& editor = openNewGroupEditor();
    const CGFloat W = UIScreen::mainScreen().bounds().size.width;
    UITextField& field = *editor.groupNameTextField;
    // The field is centred with 15% of the width free on either side: on a screen 320 wide it
    // starts at 48 and is 224 wide.
    EXPECT_EQ(field.frame(), CGRectMake(0.15 * W, 70, 0.7 * W, 37));
    EXPECT_EQ(field.borderStyle, UITextBorderStyleBezel);
    EXPECT_EQ(field.returnKeyType, UIReturnKeyDone);
    EXPECT_EQ(field.clearButtonMode, UITextFieldViewModeWhileEditing);
    EXPECT_EQ(field.autocorrectionType, UITextAutocorrectionTypeNo);
    EXPECT_EQ(field.placeholder, "Group Name");
    // typeAndSave never taps the field, so it depends on the editor taking the focus itself.
    EXPECT_TRUE(field.isFirstResponder());
    EXPECT_EQ(editor.title(), std::optional<std::string>("Editing group"));
}

TEST_F(GroupEditor, TypedNamesAreTrimmedAtTheEndsOnlyAndOtherwiseKeptAsTyped) {
    struct Case {
        const char* name;
        std::string typed;
        std::optional<std::string> saved; // none: nothing happens, the editor stays
    };
    const std::string longName(10000, 'x');
    // The blank name has to stay first: the loops over the screen start at index 1 and dereference
    // saved, which only that first case leaves empty. The other cases pin what trimming must not
    // touch, such as the double blank in "Book  club" and the joiners inside the emoji.
    const std::vector<Case> cases = {
        {"blanks and line ends only", " \n \t\n ", std::nullopt},
        {"blanks around and inside", "  Book  club \n", "Book  club"},
        {"quotes", "The \"A\" 'team'", "The \"A\" 'team'"},
        {"emoji", "Family \U0001F468\u200D\U0001F469\u200D\U0001F467", "Family \U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"right-to-left text", "\u05DE\u05E9\u05E4\u05D7\u05D4 \u0639\u0627\u0626\u0644\u0629", "\u05DE\u05E9\u05E4\u05D7\u05D4 \u0639\u0627\u0626\u0644\u0629"},
        {"ten thousand characters", longName, longName},
        {"a control character at the end", "Choir\x07", "Choir"},
    };
    for (const Case& c : cases) {
        // The trimming function has no "none" result; a name with nothing left comes back as an
        // empty string.
        EXPECT_EQ(editingViewController::trimmedGroupName(c.typed), c.saved.value_or("")) << c.name;
    }
    // Through the screen: the blank name leaves the editor open, the others are saved.
    openGroups();
    openNewGroupEditor();
    typeAndSave(" \n ");
    EXPECT_NE(top<editingViewController>(groupsNav()), nullptr) << "a blank name does nothing";
    EXPECT_TRUE(storedNames().empty());
    // The refused name left the editor open, and the loop below needs the list with its "Add"
    // button on top.
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(5);
    for (size_t i = 1; i < cases.size(); ++i) {
        openNewGroupEditor();
        typeAndSave(cases[i].typed);
        // top yields null when another kind of screen is on top, so null here means the editor has
        // closed.
        EXPECT_EQ(top<editingViewController>(groupsNav()), nullptr) << cases[i].name;
    }
    std::vector<std::string> expected;
    for (size_t i = 1; i < cases.size(); ++i) expected.push_back(*cases[i].saved);
    EXPECT_EQ(storedNames(), expected);
    // Seven cases less the blank one make the badge "6".
    EXPECT_EQ(groups().tabBarItem()->badgeValue, std::optional<std::string>(std::to_string(cases.size() - 1)));
}

TEST_F(GroupEditor, ANewGroupGoesToAGroupCapableSourceOrNowhereWithTheErrorAlert) {
    struct Case {
        const char* name;
        std::vector<std::string> sql; // applied to the store before the launch
        std::optional<std::string> sourceName; // none: no group is made
    };
    // Source 0 is the row the store starts with. An empty string as the expected source still
    // means that a group is made, in a source without a name; only nullopt means that none is.
    const std::vector<Case> cases = {
        {"a local default source", {}, std::string("")},
        {"an Exchange default with a local second source",
         {"UPDATE sources SET type = 1, name = 'Mail' WHERE id = 0",
          "INSERT INTO sources(id, name, type) VALUES(7, 'Home', 0)"},
         std::string("Home")},
        {"only Exchange sources",
         {"UPDATE sources SET type = 1, name = 'Mail' WHERE id = 0",
          "INSERT INTO sources(id, name, type) VALUES(7, 'Mail 2', 1)"},
         std::nullopt},
        {"an unknown source type", {"UPDATE sources SET type = 77, name = 'Odd' WHERE id = 0"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the source rows changed for one out of the next.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookCopyArrayOfAllSources(ABAddressBookCreate()); // the store exists
        for (const std::string& sql : c.sql) storeSQL(sql);
        QuillbookAppDelegate& app = openGroups();
        openNewGroupEditor();
        typeAndSave("Team");
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> made = ABAddressBookCopyArrayOfAllGroups(book);
        if (!c.sourceName) {
            EXPECT_TRUE(screenShows("Error!")) << UIAutomation::screenText();
            EXPECT_TRUE(screenShows("Email Support"));
            ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
            EXPECT_TRUE(made.empty());
            EXPECT_NE(top<editingViewController>(groupsNav()), nullptr) << "the editor stays";
            EXPECT_EQ(app.numberOfNewAddedGroups, 0);
            EXPECT_FALSE(groups().tabBarItem()->badgeValue);
        } else {
            // Has to be an ASSERT, as made[0] is read next.
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(ABRecordCopyStringValue(ABGroupCopySource(made[0]), kABSourceNameProperty).value_or(""),
                      *c.sourceName);
            EXPECT_EQ(groups().tabBarItem()->badgeValue, std::optional<std::string>("1"));
        }
        // Ends this launch, so that the next case starts the app on its own store.
        resetApplication();
    }
}

TEST_F(GroupEditor, TwoGroupsShowTheBadgeTwoAndAFailedSaveRaisesNothing) {
    QuillbookAppDelegate& app = openGroups();
    openNewGroupEditor();
    typeAndSave("One");
    openNewGroupEditor();
    typeAndSave("Two");
    EXPECT_EQ(groups().tabBarItem()->badgeValue, std::optional<std::string>("2"));
    // The app's list in memory has to grow along with the store.
    EXPECT_EQ(app.allGroupList.size(), 2u);

    openNewGroupEditor();
    // Typing and "Done" are split here instead of using typeAndSave, so that the trigger comes in
    // between: the editor opens normally and only the insert fails.
    ASSERT_TRUE(UIAutomation::typeText("Three"));
    // The store refuses new groups, as a full disk would.
    storeSQL("CREATE TRIGGER refuse BEFORE INSERT ON groups BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(screenShows("The group could not be saved.")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_NE(top<editingViewController>(groupsNav()), nullptr) << "the editor stays with the name";
    storeSQL("DROP TRIGGER refuse");
    EXPECT_EQ(groups().tabBarItem()->badgeValue, std::optional<std::string>("2"));
    // The counter behind the badge counts saved groups only: three attempts, two saved.
    EXPECT_EQ(app.numberOfNewAddedGroups, 2);
    // A group left pending would be written by the next successful save through this handle, so a
    // failed save has to take it back.
    EXPECT_FALSE(ABAddressBookHasUnsavedChanges(app.addressBook)) << "no group left waiting in the shared handle";
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(GroupEditor, ReturnSavesTheGroupAndClosesTheEditorUnderTheTypingField) {
    openGroups();
    // A weak pointer watches the editor without keeping it alive. The shared pointer made for the
    // cast is gone at the end of this statement, so expired() below depends on the app's own
    // references.
    std::weak_ptr<editingViewController> editor =
        std::static_pointer_cast<editingViewController>(openNewGroupEditor().shared_from_this());
    ASSERT_TRUE(UIAutomation::typeText("Team"));
    // Return saves and pops the editor while its field is still taking the key: the field and
    // the screen must outlive the call that lets them go.
    ASSERT_TRUE(UIAutomation::typeText("\n"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(top<editingViewController>(groupsNav()), nullptr) << UIAutomation::screenText();
    EXPECT_TRUE(editor.expired()) << "the closed editor is let go";
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Team"}));
}

TEST_F(GroupEditor, ARenameWritesOnlyAnExactChangeAndNeverRevivesADeletedGroup) {
    // Seeded before the launch so that it is row 0 of the list; the id is kept to delete the group
    // later through another handle.
    ABRecordID family = seedGroup("Family", {});
    openGroups();
    // Edit mode outlasts the return from the editor. Each rename is therefore followed by another
    // toggle, or the one in here would switch the mode off instead of on.
    auto openRename = [&] {
        ASSERT_TRUE(UIAutomation::toggleEditing());
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        ASSERT_NE(top<editingViewController>(groupsNav()), nullptr);
        // The old name is only the placeholder, so typed text replaces it and is not appended to
        // it.
        EXPECT_EQ(top<editingViewController>(groupsNav())->groupNameTextField->placeholder, "Family");
    };
    openRename();
    typeAndSave("Family");
    EXPECT_EQ(top<GroupTableViewController>(groupsNav()), &groups()) << "back to the list";
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Family"});
    ASSERT_TRUE(UIAutomation::toggleEditing());

    openRename();
    typeAndSave("family");
    EXPECT_EQ(storedNames(), std::vector<std::string>{"family"}) << "a change of case is a change";
    ASSERT_TRUE(UIAutomation::toggleEditing());

    UIAutomation::waitUntilIdle(5);
    // Opened by hand, because the group is now called "family" and openRename expects the
    // placeholder "Family".
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    {
        // A second handle deletes and saves while the editor is open, as another app would; the
        // editor was opened for a group that no longer exists.
        ABAddressBookRef other = ABAddressBookCreate();
        ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetGroupWithRecordID(other, family)));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    UIAutomation::waitUntilIdle(5);
    typeAndSave("Kin");
    // Unlike a refused save, which keeps the editor open, a vanished group closes it and shows the
    // list.
    EXPECT_EQ(top<GroupTableViewController>(groupsNav()), &groups());
    EXPECT_TRUE(storedNames().empty()) << "nothing written for a group deleted meanwhile";
}

} // namespace
