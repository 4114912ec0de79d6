#pragma once
// Runs the simulator in-process as `quillbook ARGS...` would, with its standard output and
// standard error captured. For tests that drive a whole run (scripts, command-line options).
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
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

// The bytes of a file ("" when it cannot be read).
inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How often `what` occurs in `text`.
inline size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Runs `command` through the shell, in a process of its own: its exit status, standard output,
// and standard error (by way of `errFile`).
inline SimulatorRun runShell(const std::string& command, const std::string& errFile) {
    SimulatorRun r;
    FILE* p = popen((command + " 2>" + errFile).c_str(), "r");
    if (!p) return {-1, "", "popen failed"};
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = fileContents(errFile);
    return r;
}
