/*
 * Builds a grouped list from the address book handle owned by the app delegate. The sources are
 * read once when the view loads, while the groups are queried again for each row count and each
 * cell. Table sections are one ahead of the source array, because section 0 is the fixed "All
 * Contacts" row. initWithStyle must run first, since it creates the helper that names the headers.
 */
#include "Classes/contacts/SourceAndGroupsTableViewController.h"

#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"

namespace {
ABAddressBookRef sharedBook() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->addressBook : nullptr;
}
} // namespace

void SourceAndGroupsTableViewController::initWithStyle(UITableViewStyle style) {
    UITableViewController::initWithStyle(style);
    allSourceArray.clear();
    theUtilities = std::make_shared<MyUtilities>();
}

void SourceAndGroupsTableViewController::viewDidLoad() {
    // Without an address book the array stays empty and the table shows only section 0.
    if (ABAddressBookRef book = sharedBook()) allSourceArray = ABAddressBookCopyArrayOfAllSources(book);
}

std::vector<ABRecordRef> SourceAndGroupsTableViewController::groupsOfSection(long section) const {
    ABAddressBookRef book = sharedBook();
    // Section 1 maps to source 0. With two sources, sections 1 and 2 are valid, while 0 and 3 give
    // an empty list.
    if (!book || section < 1 || section > (long)allSourceArray.size()) return {};
    return ABAddressBookCopyArrayOfAllGroupsInSource(book, allSourceArray[section - 1]);
}

long SourceAndGroupsTableViewController::numberOfSectionsInTableView(UITableView&) {
    return 1 + (long)allSourceArray.size();
}

long SourceAndGroupsTableViewController::tableViewNumberOfRowsInSection(UITableView&, long section) {
    return section == 0 ? 1 : (long)groupsOfSection(section).size();
}

std::optional<std::string> SourceAndGroupsTableViewController::tableViewTitleForHeaderInSection(UITableView&,
                                                                                               long section) {
    if (section == 0) return "";
    if (section > (long)allSourceArray.size()) return std::nullopt;
    return theUtilities->getSourceName(allSourceArray[section - 1]);
}

Ref<UITableViewCell> SourceAndGroupsTableViewController::tableViewCellForRowAtIndexPath(UITableView& table,
                                                                                       NSIndexPath path) {
    Ref<UITableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    if (path.section == 0) {
        cell->textLabel()->setText(NSLocalizedString("All Contacts"));
    } else {
        auto groups = groupsOfSection(path.section);
        // The groups are read anew here, so there may be fewer than when the rows were counted; a
        // row past the end gets an empty text. Cells are reused, so the text has to be set in
        // either case.
        cell->textLabel()->setText(path.row < (long)groups.size()
                                       ? ABRecordCopyStringValue(groups[path.row], kABGroupNameProperty).value_or("")
                                       : "");
    }
    return cell;
}
