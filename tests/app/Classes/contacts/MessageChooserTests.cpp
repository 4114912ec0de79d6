// The template and signature choosers and the text editor, opened from a group's SMS options
// sheet on the Groups tab: listing, search, the hand-over with its store step, edit mode,
// deletion, the editor, and texts with quotes, line breaks, emoji and combining marks.
#include <sqlite3.h>
#include "Classes/contacts/MyMessage.h"
#include "Classes/contacts/SMSOptionTableViewController.h"
#include "Classes/contacts/SelectSMSmessageViewController.h"
#include "Classes/contacts/SelectSignatureTableViewController.h"
#include "Classes/contacts/Signature.h"
#include "Classes/contacts/TextViewController.h"
#include "Classes/contacts/editSignatureViewController.h"
#include "uikit/UINavigationController.h"
#include "GroupScreensFixture.h"
#include "coredata/CoreData.h"
#include "foundation/NSLog.h"
#include "uikit/UIFont.h"
#include "uikit/UIKeyboard.h"

namespace {

// The cases open the SMS options sheet of a seeded group and go on from there: row 0 of section 1
// leads to the templates, row 0 of section 2 to the signatures. A chooser hands its text back to
// the sheet, so the checks compare two places, the sheet's strings and the records in the app
// delegate's managed object context. Helpers that store or fetch use that same context, so the app
// has to be running before they are called.
class MessageChooser : public GroupScreensFixture {
protected:
    // The sheet is opened from the SMS button in the first group's row, so a group with a member
    // has to exist before the Groups tab opens.
    void SetUp() override {
        GroupScreensFixture::SetUp();
        seedGroup("Team", seed({{"Anna", "Berg"}}));
    }
    // The Groups tab with the SMS options sheet of the first group open.
    SMSOptionTableViewController& openSheet() {
        openGroups();
        EXPECT_TRUE(UIAutomation::tapButtonInRow(0, 0, "SMS"));
        UIAutomation::waitUntilIdle(5);
        auto* sheet = dynamic_cast<SMSOptionTableViewController*>(sheetNav().topViewController());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }
    // The sheet is presented over the Groups tab in a navigation controller of its own. This works
    // only while the sheet is up, so openSheet comes first.
    static UINavigationController& sheetNav() {
        return *dynamic_cast<UINavigationController*>(groupsNav().presentedViewController());
    }
    // Returns the screen on top of the sheet as the type the case expects. A wrong screen is
    // reported together with the text on display. The reference is good only as long as that
    // screen stays on the stack.
    template <class T> static T& topOfSheet() {
        auto* t = dynamic_cast<T*>(sheetNav().topViewController());
        EXPECT_NE(t, nullptr) << UIAutomation::screenText();
        return *t;
    }
    // Inserts one record per text and saves at once, so a chooser opened afterwards finds them.
    // ASSERT leaves only this helper when the save fails; the calling case runs on, though it is
    // marked as failed.
    static void store(const std::string& entity, const std::string& key, const std::vector<std::string>& texts) {
        auto context = QuillbookAppDelegate::shared()->managedObjectContext();
        for (auto& t : texts) context->insertNewObjectForEntityName(entity)->setValueForKey(key, t);
        ASSERT_TRUE(context->save(nullptr));
    }
    static std::vector<std::string> stored(const std::string& entity, const std::string& key) {
        NSFetchRequest request(entity);
        request.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKeyAscending(key, true)};
        std::vector<std::string> out;
        auto context = QuillbookAppDelegate::shared()->managedObjectContext();
        for (auto& o : context->executeFetchRequestError(request, nullptr).value_or(std::vector<Ref<NSManagedObject>>{}))
            out.push_back(o->valueForKey(key).stringValue().value_or("<none>"));
        return out;
    }
    // The rows of the table on screen, as their texts.
    static std::vector<std::string> rows(UITableView& table) {
        // The rows are asked from the data source instead of being read from visible cells, so
        // rows scrolled out of view count too, as does the Add row of edit mode.
        std::vector<std::string> out;
        for (long s = 0; s < table.numberOfSections(); ++s)
            for (long r = 0; r < table.numberOfRowsInSection(s); ++r)
                out.push_back(table.dataSource()->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(r, s))
                                  ->textLabel()->text());
        return out;
    }
    // The order matters: the sheet starts the app and its context, the templates are stored next,
    // and the tap that opens the chooser comes last so that its first fetch sees them. An empty
    // list skips the save altogether.
    SelectSMSmessageViewController& openTemplates(const std::vector<std::string>& templates) {
        openSheet();
        if (!templates.empty()) store("MyMessage", "messageBody", templates);
        EXPECT_TRUE(UIAutomation::tapRow(1, 0));
        return topOfSheet<SelectSMSmessageViewController>();
    }
};

