#pragma once
// Runs the simulator in-process as `quillbook ARGS...` would, with its standard output and
// standard error captured. For tests that drive a whole run (scripts, command-line options).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "simulator/UIApplicationMain.h"

struct SimulatorRun {
    int status = 0;
    std::string out, err;
};

// `args` are the words after the program name.
inline SimulatorRun runSimulator(std::vector<std::string> args, const char* delegateClassName = nullptr) {
    args.insert(args.begin(), "quillbook");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    SimulatorRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = UIApplicationMain((int)argv.size(), argv.data(), nullptr, delegateClassName);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}
