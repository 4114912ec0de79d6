// The tab's class as a check list of another screen: its rows are check-list rows, the group's
// members come marked, taps toggle marks within what the group's source can hold, and a swipe
// still deletes.
#include "AllContactsFixture.h"
#include <functional>
#include "Classes/contacts/ContactDatesOpener.h"
#include "uikit/UINavigationController.h"

namespace {

// Puts an allContactsViewController in group mode over the tab and reads its rows back as text.
// The tests seed the contacts and the group first, then open the tab, then the picker, and drive
// it through UIAutomation taps. What they check afterwards is the picker's own state (displayList,
// updatedArray) next to what the screen shows and what the address book holds.
class ContactPicker : public AllContactsFixture {
protected:
    // The mode and the group are set before the controller is presented, so they are in place when
    // its view loads. The wait lets the loading finish, because marks() dereferences displayList.
    // The returned reference keeps the picker readable even after it has been dismissed.
    Ref<allContactsViewController> openPicker(ABRecordID groupId) {
        auto picker = std::make_shared<allContactsViewController>();
        picker->init();
        picker->groupMode = true;
        picker->currentGroupId = groupId;
        picker->setTitle(std::string("All contacts"));
        auto nav = UINavigationController::withRootViewController(picker);
        tab().presentViewControllerAnimatedCompletion(nav, false);
        UIAutomation::waitUntilIdle(5);
        return picker;
    }
    // Walks the sections in order and writes each name with "+ " for a marked row or "- " for an
    // unmarked one. Anna unmarked and Bert marked give "Anna Berg- Bert Brandt+ ", with a space at
    // the end. Section borders leave no trace in the text.
    static std::string marks(allContactsViewController& p) {
        std::string out;
        for (const auto& section : *p.displayList)
            for (const auto& row : section->people) out += row->sortAndDisplayName + (row->checked ? "+ " : "- ");
        return out;
    }
};

TEST_F(ContactPicker, MembersComeMarkedAndTapsToggleOnceEach) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    ABRecordID family = seedGroup("Family", {ids[1]});
    openTab();
    auto picker = openPicker(family);
    EXPECT_EQ(marks(*picker), "Anna Berg- Bert Brandt+ Carl Dahl- ");
    // The cast gives null when there is no cell at this path or it is of another class, so the
    // assertion has to come before typeOfCell is read.
    auto cell = std::dynamic_pointer_cast<CustomCell>(picker->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->theViewForCell->typeOfCell, 1);
    EXPECT_TRUE(screenShows("Bert Brandt | Family | \u2713")) << UIAutomation::screenText();

    // Each person sits in a section of their own here, so the section number picks the person and
    // the row is 0: Anna is 0, Bert 1, Carl 2.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna: marked
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Bert: unmarked
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna again: back as she was
    EXPECT_EQ(marks(*picker), "Anna Berg- Bert Brandt- Carl Dahl- ");
    // Three taps give two entries. Anna's second tap returns her mark to where it began but
    // neither removes her entry nor adds another, so the array lists touched rows, and the final
    // mark has to be read from the row itself.
    ASSERT_EQ(picker->updatedArray.size(), 2u) << "each toggled row once, in the order of its first toggle";
    EXPECT_EQ(picker->updatedArray[0]->personRecordID, ids[0]);
    EXPECT_EQ(picker->updatedArray[1]->personRecordID, ids[1]);
    EXPECT_TRUE(selection().empty()) << "a picker's marks are not the tab's selection";
}

