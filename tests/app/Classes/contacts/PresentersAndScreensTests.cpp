// The cell, button and help presenters, the row's "Assign", and the screens no tab opens:
// the source and group list, the people picker and the contact tiles' layout.
#include <cmath>
#include "AllContactsFixture.h"
#include "Classes/HelpTableViewController.h"
#include "Classes/MyUtilities.h"
#include "Classes/contacts/ContactPhotoCell.h"
#include "Classes/contacts/ContactPhotoLayout.h"
#include "Classes/contacts/ContactPhotoViewController.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/SourceAndGroupsTableViewController.h"
#include "Classes/contacts/myAddressBookViewController.h"
#include "Classes/contacts/myPersonViewController.h"
#include "uikit/UIApplication.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIWebView.h"

namespace {

// A plain list of `rows` rows made by the presenter.
class PresenterList : public UITableViewDataSource {
public:
    // The recycling test lowers this to 0 and reloads, which makes the table give up the cells it
    // was showing.
    long rows = 3;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return rows; }
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, NSIndexPath) override {
        // The table is passed along so that the presenter can hand back a recycled cell. The
        // identifier must match the "Row" asked for directly later on, since a table recycles
        // cells by identifier.
        return MyUtilities::makCellForTableViewWithIdentifer(t, "Row");
    }
};

// At first the table has had no cells to give up, so two requests with one identifier must yield
// two different objects. The second half fills the table and empties it again, after which a
// request must return one of the cells that were on screen.
TEST(CellPresenter, NewCellsUntilTheTableRecyclesOne) {
    UITableView table(CGRectMake(0, 0, 320, 200));
    auto first = MyUtilities::makCellForTableViewWithIdentifer(table, "CellAllContacts");
    auto second = MyUtilities::makCellForTableViewWithIdentifer(table, "CellAllContacts");
    ASSERT_TRUE(std::dynamic_pointer_cast<CustomCell>(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->reuseIdentifier(), "CellAllContacts");
    EXPECT_EQ(first->style(), UITableViewCellStyleDefault);

    PresenterList list;
    table.setDataSource(&list);
    table.reloadData();
    table.layoutIfNeeded();
    auto shown = table.visibleCells();
    ASSERT_FALSE(shown.empty());
    // Reloading with no rows takes the shown cells off the table. The vector `shown` still holds
    // references to them, so they stay alive and a new cell cannot turn up at the address of an
    // old one.
    list.rows = 0;
    table.reloadData();
    table.layoutIfNeeded();
    auto recycled = MyUtilities::makCellForTableViewWithIdentifer(table, "Row");
    // Which of the shown cells comes back is left open; it only has to be one of them.
    EXPECT_NE(std::find(shown.begin(), shown.end(), recycled), shown.end());
}

TEST(ButtonPresenter, BothKindsReactWhenATouchGoesDown) {
    // Both makers run through the same checks and differ only in the button type they must give:
    // rounded rect for one, custom for the other.
    for (bool rounded : {false, true}) {
        int calls = 0;
        // The counter is reached through the capture. The same address is also passed as the
        // object argument, and the action ignores the control it receives.
        auto action = [&calls](UIControl*) { ++calls; };
        auto b = rounded ? MyUtilities::makeUIButtonInViewOfObjWithAction(nullptr, &calls, action)
                         : MyUtilities::makeUIButtonInView_withoutButtonFrameOfObjWithAction(nullptr, &calls, action);
        EXPECT_EQ(b->buttonType(), rounded ? UIButtonTypeRoundedRect : UIButtonTypeCustom);
        EXPECT_EQ(b->frame(), CGRectZero);
        EXPECT_TRUE(b->showsTouchWhenHighlighted);
        EXPECT_FALSE(b->superview());
        // The release is sent first, while the count is still 0. In the opposite order a count of
        // 1 could not tell which of the two events had run the action.
        b->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(calls, 0) << "not on release";
        b->sendActionsForControlEvents(UIControlEventTouchDown);
        EXPECT_EQ(calls, 1);
    }
}

TEST(ButtonPresenter, LayoutsSetFrameStretchedBackgroundAndBlackTitle) {
    // No view, no object and an empty action are enough here, because just the layout helpers are
    // under test.
    auto b = MyUtilities::makeUIButtonInViewOfObjWithAction(nullptr, nullptr, [](UIControl*) {});
    MyUtilities::layoutUIButtonAndImageAndTitle(b, "group11.png", "Assign");
    // The layout without coordinates puts the button at its default place, x 210 and y 2, with a
    // size of 56 by 35.
    EXPECT_EQ(b->frame(), CGRectMake(210, 2, 56, 35));
    EXPECT_EQ(b->titleForState(UIControlStateNormal), "Assign");
    EXPECT_TRUE(b->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::blackColor()));
    ASSERT_TRUE(b->backgroundImageForState(UIControlStateNormal)) << "the bundle has the image";
    // The variant with coordinates moves the origin to 5, 6 and keeps the 56 by 35 size.
    MyUtilities::layoutUIButtonAndImageAndTitleAndXAndY(b, "group11.png", "Assign", 5, 6);
    EXPECT_EQ(b->frame(), CGRectMake(5, 6, 56, 35));
    // The button still carries the image of the previous layout. A name that finds no image must
    // therefore clear the background as well as set the frame, or the old picture would stay.
    MyUtilities::layoutUIButtonAndImageWithInRect(b, "no-such-image.png", CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(b->frame(), CGRectMake(1, 2, 3, 4));
    EXPECT_FALSE(b->backgroundImageForState(UIControlStateNormal));
}

class Screens : public AllContactsFixture {};

TEST_F(Screens, HelpIsPresentedInItsOwnNavigationAndAMissingDocumentShowsAnEmptyPage) {
    openTab();
    struct Case {
        std::string key;
        bool hasDocument;
    };
    // The first two keys lead to a document. The third matches none, and the help screen must
    // still open for it with the right key and title, just with empty text.
    for (const auto& c : std::vector<Case>{{"allContactsView", true}, {"almanacPackHelp", true}, {"nonsense", false}}) {
        MyUtilities::loadHelpViewControllerForTypeOfHelp(tab(), c.key);
        UIAutomation::waitUntilIdle(5);
        // The help screen is wrapped in a navigation controller of its own and presented by the
        // tab's one, so it is found as the top of the presented controller and not on the tab's
        // stack.
        auto* nav = dynamic_cast<UINavigationController*>(tab().navigationController()->presentedViewController());
        ASSERT_NE(nav, nullptr) << c.key;
        auto* help = dynamic_cast<HelpTableViewController*>(nav->topViewController());
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->typeOfHelp, c.key);
        EXPECT_EQ(help->title(), "Help");
        EXPECT_EQ(help->tableViewStyle(), UITableViewStyleGrouped);
        if (c.hasDocument) {
            EXPECT_NE(help->webView->documentText(), "") << c.key;
        }
        else EXPECT_EQ(help->webView->documentText(), "") << c.key;
        // The sheet has to be gone before the next round, which presents another one from the same
        // navigation controller.
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        UIAutomation::waitUntilIdle(5);
        EXPECT_FALSE(tab().navigationController()->presentedViewController());
    }
    // Two ways to get a file name are checked: this key maps to a differently named web archive,
    // while "groupviewhelp" is used unchanged as the name of an html file.
    EXPECT_EQ(HelpTableViewController::resourceForTypeOfHelp("almanacPackHelp"),
              std::make_pair(std::string("Guide and FAQ Almanac Pack"), std::string("webarchive")));
    EXPECT_EQ(HelpTableViewController::resourceForTypeOfHelp("groupviewhelp"),
              std::make_pair(std::string("groupviewhelp"), std::string("html")));
}

