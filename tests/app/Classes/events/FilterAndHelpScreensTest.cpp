// The events filter (From, To, the wheel, Done) and the event tools' help instructions screen.
#include "app/Classes/events/EventsListFixture.h"
#include "Classes/events/FilterEventTableViewController.h"
#include "Classes/events/KW_SelectDateViewController.h"
#include "Classes/events/MyAlertViewController.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UINavigationItem.h"

namespace {

// Adds the way from the open list to its filter screen, which is shown modally inside a navigation
// controller of its own.
class EventsFilter : public EventsListFixture {
protected:
    // Returns null when what is presented is not a navigation controller or its first screen is
    // not the filter, so callers assert on the result before using it.
    FilterEventTableViewController* openFilter(AllMyEventViewController& list) {
        EXPECT_TRUE(UIAutomation::tapBarButton("Filter"));
        settle();
        auto* nav = dynamic_cast<UINavigationController*>(list.navigationController()->presentedViewController());
        return nav ? dynamic_cast<FilterEventTableViewController*>(nav->viewControllers().front().get()) : nullptr;
    }
};

// Follows one changed date through the wheel, the application's memory, the list, the settings
// file and a restart. With the clock at 15 March the range starts out as 8 March to 15 April, so
// "a" on 20 March is listed and "b" on 20 June is not until To moves to 30 June.
TEST_F(EventsFilter, TheWheelWritesTheRangeAndDoneSavesAndReReads) {
    // "b" is saved before "a", so the order a, b expected at the end differs from the order of
    // saving.
    addEvent("b", at(2026, 6, 20, 9));
    addEvent("a", at(2026, 3, 20, 9));
    AllMyEventViewController& list = openList();
    ASSERT_EQ(titles(list.eventsArray), std::vector<std::string>{"a"});
    UIBarButtonItem button;
    list.sortByDate(&button); // date order chosen
    FilterEventTableViewController* filter = openFilter(list);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->title(), "Filter");
    EXPECT_TRUE(screenShows("From | Sunday, March 8, 2026"));
    EXPECT_TRUE(screenShows("To | Wednesday, April 15, 2026"));
    EXPECT_EQ(filter->navigationItem()->leftBarButtonItem(), nullptr) << "no Cancel";

    // Row 0 is From and row 1 is To; the tap pushes the wheel onto the filter's own navigation
    // controller, which is why the wheel is looked up there.
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    settle();
    auto* wheel = dynamic_cast<KW_SelectDateViewController*>(filter->navigationController()->topViewController());
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->theMode, UIDatePickerModeDate);
    EXPECT_EQ(wheel->datePicker->datePickerMode, UIDatePickerModeDate);
    // The field name tells the wheel which of the two dates it writes.
    EXPECT_EQ(wheel->currentField, std::optional<std::string>("To"));
    ASSERT_TRUE(UIAutomation::setDate(at(2026, 6, 30)));
    // The date is already in the application delegate before going back or tapping Done; Done is
    // what brings it to the list and the file.
    EXPECT_EQ(app_->toDateForEvent, at(2026, 6, 30)) << "written while the wheel turns";
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    EXPECT_TRUE(screenShows("To | Tuesday, June 30, 2026"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_EQ(list.navigationController()->presentedViewController(), nullptr);
    // 20 June now lies inside the range, and the list was read again without leaving the tab.
    EXPECT_EQ(titles(list.eventsArray), (std::vector<std::string>{"a", "b"}));
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->objectForKey("toDateForEvent"));
    EXPECT_EQ(file->objectForKey("toDateForEvent")->dateValue(), at(2026, 6, 30));
    // A key the filter does not handle is still there, so saving must add to the existing settings
    // instead of replacing them.
    EXPECT_TRUE(file->objectForKey("deleteLinkedCard")) << "the rest of the settings stays";

    // The range survives a restart.
    QuillbookAppDelegate& again = relaunch();
    // To would be 15 April if the starting range were used, so 30 June shows that the saved value
    // was loaded.
    EXPECT_EQ(again.toDateForEvent, at(2026, 6, 30));
    EXPECT_EQ(again.fromDateForEvent, at(2026, 3, 8));
}

