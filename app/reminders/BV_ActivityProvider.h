#pragma once
// BV_ActivityProvider: the share sheet's item for the reminders of the hand-over list at the
// moment an activity is chosen: a one-line text each for the short-message activity, their
// full descriptions for every other one. The text is made on the main thread, where the
// hand-over list lives; a call from another thread waits for it there.
#include "uikit/UIActivityViewController.h"

class BV_ActivityProvider : public UIActivityItemProvider {
public:
    // The reminders' share sheet: one provider as its item, Weibo left out, a completion that
    // does nothing.
    static Ref<UIActivityViewController> makeShareSheet();
    UIActivityItemValue activityViewControllerPlaceholderItem(UIActivityViewController& controller) override;
    UIActivityItemValue activityViewControllerItemForActivityType(UIActivityViewController& controller,
                                                                  const std::string& activityType) override;

private:
    UIActivityItemValue itemForActivityTypeOnMainThread(const std::string& activityType);
};