// Sorting goes by character code: "Banana" comes before "apple" because capitals precede small
// letters, and "apple" before "avocado" because p precedes v. Equal texts are separate records and
// both stay listed.
TEST_F(MessageChooser, TheStoreListsSortedCaseSensitiveKeepsEqualTextsAndDeletionsUntilTheCloseSaves) {
    struct Case {
        const char* name;
        std::vector<std::string> templates;
        std::vector<std::string> listed;
    } cases[] = {
        {"empty store", {}, {}},
        {"equal texts side by side", {"See you", "Hello", "See you"}, {"Hello", "See you", "See you"}},
        {"upper case first", {"apple", "Banana", "avocado"}, {"Banana", "apple", "avocado"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder keeps the templates of one pass out of the next. It also leaves behind
        // what SetUp seeded, so access and the group are set up again.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        seedGroup("Team", seed({{"Anna", "Berg"}}));
        auto& chooser = openTemplates(c.templates);
        EXPECT_EQ(rows(*chooser.tableView()), c.listed);
    }
    // A deletion not yet saved is gone from every list fetched afterwards and after the close.
    auto& chooser = topOfSheet<SelectSMSmessageViewController>();
    // Works on the chooser the last pass left open, where row 1 is "apple". From here until the
    // screen closes the deletion exists only in the context.
    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 1));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    EXPECT_EQ(rows(*chooser.tableView()), (std::vector<std::string>{"Banana", "avocado"}));
    EXPECT_TRUE(QuillbookAppDelegate::shared()->managedObjectContext()->hasChanges());
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"Banana", "avocado"}));
    // Going back makes the chooser disappear, and that is the step that saves. The relaunch after
    // it reads the store anew, which shows that the deletion was written and not just held in
    // memory.
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_FALSE(QuillbookAppDelegate::shared()->managedObjectContext()->hasChanges());
    QuillbookAppDelegate& again = relaunch();
    (void)again;
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"Banana", "avocado"}));
}

// "CAFE" finds both spellings because case and accents are ignored. "team" does occur in "Hello
// team", but not at its beginning, so it counts as no match. Without a match the results show the
// single row "Tap to continue" instead of nothing.
TEST_F(MessageChooser, SearchFoldsCaseAndAccentsAndMatchesBeginningsOnly) {
    struct Case {
        const char* search;
        std::vector<std::string> found;
    } cases[] = {
        {"", {"Café ouvert", "Hello", "Hello team", "cafe"}},
        {"CAFE", {"Café ouvert", "cafe"}},
        {"hello t", {"Hello team"}},
        {"Hello team, see you", {"Tap to continue"}},
        {"team", {"Tap to continue"}},
    };
    auto& chooser = openTemplates({"Hello team", "Hello", "Café ouvert", "cafe"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.search);
        chooser.filterContentForSearchTextScope(c.search, "");
        auto& results = *chooser.searchController->searchResultsTableView();
        // The filter is called directly here and not by the search bar, so the results table is
        // reloaded by hand before its rows are read.
        results.reloadData();
        std::vector<std::string> got = rows(results);
        EXPECT_EQ(got, c.found);
    }
}

