/*
 * Shows one switch per duplicate criterion and keeps the choices in a property list on disk.
 * Loading builds three label-to-property tables, then fills the criteria list from the file or,
 * failing that, with every criterion on. Rows are built from a fixed section layout whose labels
 * are localized and looked up in those tables. The localized label is the key throughout: it links
 * a row, its switch, the stored entry and the tables. A switch change updates the list in memory
 * and copies the criteria that are on to the Duplicates tab; the file is written only when the
 * screen disappears.
 */
#include "Classes/duplicates/DuplicateSetupTableViewController.h"

#include <filesystem>

#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"
#include "foundation/NSLog.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"
#include "uikit/UITableViewCell.h"

namespace {

constexpr const char* kOnOrOff = "onOrOff";

// The row's label and the table that holds its property.
enum class Table { Person, MultiString, MultiDictionary };
// The label is kept unlocalized here; getSectionAndRow translates it before the lookup in the
// named table.
struct RowCriterion {
    const char* label;
    Table table;
};

// Section by section; section 0 has two rows. Section 6 offers the company.
const std::vector<std::vector<RowCriterion>>& rowCriteria() {
    static const std::vector<std::vector<RowCriterion>> rows{
        {{"Name (First)", Table::Person}, {"Name (Last)", Table::Person}},
        {{"Phone", Table::MultiString}},
        {{"Email", Table::MultiString}},
        {{"Person URL", Table::MultiString}},
        {{"Address", Table::MultiDictionary}},
        {{"Birthday", Table::Person}},
        {{"Company", Table::Person}},
        {{"Instant Message", Table::MultiDictionary}},
        {{"Note", Table::Person}},
    };
    return rows;
}

} // namespace

void DuplicateSetupTableViewController::initWithNibNameBundle(const std::optional<std::string>& nibName,
                                                              NSBundle* bundle) {
    UITableViewController::initWithNibNameBundle(nibName, bundle);
    personDictionary = ContactPropertyTables::personDictionary();
    // The multi-value tables are keyed anew by translated label, because rows are looked up that
    // way. Should two labels translate to the same text, emplace keeps the first.
    for (const auto& [label, property] : ContactPropertyTables::multiValueStringPropertyDictionary())
        multiValueStringPropertyDictionary.emplace(NSLocalizedString(label), property);
    for (const auto& [label, property] : ContactPropertyTables::multiValueDictionaryPropertyDictionary())
        multiValueDictionaryPropertyDictionary.emplace(NSLocalizedString(label), property);
    // Holds copies of the tables as they stand now, so a later change to one of the members does
    // not show up here.
    duplicateSetupMutableDictionary = {
        {"personDictionary", personDictionary},
        {"multiValueStringPropertyDictionary", multiValueStringPropertyDictionary},
        {"multiValueDictionaryPropertyDictionary", multiValueDictionaryPropertyDictionary},
    };
    theUtilities = std::make_shared<MyUtilities>();
    tabBarItem()->image = UIImage::imageNamed("setting.png");
    // This must follow the filling of the tables, since defaultSetupList reads them.
    auto stored = readSetupFile(setupPath());
    setupPropertyList = stored ? std::move(*stored) : defaultSetupList();
}

std::string DuplicateSetupTableViewController::setupPath() {
    return Device::current().documentsDirectory() + "/Setup.plist";
}

std::optional<std::vector<DuplicateSetupTableViewController::SetupEntry>>
DuplicateSetupTableViewController::readSetupFile(const std::string& path) {
    std::error_code ec;
    // A missing file simply gives no list, without a log line; only a file that exists but holds
    // no array is set aside and logged.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    auto file = PlistValue::readFromFile(path);
    const PlistValue::Array* array = file ? file->arrayValue() : nullptr;
    if (!array) {
        // Set aside, so that the next write of the list cannot destroy what it held.
        const auto aside = PlistValue::setAsideUnreadableFile(path);
        NSLog("Setup.plist is not a readable list of criteria" +
              (aside ? "; it is kept as " + *aside : std::string()) + "; every criterion starts on");
        return std::nullopt;
    }
    std::vector<SetupEntry> entries;
    for (const PlistValue& element : *array) {
        const PlistValue::Dictionary* d = element.dictionaryValue();
        // Two keys, one of them the boolean "onOrOff", leave exactly one label for the loop below.
        // So {"Name (First)": 0, "onOrOff": true} becomes the entry "Name (First)", property 0,
        // on.
        if (!d || d->size() != 2) continue;
        auto on = d->count(kOnOrOff) ? d->at(kOnOrOff).boolValue() : std::nullopt;
        if (!on) continue;
        for (const auto& [key, value] : *d) {
            if (key == kOnOrOff) continue;
            if (auto id = value.integerValue()) entries.push_back({key, ABPropertyID(*id), *on});
        }
    }
    // An array without a usable entry counts as no list, so the caller falls back to the defaults.
    // The file stays in place until the next write replaces it.
    if (entries.empty()) return std::nullopt;
    return entries;
}

std::vector<DuplicateSetupTableViewController::SetupEntry> DuplicateSetupTableViewController::defaultSetupList() const {
    std::vector<SetupEntry> out;
    for (const ContactPropertyTable* table :
         {&personDictionary, &multiValueStringPropertyDictionary, &multiValueDictionaryPropertyDictionary})
        for (const auto& [label, property] : *table) out.push_back({label, property, true});
    return out;
}

