// The duplicate-criteria screen, made directly since no tab opens it: its rows and switches,
// Documents/Setup.plist across controllers and languages, and the copy into the Duplicates
// tab's tables.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include "Classes/duplicates/DuplicateSetupTableViewController.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSLog.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableViewCell.h"

namespace {

using Entry = DuplicateSetupTableViewController::SetupEntry;

// Pushes the criteria screen onto the Duplicates tab's navigation stack and checks what it lists,
// stores and copies. show makes a new controller, which reads Documents/Setup.plist or falls back
// to its full default list; leave pops it, and the disappearance writes the list back, so leave
// followed by show tests what persists. The cell and switch helpers work on `screen`, the
// controller last shown, so show has to run before them. Changing a switch copies the criteria
// that are on into the FromSetup tables of the Duplicates tab.
class CriteriaScreen : public LaunchFixture {
protected:
    // Launches in `language` and pushes a new criteria screen onto the Duplicates tab.
    DuplicateSetupTableViewController& show(const std::string& language = "en") {
        // Launches only when no app is running or the language differs, so a second show in the
        // same language keeps the app and just adds a new controller.
        if (!QuillbookAppDelegate::shared() || Device::current().preferredLanguages().front() != language) {
            Device::current().setPreferredLanguages({language});
            launch();
            closeWelcome();
        }
        screen = std::make_shared<DuplicateSetupTableViewController>();
        screen->initWithNibNameBundle(std::nullopt, nullptr);
        duplicates().navigationController()->pushViewControllerAnimated(screen, false);
        UIAutomation::waitUntilIdle(5);
        return *screen;
    }
    void leave() {
        ASSERT_TRUE(UIAutomation::goBack());
        UIAutomation::waitUntilIdle(5);
    }
    static DuplicatesCleanerTableViewController& duplicates() {
        return *QuillbookAppDelegate::shared()->theDuplicatesCleanerTableViewController;
    }
    // The row's cell as the table shows it, or as the screen makes it when it is out of sight.
    Ref<UITableViewCell> cellAt(long section, long row) {
        Ref<UITableViewCell> cell = screen->tableView()->cellForRowAtIndexPath({section, row});
        return cell ? cell : screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {section, row});
    }
    UISwitch* switchAt(long section, long row) {
        lastCell = cellAt(section, row);
        return dynamic_cast<UISwitch*>(lastCell->accessoryView().get());
    }
    // Keeps alive the cell whose switch switchAt hands out as a raw pointer, since a cell made for
    // a row out of sight may have no other owner. The next call replaces it, so use one switch
    // before asking for another.
    Ref<UITableViewCell> lastCell;
    static std::vector<std::string> labels(const std::vector<Entry>& list) {
        std::vector<std::string> out;
        for (const Entry& e : list) out.push_back(e.label);
        return out;
    }
    static void writeFile(const std::string& bytes) {
        std::filesystem::create_directories(Device::current().documentsDirectory());
        std::ofstream(DuplicateSetupTableViewController::setupPath(), std::ios::binary) << bytes;
    }
    Ref<DuplicateSetupTableViewController> screen;
};

TEST_F(CriteriaScreen, TheFirstListHasEveryCriterionOnInTableOrder) {
    DuplicateSetupTableViewController& s = show();
    // Three runs, each in alphabetical order: 13 single-valued properties from Birthday to Note,
    // then Email, Person URL and Phone, then Address and Instant Message, 18 in all. The same
    // three groups make up the three tables of the Duplicates tab.
    EXPECT_EQ(labels(s.setupPropertyList),
              (std::vector<std::string>{"Birthday", "Company", "Department", "Job Title", "Name (First)", "Name (Last)",
                                        "Name (Middle)", "Name (Nickname)", "Name (Phonetic First)",
                                        "Name (Phonetic Last)", "Name (Prefix)", "Name (Suffix)", "Note", "Email",
                                        "Person URL", "Phone", "Address", "Instant Message"}));
    for (const Entry& e : s.setupPropertyList) EXPECT_TRUE(e.onOrOff) << e.label;
    EXPECT_EQ(s.setupPropertyList[0].propertyID, kABPersonBirthdayProperty);
    EXPECT_EQ(s.setupPropertyList.back().propertyID, kABPersonInstantMessageProperty);
    EXPECT_EQ(s.tabBarItem()->image->name(), "setting.png");
    EXPECT_EQ(s.navigationItem()->prompt, "Select criteria to identify duplicates:");
    EXPECT_EQ(s.duplicateSetupMutableDictionary.at("multiValueStringPropertyDictionary").at("Phone"),
              kABPersonPhoneProperty);
    EXPECT_TRUE(screenShows("Select criteria to identify duplicates:")) << UIAutomation::screenText();
}