// Two forms of one input are kept apart: the sheet gets the text with its blanks, the store gets
// it trimmed. After each choice the sheet is on top again, which is why every round starts with a
// tap on its template row.
TEST_F(MessageChooser, TapToContinueStoresTheTrimmedTextAndHandsOverTheTypedOne) {
    auto& sheet = openSheet();
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    ASSERT_TRUE(UIAutomation::searchFor("  Running late  "));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)) << UIAutomation::screenText();
    EXPECT_EQ(sheet.messageString, "  Running late  ");
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"Running late"}));
    // Blanks only store nothing.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    ASSERT_TRUE(UIAutomation::searchFor("   "));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_EQ(sheet.messageString, "   ");
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"Running late"}));
    // Taking a template hands it over and stores nothing new.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    // No search is active on this visit, so row 0 is the stored template "Running late" and not
    // the row for continuing with typed text.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_EQ(sheet.messageString, "Running late");
    EXPECT_EQ(stored("MyMessage", "messageBody").size(), 1u);
}

// Each text must come back byte for byte, before and after a relaunch. The accent in the combining
// example is a character of its own after the e, and it may not be merged into one letter. The
// last text, 102400 characters, checks that length is not cut.
TEST_F(MessageChooser, TextsWithQuotesLineBreaksEmojiCombiningMarksAndHundredKilobytesRoundTrip) {
    const std::vector<std::string> texts{"Say \"cheese\"", "Line one\nline two", "Party 🎉🥳", "Cafe\xCC\x81 (combining)",
                                         std::string(100 * 1024, 'x')};
    for (auto& text : texts) {
        // The label is limited to 20 bytes so that a failure with the longest text stays readable.
        SCOPED_TRACE(text.substr(0, 20));
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        seedGroup("Team", seed({{"Anna", "Berg"}}));
        auto& sheet = openSheet();
        ASSERT_TRUE(UIAutomation::tapRow(1, 0));
        auto& chooser = topOfSheet<SelectSMSmessageViewController>();
        // The blanks and line breaks around the text have to be trimmed before storing, while the
        // line break inside "Line one\nline two" has to survive. The sheet is to receive the
        // argument of doneAction.
        chooser.searchBarText = "\n " + text + " \n";
        chooser.doneAction(text);
        EXPECT_EQ(sheet.messageString, text);
        EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{text}));
        relaunch();
        closeWelcome();
        EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{text}));
    }
}

// Both templates match "Hello", and deleting row 1 of the results removes "Hello team". The filter
// must run again at once, or the results would still offer the deleted record.
TEST_F(MessageChooser, CancellingTheSearchForgetsTheTypedTextAndADeletionFiltersAgain) {
    auto& sheet = openSheet();
    store("MyMessage", "messageBody", {"Hello all", "Hello team"});
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    auto& chooser = topOfSheet<SelectSMSmessageViewController>();
    ASSERT_TRUE(UIAutomation::searchFor("Hello"));
    auto& results = *chooser.searchController->searchResultsTableView();
    EXPECT_EQ(rows(results).size(), 2u);
    chooser.tableViewCommitEditingStyleForRowAtIndexPath(results, UITableViewCellEditingStyleDelete,
                                                        NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_EQ(rows(results), (std::vector<std::string>{"Hello all"}));
    // Cancel has to empty the remembered text. If "Hello" were kept, the Done segment would store
    // it as a new template and hand it to the sheet.
    chooser.searchBarCancelButtonClicked(*chooser.theSearchBar);
    EXPECT_EQ(chooser.searchBarText, "");
    // The Done segment now stores nothing new.
    ASSERT_TRUE(UIAutomation::setSegment("Done"));
    EXPECT_EQ(sheet.messageString, "");
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"Hello all"}));
}

