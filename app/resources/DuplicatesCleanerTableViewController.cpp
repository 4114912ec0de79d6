// Interface of the Duplicates tab: its table, with the owner as data source and delegate.
#include "Classes/duplicates/DuplicatesCleanerTableViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildDuplicatesCleaner(UIResponder* owner, const PlistValue&) {
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen().applicationFrame(), UITableViewStylePlain);
    table->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    if (auto* controller = dynamic_cast<DuplicatesCleanerTableViewController*>(owner)) {
        table->setDataSource(controller);
        table->setDelegate(controller);
        controller->setTableView(table);
    }
    return UINibObjects{table};
}

const UIInterfaceBuilderRegistration registration("DuplicatesCleanerTableViewController", buildDuplicatesCleaner);

} // namespace
