// A script run through the simulator host on a fresh demo device in a temporary folder, with
// the application's shared state put back before each run and after the test, so that a run
// and a relaunch in one test each start as the host starts them.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "Classes/QuillbookAppDelegate.h"
#include "support/SimulatorRun.h"
#include "support/TemporaryFolder.h"
#include "uikit/UIApplication.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIWindow.h"

class DemoScriptRun : public testing::Test {
protected:
    void TearDown() override { reset(); }
    static void reset() {
        UIOverlayStack::clear();
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
        QuillbookAppDelegate::setShared(nullptr);
    }
    // Writes the script `name` and runs it on folder/device (made with the demo data the first
    // time); the run's output is kept in out and err.
    int run(const std::string& name, const std::string& text) {
        reset();
        SimulatorRun r = runSimulator({"script", folder.write(name, text), "--device", folder.file("device"), "--demo"});
        out = r.out;
        err = r.err;
        return r.status;
    }
    TemporaryFolder folder;
    std::string out, err;
};