// In edit mode the row "Add" stands first, so each template sits one row lower than its place in
// the list. Row 2 therefore means "b second" while editing, but the third template outside edit
// mode.
TEST_F(MessageChooser, EditModeShowsAddDeletesByRowAndASearchLeavesAndRestoresIt) {
    auto& chooser = openTemplates({"a first", "b second", "c third", "d fourth"});
    ASSERT_TRUE(UIAutomation::setSegment("Edit"));
    EXPECT_TRUE(chooser.inEditMode());
    EXPECT_EQ(rows(*chooser.tableView()).front(), "Add");
    EXPECT_FALSE(chooser.theSegmentedControl->isEnabledForSegmentAtIndex(1));
    EXPECT_EQ(chooser.theSegmentedControl->titleForSegmentAtIndex(0), "Done");
    // Deleting the third row in edit mode removes the second template.
    chooser.tableViewCommitEditingStyleForRowAtIndexPath(*chooser.tableView(), UITableViewCellEditingStyleDelete,
                                                        NSIndexPath::indexPathForRowInSection(2, 0));
    EXPECT_EQ(rows(*chooser.tableView()), (std::vector<std::string>{"Add", "a first", "c third", "d fourth"}));
    // A search leaves edit mode; cancelling it turns edit mode on again.
    ASSERT_TRUE(UIAutomation::searchFor("c"));
    EXPECT_FALSE(chooser.inEditMode());
    chooser.searchBarCancelButtonClicked(*chooser.theSearchBar);
    EXPECT_TRUE(chooser.inEditMode());
    ASSERT_TRUE(UIAutomation::setSegment("Done")); // segment 0, retitled: leaves edit mode
    EXPECT_FALSE(chooser.inEditMode());
    EXPECT_EQ(rows(*chooser.tableView()), (std::vector<std::string>{"a first", "c third", "d fourth"}));
    // A swipe on the third row outside edit mode removes the third template.
    chooser.tableViewCommitEditingStyleForRowAtIndexPath(*chooser.tableView(), UITableViewCellEditingStyleDelete,
                                                        NSIndexPath::indexPathForRowInSection(2, 0));
    EXPECT_EQ(rows(*chooser.tableView()), (std::vector<std::string>{"a first", "c third"}));
}

// The editor starts as new and must remember the record its first Done inserts. Otherwise the
// second Done would add another one, and the store would hold "First draft" beside "First draft
// and more".
TEST_F(MessageChooser, TheEditorInsertsAtItsFirstDoneAndChangesThatRecordLater) {
    auto& chooser = openTemplates({"Old text"});
    ASSERT_TRUE(UIAutomation::setSegment("Edit"));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    auto& editor = topOfSheet<TextViewController>();
    EXPECT_EQ(editor.textView->text(), "");
    EXPECT_TRUE(editor.isNew);
    ASSERT_TRUE(editor.textView->becomeFirstResponder());
    ASSERT_TRUE(UIAutomation::typeText("First draft"));
    ASSERT_TRUE(UIAutomation::tapButton("Done"));
    // The field takes the focus again before more text is typed, and the new words land after the
    // old ones.
    ASSERT_TRUE(editor.textView->becomeFirstResponder());
    ASSERT_TRUE(UIAutomation::typeText(" and more"));
    ASSERT_TRUE(UIAutomation::tapButton("Done"));
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"First draft and more", "Old text"}));
    // Only blanks: the record keeps its text.
    editor.textView->setText("   \n");
    editor.saveAction();
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"First draft and more", "Old text"}));
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_TRUE(chooser.shouldReloadData);
    EXPECT_EQ(rows(*chooser.tableView()), (std::vector<std::string>{"Add", "First draft and more", "Old text"}));
    // An existing template opens with its text and is changed in place.
    ASSERT_TRUE(UIAutomation::tapRow(0, 2));
    auto& change = topOfSheet<TextViewController>();
    EXPECT_EQ(change.textView->text(), "Old text");
    change.textView->setText("New text");
    change.saveAction();
    EXPECT_EQ(stored("MyMessage", "messageBody"), (std::vector<std::string>{"First draft and more", "New text"}));
}

// Row 0 is Add in edit mode, so row 1 opens the stored template. The full height is taken before
// the keyboard shows, as the base for the later checks.
TEST_F(MessageChooser, TheEditorResizesForTheKeyboardToAbsoluteHeightsOnAPhone) {
    openTemplates({"Old text"});
    ASSERT_TRUE(UIAutomation::setSegment("Edit"));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    auto& editor = topOfSheet<TextViewController>();
    const CGFloat full = editor.view()->frame().size.height;
    EXPECT_EQ(editor.textView->frame().origin.x, 10);
    EXPECT_EQ(editor.textView->font->fontName(), "Arial");
    // Recorded animations are cleared first, so the front entry checked at the end comes from the
    // keyboard and not from opening the screens.
    UIView::clearRecordedAnimations();
    ASSERT_TRUE(editor.textView->becomeFirstResponder());
    EXPECT_EQ(editor.view()->frame().size.height, full - 216);
    // A second will-show (another keyboard) does not shrink it further.
    UIKeyboardPostNotification(true);
    EXPECT_EQ(editor.view()->frame().size.height, full - 216);
    ASSERT_TRUE(editor.textView->resignFirstResponder());
    EXPECT_EQ(editor.view()->frame().size.height, full);
    ASSERT_FALSE(UIView::recordedAnimationBlocks().empty());
    EXPECT_EQ(UIView::recordedAnimationBlocks().front().name, "ResizeForKeyboard");
}

