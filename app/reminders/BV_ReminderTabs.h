#pragma once
// What the two reminder tabs share: the reminder store slot of the application delegate, and
// the progress bar and label their jobs show.
#include <string>
#include "foundation/Ref.h"
#include "uikit/UILabel.h"
#include "uikit/UIProgressView.h"

class EKEventStore;
class UIView;

class BV_ReminderTabs {
public:
    // The delegate's reminder store; null while no screen has filled the slot.
    static Ref<EKEventStore> store();
    // Fills the slot from the delegate's once-made reminder store when it is empty.
    static void fillStoreSlot();
    // A bar and a "Please wait ..." label placed by the main screen's size, added to `view`
    // and hidden.
    static void addProgressDisplay(UIView& view, Ref<UIProgressView>& bar, Ref<UILabel>& label);
    // "Please wait ... 33%" for a third.
    static std::string progressText(float fraction);
};
