// The people picker: its three delegate answers and the properties its person screen shows.
#include "PersonScreensFixture.h"
#include "addressbookui/ABPeoplePickerNavigationController.h"

namespace {

// Logs the delegate calls as text in the order they arrive and returns the answers a test has set.
// Both answers start as yes, so a test changes only the one it is about.
class PickerAnswers : public ABPeoplePickerNavigationControllerDelegate {
public:
    bool continueAfterPerson = true, continueAfterProperty = true;
    std::vector<std::string> calls;
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) override {
        calls.push_back("cancel");
    }
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(ABPeoplePickerNavigationController&,
                                                                           const ABRecordRef& person) override {
        calls.push_back("person " + ABRecordCopyCompositeName(person).value_or(""));
        return continueAfterPerson;
    }
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        ABPeoplePickerNavigationController&, const ABRecordRef&, ABPropertyID property, ABMultiValueIdentifier) override {
        calls.push_back("property " + std::to_string(property));
        return continueAfterProperty;
    }
};

class PeoplePicker : public PersonScreensFixture {
protected:
    // Adds two people and shows the picker as the window's root; it is a navigation controller
    // itself, so the fixture's show() is not used. Tom is added before Ada, which makes the order
    // of the list a result of sorting. Each call adds both people again, so the device must be
    // renewed between calls.
    Ref<ABPeoplePickerNavigationController> picker(PickerAnswers& answers) {
        addPerson("Tom", "Zell", {{kABPersonEmailProperty, multi(kABMultiStringPropertyType, {{"tom@z.de", kABHomeLabel}})},
                                  {kABPersonNoteProperty, "hidden note"}});
        addPerson("Ada", "Alt");
        auto p = std::make_shared<ABPeoplePickerNavigationController>();
        p->init();
        p->addressBook = book;
        // Tom's note is stored but not listed here, so his person screen has something it must
        // leave out.
        p->displayedProperties = {kABPersonEmailProperty};
        p->peoplePickerDelegate = &answers;
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(p);
        window->makeKeyAndVisible();
        runMainLoopUntil([&] { return p->topViewController()->isVisible(); }, 2);
        return p;
    }
};

TEST_F(PeoplePicker, ListsPeopleByNameAndAsksBeforeOpeningOne) {
    for (bool go : {false, true}) {
        PickerAnswers answers;
        answers.continueAfterPerson = go;
        auto p = picker(answers);
        ASSERT_EQ(p->people().size(), 2u);
        EXPECT_EQ(ABRecordCopyCompositeName(p->people()[0]), "Ada Alt") << "sorted by last name";
        // Row 1 is Tom, since Alt sorts before Zell.
        ASSERT_TRUE(UIAutomation::tapRow(0, 1));
        EXPECT_EQ(answers.calls, std::vector<std::string>{"person Tom Zell"});
        // On yes the person screen is pushed on top of the list; on no the list stays alone.
        EXPECT_EQ(p->viewControllers().size(), go ? 2u : 1u);
        if (go) {
            EXPECT_TRUE(screenShows("tom@z.de"));
            EXPECT_FALSE(screenShows("hidden note")) << "only the displayed properties";
        }
        // The next pass calls picker() again, and on the same device it would then find four
        // people instead of two. The test framework still runs its own TearDown after the last
        // SetUp here.
        TearDown();
        SetUp();
    }
}

// The delegate is asked about the tapped value in both passes, but the mail address is opened only
// on yes.
TEST_F(PeoplePicker, AValueRunsItsActionOnlyWhenTheDelegateLetsItAndCancelIsReported) {
    for (bool go : {false, true}) {
        PickerAnswers answers;
        answers.continueAfterProperty = go;
        auto p = picker(answers);
        // Opens Tom without a tap; continueAfterPerson is still true, so his screen appears.
        ASSERT_TRUE(p->selectPersonAtIndex(1));
        runMainLoopUntil([&] { return p->topViewController()->isVisible(); }, 2);
        // Section 1 holds the values, and with e-mail as the only displayed property its first row
        // is Tom's address.
        ASSERT_TRUE(UIAutomation::tapRow(1, 0));
        EXPECT_EQ(answers.calls.back(), "property " + std::to_string(kABPersonEmailProperty));
        EXPECT_EQ(opened(), go ? std::vector<std::string>{"mailto:tom@z.de"} : std::vector<std::string>{});
        // Returns to the list and waits until it is visible, because Cancel is tapped there.
        p->popToRootViewControllerAnimated(false);
        runMainLoopUntil([&] { return p->topViewController()->isVisible(); }, 2);
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        EXPECT_EQ(answers.calls.back(), "cancel");
        TearDown();
        SetUp();
    }
}

} // namespace