// Taking a signature fills the sheet's signature and leaves its message unset. The second half
// points a chooser at a store that cannot answer: it must show one section with one row, and a tap
// on that row must leave "Ben" in place.
TEST_F(MessageChooser, ASignatureReachesOnlyTheOpenerAndAFailedFetchLeavesAnInertRow) {
    auto& sheet = openSheet();
    store("Signature", "signatureString", {"Anna", "Ben"});
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    EXPECT_EQ(rows(*topOfSheet<SelectSignatureTableViewController>().tableView()), (std::vector<std::string>{"Anna", "Ben"}));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    EXPECT_EQ(sheet.signatureString, "Ben");
    EXPECT_FALSE(sheet.messageString);

    // A context whose model has no signatures: the fetch fails.
    auto model = std::make_shared<NSManagedObjectModel>();
    auto coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(model);
    auto context = std::make_shared<NSManagedObjectContext>();
    context->setPersistentStoreCoordinator(coordinator);
    auto chooser = std::make_shared<SelectSignatureTableViewController>();
    chooser->initWithStyle(UITableViewStylePlain);
    chooser->managedObjectContext = context;
    // The chooser is tied to the same sheet, so a wrong hand-over from the inert row would show up
    // in its signature. The cast is needed because shared_from_this gives a pointer to a base
    // type.
    chooser->theSMSoptionController =
        std::static_pointer_cast<SMSOptionTableViewController>(sheet.shared_from_this());
    chooser->performFetch();
    EXPECT_EQ(chooser->numberOfSectionsInTableView(*chooser->tableView()), 1);
    EXPECT_EQ(chooser->tableViewNumberOfRowsInSection(*chooser->tableView(), 0), 1);
    chooser->tableViewDidSelectRowAtIndexPath(*chooser->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(sheet.signatureString, "Ben");
}

// The empty model makes the fetch fail, which has to be logged first, before the line from
// selectAllSources. After the failure this chooser reports no sections at all, unlike the
// signature chooser with its one inert row.
TEST_F(MessageChooser, TheTemplateChooserLogsAFailedFetchAndItsUnusedOperationsWork) {
    openSheet();
    std::vector<std::string> lines;
    NSLogSetCapture([&](const std::string& l) { lines.push_back(l); });
    auto chooser = std::make_shared<SelectSMSmessageViewController>();
    chooser->initWithStyle(UITableViewStylePlain);
    EXPECT_EQ(chooser->title(), "Select Message");
    auto coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(std::make_shared<NSManagedObjectModel>());
    chooser->managedObjectContext = std::make_shared<NSManagedObjectContext>();
    chooser->managedObjectContext->setPersistentStoreCoordinator(coordinator);
    chooser->performFetch();
    chooser->selectAllSources();
    // The capture writes into a local vector by reference. It is taken off before the ASSERT
    // below, which could otherwise leave the function with the hook still pointing at a dead
    // variable.
    NSLogSetCapture(nullptr);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("fetch error"), std::string::npos);
    EXPECT_NE(lines[1].find("soure type: kABSourceTypeLocal - From My PC"), std::string::npos);
    EXPECT_EQ(chooser->numberOfSectionsInTableView(*chooser->tableView()), 0);
}

