#pragma once
// The duplicate-criteria screen: one switch per contact property under the prompt "Select
// criteria to identify duplicates:". No tab or screen opens it, and the finders do not read
// its choice; each switch change copies the criteria that are on into the Duplicates tab's
// three "...FromSetup" tables.
//
// Documents/Setup.plist holds the criteria: a property-list array with one dictionary per
// criterion and two keys in each:
//
//   <dict>
//     <key>Name (First)</key>  <integer>0</integer>   the localized label -> its property id
//     <key>onOrOff</key>       <true/>                 whether the criterion is on
//   </dict>
//
// It is read when the controller is made and written whole, atomically, each time the screen
// disappears. A file that is missing, unreadable, not an array or without one usable entry
// gives the list anew with every criterion on; an entry of another shape (not a dictionary,
// no boolean "onOrOff", not exactly one label holding an integer) is passed over. Labels are
// localized, so a file written under another language matches no row: every switch shows on.
#include <optional>
#include <string>
#include <vector>
#include "Classes/ContactPropertyTables.h"
#include "Classes/MyUtilities.h"
#include "foundation/PlistValue.h"
#include "uikit/UISwitch.h"
#include "uikit/UITableViewController.h"

class DuplicateSetupTableViewController : public UITableViewController {
public:
    // One criterion: the label and its property id, and whether it is on.
    struct SetupEntry {
        std::string label;
        ABPropertyID propertyID = 0;
        bool onOrOff = true;
        bool operator==(const SetupEntry&) const = default;
    };

    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;

    // The label-to-property tables, every label localized.
    ContactPropertyTable personDictionary;
    ContactPropertyTable multiValueStringPropertyDictionary;
    ContactPropertyTable multiValueDictionaryPropertyDictionary;
    // The three tables under their names.
    std::map<std::string, ContactPropertyTable> duplicateSetupMutableDictionary;
    std::vector<SetupEntry> setupPropertyList;
    Ref<MyUtilities> theUtilities;

    static std::string setupPath();
    // The criteria in Documents/Setup.plist, or none when the file gives no usable entry.
    static std::optional<std::vector<SetupEntry>> readSetupFile(const std::string& path);
    // Every criterion on, table by table in key order.
    std::vector<SetupEntry> defaultSetupList() const;
    PlistValue setupPropertyListValue() const;

    // The row's criterion {label: property id, "onOrOff": YES}; none outside the nine sections.
    std::optional<SetupEntry> getSectionAndRow(NSIndexPath indexPath) const;
    // "onOrOff" of the first criterion with this label; YES when none has it.
    bool getOnOffValueByKey(const std::string& label) const;
    // The value-changed action of every row's switch.
    void mySelector(UISwitch& sender);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
};
