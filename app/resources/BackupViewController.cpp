// Interface of the Backup tab: for now an empty table as its view.
#include "Classes/contacts/BackupViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"
#include "uikit/UITableView.h"

namespace {

UINibObjects buildBackup(UIResponder* owner, const PlistValue&) {
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen().applicationFrame(), UITableViewStyleGrouped);
    table->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    if (auto* controller = dynamic_cast<BackupViewController*>(owner)) controller->setView(table);
    return UINibObjects{table};
}

const UIInterfaceBuilderRegistration registration("BackupViewController", buildBackup);

} // namespace