// The extra model adds an entity with a required attribute. A record inserted without that value
// makes the next save fail, and the chooser saves when it disappears.
TEST_F(MessageChooser, TheTemplateChoosersDisappearanceEndsTheProcessWhenItsSaveFails) {
    // The model is registered before the sheet opens because the strict record goes into the app's
    // own context, which has to know the entity.
    NSManagedObjectModelRegistration strict("ZZStrictChooser", [] {
        NSManagedObjectModel m;
        NSEntityDescription e;
        e.name = "StrictChooser";
        e.properties = {NSAttributeDescription{"needed", NSStringAttributeType, false, {}}};
        m.entities = {e};
        return m;
    });
    openTemplates({});
    QuillbookAppDelegate::shared()->managedObjectContext()->insertNewObjectForEntityName("StrictChooser");
    std::vector<std::string> lines;
    std::vector<int> exits;
    NSLogSetCapture([&](const std::string& l) { lines.push_back(l); });
    // The hook records the exit status so that the test process can go on after the failed save.
    PlatformSetExitHook([&](int s) { exits.push_back(s); });
    UIAutomation::goBack();
    // Both hooks refer to local vectors and the extra entity would reach later cases, so all three
    // are removed before the first check.
    NSLogSetCapture(nullptr);
    PlatformSetExitHook(nullptr);
    NSManagedObjectModel::unregisterModel("ZZStrictChooser");
    EXPECT_EQ(exits, (std::vector<int>{-1}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("Failed to save to data store: "), std::string::npos);
    EXPECT_NE(lines[1].find("  {NSLocalizedDescription"), std::string::npos);
    EXPECT_NE(lines[2].find("Unresolved error "), std::string::npos);
}

// The signature is kept in the delegate's optional settings dictionary. While one is there, "
// Anna\n" is stored as "Anna"; after the reset a save must neither crash nor create a dictionary.
// Blanks alone still let Return through.
TEST_F(MessageChooser, TheSMSSignatureEditorStoresATrimmedSignatureOnlyWithASecondSettingsDictionary) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    auto editor = std::make_shared<editSignatureViewController>();
    editor->init();
    editor->newSignature = true;
    // The editor is on no navigation stack here, so its appearance is triggered by hand.
    editor->viewWillAppear(false);
    EXPECT_EQ(editor->signatureTextField->placeholder, "From my iPhone");
    editor->signatureTextField->setText("  Anna\n");
    app.setupDictionary.emplace(PlistValue::Dictionary{});
    editor->save();
    EXPECT_EQ(app.setupDictionary->objectForKey("smsSignature")->stringValue(), "Anna");
    app.setupDictionary.reset();
    editor->signatureTextField->setText("Ben");
    editor->save(); // lost: there is no dictionary to keep it
    EXPECT_FALSE(app.setupDictionary);
    editor->signatureTextField->setText("   ");
    EXPECT_TRUE(editor->textFieldShouldReturn(*editor->signatureTextField));
}

// Return saves the signature and pops the editor while its field is still taking the key: the
// field and the screen must outlive the call that lets them go (ASan watches this one).
TEST_F(MessageChooser, ReturnSavesTheSignatureAndClosesTheEditorUnderTheTypingField) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    app.setupDictionary.emplace(PlistValue::Dictionary{});
    // The root gives the pop a screen to return to, as a navigation controller does not pop its
    // last one.
    auto root = std::make_shared<UIViewController>();
    root->init();
    auto nav = std::make_shared<UINavigationController>();
    nav->initWithRootViewController(root);
    // Weak pointers watch the editor and its field without keeping them alive. When the inner
    // block ends the local editor pointer is gone, so the pop during Return can really free the
    // editor, which the expired check confirms.
    std::weak_ptr<editSignatureViewController> weakEditor;
    std::shared_ptr<UITextField> field;
    {
        auto editor = std::make_shared<editSignatureViewController>();
        editor->init();
        editor->newSignature = true;
        nav->pushViewControllerAnimated(editor, false);
        weakEditor = editor;
        field = editor->signatureTextField;
    }
    ASSERT_EQ(nav->topViewController(), weakEditor.lock().get());
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("Anna");
    std::weak_ptr<UITextField> weakField = field;
    field.reset(); // only the editor's view holds its field now
    // The line break acts as the Return key: it saves "Anna" to the dictionary and pops the editor
    // within this one call.
    weakField.lock()->insertText("\n");
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_TRUE(weakEditor.expired()) << "the closed editor is let go";
    EXPECT_EQ(app.setupDictionary->objectForKey("smsSignature")->stringValue(), "Anna");
    app.setupDictionary.reset();
}

} // namespace