// Writes the same two-key shape that readSetupFile accepts, in list order, so a saved list reads
// back with its entries in the same order.
PlistValue DuplicateSetupTableViewController::setupPropertyListValue() const {
    PlistValue::Array array;
    for (const SetupEntry& e : setupPropertyList)
        array.push_back(PlistValue::Dictionary{{e.label, PlistValue(int64_t(e.propertyID))}, {kOnOrOff, e.onOrOff}});
    return array;
}

// Section 0, row 1 gives "Name (Last)" with its property id. The entry's onOrOff is always true
// here and says nothing about the stored choice; the cell asks getOnOffValueByKey for that.
std::optional<DuplicateSetupTableViewController::SetupEntry> DuplicateSetupTableViewController::getSectionAndRow(
    NSIndexPath indexPath) const {
    const auto& rows = rowCriteria();
    if (indexPath.section < 0 || size_t(indexPath.section) >= rows.size()) return std::nullopt;
    const auto& section = rows[size_t(indexPath.section)];
    if (indexPath.row < 0 || size_t(indexPath.row) >= section.size()) return std::nullopt;
    const RowCriterion& c = section[size_t(indexPath.row)];
    const ContactPropertyTable& table = c.table == Table::Person        ? personDictionary
                                        : c.table == Table::MultiString ? multiValueStringPropertyDictionary
                                                                        : multiValueDictionaryPropertyDictionary;
    const std::string label = NSLocalizedString(c.label);
    auto it = table.find(label);
    if (it == table.end()) return std::nullopt;
    return SetupEntry{label, it->second, true};
}

bool DuplicateSetupTableViewController::getOnOffValueByKey(const std::string& label) const {
    for (const SetupEntry& e : setupPropertyList)
        if (e.label == label) return e.onOrOff;
    return true;
}

// Finds the criterion by the text of the cell around the switch, not by the switch's tag, which
// holds only the row number and is 0 in every section's first row.
void DuplicateSetupTableViewController::mySelector(UISwitch& sender) {
    UITableViewCell* cell = nullptr;
    // Climbs until it meets a cell, so the number of views between the switch and its cell does
    // not matter.
    for (UIView* v = sender.superview(); v && !cell; v = v->superview()) cell = dynamic_cast<UITableViewCell*>(v);
    if (!cell) return;
    const std::string label = cell->textLabel()->text();
    for (SetupEntry& e : setupPropertyList)
        if (e.label == label) e.onOrOff = sender.isOn();

    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    DuplicatesCleanerTableViewController* duplicates = app ? app->theDuplicatesCleanerTableViewController.get() : nullptr;
    // Without the Duplicates screen the change is still in setupPropertyList and gets written when
    // this screen disappears.
    if (!duplicates) return;
    for (const SetupEntry& e : setupPropertyList) {
        if (!e.onOrOff) continue;
        // The tables are tried in a fixed order and the first one holding the label decides the
        // target; a label found in none is not copied.
        if (personDictionary.count(e.label)) duplicates->personDictionaryFromSetup[e.label] = e.propertyID;
        else if (multiValueStringPropertyDictionary.count(e.label))
            duplicates->multiValueStringPropertyDictionaryFromSetup[e.label] = e.propertyID;
        else if (multiValueDictionaryPropertyDictionary.count(e.label))
            duplicates->multiValueDictionaryPropertyDictionaryFromSetup[e.label] = e.propertyID;
    }
}

void DuplicateSetupTableViewController::viewDidLoad() {
    navigationItem()->prompt = NSLocalizedString("Select criteria to identify duplicates:");
}

void DuplicateSetupTableViewController::viewWillDisappear(bool animated) {
    UITableViewController::viewWillDisappear(animated);
    std::error_code ec;
    // The folder has to exist before the write. An error here is not reported by itself, but a
    // write that fails because of it is logged below.
    std::filesystem::create_directories(Device::current().documentsDirectory(), ec);
    if (!setupPropertyListValue().writeToFile(setupPath(), true))
        NSLog("Could not write the duplicate criteria to " + setupPath());
}

long DuplicateSetupTableViewController::numberOfSectionsInTableView(UITableView&) { return long(rowCriteria().size()); }

// A section outside the layout has no rows.
long DuplicateSetupTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    return section >= 0 && size_t(section) < rowCriteria().size() ? long(rowCriteria()[size_t(section)].size()) : 0;
}

Ref<UITableViewCell> DuplicateSetupTableViewController::tableViewCellForRowAtIndexPath(UITableView& tableView,
                                                                                      NSIndexPath indexPath) {
    Ref<UITableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    // Each call makes a new switch, even for a reused cell. The old switch is replaced together
    // with its action, so one change never runs mySelector twice.
    auto onOff = std::make_shared<UISwitch>();
    onOff->tag = indexPath.row;
    cell->setAccessoryView(onOff);
    auto criterion = getSectionAndRow(indexPath);
    cell->textLabel()->setText(criterion ? criterion->label : "");
    onOff->setOn(criterion ? getOnOffValueByKey(criterion->label) : true);
    // The action holds a plain pointer and does not keep the controller alive, so the controller
    // must outlive the switches it hands out.
    DuplicateSetupTableViewController* self = this;
    onOff->addTargetActionForControlEvents(this, [self](UIControl* sender) {
        if (auto* s = dynamic_cast<UISwitch*>(sender)) self->mySelector(*s);
    }, UIControlEventValueChanged);
    return cell;
}

// Only the switch changes a criterion; a tap on the row just clears the highlight.
void DuplicateSetupTableViewController::tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) {
    tableView.deselectRowAtIndexPathAnimated(indexPath, true);
}