TEST_F(CriteriaScreen, NineSectionsOfSwitchesTaggedWithTheirRowAndCompanyInSectionSix) {
    DuplicateSetupTableViewController& s = show();
    struct Case {
        long section, row;
        std::string label;
        ABPropertyID property;
    };
    // The sections do not follow the order of the list: Company is second in setupPropertyList but
    // sits in section 6. A row therefore has to be resolved through getSectionAndRow and not by an
    // index into the list.
    const std::vector<Case> rows{
        {0, 0, "Name (First)", kABPersonFirstNameProperty}, {0, 1, "Name (Last)", kABPersonLastNameProperty},
        {1, 0, "Phone", kABPersonPhoneProperty},             {2, 0, "Email", kABPersonEmailProperty},
        {3, 0, "Person URL", kABPersonURLProperty},          {4, 0, "Address", kABPersonAddressProperty},
        {5, 0, "Birthday", kABPersonBirthdayProperty},       {6, 0, "Company", kABPersonOrganizationProperty},
        {7, 0, "Instant Message", kABPersonInstantMessageProperty}, {8, 0, "Note", kABPersonNoteProperty}};
    EXPECT_EQ(s.tableView()->numberOfSections(), 9);
    for (const Case& c : rows) {
        auto criterion = s.getSectionAndRow({c.section, c.row});
        ASSERT_TRUE(criterion) << c.label;
        EXPECT_EQ(*criterion, (Entry{c.label, c.property, true}));
        Ref<UITableViewCell> cell = cellAt(c.section, c.row);
        EXPECT_EQ(cell->textLabel()->text(), c.label);
        UISwitch* sw = switchAt(c.section, c.row);
        ASSERT_NE(sw, nullptr) << c.label;
        // The tag holds the row alone, so Birthday at (5, 0) and Company at (6, 0) both carry 0.
        // It takes the section as well to tell which criterion a switch belongs to.
        EXPECT_EQ(sw->tag, c.row);
        EXPECT_TRUE(sw->isOn());
    }
    // Past the last row of a section, past the last section and below zero, the lookup gives an
    // empty optional instead of a neighbouring criterion.
    EXPECT_FALSE(s.getSectionAndRow({0, 2}));
    EXPECT_FALSE(s.getSectionAndRow({9, 0}));
    EXPECT_FALSE(s.getSectionAndRow({-1, 0}));

    // Birthday and Company are switched apart.
    ASSERT_TRUE(UIAutomation::setSwitch("Company", false));
    EXPECT_FALSE(switchAt(6, 0)->isOn());
    EXPECT_TRUE(switchAt(5, 0)->isOn());
    EXPECT_FALSE(s.getOnOffValueByKey("Company"));
    EXPECT_TRUE(s.getOnOffValueByKey("Birthday"));
    // An unknown label counts as on. The test with a file written in another language rests on
    // this default.
    EXPECT_TRUE(s.getOnOffValueByKey("No Such Label"));
}

