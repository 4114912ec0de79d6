#include "reminders/BV_ActivityProvider.h"

#include "Classes/QuillbookAppDelegate.h"
#include "eventkit/EKReminder.h"

UIActivityItemValue BV_ActivityProvider::activityViewControllerItemForActivityType(UIActivityViewController&,
                                                                                   const std::string&) {
    std::string text;
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared())
        for (const Ref<EKReminder>& reminder : app->selectedReminders)
            if (reminder) text += reminder->title + "\n";
    return text;
}