TEST_F(ContactPicker, AContactTheGroupsSourceCannotHoldIsNotAllowedAndASwipeStillDeletes) {
    auto ids = seed({{"Anna", "Berg"}});
    ABRecordID family = seedGroup("Family", {});
    {
        // Willa goes into a CardDAV source of her own, through a separate address book object.
        // Only the save makes her visible to others, and it comes before openTab so that the tab's
        // first load finds her.
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef work = ABAddressBookCreateSource(book, "Work", kABSourceTypeCardDAV);
        ABRecordRef p = ABPersonCreateInSource(work);
        ABRecordSetValue(p, kABPersonFirstNameProperty, "Willa");
        ASSERT_TRUE(ABAddressBookAddRecord(book, p));
        ASSERT_TRUE(ABAddressBookSave(book));
    }
    QuillbookAppDelegate& app = openTab();
    auto picker = openPicker(family);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Willa, of another source
    EXPECT_TRUE(screenShows("Not Allowed!")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // A refused tap must leave no entry, or Done would later try to write a member that the group
    // cannot take.
    EXPECT_TRUE(picker->updatedArray.empty());
    // The group e-mail's vCard switch does not open a group to contacts its source cannot hold.
    app.sendVcard = true;
    // The same tap as before with only sendVcard changed, so a different outcome could come from
    // nothing but that flag.
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    EXPECT_TRUE(screenShows("Not Allowed!")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(picker->updatedArray.empty());
    app.sendVcard = false;

    ASSERT_TRUE(UIAutomation::swipeToDelete(0, 0));
    ASSERT_TRUE(UIAutomation::confirmDelete());
    // A newly created address book reads what was saved, so this shows that the deletion reached
    // the database and not just the picker's list.
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ids[0]));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Done and Cancel by mode

namespace {

// Adds what is needed to check how a picker ends: membersOf reads a group's saved members, and
// pushPicker shows a picker that was pushed, not presented, with its result going to a delegate or
// a dates opener.
class PickerDone : public ContactPicker {
protected:
    // Reads through a new address book, so unsaved changes do not show. The ids are sorted, which
    // frees comparisons from the order in which members were added. A group that no longer exists
    // gives an empty list, the same as a group without members.
    static std::vector<ABRecordID> membersOf(ABRecordID groupId) {
        std::vector<ABRecordID> out;
        ABAddressBookRef book = ABAddressBookCreate();
        if (ABRecordRef g = ABAddressBookGetGroupWithRecordID(book, groupId))
            for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(g)) out.push_back(ABRecordGetRecordID(m));
        std::sort(out.begin(), out.end());
        return out;
    }
    // A picker pushed on a navigation controller of the test, as the vCard and dates openers do.
    Ref<allContactsViewController> pushPicker(const std::function<void(allContactsViewController&)>& setUp) {
        // The first call presents a navigation controller with an empty root, and later calls push
        // onto the same one. The root is needed because a pushed picker can only be popped when
        // another controller lies beneath it.
        if (!nav_) {
            auto root = std::make_shared<UIViewController>();
            root->init();
            nav_ = UINavigationController::withRootViewController(root);
            tab().presentViewControllerAnimatedCompletion(nav_, false);
        }
        auto picker = std::make_shared<allContactsViewController>();
        picker->init();
        picker->groupMode = true;
        // No group stands behind this picker, so its first marks have to come from what setUp
        // supplies: a preselection or the opener's list.
        picker->currentGroupId = -1;
        picker->usedForAddingDatesToCalendar = true;
        picker->setTitle(std::string("All contacts"));
        // Runs after the defaults, so it may override them, and before the push, so that the
        // delegate and preselection are there when the view loads.
        setUp(*picker);
        nav_->pushViewControllerAnimated(picker, false);
        UIAutomation::waitUntilIdle(5);
        return picker;
    }
    Ref<UINavigationController> nav_;
};

struct VCardOpener : AllMyContactsViewControllerDelegate {
    // Stays without a value until the delegate method is called, which keeps "nothing handed back"
    // apart from "an empty list handed back". The ids are copied, since the parameter refers to a
    // list that the caller owns.
    std::optional<std::vector<ABRecordID>> handed;
    void selectContactsDidFinishSelectedArray(allContactsViewController&, std::vector<ABRecordID>& ids) override {
        handed = ids;
    }
};

class DatesOpener : public ContactDatesOpener {};

// Three rounds on one group, each starting from what the last one saved: Bert alone, Bert alone
// again, then Anna alone.
TEST_F(PickerDone, TheMembersPickerWritesEachToggledContactsFinalMarkAndDismisses) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    ABRecordID family = seedGroup("Family", {ids[1]});
    openTab();
    auto picker = openPicker(family);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done")); // no toggle: nothing written
    UIAutomation::waitUntilIdle(5);
    EXPECT_EQ(tab().presentedViewController(), nullptr);
    EXPECT_EQ(membersOf(family), std::vector<ABRecordID>{ids[1]});

    picker = openPicker(family);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna on
    ASSERT_TRUE(UIAutomation::tapRow(2, 0)); // Carl on ...
    ASSERT_TRUE(UIAutomation::tapRow(2, 0)); // ... off again
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Bert off
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    // From {Bert}, Anna is added and Bert removed. Carl was toggled too but ended unmarked, so a
    // write that added every toggled contact would wrongly include him.
    EXPECT_EQ(membersOf(family), std::vector<ABRecordID>{ids[0]});
    EXPECT_EQ(QuillbookAppDelegate::shared()->allGroupList.size(), 1u);

    picker = openPicker(family);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Bert on, then deleted elsewhere
    {
        // The deletion is made and saved through another address book object, as a different
        // program would do it, while the picker still holds Bert's row with a mark to write.
        ABAddressBookRef other = ABAddressBookCreate();
        ASSERT_TRUE(ABAddressBookRemoveRecord(other, ABAddressBookGetPersonWithRecordID(other, ids[1])));
        ASSERT_TRUE(ABAddressBookSave(other));
    }
    UIAutomation::waitUntilIdle(5);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    UIAutomation::waitUntilIdle(5);
    EXPECT_TRUE(screenShows("A contact or group was deleted meanwhile.")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_EQ(membersOf(family), std::vector<ABRecordID>{ids[0]});
    EXPECT_FALSE(ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), ids[1])) << "not brought back";
}