TEST_F(CriteriaScreen, ASwitchChangeCopiesTheCriteriaThatAreOnIntoTheDuplicatesTab) {
    show();
    ASSERT_TRUE(UIAutomation::setSwitch("Phone", false));
    DuplicatesCleanerTableViewController& d = duplicates();
    // One change copies all three tables, not just the one that Phone belongs to: 13 single-valued
    // entries, 2 of the 3 string lists and both dictionary lists.
    EXPECT_EQ(d.personDictionaryFromSetup.size(), 13u);
    EXPECT_EQ(d.personDictionaryFromSetup.at("Company"), kABPersonOrganizationProperty);
    EXPECT_EQ(d.multiValueStringPropertyDictionaryFromSetup,
              (ContactPropertyTable{{"Email", kABPersonEmailProperty}, {"Person URL", kABPersonURLProperty}}));
    EXPECT_EQ(d.multiValueDictionaryPropertyDictionaryFromSetup,
              (ContactPropertyTable{{"Address", kABPersonAddressProperty},
                                    {"Instant Message", kABPersonInstantMessageProperty}}));
    // A criterion turned off later stays in the copy.
    ASSERT_TRUE(UIAutomation::setSwitch("Phone", true));
    ASSERT_TRUE(UIAutomation::setSwitch("Email", false));
    // Phone brings the table from 2 entries to 3. Switching Email off takes nothing out, so the
    // size stays at 3 instead of falling back to 2.
    EXPECT_EQ(d.multiValueStringPropertyDictionaryFromSetup.size(), 3u);
}

TEST_F(CriteriaScreen, ASwitchTurnedOffStaysOffInTheFileAndTheNextController) {
    show();
    ASSERT_TRUE(UIAutomation::scrollBy(600));
    ASSERT_TRUE(UIAutomation::setSwitch("Note", false)) << UIAutomation::screenText();
    leave();
    auto file = PlistValue::readFromFile(DuplicateSetupTableViewController::setupPath());
    ASSERT_TRUE(file && file->arrayValue());
    ASSERT_EQ(file->arrayValue()->size(), 18u);
    bool found = false;
    for (const PlistValue& e : *file->arrayValue()) {
        ASSERT_TRUE(e.dictionaryValue());
        // The two keys are the label, whose value is the property id, and onOrOff. An entry is
        // therefore found by asking for its label as a key.
        EXPECT_EQ(e.dictionaryValue()->size(), 2u);
        if (!e.objectForKey("Note")) continue;
        found = true;
        EXPECT_EQ(e.objectForKey("Note")->integerValue(), int64_t(kABPersonNoteProperty));
        EXPECT_EQ(e.objectForKey("onOrOff")->boolValue(), false);
    }
    EXPECT_TRUE(found);

    DuplicateSetupTableViewController& again = show();
    EXPECT_FALSE(again.getOnOffValueByKey("Note"));
    EXPECT_FALSE(switchAt(8, 0)->isOn());
    EXPECT_TRUE(switchAt(7, 0)->isOn());
}

TEST_F(CriteriaScreen, AFileWrittenInAnotherLanguageShowsEverySwitchOn) {
    const std::string japaneseLabel = show("ja").setupPropertyList[0].label;
    EXPECT_NE(japaneseLabel, "Birthday");
    // Row 0 of each section makes nine criteria switched off; Name (Last), in row 1 of section 0,
    // stays on.
    for (long section = 0; section < 9; ++section) {
        UISwitch* sw = switchAt(section, 0);
        ASSERT_NE(sw, nullptr);
        sw->setOn(false);
        // As in UIKit, setOn from code sends no action, so the event is sent by hand. Without it
        // the controller would not learn of the change and the file would keep these criteria on.
        sw->sendActionsForControlEvents(UIControlEventValueChanged);
    }
    leave();
    // The English launch reads the Japanese entries as they are. Its rows ask for English labels,
    // find none and show on, although nine of the stored entries are off.
    DuplicateSetupTableViewController& en = show("en");
    EXPECT_EQ(en.setupPropertyList[0].label, japaneseLabel);
    EXPECT_EQ(std::count_if(en.setupPropertyList.begin(), en.setupPropertyList.end(),
                            [](const Entry& e) { return !e.onOrOff; }),
              9) << "the Japanese file holds the nine criteria switched off";
    for (long section = 0; section < 9; ++section) EXPECT_TRUE(switchAt(section, 0)->isOn()) << section;
    // Its entries are kept as they were and written back whole.
    leave();
    auto file = PlistValue::readFromFile(DuplicateSetupTableViewController::setupPath());
    ASSERT_TRUE(file && file->arrayValue());
    EXPECT_EQ(file->arrayValue()->size(), 18u);
}

