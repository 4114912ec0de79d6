/*
 * Offers the current interval as a placeholder in an empty field. The base class loads first, so
 * that the settings made after it win; without a field or an editor only the view's background
 * changes.
 */
#include "reminders/BV_SetRecurrenceTimeViewController.h"

#include "foundation/NSString.h"
#include "uikit/UIColor.h"

void BV_SetRecurrenceTimeViewController::viewDidLoad() {
    // The field keeps the background its interface file gave it.
    const Ref<UIColor> fieldBackground = theTextField ? theTextField->backgroundColor : nullptr;
    SetRecurrenceTimeViewController::viewDidLoad();
    view()->backgroundColor = UIColor::scrollViewTexturedBackgroundColor();
    if (!theTextField || !theRecurrencyViewController) return;
    theTextField->backgroundColor = fieldBackground;
    theTextField->setText("");
    theTextField->placeholder = stringWithFormat("%i", theRecurrencyViewController->theInterval);
}