TEST_F(PickerDone, TheVCardPickerHandsBackThePreselectionWithTheToggles) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    QuillbookAppDelegate& app = openTab();
    VCardOpener opener;
    auto setUp = [&](allContactsViewController& p) {
        p.useForSelectContacts = true;
        p.theTypeOfSelectWork = 1;
        p.theDelegate = &opener;
        // The preselection is Carl, then Anna, the reverse of the rows on screen, so the order of
        // the result tells whether it follows the preselection or the list.
        p.preSelectedContacts = {ABAddressBookGetPersonWithRecordID(app.addressBook, ids[2]),
                                 ABAddressBookGetPersonWithRecordID(app.addressBook, ids[0])};
    };
    auto picker = pushPicker(setUp);
    EXPECT_EQ(marks(*picker), "Anna Berg+ Bert Brandt- Carl Dahl+ ");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(opener.handed);
    EXPECT_EQ(*opener.handed, (std::vector<ABRecordID>{ids[2], ids[0]})) << "exactly the preselection";

    // Cleared before each new picker, so that a value found later can only have come from that
    // picker.
    opener.handed.reset();
    picker = pushPicker(setUp);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna off
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Bert on
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(opener.handed);
    // Starting from {Carl, Anna}, Anna is taken out, Carl keeps his place and the newly ticked
    // Bert is appended at the end.
    EXPECT_EQ(*opener.handed, (std::vector<ABRecordID>{ids[2], ids[1]}));

    opener.handed.reset();
    picker = pushPicker(setUp);
    ASSERT_TRUE(UIAutomation::tapRow(1, 0));
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    EXPECT_FALSE(opener.handed) << "Cancel hands back nothing";
}

TEST_F(PickerDone, TheDatesPickerKeepsTheOpenersElementsAndDropsUntickedContactsInEitherForm) {
    auto ids = seed({{"Anna", "Berg"}, {"Bert", "Brandt"}, {"Carl", "Dahl"}});
    openTab();
    auto opener = std::make_shared<DatesOpener>();
    auto bertRow = std::make_shared<DisplayListEntry>();
    bertRow->personRecordID = ids[1];
    // Anna twice as a number, Bert as a row and as a number.
    auto original = std::make_shared<ContactList>(ContactList{ids[0], bertRow, ids[0], ids[1]});
    opener->setContactMutableArray(original);
    auto setUp = [&](allContactsViewController& p) { p.addDatesViewController = opener; };

    auto picker = pushPicker(setUp);
    EXPECT_EQ(marks(*picker), "Anna Berg+ Bert Brandt+ Carl Dahl- ");
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_NE(opener->contactMutableArray(), original) << "a new list";
    // The list is compared by value, all four elements in order, including the second Anna. Row
    // elements compare as pointers, so Bert's has to be the very same row object and not a copy
    // with his id.
    EXPECT_EQ(*opener->contactMutableArray(), *original) << "with the same elements when nothing was toggled";

    picker = pushPicker(setUp);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // Anna, held as numbers: off
    ASSERT_TRUE(UIAutomation::tapRow(1, 0)); // Bert, held in both forms: off
    ASSERT_TRUE(UIAutomation::tapRow(2, 0)); // Carl: on
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    const ContactList& chosen = *opener->contactMutableArray();
    // Four elements become one: unticking Anna drops both of her numbers, unticking Bert drops his
    // row and his number, and ticking Carl adds a single element.
    ASSERT_EQ(chosen.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Ref<DisplayListEntry>>(chosen[0])) << "a newly ticked contact as its row";
    EXPECT_EQ(recordIDOfContactListElement(chosen[0]), ids[2]);
    EXPECT_EQ(opener->personRefArrayOfConatctInAddressBook(QuillbookAppDelegate::shared()->addressBook).size(), 1u);
}

} // namespace

namespace {

TEST_F(PickerDone, TheSelectAllVariantConfirmsAndCancelsByItsSegmentsAndOnlyFlipsItsFlag) {
    auto ids = seed({{"Anna", "Berg"}});
    QuillbookAppDelegate& app = openTab();
    VCardOpener opener;
    auto setUp = [&](allContactsViewController& p) {
        p.canSelectAll = true;
        p.useForSelectContacts = true;
        p.theTypeOfSelectWork = 1;
        p.theDelegate = &opener;
        p.preSelectedContacts = {ABAddressBookGetPersonWithRecordID(app.addressBook, ids[0])};
    };
    auto picker = pushPicker(setUp);
    ASSERT_TRUE(picker->cancelDoneControl);
    EXPECT_EQ(picker->cancelDoneControl->frame().size, CGSizeMake(120, 30));
    EXPECT_TRUE(picker->cancelDoneControl->momentary);
    // An odd number of taps, so a flag that starts false and flips on each one (true, false, true)
    // ends true.
    ASSERT_TRUE(UIAutomation::tapBarButton("Select All"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Select All"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Select All"));
    EXPECT_TRUE(picker->hasSelectedAll);
    EXPECT_EQ(marks(*picker), "Anna Berg+ ") << "nothing reads the flag";
    ASSERT_TRUE(UIAutomation::setSegment("Cancel"));
    EXPECT_FALSE(opener.handed);
    // The Cancel segment closed the first picker, so Done needs a new one, whose flag starts
    // afresh.
    picker = pushPicker(setUp);
    ASSERT_TRUE(UIAutomation::setSegment("Done"));
    ASSERT_TRUE(opener.handed);
    EXPECT_EQ(*opener.handed, std::vector<ABRecordID>{ids[0]});
}

} // namespace