TEST_F(CriteriaScreen, BadFilesAreRebuiltOrTheirBadEntriesPassedOver) {
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    std::vector<std::string> log;
    NSLogSetCapture([&](const std::string& line) { log.push_back(line); });
    struct Case {
        std::string name, bytes;
        std::vector<std::string> labels; // empty: rebuilt
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // "wrong types" is a readable array without one valid entry: a bare string, an id given as a
    // string, onOrOff given as an integer, and a dictionary with no label. "some good entries"
    // keeps Note and Phone and drops a bare integer and a dictionary with two labels.
    const std::vector<Case> cases{
        {"empty file", "", {}},
        {"not a property list", "Name (First)=on\n", {}},
        {"a dictionary", head + "<dict><key>Note</key><integer>14</integer></dict></plist>", {}},
        {"an empty array", head + "<array/></plist>", {}},
        {"wrong types", head + "<array><string>Note</string>"
                               "<dict><key>Note</key><string>14</string><key>onOrOff</key><true/></dict>"
                               "<dict><key>Note</key><integer>14</integer><key>onOrOff</key><integer>1</integer></dict>"
                               "<dict><key>onOrOff</key><true/></dict></array></plist>", {}},
        {"some good entries", head + "<array><integer>3</integer>"
                                     "<dict><key>Note</key><integer>14</integer><key>onOrOff</key><false/></dict>"
                                     "<dict><key>A</key><integer>1</integer><key>B</key><integer>2</integer>"
                                     "<key>onOrOff</key><true/></dict>"
                                     "<dict><key>Phone</key><integer>3</integer><key>onOrOff</key><true/></dict>"
                                     "</array></plist>", {"Note", "Phone"}},
    };
    // Each file that holds no list is kept beside it, an earlier one never replaced.
    const std::set<std::string> unreadable{"empty file", "not a property list", "a dictionary"};
    int setAside = 0;
    for (const Case& c : cases) {
        writeFile(c.bytes);
        const std::string path = DuplicateSetupTableViewController::setupPath();
        // The first copy ends in ".unreadable", the second in ".unreadable.2", the third in
        // ".unreadable.3". The count rises only for the files named in `unreadable`; an empty
        // array, or one of bad entries, is still a list and is not set aside.
        const std::string aside = path + ".unreadable" + (setAside == 0 ? "" : "." + std::to_string(setAside + 1));
        DuplicateSetupTableViewController s;
        s.initWithNibNameBundle(std::nullopt, nullptr);
        if (c.labels.empty()) {
            EXPECT_EQ(s.setupPropertyList, s.defaultSetupList()) << c.name;
        } else {
            EXPECT_EQ(labels(s.setupPropertyList), c.labels) << c.name;
            EXPECT_FALSE(s.getOnOffValueByKey("Note"));
        }
        if (unreadable.count(c.name)) {
            ++setAside;
            EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(aside), std::optional<std::string>(c.bytes))
                << c.name << ": kept as " << aside;
        }
        // Checks the next free name: after two copies, ".unreadable.3" must not exist. For the
        // cases that set nothing aside this shows that no extra copy was made.
        EXPECT_FALSE(std::filesystem::exists(path + ".unreadable." + std::to_string(setAside + 1))) << c.name;
        // The next disappearance writes the whole list.
        s.viewWillDisappear(false);
        auto file = PlistValue::readFromFile(DuplicateSetupTableViewController::setupPath());
        ASSERT_TRUE(file && file->arrayValue()) << c.name;
        EXPECT_EQ(file->arrayValue()->size(), s.setupPropertyList.size()) << c.name;
    }
    // The capture refers to the local `log`, so it is taken away before that goes out of scope.
    NSLogSetCapture(nullptr);
    // A missing file is simply built anew.
    std::filesystem::remove(DuplicateSetupTableViewController::setupPath());
    DuplicateSetupTableViewController fresh;
    fresh.initWithNibNameBundle(std::nullopt, nullptr);
    EXPECT_EQ(fresh.setupPropertyList.size(), 18u);
}

} // namespace
