/*
 * Shared helpers for the reminder screens: access to the application's one reminder store, and the
 * progress bar and label shown during jobs. The store lives in a slot of the application delegate;
 * store only reads that slot, so fillStoreSlot has to run before it can return anything.
 */
#include "reminders/BV_ReminderTabs.h"

#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKEventStore.h"
#include "foundation/NSBundle.h"
#include "foundation/NSString.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIScreen.h"

Ref<EKEventStore> BV_ReminderTabs::store() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    return app ? app->eventStoreInDelegate_forReminder : nullptr;
}

void BV_ReminderTabs::fillStoreSlot() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    // A store already in the slot is kept, since reminders fetched from it belong to it.
    if (app && !app->eventStoreInDelegate_forReminder)
        app->eventStoreInDelegate_forReminder = QuillbookAppDelegate::sharedEventStoreForReminder();
}

void BV_ReminderTabs::addProgressDisplay(UIView& view, Ref<UIProgressView>& bar, Ref<UILabel>& label) {
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat w = screen.size.width, h = screen.size.height;
    bar = std::make_shared<UIProgressView>(UIProgressViewStyleDefault);
    // Placed by fractions of the screen, not of the view: on a 320 by 480 screen the bar starts at
    // x 60.8 and is 192 wide.
    bar->setFrame(CGRectMake(0.19 * w, 0.33 * h, 0.6 * w, 24));
    bar->tag = 1000;
    label = std::make_shared<UILabel>(CGRectMake(0.19 * w, 0.26 * h, 0.7 * w, 24));
    label->setText(NSLocalizedString("Please wait ..."));
    label->font = UIFont::boldSystemFontOfSize(22);
    MyUtilities::fitProgressLabel(*label);
    label->textColor = UIColor::blueColor();
    view.addSubview(bar);
    view.addSubview(label);
    bar->setHidden(true);
    label->setHidden(true);
}

std::string BV_ReminderTabs::progressText(size_t done, size_t total) {
    // Multiplies before dividing, as whole numbers would otherwise give 0 until the end: 1 of 3
    // gives 33. A total of 0 reads as 0 percent.
    const int percent = total == 0 ? 0 : int(done * 100 / total);
    return NSLocalizedString("Please wait ...") + stringWithFormat(" %i%%", percent);
}
