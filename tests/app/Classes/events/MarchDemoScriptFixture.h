#pragma once
// A script run through the script front on a device in a temporary folder, in English, with the
// clock set to 10 March 2026, 09:00; the demo data are added when asked. The clock is let go
// after the test.
#include <string>
#include <vector>
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSDate.h"
#include "simulator/UIApplicationMain.h"
#include "support/TemporaryFolder.h"

class MarchDemoScriptFixture : public LaunchFixture {
protected:
    int runScript(const std::string& name, const std::string& script, bool demo) {
        const std::string path = folder.write(name, script);
        std::vector<std::string> args{"quillbook", "script", path, "--device", folder.file("device"),
                                      "--language", "en", "--now", "2026-03-10T09:00"};
        if (demo) args.push_back("--demo");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return UIApplicationMain((int)argv.size(), argv.data(), nullptr, nullptr);
    }
    void TearDown() override {
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    TemporaryFolder folder;
};