// Saving has to work when there is nothing to add to: the file is then made from the two dates
// alone.
TEST_F(EventsFilter, DoneWithoutASettingsDictionaryWritesOnlyTheRange) {
    AllMyEventViewController& list = openList();
    // Both the dictionary in memory and the file on disk have to go, since other keys could come
    // back from either. This follows openList() because app_ is null before it.
    app_->theNewSetupDictionary.reset();
    std::remove(SettingsFile::mySetupPath().c_str());
    FilterEventTableViewController* filter = openFilter(list);
    ASSERT_NE(filter, nullptr);
    // Called directly instead of through the Done button, and the file is read straight afterwards
    // with no settling between.
    filter->continueAction();
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file);
    std::vector<std::string> keys;
    for (const auto& [key, value] : *file->dictionaryValue()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"fromDateForEvent", "toDateForEvent"}));
}

// A reversed range is neither swapped nor refused. From becomes 1 May while To stays at 15 April,
// so no date fits, the event of 20 March drops out, and the From date is saved all the same.
TEST_F(EventsFilter, FromLaterThanToGivesAnEmptyList) {
    addEvent("a", at(2026, 3, 20, 9));
    AllMyEventViewController& list = openList();
    ASSERT_EQ(list.eventsArray.size(), 1u);
    FilterEventTableViewController* filter = openFilter(list);
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    ASSERT_TRUE(UIAutomation::setDate(at(2026, 5, 1)));
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_TRUE(list.eventsArray.empty());
    EXPECT_EQ(mySetupFile()->objectForKey("fromDateForEvent")->dateValue(), at(2026, 5, 1));
}

// The filter shows no Cancel button, so the method is called directly; it must close the screen
// without writing a To date.
TEST_F(EventsFilter, TheUnreachedCancelCloses) {
    AllMyEventViewController& list = openList();
    FilterEventTableViewController* filter = openFilter(list);
    ASSERT_NE(filter, nullptr);
    filter->cancel();
    settle();
    EXPECT_EQ(list.navigationController()->presentedViewController(), nullptr);
    // Passes when there is no settings file at all, and the && keeps an absent file from being
    // dereferenced.
    EXPECT_FALSE(mySetupFile() && mySetupFile()->objectForKey("toDateForEvent"));
}

// Only "event" changes both labels; "contact" and "reminder" change the first, and an unknown or
// absent type leaves both at "Label".
TEST_F(EventsFilter, HelpInstructionsByTypeOfAlert) {
    AllMyEventViewController& list = openList();
    struct Case {
        std::optional<std::string> type;
        std::string label1, label2;
    } cases[] = {
        {"event", "1. Please select 1 event", "2. Tap button in the upper-right corner"},
        {"contact", "Select Contact First", "Label"},
        {"reminder", "Select Reminder First", "Label"},
        {"other", "Label", "Label"},
        {std::nullopt, "Label", "Label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.value_or("none"));
        auto help = std::make_shared<MyAlertViewController>();
        help->initWithNibNameBundle("MyAlertViewController", nullptr);
        // The type is set before the screen is presented, and the labels are read only after it
        // has settled.
        help->setTypeOfAlert(c.type);
        list.presentViewControllerAnimatedCompletion(UINavigationController::withRootViewController(help), false);
        settle();
        EXPECT_EQ(help->title(), "Help");
        // Stops the test before a missing label is dereferenced below.
        ASSERT_TRUE(help->label1 && help->label2);
        EXPECT_EQ(help->label1->text(), std::optional<std::string>(c.label1));
        EXPECT_EQ(help->label2->text(), std::optional<std::string>(c.label2));
        // Each round has to close its screen, because the next one presents a new controller from
        // the same list.
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        settle();
        EXPECT_EQ(list.presentedViewController(), nullptr);
    }
}

} // namespace
