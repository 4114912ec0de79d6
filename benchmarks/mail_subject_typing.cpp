// A key typed into the mail composer's Subject, and Backspace after it, with a subject of 10 and
// of 1,000 characters already typed. A key changes the title and the Send button only (the form
// is not rebuilt), so it costs the same at either length: the growth reported is about flat.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Device.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "messageui/MFMailComposeViewController.h"
#include "uikit/UIApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIResponder.h"
#include "uikit/UIScreen.h"
#include "uikit/UITextField.h"
#include "uikit/UIWindow.h"

namespace {

void SubjectKey(benchmark::State& state) {
    NSThread::markMainThread(); // benchmarks run on the thread that started the program
    Device::useTemporaryFolder();
    Device::current().setHasMailAccount(true);
    UIApplication::sharedApplication().resetForTesting();
    auto base = std::make_shared<UIViewController>();
    base->init();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(UINavigationController::withRootViewController(base));
    window->makeKeyAndVisible();
    auto composer = MFMailComposeViewController::make();
    base->presentViewControllerAnimatedCompletion(composer, false);
    runMainLoopUntil([&] { return composer->isVisible(); }, 2);
    if (!UIAutomation::tapRow(0, 3).ok) {
        state.SkipWithError("the Subject row cannot be tapped");
        return;
    }
    auto* subject = dynamic_cast<UITextField*>(UIResponder::currentFirstResponder());
    if (!subject) {
        state.SkipWithError("the Subject does not take the keys");
        return;
    }
    std::string start;
    while ((long)start.size() < state.range(0)) start += "Lunch on Friday ";
    start.resize((size_t)state.range(0));
    subject->insertText(start);
    for (auto _ : state) {
        subject->insertText("x");
        subject->deleteBackward();
    }
    if (composer->subject() != start) state.SkipWithError("the subject lost what was typed");
    state.SetComplexityN(state.range(0));
    window->setRootViewController(nullptr);
    UIApplication::sharedApplication().resetForTesting();
}
BENCHMARK(SubjectKey)->Arg(10)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
