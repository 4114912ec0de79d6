#pragma once
// Benchmarks that run the program, or this benchmark again, as a child process: its time and
// its own peak resident memory.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ChildProcess {

inline std::string selfPath() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), (size_t)n) : std::string();
}

// The program beside this benchmark's folder (build/benchmarks/.. -> build/quillbook).
inline std::string programPath() {
    std::string self = selfPath();
    self = self.substr(0, self.rfind('/'));
    return self.substr(0, self.rfind('/')) + "/quillbook";
}

struct Outcome {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// VmHWM of a running process, in KiB (0 once it is gone).
inline long highWaterKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Runs `args` with `input` on its standard input and its output thrown away.
inline Outcome runProcess(const std::vector<std::string>& args, const std::string& input) {
    int in[2];
    Outcome out;
    if (pipe(in) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (spawned != 0) {
        close(in[1]);
        return out;
    }
    if (!input.empty() && write(in[1], input.data(), input.size()) != (ssize_t)input.size()) out.status = -2;
    close(in[1]);
    // The peak is the child's own high-water mark, read while it runs: the one wait4 reports
    // would start from this process's, which the spawn shares until the exec.
    int status = 0;
    long peakKiB = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        peakKiB = std::max(peakKiB, highWaterKiB(pid));
        usleep(2000);
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    out.peakMiB = (double)peakKiB / 1024.0;
    if (out.status == -1) out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace ChildProcess
