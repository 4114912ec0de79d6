// Interfaces of the copy-and-move set-up screen ("MoveEventTableViewController" and
// "MoveEventTableViewController-iPad"): a grouped table of the three choices with the three
// offset wheels below them in the table's footer, connected to the owner's dateTimeView with
// the owner as their data source and delegate. The tablet's wheels are narrower and centred.
#include "Classes/events/MoveEventTableViewController.h"
#include "uikit/UINib.h"
#include "uikit/UIScreen.h"

namespace {

UINibObjects buildMoveScreen(UIResponder* owner, bool tablet) {
    const CGRect frame = UIScreen::mainScreen().applicationFrame();
    auto table = std::make_shared<UITableView>(frame, UITableViewStyleGrouped);
    table->autoresizingMask = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;
    const CGFloat width = tablet ? std::min<CGFloat>(frame.size.width, 540) : frame.size.width;
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, 236));
    footer->autoresizingMask = UIViewAutoresizingFlexibleWidth;
    auto picker = std::make_shared<UIPickerView>(CGRectMake((frame.size.width - width) / 2, 10, width, 216));
    picker->showsSelectionIndicator = true;
    picker->autoresizingMask = tablet ? UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                                      : UIViewAutoresizingFlexibleWidth;
    footer->addSubview(picker);
    table->setTableFooterView(footer);
    if (auto* controller = dynamic_cast<MoveEventTableViewController*>(owner)) {
        table->setDataSource(controller);
        table->setDelegate(controller);
        picker->dataSource = controller;
        picker->delegate = controller;
        controller->dateTimeView = picker;
        controller->setTableView(table);
    }
    return UINibObjects{table};
}

const UIInterfaceBuilderRegistration phone("MoveEventTableViewController",
                                           [](UIResponder* owner, const PlistValue&) { return buildMoveScreen(owner, false); });
const UIInterfaceBuilderRegistration tablet("MoveEventTableViewController-iPad",
                                            [](UIResponder* owner, const PlistValue&) { return buildMoveScreen(owner, true); });
// The reminders' set-up screen has the same layout (its table shows two sections).
const UIInterfaceBuilderRegistration reminderPhone("BV_MoveEventTableViewController",
                                                   [](UIResponder* owner, const PlistValue&) { return buildMoveScreen(owner, false); });
const UIInterfaceBuilderRegistration reminderTablet("BV_MoveEventTableViewController-iPad",
                                                    [](UIResponder* owner, const PlistValue&) { return buildMoveScreen(owner, true); });

} // namespace