TEST_F(Screens, AssignOpensTheGroupPickerForTheContactUnlessItsSourceCannotHoldGroups) {
    auto ids = seed({{"Anna", "Berg"}});
    {
        // The second contact is saved through a separate address book before the tab opens, so the
        // tab finds both contacts when it loads. The block keeps the names of this setup out of
        // the rest of the test.
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef exchange = ABAddressBookCreateSource(book, "Office", kABSourceTypeExchange);
        ASSERT_TRUE(exchange);
        ABRecordRef p = ABPersonCreateInSource(exchange);
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Zed");
        ASSERT_TRUE(ABAddressBookAddRecord(book, p));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    openTab();
    // Section 1 holds Zed, whose source is of the Exchange kind, and section 0 holds Anna. The
    // refusal is tried first, while nothing has been pushed over the tab.
    cellAt(1, 0)->theViewForCell->selectGroupButton->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_TRUE(screenShows("Not Allowed!")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // After the refusal the tab is still the top screen, so no picker was pushed behind the alert.
    EXPECT_EQ(tab().navigationController()->topViewController(), &tab());

    cellAt(0, 0)->theViewForCell->selectGroupButton->sendActionsForControlEvents(UIControlEventTouchDown);
    UIAutomation::waitUntilIdle(5);
    auto* picker = dynamic_cast<GroupTableViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->forSelectGroupOnly);
    // The picker must carry the record id of the tapped row's contact, because in this mode it
    // chooses groups for that one person.
    EXPECT_EQ(picker->currentPersonId, ids[0]);
    EXPECT_EQ(picker->title(), "Group list");
}

TEST_F(Screens, AContactOpenedFromTheTabShowsItsValuesInOrderAndATappedNumberIsCalled) {
    auto ids = seed({{"Anna", "Berg"}});
    {
        // The phone and the note are added to the seeded person through a second book and saved
        // before the tab opens, so the viewer has exactly two values to show.
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef p = ABAddressBookGetPersonWithRecordID(book, ids[0]);
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, std::string("+49 30 1234"), kABPersonPhoneMobileLabel);
        ABRecordSetValue(p, kABPersonPhoneProperty, phones);
        ABRecordSetValue(p, kABPersonNoteProperty, std::string("fair"));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    openTab();
    // The list of opened URLs belongs to the shared application and may already hold entries. This
    // copy marks where the test's own entries begin.
    const std::vector<std::string> openedBefore = UIApplication::sharedApplication().openedURLs();
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    UIAutomation::waitUntilIdle(5);
    auto* viewer = dynamic_cast<myPersonViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    // The order of this list decides the order of the rows: the note stands sixth and the phone
    // ninth, so the note is row 0 although the phone was set first.
    EXPECT_EQ(viewer->displayedProperties,
              (std::vector<ABPropertyID>{kABPersonOrganizationProperty, kABPersonJobTitleProperty,
                                         kABPersonDepartmentProperty, kABPersonEmailProperty, kABPersonBirthdayProperty,
                                         kABPersonNoteProperty, kABPersonAddressProperty, kABPersonDateProperty,
                                         kABPersonPhoneProperty, kABPersonInstantMessageProperty, kABPersonURLProperty,
                                         kABPersonRelatedNamesProperty, kABPersonSocialProfileProperty}));
    // Thirteen properties are asked for, but just the two that have a value produce a row.
    ASSERT_EQ(viewer->valueRows().size(), 2u);
    EXPECT_EQ(viewer->valueRows()[0].value, "fair") << "the note comes before the phone";
    // The screen is its own delegate and lets the default action run.
    ASSERT_TRUE(UIAutomation::tapRow(1, 1));
    std::vector<std::string> openedNow = UIApplication::sharedApplication().openedURLs();
    // Cuts off what was there before the tap. With 2 entries before and 3 now, the one left is the
    // URL opened by this tap.
    openedNow.erase(openedNow.begin(), openedNow.begin() + (long)openedBefore.size());
    // The spaces of "+49 30 1234" are gone from the URL, while the leading plus stays.
    EXPECT_EQ(openedNow, std::vector<std::string>{"tel:+49301234"});
}

TEST_F(Screens, ACellThatMaySelectAGroupOpensTheGroupPickerInsteadOfFlipping) {
    auto ids = seed({{"Anna", "Berg"}});
    openTab();
    Ref<CustomCell> cell = cellAt(0, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->canSelectGroup) << "the tab's cells carry the flag";
    // The action is called on the cell directly. With `canSelectGroup` set it must push the picker
    // and leave both the contact's mark and the row kind alone; a cell without the flag flips its
    // mark instead.
    cell->checkAction();
    UIAutomation::waitUntilIdle(5);
    auto* picker = dynamic_cast<GroupTableViewController*>(tab().navigationController()->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->forSelectGroupOnly);
    EXPECT_EQ(picker->currentPersonId, ids[0]);
    EXPECT_FALSE(cell->theViewForCell->theContactWrapper()->checkedForGroup) << "no mark changes";
    EXPECT_EQ(cell->theViewForCell->typeOfCell, 0);
}

TEST_F(Screens, SourcesWithTheirGroupsAndASourceWithoutGroupsShowsOnlyItsHeader) {
    auto ids = seed({{"Anna", "Berg"}});
    seedGroup("Family", ids);
    QuillbookAppDelegate& app = launch();
    // The new source gets no groups. It is made in the app's own book, and the book is reverted
    // before the screen is built; the third section checked below shows that the source is still
    // there.
    ASSERT_TRUE(ABAddressBookCreateSource(app.addressBook, "Work", kABSourceTypeCardDAV));
    ABAddressBookRevert(app.addressBook);
    auto screen = std::make_shared<SourceAndGroupsTableViewController>();
    screen->initWithStyle(UITableViewStyleGrouped);
    // Asking for the view loads it, so that the table view dereferenced on the next line exists.
    screen->view();
    UITableView& t = *screen->tableView();
    // One section for "All Contacts" and one for each of the two sources.
    ASSERT_EQ(screen->numberOfSectionsInTableView(t), 3);
    // The header of the first section is an empty string, whereas the last check asks only that
    // the source without groups has a header at all.
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(t, 0), "");
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(t, 0), 1);
    EXPECT_EQ(screen->tableViewCellForRowAtIndexPath(t, {0, 0})->textLabel()->text(), "All Contacts");
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(t, 1), 1);
    EXPECT_EQ(screen->tableViewCellForRowAtIndexPath(t, {1, 0})->textLabel()->text(), "Family");
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(t, 2), 0);
    EXPECT_TRUE(screen->tableViewTitleForHeaderInSection(t, 2));
}

