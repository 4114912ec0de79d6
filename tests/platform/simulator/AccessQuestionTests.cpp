// The platform asks for access once per service and device: requests made while its question
// shows get the same answer, later ones the stored answer, for the contacts and both stores.
#include <gtest/gtest.h>
#include "addressbook/ABAddressBook.h"
#include "eventkit/EKEventStore.h"
#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "platform/uikit/TestApplication.h"
#include "uikit/UIAutomation.h"

using namespace testapp;

namespace {

// Checks, for three services and both answers, that several requests for access share one
// question. Each case starts on a new device, asks twice before the run loop turns, a third time
// while the alert is up and a fourth time after it was answered. The answers arrive through the
// main run loop in one list, and its length tells the loop when to stop. The questions are counted
// on the overlay stack, where they are known by their title.
size_t questionsShowing() {
    size_t n = 0;
    for (const auto& overlay : UIOverlayStack::all())
        if (auto alert = dynamic_cast<UIAlertView*>(overlay.get()))
            if (alert->title && alert->title->find("Would Like to Access") != std::string::npos) ++n;
    return n;
}

TEST(AccessQuestion, OneQuestionPerServiceAnsweredForEveryRequest) {
    struct Case {
        const char* service;
        const char* button;
        bool granted;
    };
    const Case cases[] = {{"contacts", "OK", true},         {"calendars", "OK", true},
                          {"reminders", "OK", true},        {"contacts", "Don't Allow", false},
                          {"calendars", "Don't Allow", false}, {"reminders", "Don't Allow", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.button);
        Device::useTemporaryFolder();
        Device::current().setSystemVersion("6.0");
        resetUIKit();
        // With alert views as the presenter, the question lands on the overlay stack, where
        // questionsShowing looks for it.
        UIAlertView::installAsPromptPresenter();
        const std::string service = c.service;
        auto store = EKEventStore::make();
        std::vector<bool> answers;
        auto ask = [&] {
            if (service == "contacts") {
                ABAddressBookRequestAccessWithCompletion(nullptr, [&](bool granted, const NSError*) {
                    // Passing the answer to the main thread keeps the list on the thread that also
                    // reads it, whichever thread the completion runs on. The answer is copied, as
                    // the completion may have returned by then.
                    performSelectorOnMainThread([&, granted] { answers.push_back(granted); }, false);
                });
            } else {
                store->requestAccessToEntityTypeCompletion(
                    service == "reminders" ? EKEntityTypeReminder : EKEntityTypeEvent, [&](bool granted, const NSError*) {
                        performSelectorOnMainThread([&, granted] { answers.push_back(granted); }, false);
                    });
            }
        };
        ask();
        ask();
        runMainLoopUntil([&] { return questionsShowing() > 0; }, 2);
        ask(); // while the question shows
        // The condition stays false, so the loop turns for the full 0.1 seconds, in which a second
        // question would have had time to appear.
        runMainLoopUntil([] { return false; }, 0.1);
        EXPECT_EQ(questionsShowing(), 1u);
        EXPECT_TRUE(UIAutomation::chooseAlertButton(c.button).ok);
        runMainLoopUntil([&] { return answers.size() == 3; }, 2);
        ask(); // from the stored answer
        runMainLoopUntil([&] { return answers.size() == 4; }, 2);
        // The fourth request was answered with no new alert.
        EXPECT_EQ(questionsShowing(), 0u);
        EXPECT_EQ(answers, std::vector<bool>(4, c.granted));
        EXPECT_EQ(Device::current().accessStatus(service), c.granted ? AccessStatus::Authorized : AccessStatus::Denied);
        resetUIKit();
    }
}

} // namespace