TEST_F(Screens, ThePeoplePickerAnswersYesAndCancelCloses) {
    seed({{"Anna", "Berg"}});
    openTab();
    auto picker = std::make_shared<myAddressBookViewController>();
    picker->init();
    EXPECT_EQ(picker->title(), "All contacts");
    tab().presentViewControllerAnimatedCompletion(picker, false);
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(picker->selectPersonAtIndex(0));
    // Returns to the root list first, so that cancel is tried from there whatever choosing the
    // person has pushed.
    picker->popToRootViewControllerAnimated(false);
    picker->cancel();
    UIAutomation::waitUntilIdle(5);
    EXPECT_FALSE(tab().presentedViewController());
}

TEST(ContactTiles, ZoomNearTheMiddleAndSnappingToTheNearestItem) {
    // The zoom falls in a straight line from 1.3 in the middle to 1 at a distance of 200: at 100
    // it is 1 + 0.3 * (1 - 100/200) = 1.15. The sign of the distance does not matter, and beyond
    // 200 the zoom stays at 1.
    for (auto [distance, zoom] : {std::pair{0.0, 1.3}, {100.0, 1.15}, {-100.0, 1.15}, {199.0, 1.0015}, {200.0, 1.0},
                                  {350.0, 1.0}})
        EXPECT_NEAR(ContactPhotoLayout::zoomForDistance(distance), zoom, 1e-9) << distance;

    auto screen = std::make_shared<ContactPhotoViewController>();
    screen->init();
    screen->view();
    UICollectionView& view = *screen->collectionView;
    view.setFrame(CGRectMake(0, 0, 320, 700));
    view.layoutIfNeeded();
    ContactPhotoLayout& layout = *screen->layout;
    EXPECT_EQ(layout.itemSize, CGSizeMake(200, 200));
    EXPECT_EQ(layout.minimumLineSpacing, 50);
    // The zoom depends on how far a tile is from the middle of the visible part, so the layout has
    // to be computed again whenever the bounds move.
    EXPECT_TRUE(layout.shouldInvalidateLayoutForBoundsChange(CGRectZero));
    EXPECT_EQ(screen->collectionViewNumberOfItemsInSection(view, 0), 8);
    // The attributes are asked for directly below, so the layout must have been prepared by then.
    layout.prepareIfNeeded();
    auto attributes = layout.layoutAttributesForElementsInRect(CGRectMake(0, 0, 10000, 10000));
    ASSERT_FALSE(attributes.empty());
    // Half of the 320 point width, as the view is not scrolled.
    const CGFloat middle = 160;
    for (const auto& a : attributes) {
        const CGFloat d = middle - a->center().x;
        // Tiles that are enlarged also lie above the others. At exactly 200 the zoom is back to 1,
        // so such a tile counts as not near.
        const bool near = std::fabs(d) < 200;
        EXPECT_EQ(a->zIndex, near ? 1 : 0);
        EXPECT_NEAR(a->transform.a, ContactPhotoLayout::zoomForDistance(d), 1e-9);
    }
    // Snapping moves the offset by the smallest distance of an item centre to the middle.
    const CGPoint proposed = CGPointMake(0, 37);
    // Starts far larger than any real distance, so the first item replaces it. The sign is kept
    // because it gives the direction of the move.
    CGFloat best = 1e9;
    // The base class is called by name to get the plain flow layout's places, without the zoom
    // step. Centres at x 100 and 260, for example, would give -60 and 100, and -60 would win.
    for (const auto& a : layout.UICollectionViewFlowLayout::layoutAttributesForElementsInRect(CGRectMake(0, 0, 320, 700))) {
        const CGFloat d = a->center().x - 160;
        if (std::fabs(d) < std::fabs(best)) best = d;
    }
    const CGPoint target = layout.targetContentOffsetForProposedContentOffsetWithScrollingVelocity(proposed, CGPointZero);
    // The proposed x is 0, so the target x is the distance itself. The y of 37 passes through
    // unchanged, since snapping works on x alone.
    EXPECT_EQ(target, CGPointMake(best, 37));
    // Far past the items the proposed offset stays.
    EXPECT_EQ(layout.targetContentOffsetForProposedContentOffsetWithScrollingVelocity(CGPointMake(90000, 5), CGPointZero),
              CGPointMake(90000, 5));
    // The data source is asked directly, without scrolling the item into view. The label is made
    // of the section and the item number.
    auto cell = std::dynamic_pointer_cast<ContactPhotoCell>(screen->collectionViewCellForItemAtIndexPath(view, {0, 3}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel->text(), "0 - 3");
}

} // namespace
